#include "ScriptAPI/SocialPlatforms/GameCenter/GameCenterPlatform.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::SocialPlatforms::GameCenter
{
namespace
{
using StringArray = scriptrt::Array<Ref<System::String>>;
using Profiles = scriptrt::Array<Ref<SocialUserProfile>>;

#define GC_ICALL(name, Sig) SCRIPT_ICALL("QuellinEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name, Sig)

template<class Callback, class... A>
void CallIfAny(Ref<System::Object> callback, A... args)
{
    if (Ref<Callback> typed = scriptrt::Cast<Callback>(callback))
        typed->Invoke(args...);
}
} // namespace

// ---- GcLeaderboard ----

void GcLeaderboard::Finalize()
{
    BaseFinalizer base{this};
    Dispose();
}

void GcLeaderboard::SetScores(Ref<scriptrt::Array<GcScoreData>> scores)
{
    if (!m_GenericLeaderboard)
        return;
    auto converted = scriptrt::Array<Ref<SocialScore>>::New(scores->get_Length());
    for (int32_t i = 0; i < scores->get_Length(); ++i)
        (*converted)[i] = (*scores)[i].ToScore();
    m_GenericLeaderboard->SetScores(converted);
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(Ref<System::String> title)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Internal_LoadScores(Ref<System::String> category, int32_t from, int32_t count,
                                        Ref<StringArray> userIDs, int32_t playerScope, int32_t timeScope,
                                        Ref<System::Object> callback)
{
    SCRIPT_ICALL(
        "QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,"
        "System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)",
        void(GcLeaderboard*, System::String*, int32_t, int32_t, System::Object*, int32_t, int32_t, System::Object*))
    (this, category.get(), from, count, userIDs.object(), playerScope, timeScope, callback.object());
}

bool GcLeaderboard::Loading()
{
    return SCRIPT_ICALL("QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()",
                        bool(GcLeaderboard*))(this);
}

void GcLeaderboard::Dispose()
{
    SCRIPT_ICALL("QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", void(GcLeaderboard*))(this);
}

// ---- GameCenterPlatform: state and the local user ----

GameCenterPlatform::Statics& GameCenterPlatform::S()
{
    static Statics statics = [] {
        Statics s;
        s.s_adCache = scriptrt::Array<Ref<SocialAchievementDescription>>::New(0);
        s.s_friends = Profiles::New(0);
        s.s_users = Profiles::New(0);
        s.m_GcBoards = System::Collections::Generic::List<Ref<GcLeaderboard>>::New();
        return s;
    }();
    return statics;
}

Ref<ISocialLocalUser> GameCenterPlatform::get_localUser()
{
    Statics& s = S();
    if (!s.m_LocalUser)
        s.m_LocalUser = SocialLocalUser::New();
    if (GC_ICALL("Internal_Authenticated()", bool())() && s.m_LocalUser->get_id() == PlaceholderUserID())
        PopulateLocalUser();
    return Ref<ISocialLocalUser>(s.m_LocalUser);
}

void GameCenterPlatform::PopulateLocalUser()
{
    Ref<SocialLocalUser> user = S().m_LocalUser;
    user->SetAuthenticated(GC_ICALL("Internal_Authenticated()", bool())());
    user->SetUserName(Ref<System::String>(GC_ICALL("Internal_UserName()", System::String * ())()));
    user->SetUserID(Ref<System::String>(GC_ICALL("Internal_UserID()", System::String * ())()));
    user->SetUnderage(GC_ICALL("Internal_Underage()", bool())());
    user->SetImage(Ref<Texture2D>(GC_ICALL("Internal_UserImage()", Texture2D * ())()));
}

bool GameCenterPlatform::VerifyAuthentication()
{
    if (get_localUser()->get_authenticated())
        return true;
    Debug::Log("Not authenticated to Game Center: sign in first."_s);
    return false;
}

// ---- requests ----

void GameCenterPlatform::Authenticate(Ref<ISocialLocalUser> user, Ref<SuccessCallback> callback)
{
    Ref<AuthenticateCallback> wrapped = scriptrt::Lambda([callback](bool success, Ref<System::String>) {
        if (callback)
            callback->Invoke(success);
    });
    // Through the interface's other slot, so a subclass's override is the one called.
    this->Authenticate(user, wrapped);
}

void GameCenterPlatform::Authenticate(Ref<ISocialLocalUser>, Ref<AuthenticateCallback> callback)
{
    // Every caller hears the answer. A sign-in asked for while another is pending joins it: the
    // answer is the one local user's state, and replacing the earlier callback left its caller
    // waiting for good (the native layer's later answers find nothing pending).
    Statics& s = S();
    if (Ref<AuthenticateCallback> earlier = s.s_AuthenticateCallback; earlier && callback)
        s.s_AuthenticateCallback = scriptrt::Lambda([earlier, callback](bool success, Ref<System::String> error) {
            earlier->Invoke(success, error);
            callback->Invoke(success, error);
        });
    else if (callback)
        s.s_AuthenticateCallback = callback;
    GC_ICALL("Internal_Authenticate()", void())();
}

void GameCenterPlatform::LoadFriends(Ref<ISocialLocalUser>, Ref<SuccessCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(false);
        return;
    }
    GC_ICALL("Internal_LoadFriends(System.Object)", void(System::Object*))(callback.object());
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(scriptrt::Array<Ref<SocialAchievementDescription>>::New(0));
        return;
    }
    GC_ICALL("Internal_LoadAchievementDescriptions(System.Object)", void(System::Object*))(callback.object());
}

void GameCenterPlatform::ReportProgress(Ref<System::String> achievementID, double progress,
                                        Ref<SuccessCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(false);
        return;
    }
    GC_ICALL("Internal_ReportProgress(System.String,System.Double,System.Object)",
             void(System::String*, double, System::Object*))
    (achievementID.get(), progress, callback.object());
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(scriptrt::Array<Ref<SocialAchievement>>::New(0));
        return;
    }
    GC_ICALL("Internal_LoadAchievements(System.Object)", void(System::Object*))(callback.object());
}

void GameCenterPlatform::ReportScore(int64_t score, Ref<System::String> board, Ref<SuccessCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(false);
        return;
    }
    GC_ICALL("Internal_ReportScore(System.Int64,System.String,System.Object)",
             void(int64_t, System::String*, System::Object*))
    (score, board.get(), callback.object());
}

void GameCenterPlatform::LoadScores(Ref<System::String> leaderboardID, Ref<ScoresCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(scriptrt::Array<Ref<SocialScore>>::New(0));
        return;
    }
    GC_ICALL("Internal_LoadScores(System.String,System.Object)", void(System::String*, System::Object*))
    (leaderboardID.get(), callback.object());
}

void GameCenterPlatform::LoadScores(Ref<ISocialLeaderboard> board, Ref<SuccessCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(false);
        return;
    }
    Ref<SocialLeaderboard> social = scriptrt::Cast<SocialLeaderboard>(Ref<System::Object>(board));
    Ref<GcLeaderboard> wrapper = GcLeaderboard::New(social);
    S().m_GcBoards->Add(wrapper);
    Ref<StringArray> filter = social->GetUserFilter();
    if (filter && filter->get_Length() == 0)
        filter = nullptr;
    const SocialScoreRange range = board->get_range();
    wrapper->Internal_LoadScores(board->get_id(), range.from, range.count, filter, int32_t(board->get_userScope()),
                                 int32_t(board->get_timeScope()), Ref<System::Object>(callback));
}

bool GameCenterPlatform::GetLoading(Ref<ISocialLeaderboard> board)
{
    if (!VerifyAuthentication())
        return false;
    Ref<SocialLeaderboard> social = scriptrt::Cast<SocialLeaderboard>(Ref<System::Object>(board));
    Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> boards = S().m_GcBoards;
    for (int32_t i = 0; i < boards->get_Count(); ++i)
        if (boards->get_Item(i)->Contains(social))
            return boards->get_Item(i)->Loading();
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    if (!VerifyAuthentication())
        return;
    GC_ICALL("Internal_ShowAchievementsUI()", void())();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (!VerifyAuthentication())
        return;
    GC_ICALL("Internal_ShowLeaderboardUI()", void())();
}

void GameCenterPlatform::LoadUsers(Ref<StringArray> userIDs, Ref<ProfilesCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(Profiles::New(0));
        return;
    }
    GC_ICALL("Internal_LoadUsers(System.String[],System.Object)", void(System::Object*, System::Object*))
    (userIDs.object(), callback.object());
}

Ref<SocialAchievement> GameCenterPlatform::CreateAchievement()
{
    return SocialAchievement::New();
}

Ref<SocialLeaderboard> GameCenterPlatform::CreateLeaderboard()
{
    return SocialLeaderboard::New();
}

void GameCenterPlatform::ResetAllAchievements(Ref<SuccessCallback> callback)
{
    S().s_ResetAchievements = callback;
    GC_ICALL("Internal_ResetAllAchievements()", void())();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
{
    GC_ICALL("Internal_ShowDefaultAchievementBanner(System.Boolean)", void(bool))(value);
}

void GameCenterPlatform::ShowLeaderboardUI(Ref<System::String> leaderboardID, SocialTimeScope timeScope)
{
    GC_ICALL("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", void(System::String*, int32_t))
    (leaderboardID.get(), int32_t(timeScope));
}

// ---- results, called by the native layer ----

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, Ref<System::String> error)
{
    if (!S().m_LocalUser)
        S().m_LocalUser = SocialLocalUser::New();
    PopulateLocalUser();
    if (Ref<AuthenticateCallback> pending = S().s_AuthenticateCallback)
    {
        S().s_AuthenticateCallback = nullptr;
        pending->Invoke(result == 1, error);
    }
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    Statics& s = S();
    if (!s.s_adCache || s.s_adCache->get_Length() != size)
        s.s_adCache = scriptrt::Array<Ref<SocialAchievementDescription>>::New(size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    (*S().s_adCache)[index] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index)
{
    Statics& s = S();
    if (!s.s_adCache || index < 0 || index >= s.s_adCache->get_Length())
    {
        Debug::Log("Achievement description image index is outside the description list."_s);
        return;
    }
    (*s.s_adCache)[index]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(Ref<System::Object> callback)
{
    Statics& s = S();
    if (!callback || !s.s_adCache)
        return;
    if (s.s_adCache->get_Length() == 0)
        Debug::Log("No achievement descriptions returned."_s);
    CallIfAny<DescriptionsCallback>(callback, s.s_adCache);
}

void GameCenterPlatform::SafeClearArray(Ref<Profiles>& array, int32_t size)
{
    if (!array || array->get_Length() != size)
        array = Profiles::New(size);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    SafeClearArray(S().s_friends, size);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    SafeClearArray(S().s_users, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    data.AddToArray(S().s_friends, index);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    data.AddToArray(S().s_users, index);
}

void GameCenterPlatform::SafeSetUserImage(Ref<Profiles>& array, Ref<Texture2D> texture, int32_t index)
{
    if (!array)
        scriptrt::RaiseNullReference();
    if (index < 0 || index >= array->get_Length())
    {
        Debug::Log("Failed to set a user image: the index is outside the list."_s);
        Debug::Log("The list of users has changed since the image was asked for."_s);
        return;
    }
    (*array)[index]->SetImage(texture);
}

void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t index)
{
    SafeSetUserImage(S().s_friends, texture, index);
}

void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t index)
{
    SafeSetUserImage(S().s_users, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<System::Object> callback, int32_t result)
{
    Statics& s = S();
    if (s.s_friends && s.m_LocalUser)
        s.m_LocalUser->SetFriends(s.s_friends);
    CallIfAny<SuccessCallback>(callback, result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(Ref<System::Object> callback)
{
    CallIfAny<ProfilesCallback>(callback, S().s_users);
}

void GameCenterPlatform::AchievementCallbackWrapper(Ref<System::Object> callback,
                                                    Ref<scriptrt::Array<GcAchievementData>> result)
{
    if (!callback)
        return;
    const int32_t count = result ? result->get_Length() : 0;
    if (count == 0)
        Debug::Log("No achievements returned."_s);
    auto converted = scriptrt::Array<Ref<SocialAchievement>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*converted)[i] = (*result)[i].ToAchievement();
    CallIfAny<AchievementsCallback>(callback, converted);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<System::Object> callback,
                                                    Ref<scriptrt::Array<GcScoreData>> result)
{
    if (!callback)
        return;
    const int32_t count = result ? result->get_Length() : 0;
    auto converted = scriptrt::Array<Ref<SocialScore>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*converted)[i] = (*result)[i].ToScore();
    CallIfAny<ScoresCallback>(callback, converted);
}

void GameCenterPlatform::ProgressCallbackWrapper(Ref<System::Object> callback, bool success)
{
    CallIfAny<SuccessCallback>(callback, success);
}

void GameCenterPlatform::ScoreCallbackWrapper(Ref<System::Object> callback, bool success)
{
    CallIfAny<SuccessCallback>(callback, success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(Ref<System::Object> callback, bool success)
{
    CallIfAny<SuccessCallback>(callback, success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (Ref<SuccessCallback> callback = S().s_ResetAchievements)
        callback->Invoke(result);
}
} // namespace QuellinEngine::SocialPlatforms::GameCenter

using namespace QuellinEngine::SocialPlatforms;
using namespace QuellinEngine::SocialPlatforms::GameCenter;

SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::GameCenter::GcLeaderboard, "QuellinEngine.SocialPlatforms.GameCenter",
               SCRIPT_PRIVATE_FIELD(m_InternalLeaderboard), SCRIPT_PRIVATE_FIELD(m_GenericLeaderboard),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Contains), SCRIPT_METHOD(SetScores), SCRIPT_METHOD(SetLocalScore),
               SCRIPT_METHOD(SetMaxRange), SCRIPT_METHOD(SetTitle), SCRIPT_METHOD(Internal_LoadScores),
               SCRIPT_METHOD(Loading), SCRIPT_METHOD(Dispose), SCRIPT_FINALIZER());
SCRIPT_REFLECT(
    QuellinEngine::SocialPlatforms::GameCenter::GameCenterPlatform, "QuellinEngine.SocialPlatforms.GameCenter",
    SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialService),
    SCRIPT_PRIVATE_STATIC_FIELD(s_AuthenticateCallback), SCRIPT_PRIVATE_STATIC_FIELD(s_adCache),
    SCRIPT_PRIVATE_STATIC_FIELD(s_friends), SCRIPT_PRIVATE_STATIC_FIELD(s_users),
    SCRIPT_PRIVATE_STATIC_FIELD(s_ResetAchievements), SCRIPT_PRIVATE_STATIC_FIELD(m_LocalUser),
    SCRIPT_PRIVATE_STATIC_FIELD(m_GcBoards), SCRIPT_PROPERTY(localUser), SCRIPT_METHOD(ReportProgress),
    SCRIPT_METHOD(ReportScore), SCRIPT_METHOD(ShowAchievementsUI), SCRIPT_METHOD_SIG(ShowLeaderboardUI, void()),
    SCRIPT_METHOD_SIG(Authenticate, void(Ref<ISocialLocalUser>, Ref<SuccessCallback>)),
    SCRIPT_METHOD_SIG(Authenticate, void(Ref<ISocialLocalUser>, Ref<AuthenticateCallback>)), SCRIPT_METHOD(LoadFriends),
    SCRIPT_METHOD(LoadAchievementDescriptions), SCRIPT_METHOD(LoadAchievements), SCRIPT_METHOD(CreateAchievement),
    SCRIPT_METHOD_SIG(LoadScores, void(Ref<System::String>, Ref<ScoresCallback>)),
    SCRIPT_METHOD_SIG(LoadScores, void(Ref<ISocialLeaderboard>, Ref<SuccessCallback>)), SCRIPT_METHOD(GetLoading),
    SCRIPT_METHOD(CreateLeaderboard), SCRIPT_METHOD(LoadUsers), SCRIPT_METHOD(ResetAllAchievements),
    SCRIPT_METHOD(ShowDefaultAchievementCompletionBanner),
    SCRIPT_METHOD_SIG(ShowLeaderboardUI, void(Ref<System::String>, SocialTimeScope)),
    SCRIPT_METHOD(AuthenticateCallbackWrapper), SCRIPT_METHOD(PopulateLocalUser),
    SCRIPT_METHOD(ClearAchievementDescriptions), SCRIPT_METHOD(SetAchievementDescription),
    SCRIPT_METHOD(SetAchievementDescriptionImage), SCRIPT_METHOD(TriggerAchievementDescriptionCallback),
    SCRIPT_METHOD(ClearFriends), SCRIPT_METHOD(ClearUsers), SCRIPT_METHOD(SetFriends), SCRIPT_METHOD(SetUser),
    SCRIPT_METHOD(SetFriendImage), SCRIPT_METHOD(SetUserImage), SCRIPT_METHOD(SafeSetUserImage),
    SCRIPT_METHOD(TriggerFriendsCallbackWrapper), SCRIPT_METHOD(TriggerUsersCallbackWrapper),
    SCRIPT_METHOD(AchievementCallbackWrapper), SCRIPT_METHOD(ScoreLoaderCallbackWrapper),
    SCRIPT_METHOD(ProgressCallbackWrapper), SCRIPT_METHOD(ScoreCallbackWrapper),
    SCRIPT_METHOD(LeaderboardCallbackWrapper), SCRIPT_METHOD(TriggerResetAchievementCallback));
