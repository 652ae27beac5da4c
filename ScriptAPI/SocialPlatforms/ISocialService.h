#pragma once
// QuellinEngine.SocialPlatforms.ISocialService: a social platform as scripts see it, and
// CurrentSocialPlatform, which makes the one this device has (Game Center) on first use.
//
//     Ref<ISocialService> platform = CurrentSocialPlatform::get_Instance();
//     platform->ReportScore(1200, "hi"_s, scriptrt::Lambda([](bool ok) { ... }));
//
// A success callback takes one flag; the loaders' callbacks take arrays of the social records.
#include <cstdint>

#include "ScriptAPI/SocialPlatforms/SocialRecords.h"

namespace QuellinEngine::SocialPlatforms
{
using SuccessCallback = System::Action1<bool>;
using AuthenticateCallback = System::Action2<bool, Ref<System::String>>;
using ProfilesCallback = System::Action1<Ref<scriptrt::Array<Ref<SocialUserProfile>>>>;
using AchievementsCallback = System::Action1<Ref<scriptrt::Array<Ref<SocialAchievement>>>>;
using DescriptionsCallback = System::Action1<Ref<scriptrt::Array<Ref<SocialAchievementDescription>>>>;
using ScoresCallback = System::Action1<Ref<scriptrt::Array<Ref<SocialScore>>>>;

class ISocialService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ISocialService);

public:
    // Slots 0-6 in this order; the rest follow.
    virtual Ref<ISocialLocalUser> get_localUser() = 0;
    virtual void ReportProgress(Ref<System::String> achievementID, double progress, Ref<SuccessCallback> callback) = 0;
    virtual void ReportScore(int64_t score, Ref<System::String> board, Ref<SuccessCallback> callback) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void Authenticate(Ref<ISocialLocalUser> user, Ref<SuccessCallback> callback) = 0;
    virtual void Authenticate(Ref<ISocialLocalUser> user, Ref<AuthenticateCallback> callback) = 0;
    virtual void LoadFriends(Ref<ISocialLocalUser> user, Ref<SuccessCallback> callback) = 0;
    virtual void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback) = 0;
    virtual void LoadAchievements(Ref<AchievementsCallback> callback) = 0;
    virtual Ref<SocialAchievement> CreateAchievement() = 0;
    virtual void LoadScores(Ref<System::String> leaderboardID, Ref<ScoresCallback> callback) = 0;
    virtual void LoadScores(Ref<ISocialLeaderboard> board, Ref<SuccessCallback> callback) = 0;
    virtual bool GetLoading(Ref<ISocialLeaderboard> board) = 0;
    virtual Ref<SocialLeaderboard> CreateLeaderboard() = 0;
    virtual void LoadUsers(Ref<scriptrt::Array<Ref<System::String>>> userIDs, Ref<ProfilesCallback> callback) = 0;
};

class CurrentSocialPlatform : public System::Object
{
    SCRIPT_CLASS(CurrentSocialPlatform, System::Object);

public:
    struct Statics
    {
        Ref<ISocialService> s_Instance;
    };
    static Statics& S();
    // Made on first use by SelectSocialPlatform.
    static Ref<ISocialService> get_Instance();
    static Ref<ISocialService> SelectSocialPlatform();
};
} // namespace QuellinEngine::SocialPlatforms
