#include "Game/Online/Match/OnlineQuickMatch.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/GameLog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::PlayerPrefs;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

Ref<String> OnlineQuickMatch::RoleKey()
{
    return "OnlineQuickMatch"_s;
}
Ref<String> OnlineQuickMatch::AutoplayKey()
{
    return "OnlineAutoplay"_s;
}
Ref<String> OnlineQuickMatch::DefaultLevel()
{
    return "OpenSea"_s;
}

namespace
{
void Fail(const std::string& what)
{
    Debug::LogError(String::FromUTF8("Online quick match: " + what + "; no match starts"));
}

float Clock()
{
    return QuellinEngine::Time::get_realtimeSinceStartup();
}

Ref<OnlinePlayerInfo> LocalInfo()
{
    return BackendClient::get_Instance()->LocalPlayerInfo;
}
} // namespace

void OnlineQuickMatch::Log(const std::string& line)
{
    Debug::Log(String::FromUTF8("[online] quick match: " + line));
}

void OnlineQuickMatch::ctor()
{
    budget = kDefaultBudget;
    currentScreen = 0;
}

bool OnlineQuickMatch::ReadNumber(Ref<String> key, int32_t fallback, int32_t& value)
{
    value = fallback;
    if (!PlayerPrefs::HasKey(key))
        return true;
    Ref<String> text = PlayerPrefs::GetString(key, nullptr);
    if (text == nullptr)
    {
        value = PlayerPrefs::GetInt(key, fallback);
        return true;
    }
    const std::string digits = text->ToUTF8();
    char* end = nullptr;
    errno = 0;
    const long parsed = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || end == nullptr || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
    {
        Fail(key->ToUTF8() + " \"" + digits + "\" is not a whole number");
        return false;
    }
    value = int32_t(parsed);
    return true;
}

bool OnlineQuickMatch::ReadPreferences()
{
    Ref<String> role = PlayerPrefs::GetString(RoleKey(), nullptr);
    if (String::IsNullOrEmpty(role))
        return false;
    const std::string which = role->ToUTF8();
    if (which != "host" && which != "guest")
    {
        Fail(RoleKey()->ToUTF8() + " \"" + which + "\" is neither host nor guest");
        return false;
    }
    host = which == "host";
    int32_t autoplayValue = 0;
    if (!ReadNumber("BattleSeed"_s, 0, seed) || !ReadNumber("BattleRounds"_s, 0, rounds) ||
        !ReadNumber("BattleBudget"_s, kDefaultBudget, budget) || !ReadNumber(AutoplayKey(), 0, autoplayValue))
        return false;
    autoplay = autoplayValue != 0;
    const int32_t cheapest = std::max(1, ShipFactory::get_Instance()->minScoreValue);
    if (budget < cheapest || budget > kMaxBudget)
    {
        Fail("BattleBudget " + std::to_string(budget) + " is outside " + std::to_string(cheapest) + "-" +
             std::to_string(kMaxBudget));
        return false;
    }
    if (rounds < 0)
    {
        Fail("BattleRounds " + std::to_string(rounds) + " is negative");
        return false;
    }
    return true;
}

Ref<System::Collections::IEnumerator> OnlineQuickMatch::Start()
{
    if (S().started)
        return nullptr;
    return Run();
}

Ref<System::Collections::IEnumerator> OnlineQuickMatch::Run()
{
    if (!ReadPreferences())
        co_return;
    S().started = true;
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    Ref<String> menu = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    Log(std::string(host ? "host" : "guest") + ", seed " + std::to_string(seed) + ", budget " + std::to_string(budget) +
        (autoplay ? ", the computer plays this side" : ""));

    // This object stands in for the menus, the room flow and the challenge dialog of this run.
    OnlineServices::Statics& services = OnlineServices::S();
    services.menus = Ref<IMenuScreens>(this);
    services.roomFlow = Ref<IRoomFlow>(this);
    services.challenge = Ref<IChallengeDialog>(this);
    currentScreen = kOnlineMenuScreen;
    // The menu scene's flow says so when it runs; this run may have none.
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kMenu);

    // An online battle, as the menu's choice of the online mode makes it.
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->gameMode = 3;
    Ref<MatchInfo> matchInfo = MatchInfo::New();
    matchInfo->sides = scriptrt::Array<int32_t>::New(2);
    (*matchInfo->sides)[1] = 1;
    matchInfo->mode = 1;
    matchInfo->flagA = true;
    matchInfo->kind = true;
    matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2); // both fleets are the players' own
    matchInfo->levelSceneName = DefaultLevel();
    state->matchInfo = matchInfo;
    if (rounds > 0)
        state->roundLimit = rounds;
    Ref<MatchNetworkManager> match = MatchNetworkManager::get_Instance();

    Ref<BackendClient> backend = BackendClient::get_Instance();
    static bool signInAnswered;
    signInAnswered = false;
    Ref<BackendAction> answered = scriptrt::Lambda([]() { signInAnswered = true; });
    // A failed sign-in answers nothing: the wait's limit ends it.
    backend->Initialize(answered);
    for (const float until = Clock() + kSignInLimit; !signInAnswered && Clock() < until;)
        co_yield nullptr;
    if (!backend->get_IsSignedIn())
    {
        Fail("the backend sign-in did not succeed");
        co_return;
    }
    Log("signed in");

    if (host)
    {
        backend->HostGame();
    }
    else
    {
        backend->PollInterval = kPollInterval;
        backend->EnableChallenges();
    }

    // The room phase: the guest's gamer id lets the host start; the start shows the fleet screen
    // on both devices, and the last fleet in loads the level.
    bool started = false;
    float nextSearch = Clock() + kPollInterval;
    for (const float until = Clock() + kMeetLimit; !match->BattleLoadRequested && Clock() < until;)
    {
        // The guest searches on while no offer was taken, whether or not the backend's own poll
        // still runs (the profile store may stop it).
        if (!host && !offerTaken && !backend->Polling && Clock() >= nextSearch)
        {
            nextSearch = Clock() + kPollInterval;
            backend->PublishAndSearch();
        }
        if (host && !started && match->get_CanStartMatch() && MatchNetworkManager::IsInRoom() &&
            MatchNetworkManager::GetRoomPlayerCount() == 2)
        {
            started = true;
            Log("the guest is in; starting");
            match->StartMatch();
        }
        co_yield nullptr;
    }
    if (!match->BattleLoadRequested)
    {
        Fail(std::string("the players did not meet within ") + std::to_string(int32_t(kMeetLimit)) + " s");
        BackendClient::LeaveOnlineNow();
        QuellinEngine::Application::Quit();
        co_return;
    }

    Ref<BattleManager> manager;
    for (const float until = Clock() + kBattleLoadLimit; (manager = BattleManager::Existing()) == nullptr;)
    {
        if (Clock() > until)
        {
            Fail("the battle scene did not load");
            co_return;
        }
        co_yield nullptr;
    }
    log = BattleLog::New();
    log->Attach(manager);
    // Neither device acts before the other has built its battle.
    match->StartBattleSync();
    while (manager != nullptr && !manager->gameOver && !match->BattleSyncDone)
        co_yield nullptr;
    if (autoplay && manager != nullptr && !manager->gameOver)
        StartAutoplay();
    while (manager != nullptr && !manager->gameOver)
        co_yield nullptr;
    BattleUnit::S().autoplayOwner = -1;
    co_yield QuellinEngine::WaitForSeconds::New(kMenuDelay);
    BattleManager::ReturnToMenu();
    log->Detach();
    for (;;)
    {
        Ref<String> active = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
        if (BattleManager::Existing() == nullptr && active != nullptr && String::Equals(active, menu))
            break;
        co_yield nullptr;
    }
    GameLog::LogBattle(String::Concat("back in "_s, menu));
    BackendClient::LeaveOnlineNow();
    GameLog::LogBattle("quit"_s);
    QuellinEngine::Application::Quit();
}

void OnlineQuickMatch::StartAutoplay()
{
    Ref<OnlinePlayerInfo> local = LocalInfo();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (local == nullptr || manager == nullptr)
        return;
    BattleUnit::S().autoplayOwner = local->Index;
    Log("the computer plays player " + std::to_string(local->Index));
    // A unit of this player chosen before both devices were ready is handed over now; a later
    // choice reaches the computer opponent by itself.
    Ref<IUnitOpponent> opponent = BattleUnit::S().opponent;
    if (opponent == nullptr || manager->currentPlayer != local->Index || manager->selectedObject == nullptr)
        return;
    Ref<BattleUnit> unit = manager->selectedObject->GetComponent<BattleUnit>();
    if (unit == nullptr || unit->data == nullptr || unit->data->owner != local->Index)
        return;
    ObjectSelectionPackage package = unit->selection;
    package.selectedObject = manager->selectedObject;
    package.unit = unit;
    package.isSelected = true;
    opponent->BeginUnitTurn(package);
}

void OnlineQuickMatch::OnDestroy()
{
    if (log != nullptr)
        log->Detach();
    OnlineServices::Statics& services = OnlineServices::S();
    if (services.menus.object() == this)
        services.menus = nullptr;
    if (services.roomFlow.object() == this)
        services.roomFlow = nullptr;
    if (services.challenge.object() == this)
        services.challenge = nullptr;
}

void OnlineQuickMatch::DrawAndSendFleet()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<OnlinePlayerInfo> local = LocalInfo();
    Ref<List<Ref<PlayerRecord>>> players = state->players;
    if (local == nullptr || players == nullptr || local->Index < 0 || local->Index >= players->get_Count())
    {
        Debug::LogError("[online] quick match: this device has no player entry for its fleet"_s);
        return;
    }
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    Ref<List<int32_t>> allowed = List<int32_t>::New();
    if (factory->offeredTypes != nullptr)
        for (int32_t i = 0; i < factory->offeredTypes->get_Count(); ++i)
            if (factory->offeredTypes->get_Item(i) != GameSetupFlows::kTransportType)
                allowed->Add(factory->offeredTypes->get_Item(i));
    const int32_t size = GameSetupFlows::FleetSize(budget, state->fleetSizeDivisor);
    // Both fleets in entry order from the seed, so a device's fleet is the same whichever role
    // draws it; only this device's goes out.
    QuellinEngine::Random::set_seed(seed);
    Ref<PlayerRecord> own;
    for (int32_t p = 0; p < players->get_Count(); ++p)
    {
        Ref<PlayerRecord> drawn = GameSetupFlows::NewPlayer(p, PlayerRecord::kHuman, players->get_Item(p)->faction,
                                                            players->get_Item(p)->side, budget);
        drawn->battleShips = factory->CreateFleet(drawn, allowed, size, budget);
        if (drawn->battleShips->get_Count() == 1 && drawn->battleShips->get_Item(0) != nullptr &&
            drawn->battleShips->get_Item(0)->typeId == GameSetupFlows::kCarrierType)
            allowed->Remove(GameSetupFlows::kCarrierType);
        if (p == local->Index)
            own = drawn;
    }
    Ref<PlayerRecord> entry = players->get_Item(local->Index);
    entry->battleShips = own->battleShips;
    entry->money = own->money;
    for (int32_t i = 0; i < entry->battleShips->get_Count(); ++i)
        if (Ref<ShipData> ship = entry->battleShips->get_Item(i))
            ship->owner = entry->index;
    Log("sending the fleet of player " + std::to_string(local->Index) + " (" +
        std::to_string(entry->battleShips->get_Count()) + " ships)");
    MatchNetworkManager::get_Instance()->SendFleet(entry);
}

// ---- IRoomFlow ----

void OnlineQuickMatch::BeginOnlineSetup()
{
    Log(std::string("in the room as ") + (MatchNetworkManager::IsMasterClient() ? "host" : "guest"));
}

void OnlineQuickMatch::SetRoomFlag(bool on)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    state->matchInfo->flagA = on;
}

void OnlineQuickMatch::SetMatchOption(int32_t option)
{
    const int32_t cheapest = std::max(1, ShipFactory::get_Instance()->minScoreValue);
    if (option < cheapest || option > kMaxBudget)
    {
        Debug::LogWarning(String::FromUTF8("[online] quick match: the host's budget " + std::to_string(option) +
                                           " was refused; " + std::to_string(budget) + " stays"));
        return;
    }
    budget = option;
}

void OnlineQuickMatch::SetMatchValue(int32_t value)
{
    AppBootstrap::get_Instance()->battleValue2 = float(value);
}

int32_t OnlineQuickMatch::get_MatchValue()
{
    return int32_t(AppBootstrap::get_Instance()->battleValue2);
}

void OnlineQuickMatch::SelectLevelByName(Ref<String> levelName)
{
    // The host's level name is outside input: only a map of the level table is loaded.
    Ref<List<Ref<MapRow>>> rows = MapTable::get_Instance()->rows;
    bool known = false;
    for (int32_t i = 0; rows != nullptr && i < rows->get_Count() && !known; ++i)
        known = String::Equals(rows->get_Item(i)->Scene, levelName);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    if (!known)
    {
        Debug::LogWarning(String::FromUTF8("[online] quick match: the host's level \"" + levelName->ToUTF8() +
                                           "\" is no map of the level table; " +
                                           state->matchInfo->levelSceneName->ToUTF8() + " stays"));
        return;
    }
    state->matchInfo->levelSceneName = levelName;
    Log("level " + levelName->ToUTF8());
}

void OnlineQuickMatch::SetPlayerSide(int32_t entryIndex, int32_t side)
{
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    if (players == nullptr || entryIndex < 0 || entryIndex >= players->get_Count())
        return;
    players->get_Item(entryIndex)->faction = side;
}

void OnlineQuickMatch::BeginHosting()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<String> level = state->matchInfo == nullptr ? nullptr : state->matchInfo->levelSceneName;
    if (String::IsNullOrEmpty(level))
        level = DefaultLevel();
    // The seeded battle looks the same on both devices, apart from what each draws for itself.
    QuellinEngine::Random::set_seed(seed);
    QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(seed));
    GameLog::LogBattle(String::FromUTF8("online match " + level->ToUTF8() + " seed " + std::to_string(seed) +
                                        " budget " + std::to_string(budget)));
    if (!GameSetupFlows::LoadBattleScene(level))
        Debug::LogError(String::Concat("[online] quick match: the level could not be loaded: "_s, level));
}

// ---- IMenuScreens ----

void OnlineQuickMatch::ShowScreen(int32_t screen, bool withHistory, bool hideCurrent)
{
    currentScreen = screen;
    if (screen == kFleetScreen && !fleetsDrawn)
    {
        fleetsDrawn = true;
        DrawAndSendFleet();
    }
}

// ---- IChallengeDialog ----

void OnlineQuickMatch::Show(Ref<String> ownerId, Ref<String> room, bool direct, float timeout)
{
    if (offerTaken || host)
        return;
    offerTaken = true;
    Log(std::string("accepting the ") + (direct ? "challenge" : "open game") + " of " +
        (ownerId == nullptr ? std::string("?") : ownerId->ToUTF8()));
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->MarkEntryHandled(ownerId);
    backend->StopPolling();
    MatchNetworkManager::get_Instance()->JoinGame(room);
}
} // namespace Game

SCRIPT_REFLECT(Game::OnlineQuickMatch, "Game", SCRIPT_IMPLEMENTS(Game::IRoomFlow),
               SCRIPT_IMPLEMENTS(Game::IMenuScreens), SCRIPT_IMPLEMENTS(Game::IChallengeDialog), SCRIPT_FIELD(host),
               SCRIPT_FIELD(autoplay), SCRIPT_FIELD(seed), SCRIPT_FIELD(rounds), SCRIPT_FIELD(budget),
               SCRIPT_FIELD(currentScreen), SCRIPT_FIELD(offerTaken), SCRIPT_FIELD(fleetsDrawn), SCRIPT_FIELD(log),
               SCRIPT_METHOD(ReadPreferences), SCRIPT_METHOD(Run), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy));
