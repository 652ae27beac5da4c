#pragma once
// Yielded from a coroutine: resume once the real time since start-up reaches the end time, which
// is fixed when the object is made (not when it is yielded) and ignores the time scale.
//
//     co_yield WaitForUnscaledSeconds::New(0.5f);   // the same half second at any time scale
#include "ScriptAPI/CustomWaitCondition.h"

namespace QuellinEngine
{
class WaitForUnscaledSeconds : public CustomWaitCondition
{
    SCRIPT_CLASS(WaitForUnscaledSeconds, CustomWaitCondition);

public:
    void ctor(float time);
    bool get_keepWaiting() override;

private:
    float resumeTime;
};
} // namespace QuellinEngine
