#pragma once
// AutoplayWatcher: the developer switch that lets a battle started from the menu play itself.
// With the preference "Autoplay" at 1 (given for one run as `-Autoplay 1`), every player of the
// battle is a computer, "BattleRounds" (when above 0) limits the rounds as for the quick battle,
// and 3 s of game time after the game over the battle returns: to the menu, or in a campaign to
// the campaign map. "BattleSeed" and "BattleBudget", when given, seed the engine's generator
// before the fleets are made and set their budget, so two runs of the same walk play the same
// battle; the battle's turn log (BattleLog, the "[battle] " lines) is written as for the quick
// battle, from the fleets to the game over. Off by default; the watcher outlives the scene change
// and ends once the battle is over and left.
//
// At 2 (`-Autoplay 2`, a played session) the same holds except that the players keep their own
// kinds, so the person on this device plays its side by touch against the computer, and nothing
// leaves the battle on its own: the game-over window's Continue does, after its notices.
//
// A campaign stays the players' own on its map: PrepareCampaign (instead of PrepareBattle, when
// the menu loads a campaign map) seeds the generator as above and keeps one watcher for the whole
// campaign, which makes every player a computer only while a battle of the campaign is fought
// (from the moment its scene has loaded, before any of its objects starts), gives the players
// their own kinds back after its game over and leaves the battle for the map. On the map the
// players stay the campaign's, also while an attack's window waits: a save made then (Save and
// quit) keeps the person's players as people. It ends once the menu starts another kind of game.
//
//     quellin-player ... -Autoplay 1 -BattleRounds 1 -BattleSeed 7 -BattleBudget 150
#include <cstdint>

#include "Game/BattleFlow/BattleLog.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"

namespace Game
{
using scriptrt::Ref;

class AutoplayWatcher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AutoplayWatcher, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kReturnDelay = 3.0f;

    static Ref<System::String> AutoplayKey();
    static Ref<System::String> RoundsKey();
    // True when the switch is on (either value).
    static bool IsOn();
    // True when the switch is on at 2: the players keep their kinds and the battle is left by hand.
    static bool IsPlayed();
    // With the switch on: makes every player a computer, applies the rounds and starts a watcher
    // for the battle about to load. Does nothing with the switch off.
    static void PrepareBattle();
    // With the switch on, before the players and fleets are made: seeds the generator when a
    // seed is given; answers the given budget (above 0), else `budget`. With it off, `budget`.
    static int32_t PrepareFleets(int32_t budget);
    // With the switch on: seeds the generator when a seed is given and starts the campaign's
    // watcher unless one runs. Does nothing with the switch off.
    static void PrepareCampaign();
    // The seed a seeded campaign takes again when it comes back from its `battles`-th battle. A
    // battle's draws depend on how soon the jobs it waits on finish, which a loaded machine changes,
    // so without it the campaign's computer turn after a battle would differ between runs.
    static int32_t SeedAfterBattle(int32_t seed, int32_t battles);

    Ref<BattleLog> log;

    Ref<System::Collections::IEnumerator> Watch();
    void OnDestroy();
    Ref<System::Collections::IEnumerator> WatchCampaign();

    // The players' kinds while their battle is played by computers (null between battles).
    Ref<scriptrt::Array<int32_t>> savedKinds;
    // The campaign watcher's handler of the engine's scene-loaded message (null for the battle's).
    Ref<QuellinEngine::SceneManagement::SceneManager::SceneLoadedHandler> sceneLoaded;
    // Campaign battles handed over so far, and the last of them whose return reseeded the generator.
    int32_t battlesSeen = 0;
    int32_t battlesReseeded = 0;
    // A campaign battle's scene has loaded (its objects awake, none started): hand it over. The
    // first scene after a battle (the map, before it starts) reseeds a seeded run, see SeedAfterBattle.
    void OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode);

    struct Statics
    {
        Ref<AutoplayWatcher> campaignWatcher;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    void HandOverBattle();
    void GiveBackPlayers();
};
} // namespace Game
