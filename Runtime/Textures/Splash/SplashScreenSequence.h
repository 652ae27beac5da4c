#pragma once
// The timing of the start-up splash sequence: each logo of the player settings' splash list for
// its duration (at least 2 seconds), or the engine's own logo when the list is empty and it is
// asked for, then a closing phase of 0.5 seconds. The platform layer asks IsSplashScreenDone every
// frame and runs no player-loop frame while it answers no. Nothing here draws the logos.
//
//     if (IsSplashScreenEnabled()) BeginSplashScreen();     // after the graphics start
//     ...
//     if (!IsSplashScreenDone()) return;                    // each frame, before the loop runs
//
// Time comes from an installed clock (the player's monotonic seconds; tests drive their own).
// Main thread only; the sequence runs once per process (ResetSplashScreen starts it over).

#include <cstdint>

class Sprite;

// 0 not started, 1 showing logos, 2 closing, 3 done.
enum SplashScreenState : int32_t
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashClosing = 2,
    kSplashDone = 3,
};

// Seconds of a monotonic clock; null for none (time then stands still at 0).
typedef double SplashClockFunction();
void SetSplashScreenClock(SplashClockFunction* clock);

// The player settings' "m_ShowQuellinSplashScreen" (false without player settings).
bool IsSplashScreenEnabled();
void BeginSplashScreen();
void UpdateSplashScreen();
bool IsSplashScreenDone();
// Makes logo `index` of the settings current; false past the end of the list.
bool ShowSplashLogo(int64_t index);
// The engine logo: the entry's duration (0 without one), at least 2 seconds.
void ShowEngineSplashLogo(const float* entryDuration);

SplashScreenState GetSplashScreenState();
double GetSplashScreenCurrentDuration();
// Back to "not started" (tests, and a player started again in one process).
void ResetSplashScreen();
