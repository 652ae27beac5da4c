// The menu's own screens on the test menu: the level list (kind-2 rows only, unlocked first,
// locked ones refusing with a pop-up, the details), the home screen (backend lines, lock overlays
// on unlock and reset, the offline player line), the campaign map's locks, the profile panel
// (the 14-second fallback, the bar at the highest level, the timed show) and the fleet set-up
// (the faction pair by side, locked choices, the points option).
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Game/AppFlow/FleetSetupPanel.h"
#include "Game/AppFlow/LevelSetupPanel.h"
#include "Game/AppFlow/MenuPanels.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Kits/Packages/Backend/Backend.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::LevelEntry;
using Game::LevelSetupPanel;
using QuellinEngine::GameObject;
using System::String;
using LevelSetupPanelTest = MenuScene;
using HomeMenuPanelTest = MenuScene;
using CampaignMapPanelTest = MenuScene;
using ProfilePanelTest = MenuScene;
using FleetSetupPanelTest = MenuScene;

Ref<GameObject> Hidden(const char* name)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    object->SetActive(false);
    return object;
}

// A panel of type T on its own object with a root, installed in the navigator.
template<class T>
Ref<T> MakePanel(const char* name)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    object->SetActive(false);
    Ref<T> panel = object->AddComponent<T>();
    panel->root = Hidden("Root");
    panel->root->get_transform()->SetParent(object->get_transform(), false);
    panel->root->SetActive(false);
    object->SetActive(true);
    MenuScene::Install(panel);
    return panel;
}

Ref<LevelSetupPanel> MakeLevelPanel()
{
    Ref<LevelSetupPanel> panel = MakePanel<LevelSetupPanel>("Levels");
    Ref<GameObject> prefab = Hidden("LevelEntry");
    Ref<LevelEntry> entry = prefab->AddComponent<LevelEntry>();
    entry->titleText = prefab->AddComponent<QuellinEngine::UI::Text>();
    entry->lockMark = Hidden("Lock");
    entry->lockMark->get_transform()->SetParent(prefab->get_transform(), false);
    panel->entryPrefab = prefab;
    panel->listContent = GameObject::New("List"_s)->get_transform();
    panel->detailTitle = MenuScene::NewText("DetailTitle", panel->root);
    panel->detailText = MenuScene::NewText("DetailText", panel->root);
    panel->onlineOnlyPart = Hidden("OnlineOnly");
    return panel;
}

auto ListedScenes(const Ref<LevelSetupPanel>& panel) -> std::vector<std::string>
{
    std::vector<std::string> scenes;
    for (int32_t i = 0; i < panel->entries->get_Count(); ++i)
    {
        Ref<GameObject> object = panel->entries->get_Item(i);
        Ref<LevelEntry> entry = object->GetComponent<LevelEntry>();
        std::string line = Utf8(entry->row->Scene);
        if (!entry->unlocked)
            line += " (locked)";
        scenes.push_back(line);
        EXPECT_TRUE(object->get_transform()->get_parent().object() == panel->listContent.object());
    }
    return scenes;
}

TEST_F(LevelSetupPanelTest, ListsKindTwoLevelsUnlockedFirstEachGroupInTableOrder)
{
    Ref<LevelSetupPanel> panel = MakeLevelPanel();
    struct Case
    {
        const char* name;
        bool fjord, twinIslands, power, torpedoBoats;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"two locked",
         false,
         true,
         true,
         false,
         {"OpenSea", "CoralStrait", "TwinIslands", "StormBank", "FjordPassage (locked)", "VolcanoReach (locked)"}},
        {"all open",
         true,
         true,
         true,
         true,
         {"OpenSea", "CoralStrait", "FjordPassage", "TwinIslands", "StormBank", "VolcanoReach"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUnlocked(2, c.fjord);
        SetUnlocked(5, c.twinIslands);
        SetUnlocked(300, c.power);
        SetUnlocked(702, c.torpedoBoats);
        navigator->ShowScreen(7, true);
        EXPECT_EQ(ListedScenes(panel), c.listed);
        Ref<LevelEntry> first = panel->entries->get_Item(0)->GetComponent<LevelEntry>();
        EXPECT_EQ(TextOf(first->titleText), "versus_open_sea");
        EXPECT_EQ(TextOf(panel->detailTitle), "versus_open_sea") << "the chosen level's details";
        EXPECT_EQ(TextOf(panel->detailText), "versus_about_open_sea");
        EXPECT_TRUE(panel->onlineOnlyPart->get_activeSelf());
        navigator->Back();
        EXPECT_EQ(panel->entries->get_Count(), 0) << "the entries live only while shown";
    }
}

TEST_F(LevelSetupPanelTest, TheVrPointerScrollsTheListOnlyWhileItIsShown)
{
    Ref<LevelSetupPanel> panel = MakeLevelPanel();
    panel->scrollbar = GameObject::New("Scrollbar"_s)->AddComponent<QuellinEngine::UI::Scrollbar>();
    panel->scrollbar->set_value(0.5f);
    Game::VrPointerInputModule::RaisePointerEvent(1.0f); // hidden: nothing moves
    EXPECT_FLOAT_EQ(panel->scrollbar->get_value(), 0.5f);
    navigator->ShowScreen(7, true);
    Game::VrPointerInputModule::RaisePointerEvent(1.0f);
    EXPECT_NEAR(panel->scrollbar->get_value(), 0.31f, 1e-5f);
}

TEST_F(LevelSetupPanelTest, ALockedLevelRefusesWithAPopUpAndAnOpenOneIsChosen)
{
    Ref<LevelSetupPanel> panel = MakeLevelPanel();
    SetUnlocked(2, false);
    navigator->ShowScreen(7, true);
    Ref<LevelEntry> fjord, coral;
    for (int32_t i = 0; i < panel->entries->get_Count(); ++i)
    {
        Ref<LevelEntry> entry = panel->entries->get_Item(i)->GetComponent<LevelEntry>();
        if (Utf8(entry->row->Scene) == "FjordPassage")
            fjord = entry;
        if (Utf8(entry->row->Scene) == "CoralStrait")
            coral = entry;
    }
    ASSERT_TRUE(fjord != nullptr && coral != nullptr);
    EXPECT_TRUE(fjord->lockMark->get_activeSelf());
    EXPECT_FALSE(coral->lockMark->get_activeSelf());
    fjord->OnClick();
    EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "OpenSea");
    ASSERT_EQ(popup->entries->get_Count(), 1);
    coral->OnClick();
    EXPECT_EQ(Utf8(flow->chosenLevel->Scene), "CoralStrait");
    EXPECT_EQ(Utf8(state->matchInfo->levelSceneName), "CoralStrait");
    EXPECT_EQ(TextOf(panel->detailTitle), "versus_coral_strait");
    panel->OnNext();
    EXPECT_EQ(navigator->currentScreen, 6);
}

Ref<Game::HomeMenuPanel> MakeHome()
{
    Ref<Game::HomeMenuPanel> home = MakePanel<Game::HomeMenuPanel>("Home");
    home->lineTemplate = Hidden("Line");
    home->lineTemplate->AddComponent<QuellinEngine::UI::Text>();
    home->lineContainer = GameObject::New("Lines"_s)->get_transform();
    home->lockOnline = GameObject::New("LockOnline"_s);
    home->lockCampaignA = GameObject::New("LockCampaignA"_s);
    home->lockCampaignB = GameObject::New("LockCampaignB"_s);
    home->lockOwnFleet = GameObject::New("LockOwnFleet"_s);
    home->playerNumberText = MenuScene::NewText("PlayerNumber", home->root);
    return home;
}

TEST_F(HomeMenuPanelTest, StoredLinesSkipEmptyParts)
{
    Ref<Game::HomeMenuPanel> home = MakeHome();
    struct Case
    {
        const char* stored;
        std::vector<std::string> lines;
    };
    const Case cases[] = {{"a~~b", {"a", "b"}}, {"~only~", {"only"}}, {"one", {"one"}}, {"", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        home->ShowStoredLines(String::FromUTF8(c.stored));
        std::vector<std::string> shown;
        for (int32_t i = 0; i < home->lines->get_Count(); ++i)
            shown.push_back(TextOf(home->lines->get_Item(i)->GetComponent<QuellinEngine::UI::Text>()));
        EXPECT_EQ(shown, c.lines);
    }
}

TEST_F(HomeMenuPanelTest, LockOverlaysFollowUnlocksAndResets)
{
    SetUnlocked(4, false);
    Ref<Game::HomeMenuPanel> home = MakeHome();
    Frame(); // start
    EXPECT_TRUE(home->lockOnline->get_activeSelf());
    EXPECT_FALSE(home->lockCampaignA->get_activeSelf()) << "a gate the game does not define is open";
    home->lockCampaignA->SetActive(true);
    home->lockCampaignB->SetActive(true);
    Ref<Game::AchievementManager> achievements = Game::AchievementManager::get_Instance();
    Game::AchievementManager::RaiseAchievementUnlocked(achievements->GetAchievement(Game::AchievementId(3)));
    EXPECT_FALSE(home->lockCampaignA->get_activeSelf());
    EXPECT_FALSE(home->lockCampaignB->get_activeSelf());
    EXPECT_TRUE(home->lockOnline->get_activeSelf());
    SetUnlocked(4, true);
    Game::AchievementManager::RaiseAchievementUnlocked(achievements->GetAchievement(Game::AchievementId(4)));
    EXPECT_FALSE(home->lockOnline->get_activeSelf());
    struct Case
    {
        bool signedIn;
        bool lockedAfter;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.signedIn);
        achievements->IsAuthenticated = c.signedIn;
        home->ResetAchievements(); // only a signed-in reset resets anything
        EXPECT_EQ(home->lockOnline->get_activeSelf(), c.lockedAfter);
        EXPECT_EQ(achievements->IsUnlocked(Game::AchievementId(4)), !c.lockedAfter);
    }
    achievements->IsAuthenticated = false;
    home->get_gameObject()->SetActive(false); // disabled: no longer listening
    Game::AchievementManager::RaiseAchievementUnlocked(achievements->GetAchievement(Game::AchievementId(4)));
    EXPECT_TRUE(home->lockOnline->get_activeSelf());
    home->get_gameObject()->SetActive(true);
    home->StartOnline(); // locked: a pop-up, no screen change
    EXPECT_EQ(navigator->currentScreen, 0);
    EXPECT_EQ(popup->entries->get_Count(), 1);
}

TEST_F(HomeMenuPanelTest, ThePlayerLineIsTheOfflineTextWithoutABackend)
{
    Ref<Game::HomeMenuPanel> home = MakeHome();
    navigator->ShowScreen(0, false);
    Frame();
    EXPECT_EQ(TextOf(home->playerNumberText), "menu_offline");
    EXPECT_EQ(Utf8(Game::HomeMenuPanel::PlayerNumberLine(true, "12345"_s)), "menu_player_number: 12345");
}

TEST_F(HomeMenuPanelTest, TheButtonsLeadToTheirScreens)
{
    Ref<Game::HomeMenuPanel> home = MakeHome();
    struct Case
    {
        void (Game::HomeMenuPanel::*button)();
        int32_t screen;
        int32_t mode;
    };
    const Case cases[] = {{&Game::HomeMenuPanel::StartBattle, 7, 1},      {&Game::HomeMenuPanel::StartTwoPlayers, 7, 2},
                          {&Game::HomeMenuPanel::StartCampaign, 3, 0},    {&Game::HomeMenuPanel::LoadCampaign, 5, 0},
                          {&Game::HomeMenuPanel::OpenVersusSlots, 13, 1}, {&Game::HomeMenuPanel::OpenOptions, 2, -1},
                          {&Game::HomeMenuPanel::OpenPanel1, 1, -1},      {&Game::HomeMenuPanel::OpenAccounts, 9, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        navigator->ShowScreen(0, false);
        state->gameMode = -1;
        (home.get()->*c.button)();
        EXPECT_EQ(navigator->currentScreen, c.screen);
        EXPECT_EQ(History(), std::vector<int32_t>{0});
        EXPECT_EQ(state->gameMode, c.mode);
    }
}

TEST_F(CampaignMapPanelTest, ShowingMarksTheMapsWhoseAchievementsAreLocked)
{
    Ref<Game::CampaignMapPanel> maps = MakePanel<Game::CampaignMapPanel>("Campaign");
    maps->mapLocks = scriptrt::Array<Ref<GameObject>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*maps->mapLocks)[i] = Hidden("MapLock");
    SetUnlocked(3, true);
    SetUnlocked(2, false);
    SetUnlocked(5, false);
    navigator->ShowScreen(3, true);
    EXPECT_FALSE((*maps->mapLocks)[0]->get_activeSelf());
    EXPECT_TRUE((*maps->mapLocks)[1]->get_activeSelf());
    EXPECT_TRUE((*maps->mapLocks)[2]->get_activeSelf());
    maps->SelectMap(1);
    EXPECT_EQ(navigator->currentScreen, 6);
    maps->Back();
    EXPECT_EQ(navigator->currentScreen, 3);
}

Ref<Game::ProfilePanel> MakeProfile()
{
    Ref<GameObject> object = GameObject::New("Profile"_s);
    Ref<Game::ProfilePanel> profile = object->AddComponent<Game::ProfilePanel>();
    profile->root = object->get_transform();
    profile->waitingView = Hidden("Waiting");
    profile->profileView = GameObject::New("ProfileView"_s);
    profile->nameText = MenuScene::NewText("Name", object);
    profile->levelText = MenuScene::NewText("Level", object);
    profile->pointsText = MenuScene::NewText("Points", object);
    profile->levelProgressBar = GameObject::New("Bar"_s)->AddComponent<QuellinEngine::UI::Slider>();
    return profile;
}

TEST_F(ProfilePanelTest, TheWaitingViewGivesWayAfterFourteenSeconds)
{
    Ref<Game::ProfilePanel> profile = MakeProfile();
    profile->BeginWaiting();
    EXPECT_FALSE(profile->profileView->get_activeSelf());
    Run(13.9);
    EXPECT_TRUE(profile->waitingView->get_activeSelf());
    Run(0.2);
    EXPECT_FALSE(profile->waitingView->get_activeSelf());
    EXPECT_TRUE(profile->profileView->get_activeSelf());
    EXPECT_FLOAT_EQ(profile->waitTimer, 0.0f);
    EXPECT_EQ(TextOf(profile->nameText), "Player");

    profile->BeginWaiting();
    profile->StartCoroutine(profile->WaitThenShow(0.25f));
    Run(0.25);
    EXPECT_TRUE(profile->waitingView->get_activeSelf()) << "three waits of 0.1 s";
    Run(0.1);
    EXPECT_FALSE(profile->waitingView->get_activeSelf());
}

// The profile's texts are composed in code: a change of language while the home screen shows
// them, or while it is hidden, composes them again (they kept the old language until the next
// sign-in or level).
TEST_F(ProfilePanelTest, ItsTextsAreComposedAgainWhenTheLanguageChanges)
{
    using Localization::LocalizationManager;
    Ref<Game::ProfilePanel> profile = MakeProfile();
    LocalizationManager::S().loaded = LocalizationManager::Languages::New();
    Ref<LocalizationManager::Terms> english = LocalizationManager::Terms::New();
    english->Add("menu_level"_s, "Level"_s);
    Ref<LocalizationManager::Terms> german = LocalizationManager::Terms::New();
    german->Add("menu_level"_s, "Stufe"_s);
    LocalizationManager::S().loaded->Add("English"_s, english);
    LocalizationManager::S().loaded->Add("German"_s, german);
    LocalizationManager::S().currentLanguage = nullptr;
    const std::string level = std::to_string(Game::ProfileStore::get_Instance()->get_Level());
    profile->Refresh();
    EXPECT_EQ(TextOf(profile->levelText), "Level " + level);
    LocalizationManager::set_CurrentLanguage("German"_s);
    EXPECT_EQ(TextOf(profile->levelText), "Stufe " + level);
    // Hidden at the change (the home screen under the play page's options): composed when shown.
    profile->get_gameObject()->SetActive(false);
    LocalizationManager::set_CurrentLanguage("English"_s);
    EXPECT_EQ(TextOf(profile->levelText), "Stufe " + level);
    profile->get_gameObject()->SetActive(true);
    EXPECT_EQ(TextOf(profile->levelText), "Level " + level);
    LocalizationManager::S().currentLanguage = nullptr;
    LocalizationManager::ReloadLanguages();
}

TEST_F(ProfilePanelTest, TheBarSpansTheCurrentLevelAndShowsFullAtTheTop)
{
    Ref<Game::ProfilePanel> profile = MakeProfile();
    Ref<Game::ProfileStore> store = Game::ProfileStore::get_Instance();
    const int32_t savedLevel = store->get_Level(), savedPoints = store->get_Points();
    Ref<System::Collections::Generic::List<Ref<Game::PlayerLevelRow>>> rows =
        Game::PlayerLevelTable::get_Instance()->rows;
    const int32_t topLevel = rows->get_Item(rows->get_Count() - 1)->Level;
    struct Case
    {
        int32_t level;
        bool top;
    };
    for (const Case& c : {Case{2, false}, Case{topLevel, true}})
    {
        SCOPED_TRACE(c.level);
        const int32_t current = Game::ProfilePanel::LevelThreshold(c.level);
        const int32_t next = Game::ProfilePanel::LevelThreshold(c.level + 1);
        store->set_Level(c.level);
        store->set_Points(current + 5);
        profile->Refresh();
        EXPECT_EQ(TextOf(profile->pointsText),
                  "menu_points" + std::to_string(current + 5) + " / " + std::to_string(next));
        if (c.top)
        {
            EXPECT_EQ(next, 0);
            EXPECT_FLOAT_EQ(profile->levelProgressBar->get_value(), profile->levelProgressBar->get_maxValue());
        }
        else
        {
            EXPECT_FLOAT_EQ(profile->levelProgressBar->get_maxValue(), float(next - current));
            EXPECT_FLOAT_EQ(profile->levelProgressBar->get_value(), 5.0f);
        }
    }
    store->set_Level(savedLevel);
    store->set_Points(savedPoints);
}

// The profile panel against a backend service of the test's own: one e-mail account, "Ines".
class ProfileSignIn : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        folder = std::filesystem::temp_directory_path() / ("quellin-profilesignin-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Game::OnlineServices::S().noSystemCredentials = true; // never the machine's keyring
        Backend::Client::SetApiKey(Game::BackendNames::ApiKey());
        Ref<String> error = Backend::Client::Open(String::FromUTF8((folder / "backend.sqlite").string()), 1000);
        ASSERT_TRUE(error == nullptr) << Utf8(error);
        bool made = false;
        Backend::Client::CreateEmailAccount("ines@harbour.test"_s, "ines-secret"_s, "ines-secret"_s, String::Empty(),
                                            "Ines"_s,
                                            scriptrt::Lambda([&made](Ref<Backend::SessionClient>) { made = true; }),
                                            scriptrt::Lambda([](int32_t, Ref<String>) {}));
        ASSERT_TRUE(Until([&] { return made; }));
        profile = MakeProfile();
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(profile->get_gameObject());
        profile = nullptr;
        for (const Ref<Game::BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<Game::BackendClient>())
            c->Session = nullptr;
        Backend::Client::Close();
        std::filesystem::remove_all(folder);
        Game::OnlineServices::S().noSystemCredentials = false;
        MenuScene::TearDown();
    }
    // Frames until `done` holds, for at most ten seconds of the wall clock.
    template<class Done>
    bool Until(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Backend::Client::Dispatch();
            Frame(0.001);
        }
        return true;
    }
    bool Waiting() { return profile->waitingView->get_activeSelf(); }

    std::filesystem::path folder;
    static inline Ref<Game::ProfilePanel> profile;
};

TEST_F(ProfileSignIn, APairSignsInWithItsFirstTwoPartsAndTheProfileShowsTheBackendName)
{
    struct Case
    {
        const char* pair;
        bool starts; // a sign-in starts: the waiting view shows
    };
    // Fewer than two parts sign nobody in.
    for (const Case& c : {Case{"", false}, Case{"ines@harbour.test", false}})
    {
        SCOPED_TRACE(c.pair);
        profile->ShowProfile();
        profile->LoginWithPair(String::FromUTF8(c.pair));
        EXPECT_FALSE(Waiting());
        EXPECT_TRUE(profile->profileView->get_activeSelf());
    }
    profile->LoginWithPair(nullptr);
    EXPECT_FALSE(Waiting());

    // A refused password: the texts refresh, the waiting view stays until its fallback.
    LogRecorder log;
    profile->LoginWithPair("ines@harbour.test,wrong-secret"_s);
    EXPECT_TRUE(Waiting());
    ASSERT_TRUE(Until([&] { return log.Count("E-mail sign-in") > 0; })) << "the refusal is answered";
    Run(0.5);
    EXPECT_TRUE(Waiting()) << "a refusal leaves the waiting view to its fallback";
    EXPECT_EQ(TextOf(profile->nameText), "Player");
    EXPECT_EQ(log.Count("wrong-secret"), 0u) << "the password is never logged";

    // Three parts: the first two are the account; the third is ignored.
    profile->ShowProfile();
    Game::ProfileStore::get_Instance()->set_PlayerId("Ines"_s);
    profile->LoginWithPair("ines@harbour.test,ines-secret,extra"_s);
    EXPECT_TRUE(Waiting());
    ASSERT_TRUE(Until([&] { return !Waiting(); })) << "the sign-in shows the profile at once";
    EXPECT_TRUE(Game::BackendClient::get_Instance()->get_IsSignedIn());
    EXPECT_EQ(TextOf(profile->nameText), "Ines") << "signed in, the backend's name";
    EXPECT_EQ(log.Count("ines-secret"), 0u);
}

Ref<Game::FleetSetupPanel> MakeFleetPanel()
{
    Ref<Game::FleetSetupPanel> panel = MakePanel<Game::FleetSetupPanel>("Fleet");
    panel->pairOnePanel = Hidden("PairOne");
    panel->pairTwoPanel = Hidden("PairTwo");
    panel->difficultyLock = Hidden("DifficultyLock");
    panel->factionLock3 = Hidden("Lock3");
    panel->factionLock4 = Hidden("Lock4");
    panel->difficultyButton2 = GameObject::New("Hard"_s)->AddComponent<QuellinEngine::UI::Image>();
    panel->factionButton2 = GameObject::New("Faction2"_s)->AddComponent<QuellinEngine::UI::Image>();
    return panel;
}

TEST_F(FleetSetupPanelTest, TheFactionPairFollowsTheSideOfTheLevelOrTheCampaign)
{
    Ref<Game::FleetSetupPanel> panel = MakeFleetPanel();
    struct Case
    {
        const char* name;
        int32_t mode;
        const char* level;
        int32_t campaignSide;
        int32_t faction;
    };
    const Case cases[] = {{"campaign side 2", 0, "OpenSea", 2, 2},
                          {"campaign side 1", 0, "OpenSea", 1, 1},
                          {"battle on a side-2 level", 1, "CoralStrait", 1, 2},
                          {"battle on a side-1 level", 1, "OpenSea", 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state->gameMode = c.mode;
        state->campaignSide = c.campaignSide;
        flow->SelectLevel(Game::OnlineFlowController::FindLevel(String::FromUTF8(c.level)));
        navigator->ShowScreen(6, true);
        EXPECT_EQ(panel->factionChoice, c.faction);
        EXPECT_EQ(state->players->get_Item(0)->faction, c.faction);
        EXPECT_EQ(panel->pairTwoPanel->get_activeSelf(), c.faction == 2);
        EXPECT_EQ(panel->pairOnePanel->get_activeSelf(), c.faction == 1);
        EXPECT_EQ(state->difficulty, 1);
        EXPECT_TRUE(panel->factionButton2->get_color() == (c.faction == 2 ? panel->chosenColour : panel->normalColour));
        navigator->Back();
    }
}

// The two-player set-up shown by a screen that holds no match-value drop-down: the set-up runs to
// its end (the colours and locks are applied) and the match value stays.
TEST_F(FleetSetupPanelTest, TheTwoPlayerSetUpWithoutAMatchValueChoiceRunsToItsEnd)
{
    Ref<Game::FleetSetupPanel> panel = MakeFleetPanel();
    state->gameMode = 2;
    flow->SelectLevel(Game::OnlineFlowController::FindLevel("CoralStrait"_s));
    panel->difficultyLock->SetActive(false);
    navigator->ShowScreen(6, true);
    EXPECT_EQ(state->difficulty, 1);
    EXPECT_EQ(panel->difficultyLock->get_activeSelf(), !Game::MenuGates::IsOpen(Game::FleetSetupPanel::kHardGate))
        << "the locks at the end of the set-up are applied";
    navigator->Back();
}

TEST_F(FleetSetupPanelTest, LockedChoicesShowTheirAchievementAndChangeNothing)
{
    Ref<Game::FleetSetupPanel> panel = MakeFleetPanel();
    state->gameMode = 1;
    SetUnlocked(100, false);
    SetUnlocked(200, false);
    SetUnlocked(201, true);
    navigator->ShowScreen(6, true);
    EXPECT_TRUE(panel->difficultyLock->get_activeSelf());
    EXPECT_TRUE(panel->factionLock3->get_activeSelf());
    EXPECT_FALSE(panel->factionLock4->get_activeSelf());
    panel->ChooseDifficulty2();
    panel->ChooseFaction3();
    EXPECT_EQ(state->difficulty, 1);
    EXPECT_EQ(state->players->get_Item(0)->faction, 1);
    // One message at a time: the faction's lock took the place of the difficulty's.
    ASSERT_EQ(popup->entries->get_Count(), 1);
    EXPECT_EQ(TextOf(popup->entries->get_Item(0)->GetComponent<Game::PopupEntry>()->label),
              "menu_locked_prefix" + Utf8(Game::MenuGates::LockedText(200)));
    panel->ChooseFaction4();
    EXPECT_EQ(state->players->get_Item(0)->faction, 4);
    panel->ChooseDifficulty0();
    EXPECT_EQ(state->difficulty, 0);
}

TEST_F(FleetSetupPanelTest, APointsOptionThatIsNoNumberGivesNoPoints)
{
    struct Case
    {
        const char* text;
        int32_t points;
    };
    const Case cases[] = {{"600", 600}, {" 1200 ", 1200}, {"-5", -5}, {"six hundred", 0}, {"600 pts", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::FleetSetupPanel::ParsePoints(String::FromUTF8(c.text)), c.points) << c.text;
}
} // namespace

namespace
{
using OnlineFlowControllerTest = MenuScene;

// Home, the battle against the computer, the second level, the fleet set-up with difficulty 0, a
// refused faction 3, Continue and the load; then the campaign's map 0 and back twice. The
// "[menu] " lines are the walk's log.
TEST_F(OnlineFlowControllerTest, AWalkFromHomeToTheBattleAndThroughTheCampaignLogsEachStep)
{
    Ref<Game::HomeMenuPanel> home = MakeHome();
    Ref<LevelSetupPanel> levels = MakeLevelPanel();
    Ref<Game::FleetSetupPanel> fleet = MakeFleetPanel();
    Ref<Game::CampaignMapPanel> maps = MakePanel<Game::CampaignMapPanel>("Campaign");
    SetUnlocked(200, false);
    Frame();
    navigator->ShowScreen(0, false);

    LogRecorder log;
    home->StartBattle();
    levels->entries->get_Item(1)->GetComponent<LevelEntry>()->OnClick();
    levels->OnNext();
    fleet->ChooseDifficulty0();
    fleet->ChooseFaction3();
    fleet->Continue();
    Frame();
    const int32_t ships0 = state->players->get_Item(0)->battleShips->get_Count();
    const int32_t ships1 = state->players->get_Item(1)->battleShips->get_Count();
    navigator->ShowScreen(0, false);
    home->StartCampaign();
    maps->SelectMap(0);
    fleet->Back();
    maps->Back();

    std::vector<std::string> lines;
    for (const auto& line : log.lines)
        if (line.message.rfind("[menu] ", 0) == 0)
            lines.push_back(line.message);
    const std::vector<std::string> golden = {
        "[menu] start mode 1",
        "[menu] screen 7 (level set-up)",
        "[menu] level CoralStrait",
        "[menu] screen 6 (fleet set-up)",
        "[menu] difficulty 1",
        "[menu] player 0 faction 2",
        "[menu] difficulty 1",
        "[menu] difficulty 0",
        "[menu] achievement 200 is locked",
        "[menu] popup: menu_locked_prefixWin fifteen battles",
        "[menu] continue in mode 1",
        "[menu] players: faction 2 against faction 4",
        "[menu] fleet of player 0: " + std::to_string(ships0) + " ships",
        "[menu] fleet of player 1: " + std::to_string(ships1) + " ships",
        "[menu] load CoralStrait",
        "[menu] screen 0 (home)",
        "[menu] start mode 0",
        "[menu] screen 3 (campaign map)",
        "[menu] campaign map 0",
        "[menu] screen 6 (fleet set-up)",
        "[menu] difficulty 1",
        "[menu] player 0 faction 1",
        "[menu] screen 3 (campaign map)",
        "[menu] screen 0 (home)",
    };
    EXPECT_EQ(lines, golden);
    EXPECT_GT(ships0, 0);
    EXPECT_GT(ships1, 0);
    EXPECT_EQ(state->difficulty, 1) << "the campaign's fleet set-up starts again at 1";
    EXPECT_EQ(Utf8(state->matchInfo->levelSceneName), "CoralStrait");
}
} // namespace
