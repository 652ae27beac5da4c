#include "Classes/HeadlessShell.h"

#include <cstdio>

#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

namespace
{
bool s_QuitRequested = false;
bool s_IdleTimerEnabled = true;
} // namespace

bool HeadlessShellQuitRequested()
{
    return s_QuitRequested;
}

// Nothing to prepare: there is no view and no surface.
void ShellGfxInitedCallback()
{
}
// Frames are paced by the program's loop, not by a display link.
void ShellFramerateChangeCallback(int32_t)
{
}
void ShellInitMainDisplayRendering()
{
}
void ShellEndFrame()
{
}

// No rendering API is selected: there is no back end to run one.
int32_t QuellinSelectedRenderingAPI()
{
    return 0;
}

int32_t ShellGetRenderingValue()
{
    return 0;
}

bool ShellNoGraphicsDeviceRequested()
{
    return plat::ProcessInfo::hasArgument("gfx-none");
}

int32_t DisplayManagerDisplayCount()
{
    return 1;
}

// No quit handler is set: the program's loop ends and the process exits with status 0.
void ShellQuitApplication()
{
    s_QuitRequested = true;
}

void ShellUnloadEngine()
{
    s_QuitRequested = true;
}

void ShellAttemptRotationToDeviceOrientation()
{
}

bool ShellIsIdleTimerEnabled()
{
    return s_IdleTimerEnabled;
}

void ShellSetIdleTimerEnabled(bool enabled)
{
    s_IdleTimerEnabled = enabled;
}

// The device model is not known.
float ShellGetScreenDensity()
{
    return 0.0f;
}

int32_t ShellGetJoystickCount()
{
    return 0;
}

void ShellGetJoystickName(int32_t, char* buffer, int32_t bufferSize)
{
    if (buffer != nullptr && bufferSize > 0)
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", "unknown");
}
