// The unit order relay over the order handler: turn ticks to idle, the three order kinds (a build
// later keeps its preview, a move reaches the ship, a build now keeps the camera's point on the
// local turn), previews with their look and follower, a short prefab list, value records and
// reset; and the unit classes' static selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/UnitOrders.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace UnitOrdersTest
{
using Game::OrderTargetHandler;
using Game::UnitOrderRecord;
using Game::UnitOrderRelay;
using Game::UnitRecord;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The unit's root: records the move orders and the relay's messages it receives.
class RootRecorder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RootRecorder, QuellinEngine::CodeBehaviour);

public:
    void ExecuteOrder(Game::OrderPackage order)
    {
        Calls().push_back("move " + std::to_string(int(order.kind)) + " " + std::to_string(int(order.heading)) + " " +
                          std::to_string(int(order.targetPosition.x)));
    }
    void OnUnitOrderSent() { Calls().push_back("sent"); }
    void OnUnitBuildStarted() { Calls().push_back("build started"); }
    void RefreshUnitStatus() { Calls().push_back("status"); }
};

class UnitOrders : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        made = System::Collections::Generic::List<Ref<GameObject>>::New();
        Calls().clear();
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kBattleRunning);
        // The handler with two build previews (kinds 0 and 1) and one follower.
        Ref<GameObject> target = Make(OrderTargetHandler::ObjectName());
        handler = target->AddComponent<OrderTargetHandler>();
        handler->buildPrefabs = scriptrt::Array<Ref<GameObject>>::New(2);
        (*handler->buildPrefabs)[0] = PreviewPrefab("Dock");
        (*handler->buildPrefabs)[1] = PreviewPrefab("Slip");
        handler->followerPrefabs = scriptrt::Array<Ref<GameObject>>::New(1);
        Ref<GameObject> follower = Make("Crane"_s);
        follower->AddComponent<Game::PreviewFollower>();
        (*handler->followerPrefabs)[0] = follower;
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < made->get_Count(); ++i)
            if (made->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made = nullptr;
        handler = nullptr;
        Game::PlatformModeHolder::get_Instance()->set_Mode(0);
        BattleScene::TearDown();
    }

    Ref<GameObject> Make(Ref<System::String> name)
    {
        Ref<GameObject> object = GameObject::New(name);
        made->Add(object);
        return object;
    }
    // A preview prefab: five looks under "Model" and the point a follower keeps to.
    Ref<GameObject> PreviewPrefab(const char* name)
    {
        Ref<GameObject> root = Make(System::String::FromUTF8(name));
        Ref<GameObject> model = GameObject::New("Model"_s);
        model->get_transform()->SetParent(root->get_transform(), false);
        Ref<Game::AircraftVariants> looks = model->AddComponent<Game::AircraftVariants>();
        looks->variants = scriptrt::Array<Ref<GameObject>>::New(5);
        for (int32_t i = 0; i < 5; ++i)
        {
            Ref<GameObject> look = GameObject::New(System::String::FromUTF8("Look" + std::to_string(i)));
            look->get_transform()->SetParent(model->get_transform(), false);
            (*looks->variants)[i] = look;
        }
        Ref<GameObject> point = GameObject::New("FollowPoint"_s);
        point->get_transform()->SetParent(root->get_transform(), false);
        point->get_transform()->set_localPosition(Vector3{0, 5, 0});
        return root;
    }
    // A started relay on a unit root of kind `kind` (a ship when `ship`), its idle indicator shown.
    Ref<UnitOrderRelay> Relay(int32_t kind = 1, bool ship = true)
    {
        Ref<GameObject> root = Make("Yard"_s);
        root->AddComponent<RootRecorder>();
        Ref<GameObject> part = GameObject::New("Orders"_s);
        part->get_transform()->SetParent(root->get_transform(), false);
        Ref<UnitOrderRelay> relay = part->AddComponent<UnitOrderRelay>();
        relay->unit = UnitRecord::New();
        relay->unit->kindIndex = kind;
        relay->unit->shown = 1;
        if (ship)
        {
            relay->unit->ship = Game::ShipData::New();
            relay->unit->ship->kind = Game::ShipData::kShip;
        }
        relay->previewParent = root->get_transform();
        relay->idleIndicator = GameObject::New("Idle"_s);
        relay->idleIndicator->get_transform()->SetParent(root->get_transform(), false);
        relay->Start();
        return relay;
    }
    static UnitOrderRecord Record(int32_t value, float heading = 0, Vector3 point = {})
    {
        UnitOrderRecord r{};
        r.value = value;
        r.heading = heading;
        r.point = point;
        return r;
    }
    static Ref<GameObject> ShownLook(const Ref<GameObject>& preview)
    {
        Ref<Game::AircraftVariants> looks = preview->GetComponentInChildren<Game::AircraftVariants>(true);
        for (int32_t i = 0; i < looks->variants->get_Length(); ++i)
            if ((*looks->variants)[i]->get_activeSelf())
                return (*looks->variants)[i];
        return nullptr;
    }

    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> made;
    static inline Ref<OrderTargetHandler> handler;
};

using UnitOrderRelayTest = UnitOrders;
using UnitSelectionTest = UnitOrders;

TEST_F(UnitOrderRelayTest, StartFindsTheHandlerWhileTheBattleRunsAndTakesAShipAsShip)
{
    Ref<UnitOrderRelay> ship = Relay(1, true);
    EXPECT_EQ(ship->orderTarget, handler);
    EXPECT_EQ(ship->unitAsShip, ship->unit);
    ASSERT_NE(ship->buildSet, nullptr);
    EXPECT_EQ(ship->buildSet->typeId, UnitOrderRelay::kBuildSetType);
    EXPECT_EQ(Relay(1, false)->unitAsShip, nullptr);
    Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kBattleScene);
    EXPECT_EQ(Relay()->orderTarget, nullptr) << "only a running battle has an order handler";
}

TEST_F(UnitOrderRelayTest, TurnTicksCountDownToIdleUnlessABuildRuns)
{
    struct Case
    {
        int32_t countdown, state;
        int32_t countdownAfter, stateAfter;
        bool indicatorShown;
    };
    for (const Case& c : {Case{3, 1, 2, 1, false}, Case{2, 3, 1, 3, false}, Case{1, 1, 0, 0, true},
                          Case{1, 2, 0, 2, false}, Case{0, 3, 0, 0, true}})
    {
        SCOPED_TRACE(std::to_string(c.countdown) + " " + std::to_string(c.state));
        Ref<UnitOrderRelay> relay = Relay();
        relay->idleIndicator->SetActive(false);
        relay->countdown = c.countdown;
        relay->state = c.state;
        relay->TurnTick();
        EXPECT_EQ(relay->countdown, c.countdownAfter);
        EXPECT_EQ(relay->state, c.stateAfter);
        EXPECT_EQ(relay->idleIndicator->get_activeSelf(), c.indicatorShown);
    }
}

TEST_F(UnitOrderRelayTest, TheRoundEndIsATurnTick)
{
    Ref<UnitOrderRelay> relay = Relay();
    relay->countdown = 3;
    Game::BattleManager::S().RoundEnded->Invoke(true);
    EXPECT_EQ(relay->countdown, 2);
}

TEST_F(UnitOrderRelayTest, ABuildLaterShowsOnePreviewInThePlayersLookWithItsFollowerAndKeepsIt)
{
    PlayerAt(manager->currentPlayer)->faction = 3;
    Ref<UnitOrderRelay> relay = Relay(1);
    relay->ChooseOrderKind(UnitOrderRelay::kBuildLater);
    relay->OnOrderReceived(Record(0));
    EXPECT_EQ(relay->state, UnitOrderRelay::kBuildLater);
    EXPECT_EQ(relay->countdown, 1);
    EXPECT_FALSE(relay->idleIndicator->get_activeSelf());
    ASSERT_NE(relay->preview, nullptr);
    EXPECT_EQ(relay->preview->get_transform()->get_parent(), relay->previewParent);
    ASSERT_NE(ShownLook(relay->preview), nullptr);
    EXPECT_EQ(std::string(ShownLook(relay->preview)->get_name()->ToUTF8()), "Look3");
    Ref<Game::PreviewFollower> follower = relay->preview->GetComponentInChildren<Game::PreviewFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(follower->following);
    EXPECT_EQ(std::string(follower->target->get_name()->ToUTF8()), "FollowPoint");
    EXPECT_FLOAT_EQ(follower->get_transform()->get_position().y, follower->target->get_position().y);
    const std::vector<std::string> sounds = BattleTest::Starting(BattleTest::TakeTrace(), "view.PlaySound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], "view.PlaySound(UnitBuild)");

    Ref<GameObject> first = relay->preview;
    relay->OnOrderReceived(Record(0));
    EXPECT_EQ(relay->preview, first) << "a second build order keeps the preview";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sent", "sent"}));
}

TEST_F(UnitOrderRelayTest, AMoveOrderDropsThePreviewAndReachesTheShip)
{
    Ref<UnitOrderRelay> relay = Relay(1);
    relay->BuildNow();
    ASSERT_NE(relay->preview, nullptr);
    EXPECT_EQ(relay->state, UnitOrderRelay::kBuildRunning);
    relay->ChooseOrderKind(UnitOrderRelay::kMoveOrder);
    relay->OnOrderReceived(Record(0, 90.0f, Vector3{250, 0, 10}));
    EXPECT_EQ(relay->preview, nullptr);
    EXPECT_EQ(relay->countdown, 3);
    EXPECT_EQ(relay->unit->order.heading, 90.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"build started", "status", "move 2 90 250", "sent"}));

    Calls().clear();
    Ref<UnitOrderRelay> yard = Relay(1, false);
    yard->ChooseOrderKind(UnitOrderRelay::kMoveOrder);
    yard->OnOrderReceived(Record(0, 90.0f));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sent"})) << "a unit that is no ship takes no move";
}

TEST_F(UnitOrderRelayTest, ABuildNowKeepsTheCameraTargetOnTheGroundOnlyOnTheLocalTurn)
{
    view->hasRig = true;
    view->rig = Vector3{120, 40, -60};
    for (bool local : {true, false})
    {
        SCOPED_TRACE(local);
        LogRecorder log;
        handler->hasKeptPoint = false;
        manager->interactive = local;
        Ref<UnitOrderRelay> relay = Relay(1);
        relay->ChooseOrderKind(UnitOrderRelay::kBuildOrder);
        relay->OnOrderReceived(Record(0, 0, Vector3{5, 0, 5}));
        EXPECT_EQ(relay->countdown, 3);
        EXPECT_EQ(relay->state, UnitOrderRelay::kBuildOrder);
        EXPECT_EQ(handler->hasKeptPoint, local);
        if (local)
        {
            EXPECT_FLOAT_EQ(handler->keptPoint.x, 120.0f);
            EXPECT_FLOAT_EQ(handler->keptPoint.y, 0.0f);
            EXPECT_FLOAT_EQ(handler->keptPoint.z, -60.0f);
        }
        // No ship model builder lives in this scene: the build is refused with one error.
        EXPECT_EQ(log.Count("without the ship model builder"), 1u);
    }
}

TEST_F(UnitOrderRelayTest, APreviewBeyondTheHandlersListsIsSkippedWithOneError)
{
    struct Case
    {
        int32_t kind;
        bool followers;
    };
    for (const Case& c : {Case{2, true}, Case{-1, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.kind);
        if (!c.followers)
            handler->followerPrefabs = scriptrt::Array<Ref<GameObject>>::New(0);
        LogRecorder log;
        Ref<UnitOrderRelay> relay = Relay(c.kind);
        relay->ChooseOrderKind(UnitOrderRelay::kBuildLater);
        relay->OnOrderReceived(Record(0));
        EXPECT_EQ(relay->preview, nullptr);
        EXPECT_EQ(log.Count("build preview is skipped"), 1u);
        EXPECT_EQ(relay->state, UnitOrderRelay::kBuildLater) << "the order itself goes ahead";
    }
}

TEST_F(UnitOrderRelayTest, AValueRecordAboveTheUnitsDropsThePreviewAndTheUnitTakesItsValue)
{
    struct Case
    {
        int32_t before, value;
        bool previewKept;
    };
    for (const Case& c : {Case{5, 5, true}, Case{5, 3, true}, Case{5, 6, false}})
    {
        SCOPED_TRACE(c.value);
        Ref<UnitOrderRelay> relay = Relay(0);
        relay->unit->value = c.before;
        relay->ShowPreview();
        ASSERT_NE(relay->preview, nullptr);
        relay->OnValueRecord(Record(c.value));
        EXPECT_EQ(relay->preview != nullptr, c.previewKept);
        EXPECT_EQ(relay->unit->value, c.value);
    }
}

TEST_F(UnitOrderRelayTest, ResetKeepsARunningBuildAndOrderKindsOutsideOneToThreeAreRefused)
{
    for (int32_t state : {1, 2, 3})
    {
        Ref<UnitOrderRelay> relay = Relay();
        relay->state = state;
        relay->countdown = 3;
        relay->ResetOrders();
        EXPECT_EQ(relay->state, state == 2 ? 2 : 0);
        EXPECT_EQ(relay->countdown, 0);
    }
    LogRecorder log;
    Ref<UnitOrderRelay> relay = Relay();
    relay->ChooseOrderKind(3);
    relay->ChooseOrderKind(4);
    relay->ChooseOrderKind(0);
    EXPECT_EQ(relay->pendingOrder, 3);
    EXPECT_EQ(log.Count("must be 1, 2 or 3"), 2u);
}

TEST_F(UnitSelectionTest, TheStaticSelectionHandsAnIndexToTheManagerWhileItsSwitchIsOn)
{
    AddUnit(0, 10, "Alpha");
    AddUnit(0, 9, "Bravo");
    manager->interactive = true;
    BattleTest::TakeTrace();
    struct Case
    {
        bool enabled;
        int32_t index;
        bool selected;
    };
    for (const Case& c : {Case{false, 1, false}, Case{true, 2, false}, Case{true, -1, false}, Case{true, 1, true}})
    {
        SCOPED_TRACE(c.index);
        Game::UnitSelection::set_Enabled(c.enabled);
        EXPECT_EQ(Game::UnitSelection::Select(c.index), c.selected);
    }
    Game::UnitSelection::set_Enabled(true);
    EXPECT_EQ(BattleTest::Starting(BattleTest::TakeTrace(), "Bravo.Select"),
              (std::vector<std::string>{"Bravo.Select(1)"}));
}
} // namespace UnitOrdersTest

SCRIPT_REFLECT(UnitOrdersTest::RootRecorder, "UnitOrdersTest", SCRIPT_METHOD(ExecuteOrder),
               SCRIPT_METHOD(OnUnitOrderSent), SCRIPT_METHOD(OnUnitBuildStarted), SCRIPT_METHOD(RefreshUnitStatus));
