#pragma once
// GameClock: the time values the object model reads (delayed calls are due by them). The
// player's time manager keeps them and is installed at start-up (Runtime/Player/EngineStartup.h);
// until then, and after SetGameClock(nullptr), every value is 0.
//
//     const GameClock& clock = GetGameClock();
//     double due = clock.GetCurTime() + delaySeconds;
//
// Main thread only.

#include <cstdint>

class GameClock
{
public:
    virtual ~GameClock() {}
    // Time of the fixed-step record, in seconds.
    virtual double GetFixedTime() const = 0;
    // The frame's game time, in seconds.
    virtual double GetFrameTime() const = 0;
    // The time scripts read: the fixed time inside a fixed step, the frame time otherwise.
    virtual double GetCurTime() const = 0;
    // Frames since start-up.
    virtual int32_t GetFrameCount() const = 0;
    // The frame's time step as scripts read it outside the fixed step, in seconds (0 when stopped).
    virtual float GetDeltaTime() const { return 0.0f; }
    // The same step before the time scale (the real time the frame took, as the clock caps it).
    virtual float GetUnscaledDeltaTime() const { return GetDeltaTime(); }
};

// Installs the clock (the caller keeps it alive); null restores the stopped clock.
void SetGameClock(const GameClock* clock);
const GameClock& GetGameClock();
