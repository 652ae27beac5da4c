#pragma once
// The two services the achievement manager reaches beyond the profile store, one narrow interface
// each: the reward notice queue (an on-screen notice for every unlock a progress report causes)
// and the platform reporting (achievement progress handed to the platform's game service). Their
// implementations register themselves here at start-up; tests register recording fakes. With none
// registered the step is skipped, and the first skip of each says so in the log.
//
//     AchievementServices::S().notices = Ref<IRewardNoticeQueue>(noticeQueue);
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class IRewardNoticeQueue : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRewardNoticeQueue);

public:
    // Queues the notice of the achievement at `index` in the manager's list.
    virtual void QueueAchievementNotice(int32_t index) = 0;
};

class IAchievementPlatform : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IAchievementPlatform);

public:
    // The progress of one platform achievement in per cent (above 100 once progress passed the goal).
    virtual void ReportToPlatform(Ref<System::String> platformId, double percent) = 0;
};

class AchievementServices : public System::Object
{
    SCRIPT_CLASS(AchievementServices, System::Object);

public:
    struct Statics
    {
        Ref<IRewardNoticeQueue> notices;
        Ref<IAchievementPlatform> platform;
        bool noticesMissingLogged;
        bool platformMissingLogged;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};
} // namespace Game
