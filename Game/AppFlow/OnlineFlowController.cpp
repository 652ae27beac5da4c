#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/Online/BackendClient.h"

#include "Game/AppFlow/AutoplayWatcher.h"
#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MailingListClient.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/IMatchNetwork.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "Game/Widgets/LoadingIndicator.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
namespace Menu = GameNames::State::Menu;
namespace Tags = GameNames::State::Scene::Tags;

namespace
{
Ref<String> Text16(std::u16string_view text)
{
    return String::FromUTF16(text);
}

// A new game draws its ship names afresh.
void ClearShipSelection()
{
    if (Ref<System::Collections::Generic::List<Ref<String>>> names = ShipFactory::get_Instance()->usedNames)
        names->Clear();
}

bool Unlocked(int32_t achievement)
{
    return AchievementManager::get_Instance()->IsUnlocked(AchievementId(achievement));
}

// The campaign map's scene under any of its names (continued, or new on side 1 or 2).
bool IsCampaignMapScene(Ref<String> scene)
{
    const std::u16string prefix(GameNames::State::CampaignResourcePrefix);
    for (Ref<String> name : {AppBootstrap::GetPlatformText2(), Text16(prefix + u"1"), Text16(prefix + u"2")})
        if (String::Equals(scene, name))
            return true;
    return false;
}
} // namespace

// ---- Start-up ----

void OnlineFlowController::Awake()
{
    PlatformModeHolder::get_Instance()->set_Mode(kMenuMode);
    RestoreLanguage();
    if (managerPrefabA == nullptr || managerPrefabB == nullptr || managerPrefabC == nullptr)
        GameLog::LogError(Text16(Menu::MissingPrefabs));
    EnsureInstance(QuellinEngine::TypeObjectOf<PopupPanel>(), managerPrefabA);
    EnsureInstance(QuellinEngine::TypeObjectOf<LoadingIndicator>(), managerPrefabB);
    EnsureTagged(Text16(Tags::MenuA), taggedPrefabA);
    EnsureInstance(QuellinEngine::TypeObjectOf<MenuNavigator>(), managerPrefabC);
    EnsureInstance(QuellinEngine::TypeObjectOf<ConfirmationWindow>(), managerPrefabD);
    EnsureTagged(Text16(Tags::MenuB), taggedPrefabB);
    LoadingIndicator::get_Instance()->Show(true, true);
    if (optionsObject == nullptr)
        optionsObject = GameObject::FindWithTag(Text16(Tags::OptionsObject));
    // The room's flow, unless another one (the online quick match) stands in for the menus.
    if (OnlineServices::S().roomFlow == nullptr)
        OnlineServices::S().roomFlow = Ref<IRoomFlow>(this);
}

void OnlineFlowController::OnDestroy()
{
    if (OnlineServices::S().roomFlow.object() == static_cast<System::Object*>(this))
        OnlineServices::S().roomFlow = nullptr;
}

void OnlineFlowController::EnsureInstance(Ref<System::Type> type, const Ref<GameObject>& prefab)
{
    if (prefab != nullptr && QuellinEngine::Object::FindObjectOfType(type) == nullptr)
        QuellinEngine::Object::Instantiate(prefab);
}

void OnlineFlowController::EnsureTagged(Ref<String> tag, const Ref<GameObject>& prefab)
{
    if (prefab != nullptr && GameObject::FindWithTag(tag) == nullptr)
        QuellinEngine::Object::Instantiate(prefab);
}

void OnlineFlowController::Start()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    fleetBudget = kDefaultBudget;
    chosenLevel = MapTable::get_Instance()->GetTypedRow(Text16(Menu::DefaultLevel));
    state->gameMode = 1;
    SetMusicVolume(state->musicVolume);
    // Back at the menus inside the match's room (the client connected and ready): its room again.
    if (Multiplayer::MultiplayerNetwork::get_connectedAndReady() && state->matchNetwork != nullptr &&
        state->matchNetwork->ResumeInMenu())
    {
        MenuLine("online room resumed");
        MenuNavigator::get_Instance()->ShowScreen(11, false, true);
    }
    state->gameSetup = nullptr;
}

// ---- Options ----

namespace
{
namespace Keys = GameNames::State::PreferenceKeys;
using QuellinEngine::PlayerPrefs;
} // namespace

void OnlineFlowController::SetMusicVolume(float volume)
{
    AppBootstrap::get_Instance()->musicVolume = volume;
    SoundGroups::MusicPlayer::SetMasterVolume(volume);
}

void OnlineFlowController::SetLanguage(Ref<String> language)
{
    MenuLine("language " + Utf8(language));
    Ref<System::Object> value = System::Enum::Parse(
        Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<QuellinEngine::SystemLanguage>())), language);
    LocalizationService::get_Instance()->set_Language(scriptrt::Unbox<int32_t>(value));
}

void OnlineFlowController::RestoreLanguage()
{
    const int32_t stored = PlayerPrefs::GetInt(LocalizationService::LanguagePreferenceKey(), -1);
    if (stored == -1)
        return;
    Ref<LocalizationService> service = LocalizationService::get_Instance();
    if (service == nullptr || stored == service->get_Language() || !service->Supports(stored))
        return;
    MenuLine("language restored " + Utf8(LocalizationService::LanguageName(stored)));
    service->set_Language(stored);
}

void OnlineFlowController::SetQualityLevel(int32_t level)
{
    MenuLine("quality " + std::to_string(level));
    AppBootstrap::get_Instance()->qualityLevel = level;
    QuellinEngine::QualitySettings::SetQualityLevel(level, true);
    PlayerPrefs::SetInt(Text16(Keys::Quality), level);
    PlayerPrefs::Save();
    AnalyticsManager::LogEvent(AnalyticsEvents::QualityChanged(), level);
}

void OnlineFlowController::SetUiScale(int32_t size)
{
    MenuLine("interface size " + std::to_string(size));
    AppBootstrap::get_Instance()->interfaceSize = size;
    PlayerPrefs::SetInt(Text16(Keys::InterfaceSize), size);
    PlayerPrefs::Save();
    AnalyticsManager::LogEvent(AnalyticsEvents::InterfaceSizeChanged(), size);
}

void OnlineFlowController::SetDisplayChoice(int32_t value)
{
    MenuLine("display choice " + std::to_string(value));
    AppBootstrap::get_Instance()->secondOption = value;
}

void OnlineFlowController::SaveOptions()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    PlayerPrefs::SetFloat(Text16(Keys::MusicVolume), state->musicVolume);
    PlayerPrefs::SetInt(Text16(Keys::SecondOption), state->secondOption);
    PlayerPrefs::SetInt(Text16(Keys::Quality), QuellinEngine::QualitySettings::GetQualityLevel());
    PlayerPrefs::SetInt(Text16(Keys::InterfaceSize), state->interfaceSize);
    if (PlatformFlags::get_Instance()->IsVrBuild())
        PlayerPrefs::SetFloat(Text16(Keys::VrOption), state->vrOption);
    PlayerPrefs::Save();
    MenuLine("options saved");
}

// ---- Modes ----

void OnlineFlowController::StartMode(int32_t mode, bool flag)
{
    MenuLine("start mode " + std::to_string(mode));
    SetUpGame(mode, flag);
    int32_t screen = -1;
    switch (mode)
    {
        case 0: screen = 3; break;
        case 1:
        case 2: screen = 7; break;
        case 3: screen = 10; break;
        default: return;
    }
    MenuNavigator::get_Instance()->ShowScreen(screen, true, true);
    // The hint is the online menu's own message: shown once that screen is open, it stays with it.
    if (mode == 3)
        ShowOnlineHint();
}

void OnlineFlowController::ShowOnlineHint()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BackendClient> backend = BackendClient::get_Instance();
    // Only a player known by this device alone is reminded to add an e-mail: one who has it (or
    // is not signed in at all) is not.
    if (state->hintShown13 > kOnlineHintLimit || backend == nullptr || backend->IdentityFlags != kDeviceIdentityOnly)
        return;
    state->hintShown13 += 1;
    PlayerPrefs::SetInt(Text16(Keys::Hints[12]), state->hintShown13);
    PlayerPrefs::Save();
    MenuLine("online hint " + std::to_string(state->hintShown13));
    if (Ref<PopupPanel> popup = PopupPanel::get_Instance())
        popup->Show(true, MenuTerms::Translate(MenuTerms::OnlineHint()), true);
}

void OnlineFlowController::SetUpOnlineGame()
{
    // The host menu sets up the match of a room it joined (match type 2) before the match manager
    // reaches this step: that match, with its factions and rules, is the room's and stays.
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->gameMode == 3 && state->matchInfo != nullptr && state->matchInfo->matchType == 2)
    {
        state->onlineFlag = 1;
        return;
    }
    SetUpGame(3, true);
}

void OnlineFlowController::SetUpGame(int32_t mode, bool flag)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->gameMode = mode;
    state->onlineFlag = flag ? 1 : 0;
    Ref<MatchInfo> match = MatchInfo::New();
    match->sides = scriptrt::Array<int32_t>::New(2);
    (*match->sides)[1] = 1;
    match->mode = mode >= 1 && mode <= 3 ? 1 : 0;
    match->flagA = true;
    match->kind = true;
    match->sidesEnabled = scriptrt::Array<bool>::New(2);
    match->levelSceneName = chosenLevel != nullptr ? chosenLevel->Scene : nullptr;
    state->matchInfo = match;
    if (mode == 1)
        state->gameSetup = ChooseVersusSlot();
    else if (mode == 2 || mode == 3)
        state->gameSetup = nullptr;
    ClearShipSelection();
}

Ref<GameSetupModel> OnlineFlowController::ChooseVersusSlot()
{
    Ref<IBattleSaveService> saves = ServiceContainer::Resolve<IBattleSaveService>();
    Ref<IBattleSaveService::SlotList> row = saves == nullptr ? nullptr : saves->get_VersusSlots();
    if (row == nullptr || row->get_Count() == 0)
    {
        QuellinEngine::Debug::LogWarning("No battle save service with versus slots: this battle is not saved"_s);
        return nullptr;
    }
    Ref<GameSetupModel> chosen = ChooseSlot(row, System::DateTime::get_UtcNow());
    chosen->IsFinished = true;
    MenuLine("versus slot " + std::to_string(chosen->SlotIndex));
    return chosen;
}

Ref<GameSetupModel> OnlineFlowController::ChooseSlot(Ref<IBattleSaveService::SlotList> row, System::DateTime now)
{
    for (int32_t i = 0; i < row->get_Count(); ++i)
        if (Ref<GameSetupModel> slot = row->get_Item(i); slot != nullptr && slot->IsFinished)
            return slot;
    // Every slot holds a battle: the one saved longest ago gives way.
    Ref<GameSetupModel> oldest;
    for (int32_t i = 0; i < row->get_Count(); ++i)
        if (Ref<GameSetupModel> slot = row->get_Item(i);
            slot != nullptr && slot->SavedAt < now && (oldest == nullptr || slot->SavedAt < oldest->SavedAt))
            oldest = slot;
    return oldest != nullptr ? oldest : row->get_Item(0);
}

void OnlineFlowController::SelectSaveSlot(Ref<SaveGameRecord> save, Ref<GameSetupModel> setup)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t code = MenuNavigator::get_Instance()->currentScreen;
    if (code == 5 && (save == nullptr || save->isEmpty))
    {
        PopupPanel::get_Instance()->Show(true, MenuTerms::Translate(MenuTerms::EmptySlot()), true);
        return;
    }
    MenuLine("save slot " + std::to_string(save == nullptr ? -1 : save->slotIndex));
    state->currentSave = save;
    state->gameSetup = setup;
    state->territories = nullptr;
    if (state->allShips != nullptr)
        state->allShips->Clear();
    if (code == 5)
    {
        save->ApplyToGame();
        state->resumeFromSetup = setup != nullptr && !setup->IsFinished && setup->ApplyToGame();
        // A campaign without a battle in progress goes on on its map.
        Ref<String> scene = state->resumeFromSetup && state->selectedLevel != nullptr
                                ? state->selectedLevel->sceneName
                                : AppBootstrap::GetPlatformText2();
        LoadBattleScene(scene);
        return;
    }
    state->resumeFromSetup = false;
    if (setup != nullptr)
        setup->IsFinished = true;
    LoadBattleScene(state->GetCampaignResourceName());
}

void OnlineFlowController::SelectVersusSlot(Ref<GameSetupModel> setup)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (setup == nullptr || setup->IsFinished)
    {
        PopupPanel::get_Instance()->Show(true, MenuTerms::Translate(MenuTerms::EmptySlot()), true);
        return;
    }
    MenuLine("resume versus slot " + std::to_string(setup->SlotIndex));
    state->gameSetup = setup;
    state->resumeFromSetup = setup->ApplyToGame();
    LoadBattleScene(setup->SceneName);
}

void OnlineFlowController::OpenLoadList()
{
    SetUpGame(0, true);
    MenuNavigator::get_Instance()->ShowScreen(5, true, true);
}

void OnlineFlowController::OpenVersusList()
{
    ClearShipSelection();
    AppBootstrap::get_Instance()->gameMode = 1;
    MenuNavigator::get_Instance()->ShowScreen(13, true, true);
}

void OnlineFlowController::OpenFleetSetup()
{
    if (AppBootstrap::get_Instance()->gameMode == 3)
        return;
    MenuNavigator::get_Instance()->ShowScreen(6, true, true);
}

int32_t OnlineFlowController::CampaignMapAchievement(int32_t map)
{
    switch (map)
    {
        case 1: return int32_t(AchievementId::Campaign);
        case 2: return int32_t(AchievementId::Fjord);
        case 3: return int32_t(AchievementId::TwinIslands);
        default: return -1;
    }
}

void OnlineFlowController::SelectCampaignMap(int32_t map)
{
    if (ChooseCampaignMap(map, "campaign map "))
        MenuNavigator::get_Instance()->ShowScreen(6, true, true);
}

void OnlineFlowController::SelectGameType(int32_t gameType)
{
    ChooseCampaignMap(gameType, "game type ");
}

bool OnlineFlowController::ChooseCampaignMap(int32_t map, const char* what)
{
    const int32_t achievement = CampaignMapAchievement(map);
    if (achievement >= 0 && !Unlocked(achievement))
    {
        Ref<Achievement> record = AchievementManager::get_Instance()->GetAchievement(AchievementId(achievement));
        Ref<String> text = record != nullptr ? MenuTerms::Translate(record->Description) : String::Empty();
        MenuLine(what + std::to_string(map) + " is locked");
        PopupPanel::get_Instance()->ShowWithPrefix(true, text, true);
        return false;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    MenuLine(what + std::to_string(map));
    state->campaignMapIndex = map;
    state->campaignSide = state->CampaignSideFor(map);
    return true;
}

// ---- Players and fleets ----

void OnlineFlowController::ContinueSetup()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    MenuLine("continue in mode " + std::to_string(state->gameMode));
    fleetBudget = AutoplayWatcher::PrepareFleets(fleetBudget);
    if (state->gameMode == 1 && state->onlineFlag == 0)
    {
        CreateBattlePlayers();
        CreateFleets();
        StartSelectedLevel();
        return;
    }
    CreateBattlePlayers();
    MenuNavigator::get_Instance()->ShowScreen(state->gameMode != 0 ? 8 : 4, true, true);
}

void OnlineFlowController::ResetPlayers(int32_t count)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->players == nullptr)
        state->players = List<Ref<PlayerRecord>>::New();
    state->players->Clear();
    for (int32_t i = 0; i < count; ++i)
        state->players->Add(PlayerRecord::New());
}

int32_t OnlineFlowController::OnlineLocalPlayerIndex()
{
    // The room's order of players, as the match manager numbered them; out of a room this device
    // plays the first slot.
    Ref<BackendClient> backend = QuellinEngine::Object::FindObjectOfType<BackendClient>();
    Ref<OnlinePlayerInfo> local = backend != nullptr ? backend->LocalPlayerInfo : nullptr;
    return local != nullptr && local->get_HasActor() && local->Index >= 0 ? local->Index : 0;
}

Ref<PlayerRecord> OnlineFlowController::CreatePlayer(int32_t index, int32_t faction, int32_t side, int32_t money,
                                                     int32_t kind)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> player = GameSetupFlows::NewPlayer(index, kind, faction, side, money);
    player->battleShips = List<Ref<ShipData>>::New();
    auto colourAt = [](const Ref<scriptrt::Array<QuellinEngine::Color>>& colours, int32_t i,
                       QuellinEngine::Color& out) {
        if (colours != nullptr && i >= 0 && i < colours->get_Length())
            out = (*colours)[i];
    };
    if (kind == PlayerRecord::kComputer)
        colourAt(state->sideColours, 1, player->colour);
    else if (state->gameMode == 2)
        colourAt(state->factionColours, faction, player->colour);
    else if (state->gameMode == 3)
        colourAt(state->sideColours, index == OnlineLocalPlayerIndex() ? 0 : 1, player->colour);
    else
        colourAt(state->sideColours, 0, player->colour);

    if (state->gameMode == 0 && state->startingMoney != nullptr)
    {
        const int32_t map = state->campaignMapIndex;
        if (map >= 0 && map < state->startingMoney->GetLength(0) && faction >= 0 &&
            faction < state->startingMoney->GetLength(1))
            player->money = state->startingMoney->at(map, faction);
        if (kind == PlayerRecord::kComputer)
        {
            Ref<scriptrt::Array<float>> factors = nullptr;
            if (map == 0 || map == 2)
                factors = state->computerMoneyFactorsA;
            else if (map == 1 || map == 3)
                factors = state->computerMoneyFactorsB;
            const int32_t d = state->difficulty;
            if (factors != nullptr && d >= 0 && d < factors->get_Length())
                player->money = int32_t(float(player->money) * (*factors)[d]);
        }
    }
    return player;
}

void OnlineFlowController::CreateBattlePlayers()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->players == nullptr || state->players->get_Count() < 2)
        ResetPlayers(2);
    Ref<PlayerRecord> first = state->players->get_Item(0);
    Ref<PlayerRecord> second = state->players->get_Item(1);
    if (state->gameMode == 2)
        first->faction = LevelSide(chosenLevel) == 2 ? 2 : 1;
    switch (first->faction)
    {
        case 1: second->faction = 3; break;
        case 3: second->faction = 1; break;
        case 2: second->faction = 4; break;
        case 4: second->faction = 2; break;
        default: break;
    }
    const int32_t opponentKind = state->gameMode <= 1 ? PlayerRecord::kComputer : PlayerRecord::kHuman;
    state->players->set_Item(0, CreatePlayer(0, first->faction, 0, fleetBudget, PlayerRecord::kHuman));
    state->players->set_Item(1, CreatePlayer(1, second->faction, 1, fleetBudget, opponentKind));
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    state->matchInfo->factions = scriptrt::Array<int32_t>::New(2);
    (*state->matchInfo->factions)[0] = state->players->get_Item(0)->faction;
    (*state->matchInfo->factions)[1] = state->players->get_Item(1)->faction;
    MenuLine("players: faction " + std::to_string((*state->matchInfo->factions)[0]) + " against faction " +
             std::to_string((*state->matchInfo->factions)[1]));
}

void OnlineFlowController::CreateFleets()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t count = state->players->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        bool allow = true;
        if (i == 1 && count == 2)
        {
            Ref<List<Ref<ShipData>>> first = state->players->get_Item(0)->battleShips;
            if (first != nullptr && first->get_Count() == 1 && first->get_Item(0) != nullptr &&
                first->get_Item(0)->typeId == GameSetupFlows::kCarrierType)
                allow = false;
        }
        CreateFleet(i, allow);
    }
}

void OnlineFlowController::CreateFleet(int32_t index, bool allowType5)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    Ref<List<int32_t>> types = List<int32_t>::New();
    if (factory->offeredTypes != nullptr)
        for (int32_t i = 0; i < factory->offeredTypes->get_Count(); ++i)
            types->Add(factory->offeredTypes->get_Item(i));
    types->Remove(GameSetupFlows::kTransportType);
    if (!allowType5 || !Unlocked(int32_t(AchievementId::Carriers)))
        types->Remove(GameSetupFlows::kCarrierType);
    if (!Unlocked(int32_t(AchievementId::TorpedoBoats)))
        types->Remove(4);
    if (!Unlocked(int32_t(AchievementId::Submarines)))
        types->Remove(6);
    Ref<PlayerRecord> player = state->players->get_Item(index);
    // A divisor of 0 gives no fleet size rather than a division fault: the fleet is empty.
    const int32_t size = GameSetupFlows::FleetSize(fleetBudget, state->fleetSizeDivisor);
    player->battleShips = factory->CreateFleet(player, types, size, fleetBudget);
    MenuLine("fleet of player " + std::to_string(index) + ": " + std::to_string(player->battleShips->get_Count()) +
             " ships");
}

void OnlineFlowController::SetPlayerShips(int32_t index, Ref<scriptrt::Array<Ref<ShipData>>> ships)
{
    Ref<PlayerRecord> player = AppBootstrap::get_Instance()->players->get_Item(index);
    if (player->battleShips == nullptr)
        player->battleShips = List<Ref<ShipData>>::New();
    player->battleShips->Clear();
    if (ships != nullptr)
        for (int32_t i = 0; i < ships->get_Length(); ++i)
            if ((*ships)[i] != nullptr)
                player->battleShips->Add((*ships)[i]);
}

void OnlineFlowController::BeginHosting()
{
    MenuLine("begin the battle with the fleets built");
    StartSelectedLevel();
}

// ---- Levels and options ----

int32_t OnlineFlowController::LevelSide(Ref<MapRow> level)
{
    if (level == nullptr)
        return 1;
    for (std::u16string_view scene : Menu::SideTwoScenes)
        if (String::Equals(level->Scene, Text16(scene)))
            return 2;
    return 1;
}

Ref<MapRow> OnlineFlowController::FindLevel(Ref<String> sceneName)
{
    Ref<List<Ref<MapRow>>> rows = MapTable::get_Instance()->rows;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
        if (String::Equals(rows->get_Item(i)->Scene, sceneName))
            return rows->get_Item(i);
    return nullptr;
}

void OnlineFlowController::SelectLevelByScene(Ref<String> sceneName)
{
    // The name comes from the other device: a scene the level table does not know keeps the level
    // chosen before (taking it would load a scene that is no battle).
    if (Ref<MapRow> level = FindLevel(sceneName))
    {
        SelectLevel(level);
        return;
    }
    GameLog::LogError(
        String::FromUTF8("[online] the room's level \"" + Utf8(sceneName) + "\" is no level of the table; " +
                         (chosenLevel != nullptr ? Utf8(chosenLevel->Scene) : std::string("none")) + " stays"));
}

void OnlineFlowController::SelectLevelByName(Ref<String> levelName)
{
    SelectLevelByScene(levelName);
}

template<class Send, class Show>
void OnlineFlowController::ForwardOnRoomScreen(Send send, Show show)
{
    Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork;
    if (match == nullptr || !match->get_ConnectedAndReady())
        return;
    if (match->get_IsHost())
        send(match);
    else if (Ref<IRoomView> view = OnlineServices::S().roomView)
        show(view);
}

void OnlineFlowController::SelectLevel(Ref<MapRow> level)
{
    if (level == nullptr)
        return;
    chosenLevel = level;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    state->matchInfo->levelSceneName = level->Scene;
    MenuLine("level " + Utf8(level->Scene));
    // Wherever the level is chosen while the room is open, not only on the room screen.
    ForwardOnRoomScreen([&](Ref<IMatchNetwork> match) { match->SendLevelName(level->Scene); },
                        [&](Ref<IRoomView> view) { view->ShowLevel(level); });
}

void OnlineFlowController::SetDifficulty(int32_t value)
{
    AppBootstrap::get_Instance()->difficulty = value;
    MenuLine("difficulty " + std::to_string(value));
}

void OnlineFlowController::SetPlayerFaction(int32_t index, int32_t faction)
{
    AppBootstrap::get_Instance()->players->get_Item(index)->faction = faction;
    MenuLine("player " + std::to_string(index) + " faction " + std::to_string(faction));
}

namespace
{
bool OnRoomScreen()
{
    Ref<MenuNavigator> navigator = MenuNavigator::get_Instance();
    return navigator != nullptr && navigator->currentScreen == OnlineFlowController::kRoomScreen;
}
} // namespace

void OnlineFlowController::SetMatchOption(int32_t value)
{
    // Also the other device's word: a budget no fleet can be drawn from is refused.
    if (value < 1 || value > kMaxPeerBudget)
    {
        GameLog::LogError(String::FromUTF8("A fleet budget of " + std::to_string(value) + " was refused; " +
                                           std::to_string(fleetBudget) + " stays"));
        return;
    }
    fleetBudget = value;
    if (OnRoomScreen())
        ForwardOnRoomScreen([&](Ref<IMatchNetwork> match) { match->SendMatchOption(value); },
                            [&](Ref<IRoomView> view) { view->ShowMatchOption(value); });
}

void OnlineFlowController::SetMatchValue(int32_t value)
{
    // The rounds of a battle: the set-up panels offer it as a number in a drop-down text. 0 is
    // the drop-down's first entry, a battle without a round limit of its own.
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (value < 0 || value > kMaxPeerRounds)
    {
        GameLog::LogError(String::FromUTF8("A round limit of " + std::to_string(value) + " was refused; " +
                                           std::to_string(state->roundLimit) + " stays"));
        return;
    }
    state->roundLimit = value;
    if (OnRoomScreen())
        ForwardOnRoomScreen([&](Ref<IMatchNetwork> match) { match->SendMatchValue(value); },
                            [&](Ref<IRoomView> view) { view->ShowMatchValue(value); });
}

int32_t OnlineFlowController::get_MatchValue()
{
    return AppBootstrap::get_Instance()->roundLimit;
}

void OnlineFlowController::SetMatchFlag(bool value)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    state->matchInfo->flagA = value;
    if (OnRoomScreen())
        ForwardOnRoomScreen([&](Ref<IMatchNetwork> match) { match->SendRoomFlag(value); },
                            [&](Ref<IRoomView> view) { view->SetRoomFlag(value); });
}

void OnlineFlowController::SetPlayerSide(int32_t entryIndex, int32_t side)
{
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    if (players == nullptr || entryIndex < 0 || entryIndex >= players->get_Count())
    {
        GameLog::LogError(String::FromUTF8("[online] the room named player " + std::to_string(entryIndex) +
                                           ", who is not in the game; nothing changed"));
        return;
    }
    SetPlayerFaction(entryIndex, side);
}

void OnlineFlowController::SetOptionsObjectVisible(bool visible)
{
    if (optionsObject != nullptr)
        optionsObject->SetActive(visible);
}

void OnlineFlowController::ReportMissing()
{
    GameLog::LogError(Text16(Menu::ReportMissing));
}

// ---- Loading ----

void OnlineFlowController::StartSelectedLevel()
{
    if (chosenLevel == nullptr)
    {
        GameLog::LogError(Text16(Menu::LoadRefused));
        return;
    }
    // The match's start flag: the battle is on its way, so the room's own start is not run twice.
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->set_BattleLoadRequested(true);
    LoadBattleScene(chosenLevel->Scene);
}

void OnlineFlowController::LoadBattleScene(Ref<String> scene)
{
    LoadingIndicator::get_Instance()->Show(true, true);
    StartCoroutine(LoadRoutine(scene));
}

Ref<System::Collections::IEnumerator> OnlineFlowController::LoadRoutine(Ref<String> scene)
{
    MenuLine("load " + Utf8(scene));
    using QuellinEngine::SceneManagement::SceneManager;
    Ref<QuellinEngine::AsyncOperation> load =
        String::IsNullOrEmpty(scene) ? nullptr : SceneManager::LoadSceneAsyncNameIndexInternal(scene, -1, false, true);
    if (load == nullptr)
    {
        GameLog::LogError(String::Concat(Text16(Menu::LoadRefused), scene));
        LoadingIndicator::get_Instance()->SetVisible(false, true);
        co_return;
    }
    if (IsCampaignMapScene(scene))
        AutoplayWatcher::PrepareCampaign();
    else
        AutoplayWatcher::PrepareBattle();
    co_yield load;
    GameLog::Log(String::Concat(Text16(Menu::LoadStarted), scene));
}

// ---- Links, achievements and the end ----

void OnlineFlowController::OpenLinkA()
{
    QuellinEngine::Application::OpenURL(Text16(Menu::LinkA));
}

void OnlineFlowController::OpenLinkB()
{
    QuellinEngine::Application::OpenURL(Text16(Menu::LinkB));
}

void OnlineFlowController::OpenLinkC()
{
    QuellinEngine::Application::OpenURL(Text16(Menu::LinkC));
}

void OnlineFlowController::ShowAchievements()
{
    GameLog::LogMenu("achievements view"_s);
    AchievementManager::get_Instance()->ShowPlatformAchievements();
}

void OnlineFlowController::Quit()
{
    GameLog::LogMenu("quit"_s);
    QuellinEngine::Application::Quit();
}

void OnlineFlowController::Subscribe(Ref<String> firstName, Ref<String> lastName, Ref<String> email,
                                     Ref<System::Action> onDone)
{
    GameLog::LogMenu("mailing-list subscription"_s);
    Ref<MailingListClient> client = MailingListClient::GetOrCreate();
    client->Configure(mailApiKey, mailListId, mailDataCenter, mailExtraA, mailExtraB);
    mailDone = onDone;
    LoadingIndicator::get_Instance()->Show(true, false);
    client->Subscribe(firstName, lastName, email, scriptrt::Bind<&OnlineFlowController::OnSubscribeAnswer>(this));
}

void OnlineFlowController::OnSubscribeAnswer(Ref<System::Object> answer)
{
    LoadingIndicator::get_Instance()->Show(false, false);
    Ref<System::Action> done = mailDone;
    mailDone = nullptr;
    if (!MailingListClient::HasErrors(answer))
    {
        PopupPanel::get_Instance()->Show(true, MenuTerms::Translate("mailing_subscribed"_s), true);
        if (done != nullptr)
            done->Invoke();
        return;
    }
    const bool already =
        MailingListClient::FirstCode(answer, MailingListClient::kFailedCode) == MailingListClient::kAlreadySubscribed;
    PopupPanel::get_Instance()->Show(
        true, MenuTerms::Translate(already ? "mailing_already_subscribed"_s : "mailing_failed"_s), true);
}
} // namespace Game

SCRIPT_REFLECT(Game::OnlineFlowController, "Game", SCRIPT_IMPLEMENTS(Game::IRoomFlow), SCRIPT_FIELD(managerPrefabA),
               SCRIPT_FIELD(managerPrefabB), SCRIPT_FIELD(managerPrefabC), SCRIPT_FIELD(managerPrefabD),
               SCRIPT_FIELD(taggedPrefabA), SCRIPT_FIELD(taggedPrefabB), SCRIPT_FIELD(optionsObject),
               SCRIPT_FIELD(fleetBudget), SCRIPT_FIELD(chosenLevel), SCRIPT_FIELD(mailApiKey), SCRIPT_FIELD(mailListId),
               SCRIPT_FIELD(mailDataCenter), SCRIPT_FIELD(mailExtraA), SCRIPT_FIELD(mailExtraB),
               SCRIPT_METHOD(StartMode), SCRIPT_METHOD(StartGameMode), SCRIPT_METHOD(SetUpGame),
               SCRIPT_METHOD(OpenLoadList), SCRIPT_METHOD(OpenVersusList), SCRIPT_METHOD(OpenFleetSetup),
               SCRIPT_METHOD(SelectCampaignMap), SCRIPT_METHOD(ContinueSetup), SCRIPT_METHOD(ResetPlayers),
               SCRIPT_METHOD(CreatePlayer), SCRIPT_METHOD(CreateBattlePlayers), SCRIPT_METHOD(CreateFleets),
               SCRIPT_METHOD(CreateFleet), SCRIPT_METHOD(OnlineLocalPlayerIndex), SCRIPT_METHOD(SetPlayerShips),
               SCRIPT_METHOD(StartSelectedLevel), SCRIPT_METHOD(LoadBattleScene), SCRIPT_METHOD(SelectLevelByScene),
               SCRIPT_METHOD(SelectLevel), SCRIPT_METHOD(SetDifficulty), SCRIPT_METHOD(SetPlayerFaction),
               SCRIPT_METHOD(SetMatchOption), SCRIPT_METHOD(SetMatchValue), SCRIPT_METHOD(SetMatchFlag),
               SCRIPT_METHOD(SetOptionsObjectVisible), SCRIPT_METHOD(ReportMissing), SCRIPT_METHOD(SetMusicVolume),
               SCRIPT_METHOD(SetLanguage), SCRIPT_METHOD(RestoreLanguage), SCRIPT_METHOD(SetQualityLevel),
               SCRIPT_METHOD(SetUiScale), SCRIPT_METHOD(SetDisplayChoice), SCRIPT_METHOD(SaveOptions),
               SCRIPT_METHOD(OpenLinkA), SCRIPT_METHOD(OpenLinkB), SCRIPT_METHOD(OpenLinkC),
               SCRIPT_METHOD(ShowAchievements), SCRIPT_METHOD(Quit), SCRIPT_METHOD(LoadRoutine),
               SCRIPT_METHOD(LevelSide), SCRIPT_METHOD(FindLevel), SCRIPT_METHOD(CampaignMapAchievement),
               SCRIPT_METHOD(SelectSaveSlot), SCRIPT_METHOD(SelectVersusSlot), SCRIPT_METHOD(BeginHosting),
               SCRIPT_FIELD(mailDone), SCRIPT_METHOD(Subscribe), SCRIPT_METHOD(OnSubscribeAnswer),
               SCRIPT_METHOD(SelectGameType), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(SetUpOnlineGame),
               SCRIPT_METHOD(SelectLevelByName), SCRIPT_METHOD(SetPlayerSide));
