// The battle controls' online operations over the HUD's test scene with a recording match in the
// central state: the controls register as the match's way into the battle, concede tells the
// peer before the battle ends, a player leaving ends the battle by the room's count, the peer's
// power-up objects show the power-up button for the current player's, and the peer's fire of a
// power-up gives the selected ship its selection back first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/Online/BattleControlsNetwork.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Array.h"

namespace ControlsNetworkTest
{
using BattleTest::Starting;
using BattleTest::TakeTrace;
using Game::BattleControls;
using Game::OnlineBattle;
using Game::PickupLayoutRecord;
using OnlineBattleTest::RecordingMatch;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class BattleControlsNetworkTest : public HudTest::HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        match = RecordingMatch::Install();
        RecordingMatch::sink = [](const std::string& call) { BattleTest::Trace().push_back(call); };
        controlsObject = HudTest::NewObject("Controls", nullptr);
        controls = controlsObject->AddComponent<BattleControls>();
        manager->interactive = true;
    }
    void TearDown() override
    {
        if (controlsObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(controlsObject);
        controlsObject = nullptr;
        controls = nullptr;
        BattleControls::S() = {};
        RecordingMatch::Uninstall();
        match = nullptr;
        HudScene::TearDown();
    }
    // The calls on the match and the game-over windows, in order.
    static std::vector<std::string> Outcome()
    {
        std::vector<std::string> out;
        for (const std::string& entry : TakeTrace())
            if (entry.rfind("match.", 0) == 0 || entry.rfind("view.ShowGameOver(", 0) == 0)
                out.push_back(entry.substr(0, entry.find(",[")));
        return out;
    }

    static inline Ref<RecordingMatch> match;
    static inline Ref<BattleControls> controls;
    static inline Ref<GameObject> controlsObject;
};

TEST_F(BattleControlsNetworkTest, TheControlsAreTheMatchsWayIntoTheBattleWhileTheyLive)
{
    Ref<Game::BattleControlsNetwork> relay =
        scriptrt::As<Game::BattleControlsNetwork>(Ref<System::Object>(OnlineBattle::S().controls));
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->controls, controls);
    // A second controls object takes over; the first one's end leaves the second registered.
    Ref<GameObject> second = HudTest::NewObject("Controls2", nullptr);
    Ref<BattleControls> other = second->AddComponent<BattleControls>();
    QuellinEngine::Object::DestroyImmediate(controlsObject);
    controlsObject = nullptr;
    relay = scriptrt::As<Game::BattleControlsNetwork>(Ref<System::Object>(OnlineBattle::S().controls));
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->controls, other);
    QuellinEngine::Object::DestroyImmediate(second);
    EXPECT_EQ(OnlineBattle::S().controls, nullptr);
}

TEST_F(BattleControlsNetworkTest, ConcedeTellsThePeerOnlyOnlineAndBeforeTheBattleEnds)
{
    struct Case
    {
        int32_t mode;
        std::vector<std::string> outcome;
    };
    const Case cases[] = {{3, {"match.Surrender", "view.ShowGameOver(1"}}, {2, {"view.ShowGameOver(1"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        state->gameMode = c.mode;
        manager->onlinePlayerIndex = 0;
        manager->currentPlayer = 0;
        TakeTrace();
        controls->ConfirmConcede();
        EXPECT_TRUE(manager->gameOver);
        EXPECT_EQ(Outcome(), c.outcome);
    }
}

TEST_F(BattleControlsNetworkTest, LeavingADisconnectedBattleEndsItByTheRoomsCount)
{
    struct Case
    {
        const char* name;
        int32_t roomPlayers;
        int32_t resultSide;
        bool overBefore;
        std::vector<std::string> outcome;
        bool warned;
    };
    const Case cases[] = {
        {"alone: the match's result", 1, 0, false, {"view.ShowGameOver(0"}, false},
        {"alone, no local player known", 1, -1, false, {}, true},
        {"alone after the game over", 0, 0, true, {}, false},
        {"two still in the room: this side concedes", 2, 0, false, {"view.ShowGameOver(1"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        match->roomPlayers = c.roomPlayers;
        match->resultSide = c.resultSide;
        manager->onlinePlayerIndex = 0;
        manager->gameOver = c.overBefore;
        TakeTrace();
        LogRecorder log;
        controls->OnPlayerLeft();
        EXPECT_EQ(Outcome(), c.outcome);
        EXPECT_EQ(log.Count(kLogTypeWarning, "knows no local player"), c.warned ? 1u : 0u);
        EXPECT_EQ(manager->gameOver, c.overBefore || !c.outcome.empty());
    }
}

TEST_F(BattleControlsNetworkTest, TheVrPanelsPlayerLeftRelayEndsTheBattleAsTheDisconnectWindowDoes)
{
    // The floating control panel of the VR form has its own copy of the disconnect window's button.
    Ref<GameObject> panelObject = HudTest::NewObject("VrPanel", nullptr);
    Ref<Game::HudPanelController> panel = panelObject->AddComponent<Game::HudPanelController>();
    match->roomPlayers = 1;
    match->resultSide = 0;
    manager->onlinePlayerIndex = 0;
    TakeTrace();
    panel->RelayPlayerLeft();
    EXPECT_EQ(Outcome(), std::vector<std::string>{"view.ShowGameOver(0"});
    EXPECT_TRUE(manager->gameOver);
    QuellinEngine::Object::DestroyImmediate(panelObject);
}

TEST_F(BattleControlsNetworkTest, ThePeersPowerUpObjectsShowTheButtonOnlyForTheCurrentPlayersOwn)
{
    Ref<GameObject> prefab = HudTest::NewObject("NetworkCrate", nullptr);
    prefab->AddComponent<Game::PowerUp>()->randomKind = true;
    prefab->SetActive(false);
    controls->networkObjectPrefab = prefab;
    struct Case
    {
        int32_t owner;
        bool button;
    };
    for (const Case c : {Case{1, false}, Case{0, true}})
    {
        SCOPED_TRACE(c.owner);
        manager->currentPlayer = 0;
        auto records = scriptrt::Array<Ref<PickupLayoutRecord>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            (*records)[i] = PickupLayoutRecord::New();
            (*records)[i]->kind = 2 + i;
            (*records)[i]->position = Vector3{100.0f * i, 0, 0};
        }
        (*records)[1]->owner = c.owner;
        TakeTrace();
        OnlineBattle::S().controls->SpawnNetworkObjects(records);
        ASSERT_EQ(manager->crates->get_Count(), 2);
        EXPECT_EQ(manager->crates->get_Item(0)->get_name()->ToUTF8(), "NetworkCrate(Clone)");
        EXPECT_EQ(Starting(TakeTrace(), "view.SetPowerUpButton").size(), c.button ? 1u : 0u);
        EXPECT_EQ(PlayerAt(c.owner)->powerUps->get_Count(), 1);
    }
    QuellinEngine::Object::DestroyImmediate(prefab);
}

TEST_F(BattleControlsNetworkTest, ThePeersFireOfAPowerUpGivesTheSelectedShipItsSelectionBackFirst)
{
    Ref<BattleTest::FakeUnit> unit = AddUnit(1, 40, "Peer");
    struct Case
    {
        int32_t kind;
        bool reselected;
    };
    for (const Case c : {Case{Game::OrderPackage::kPowerUp, true}, Case{Game::OrderPackage::kTurretAim, false}})
    {
        SCOPED_TRACE(c.kind);
        manager->interactive = false;
        manager->selectedObject = unit->get_gameObject();
        manager->order.kind = c.kind;
        TakeTrace();
        OnlineBattle::S().controls->Fire();
        const std::vector<std::string> trace = TakeTrace();
        const std::vector<std::string> selected = Starting(trace, "Peer.Select(1)");
        EXPECT_EQ(selected.size(), c.reselected ? 1u : 0u);
    }
}
} // namespace ControlsNetworkTest
