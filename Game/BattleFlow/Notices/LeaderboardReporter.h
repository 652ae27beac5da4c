#pragma once
// LeaderboardReporter: signs the local player in to the platform's social service and reports
// scores to the game's leaderboard. Persistent: it survives scene loads.
//
//     LeaderboardReporter::get_Instance()->ReportScore(profile->get_Points());   // at game over
//
// Only mobile builds sign in and report. A score arriving before the sign-in has answered, or
// after a failed sign-in, is dropped, not queued: the next game over reports the total again.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "scriptrt/String.h"

namespace Game
{
class LeaderboardReporter : public PersistentSingleton<LeaderboardReporter>
{
    SCRIPT_CLASS(LeaderboardReporter, PersistentSingleton<LeaderboardReporter>);

public:
    static Ref<System::String> DefaultLeaderboardId();

    bool authenticated;
    Ref<System::String> leaderboardId;

    void ctor();
    void Awake();
    void Start();
    void ReportScore(int32_t score);
    void SendScore(int32_t score);
    void OnAuthenticated(bool success);
    void OnScoreReported(bool success);
};
} // namespace Game
