#pragma once
// Application: the native side of the script API's application settings.
//
//     Application::SetTargetFrameRate(30);    // stored, then handed to the shell
//     int32_t fps = GetTargetFrameRate();     // Runtime/Core/Callbacks/PlayerLoopCallbacks.h
//
// Main thread only.

#include <cstdint>

namespace Application
{
// Stores the target frame rate (-1 = no target) and hands the stored value to the shell, which
// changes its display-link interval.
void SetTargetFrameRate(int32_t framesPerSecond);
} // namespace Application
