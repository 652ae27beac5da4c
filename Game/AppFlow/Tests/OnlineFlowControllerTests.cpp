// The set-up flow controller offline: the modes and their screens, the match record a new game
// starts with, factions and opponents, players' kinds, colours and campaign money, fleets without
// the types their achievements keep locked, the lone carrier, locked campaign maps, and where
// Continue leads in each mode. Online: the hint, the room's settings sent by the host or shown on a
// guest's room view, the other device's choices checked before they are taken, the start flag.
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "Game/AppFlow/AutoplayWatcher.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/OnlineServices.h"
#include "Generated/GameNames.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Backend/Backend.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::AchievementId;
using Game::AchievementManager;
using Game::PlayerRecord;
using OnlineFlowControllerTest = MenuScene;

void SetUnlocked(AchievementId id, bool unlocked)
{
    MenuScene::SetUnlocked(int32_t(id), unlocked);
}

Ref<Game::MapRow> Level(const char* scene)
{
    return Game::OnlineFlowController::FindLevel(System::String::FromUTF8(scene));
}

TEST_F(OnlineFlowControllerTest, StartsWithTheDefaultLevelTheBudgetAndModeOne)
{
    EXPECT_EQ(flow->fleetBudget, 600);
    ASSERT_TRUE(flow->chosenLevel != nullptr);
    EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "OpenSea");
    EXPECT_EQ(state->gameMode, 1);
    EXPECT_TRUE(loading->IsShown()) << "the indicator is up while the menu comes up";
}

TEST_F(OnlineFlowControllerTest, EachModeOpensItsScreenWithHistory)
{
    struct Case
    {
        int32_t mode;
        int32_t screen;
        int32_t matchMode;
    };
    const Case cases[] = {{0, 3, 0}, {1, 7, 1}, {2, 7, 1}, {3, 10, 1}, {4, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        navigator->ShowScreen(0, false);
        flow->StartGameMode(c.mode, 0);
        EXPECT_EQ(state->gameMode, c.mode);
        EXPECT_EQ(navigator->currentScreen, c.screen);
        EXPECT_EQ(History(), c.screen == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{0});
        EXPECT_EQ(state->matchInfo->mode, c.matchMode);
    }
}

TEST_F(OnlineFlowControllerTest, ANewGameStartsAFreshMatchOnTheChosenLevel)
{
    flow->SelectLevel(Level("CoralStrait"));
    state->matchInfo->flagA = false;
    flow->SetUpGame(1, true);
    Ref<Game::MatchInfo> match = state->matchInfo;
    EXPECT_EQ(state->onlineFlag, 1);
    ASSERT_EQ(match->sides->get_Length(), 2);
    EXPECT_EQ((*match->sides)[0], 0);
    EXPECT_EQ((*match->sides)[1], 1);
    EXPECT_TRUE(match->flagA);
    EXPECT_TRUE(match->kind);
    ASSERT_EQ(match->sidesEnabled->get_Length(), 2);
    EXPECT_FALSE((*match->sidesEnabled)[0]);
    EXPECT_FALSE((*match->sidesEnabled)[1]);
    EXPECT_EQ(Utf8(match->levelSceneName), "CoralStrait");
    flow->SelectLevelByScene("NoSuchSea"_s); // not a level: the choice stays
    EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "CoralStrait");
}

TEST_F(OnlineFlowControllerTest, PlayersFaceTheOpposingFactionWithTheModesKinds)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        const char* level;
        int32_t faction0;
        int32_t faction1Before;
        int32_t faction0After;
        int32_t faction1After;
        int32_t kind1;
    };
    const Case cases[] = {
        {"3 meets 1", 1, "OpenSea", 3, 0, 3, 1, PlayerRecord::kComputer},
        {"4 meets 2", 1, "OpenSea", 4, 0, 4, 2, PlayerRecord::kComputer},
        {"2 meets 4", 0, "OpenSea", 2, 0, 2, 4, PlayerRecord::kComputer},
        {"faction 0 leaves the opponent's", 1, "OpenSea", 0, 3, 0, 3, PlayerRecord::kComputer},
        {"two players on a side-1 level", 2, "OpenSea", 4, 0, 1, 3, PlayerRecord::kHuman},
        {"two players on a side-2 level", 2, "CoralStrait", 1, 0, 2, 4, PlayerRecord::kHuman},
        {"online", 3, "OpenSea", 1, 0, 1, 3, PlayerRecord::kHuman},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state->gameMode = c.mode;
        flow->SelectLevel(Level(c.level));
        flow->ResetPlayers(2);
        flow->SetPlayerFaction(0, c.faction0);
        flow->SetPlayerFaction(1, c.faction1Before);
        flow->CreateBattlePlayers();
        Ref<PlayerRecord> p0 = state->players->get_Item(0);
        Ref<PlayerRecord> p1 = state->players->get_Item(1);
        EXPECT_EQ(p0->faction, c.faction0After);
        EXPECT_EQ(p1->faction, c.faction1After);
        EXPECT_EQ(p0->kind, PlayerRecord::kHuman);
        EXPECT_EQ(p1->kind, c.kind1);
        EXPECT_EQ(p0->side, 0);
        EXPECT_EQ(p1->side, 1);
        EXPECT_EQ(p0->index, 0);
        EXPECT_EQ(p1->index, 1);
        EXPECT_EQ(p0->slot, -1);
        EXPECT_TRUE(p0->inBattle);
        EXPECT_EQ((*state->matchInfo->factions)[0], c.faction0After);
        EXPECT_EQ((*state->matchInfo->factions)[1], c.faction1After);
    }
}

TEST_F(OnlineFlowControllerTest, ColoursComeFromTheSideOrTheFactionByMode)
{
    struct Case
    {
        int32_t mode;
        int32_t kind;
        int32_t index;
        bool fromSide;
        int32_t colourIndex;
    };
    const Case cases[] = {{1, PlayerRecord::kComputer, 1, true, 1}, {1, PlayerRecord::kHuman, 0, true, 0},
                          {0, PlayerRecord::kHuman, 0, true, 0},    {2, PlayerRecord::kHuman, 1, false, 4},
                          {3, PlayerRecord::kHuman, 0, true, 0},    {3, PlayerRecord::kHuman, 1, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.index));
        state->gameMode = c.mode;
        Ref<PlayerRecord> p = Game::OnlineFlowController::CreatePlayer(c.index, 4, c.index, 600, c.kind);
        QuellinEngine::Color expected =
            c.fromSide ? (*state->sideColours)[c.colourIndex] : (*state->factionColours)[c.colourIndex];
        EXPECT_EQ(p->colour, expected);
    }

    // Online as the room's second player (a guest): this device's player 1 takes the first side
    // colour and the host's player 0 the second.
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    Ref<Game::OnlinePlayerInfo> local = backend->LocalPlayerInfo;
    ASSERT_TRUE(local != nullptr);
    const int32_t actor = local->ActorNumber, index = local->Index;
    local->ActorNumber = 2;
    local->Index = 1;
    state->gameMode = 3;
    EXPECT_EQ(Game::OnlineFlowController::OnlineLocalPlayerIndex(), 1);
    EXPECT_EQ(Game::OnlineFlowController::CreatePlayer(1, 4, 1, 600, PlayerRecord::kHuman)->colour,
              (*state->sideColours)[0]);
    EXPECT_EQ(Game::OnlineFlowController::CreatePlayer(0, 4, 0, 600, PlayerRecord::kHuman)->colour,
              (*state->sideColours)[1]);
    // Out of a room (no actor) this device plays the first slot.
    local->ActorNumber = -1;
    EXPECT_EQ(Game::OnlineFlowController::OnlineLocalPlayerIndex(), 0);
    local->ActorNumber = actor;
    local->Index = index;
}

TEST_F(OnlineFlowControllerTest, CampaignMoneyComesFromTheMapAndTheComputersDifficulty)
{
    struct Case
    {
        int32_t map;
        int32_t difficulty;
        int32_t kind;
        int32_t faction;
        const char* factors; // "A", "B" or "" (no factor)
    };
    const Case cases[] = {{1, 2, PlayerRecord::kComputer, 3, "B"},
                          {0, 1, PlayerRecord::kComputer, 3, "A"},
                          {2, 0, PlayerRecord::kComputer, 4, "A"},
                          {3, 2, PlayerRecord::kComputer, 2, "B"},
                          {1, 2, PlayerRecord::kHuman, 1, ""}};
    state->gameMode = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.map) + "/" + std::to_string(c.difficulty) + "/" + std::to_string(c.kind));
        state->campaignMapIndex = c.map;
        state->difficulty = c.difficulty;
        Ref<PlayerRecord> p = Game::OnlineFlowController::CreatePlayer(1, c.faction, 1, 600, c.kind);
        const int32_t base = state->startingMoney->at(c.map, c.faction);
        int32_t expected = base;
        if (c.factors[0] == 'A')
            expected = int32_t(float(base) * (*state->computerMoneyFactorsA)[c.difficulty]);
        else if (c.factors[0] == 'B')
            expected = int32_t(float(base) * (*state->computerMoneyFactorsB)[c.difficulty]);
        EXPECT_EQ(p->money, expected);
    }
    state->gameMode = 1; // outside the campaign the budget stands
    EXPECT_EQ(Game::OnlineFlowController::CreatePlayer(1, 3, 1, 600, PlayerRecord::kComputer)->money, 600);
}

// The ship types in every fleet of `draws` seeded draws for player `index`.
auto TypesDrawn(const Ref<Game::OnlineFlowController>& flow, int32_t index, bool allowType5, int draws)
    -> std::set<int32_t>
{
    std::set<int32_t> types;
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    for (int d = 0; d < draws; ++d)
    {
        QuellinEngine::Random::set_seed(100 + d);
        state->players->get_Item(index)->money = flow->fleetBudget;
        flow->CreateFleet(index, allowType5);
        Ref<System::Collections::Generic::List<Ref<Game::ShipData>>> ships =
            state->players->get_Item(index)->battleShips;
        for (int32_t i = 0; i < ships->get_Count(); ++i)
            types.insert(ships->get_Item(i)->typeId);
    }
    return types;
}

TEST_F(OnlineFlowControllerTest, FleetsLeaveOutTheTypesTheirAchievementsKeepLocked)
{
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    Ref<System::Collections::Generic::List<int32_t>> saved = factory->offeredTypes;
    factory->offeredTypes = Game::ShipFactory::BuildOfferedTypes(false, true);
    flow->ResetPlayers(2);
    flow->CreateBattlePlayers();
    struct Case
    {
        const char* name;
        bool carriers, torpedoBoats, submarines, allowType5;
        std::set<int32_t> never;
    };
    const Case cases[] = {
        {"all locked", false, false, false, true, {4, 5, 6, 7}},
        {"all unlocked", true, true, true, true, {7}},
        {"carriers refused to this player", true, true, true, false, {5, 7}},
        {"only the torpedo boats locked", true, false, true, true, {4, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::SetUnlocked(AchievementId::Carriers, c.carriers);
        ::SetUnlocked(AchievementId::TorpedoBoats, c.torpedoBoats);
        ::SetUnlocked(AchievementId::Submarines, c.submarines);
        const std::set<int32_t> drawn = TypesDrawn(flow, 0, c.allowType5, 12);
        EXPECT_FALSE(drawn.empty());
        for (int32_t type : c.never)
            EXPECT_EQ(drawn.count(type), 0u) << "type " << type;
        int32_t spent = 0;
        Ref<System::Collections::Generic::List<Ref<Game::ShipData>>> ships = state->players->get_Item(0)->battleShips;
        for (int32_t i = 0; i < ships->get_Count(); ++i)
            spent += ships->get_Item(i)->scoreValue;
        EXPECT_LE(spent, 600);
    }
    factory->offeredTypes = saved;
}

TEST_F(OnlineFlowControllerTest, ALoneCarrierTakesTheCarrierFromTheSecondPlayer)
{
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    Ref<System::Collections::Generic::List<int32_t>> saved = factory->offeredTypes;
    factory->offeredTypes = System::Collections::Generic::List<int32_t>::New();
    factory->offeredTypes->Add(5);
    ::SetUnlocked(AchievementId::Carriers, true);
    flow->ResetPlayers(2);
    flow->CreateBattlePlayers();
    const int32_t carrierCost = factory->CreateShipData(5, false, 1)->scoreValue;
    flow->fleetBudget = carrierCost; // room for exactly one carrier
    state->players->get_Item(0)->money = carrierCost;
    state->players->get_Item(1)->money = carrierCost;
    flow->CreateFleets();
    ASSERT_EQ(state->players->get_Item(0)->battleShips->get_Count(), 1);
    EXPECT_EQ(state->players->get_Item(1)->battleShips->get_Count(), 0);
    factory->offeredTypes = saved;
}

TEST_F(OnlineFlowControllerTest, ALockedCampaignMapSaysSoAndKeepsThePreviousMap)
{
    struct Case
    {
        int32_t map;
        AchievementId guard;
        bool unlocked;
        int32_t mapAfter;
        int32_t side;
        int32_t screen;
    };
    const Case cases[] = {{2, AchievementId::Fjord, false, 0, 1, 3},
                          {2, AchievementId::Fjord, true, 2, 2, 6},
                          {1, AchievementId::Campaign, false, 0, 1, 3},
                          {3, AchievementId::TwinIslands, true, 3, 2, 6},
                          {0, AchievementId::Campaign, false, 0, 1, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        state->campaignMapIndex = 0;
        state->campaignSide = 1;
        navigator->ShowScreen(3, false);
        popup->ClearAll();
        ::SetUnlocked(c.guard, c.unlocked);
        flow->SelectCampaignMap(c.map);
        EXPECT_EQ(state->campaignMapIndex, c.mapAfter);
        EXPECT_EQ(state->campaignSide, c.side);
        EXPECT_EQ(navigator->currentScreen, c.screen);
        const bool refused = c.mapAfter != c.map;
        EXPECT_EQ(popup->entries != nullptr ? popup->entries->get_Count() : 0, refused ? 1 : 0);
    }
}

TEST_F(OnlineFlowControllerTest, ContinueLeadsToTheBattleOrTheNextScreenByMode)
{
    struct Case
    {
        int32_t mode;
        int32_t online;
        int32_t screen; // -1: the battle loads, the screen stays
    };
    const Case cases[] = {{1, 0, -1}, {1, 1, 8}, {2, 0, 8}, {0, 0, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.online));
        navigator->ShowScreen(6, false);
        state->gameMode = c.mode;
        state->onlineFlag = c.online;
        flow->ResetPlayers(2);
        flow->SetPlayerFaction(0, 1);
        LogRecorder log;
        flow->ContinueSetup();
        Frame();
        EXPECT_EQ(navigator->currentScreen, c.screen < 0 ? 6 : c.screen);
        EXPECT_EQ(log.Count(kLogTypeLog, "[menu] load OpenSea"), c.screen < 0 ? 1u : 0u);
        const bool fleets = state->players->get_Item(1)->battleShips->get_Count() > 0;
        EXPECT_EQ(fleets, c.screen < 0) << "only the battle against the computer draws the fleets here";
    }
}

// The room view as the flow controller reaches it, noting each call.
std::vector<std::string>& RoomViewCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

class RecordingRoomView : public System::Object, public Game::IRoomView
{
    SCRIPT_CLASS(RecordingRoomView, System::Object);

public:
    void RebuildRows() override { RoomViewCalls().push_back("view.RebuildRows"); }
    void ClearRows() override { RoomViewCalls().push_back("view.ClearRows"); }
    void RefreshStartButton() override { RoomViewCalls().push_back("view.RefreshStartButton"); }
    void SetRoomFlag(bool on) override
    {
        RoomViewCalls().push_back(std::string("view.SetRoomFlag(") + (on ? "true)" : "false)"));
    }
    void SetRowSide(int32_t index, int32_t side) override
    {
        RoomViewCalls().push_back("view.SetRowSide(" + std::to_string(index) + "," + std::to_string(side) + ")");
    }
    void ShowHostControls() override { RoomViewCalls().push_back("view.ShowHostControls"); }
    void ShowMatchOption(int32_t option) override
    {
        RoomViewCalls().push_back("view.ShowMatchOption(" + std::to_string(option) + ")");
    }
    void ShowMatchValue(int32_t value) override
    {
        RoomViewCalls().push_back("view.ShowMatchValue(" + std::to_string(value) + ")");
    }
    void ShowLevel(Ref<Game::MapRow> level) override
    {
        RoomViewCalls().push_back("view.ShowLevel(" + (level == nullptr ? std::string("null") : Utf8(level->Scene)) +
                                  ")");
    }
};

// A recording match and room view in place for one test, the navigator on `screen`.
class OnlineRoom
{
public:
    OnlineRoom(Ref<Game::MenuNavigator> navigator, int32_t screen, bool host, bool connected = true)
    {
        match = OnlineBattleTest::RecordingMatch::Install();
        match->host = host;
        match->connected = connected;
        savedView = Game::OnlineServices::S().roomView;
        Game::OnlineServices::S().roomView = Ref<Game::IRoomView>(RecordingRoomView::New());
        navigator->ShowScreen(screen, false);
        navigator->currentScreen = screen;
        RoomViewCalls().clear();
    }
    ~OnlineRoom()
    {
        Game::OnlineServices::S().roomView = savedView;
        OnlineBattleTest::RecordingMatch::Uninstall();
        RoomViewCalls().clear();
    }
    // The match's and the view's calls since the last take, in that order.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls = OnlineBattleTest::RecordingMatch::TakeCalls();
        calls.insert(calls.end(), RoomViewCalls().begin(), RoomViewCalls().end());
        RoomViewCalls().clear();
        return calls;
    }
    Ref<OnlineBattleTest::RecordingMatch> match;

private:
    Ref<Game::IRoomView> savedView;
};

// The reminder to add an e-mail goes only to a player known by this device alone (identity flags
// exactly 2), at most three times.
TEST_F(OnlineFlowControllerTest, TheOnlineHintShowsAtMostThreeTimesAndOnlyWithoutAnEmailIdentity)
{
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    Ref<Backend::SessionClient> session = backend->Session;
    const bool disabled = backend->OnlineDisabled;
    const int32_t flags = backend->IdentityFlags;
    const int32_t counter = state->hintShown13;
    const Ref<System::String> key = System::String::FromUTF16(Game::GameNames::State::PreferenceKeys::Hints[12]);
    struct Case
    {
        bool signedIn;
        int32_t identityFlags;
        int32_t before;
        bool shown;
    };
    const Case cases[] = {
        {false, 0, 0, false}, // not signed in
        {true, 2, 0, true},   // the device identity alone
        {true, 2, 2, true},   // the third time
        {true, 2, 3, false},  // shown three times already
        {true, 6, 0, false},  // device and e-mail identities
        {true, 4, 0, false},  // an e-mail identity alone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.signedIn) + "/" + std::to_string(c.identityFlags) + "/" +
                     std::to_string(c.before));
        backend->OnlineDisabled = false;
        backend->Session = c.signedIn ? Backend::SessionClient::New() : nullptr;
        backend->IdentityFlags = c.identityFlags;
        state->hintShown13 = c.before;
        QuellinEngine::PlayerPrefs::DeleteKey(key);
        popup->ClearAll();
        navigator->ShowScreen(0, false);
        flow->StartGameMode(3, 1);
        EXPECT_EQ(navigator->currentScreen, 10) << "the online menu opens either way";
        EXPECT_EQ(popup->entries != nullptr ? popup->entries->get_Count() : 0, c.shown ? 1 : 0);
        EXPECT_EQ(state->hintShown13, c.shown ? c.before + 1 : c.before);
        EXPECT_EQ(QuellinEngine::PlayerPrefs::GetInt(key, -1), c.shown ? c.before + 1 : -1);
    }
    // Another mode never shows it.
    backend->Session = Backend::SessionClient::New();
    backend->IdentityFlags = 2;
    state->hintShown13 = 0;
    popup->ClearAll();
    flow->StartMode(1, false);
    EXPECT_EQ(state->hintShown13, 0);
    QuellinEngine::PlayerPrefs::DeleteKey(key);
    backend->Session = session;
    backend->OnlineDisabled = disabled;
    backend->IdentityFlags = flags;
    state->hintShown13 = counter;
}

TEST_F(OnlineFlowControllerTest, OnTheRoomScreenTheHostSendsItsChoicesAndAGuestOnlyShowsThem)
{
    struct Case
    {
        const char* what;
        int32_t screen;
        bool host;
        bool connected;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"host on the room screen",
         11,
         true,
         true,
         {"match.SendMatchOption(1000)", "match.SendMatchValue(15)", "match.SendRoomFlag(false)",
          "match.SendLevelName(CoralStrait)"}},
        {"guest on the room screen",
         11,
         false,
         true,
         {"view.ShowMatchOption(1000)", "view.ShowMatchValue(15)", "view.SetRoomFlag(false)",
          "view.ShowLevel(CoralStrait)"}},
        // The level goes out wherever it is chosen while the room is open; the settings only from
        // the room screen (the set-up screens choose them for games on this device).
        {"host on the level screen", 7, true, true, {"match.SendLevelName(CoralStrait)"}},
        {"guest on the level screen", 7, false, true, {"view.ShowLevel(CoralStrait)"}},
        {"not connected", 11, true, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OnlineRoom room(navigator, c.screen, c.host, c.connected);
        flow->SetMatchOption(1000);
        flow->SetMatchValue(15);
        flow->SetMatchFlag(false);
        flow->SelectLevel(Level("CoralStrait"));
        EXPECT_EQ(room.Take(), c.expected);
        EXPECT_EQ(flow->fleetBudget, 1000);
        EXPECT_EQ(state->roundLimit, 15);
        EXPECT_FALSE(state->matchInfo->flagA);
        EXPECT_EQ(Utf8(state->matchInfo->levelSceneName), "CoralStrait");
        flow->SetMatchFlag(true);
    }
    // Offline nothing is sent or shown, and the choices hold.
    RoomViewCalls().clear();
    navigator->currentScreen = 11;
    flow->SetMatchOption(800);
    EXPECT_TRUE(RoomViewCalls().empty());
    EXPECT_EQ(flow->fleetBudget, 800);
}

TEST_F(OnlineFlowControllerTest, TheOtherDevicesChoicesAreCheckedBeforeTheyAreTaken)
{
    OnlineRoom room(navigator, 11, false);
    EXPECT_EQ(Game::OnlineServices::S().roomFlow.object(), static_cast<System::Object*>(flow.get()))
        << "the menu scene's controller is the room's flow";
    Ref<Game::IRoomFlow> asFlow = Game::OnlineServices::S().roomFlow;
    flow->SelectLevel(Level("OpenSea"));
    flow->SetMatchOption(600);
    flow->SetMatchValue(20);
    flow->ResetPlayers(2);
    flow->SetPlayerFaction(0, 1);
    room.Take();

    struct Case
    {
        const char* what;
        std::function<void()> send;
        const char* error; // the one error line, or null when it is taken
    };
    const Case cases[] = {
        {"the menu scene as the level", [&] { asFlow->SelectLevelByName("Menu"_s); }, "\"Menu\" is no level"},
        {"an unknown level", [&] { asFlow->SelectLevelByName("NoSuchSea"_s); }, "\"NoSuchSea\" is no level"},
        {"an empty level", [&] { asFlow->SelectLevelByName(""_s); }, "is no level"},
        {"a budget of 0", [&] { asFlow->SetMatchOption(0); }, "A fleet budget of 0 was refused"},
        {"a negative budget", [&] { asFlow->SetMatchOption(-600); }, "A fleet budget of -600 was refused"},
        {"a budget past the largest", [&] { asFlow->SetMatchOption(2147483647); }, "was refused; 600 stays"},
        {"negative rounds", [&] { asFlow->SetMatchValue(-1); }, "A round limit of -1 was refused"},
        {"rounds past the largest", [&] { asFlow->SetMatchValue(1000000); }, "was refused; 20 stays"},
        {"a player who is not there", [&] { asFlow->SetPlayerSide(5, 2); }, "player 5, who is not in the game"},
        {"a negative player", [&] { asFlow->SetPlayerSide(-1, 2); }, "player -1, who is not in the game"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        c.send();
        EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u);
        EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "OpenSea");
        EXPECT_EQ(flow->fleetBudget, 600);
        EXPECT_EQ(state->roundLimit, 20);
        EXPECT_EQ(state->players->get_Item(0)->faction, 1);
        EXPECT_EQ(room.Take(), std::vector<std::string>{}) << "nothing reaches the room view";
    }

    // What is sound is taken and shown on this guest's room view.
    LogRecorder log;
    asFlow->SelectLevelByName("CoralStrait"_s);
    asFlow->SetMatchOption(1500);
    asFlow->SetMatchValue(0);
    asFlow->SetRoomFlag(false);
    asFlow->SetPlayerSide(0, 3);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "CoralStrait");
    EXPECT_EQ(flow->fleetBudget, 1500);
    EXPECT_EQ(asFlow->get_MatchOption(), 1500);
    EXPECT_EQ(asFlow->get_MatchValue(), 0);
    EXPECT_FALSE(state->matchInfo->flagA);
    EXPECT_EQ(state->players->get_Item(0)->faction, 3);
    EXPECT_EQ(room.Take(), (std::vector<std::string>{"view.ShowLevel(CoralStrait)", "view.ShowMatchOption(1500)",
                                                     "view.ShowMatchValue(0)", "view.SetRoomFlag(false)"}));
    state->matchInfo->flagA = true;
}

TEST_F(OnlineFlowControllerTest, TheRoomSetsUpAnOnlineGameAndTheLevelStartRaisesTheStartFlag)
{
    OnlineRoom room(navigator, 11, true);
    Ref<Game::IRoomFlow> asFlow = Game::OnlineServices::S().roomFlow;
    ASSERT_TRUE(asFlow != nullptr);
    state->gameMode = 1;
    state->onlineFlag = 0;
    asFlow->BeginOnlineSetup();
    EXPECT_EQ(state->gameMode, 3);
    EXPECT_EQ(state->onlineFlag, 1);
    EXPECT_EQ(state->gameSetup, nullptr);
    // A match the host menu set up for its room is kept whole.
    Ref<Game::MatchInfo> hosted = Game::MatchInfo::New();
    hosted->matchType = 2;
    hosted->flagA = false;
    state->matchInfo = hosted;
    state->onlineFlag = 0;
    asFlow->BeginOnlineSetup();
    EXPECT_EQ(state->matchInfo, hosted);
    EXPECT_FALSE(state->matchInfo->flagA);
    EXPECT_EQ(state->onlineFlag, 1);
    state->matchInfo->flagA = true;

    EXPECT_FALSE(room.match->loadRequested);
    LogRecorder log;
    flow->StartSelectedLevel();
    Frame();
    EXPECT_TRUE(room.match->loadRequested) << "the match knows the battle is on its way";
    EXPECT_EQ(log.Count(kLogTypeLog, "[menu] load OpenSea"), 1u);
}

// Back at the menus with the multiplayer client connected and ready, the start asks the match to
// resume its room: screen 11 opens without history when the room is the match's, and nothing
// moves when it is not (a room the host menu joined) or when the client is offline.
TEST_F(OnlineFlowControllerTest, StartResumesTheMatchsOwnRoomOnScreenElevenWhenConnected)
{
    OnlineRoom room(navigator, 0, true);
    using Multiplayer::MultiplayerNetwork;
    flow->Start();
    EXPECT_EQ(room.Take(), std::vector<std::string>{}) << "offline the match is not asked";
    EXPECT_EQ(navigator->currentScreen, 0);

    mp::RoomServer server;
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, server.Port(), "Quellin"_s);
    MultiplayerNetwork::SetHandlerInt(1, 0);
    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
    for (int i = 0; i < 2000 && !MultiplayerNetwork::get_connectedAndReady(); ++i)
    {
        MultiplayerNetwork::Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(MultiplayerNetwork::get_connectedAndReady());
    room.match->resumes = false;
    flow->Start();
    EXPECT_EQ(room.Take(), std::vector<std::string>{"match.ResumeInMenu"});
    EXPECT_EQ(navigator->currentScreen, 0) << "not the match's room: the menu stays";
    room.match->resumes = true;
    navigator->ShowScreen(3, true);
    flow->Start();
    EXPECT_EQ(room.Take(), std::vector<std::string>{"match.ResumeInMenu"});
    EXPECT_EQ(navigator->currentScreen, 11);
    EXPECT_EQ(navigator->history->get_Count(), 0) << "without history";
    EXPECT_EQ(state->gameSetup, nullptr);
    MultiplayerNetwork::Disconnect();
    for (int i = 0; i < 2000 && MultiplayerNetwork::get_connected(); ++i)
    {
        MultiplayerNetwork::Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server.Stop();
}

TEST_F(OnlineFlowControllerTest, TheControllerClearsTheRoomFlowOnlyWhileItIsItsOwn)
{
    Game::OnlineServices::Statics& services = Game::OnlineServices::S();
    ASSERT_EQ(services.roomFlow.object(), static_cast<System::Object*>(flow.get()));
    Ref<Game::IRoomFlow> own = services.roomFlow;
    services.roomFlow = nullptr;
    flow->OnDestroy();
    EXPECT_EQ(services.roomFlow, nullptr);
    services.roomFlow = own;
    flow->OnDestroy();
    EXPECT_EQ(services.roomFlow, nullptr);
    services.roomFlow = own;
}
} // namespace

namespace
{
using AutoplayWatcherTest = MenuScene;

// The switch's two preferences for one test.
struct AutoplayPreferences
{
    AutoplayPreferences(int32_t autoplay, int32_t rounds)
    {
        QuellinEngine::PlayerPrefs::SetInt("Autoplay"_s, autoplay);
        QuellinEngine::PlayerPrefs::SetInt("BattleRounds"_s, rounds);
    }
    ~AutoplayPreferences()
    {
        QuellinEngine::PlayerPrefs::DeleteKey("Autoplay"_s);
        QuellinEngine::PlayerPrefs::DeleteKey("BattleRounds"_s);
    }
};

TEST_F(AutoplayWatcherTest, TheSwitchMakesEveryPlayerAComputerAndLimitsTheRounds)
{
    struct Case
    {
        int32_t autoplay;
        int32_t rounds;
        int32_t kind0;
        int32_t roundLimit;
    };
    const Case cases[] = {{1, 1, PlayerRecord::kComputer, 1},
                          {0, 1, PlayerRecord::kHuman, 20},
                          {1, 0, PlayerRecord::kComputer, 20},
                          // A played session: the rounds and the watcher, but this device's player stays its own.
                          {2, 3, PlayerRecord::kHuman, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.autoplay) + "/" + std::to_string(c.rounds));
        AutoplayPreferences preferences(c.autoplay, c.rounds);
        state->roundLimit = 20;
        flow->ResetPlayers(2);
        flow->CreateBattlePlayers();
        Game::AutoplayWatcher::PrepareBattle();
        EXPECT_EQ(state->players->get_Item(0)->kind, c.kind0);
        EXPECT_EQ(state->players->get_Item(1)->kind, PlayerRecord::kComputer);
        EXPECT_EQ(state->roundLimit, c.roundLimit);
        Ref<Game::AutoplayWatcher> watcher = QuellinEngine::Object::FindObjectOfType<Game::AutoplayWatcher>();
        EXPECT_EQ(watcher != nullptr, c.autoplay != 0);
        if (watcher != nullptr)
            QuellinEngine::Object::DestroyImmediate(watcher->get_gameObject());
    }
}

// Draws that show which seed the generator holds.
std::vector<int32_t> Draws()
{
    std::vector<int32_t> draws;
    for (int i = 0; i < 4; ++i)
        draws.push_back(QuellinEngine::Random::Range(0, 1000000));
    return draws;
}

std::vector<int32_t> DrawsOfSeed(int32_t seed)
{
    QuellinEngine::Random::set_seed(seed);
    return Draws();
}

// A seeded campaign takes a seed again on the first scene after each battle (the map), however many
// draws the battle made; a scene without a battle before it (the first map, the menu) keeps the draws.
TEST_F(AutoplayWatcherTest, ASeededCampaignIsReseededOnTheFirstSceneAfterEachBattle)
{
    AutoplayPreferences preferences(1, 1);
    QuellinEngine::PlayerPrefs::SetInt("BattleSeed"_s, 7);
    Game::AutoplayWatcher::PrepareCampaign();
    Ref<Game::AutoplayWatcher> watcher = QuellinEngine::Object::FindObjectOfType<Game::AutoplayWatcher>();
    ASSERT_NE(watcher, nullptr);
    const std::vector<int32_t> afterFirst = DrawsOfSeed(Game::AutoplayWatcher::SeedAfterBattle(7, 1));
    const std::vector<int32_t> afterSecond = DrawsOfSeed(Game::AutoplayWatcher::SeedAfterBattle(7, 2));
    EXPECT_NE(afterFirst, afterSecond);
    EXPECT_NE(afterFirst, DrawsOfSeed(7));
    const std::vector<int32_t> of123 = DrawsOfSeed(123);
    const std::vector<int32_t> of99 = DrawsOfSeed(99);

    QuellinEngine::Random::set_seed(123);
    watcher->OnSceneLoaded({}, QuellinEngine::SceneManagement::LoadSceneMode::Single);
    EXPECT_EQ(Draws(), of123) << "no battle yet: the first map keeps its draws";
    QuellinEngine::Random::set_seed(123);
    for (int extra : {0, 5})
    {
        // The battle drew a number of times that depends on the machine.
        for (int i = 0; i < extra; ++i)
            QuellinEngine::Random::get_value();
        watcher->battlesSeen = extra == 0 ? 1 : 2;
        watcher->OnSceneLoaded({}, QuellinEngine::SceneManagement::LoadSceneMode::Single);
        EXPECT_EQ(Draws(), extra == 0 ? afterFirst : afterSecond) << extra;
        // The next scene (the menu) is no return from a battle.
        QuellinEngine::Random::set_seed(99);
        watcher->OnSceneLoaded({}, QuellinEngine::SceneManagement::LoadSceneMode::Single);
        EXPECT_EQ(Draws(), of99);
    }
    QuellinEngine::PlayerPrefs::DeleteKey("BattleSeed"_s);
    QuellinEngine::Object::DestroyImmediate(watcher->get_gameObject());
}
} // namespace

SCRIPT_REFLECT(RecordingRoomView, "MenuTest", SCRIPT_IMPLEMENTS(Game::IRoomView));
