#pragma once
// Application: the native side of the script API's application settings.
//
//     Application::SetTargetFrameRate(30);    // stored, then handed to the shell
//     int32_t fps = GetTargetFrameRate();     // Runtime/Core/Callbacks/PlayerLoopCallbacks.h
//     Application::SetBackgroundLoadingPriority(4);   // loads take up to 50 ms of a frame
//
// Main thread only.

#include <cstdint>

namespace Application
{
// Stores the target frame rate (-1 = no target) and hands the stored value to the shell, which
// changes its display-link interval.
void SetTargetFrameRate(int32_t framesPerSecond);
// The background loading priority (0-4; others count as 1's budget): the preload thread's
// priority, applied at once to a running thread, and the index of the per-frame loading budget.
void SetBackgroundLoadingPriority(int32_t priority);
int32_t GetBackgroundLoadingPriority();
} // namespace Application
