#pragma once
// The plain objects the social API hands to scripts (namespace QuellinEngine.SocialPlatforms):
// user profiles, the local user, achievements and their descriptions, scores, leaderboards and
// score ranges, with the two interfaces callers reach them through.
//
//     Ref<SocialLocalUser> me = Cast<SocialLocalUser>(Social::get_localUser());
//     me->Authenticate(scriptrt::Lambda([](bool ok) { ... }));
//     Ref<SocialLeaderboard> board = SocialLeaderboard::New();   // range 1..10, all time, global
//
// Only the images are engine objects (textures); everything else lives in script memory.
#include <cstdint>

#include "ScriptAPI/Texture2D.h"
#include "scriptrt/Array.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine::SocialPlatforms
{
using scriptrt::Ref;

// GameKit's leaderboard player scope.
enum class SocialUserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
SCRIPT_ENUM(SocialUserScope, "QuellinEngine.SocialPlatforms", Global, FriendsOnly);

// GameKit's leaderboard time scope.
enum class SocialTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
SCRIPT_ENUM(SocialTimeScope, "QuellinEngine.SocialPlatforms", Today, Week, AllTime);

// A presence code; this platform always reports Offline.
enum class SocialUserState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};
SCRIPT_ENUM(SocialUserState, "QuellinEngine.SocialPlatforms", Online, OnlineAndAway, OnlineAndBusy, Offline, Playing);

// Ranks counted from 1.
struct SocialScoreRange
{
    SCRIPT_STRUCT(SocialScoreRange);
    int32_t from;
    int32_t count;
    void ctor(int32_t fromRank, int32_t valueCount)
    {
        from = fromRank;
        count = valueCount;
    }
};

// The placeholder texts of objects made without data.
Ref<System::String> PlaceholderUserName();
Ref<System::String> PlaceholderUserID();
Ref<System::String> PlaceholderAchievementID();
Ref<System::String> PlaceholderBoardText();

class ISocialLocalUser : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ISocialLocalUser);

public:
    virtual void Authenticate(Ref<System::Action1<bool>> callback) = 0;
    virtual bool get_authenticated() = 0;
};

class ISocialLeaderboard : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ISocialLeaderboard);

public:
    virtual Ref<System::String> get_id() = 0;
    virtual SocialUserScope get_userScope() = 0;
    virtual SocialScoreRange get_range() = 0;
    virtual SocialTimeScope get_timeScope() = 0;
};

class SocialUserProfile : public System::Object
{
    SCRIPT_CLASS(SocialUserProfile, System::Object);

public:
    void ctor();
    void ctor(Ref<System::String> name, Ref<System::String> userID, bool friendFlag, SocialUserState userState,
              Ref<Texture2D> userImage);

    Ref<System::String> get_userName() { return m_UserName; }
    Ref<System::String> get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    SocialUserState get_state() { return m_State; }
    Ref<Texture2D> get_image() { return m_Image; }
    void SetUserName(Ref<System::String> name) { m_UserName = name; }
    void SetUserID(Ref<System::String> userID) { m_ID = userID; }
    void SetImage(Ref<Texture2D> image) { m_Image = image; }

protected:
    Ref<System::String> m_UserName;
    Ref<System::String> m_ID;
    bool m_IsFriend;
    SocialUserState m_State;
    Ref<Texture2D> m_Image;
};

class SocialLocalUser : public SocialUserProfile, public ISocialLocalUser
{
    SCRIPT_CLASS(SocialLocalUser, SocialUserProfile);

public:
    void ctor();
    // Signs in through the current social platform.
    void Authenticate(Ref<System::Action1<bool>> callback) override;
    bool get_authenticated() override { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    Ref<scriptrt::Array<Ref<SocialUserProfile>>> get_friends() { return m_Friends; }
    void SetFriends(Ref<scriptrt::Array<Ref<SocialUserProfile>>> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }

private:
    Ref<scriptrt::Array<Ref<SocialUserProfile>>> m_Friends;
    bool m_Authenticated;
    bool m_Underage;
};

class SocialAchievement : public System::Object
{
    SCRIPT_CLASS(SocialAchievement, System::Object);

public:
    void ctor();
    void ctor(Ref<System::String> id, double percent);
    void ctor(Ref<System::String> id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate);

    Ref<System::String> get_id() { return m_ID; }
    void set_id(Ref<System::String> value) { m_ID = value; }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }

private:
    bool m_Completed;
    bool m_Hidden;
    System::DateTime m_LastReportedDate;
    Ref<System::String> m_ID;
    double m_PercentCompleted;
};

class SocialAchievementDescription : public System::Object
{
    SCRIPT_CLASS(SocialAchievementDescription, System::Object);

public:
    void ctor(Ref<System::String> id, Ref<System::String> title, Ref<Texture2D> image,
              Ref<System::String> achievedDescription, Ref<System::String> unachievedDescription, bool hidden,
              int32_t points);

    Ref<System::String> get_id() { return m_ID; }
    void set_id(Ref<System::String> value) { m_ID = value; }
    Ref<System::String> get_title() { return m_Title; }
    Ref<Texture2D> get_image() { return m_Image; }
    Ref<System::String> get_achievedDescription() { return m_AchievedDescription; }
    Ref<System::String> get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    void SetImage(Ref<Texture2D> image) { m_Image = image; }

private:
    Ref<System::String> m_Title;
    Ref<Texture2D> m_Image;
    Ref<System::String> m_AchievedDescription;
    Ref<System::String> m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    Ref<System::String> m_ID;
};

class SocialScore : public System::Object
{
    SCRIPT_CLASS(SocialScore, System::Object);

public:
    void ctor();
    // The placeholder user, the current local time, no formatted text, rank -1.
    void ctor(Ref<System::String> leaderboardID, int64_t value);
    void ctor(Ref<System::String> leaderboardID, int64_t value, Ref<System::String> userID, System::DateTime date,
              Ref<System::String> formattedValue, int32_t rank);

    Ref<System::String> get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(Ref<System::String> value) { m_LeaderboardID = value; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    System::DateTime get_date() { return m_Date; }
    Ref<System::String> get_formattedValue() { return m_FormattedValue; }
    Ref<System::String> get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }

private:
    System::DateTime m_Date;
    Ref<System::String> m_FormattedValue;
    Ref<System::String> m_UserID;
    int32_t m_Rank;
    Ref<System::String> m_LeaderboardID;
    int64_t m_Value;
};

class SocialLeaderboard : public System::Object, public ISocialLeaderboard
{
    SCRIPT_CLASS(SocialLeaderboard, System::Object);

public:
    void ctor();

    Ref<System::String> get_id() override { return m_ID; }
    void set_id(Ref<System::String> value) { m_ID = value; }
    SocialUserScope get_userScope() override { return m_UserScope; }
    void set_userScope(SocialUserScope value) { m_UserScope = value; }
    SocialScoreRange get_range() override { return m_Range; }
    void set_range(SocialScoreRange value) { m_Range = value; }
    SocialTimeScope get_timeScope() override { return m_TimeScope; }
    void set_timeScope(SocialTimeScope value) { m_TimeScope = value; }
    bool get_loading() { return m_Loading; }
    Ref<SocialScore> get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    Ref<scriptrt::Array<Ref<SocialScore>>> get_scores() { return m_Scores; }
    Ref<System::String> get_title() { return m_Title; }

    Ref<scriptrt::Array<Ref<System::String>>> GetUserFilter() { return m_UserIDs; }
    void SetUserFilter(Ref<scriptrt::Array<Ref<System::String>>> userIDs) { m_UserIDs = userIDs; }
    void SetLocalUserScore(Ref<SocialScore> score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(Ref<scriptrt::Array<Ref<SocialScore>>> scores) { m_Scores = scores; }
    void SetTitle(Ref<System::String> title) { m_Title = title; }

private:
    bool m_Loading;
    Ref<SocialScore> m_LocalUserScore;
    uint32_t m_MaxRange;
    Ref<scriptrt::Array<Ref<SocialScore>>> m_Scores;
    Ref<System::String> m_Title;
    Ref<scriptrt::Array<Ref<System::String>>> m_UserIDs;
    Ref<System::String> m_ID;
    SocialUserScope m_UserScope;
    SocialScoreRange m_Range;
    SocialTimeScope m_TimeScope;
};
} // namespace QuellinEngine::SocialPlatforms
