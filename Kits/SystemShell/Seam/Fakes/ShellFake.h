#pragma once
// Recording fake of the shell (ShellFunctions.h) for engine-side tests: link
// quellin_shell_fake. Each call is recorded; queries answer what the test set.
//
//     ShellFakeRecorder().reset();
//     ShellFakeRecorder().setAnswer("QuellinSelectedRenderingAPI", plat::Value::numberWithInt(3));
//     ... engine code ...
//     EXPECT_EQ(ShellFakeRecorder().trace(), "ShellFramerateChangeCallback(30)\n");
//
// Default answers: no request for a device-less run, one display; 0 for the rendering API queries, the screen density
// and the joystick count; the idle timer enabled (the fake keeps what ShellSetIdleTimerEnabled set); the joystick names
// "unknown". A test sets the names with setAnswer("ShellGetJoystickName", array of texts).

#include "Kits/SystemShell/Seam/SeamRecorder.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

plat::SeamRecorder& ShellFakeRecorder();

// What the Metal queries answer (all null by default); the fake does not own them.
struct ShellFakeMetal
{
    mtl::Device* device = nullptr;
    mtl::Bundle* bundle = nullptr;
    mtl::CommandQueue* commandQueue = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};
void SetShellFakeMetal(const ShellFakeMetal& metal);
