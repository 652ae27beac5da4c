#include "ScriptAPI/SocialPlatforms/SocialRecords.h"

#include "ScriptAPI/SocialPlatforms/ISocialService.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::SocialPlatforms
{

Ref<System::String> PlaceholderUserName()
{
    return "Uninitialized"_s;
}
Ref<System::String> PlaceholderUserID()
{
    return "0"_s;
}
Ref<System::String> PlaceholderAchievementID()
{
    return "unknown"_s;
}
Ref<System::String> PlaceholderBoardText()
{
    return "unknown"_s;
}

void SocialUserProfile::ctor()
{
    m_UserName = PlaceholderUserName();
    m_ID = PlaceholderUserID();
    m_IsFriend = false;
    m_State = SocialUserState::Offline;
    // The two-argument texture: 32-bit RGBA with a mip chain.
    m_Image = Texture2D::New(32, 32);
}

void SocialUserProfile::ctor(Ref<System::String> name, Ref<System::String> userID, bool friendFlag,
                             SocialUserState userState, Ref<Texture2D> userImage)
{
    m_UserName = name;
    m_ID = userID;
    m_IsFriend = friendFlag;
    m_State = userState;
    m_Image = userImage;
}

void SocialLocalUser::ctor()
{
    SocialUserProfile::ctor();
    m_Friends = scriptrt::Array<Ref<SocialUserProfile>>::New(0);
    m_Authenticated = false;
    m_Underage = false;
}

void SocialLocalUser::Authenticate(Ref<System::Action1<bool>> callback)
{
    CurrentSocialPlatform::get_Instance()->Authenticate(Ref<ISocialLocalUser>(this), callback);
}

void SocialAchievement::ctor()
{
    ctor(PlaceholderAchievementID(), 0.0);
}

void SocialAchievement::ctor(Ref<System::String> id, double percent)
{
    ctor(id, percent, false, false, System::DateTime{});
}

void SocialAchievement::ctor(Ref<System::String> id, double percent, bool completed, bool hidden,
                             System::DateTime lastReportedDate)
{
    m_ID = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

void SocialAchievementDescription::ctor(Ref<System::String> id, Ref<System::String> title, Ref<Texture2D> image,
                                        Ref<System::String> achievedDescription,
                                        Ref<System::String> unachievedDescription, bool hidden, int32_t points)
{
    m_ID = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

void SocialScore::ctor()
{
    ctor(PlaceholderBoardText(), 0);
}

void SocialScore::ctor(Ref<System::String> leaderboardID, int64_t value)
{
    ctor(leaderboardID, value, PlaceholderUserID(), System::DateTime::get_Now(), System::String::Empty(), -1);
}

void SocialScore::ctor(Ref<System::String> leaderboardID, int64_t value, Ref<System::String> userID,
                       System::DateTime date, Ref<System::String> formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

void SocialLeaderboard::ctor()
{
    m_ID = PlaceholderBoardText();
    m_Range.ctor(1, 10);
    m_UserScope = SocialUserScope::Global;
    m_TimeScope = SocialTimeScope::AllTime;
    m_Loading = false;
    m_LocalUserScore = SocialScore::New(m_ID, 0);
    m_MaxRange = 0;
    m_Scores = scriptrt::Array<Ref<SocialScore>>::New(0);
    m_Title = PlaceholderBoardText();
    m_UserIDs = scriptrt::Array<Ref<System::String>>::New(0);
}
} // namespace QuellinEngine::SocialPlatforms

using namespace QuellinEngine::SocialPlatforms;

SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialScoreRange, "QuellinEngine.SocialPlatforms", SCRIPT_FIELD(from),
               SCRIPT_FIELD(count), SCRIPT_METHOD(ctor));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::ISocialLocalUser, "QuellinEngine.SocialPlatforms",
               SCRIPT_METHOD(Authenticate), SCRIPT_PROPERTY(authenticated));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::ISocialLeaderboard, "QuellinEngine.SocialPlatforms", SCRIPT_PROPERTY(id),
               SCRIPT_PROPERTY(userScope), SCRIPT_PROPERTY(range), SCRIPT_PROPERTY(timeScope));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialUserProfile, "QuellinEngine.SocialPlatforms",
               SCRIPT_PRIVATE_FIELD(m_UserName), SCRIPT_PRIVATE_FIELD(m_ID), SCRIPT_PRIVATE_FIELD(m_IsFriend),
               SCRIPT_PRIVATE_FIELD(m_State), SCRIPT_PRIVATE_FIELD(m_Image), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, Ref<System::String>, bool, SocialUserState,
                                            Ref<QuellinEngine::Texture2D>)),
               SCRIPT_PROPERTY(userName), SCRIPT_PROPERTY(id), SCRIPT_PROPERTY(isFriend), SCRIPT_PROPERTY(state),
               SCRIPT_PROPERTY(image), SCRIPT_METHOD(SetUserName), SCRIPT_METHOD(SetUserID), SCRIPT_METHOD(SetImage));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialLocalUser, "QuellinEngine.SocialPlatforms",
               SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialLocalUser), SCRIPT_PRIVATE_FIELD(m_Friends),
               SCRIPT_PRIVATE_FIELD(m_Authenticated), SCRIPT_PRIVATE_FIELD(m_Underage), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD(Authenticate), SCRIPT_PROPERTY(authenticated), SCRIPT_PROPERTY(underage),
               SCRIPT_PROPERTY(friends), SCRIPT_METHOD(SetFriends), SCRIPT_METHOD(SetAuthenticated),
               SCRIPT_METHOD(SetUnderage));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialAchievement, "QuellinEngine.SocialPlatforms",
               SCRIPT_PRIVATE_FIELD(m_Completed), SCRIPT_PRIVATE_FIELD(m_Hidden),
               SCRIPT_PRIVATE_FIELD(m_LastReportedDate), SCRIPT_PRIVATE_FIELD(m_ID),
               SCRIPT_PRIVATE_FIELD(m_PercentCompleted), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, double)),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, double, bool, bool, System::DateTime)),
               SCRIPT_PROPERTY(id), SCRIPT_PROPERTY(percentCompleted), SCRIPT_PROPERTY(completed),
               SCRIPT_PROPERTY(hidden), SCRIPT_PROPERTY(lastReportedDate));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialAchievementDescription, "QuellinEngine.SocialPlatforms",
               SCRIPT_PRIVATE_FIELD(m_Title), SCRIPT_PRIVATE_FIELD(m_Image),
               SCRIPT_PRIVATE_FIELD(m_AchievedDescription), SCRIPT_PRIVATE_FIELD(m_UnachievedDescription),
               SCRIPT_PRIVATE_FIELD(m_Hidden), SCRIPT_PRIVATE_FIELD(m_Points), SCRIPT_PRIVATE_FIELD(m_ID),
               SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(id), SCRIPT_PROPERTY(title), SCRIPT_PROPERTY(image),
               SCRIPT_PROPERTY(achievedDescription), SCRIPT_PROPERTY(unachievedDescription), SCRIPT_PROPERTY(hidden),
               SCRIPT_PROPERTY(points), SCRIPT_METHOD(SetImage));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialScore, "QuellinEngine.SocialPlatforms",
               SCRIPT_PRIVATE_FIELD(m_Date), SCRIPT_PRIVATE_FIELD(m_FormattedValue), SCRIPT_PRIVATE_FIELD(m_UserID),
               SCRIPT_PRIVATE_FIELD(m_Rank), SCRIPT_PRIVATE_FIELD(m_LeaderboardID), SCRIPT_PRIVATE_FIELD(m_Value),
               SCRIPT_METHOD_SIG(ctor, void()), SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, int64_t)),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, int64_t, Ref<System::String>, System::DateTime,
                                            Ref<System::String>, int32_t)),
               SCRIPT_PROPERTY(leaderboardID), SCRIPT_PROPERTY(value), SCRIPT_PROPERTY(date),
               SCRIPT_PROPERTY(formattedValue), SCRIPT_PROPERTY(userID), SCRIPT_PROPERTY(rank));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::SocialLeaderboard, "QuellinEngine.SocialPlatforms",
               SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialLeaderboard), SCRIPT_PRIVATE_FIELD(m_Loading),
               SCRIPT_PRIVATE_FIELD(m_LocalUserScore), SCRIPT_PRIVATE_FIELD(m_MaxRange), SCRIPT_PRIVATE_FIELD(m_Scores),
               SCRIPT_PRIVATE_FIELD(m_Title), SCRIPT_PRIVATE_FIELD(m_UserIDs), SCRIPT_PRIVATE_FIELD(m_ID),
               SCRIPT_PRIVATE_FIELD(m_UserScope), SCRIPT_PRIVATE_FIELD(m_Range), SCRIPT_PRIVATE_FIELD(m_TimeScope),
               SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(id), SCRIPT_PROPERTY(userScope), SCRIPT_PROPERTY(range),
               SCRIPT_PROPERTY(timeScope), SCRIPT_PROPERTY(loading), SCRIPT_PROPERTY(localUserScore),
               SCRIPT_PROPERTY(maxRange), SCRIPT_PROPERTY(scores), SCRIPT_PROPERTY(title), SCRIPT_METHOD(GetUserFilter),
               SCRIPT_METHOD(SetUserFilter), SCRIPT_METHOD(SetLocalUserScore), SCRIPT_METHOD(SetMaxRange),
               SCRIPT_METHOD(SetScores), SCRIPT_METHOD(SetTitle));
