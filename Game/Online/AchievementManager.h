#pragma once
// AchievementManager: the game's achievements and the statistics counters behind them. It builds
// the achievements from the achievement table, takes progress reports (ReportProgress, or the
// recording operations the battle code calls), unlocks and rewards, keeps every unlock in the
// profile's statistics so it survives restarts, and re-derives progress from the counters after
// a profile is loaded or merged. It is the achievement service of the profile store.
//
//     AchievementManager::get_Instance()->RecordUnitSunk(int32_t(ShipType::Cruiser));
//     AchievementManager::get_Instance()->RecordGameOver(faction, won, online);
//     int32_t level = AchievementManager::GetLevelForPoints(points);
//     AchievementManager::add_AchievementUnlocked(scriptrt::Bind<&Banner::Show>(banner));
//
// Counter setters store what they are given and report exactly one step (callers pass current + 1)
// and save. Kinds outside a counter array log a warning and count nothing there; the caller's
// battle goes on. Rank titles are localization terms, translated through the localization package
// (the term itself when no language file has it). Main thread only; only the two events may be subscribed from
// any thread.
#include <cstdint>

#include "Generated/GameTables.h"
#include "Game/Foundation/ProfileServices.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/Achievement.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class Texture;
}

namespace Game
{
SCRIPT_DELEGATE(AchievementUnlockedHandler, "Game", void(Ref<Achievement>));
SCRIPT_DELEGATE(AchievementsChangedHandler, "Game", void());

class AchievementManager : public PersistentSingleton<AchievementManager>, public IProfileAchievements
{
    SCRIPT_CLASS(AchievementManager, PersistentSingleton<AchievementManager>);

public:
    using AchievementList = System::Collections::Generic::List<Ref<Achievement>>;
    using AchievementRows = System::Collections::Generic::List<Ref<AchievementRow>>;
    using IntArray = Ref<scriptrt::Array<int32_t>>;

    // Progress types the manager reports itself.
    static constexpr int32_t kRankCategory = 5;
    static constexpr int32_t kLegacyExcludedCategory = 10;
    static constexpr int32_t kUnlockedCountType = 26;

    struct Statics
    {
        Ref<AchievementUnlockedHandler> AchievementUnlocked;
        Ref<AchievementsChangedHandler> AchievementsChanged;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<AchievementList> Achievements; // null until LoadDefinitions
    bool IsAuthenticated;

    // ---- Definitions and progress ----
    void LoadDefinitions() override;
    // The same from the given rows (a table of the caller's own).
    void LoadDefinitionsFrom(Ref<AchievementRows> rows);
    bool IsUnlocked(AchievementId id);
    Ref<Achievement> GetAchievement(AchievementId id);
    Ref<Achievement> GetAchievementByIndex(int32_t index);
    Ref<Achievement> FindByPlatformId(Ref<System::String> platformId);
    void ReportProgress(int32_t type, int32_t amount, bool add);
    void UpdateUnlockedCount();
    void UnlockAllForLegacyProfile();
    static void RaiseAchievementUnlocked(Ref<Achievement> achievement);
    static void RaiseAchievementsChanged();
    static void add_AchievementUnlocked(Ref<AchievementUnlockedHandler> handler);
    static void remove_AchievementUnlocked(Ref<AchievementUnlockedHandler> handler);
    static void add_AchievementsChanged(Ref<AchievementsChangedHandler> handler);
    static void remove_AchievementsChanged(Ref<AchievementsChangedHandler> handler);
    // Hands the progress to the registered platform reporting (skipped, logged once, without one).
    void ReportToPlatform(Ref<System::String> platformId, double percent);
    // The platform's achievements screen, on a mobile build once signed in; otherwise nothing.
    void ShowPlatformAchievements();
    // Mobile builds: asks the platform to authenticate the local player unless it already is;
    // OnAuthenticated keeps the outcome and turns the platform's own completion banner on.
    void Authenticate();
    void OnAuthenticated(bool success);
    // On a mobile build once signed in: resets the platform's achievements, then at once the ones
    // in memory (ResetLocal); otherwise nothing at all.
    void ResetAll();
    // Locks every achievement and zeroes its progress in memory only: the saved unlocks and the
    // counters stay, so the next restore brings them back. Raises AchievementsChanged.
    void ResetLocal();
    // The platform's answer to ResetAll.
    void OnPlatformReset(bool success);

    // ---- Statistics counters ----
    IntArray get_SunkCounts() { return Statistics()->CountsA; }
    void set_SunkCounts(IntArray value) { Statistics()->CountsA = value; }
    IntArray get_PowerUpCounts() { return Statistics()->CountsB; }
    void set_PowerUpCounts(IntArray value) { Statistics()->CountsB = value; }
    IntArray get_WinsByKind() { return Statistics()->CountsC; }
    void set_WinsByKind(IntArray value) { Statistics()->CountsC = value; }
    int32_t get_OnlineWins() { return Statistics()->Total1; }
    void set_OnlineWins(int32_t value);
    int32_t get_OnlineLosses() { return Statistics()->Total2; }
    void set_OnlineLosses(int32_t value);
    int32_t get_GameOvers() { return Statistics()->Total3; }
    void set_GameOvers(int32_t value);
    int32_t get_PowerUpsUsed() { return Statistics()->Total4; }
    void set_PowerUpsUsed(int32_t value);
    int32_t get_MatchWins() { return Statistics()->Total5; }
    void set_MatchWins(int32_t value);
    int32_t get_GameOverWins() { return Statistics()->Total6; }
    void set_GameOverWins(int32_t value);
    int32_t get_AirLaunches() { return Statistics()->Total7; }
    void set_AirLaunches(int32_t value);
    int32_t get_UnlockedCount() { return Statistics()->Total8; }

    void RecordUnitSunk(int32_t kind);
    void RecordPowerUpUsed(int32_t kind);
    void RecordMatchEnd(bool won, int32_t settingA, int32_t settingB);
    void RecordGameOver(int32_t kind, bool won, bool online);
    // Restores the saved unlocks by position (no reward) and re-derives progress from the counters.
    void RestoreAndSync();
    // Fresh definitions, then RestoreAndSync: exactly what the counters reach stays unlocked.
    void Rebuild();

    // ---- Level and rank lookups ----
    static int32_t GetLevelForPoints(int32_t points);
    static int32_t GetPointsForLevel(int32_t level);
    Ref<Achievement> GetRankAchievement(int32_t level);
    Ref<System::String> GetRankTitle(int32_t level);
    // The rank badge for `level`: the resource at IconPathPrefix plus the rank achievement's
    // index; null when none is there, InvalidCastException when it is not a texture.
    Ref<QuellinEngine::Texture> GetRankIcon(int32_t level);
    // Where achievement icons lie among the resources, also for the achievements screen.
    static Ref<System::String> IconPathPrefix() { return "Achievements/Icon"_s; }

    // ---- The profile store's achievement service ----
    void ReapplyUnlocked() override { RestoreAndSync(); }
    void ReportAbsoluteProgress(int32_t kind, int32_t value) override { ReportProgress(kind, value, false); }
    Ref<System::String> GetLevelTitle(int32_t level) override { return GetRankTitle(level); }
    bool IsUnlocked(int32_t achievement) override { return IsUnlocked(AchievementId(achievement)); }
    void OnProfileReset() override { LoadDefinitions(); }

    // Run when the game starts, before the first scene wakes: makes the manager the profile
    // store's achievement service and makes sure the store exists.
    static void RegisterWithProfileStore();

private:
    static Ref<ProfileStatistics> Statistics() { return ProfileStore::get_Instance()->get_Statistics(); }
    static void Save() { ProfileStore::get_Instance()->SaveAndSync(); }
    // The counter array element `kind`, or null after a warning when the array has no such element.
    static int32_t* CounterSlot(const IntArray& counts, int32_t kind, const char16_t* what);
    // The re-derived progress of a type, false for types with no source.
    bool DerivedProgress(int32_t type, int32_t& value);
    static Ref<System::String> TranslateTerm(Ref<System::String> term);
};
} // namespace Game
