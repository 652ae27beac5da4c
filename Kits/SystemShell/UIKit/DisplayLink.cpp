#include "Kits/SystemShell/UIKit/DisplayLink.h"

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

namespace plat
{
namespace
{
constexpr int64_t kRefreshTicks = Clock::kTicksPerSecond / DisplayLink::kRefreshRate;
} // namespace

std::shared_ptr<DisplayLink> DisplayLink::create(Target target)
{
    return std::make_shared<DisplayLink>(std::move(target));
}

DisplayLink::DisplayLink(Target target) : m_Target(std::move(target))
{
}

DisplayLink::~DisplayLink()
{
    if (m_Timer)
        m_Timer->invalidate();
}

void DisplayLink::addToRunLoop(RunLoop& loop, std::string_view mode)
{
    if (!m_Valid || m_Loop != nullptr)
        return;
    m_Loop = &loop;
    m_Mode = std::string(mode);
    schedule(loop.clock().nowTicks() + m_FrameInterval * kRefreshTicks);
}

void DisplayLink::setFrameInterval(int interval)
{
    if (interval < 1)
        interval = 1;
    if (interval == m_FrameInterval)
        return;
    m_FrameInterval = interval;
    if (m_Loop == nullptr || !m_Valid)
        return;
    const int64_t from = m_LastTickTicks >= 0 ? m_LastTickTicks : m_Loop->clock().nowTicks();
    int64_t next = from + m_FrameInterval * kRefreshTicks;
    // Never schedule into the past: the next refresh boundary after now.
    const int64_t now = m_Loop->clock().nowTicks();
    if (next <= now)
        next = now + kRefreshTicks - (now - from) % kRefreshTicks;
    schedule(next);
}

void DisplayLink::schedule(int64_t firstFireTicks)
{
    if (m_Timer)
        m_Timer->invalidate();
    std::weak_ptr<DisplayLink> self = weak_from_this();
    m_Timer = Timer::createWithTicks(m_FrameInterval * kRefreshTicks, true, [self](Timer&) {
        if (std::shared_ptr<DisplayLink> link = self.lock())
            link->tick();
    });
    m_Timer->setFireTicks(firstFireTicks);
    m_Loop->addTimer(m_Timer, m_Mode);
}

void DisplayLink::tick()
{
    if (!m_Valid || m_Loop == nullptr)
        return;
    m_LastTickTicks = m_Timer ? m_Timer->fireTicks() - m_Timer->intervalTicks() : m_Loop->clock().nowTicks();
    if (m_Paused)
        return;
    ++m_TickCount;
    // The target may invalidate the link or drop the last owner of it: the timer's block, the
    // only caller, holds the link alive for the call.
    if (m_Target)
        m_Target(*this);
}

void DisplayLink::invalidate()
{
    m_Valid = false;
    if (m_Timer)
        m_Timer->invalidate();
    m_Timer.reset();
    m_Target = nullptr;
    m_Loop = nullptr;
}

double DisplayLink::timestamp() const
{
    return m_LastTickTicks >= 0 ? Clock::ticksToSeconds(m_LastTickTicks) : 0.0;
}
} // namespace plat
