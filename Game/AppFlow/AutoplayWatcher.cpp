#include "Game/AppFlow/AutoplayWatcher.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/QuickBattleStarter.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::PlayerPrefs;
using System::String;

namespace
{
// A preference given as a number or as its text; `fallback` for anything else.
int32_t ReadWhole(Ref<String> key, int32_t fallback)
{
    if (!PlayerPrefs::HasKey(key))
        return fallback;
    Ref<String> text = PlayerPrefs::GetString(key, nullptr);
    if (String::IsNullOrEmpty(text)) // stored as a number rather than given as text
        return PlayerPrefs::GetInt(key, fallback);
    const std::string digits = Utf8(text);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    return std::stoi(digits);
}
} // namespace

Ref<String> AutoplayWatcher::AutoplayKey()
{
    return "Autoplay"_s;
}

Ref<String> AutoplayWatcher::RoundsKey()
{
    return QuickBattleStarter::RoundsKey();
}

bool AutoplayWatcher::IsOn()
{
    const int32_t value = ReadWhole(AutoplayKey(), 0);
    return value == 1 || value == 2;
}

bool AutoplayWatcher::IsPlayed()
{
    return ReadWhole(AutoplayKey(), 0) == 2;
}

int32_t AutoplayWatcher::PrepareFleets(int32_t budget)
{
    if (!IsOn())
        return budget;
    if (PlayerPrefs::HasKey(QuickBattleStarter::SeedKey()))
    {
        const int32_t seed = ReadWhole(QuickBattleStarter::SeedKey(), 0);
        QuellinEngine::Random::set_seed(seed);
        QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(seed));
        MenuLine("autoplay: seed " + std::to_string(seed));
    }
    const int32_t given = ReadWhole(QuickBattleStarter::BudgetKey(), 0);
    if (given <= 0)
        return budget;
    MenuLine("autoplay: budget " + std::to_string(given));
    return given;
}

void AutoplayWatcher::PrepareBattle()
{
    if (!IsOn())
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const bool played = IsPlayed();
    if (state->players != nullptr && !played)
        for (int32_t i = 0; i < state->players->get_Count(); ++i)
            state->players->get_Item(i)->kind = PlayerRecord::kComputer;
    const int32_t rounds = ReadWhole(RoundsKey(), 0);
    if (rounds > 0)
        state->roundLimit = rounds;
    MenuLine((played ? "autoplay: played by this device, " : "autoplay: computers on both sides, ") +
             std::to_string(state->roundLimit) + " rounds");
    Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("AutoplayWatcher"_s);
    QuellinEngine::Object::DontDestroyOnLoad(object);
    Ref<AutoplayWatcher> watcher = object->AddComponent<AutoplayWatcher>();
    watcher->StartCoroutine(watcher->Watch());
}

void AutoplayWatcher::PrepareCampaign()
{
    if (!IsOn())
        return;
    if (PlayerPrefs::HasKey(QuickBattleStarter::SeedKey()))
    {
        const int32_t seed = ReadWhole(QuickBattleStarter::SeedKey(), 0);
        QuellinEngine::Random::set_seed(seed);
        QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(seed));
        MenuLine("autoplay: campaign seed " + std::to_string(seed));
    }
    if (S().campaignWatcher != nullptr)
        return;
    Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("AutoplayCampaignWatcher"_s);
    QuellinEngine::Object::DontDestroyOnLoad(object);
    Ref<AutoplayWatcher> watcher = object->AddComponent<AutoplayWatcher>();
    S().campaignWatcher = watcher;
    watcher->sceneLoaded = scriptrt::Bind<&AutoplayWatcher::OnSceneLoaded>(watcher);
    QuellinEngine::SceneManagement::SceneManager::add_sceneLoaded(watcher->sceneLoaded);
    watcher->StartCoroutine(watcher->WatchCampaign());
}

void AutoplayWatcher::OnSceneLoaded(QuellinEngine::SceneManagement::Scene,
                                    QuellinEngine::SceneManagement::LoadSceneMode)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (BattleManager::Existing() == nullptr)
    {
        if (battlesSeen > battlesReseeded && PlayerPrefs::HasKey(QuickBattleStarter::SeedKey()))
        {
            battlesReseeded = battlesSeen;
            const int32_t seed = SeedAfterBattle(ReadWhole(QuickBattleStarter::SeedKey(), 0), battlesSeen);
            QuellinEngine::Random::set_seed(seed);
            QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(seed));
            MenuLine("autoplay: campaign seed " + std::to_string(seed) + " after battle " +
                     std::to_string(battlesSeen));
        }
        return;
    }
    if (state->gameMode != 0 || state->selectedLevel == nullptr || state->players == nullptr)
        return;
    bool attacking = false;
    for (int32_t i = 0; i < state->players->get_Count(); ++i)
        attacking = attacking || state->players->get_Item(i)->attacker;
    if (attacking)
        HandOverBattle();
}

int32_t AutoplayWatcher::SeedAfterBattle(int32_t seed, int32_t battles)
{
    // Wraps past the largest seed rather than overflowing.
    return int32_t(uint32_t(seed) + uint32_t(battles) * 7919u);
}

void AutoplayWatcher::HandOverBattle()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (savedKinds != nullptr || state->players == nullptr)
        return;
    ++battlesSeen;
    savedKinds = scriptrt::Array<int32_t>::New(state->players->get_Count());
    for (int32_t i = 0; i < state->players->get_Count(); ++i)
    {
        (*savedKinds)[i] = state->players->get_Item(i)->kind;
        state->players->get_Item(i)->kind = PlayerRecord::kComputer;
    }
    const int32_t rounds = ReadWhole(RoundsKey(), 0);
    if (rounds > 0)
        state->roundLimit = rounds;
    MenuLine("autoplay: campaign battle, computers on both sides, " + std::to_string(state->roundLimit) + " rounds");
}

void AutoplayWatcher::GiveBackPlayers()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (savedKinds == nullptr || state->players == nullptr)
        return;
    for (int32_t i = 0; i < state->players->get_Count() && i < savedKinds->get_Length(); ++i)
        state->players->get_Item(i)->kind = (*savedKinds)[i];
    savedKinds = nullptr;
}

Ref<System::Collections::IEnumerator> AutoplayWatcher::WatchCampaign()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    for (;;)
    {
        // On the map: the players are the campaign's, also while an attack's window waits (the map
        // may be saved then); the scene-loaded handler hands a battle over once its scene is in.
        Ref<BattleManager> manager;
        for (;;)
        {
            if (state->gameMode != 0)
            {
                GiveBackPlayers();
                S().campaignWatcher = nullptr;
                QuellinEngine::Object::Destroy(get_gameObject());
                co_return;
            }
            if ((manager = BattleManager::Existing()) != nullptr)
                break;
            co_yield nullptr;
        }
        HandOverBattle();
        while (manager != nullptr && !manager->gameOver)
            co_yield nullptr;
        co_yield QuellinEngine::WaitForSeconds::New(kReturnDelay);
        GiveBackPlayers();
        MenuLine("autoplay: leave the battle");
        BattleManager::LeaveBattle();
        while (BattleManager::Existing() != nullptr)
            co_yield nullptr;
    }
}

Ref<System::Collections::IEnumerator> AutoplayWatcher::Watch()
{
    Ref<BattleManager> manager;
    while ((manager = BattleManager::Existing()) == nullptr)
        co_yield nullptr;
    log = BattleLog::New();
    log->Attach(manager);
    while (manager != nullptr && !manager->gameOver)
        co_yield nullptr;
    if (IsPlayed())
    {
        // The person leaves by the game-over window; the log ends with the battle.
        while (BattleManager::Existing() != nullptr)
            co_yield nullptr;
        log->Detach();
        QuellinEngine::Object::Destroy(get_gameObject());
        co_return;
    }
    co_yield QuellinEngine::WaitForSeconds::New(kReturnDelay);
    const bool campaign = AppBootstrap::get_Instance()->gameMode == 0;
    MenuLine(campaign ? "autoplay: leave the battle" : "autoplay: back to the menu");
    if (campaign)
        BattleManager::LeaveBattle();
    else
        BattleManager::ReturnToMenu();
    log->Detach();
    QuellinEngine::Object::Destroy(get_gameObject());
}

void AutoplayWatcher::OnDestroy()
{
    if (log != nullptr)
        log->Detach();
    if (sceneLoaded != nullptr)
        QuellinEngine::SceneManagement::SceneManager::remove_sceneLoaded(sceneLoaded);
    sceneLoaded = nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::AutoplayWatcher, "Game", SCRIPT_FIELD(log), SCRIPT_FIELD(savedKinds, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(sceneLoaded, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(battlesSeen, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(battlesReseeded, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(SeedAfterBattle), SCRIPT_METHOD(IsOn),
               SCRIPT_METHOD(IsPlayed), SCRIPT_METHOD(PrepareBattle), SCRIPT_METHOD(PrepareFleets),
               SCRIPT_METHOD(PrepareCampaign), SCRIPT_METHOD(Watch), SCRIPT_METHOD(WatchCampaign),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnSceneLoaded), SCRIPT_PRIVATE_METHOD(HandOverBattle),
               SCRIPT_PRIVATE_METHOD(GiveBackPlayers), SCRIPT_STATIC_FIELD(campaignWatcher));
