#pragma once
// MnLeaderboardMenu: the in-game leaderboard. It loads the ranking a page at a time from the
// leaderboard service into Entries and numbers the rows across pages; a page shorter than
// PageSize (or a failed one) ends the list with the end-of-list notice.
//
//     board->ReloadCommand();      // from rank 1 again
//     board->LoadMoreCommand();    // the next page, unless one is loading or the list ended
//
// MnLagView: a small bound view with a visibility flag and one picture, which it takes from a
// ColouredEntryNotice whose flag is set. Main thread only.
#include <cstdint>

#include "Game/DataBinding/BadgeService.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/DataBinding/ObservableList.h"
#include "Game/DataBinding/ObservableObject.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Online/Lobby/MenuNotices.h"

namespace Game
{
// One row of the leaderboard: a player's name and score with its rank on the board.
class LeaderboardRow : public ObservableObject, public IScoreEntry
{
    SCRIPT_CLASS(LeaderboardRow, ObservableObject);

public:
    Ref<System::String> Name;
    Ref<System::String> GamerId;
    int32_t ScoreValue;
    int32_t RankValue;
    Ref<QuellinEngine::Object> BadgeIcon;
    Ref<System::String> BadgeTitle;

    int32_t get_Score() override { return ScoreValue; }
    int32_t get_Rank() { return RankValue; }
    void set_Rank(int32_t value) override;
    void set_BadgeIcon(Ref<QuellinEngine::Object> value) override { BadgeIcon = value; }
    void set_BadgeTitle(Ref<System::String> value) override { BadgeTitle = value; }
    void set_IsTopBadge(bool value) override {}
    void set_NextBadgeTitle(Ref<System::String> value) override {}
    void set_NextBadgeScore(int32_t value) override {}

    // A row of a backend leaderboard entry (its score clamped to the 32-bit range).
    static Ref<LeaderboardRow> From(Ref<System::Object> entry);
};

class MnLeaderboardMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnLeaderboardMenu, MenuViewBase);

public:
    void ctor();

    int32_t PageSize;
    int32_t NextOffset;
    Ref<ILeaderboardService> LeaderboardService; // [Inject]
    Ref<System::String> BoardId;
    int32_t NextRank;

    bool get_IsEndReached() { return isEndReached; }
    void set_IsEndReached(bool value);
    bool get_IsAlternateMode() { return isAlternateMode; }
    void set_IsAlternateMode(bool value);
    Ref<ObservableList<Ref<IScoreEntry>>> get_Entries() { return entries; }

    void ReloadCommand();
    void Reload() { ReloadCommand(); }
    void LoadMoreCommand();
    Ref<System::Collections::IEnumerator> LoadPageRoutine();

private:
    bool isEndReached;
    bool isAlternateMode;
    bool loading; // a page request runs (IsBusy may be cleared by the application state)
    Ref<ObservableList<Ref<IScoreEntry>>> entries;
};

class MnLagView : public BoundBehaviour
{
    SCRIPT_CLASS(MnLagView, BoundBehaviour);

public:
    bool get_IsShown() { return isShown; }
    void set_IsShown(bool value);
    Ref<QuellinEngine::Object> get_Picture() { return picture; }
    void set_Picture(Ref<QuellinEngine::Object> value);

    void Show() { set_IsShown(true); }
    void Hide() { set_IsShown(false); }
    // [Handler] The display message: its entry becomes the picture when its flag is set.
    void OnDisplayMessage(Ref<ColouredEntryNotice> message);

private:
    bool isShown;
    Ref<QuellinEngine::Object> picture;
};
} // namespace Game
