#pragma once
// RoomBattleWatcher: follows the battle of a room the match manager took over from the host menu
// (MatchNetworkManager::TakeOverRoom), beside the manager on its persistent object. Once the
// battle scene stands it writes the battle's turn log ("[battle] " lines, as the online quick
// match does, so two devices' logs can be laid side by side) and, with the preference
// "OnlineAutoplay" at 1 (`-OnlineAutoplay 1` for one run), hands this device's units to the
// computer opponent once both devices are ready, while the turn still counts as this device's, so
// every action is relayed; that battle returns to the menu 3 s after its game over. Without it
// the person plays and leaves by the game-over window. The log ends when the battle scene goes.
//
//     watcher->Follow();   // the next battle scene to load, or the one already there
//
// A battle scene that does not come within kLoadLimit seconds of wall-clock time, or a room left
// before it does, ends the watch with one line. Main thread only.
#include "Game/BattleFlow/BattleLog.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class RoomBattleWatcher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RoomBattleWatcher, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kLoadLimit = 60.0f;
    static constexpr float kMenuDelay = 3.0f;

    Ref<BattleLog> log;
    bool autoplay;
    bool watching;

    // Starts the watch (a watch under way goes on).
    void Follow();
    Ref<System::Collections::IEnumerator> Watch();
    void OnDestroy();
};
} // namespace Game
