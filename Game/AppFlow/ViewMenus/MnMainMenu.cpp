#include "Game/AppFlow/ViewMenus/MnMainMenu.h"

#include <string>

#include "Game/AppFlow/AutoplayWatcher.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/SaveSlotPanels.h"
#include "Game/AppFlow/SceneLoader.h"
#include "Game/AppFlow/ViewMenus/MnFleetMenu.h"
#include "Game/AppFlow/ViewMenus/MnLevelMenu.h"
#include "Game/AppFlow/ViewMenus/StartupSteps.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
using Routine = Ref<System::Collections::IEnumerator>;

namespace
{
constexpr int32_t kIosPlayerPlatform = 8;
constexpr const char* kOpeningViewName = "OpeningView";
constexpr const char* kFinalViewName = "FinalView";

Ref<System::Object> One()
{
    return scriptrt::Box(int32_t(1));
}

// The campaign's factions by map: 1 against 3 on maps 0 and 1, 2 against 4 on maps 2 and 3.
void SetCampaignFactions(const Ref<MatchInfo>& match, int32_t map)
{
    if (map == 0 || map == 1 || map == 2 || map == 3)
    {
        match->factions = scriptrt::Array<int32_t>::New(2);
        (*match->factions)[0] = map < 2 ? 1 : 2;
        (*match->factions)[1] = map < 2 ? 3 : 4;
    }
    match->sides = scriptrt::Array<int32_t>::New(2);
    (*match->sides)[0] = 0;
    (*match->sides)[1] = 1;
    match->mode = 0;
}

// The player's nation within the chosen waters. The campaign page offers all four nations, but
// each map is fought between one pair (1 and 3 on maps 0 and 1, 2 and 4 on maps 2 and 3): a nation
// of the other pair started both sides with no money (the starting-money table has none for it)
// under flags the map does not know. Such a nation stands for the one on its side of the map's
// pair (1 and 2 are the first side, 3 and 4 the second).
int32_t CampaignFaction(int32_t map, int32_t faction)
{
    if (map < 0 || map > 3 || faction < 1 || faction > 4)
        return faction;
    const int32_t first = map < 2 ? 1 : 2;
    return faction <= 2 ? first : first + 2;
}

int32_t StartingMoney(const Ref<AppBootstrap>& state, int32_t map, int32_t faction)
{
    if (state->startingMoney == nullptr || map < 0 || map >= state->startingMoney->GetLength(0) || faction < 0 ||
        faction >= state->startingMoney->GetLength(1))
        return 0;
    return state->startingMoney->at(map, faction);
}

Ref<MatchInfo> Match(const Ref<AppBootstrap>& state)
{
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    return state->matchInfo;
}

Ref<List<Ref<PlayerRecord>>> ClearedPlayers(const Ref<AppBootstrap>& state)
{
    if (state->players == nullptr)
        state->players = List<Ref<PlayerRecord>>::New();
    state->players->Clear();
    return state->players;
}

Ref<List<Ref<ShipData>>> ShipsOf(const Ref<scriptrt::Array<Ref<ShipData>>>& ships)
{
    Ref<List<Ref<ShipData>>> list = List<Ref<ShipData>>::New();
    for (int32_t i = 0; ships != nullptr && i < ships->get_Length(); ++i)
        if ((*ships)[i] != nullptr)
            list->Add((*ships)[i]);
    return list;
}
} // namespace

void MnMainMenu::ctor()
{
    page = 0;
    fleetBudget = 400;
    difficulty = 1;
    faction = 1;
}

void MnMainMenu::Notify(const char* name, Ref<System::Object> value)
{
    OnPropertyChanged(String::FromUTF8(name), value);
}

// ---- Properties ----

void MnMainMenu::set_versionText(Ref<String> value)
{
    if (String::Equals(versionText, value))
        return;
    versionText = value;
    Notify("versionText", value);
}

void MnMainMenu::set_altLayout(bool value)
{
    if (value == altLayout)
        return;
    altLayout = value;
    Notify("altLayout", scriptrt::Box(value));
}

void MnMainMenu::set_isIosPlayer(bool value)
{
    if (value == isIosPlayer)
        return;
    isIosPlayer = value;
    Notify("isIosPlayer", scriptrt::Box(value));
}

void MnMainMenu::set_firstFaction(bool value)
{
    if (value == firstFaction)
        return;
    firstFaction = value;
    Notify("firstFaction", scriptrt::Box(value));
    set_faction(value ? 1 : 2);
}

void MnMainMenu::set_turnTimeText(Ref<String> value)
{
    if (String::Equals(turnTimeText, value))
        return;
    turnTimeText = value;
    const int32_t limit = value != nullptr ? AppBootstrap::ParseDigits(value) : 0;
    AppBootstrap::get_Instance()->turnTimeLimit = float(limit);
    QuellinEngine::Debug::Log(String::FromUTF8("Turn time limit " + std::to_string(limit)));
    Notify("turnTimeText", value);
}

void MnMainMenu::set_platformFlag4(bool value)
{
    if (value == platformFlag4)
        return;
    platformFlag4 = value;
    Notify("platformFlag4", scriptrt::Box(value));
}

void MnMainMenu::set_subtitleText(Ref<String> value)
{
    if (String::Equals(subtitleText, value))
        return;
    subtitleText = value;
    Notify("subtitleText", value);
}

void MnMainMenu::set_page(int32_t value)
{
    if (value == page)
        return;
    page = value;
    Notify("page", scriptrt::Box(value));
    NotifyPages();
    ShowMainPanelForPage();
    MenuLine("view page " + std::to_string(value));
}

void MnMainMenu::NotifyPages()
{
    Notify("isBattlePage", scriptrt::Box(get_isBattlePage()));
    Notify("isPage5", scriptrt::Box(get_isPage5()));
    Notify("isCampaignPage", scriptrt::Box(get_isCampaignPage()));
    Notify("isHotSeatPage", scriptrt::Box(get_isHotSeatPage()));
    Notify("isMainPage", scriptrt::Box(get_isMainPage()));
    Notify("isPlayPage", scriptrt::Box(get_isPlayPage()));
    Notify("isQuickBattlePage", scriptrt::Box(get_isQuickBattlePage()));
    Notify("isCustomBattlePage", scriptrt::Box(get_isCustomBattlePage()));
}

void MnMainMenu::set_fleetBudget(int32_t value)
{
    if (value == fleetBudget)
        return;
    fleetBudget = value;
    Notify("fleetBudget", scriptrt::Box(value));
}

void MnMainMenu::set_toggleA(bool value)
{
    if (value == toggleA)
        return;
    toggleA = value;
    Notify("toggleA", scriptrt::Box(value));
}

void MnMainMenu::set_toggleB(bool value)
{
    if (value == toggleB)
        return;
    toggleB = value;
    Notify("toggleB", scriptrt::Box(value));
}

void MnMainMenu::set_difficulty(int32_t value)
{
    if (value == difficulty)
        return;
    difficulty = value;
    Notify("difficulty", scriptrt::Box(value));
}

void MnMainMenu::set_faction(int32_t value)
{
    if (value == faction)
        return;
    faction = value;
    QuellinEngine::Debug::Log(String::FromUTF8("Faction " + std::to_string(value)));
    Notify("faction", scriptrt::Box(value));
}

void MnMainMenu::set_campaignMap(int32_t value)
{
    campaignMap = value;
    Notify("campaignMap", scriptrt::Box(value));
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->campaignSide = value != 2 && value != 3 ? 1 : 2;
    set_firstFaction(state->campaignSide == 1);
}

void MnMainMenu::set_side(int32_t value)
{
    side = value;
    Notify("side", scriptrt::Box(value));
    set_firstFaction(value == 1);
}

void MnMainMenu::set_isStartingGame(bool value)
{
    if (value == isStartingGame)
        return;
    isStartingGame = value;
    Notify("isStartingGame", scriptrt::Box(value));
}

void MnMainMenu::set_isMobileBuild(bool value)
{
    if (value == isMobileBuild)
        return;
    isMobileBuild = value;
    Notify("isMobileBuild", scriptrt::Box(value));
}

// ---- The main panel ----

Ref<QuellinEngine::GameObject> MnMainMenu::MainPanel()
{
    if (mainPanel == nullptr)
        if (Ref<MenuNavigator> navigator = scriptrt::As<MenuNavigator>(
                QuellinEngine::Object::FindObjectOfType(QuellinEngine::TypeObjectOf<MenuNavigator>())))
            mainPanel = navigator->get_gameObject();
    return mainPanel;
}

void MnMainMenu::ShowMainPanel(bool shown)
{
    if (Ref<QuellinEngine::GameObject> panel = MainPanel())
        panel->SetActive(shown);
}

void MnMainMenu::ShowMainPanelForPage()
{
    ShowMainPanel(page == 0 || page == 1 || page == 3);
}

// ---- Commands ----

void MnMainMenu::ShowMain()
{
    set_page(altLayout ? 2 : 1);
}

void MnMainMenu::ShowPlay()
{
    set_page(altLayout ? 4 : 3);
}

void MnMainMenu::ShowPage5()
{
    set_page(5);
}

void MnMainMenu::ShowCampaign()
{
    set_page(6);
}

void MnMainMenu::ChooseCampaignMap(int32_t index)
{
    set_campaignMap(index);
    AppBootstrap::get_Instance()->campaignMapIndex = index;
    set_page(6);
}

void MnMainMenu::ShowQuickBattle()
{
    set_page(7);
}

void MnMainMenu::ShowCustomBattle()
{
    set_page(8);
}

void MnMainMenu::ShowHotSeat()
{
    set_page(9);
}

void MnMainMenu::Back()
{
    set_IsLoading(false);
    set_page((altLayout ? 1 : 0) + (page == 9 ? 3 : 1));
}

void MnMainMenu::ChooseFaction(int32_t value)
{
    set_faction(value);
}

void MnMainMenu::ChooseDifficulty(int32_t value)
{
    set_difficulty(value);
}

void MnMainMenu::OpenLink1()
{
    QuellinEngine::Application::OpenURL(linkUrl1);
}

void MnMainMenu::OpenLink2()
{
    QuellinEngine::Application::OpenURL(linkUrl2);
}

void MnMainMenu::OpenLink3()
{
    QuellinEngine::Application::OpenURL(linkUrl3);
}

void MnMainMenu::OpenLink4()
{
    QuellinEngine::Application::OpenURL(linkUrl4);
}

void MnMainMenu::Quit()
{
    MenuLine("view quit");
    QuellinEngine::Application::Quit();
}

void MnMainMenu::ShowAchievements()
{
    ShowMainPanel(false);
    AchievementManager::get_Instance()->ShowPlatformAchievements();
}

void MnMainMenu::Play()
{
    MenuLine("view play on page " + std::to_string(page));
    switch (page)
    {
        case 6: StartCoroutine(NewCampaignFlow()); break;
        case 7: QuickBattle(); break;
        case 8: StartCoroutine(CustomBattleFlow()); break;
        case 9: StartCoroutine(HotSeatFlow()); break;
        default: NoticeMessage::Error(ViewMenuTexts::Term(ViewMenuTexts::PlayUnavailable)); break;
    }
}

void MnMainMenu::Continue()
{
    StartCoroutine(ContinueFlow());
}

void MnMainMenu::OpenSubView1()
{
    StartCoroutine(SubViewRoutine(subView1));
}

void MnMainMenu::OpenSubView2()
{
    StartCoroutine(SubViewRoutine(subView2));
}

void MnMainMenu::OpenLevelSelector()
{
    StartCoroutine(LevelSelectorRoutine());
}

bool MnMainMenu::ReadinessAnswersYes()
{
    if (readinessSource == nullptr)
        return false;
    Ref<IStartupChecker> checker = scriptrt::As<IStartupChecker>(Ref<System::Object>(readinessSource));
    return checker != nullptr && checker->ShouldRunSteps();
}

void MnMainMenu::RunFollowUp()
{
    set_isStartingGame(false);
    if (ReadinessAnswersYes())
        StartCoroutine(FinalViewRoutine());
}

void MnMainMenu::OnMenuStateChanged(Ref<ApplicationStateMessage> message)
{
    MenuViewBase::OnMenuStateChanged(message);
    if (message != nullptr)
        set_IsVisible(message->State == 2);
}

void MnMainMenu::Awake()
{
    BoundBehaviour::Awake();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlatformFlags> flags = PlatformFlags::get_Instance();
    set_isIosPlayer(QuellinEngine::Application::get_platform() == kIosPlayerPlatform);
    set_versionText(scriptrt::Box(state->version)->ToString());
    set_altLayout(flags->IsFlag3());
    set_campaignMap(state->campaignMapIndex);
    set_isMobileBuild(flags->IsMobileBuild());
    set_platformFlag4(flags->IsFlag4());
}

// ---- Views and routines ----

Ref<MenuViewBase> MnMainMenu::OpeningView()
{
    return ServiceContainer::Resolve<MenuViewBase>(String::FromUTF8(kOpeningViewName));
}

Ref<MenuViewBase> MnMainMenu::FinalView()
{
    return ServiceContainer::Resolve<MenuViewBase>(String::FromUTF8(kFinalViewName));
}

Routine MnMainMenu::MainMenuFlow()
{
    Ref<MnMainMenu> self(this);
    self->ShowMainPanel(false);
    self->set_IsBusy(true);
    self->set_StatusText(ViewMenuTexts::Term(ViewMenuTexts::StartupStatus));
    co_yield One();

    Ref<IStartupChecker> checker = ServiceContainer::Resolve<IStartupChecker>();
    Ref<MenuViewBase> opening = OpeningView();
    Ref<scriptrt::Array<Ref<IStartupStep>>> steps = ServiceContainer::ResolveAll<IStartupStep>();
    MenuLine("view start-up: " + std::to_string(steps->get_Length()) + " steps");
    for (int32_t i = 0; i < steps->get_Length(); ++i)
        if ((*steps)[i] != nullptr && (*steps)[i]->get_IsDone())
            (*steps)[i]->Skip();
    if (opening != nullptr)
    {
        self->set_IsLoading(true);
        co_yield opening->ShowAndWait();
    }
    self->set_IsLoading(false);

    bool failed = checker != nullptr && !checker->ShouldRunSteps();
    for (int32_t i = 0; !failed && i < steps->get_Length(); ++i)
    {
        Ref<IStartupStep> step = (*steps)[i];
        if (step == nullptr || step->get_IsDone())
            continue;
        Ref<ServiceResult> result = step->Run();
        if (result == nullptr)
            continue;
        co_yield result->Wait();
        if (result->get_Failed())
        {
            NoticeMessage::Error(result->get_Message());
            failed = true;
        }
    }
    if (!failed)
        if (Ref<MenuViewBase> final = FinalView())
        {
            self->set_IsLoading(true);
            co_yield final->ShowAndWait();
        }
    self->set_IsLoading(false);
    self->set_IsBusy(false);
    // The panel was hidden for the start-up; it belongs to its pages again.
    self->ShowMainPanelForPage();
    MenuLine(failed ? "view start-up ended early" : "view start-up done");
}

Routine MnMainMenu::SubViewRoutine(Ref<MenuViewBase> view)
{
    Ref<MnMainMenu> self(this);
    self->ShowMainPanel(false);
    self->set_IsLoading(true);
    if (view != nullptr)
        co_yield view->ShowAndWait();
    self->ShowMainPanel(true);
    self->set_IsLoading(false);
}

Routine MnMainMenu::LevelSelectorRoutine()
{
    Ref<MnMainMenu> self(this);
    self->set_IsLoading(true);
    self->levelSelector = ServiceContainer::Resolve<MnLevelMenu>();
    if (self->levelSelector != nullptr)
        co_yield self->levelSelector->ShowAndWait();
    self->set_IsLoading(false);
}

Routine MnMainMenu::FinalViewRoutine()
{
    Ref<MnMainMenu> self(this);
    if (Ref<MenuViewBase> final = FinalView())
    {
        self->set_IsLoading(true);
        co_yield final->ShowAndWait();
    }
    self->set_IsLoading(false);
    self->set_IsBusy(false);
}

Routine MnMainMenu::LoadSceneRoutine(Ref<String> sceneName)
{
    Ref<MnMainMenu> self(this);
    co_yield One();
    MenuLine("view loads " + Utf8(sceneName));
    AutoplayWatcher::PrepareBattle();
    if (self->sceneLoader != nullptr)
        self->sceneLoader->LoadScene(sceneName);
    else
        GameSetupFlows::LoadBattleScene(sceneName);
}

Ref<String> MnMainMenu::SelectedScene()
{
    if (levelSelector == nullptr)
        return nullptr;
    Ref<ILevelInfo> level = levelSelector->get_SelectedLevel();
    if (level == nullptr)
        return nullptr;
    Ref<String> scene = level->get_SceneName();
    return String::IsNullOrEmpty(scene) ? Ref<String>(nullptr) : scene;
}

// ---- The set-up flows ----

void MnMainMenu::QuickBattle()
{
    // A Play pressed before a level was chosen would otherwise start nothing: ask for the level.
    if (Ref<String> scene = SelectedScene())
        StartQuickBattle(scene);
    else
        StartCoroutine(QuickBattleFlow());
}

Routine MnMainMenu::QuickBattleFlow()
{
    Ref<MnMainMenu> self(this);
    co_yield self->LevelSelectorRoutine();
    // Cancelled: the page stays as it was, Play still there to try again.
    if (Ref<String> scene = self->SelectedScene())
        self->StartQuickBattle(scene);
}

void MnMainMenu::StartQuickBattle(Ref<String> scene)
{
    // A battle that plays itself takes its seed and budget from the developer switch.
    const int32_t budget = AutoplayWatcher::PrepareFleets(fleetBudget);
    GameSetupFlows::PrepareQuickBattle(difficulty, faction, budget);
    MenuLine("view quick battle: difficulty " + std::to_string(difficulty) + " faction " + std::to_string(faction) +
             " budget " + std::to_string(budget));
    set_isStartingGame(true);
    StartCoroutine(LoadSceneRoutine(scene));
}

void MnMainMenu::GiveRandomFleet(Ref<PlayerRecord> player, int32_t budget)
{
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    Ref<List<int32_t>> allowed = List<int32_t>::New();
    if (factory->offeredTypes != nullptr)
        for (int32_t i = 0; i < factory->offeredTypes->get_Count(); ++i)
            if (factory->offeredTypes->get_Item(i) != GameSetupFlows::kTransportType)
                allowed->Add(factory->offeredTypes->get_Item(i));
    const int32_t size = GameSetupFlows::FleetSize(budget, AppBootstrap::get_Instance()->fleetSizeDivisor);
    player->battleShips = factory->CreateFleet(player, allowed, size, budget);
}

void MnMainMenu::PrepareCustomBattle(int32_t mode)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->difficulty = difficulty;
    state->gameMode = mode;
    Ref<MatchInfo> match = Match(state);
    match->factions = scriptrt::Array<int32_t>::New(2);
    (*match->factions)[0] = 1;
    (*match->factions)[1] = 3;
    match->sides = scriptrt::Array<int32_t>::New(2);
    (*match->sides)[0] = 0;
    (*match->sides)[1] = 1;
    match->mode = 1;
    match->kind = true;
    match->sidesEnabled = scriptrt::Array<bool>::New(2);
    Ref<PlayerRecord> first = GameSetupFlows::NewPlayer(0, PlayerRecord::kHuman, (*match->factions)[0], 0, fleetBudget);
    if (mode == 2)
        first->label = ViewMenuTexts::Term(ViewMenuTexts::PlayerOneLabel);
    ClearedPlayers(state)->Add(first);
}

Ref<PlayerRecord> MnMainMenu::AddSecondPlayer(int32_t kind)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> second = GameSetupFlows::NewPlayer(1, kind, (*state->matchInfo->factions)[1], 1, fleetBudget);
    if (kind == PlayerRecord::kHuman)
        second->label = ViewMenuTexts::Term(ViewMenuTexts::PlayerTwoLabel);
    state->players->Add(second);
    return second;
}

Routine MnMainMenu::RunFleetMenu(Ref<MnFleetMenu> fleet, int32_t editorMode)
{
    Ref<MnMainMenu> self(this);
    self->set_IsLoading(true);
    fleet->set_Budget(self->fleetBudget);
    fleet->set_EditorMode(editorMode);
    co_yield fleet->ShowAndWait();
    fleet->set_EditorMode(0);
    self->set_IsLoading(false);
}

Routine MnMainMenu::CustomBattleFlow()
{
    Ref<MnMainMenu> self(this);
    co_yield self->LevelSelectorRoutine();
    Ref<String> scene = self->SelectedScene();
    if (scene == nullptr)
        co_return;
    self->PrepareCustomBattle(1);
    Ref<MnFleetMenu> fleet = ServiceContainer::Resolve<MnFleetMenu>();
    if (fleet == nullptr)
    {
        QuellinEngine::Debug::LogError("The main menu has no fleet menu"_s);
        co_return;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    co_yield self->RunFleetMenu(fleet, MnFleetMenu::kFirstSide);
    if (!fleet->IsDone)
        co_return;
    state->players->get_Item(0)->battleShips = ShipsOf(fleet->SelectedShips);
    co_yield One();

    Ref<ConfirmRequest> ask = ConfirmRequest::New();
    ask->Title = ViewMenuTexts::Term(ViewMenuTexts::EnemyFleetTitle);
    ask->Message = ViewMenuTexts::Term(ViewMenuTexts::EnemyFleetQuestion);
    ask->ConfirmLabel = ViewMenuTexts::Term(ViewMenuTexts::EnemyFleetYes);
    ask->CancelLabel = ViewMenuTexts::Term(ViewMenuTexts::EnemyFleetNo);
    co_yield ask->Wait();

    Ref<PlayerRecord> enemy = self->AddSecondPlayer(PlayerRecord::kComputer);
    if (ask->IsConfirmed)
    {
        co_yield self->RunFleetMenu(fleet, MnFleetMenu::kSecondSide);
        if (!fleet->IsDone)
            co_return;
        enemy->battleShips = ShipsOf(fleet->SelectedShips);
    }
    else
    {
        GiveRandomFleet(enemy, AutoplayWatcher::PrepareFleets(self->fleetBudget));
    }
    MenuLine("view custom battle: " + std::to_string(state->players->get_Item(0)->battleShips->get_Count()) +
             " against " + std::to_string(enemy->battleShips->get_Count()) + " ships");
    self->set_isStartingGame(true);
    co_yield self->LoadSceneRoutine(scene);
}

Routine MnMainMenu::HotSeatFlow()
{
    Ref<MnMainMenu> self(this);
    co_yield self->LevelSelectorRoutine();
    Ref<String> scene = self->SelectedScene();
    if (scene == nullptr)
        co_return;
    self->PrepareCustomBattle(2);
    Ref<MnFleetMenu> fleet = ServiceContainer::Resolve<MnFleetMenu>();
    if (fleet == nullptr)
    {
        QuellinEngine::Debug::LogError("The main menu has no fleet menu"_s);
        co_return;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    NoticeMessage::Warning(ViewMenuTexts::Term(ViewMenuTexts::PlayerOneChooses));
    co_yield self->RunFleetMenu(fleet, MnFleetMenu::kFirstSide);
    if (!fleet->IsDone)
        co_return;
    state->players->get_Item(0)->battleShips = ShipsOf(fleet->SelectedShips);
    co_yield One();

    Ref<PlayerRecord> second = self->AddSecondPlayer(PlayerRecord::kHuman);
    NoticeMessage::Warning(ViewMenuTexts::Term(ViewMenuTexts::PlayerTwoChooses));
    co_yield self->RunFleetMenu(fleet, MnFleetMenu::kSecondSide);
    if (!fleet->IsDone)
        co_return;
    second->battleShips = ShipsOf(fleet->SelectedShips);
    self->set_isStartingGame(true);
    co_yield self->LoadSceneRoutine(scene);
}

Routine MnMainMenu::NewCampaignFlow()
{
    Ref<MnMainMenu> self(this);
    Ref<SaveSlotMenu> slots = ServiceContainer::Resolve<SaveSlotMenu>();
    if (slots == nullptr)
    {
        QuellinEngine::Debug::LogError("The main menu has no save-slot menu"_s);
        co_return;
    }
    slots->set_IsLoadMode(false);
    self->set_IsLoading(true);
    co_yield slots->ShowAndWait();
    self->set_IsLoading(false);
    if (slots->ChosenSlot == nullptr)
        co_return;

    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->currentSave = slots->ChosenSlot;
    state->gameSetup = slots->ChosenSetup;
    state->difficulty = self->difficulty;
    state->gameMode = 0;
    const int32_t map = state->campaignMapIndex;
    SetCampaignFactions(Match(state), map);
    state->territories = nullptr;
    if (state->allShips != nullptr)
        state->allShips->Clear();
    Ref<List<Ref<PlayerRecord>>> players = ClearedPlayers(state);

    const int32_t own = CampaignFaction(map, self->faction);
    const int32_t opponent = GameSetupFlows::OpponentFaction(own);
    players->Add(GameSetupFlows::NewPlayer(0, PlayerRecord::kHuman, own, 0, StartingMoney(state, map, own)));
    int32_t money = StartingMoney(state, map, opponent);
    Ref<scriptrt::Array<float>> factors =
        map == 0 ? state->computerMoneyFactorsA : (map == 1 ? state->computerMoneyFactorsB : nullptr);
    const int32_t d = self->difficulty;
    if (factors != nullptr && d >= 0 && d < factors->get_Length())
        money = int32_t(float(money) * (*factors)[d]);
    players->Add(GameSetupFlows::NewPlayer(1, PlayerRecord::kComputer, opponent, 1, money));
    MenuLine("view new campaign: map " + std::to_string(map) + " faction " + std::to_string(own) + " money " +
             std::to_string(players->get_Item(0)->money) + " against " + std::to_string(money));

    self->set_isStartingGame(true);
    co_yield One();
    GameSetupFlows::LoadBattleScene(
        String::Concat(self->campaignScenePrefix, scriptrt::Box(state->campaignSide)->ToString()));
}

Routine MnMainMenu::ContinueFlow()
{
    Ref<MnMainMenu> self(this);
    Ref<SaveSlotMenu> slots = ServiceContainer::Resolve<SaveSlotMenu>();
    if (slots == nullptr)
    {
        QuellinEngine::Debug::LogError("The main menu has no save-slot menu"_s);
        co_return;
    }
    slots->set_IsLoadMode(true);
    self->set_IsLoading(true);
    co_yield slots->ShowAndWait();
    self->set_IsLoading(false);
    Ref<SaveGameRecord> record = slots->ChosenSlot;
    if (record == nullptr)
        co_return;
    if (record->isEmpty)
    {
        NoticeMessage::Warning(ViewMenuTexts::Term(ViewMenuTexts::EmptySlot));
        co_return;
    }

    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->currentSave = record;
    state->gameSetup = slots->ChosenSetup;
    record->ApplyToGame();
    state->gameMode = 0;
    SetCampaignFactions(Match(state), state->campaignMapIndex);
    Ref<GameSetupModel> setup = slots->ChosenSetup;
    state->resumeFromSetup = setup != nullptr && !setup->IsFinished;
    if (state->resumeFromSetup)
        setup->ApplyToGame();
    self->set_isStartingGame(true);
    co_yield One();
    Ref<String> scene = self->continueSceneName;
    if (state->resumeFromSetup && state->selectedLevel != nullptr)
        scene = state->selectedLevel->sceneName;
    MenuLine("view continue: " + Utf8(scene));
    GameSetupFlows::LoadBattleScene(scene);
}
} // namespace Game

SCRIPT_REFLECT(
    Game::MnMainMenu, "Game", SCRIPT_FIELD(campaignScenePrefix), SCRIPT_FIELD(continueSceneName),
    SCRIPT_FIELD(linkUrl1), SCRIPT_FIELD(linkUrl2), SCRIPT_FIELD(titleText), SCRIPT_FIELD(creditsText),
    SCRIPT_FIELD(playHintText), SCRIPT_FIELD(linkUrl3), SCRIPT_FIELD(linkUrl4), SCRIPT_FIELD(sceneLoader),
    SCRIPT_FIELD(readinessSource), SCRIPT_FIELD(subView1), SCRIPT_FIELD(subView2), SCRIPT_FIELD(mainPanel),
    SCRIPT_FIELD(levelSelector), SCRIPT_PRIVATE_FIELD(versionText), SCRIPT_PRIVATE_FIELD(altLayout),
    SCRIPT_PRIVATE_FIELD(isIosPlayer), SCRIPT_PRIVATE_FIELD(firstFaction), SCRIPT_PRIVATE_FIELD(turnTimeText),
    SCRIPT_PRIVATE_FIELD(platformFlag4), SCRIPT_PRIVATE_FIELD(subtitleText), SCRIPT_PRIVATE_FIELD(page),
    SCRIPT_PRIVATE_FIELD(fleetBudget), SCRIPT_PRIVATE_FIELD(toggleA), SCRIPT_PRIVATE_FIELD(toggleB),
    SCRIPT_PRIVATE_FIELD(difficulty), SCRIPT_PRIVATE_FIELD(faction), SCRIPT_PRIVATE_FIELD(campaignMap),
    SCRIPT_PRIVATE_FIELD(side), SCRIPT_PRIVATE_FIELD(isStartingGame), SCRIPT_PRIVATE_FIELD(isMobileBuild),
    SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(versionText), SCRIPT_PROPERTY(altLayout), SCRIPT_PROPERTY(isIosPlayer),
    SCRIPT_PROPERTY(firstFaction), SCRIPT_PROPERTY(turnTimeText), SCRIPT_PROPERTY(platformFlag4),
    SCRIPT_PROPERTY(subtitleText), SCRIPT_PROPERTY(page), SCRIPT_PROPERTY(fleetBudget), SCRIPT_PROPERTY(toggleA),
    SCRIPT_PROPERTY(toggleB), SCRIPT_PROPERTY(difficulty), SCRIPT_PROPERTY(faction), SCRIPT_PROPERTY(campaignMap),
    SCRIPT_PROPERTY(side), SCRIPT_PROPERTY(isStartingGame), SCRIPT_PROPERTY(isMobileBuild),
    SCRIPT_PROPERTY(isBattlePage), SCRIPT_PROPERTY(isPage5), SCRIPT_PROPERTY(isCampaignPage),
    SCRIPT_PROPERTY(isHotSeatPage), SCRIPT_PROPERTY(isMainPage), SCRIPT_PROPERTY(isPlayPage),
    SCRIPT_PROPERTY(isQuickBattlePage), SCRIPT_PROPERTY(isCustomBattlePage), SCRIPT_METHOD(ShowMain),
    SCRIPT_METHOD(ShowPlay), SCRIPT_METHOD(ShowPage5), SCRIPT_METHOD(ShowCampaign), SCRIPT_METHOD(ChooseCampaignMap),
    SCRIPT_METHOD(ShowQuickBattle), SCRIPT_METHOD(ShowCustomBattle), SCRIPT_METHOD(ShowHotSeat), SCRIPT_METHOD(Back),
    SCRIPT_METHOD(ChooseFaction), SCRIPT_METHOD(ChooseDifficulty), SCRIPT_METHOD(OpenLink1), SCRIPT_METHOD(OpenLink2),
    SCRIPT_METHOD(OpenLink3), SCRIPT_METHOD(OpenLink4), SCRIPT_METHOD(Quit), SCRIPT_METHOD(ShowAchievements),
    SCRIPT_METHOD(Play), SCRIPT_METHOD(Continue), SCRIPT_METHOD(OpenSubView1), SCRIPT_METHOD(OpenSubView2),
    SCRIPT_METHOD(OpenLevelSelector), SCRIPT_METHOD(RunFollowUp), SCRIPT_METHOD(Awake), SCRIPT_METHOD(StartRoutine),
    SCRIPT_METHOD(MainMenuFlow), SCRIPT_METHOD(SubViewRoutine), SCRIPT_METHOD(LevelSelectorRoutine),
    SCRIPT_METHOD(FinalViewRoutine), SCRIPT_METHOD(LoadSceneRoutine), SCRIPT_METHOD(QuickBattle),
    SCRIPT_METHOD(QuickBattleFlow), SCRIPT_METHOD(StartQuickBattle), SCRIPT_METHOD(NewCampaignFlow),
    SCRIPT_METHOD(CustomBattleFlow), SCRIPT_METHOD(HotSeatFlow), SCRIPT_METHOD(ContinueFlow),
    SCRIPT_METHOD(PrepareCustomBattle), SCRIPT_METHOD(AddSecondPlayer), SCRIPT_METHOD(GiveRandomFleet),
    SCRIPT_METHOD(SelectedScene), SCRIPT_METHOD(OpeningView), SCRIPT_METHOD(FinalView), SCRIPT_METHOD(RunFleetMenu));
