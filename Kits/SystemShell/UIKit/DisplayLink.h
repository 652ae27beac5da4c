#pragma once
// plat::DisplayLink: a timer locked to the display's refresh (60 Hz) that calls its target
// every frameInterval refreshes, on the run loop it was added to.
//
//     auto link = plat::DisplayLink::create([](plat::DisplayLink&) { frame(); });
//     link->setFrameInterval(2);                                // 30 frames per second
//     link->addToRunLoop(plat::RunLoop::main(), plat::RunLoop::kCommonModes);
//     ...
//     link->invalidate();                                       // for good
//
// The refreshes are absolute 60 Hz deadlines on the run loop's clock: with a real clock the
// loop sleeps to each deadline (late frames do not push the later ones back); with a virtual
// clock each tick moves the clock by exactly frameInterval/60 s and fires at once, so one
// virtual second at interval 2 is exactly 30 ticks. A paused link skips its ticks. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat
{
class RunLoop;
class Timer;

class DisplayLink : public std::enable_shared_from_this<DisplayLink>
{
public:
    using Target = std::function<void(DisplayLink&)>;

    static constexpr int kRefreshRate = 60;

    static std::shared_ptr<DisplayLink> create(Target target);
    ~DisplayLink();

    // Ticks on `loop` in `mode` from one interval from now; a link is on one loop at most.
    void addToRunLoop(RunLoop& loop, std::string_view mode);

    // Refreshes per tick; values below 1 become 1. A change takes effect from the last tick.
    int frameInterval() const { return m_FrameInterval; }
    void setFrameInterval(int interval);

    bool isPaused() const { return m_Paused; }
    void setPaused(bool paused) { m_Paused = paused; }

    // Removes the link from its loop for good; the target is released.
    void invalidate();
    bool isValid() const { return m_Valid; }

    // The clock time (seconds) of the last tick, and the ticks delivered so far.
    double timestamp() const;
    uint64_t tickCount() const { return m_TickCount; }

    explicit DisplayLink(Target target);

private:
    void schedule(int64_t firstFireTicks);
    void tick();

    Target m_Target;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Valid = true;
    RunLoop* m_Loop = nullptr;
    std::string m_Mode;
    std::shared_ptr<Timer> m_Timer;
    int64_t m_LastTickTicks = -1;
    uint64_t m_TickCount = 0;
};
} // namespace plat
