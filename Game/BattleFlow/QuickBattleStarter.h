#pragma once
// QuickBattleStarter: starts a quick battle from the menu scene when the run asks for one, and
// brings the game back to the menu and to its end afterwards. It is how a battle is played without
// a person: both players are the computer, so the battle runs from the fleets to the game over on
// its own, and a BattleLog writes its turn log. With "BattleHuman" 1 player 0 is a human on this
// device (its orders come from the HUD, touches or console lines) and the computer plays player 1.
//
//     quellin-player ... -QuickBattle OpenSea -BattleSeed 7 [-BattleBudget 600] [-BattleDifficulty 1]
//                        [-BattleFaction 1] [-BattleRounds 5] [-BattleHuman 1]
//
// The values are preferences, normally given for one run on the command line. Without
// "QuickBattle" the starter does nothing. Otherwise, on its first start in the run, it checks the
// values (budget within the ship factory's cheapest ship and kMaxBudget, difficulty 0-2, faction
// 1-4, rounds 0 for the game's own limit or more, human 0 or 1; one error naming a bad value, and the menu
// idles), seeds the engine's generator, sets up the quick battle with both players computers and
// loads the scene (a scene not in the build is refused by the loader, which names it; the starter
// then says so too and the run ends with kRefusedStatus, as a bad switch value does; a scene
// whose file is damaged is refused once read, and the run ends from the menu with kDamagedStatus). The
// starter's object outlives the scene change; after the game over it waits kMenuDelay seconds of
// game time, returns to the menu and, once the menu scene is loaded again, quits the application.
// A menu loaded again finds the battle already played and starts nothing.
//
// "BattleSeed" alone (without "QuickBattle") seeds the generator too: the boot scene calls
// SeedAtStartUp, so a battle or campaign started from the menus by touch repeats from run to run.
#include <cstdint>

#include "Game/BattleFlow/BattleLog.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/String.h"

namespace Game
{
class QuickBattleStarter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(QuickBattleStarter, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        bool started; // one quick battle per run
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static constexpr float kMenuDelay = 3.0f;
    // The exit status of a run whose quick battle names a scene the build lacks.
    static constexpr int32_t kRefusedStatus = 2;
    // The exit status of a run whose battle scene could not be opened (its file is damaged): the
    // data cannot run, as for a player that cannot start.
    static constexpr int32_t kDamagedStatus = 1;
    static constexpr int32_t kDefaultBudget = 600;
    static constexpr int32_t kMaxBudget = 100000;
    static constexpr int32_t kDefaultDifficulty = 1;
    static constexpr int32_t kDefaultFaction = 1;

    // The preference keys.
    static Ref<System::String> SceneKey();
    static Ref<System::String> SeedKey();
    static Ref<System::String> BudgetKey();
    static Ref<System::String> DifficultyKey();
    static Ref<System::String> FactionKey();
    static Ref<System::String> RoundsKey();
    static Ref<System::String> HumanKey();

    Ref<System::String> sceneName;
    int32_t seed;
    int32_t budget;
    int32_t difficulty;
    int32_t faction;
    int32_t rounds; // 0: the game's own round limit
    int32_t human;  // 1: player 0 is a human on this device
    Ref<BattleLog> log;

    Ref<System::Collections::IEnumerator> Start();
    // At start-up: seeds the engine's generator and the particle systems' automatic seeds from
    // "BattleSeed" when it is given; true without it. False, with the starter's one error, for a
    // seed that is not a whole number within 32 bits: the run should end rather than play unseeded.
    static bool SeedAtStartUp();
    // Reads and checks the preferences; false without "QuickBattle" (quietly) or with a bad value
    // (one error naming it).
    bool ReadPreferences();
    // The battle itself, from the set-up to the quit.
    Ref<System::Collections::IEnumerator> Run();
    void OnDestroy();

private:
    // A whole number from a preference given as text or as a number; false (with one error) for
    // text that is not one.
    static bool ReadNumber(Ref<System::String> key, int32_t fallback, int32_t& value);
};
} // namespace Game
