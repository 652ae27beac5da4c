#include "Game/Online/Screens/PlatformAchievementReporter.h"

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

void PlatformAchievementReporter::ReportToPlatform(Ref<String> platformId, double percent)
{
    Debug::Log(String::Concat(String::Concat("Achievement progress for the platform: "_s, platformId, " at "_s),
                              scriptrt::ToStringOf(percent), PercentSuffix()));
    Ref<AchievementManager> manager = AchievementManager::get_Instance();
    if (!PlatformFlags::get_Instance()->IsMobileBuild() || manager == nullptr)
        return;
    // The boot scene's leaderboard reporter signs the player in; the manager takes that sign-in.
    if (!manager->IsAuthenticated)
    {
        Ref<QuellinEngine::SocialPlatforms::ISocialLocalUser> user = QuellinEngine::Social::get_localUser();
        if (user == nullptr || !user->get_authenticated())
            return;
        manager->OnAuthenticated(true);
    }
    Ref<PlatformReportRecord> record = PlatformReportRecord::New();
    try
    {
        QuellinEngine::Social::ReportProgress(platformId, percent, scriptrt::Lambda([record](bool success) {
                                                  record->reported = success;
                                                  Debug::Log(success
                                                                 ? "The platform took the achievement progress."_s
                                                                 : "The platform refused the achievement progress."_s);
                                              }));
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        // The platform's own failure: the progress stays on this device and the game goes on.
    }
}

void PlatformAchievementReporter::Install()
{
    AchievementServices::S().platform = Ref<IAchievementPlatform>(PlatformAchievementReporter::New());
}
} // namespace Game

SCRIPT_REFLECT(Game::PlatformReportRecord, "Game", SCRIPT_FIELD(reported));
SCRIPT_REFLECT(Game::PlatformAchievementReporter, "Game", SCRIPT_METHOD(Install), SCRIPT_METHOD(PercentSuffix),
               SCRIPT_IMPLEMENTS(Game::IAchievementPlatform));
