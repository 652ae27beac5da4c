#include "ScriptAPI/SocialPlatforms/Social.h"

#include "ScriptAPI/SocialPlatforms/GameCenter/GameCenterPlatform.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace SocialPlatforms
{
CurrentSocialPlatform::Statics& CurrentSocialPlatform::S()
{
    static Statics statics;
    return statics;
}

Ref<ISocialService> CurrentSocialPlatform::get_Instance()
{
    Statics& s = S();
    if (!s.s_Instance)
        s.s_Instance = SelectSocialPlatform();
    return s.s_Instance;
}

Ref<ISocialService> CurrentSocialPlatform::SelectSocialPlatform()
{
    return Ref<ISocialService>(GameCenter::GameCenterPlatform::New());
}
} // namespace SocialPlatforms

Ref<SocialPlatforms::ISocialService> Social::get_Active()
{
    return SocialPlatforms::CurrentSocialPlatform::get_Instance();
}

Ref<SocialPlatforms::ISocialLocalUser> Social::get_localUser()
{
    return get_Active()->get_localUser();
}

void Social::ReportProgress(Ref<System::String> achievementID, double progress,
                            Ref<SocialPlatforms::SuccessCallback> callback)
{
    get_Active()->ReportProgress(achievementID, progress, callback);
}

void Social::ReportScore(int64_t score, Ref<System::String> board, Ref<SocialPlatforms::SuccessCallback> callback)
{
    get_Active()->ReportScore(score, board, callback);
}

void Social::ShowAchievementsUI()
{
    get_Active()->ShowAchievementsUI();
}

void Social::ShowLeaderboardUI()
{
    get_Active()->ShowLeaderboardUI();
}
} // namespace QuellinEngine

using namespace QuellinEngine::SocialPlatforms;

SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::ISocialService, "QuellinEngine.SocialPlatforms",
               SCRIPT_PROPERTY(localUser), SCRIPT_METHOD(ReportProgress), SCRIPT_METHOD(ReportScore),
               SCRIPT_METHOD(ShowAchievementsUI), SCRIPT_METHOD(ShowLeaderboardUI),
               SCRIPT_METHOD_SIG(Authenticate, void(Ref<ISocialLocalUser>, Ref<SuccessCallback>)),
               SCRIPT_METHOD_SIG(Authenticate, void(Ref<ISocialLocalUser>, Ref<AuthenticateCallback>)),
               SCRIPT_METHOD(LoadFriends), SCRIPT_METHOD(LoadAchievementDescriptions), SCRIPT_METHOD(LoadAchievements),
               SCRIPT_METHOD(CreateAchievement),
               SCRIPT_METHOD_SIG(LoadScores, void(Ref<System::String>, Ref<ScoresCallback>)),
               SCRIPT_METHOD_SIG(LoadScores, void(Ref<ISocialLeaderboard>, Ref<SuccessCallback>)),
               SCRIPT_METHOD(GetLoading), SCRIPT_METHOD(CreateLeaderboard), SCRIPT_METHOD(LoadUsers));
SCRIPT_REFLECT(QuellinEngine::SocialPlatforms::CurrentSocialPlatform, "QuellinEngine.SocialPlatforms",
               SCRIPT_PRIVATE_STATIC_FIELD(s_Instance), SCRIPT_PROPERTY(Instance), SCRIPT_METHOD(SelectSocialPlatform));
SCRIPT_REFLECT(QuellinEngine::Social, "QuellinEngine", SCRIPT_PROPERTY(Active), SCRIPT_PROPERTY(localUser),
               SCRIPT_METHOD(ReportProgress), SCRIPT_METHOD(ReportScore), SCRIPT_METHOD(ShowAchievementsUI),
               SCRIPT_METHOD(ShowLeaderboardUI));
