#pragma once
// PlatformAchievementReporter: the achievement manager's platform service. Every progress change
// of an achievement with a platform identifier goes to the platform (Game Center on iOS, the
// file-backed service with -gamecenter fake) at its percentage, unchanged even past 100, once the
// player is authenticated in a mobile build. Install runs before the first scene loads and only
// registers the reporter: the platform keeps one pending sign-in answer, so a second sign-in at
// start would take the boot scene's leaderboard reporter's answer away. The manager takes the
// platform's sign-in at its first report after it (AchievementManager.OnAuthenticated: the
// completion banner on); without a sign-in nothing is reported.
//
//     PlatformAchievementReporter::Install();          // start-up: registered
//     manager->ReportProgress(id, 3, false);           // ... -> Social::ReportProgress("ACH_X", 37.5, ...)
#include "Game/Online/AchievementServices.h"
#include "scriptrt/String.h"

namespace Game
{
// The outcome of one report, set by the platform's answer.
class PlatformReportRecord : public System::Object
{
    SCRIPT_CLASS(PlatformReportRecord, System::Object);

public:
    bool reported;
    void ctor() {}
};

class PlatformAchievementReporter : public System::Object, public IAchievementPlatform
{
    SCRIPT_CLASS(PlatformAchievementReporter, System::Object);

public:
    void ctor() {}
    void ReportToPlatform(Ref<System::String> platformId, double percent) override;
    // The text after a percentage, in the report's log line and on the achievements screen.
    static Ref<System::String> PercentSuffix() { return "%"_s; }
    static void Install();
};
} // namespace Game
