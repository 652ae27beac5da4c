// The shell side of the seam (Kits/SystemShell/Seam/ShellFunctions.h): the engine's calls,
// forwarded to the application controller of the running application.
#include "Kits/SystemShell/Seam/ShellFunctions.h"

#include <cstdio>

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/UIKit/Application.h"
#include "Kits/SystemShell/UIKit/Device.h"

void ShellGfxInitedCallback()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->callbackGfxInited();
}

void ShellFramerateChangeCallback(int32_t framesPerSecond)
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->callbackFramerateChange(framesPerSecond);
}

// The main display's system buffers (headless OpenGL ES); the Metal end of frame and external
// displays come with the display manager.
bool ShellInitMainDisplayRendering(uint32_t flags)
{
    QuellinAppController* controller = QuellinAppController::current();
    return controller != nullptr && controller->initMainDisplayRendering(flags);
}

void ShellPresentMainDisplaySurface()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->presentMainDisplaySurface();
}

void ShellEndFrame()
{
}

int32_t QuellinSelectedRenderingAPI()
{
    QuellinAppController* controller = QuellinAppController::current();
    return controller != nullptr ? controller->selectedRenderingAPI() : 0;
}

int32_t ShellGetRenderingValue()
{
    return QuellinSelectedRenderingAPI();
}

bool ShellNoGraphicsDeviceRequested()
{
    return plat::ProcessInfo::hasArgument("gfx-none");
}

// The main display; external displays come with the display manager.
int32_t DisplayManagerDisplayCount()
{
    return 1;
}

void ShellQuitApplication()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->quitApplication();
    else
        plat::Application::shared().terminate(0, false);
}

void ShellUnloadEngine()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->unloadEngine();
}

// No view controllers exist in a windowless run: nothing turns.
void ShellAttemptRotationToDeviceOrientation()
{
}

bool ShellIsIdleTimerEnabled()
{
    return !plat::Application::shared().isIdleTimerDisabled();
}

void ShellSetIdleTimerEnabled(bool enabled)
{
    plat::Application::shared().setIdleTimerDisabled(!enabled);
}

float ShellGetScreenDensity()
{
    return plat::Device::screenDensity();
}

// Game controllers come with the host's input (SDL); none are attached here.
int32_t ShellGetJoystickCount()
{
    return 0;
}

void ShellGetJoystickName(int32_t, char* buffer, int32_t bufferSize)
{
    if (buffer != nullptr && bufferSize > 0)
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", "unknown");
}
