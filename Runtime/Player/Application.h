#pragma once
// Application: the native side of the script API's application settings.
//
//     Application::SetTargetFrameRate(30);    // stored, then handed to the shell
//     int32_t fps = GetTargetFrameRate();     // Runtime/Core/Callbacks/PlayerLoopCallbacks.h
//     Application::SetBackgroundLoadingPriority(4);   // loads take up to 50 ms of a frame
//     Application::SetRunInBackground(true);  // a paused player resumes
//
// The settings reach the shell and the player's pause through the shell link, which the engine
// start-up installs from its options: the native entry points fill it with the shell's functions,
// while a program without a shell (tests, tools, benchmarks) leaves it empty and the settings are
// only stored. So the script API's setters can be registered in every program that links the
// player library, with or without a shell. Main thread only.

#include <cstdint>

// What the settings hand on beyond storing themselves; a null member is skipped.
struct ApplicationShellLink
{
    // The shell's display link takes the new target (frames per second, -1 = no target).
    void (*framerateChanged)(int32_t framesPerSecond) = nullptr;
    // Leaves the player's pause (with the pause notifications), once running in the background
    // is turned on.
    void (*resumePlayer)() = nullptr;
};

namespace Application
{
// Stores the target frame rate (-1 = no target) and hands the stored value to the shell, which
// changes its display-link interval.
void SetTargetFrameRate(int32_t framesPerSecond);
// The background loading priority (0-4; others count as 1's budget): the preload thread's
// priority, applied at once to a running thread, and the index of the per-frame loading budget.
void SetBackgroundLoadingPriority(int32_t priority);
int32_t GetBackgroundLoadingPriority();
// The player setting "runInBackground" (nothing without player settings); turning it on resumes
// a paused player.
void SetRunInBackground(bool value);

// The status the process ends with once a quit asked for by a script is done: 0 unless the script
// asked for another (Application.Quit(2) after a start-up choice the game cannot follow).
void SetQuitStatus(int32_t status);
int32_t GetQuitStatus();

// The link the settings use; the engine start-up installs it and empties it at the stop.
void SetShellLink(const ApplicationShellLink& link);
const ApplicationShellLink& GetShellLink();
} // namespace Application
// False without player settings.
bool GetRunInBackground();
