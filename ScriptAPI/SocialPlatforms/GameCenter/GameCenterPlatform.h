#pragma once
// QuellinEngine.SocialPlatforms.GameCenter.GameCenterPlatform: the social platform of this device.
// Requests go to the native Game Center layer through internal calls; results come back through
// the static methods below, which the native layer calls by name (at once, or from the queue the
// player loop delivers one record per frame from).
//
//     Ref<GameCenterPlatform> gc = GameCenterPlatform::New();
//     gc->Authenticate(gc->get_localUser(), scriptrt::Lambda([](bool ok, Ref<String> error) { ... }));
//     gc->ReportProgress("first"_s, 100.0, scriptrt::Lambda([](bool ok) { ... }));
//
// Before the local user is signed in, the gated operations log one line and answer at once
// (false or an empty array) without reaching the native side.
#include <cstdint>

#include "ScriptAPI/SocialPlatforms/GameCenter/GcRecords.h"
#include "ScriptAPI/SocialPlatforms/ISocialService.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::SocialPlatforms::GameCenter
{
using scriptrt::Ref;

// A loading request of one SocialLeaderboard; holds the native request (a handle) while it lives.
class GcLeaderboard : public System::Object
{
    SCRIPT_CLASS(GcLeaderboard, System::Object);

public:
    void ctor(Ref<SocialLeaderboard> board) { m_GenericLeaderboard = board; }
    void Finalize();

    bool Contains(Ref<SocialLeaderboard> board) { return m_GenericLeaderboard.object() == board.object(); }
    void SetScores(Ref<scriptrt::Array<GcScoreData>> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(Ref<System::String> title);

    void Internal_LoadScores(Ref<System::String> category, int32_t from, int32_t count,
                             Ref<scriptrt::Array<Ref<System::String>>> userIDs, int32_t playerScope, int32_t timeScope,
                             Ref<System::Object> callback);
    bool Loading();
    void Dispose();

private:
    // The native request's handle (the object's first field, where the engine keeps native
    // records); 0 until loading starts.
    intptr_t m_InternalLeaderboard;
    Ref<SocialLeaderboard> m_GenericLeaderboard;
};

class GameCenterPlatform : public System::Object, public ISocialService
{
    SCRIPT_CLASS(GameCenterPlatform, System::Object);

public:
    struct Statics
    {
        Ref<AuthenticateCallback> s_AuthenticateCallback;
        Ref<scriptrt::Array<Ref<SocialAchievementDescription>>> s_adCache;
        Ref<scriptrt::Array<Ref<SocialUserProfile>>> s_friends;
        Ref<scriptrt::Array<Ref<SocialUserProfile>>> s_users;
        Ref<SuccessCallback> s_ResetAchievements;
        Ref<SocialLocalUser> m_LocalUser;
        Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> m_GcBoards;
    };
    static Statics& S();

    // ISocialService
    Ref<ISocialLocalUser> get_localUser() override;
    void ReportProgress(Ref<System::String> achievementID, double progress, Ref<SuccessCallback> callback) override;
    void ReportScore(int64_t score, Ref<System::String> board, Ref<SuccessCallback> callback) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    void Authenticate(Ref<ISocialLocalUser> user, Ref<SuccessCallback> callback) override;
    void Authenticate(Ref<ISocialLocalUser> user, Ref<AuthenticateCallback> callback) override;
    void LoadFriends(Ref<ISocialLocalUser> user, Ref<SuccessCallback> callback) override;
    void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback) override;
    void LoadAchievements(Ref<AchievementsCallback> callback) override;
    Ref<SocialAchievement> CreateAchievement() override;
    void LoadScores(Ref<System::String> leaderboardID, Ref<ScoresCallback> callback) override;
    void LoadScores(Ref<ISocialLeaderboard> board, Ref<SuccessCallback> callback) override;
    bool GetLoading(Ref<ISocialLeaderboard> board) override;
    Ref<SocialLeaderboard> CreateLeaderboard() override;
    void LoadUsers(Ref<scriptrt::Array<Ref<System::String>>> userIDs, Ref<ProfilesCallback> callback) override;

    // Not gated by sign-in.
    static void ResetAllAchievements(Ref<SuccessCallback> callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    static void ShowLeaderboardUI(Ref<System::String> leaderboardID, SocialTimeScope timeScope);

    // Called by the native layer by name.
    static void AuthenticateCallbackWrapper(int32_t result, Ref<System::String> error);
    static void PopulateLocalUser();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(Ref<System::Object> callback);
    static void ClearFriends(int32_t size);
    static void ClearUsers(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t index);
    static void SetUserImage(Ref<Texture2D> texture, int32_t index);
    static void SafeSetUserImage(Ref<scriptrt::Array<Ref<SocialUserProfile>>>& array, Ref<Texture2D> texture,
                                 int32_t index);
    static void SafeClearArray(Ref<scriptrt::Array<Ref<SocialUserProfile>>>& array, int32_t size);
    static void TriggerFriendsCallbackWrapper(Ref<System::Object> callback, int32_t result);
    static void TriggerUsersCallbackWrapper(Ref<System::Object> callback);
    static void AchievementCallbackWrapper(Ref<System::Object> callback,
                                           Ref<scriptrt::Array<GcAchievementData>> result);
    static void ScoreLoaderCallbackWrapper(Ref<System::Object> callback, Ref<scriptrt::Array<GcScoreData>> result);
    static void ProgressCallbackWrapper(Ref<System::Object> callback, bool success);
    static void ScoreCallbackWrapper(Ref<System::Object> callback, bool success);
    static void LeaderboardCallbackWrapper(Ref<System::Object> callback, bool success);
    static void TriggerResetAchievementCallback(bool result);

private:
    bool VerifyAuthentication();
};
} // namespace QuellinEngine::SocialPlatforms::GameCenter
