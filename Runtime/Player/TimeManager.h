#pragma once
// TimeManager (stand-in): the four time values the object model reads (GameClock), set by
// whoever drives the frames; the engine start-up installs it as the game clock. The player's own
// time manager (a global game manager at table index 7 that advances these values from the clock)
// takes the place of this header with the same readers.
//
//     TimeManager& time = GetTimeManager();
//     time.SetFrameTime(2.5);  time.SetCurTime(2.5);  time.SetFrameCount(150);
//     double due = time.GetCurTime() + delay;
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameClock.h"

class TimeManager final : public GameClock
{
public:
    // Time of the fixed-step record, in seconds.
    double GetFixedTime() const override { return m_FixedTime; }
    // The frame's game time, in seconds.
    double GetFrameTime() const override { return m_FrameTime; }
    // The time scripts read: the fixed time inside a fixed step, the frame time otherwise.
    double GetCurTime() const override { return m_CurTime; }
    // Frames since start-up.
    int32_t GetFrameCount() const override { return m_FrameCount; }

    void SetFixedTime(double seconds) { m_FixedTime = seconds; }
    void SetFrameTime(double seconds) { m_FrameTime = seconds; }
    void SetCurTime(double seconds) { m_CurTime = seconds; }
    void SetFrameCount(int32_t frameCount) { m_FrameCount = frameCount; }

private:
    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    double m_CurTime = 0.0;
    int32_t m_FrameCount = 0;
};

namespace time_manager_detail
{
inline TimeManager s_TimeManager;
}

inline TimeManager& GetTimeManager()
{
    return time_manager_detail::s_TimeManager;
}
