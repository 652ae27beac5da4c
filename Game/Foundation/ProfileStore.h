#pragma once
// ProfileStore: the local player's profile for the whole run (identifier, level, points and a
// statistics record of counters and achievement flags). It loads them from the player preferences
// at start-up, saves them whenever they change, merges copies downloaded from the backend by taking
// the larger counts (progress is never lowered by a merge) and uploads after every save.
//
//     ProfileStore::get_Instance()->get_Statistics()->Total3 += 1;    // a battle played
//     ProfileStore::get_Instance()->SaveAndSync();
//     ProfileStore::get_Instance()->set_Points(points + reward);      // saved by the caller's SaveAndSync
//
// The stored statistics text is the JSON of a wrapper whose one string member holds the record's
// own JSON. A stored text that cannot be read is logged and kept under a backup key, and start-up
// goes on with a fresh record; a downloaded one that cannot be read raises to the backend client.
// The services it reaches are those registered in ProfileServices.
#include <cstdint>

#include "Game/Foundation/ProfileServices.h"
#include "Game/Foundation/Singletons.h"
#include "scriptrt/Array.h"

namespace Game
{
// One achievement's flag, in definition order.
struct AchievementFlag
{
    SCRIPT_STRUCT(AchievementFlag);
    Ref<System::String> Key;
    bool Unlocked;
};

class ProfileStatistics : public System::Object
{
    SCRIPT_CLASS(ProfileStatistics, System::Object);

public:
    // The sizes of the counter arrays: one per value of the ship-type enumeration, of the event-kind
    // enumeration and of the faction enumeration.
    static constexpr int32_t kShipTypeCount = 7;
    static constexpr int32_t kEventKindCount = 7;
    static constexpr int32_t kFactionCount = 4;

    Ref<scriptrt::Array<int32_t>> CountsA; // per ship type
    Ref<scriptrt::Array<int32_t>> CountsB; // per event kind
    Ref<scriptrt::Array<int32_t>> CountsC; // won battles per faction
    int32_t Total1;                        // flagged won battles
    int32_t Total2;                        // flagged lost battles (never merged)
    int32_t Total3;                        // battles played
    int32_t Total4;                        // all CountsB events
    int32_t Total5;
    int32_t Total6; // battles won
    int32_t Total7; // air units launched by power-ups
    int32_t Total8; // unlocked achievements
    Ref<scriptrt::Array<AchievementFlag>> AchievementFlags;

    // Zeroed counters sized as above, no flags.
    static Ref<ProfileStatistics> CreateEmpty();
};

// The stored form: the record's JSON inside one string member.
class StoredStatistics : public System::Object
{
    SCRIPT_CLASS(StoredStatistics, System::Object);

public:
    Ref<System::String> Statistics;
};

class ProfileStore : public PersistentSingleton<ProfileStore>
{
    SCRIPT_CLASS(ProfileStore, PersistentSingleton<ProfileStore>);

public:
    // The achievement kind the level is reported as.
    static constexpr int32_t kLevelAchievementKind = 19;
    // The achievement whose unlock starts the backend's periodic requests.
    static constexpr int32_t kPeriodicRequestsAchievement = 4;

    struct Statics
    {
        Ref<ProfileCallback> connectSuccess;
        Ref<ProfileCallback> connectFailure;
        Ref<ProfileCallback> downloadFailure;
        bool offlineLogged;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    void ctor() { level = 1; }

    Ref<System::String> get_PlayerId();
    void set_PlayerId(Ref<System::String> value);
    int32_t get_Level() { return level; }
    void set_Level(int32_t value);
    int32_t get_Points() { return points; }
    void set_Points(int32_t value);
    int32_t MaxLevel(int32_t candidate) { return candidate > level ? candidate : level; }
    int32_t MaxPoints(int32_t candidate) { return candidate > points ? candidate : points; }
    Ref<System::String> get_LevelTitle();
    Ref<ProfileStatistics> get_Statistics();
    bool get_HasNoStatistics() { return statistics.object() == nullptr; }
    void EnsureCreated() {}
    // Sets the flag at `index`; past the end logs an error, a negative index is ignored.
    void SetAchievementFlag(int32_t index);

    void Load();
    void Save();
    void SaveAndSync();
    // Parses a stored-statistics text (as downloaded) and merges it; a bad text raises.
    void MergeStatisticsJson(Ref<System::String> storedText);
    void MergeLevelAndPoints(Ref<ProfilePlayerRecord> record);
    void RequestStatisticsDownload();
    // Clears level, points and statistics (and their preferences); the stored identifier stays.
    void ResetProfile();

    // The stored text of the current record.
    Ref<System::String> StoredText();
    void Start();

private:
    void Merge(Ref<ProfileStatistics> incoming);
    void MergeCounts(Ref<scriptrt::Array<int32_t>>& current, const Ref<scriptrt::Array<int32_t>>& incoming);
    void RefreshPanelInMenu();
    void RunMigrationOnce();
    void Connect();
    void OnStatisticsDownloaded();
    // The backend client, or null with the offline line logged once.
    static Ref<IProfileBackend> Backend();

    Ref<System::String> playerId;
    Ref<ProfileStatistics> statistics;
    Ref<ProfileCallback> connectSuccess;
    Ref<ProfileCallback> connectFailure;
    Ref<ProfileCallback> downloadSuccess;
    Ref<ProfileCallback> downloadFailure;
    int32_t points;
    int32_t level;
};
} // namespace Game
