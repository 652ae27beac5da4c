// The computer opponent looking through the real fog of war: an island between the computer's ship
// and an enemy submarine hides the submarine, so the computer never counts it as a target, until a
// second revealer passes the island and sees it. And a computer waiting in its move state for a
// fog computation goes on as soon as the fog is switched off mid-computation.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Cameras/FogOfWar/FogOfWarHideable.h"
#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"
#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"
#include "Game/ComputerOpponent/Tests/OpponentFixture.h"

namespace OpponentTest
{
using Game::BattleAiController;
using Game::FogOfWar;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::Collections::Generic::List;

namespace
{
UnitTest::GunSpec LongGun(float range, float arc)
{
    UnitTest::GunSpec spec;
    spec.kind = 2;
    spec.range = range;
    spec.firingArc = arc;
    return spec;
}
} // namespace

class FogOfWarOpponent : public OpponentScene
{
protected:
    void SetUp() override
    {
        FogTest::ClearFogStatics();
        OpponentScene::SetUp();
    }
    void TearDown() override
    {
        OpponentScene::TearDown();
        FogTest::ClearFogStatics();
    }
    // A fog over 2000 x 2000 units centred on (0, 0, 500), probing the obstacle layer.
    Ref<FogOfWar> Fog()
    {
        Ref<GameObject> object = Make("Fog");
        object->SetActive(false);
        object->get_transform()->set_position(Vector3{0, 0, 500});
        Ref<FogOfWar> fog = object->AddComponent<FogOfWar>();
        fog->worldSize = 2000;
        fog->resolution = 64;
        fog->heightRange = QuellinEngine::Vector2{0, 100};
        fog->groundMask = 1 << state->layer4;
        fog->probeRadius = 0;
        object->SetActive(true);
        return fog;
    }
    // Gives `unit` a live-sight revealer child of outer radius `range` and finds it again.
    static void GiveEye(const Ref<Game::BattleUnit>& unit, float range)
    {
        Ref<GameObject> eye = GameObject::New("Eye"_s);
        eye->get_transform()->SetParent(unit->get_transform(), false);
        Ref<Game::FogOfWarRevealer> revealer = eye->AddComponent<Game::FogOfWarRevealer>();
        revealer->mode = FogOfWar::kLiveSight;
        unit->Awake();
        unit->data->revealRadius = range;
        unit->Init();
        unit->InitOwnership();
    }
};

TEST_F(FogOfWarOpponent, AnIslandHidesASubmarineFromTheComputerUntilARevealerPassesIt)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {LongGun(1500, 60)});
    Ref<Game::ShipHull> sub = Hull(0, "Sub", Vector3{0, 0, 1000}, 0, {});
    sub->data->typeId = Game::ShipHull::kSubmarineType;
    sub->get_gameObject()->AddComponent<Game::FogOfWarHideable>();
    sub->Awake();
    Ref<GameObject> island = Island(Vector3{0, 0, 500}, 80);
    island->set_layer(state->layer4);
    Ref<FogOfWar> fog = Fog();
    GiveEye(own, 1500);
    ASSERT_TRUE(own->revealSource->revealing) << "the computer's side is on turn";
    Step(30);
    EXPECT_TRUE(fog->Lockstep()) << "the test clock stands still within a frame";
    EXPECT_GT(fog->heights->at(32, 32), 150) << "the island's top is in the height grid";

    Hand(own, false, true);
    ai->set_enabled(false); // asked below, never acting on its own meanwhile
    auto reach = [&] {
        std::vector<std::string> names;
        ai->CollectTargets(); // as at the start of each of its turns
        Ref<List<int32_t>> found = ai->TargetsInReach((*own->weapons)[0]);
        for (int32_t k = 0; k < found->get_Count(); ++k)
            names.push_back(ai->targets->get_Item(found->get_Item(k))->data->name->ToUTF8());
        return names;
    };
    EXPECT_TRUE(FogOfWar::IsPositionVisible(Vector3{0, 0, 300})) << "open water before the island";
    EXPECT_FALSE(FogOfWar::IsPositionVisible(Vector3{0, 0, 1000})) << "behind the island";
    EXPECT_FALSE(sub->unitTag->get_IsVisible());
    EXPECT_FALSE(Game::IBattleFog::UnitVisible(sub));
    EXPECT_TRUE(reach().empty()) << "the hidden submarine is no target";

    // A scout with its own eye passes to the island's side and sees the submarine.
    Ref<GameObject> scout = Make("Scout");
    scout->get_transform()->set_position(Vector3{500, 0, 200});
    Ref<Game::FogOfWarRevealer> scoutEye = scout->AddComponent<Game::FogOfWarRevealer>();
    scoutEye->mode = FogOfWar::kLiveSight;
    scoutEye->radii = QuellinEngine::Vector2{2, 700};
    Step(30);
    EXPECT_TRUE(reach().empty()) << "still behind the island from there";
    scout->get_transform()->set_position(Vector3{450, 0, 1000});
    Step(30);
    EXPECT_TRUE(sub->unitTag->get_IsVisible());
    EXPECT_EQ(reach(), (std::vector<std::string>{"Sub"}));
}

TEST_F(FogOfWarOpponent, AComputerWaitingToMoveGoesOnWhenTheFogIsSwitchedOffMidComputation)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {LongGun(1500, 60)});
    Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {LongGun(1500, 60)});
    Ref<FogOfWar> fog = Fog();
    Step(1);
    for (int32_t i = 0; i < 100 && fog->get_IsIdle(); ++i)
        Step(1);
    ASSERT_FALSE(fog->get_IsIdle());
    Hand(own, true, true);
    ai->state = BattleAiController::kMove;
    Step(1);
    ASSERT_EQ(ai->state, BattleAiController::kMove) << "waits while the fog computes";
    ASSERT_FALSE(fog->get_IsIdle()) << "the previous state is uploaded, the current one not yet";
    fog->set_enabled(false); // the camera's toggle, between a request and its last upload
    Step(1);
    EXPECT_NE(ai->state, BattleAiController::kMove) << "nothing is left to wait for";
}
} // namespace OpponentTest
