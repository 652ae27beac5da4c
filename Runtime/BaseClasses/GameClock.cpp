#include "Runtime/BaseClasses/GameClock.h"

namespace
{
class StoppedClock final : public GameClock
{
public:
    double GetFixedTime() const override { return 0.0; }
    double GetFrameTime() const override { return 0.0; }
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return 0; }
};

const StoppedClock s_Stopped;
const GameClock* s_Clock = nullptr;
} // namespace

void SetGameClock(const GameClock* clock)
{
    s_Clock = clock;
}

const GameClock& GetGameClock()
{
    return s_Clock != nullptr ? *s_Clock : s_Stopped;
}
