#pragma once
// QuellinEngine.Social: the social platform's most used operations, on the current platform
// (CurrentSocialPlatform's instance, made on first use).
//
//     Social::get_localUser()->Authenticate(scriptrt::Lambda([](bool ok) { ... }));
//     Social::ReportProgress("first"_s, 100.0, scriptrt::Lambda([](bool ok) { ... }));
//     Social::ShowAchievementsUI();
#include <cstdint>

#include "ScriptAPI/SocialPlatforms/ISocialService.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Social : public System::Object
{
    SCRIPT_CLASS(Social, System::Object);

public:
    static Ref<SocialPlatforms::ISocialService> get_Active();
    static Ref<SocialPlatforms::ISocialLocalUser> get_localUser();
    static void ReportProgress(Ref<System::String> achievementID, double progress,
                               Ref<SocialPlatforms::SuccessCallback> callback);
    static void ReportScore(int64_t score, Ref<System::String> board, Ref<SocialPlatforms::SuccessCallback> callback);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
};
} // namespace QuellinEngine
