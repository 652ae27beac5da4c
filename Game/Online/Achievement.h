#pragma once
// Achievement: one of the game's achievements, as the achievement table defines it, with its
// progress and unlocked state for this run. Progress comes through AchievementManager.ReportProgress
// (or the counters behind it); unlocking records the flag in the profile's statistics, tells the
// manager's listeners and, for ids 900 to 903 reached by added progress, pays points.
//
//     Ref<Achievement> a = AchievementManager::get_Instance()->GetAchievement(AchievementId::Win1);
//     if (a != nullptr && a->get_IsUnlocked()) ...
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The identifiers the achievement table gives its rows (member names appear in messages).
enum class AchievementId : int32_t
{
    Fjord = 2,
    Campaign = 3,
    Online = 4,
    TwinIslands = 5,
    RankEnsign = 12,
    Faction2 = 100,
    Faction3 = 200,
    Faction4 = 201,
    Power1 = 300,
    Power2 = 301,
    Power3 = 302,
    Power4 = 303,
    Submarines = 700,
    Carriers = 701,
    TorpedoBoats = 702,
    HeavyGuns = 800,
    RapidFire = 801,
    TorpedoBombers = 802,
    Reward25 = 900,
    Reward50 = 901,
    Reward100 = 902,
    Reward500 = 903,
    RankLieutenant = 500,
    RankLtCommander = 501,
    RankCommander = 502,
    RankCaptain = 503,
    RankCommodore = 504,
    RankRearAdmiral = 505,
    RankViceAdmiral = 506,
    RankAdmiral = 507,
    FirstHit = 1000,
    Marksman = 1010,
    Destroyer1 = 1020,
    Destroyer100 = 1030,
    Cruiser1 = 1040,
    Cruiser50 = 1050,
    Battleship1 = 1060,
    Battleship25 = 1070,
    Submarine1 = 1080,
    Carrier1 = 1090,
    TorpedoBoat1 = 1100,
    Smoke3 = 1110,
    Evasion10 = 1120,
    Veteran5 = 1130,
    Air10 = 1140,
    Air200 = 1150,
    Match1 = 1160,
    MatchEnd5 = 1170,
    Win1 = 1180,
    Win50 = 1190,
    Games10 = 1200,
    Games100 = 1210,
    ShortWin5 = 1220,
    LongWin5 = 1230,
    SpareA = 1240,
    SpareB = 1250,
    Power50 = 1260,
    Mines20 = 1270,
    Sonar20 = 1280,
    HardLong5 = 1290,
    Hard10 = 1300,
    Online10 = 1310,
    Collector10 = 1320,
    Collector40 = 1330,
    HardEpic3 = 1340,
    Level20 = 1350,
    Gunner = 1360,
    Veteran25 = 1370,
    Win200 = 1380,
    Destroyer10 = 1390,
    Cruiser10 = 1400,
    Submarine50 = 1410,
    Carrier25 = 1420,
    TorpedoBoat50 = 1430,
    Match250 = 1440,
    Online50 = 1450
};
SCRIPT_ENUM(AchievementId, "Game", Fjord, Campaign, Online, TwinIslands, RankEnsign, Faction2, Faction3, Faction4,
            Power1, Power2, Power3, Power4, Submarines, Carriers, TorpedoBoats, HeavyGuns, RapidFire, TorpedoBombers,
            Reward25, Reward50, Reward100, Reward500, RankLieutenant, RankLtCommander, RankCommander, RankCaptain,
            RankCommodore, RankRearAdmiral, RankViceAdmiral, RankAdmiral, FirstHit, Marksman, Destroyer1, Destroyer100,
            Cruiser1, Cruiser50, Battleship1, Battleship25, Submarine1, Carrier1, TorpedoBoat1, Smoke3, Evasion10,
            Veteran5, Air10, Air200, Match1, MatchEnd5, Win1, Win50, Games10, Games100, ShortWin5, LongWin5, SpareA,
            SpareB, Power50, Mines20, Sonar20, HardLong5, Hard10, Online10, Collector10, Collector40, HardEpic3,
            Level20, Gunner, Veteran25, Win200, Destroyer10, Cruiser10, Submarine50, Carrier25, TorpedoBoat50, Match250,
            Online50);

class Achievement : public System::Object
{
    SCRIPT_CLASS(Achievement, System::Object);

public:
    // Points paid when an achievement of these ids is completed by added progress.
    static int32_t RewardPoints(AchievementId id);

    int32_t Index; // position in AchievementManager.Achievements and in the saved unlock states
    AchievementId Id;
    Ref<System::String> PlatformId; // null or empty: never reported to the platform
    Ref<System::String> SecondaryPlatformId;
    bool Enabled;
    Ref<System::String> Title; // also the localization term and the saved state's key
    Ref<System::String> Description;
    Ref<System::String> Detail;
    Ref<System::String> IconName;
    int32_t ProgressType;
    int32_t Category; // 5 ranks, 6 icon by name, 10 left out of the legacy unlock
    int32_t Goal;     // for ranks: the level from which the rank applies
    int32_t Progress;
    bool Unlocked;

    bool get_IsUnlocked() { return Unlocked; }
    // Adds to the progress (also once unlocked); reaching the goal completes with the reward.
    void AddProgress(int32_t amount);
    // Raises the progress to `value` (never lowers it); reaching the goal completes without reward.
    void SetProgress(int32_t value);
    void Complete();
    void CompleteSilently();

private:
    void LogReached(Ref<System::String> lead);
};
} // namespace Game
