#pragma once
// The player settings the application shell reads through the seam
// (Kits/SystemShell/Seam/EngineEntryPoints.h): the background behaviour, the target frame rate
// for the display link, the accelerometer frequency and whether the system rotates the views.
//
//     const int32_t fps = ShellTargetFrameRate();     // 30 for the default target (-1)
//
// Main thread. Without player settings each answers its default.

#include <cstdint>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"

// "useOSAutorotation"; true without settings.
bool ShellUseOSAutorotation();
// "accelerometerFrequency" (samples per second; 0 turns the accelerometer off); 60 without settings.
int32_t ShellAccelerometerFrequency();
// The target frame rate clamped to what a display link can run: below 1 gives 30, above 60 gives 60.
int32_t ClampDisplayLinkFrameRate(int32_t framesPerSecond);
