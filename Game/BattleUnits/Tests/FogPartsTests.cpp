// The units' fog-of-war parts: the revealer a unit carries sees for its side only and gets the
// unit's radii; the hideable hides a submerged enemy that nobody detects and shows it once revealed;
// the spotting pulse reveals only submerged enemy ships in its radius and goes at the second round
// change. The components' own rules (hideable checks, revealer records) are here too.
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleUnits/SpottingPulse.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/Cameras/FogOfWar/FogOfWarHideable.h"
#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"
#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"
#include "ScriptAPI/Object.h"

namespace UnitTest
{
using Game::FogOfWar;
using Game::FogOfWarHideable;
using Game::FogOfWarRevealer;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class FogParts : public UnitScene
{
protected:
    void SetUp() override
    {
        FogTest::ClearFogStatics();
        UnitScene::SetUp();
    }
    void TearDown() override
    {
        UnitScene::TearDown();
        FogTest::ClearFogStatics();
    }
    // A unit of `owner` at `at` with a hideable and a revealer child, found again by its Awake.
    Ref<Game::BattleUnit> FoggedUnit(int32_t owner, const char* name, Vector3 at, int32_t depth)
    {
        Ref<Game::BattleUnit> unit = AddBattleUnit(owner, name);
        unit->get_transform()->set_position(at);
        unit->get_gameObject()->AddComponent<FogOfWarHideable>();
        Ref<GameObject> eye = GameObject::New("Eye"_s);
        eye->get_transform()->SetParent(unit->get_transform(), false);
        eye->AddComponent<FogOfWarRevealer>();
        unit->Awake();
        unit->depth = depth;
        unit->data->revealRadius = 500;
        unit->Init();
        return unit;
    }
};

TEST_F(FogParts, AUnitsRevealerSeesForItsSideWithTheUnitsRadii)
{
    manager->currentSide = 0;
    Ref<Game::BattleUnit> own = FoggedUnit(0, "Own", Vector3{0, 0, 0}, 0);
    Ref<Game::BattleUnit> enemy = FoggedUnit(1, "Enemy", Vector3{2000, 0, 0}, 0);
    ASSERT_NE(own->revealSource, nullptr);
    EXPECT_TRUE(own->hasUnitTag);
    EXPECT_EQ(own->revealSource->radii.x, own->innerRevealRadius);
    EXPECT_EQ(own->revealSource->radii.y, 500.0f);
    own->InitOwnership();
    enemy->InitOwnership();
    EXPECT_TRUE(own->revealSource->revealing);
    EXPECT_FALSE(enemy->revealSource->revealing);
    manager->currentSide = 1;
    own->OnTeamChanged();
    enemy->OnTeamChanged();
    EXPECT_FALSE(own->revealSource->revealing);
    EXPECT_TRUE(enemy->revealSource->revealing);
}

TEST_F(FogParts, ASubmergedEnemyNobodyDetectsHidesUntilRevealed)
{
    manager->currentSide = 0;
    FoggedUnit(0, "Own", Vector3{0, 0, 0}, 0);
    Ref<Game::BattleUnit> sub = FoggedUnit(1, "Sub", Vector3{5000, 0, 0}, 1);
    Ref<Game::BattleUnit> surface = FoggedUnit(1, "Surface", Vector3{5000, 0, 300}, 0);
    sub->UpdateVisibility(false);
    surface->UpdateVisibility(false);
    EXPECT_FALSE(sub->data->isVisible);
    EXPECT_TRUE(sub->unitTag->alwaysHidden);
    EXPECT_EQ(sub->get_gameObject()->get_layer(), state->layer3);
    EXPECT_FALSE(surface->unitTag->alwaysHidden);
    sub->UpdateVisibility(true);
    EXPECT_TRUE(sub->revealed);
    EXPECT_TRUE(sub->data->isVisible);
    EXPECT_FALSE(sub->unitTag->alwaysHidden);
    EXPECT_TRUE(sub->unitTag->refreshRequested);
    // A unit on the side on turn never hides.
    manager->currentSide = 1;
    sub->revealed = false;
    sub->UpdateVisibility(false);
    EXPECT_FALSE(sub->unitTag->alwaysHidden);
}

TEST_F(FogParts, APulseRevealsOnlySubmergedEnemyShipsInItsRadiusAndGoesAtTheSecondRoundChange)
{
    manager->currentSide = 0;
    const struct
    {
        int32_t owner;
        const char* name;
        float x;
        int32_t depth;
        bool canDive;
        bool revealed;
    } cases[] = {
        {1, "EnemySub", 50, 1, true, true},         {1, "EnemyDeepSub", -60, 2, true, true},
        {1, "EnemySurfaceSub", 40, 0, true, false}, {1, "EnemyShip", 30, 1, false, false},
        {1, "FarEnemySub", 900, 1, true, false},    {0, "OwnSub", 20, 1, true, false},
    };
    Ref<System::Collections::Generic::List<Ref<Game::BattleUnit>>> units =
        System::Collections::Generic::List<Ref<Game::BattleUnit>>::New();
    for (const auto& c : cases)
    {
        Ref<Game::BattleUnit> unit = AddBattleUnit(c.owner, c.name);
        unit->get_transform()->set_position(Vector3{c.x, 0, 0});
        unit->depth = c.depth;
        unit->data->canDive = c.canDive;
        unit->get_gameObject()->set_tag("Unit"_s);
        units->Add(unit);
    }
    Frame();
    Ref<GameObject> pulse = Make("Pulse");
    pulse->SetActive(false);
    pulse->AddComponent<FogOfWarRevealer>()->radii = QuellinEngine::Vector2{2, 200};
    Ref<Game::SpottingPulse> spotting = pulse->AddComponent<Game::SpottingPulse>();
    spotting->ownerIndex = 0;
    pulse->SetActive(true);
    Frame();
    for (int32_t i = 0; i < units->get_Count(); ++i)
        EXPECT_EQ(units->get_Item(i)->revealed, cases[i].revealed) << cases[i].name;
    EXPECT_EQ(spotting->turnsLeft, 2);
    EXPECT_TRUE(spotting->effect->revealing);
    manager->currentSide = 1;
    Game::BattleManager::S().TeamChanged->Invoke();
    EXPECT_FALSE(spotting->effect->revealing) << "the pulse sees for its maker's side only";
    Game::BattleManager::S().RoundEnded->Invoke(true);
    Frame();
    EXPECT_TRUE(pulse) << "it lives through one round change";
    Game::BattleManager::S().RoundEnded->Invoke(true);
    Frame();
    EXPECT_FALSE(pulse) << "and goes at the second";
}

// No engine renderer component exists to switch yet, so these follow the hideable's own state.
TEST_F(FogParts, AHideableFollowsTheFogAndARevealerItsEnabledState)
{
    // Without a manager the hideable stands down at its first check.
    Ref<GameObject> lone = Make("Lone");
    Ref<FogOfWarHideable> loneHide = lone->AddComponent<FogOfWarHideable>();
    Frame();
    EXPECT_FALSE(loneHide->get_enabled());
    EXPECT_TRUE(loneHide->get_IsVisible());

    Ref<GameObject> fogObject = Make("Fog");
    fogObject->SetActive(false);
    Ref<FogOfWar> fog = fogObject->AddComponent<FogOfWar>();
    fog->resolution = 16;
    fog->worldSize = 160;
    fog->heightRange = QuellinEngine::Vector2{0, 100};
    fog->groundMask = 0;
    fog->probeRadius = 0;
    FogOfWar::S().pacing = FogOfWar::kPacingLockstep;
    fogObject->SetActive(true);

    Ref<GameObject> seen = Make("Seen");
    seen->get_transform()->set_position(Vector3{10, 0, 10});
    Ref<FogOfWarRevealer> eye = seen->AddComponent<FogOfWarRevealer>();
    eye->radii = QuellinEngine::Vector2{2, 40};
    Ref<FogOfWarHideable> seenHide = seen->AddComponent<FogOfWarHideable>();
    Ref<GameObject> far = Make("Far");
    far->get_transform()->set_position(Vector3{-70, 0, -70});
    Ref<FogOfWarHideable> farHide = far->AddComponent<FogOfWarHideable>();
    Ref<GameObject> marked = Make("Marked");
    marked->get_transform()->set_position(Vector3{10, 0, 12});
    Ref<FogOfWarHideable> markedHide = marked->AddComponent<FogOfWarHideable>();
    markedHide->alwaysHidden = true;
    Run(1.0);
    EXPECT_TRUE(seenHide->get_IsVisible());
    EXPECT_FALSE(farHide->get_IsVisible());
    EXPECT_FALSE(markedHide->get_IsVisible()) << "always hidden, even where the fog is clear";
    EXPECT_FALSE(farHide->refreshRequested) << "the first check gathered the renderers";
    farHide->RequestRefresh();
    far->get_transform()->set_position(Vector3{12, 0, 10});
    Run(1.0);
    EXPECT_TRUE(farHide->get_IsVisible());
    EXPECT_FALSE(farHide->refreshRequested);

    // A disabled revealer stops revealing; enabling it again reactivates the same record.
    Ref<FogOfWar::Revealer> record = eye->record;
    eye->set_enabled(false);
    EXPECT_FALSE(record->active);
    Run(6.0); // the fading previous state keeps the cell seen for a few computations
    EXPECT_FALSE(seenHide->get_IsVisible());
    eye->set_enabled(true);
    Run(1.0);
    EXPECT_TRUE(ReferenceEquals(eye->record, record));
    EXPECT_TRUE(record->active);
    EXPECT_TRUE(seenHide->get_IsVisible());
    QuellinEngine::Object::DestroyImmediate(seen);
    EXPECT_EQ(FogOfWar::S().pendingRemove->get_Count(), 1) << "a destroyed revealer hands its record back";
}
} // namespace UnitTest
