#pragma once
// RenderFrame: draws one frame of the player. The device is checked (and given the chance to
// recover) first; then the back buffer's frame begins once, display 0 is drawn (its overlay
// hooks 103 and 104, the latter with sRGB writing off), and the frame's geometry work is closed.
// The player loop calls it from its render phase without presenting; ending and presenting is a
// later phase (PresentFrameStep).
//
//     RenderFrame(false);                    // phase 80
//     GetGfxDevice().EndFrame();             // phase 84
//     PresentFrameStep();
//
// Cameras render only once a render manager exists (the camera class is registered): the
// off-screen cameras before the displays, each display's cameras before its hooks. The device
// steps always run. Render hooks
// 103 and 104 take the display index: the table's entries take no argument, so the hook reads it
// with GetRenderHookDisplayIndex while it runs. Main thread only; nothing without a device.

#include <cstdint>

void RenderFrame(bool presentNow);

// Hook 99, then hook 100 (camera rendering and screen capture).
void InvokeCanvasRenderCallbacks();
// Hook 102, then hook 101.
void InvokeCaptureRenderHooks();
// Hook 103 or 104 for the display.
void InvokeCaptureRenderHookBefore(int32_t displayIndex);
void InvokeCaptureRenderHookAfter(int32_t displayIndex);
// The display index hooks 103 and 104 are called for (0 outside them).
int32_t GetRenderHookDisplayIndex();

// Projection no longer inverted, then the device presents.
void PresentFrameStep();

// How many displays the shell has; read again after each display. Null restores the answer 1
// (the main display alone); the player installs the shell's query.
typedef int32_t DisplayCountFunction();
void SetDisplayCountFunction(DisplayCountFunction* function);
