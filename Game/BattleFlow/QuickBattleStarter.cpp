#include "Game/BattleFlow/QuickBattleStarter.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/GameLog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::PlayerPrefs;
using System::String;

Ref<String> QuickBattleStarter::SceneKey()
{
    return "QuickBattle"_s;
}
Ref<String> QuickBattleStarter::SeedKey()
{
    return "BattleSeed"_s;
}
Ref<String> QuickBattleStarter::BudgetKey()
{
    return "BattleBudget"_s;
}
Ref<String> QuickBattleStarter::DifficultyKey()
{
    return "BattleDifficulty"_s;
}
Ref<String> QuickBattleStarter::FactionKey()
{
    return "BattleFaction"_s;
}
Ref<String> QuickBattleStarter::RoundsKey()
{
    return "BattleRounds"_s;
}
Ref<String> QuickBattleStarter::HumanKey()
{
    return "BattleHuman"_s;
}

namespace
{
void Fail(Ref<String> key, const std::string& value, const char* expected)
{
    Debug::LogError(
        String::FromUTF8("Quick battle: " + key->ToUTF8() + " " + value + " is " + expected + "; no battle starts"));
}
} // namespace

bool QuickBattleStarter::ReadNumber(Ref<String> key, int32_t fallback, int32_t& value)
{
    value = fallback;
    if (!PlayerPrefs::HasKey(key))
        return true;
    Ref<String> text = PlayerPrefs::GetString(key, nullptr);
    if (text == nullptr)
    {
        // Stored as a number rather than given as text.
        value = PlayerPrefs::GetInt(key, fallback);
        return true;
    }
    const std::string digits = text->ToUTF8();
    char* end = nullptr;
    errno = 0;
    const long parsed = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || end == nullptr || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
    {
        Fail(key, "\"" + digits + "\"", "not a whole number");
        return false;
    }
    value = int32_t(parsed);
    return true;
}

bool QuickBattleStarter::ReadPreferences()
{
    sceneName = PlayerPrefs::GetString(SceneKey(), nullptr);
    if (String::IsNullOrEmpty(sceneName))
        return false;
    if (!ReadNumber(SeedKey(), 0, seed) || !ReadNumber(BudgetKey(), kDefaultBudget, budget) ||
        !ReadNumber(DifficultyKey(), kDefaultDifficulty, difficulty) ||
        !ReadNumber(FactionKey(), kDefaultFaction, faction) || !ReadNumber(RoundsKey(), 0, rounds) ||
        !ReadNumber(HumanKey(), 0, human))
        return false;
    const int32_t cheapest = std::max(1, ShipFactory::get_Instance()->minScoreValue);
    if (budget < cheapest || budget > kMaxBudget)
    {
        Fail(BudgetKey(), std::to_string(budget),
             ("outside " + std::to_string(cheapest) + "-" + std::to_string(kMaxBudget)).c_str());
        return false;
    }
    if (difficulty < 0 || difficulty > 2)
    {
        Fail(DifficultyKey(), std::to_string(difficulty), "outside 0-2");
        return false;
    }
    if (faction < 1 || faction > 4)
    {
        Fail(FactionKey(), std::to_string(faction), "outside 1-4");
        return false;
    }
    if (rounds < 0)
    {
        Fail(RoundsKey(), std::to_string(rounds), "negative");
        return false;
    }
    if (human != 0 && human != 1)
    {
        Fail(HumanKey(), std::to_string(human), "neither 0 nor 1");
        return false;
    }
    return true;
}

bool QuickBattleStarter::SeedAtStartUp()
{
    if (!PlayerPrefs::HasKey(SeedKey()))
        return true;
    int32_t value = 0;
    if (!ReadNumber(SeedKey(), 0, value))
        return false;
    QuellinEngine::Random::set_seed(value);
    QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(value));
    return true;
}

Ref<System::Collections::IEnumerator> QuickBattleStarter::Start()
{
    if (S().started)
        return nullptr;
    return Run();
}

Ref<System::Collections::IEnumerator> QuickBattleStarter::Run()
{
    if (!ReadPreferences())
        co_return;
    S().started = true;
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    Ref<String> menu = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();

    QuellinEngine::Random::set_seed(seed);
    // The effects of a seeded battle look the same on every run, apart from the game's numbers.
    QuellinEngine::ParticleSystem::SeedAutoRandomSeeds(static_cast<uint32_t>(seed));
    GameLog::LogBattle(String::FromUTF8("quick battle " + sceneName->ToUTF8() + " seed " + std::to_string(seed) +
                                        " budget " + std::to_string(budget) + " difficulty " +
                                        std::to_string(difficulty) + " faction " + std::to_string(faction) +
                                        (human == 1 ? " human 1" : "")));
    GameSetupFlows::PrepareQuickBattle(difficulty, faction, budget);
    // The computer plays every fleet but player 0's when a human on this device has it.
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    for (int32_t i = 0; i < state->players->get_Count(); ++i)
        state->players->get_Item(i)->kind = i == 0 && human == 1 ? PlayerRecord::kHuman : PlayerRecord::kComputer;
    if (rounds > 0)
        state->roundLimit = rounds;
    Ref<QuellinEngine::AsyncOperation> loading = GameSetupFlows::StartBattleSceneLoad(sceneName);
    if (loading == nullptr)
    {
        // The engine has said why (after its own line): a run asked for one battle is not left
        // waiting in the menu for a battle that never comes, and ends as a bad switch value does.
        Debug::LogError(String::FromUTF8("Quick battle: QuickBattle \"" + sceneName->ToUTF8() +
                                         "\" is not a scene of the build settings; no battle starts and the run ends"));
        QuellinEngine::Application::Quit(kRefusedStatus);
        co_return;
    }

    Ref<BattleManager> manager;
    while ((manager = BattleManager::Existing()) == nullptr)
    {
        // A scene whose file is damaged is refused once read (the engine says so, once): the
        // menu is still the active scene, and the run ends from there as after a battle.
        Ref<String> active = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
        if (loading->get_isDone() && active != nullptr && String::Equals(active, menu))
        {
            GameLog::LogBattle(String::Concat("no battle: "_s, sceneName, " could not be opened"_s));
            GameLog::LogBattle(String::Concat("back in "_s, menu));
            GameLog::LogBattle("quit"_s);
            QuellinEngine::Application::Quit(kDamagedStatus);
            co_return;
        }
        co_yield nullptr;
    }
    log = BattleLog::New();
    log->Attach(manager);
    while (manager != nullptr && !manager->gameOver)
        co_yield nullptr;
    co_yield QuellinEngine::WaitForSeconds::New(kMenuDelay);
    BattleManager::ReturnToMenu();
    log->Detach();
    // The menu is back once the battle's manager is gone and the active scene is the menu again.
    for (;;)
    {
        Ref<String> active = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
        if (BattleManager::Existing() == nullptr && active != nullptr && String::Equals(active, menu))
            break;
        co_yield nullptr;
    }
    GameLog::LogBattle(String::Concat("back in "_s, menu));
    GameLog::LogBattle("quit"_s);
    QuellinEngine::Application::Quit();
}

void QuickBattleStarter::OnDestroy()
{
    if (log != nullptr)
        log->Detach();
}
} // namespace Game

SCRIPT_REFLECT(Game::QuickBattleStarter, "Game", SCRIPT_FIELD(sceneName), SCRIPT_FIELD(seed), SCRIPT_FIELD(budget),
               SCRIPT_FIELD(difficulty), SCRIPT_FIELD(faction), SCRIPT_FIELD(rounds), SCRIPT_FIELD(human),
               SCRIPT_FIELD(log), SCRIPT_METHOD(ReadPreferences), SCRIPT_METHOD(Run), SCRIPT_METHOD(SeedAtStartUp));
