// The shell side of the seam (Kits/SystemShell/Seam/ShellFunctions.h): the engine's calls,
// forwarded to the application controller of the running application.
#include "Kits/SystemShell/Seam/ShellFunctions.h"

#include <cstdio>

#include "Classes/AssetCatalogFileSystemHandler.h"
#include "Classes/DisplayManager.h"
#include "Classes/FullScreenVideo.h"
#include "Classes/QuellinAppController.h"
#include "Classes/QuellinView.h"
#include "Classes/QuellinViewControllers.h"
#include "Classes/Sensors.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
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
    if (DisplayManager::Exists())
        DisplayManager::Instance().endFrameRendering();
}

void ShellPresentCallback()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->callbackPresent();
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

// A windowless run drives the main display alone.
int32_t DisplayManagerDisplayCount()
{
    return DisplayManager::Exists() ? int32_t(DisplayManager::Instance().displayCount()) : 1;
}

void ShellDisplaySystemSize(const void* screenHandle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    DisplaySystemSize(screenHandle, w, h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void ShellDisplayRenderingSize(const void* screenHandle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    DisplayRenderingSize(screenHandle, w, h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void ShellQuitApplication()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->quitApplication();
    else
        plat::Application::shared().terminate(QuellinQuitStatus(), false);
}

void ShellUnloadEngine()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->unloadEngine();
}

// A windowless run has no view controllers: nothing turns.
void ShellAttemptRotationToDeviceOrientation()
{
    AttemptRotationToDeviceOrientation();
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

// Game controllers: Classes/Sensors.cpp.

void ShellPlayFullScreenVideo(const char* path, uint32_t argb, int32_t controls, int32_t scaling, bool cancelOnTouch,
                              int32_t kind)
{
    PlayFullScreenVideo(path ? path : "", argb, controls, scaling, cancelOnTouch, kind);
}

void ShellStopFullScreenVideo(int32_t kind)
{
    if (kind == 1)
        AVKitVideoPlaybackStop();
    else
        MPVideoPlaybackStop();
}

void ShellUnmountAssetCatalog()
{
    DestroyAssetCatalogHandler();
}

void ShellEndOrientationNotifications()
{
    plat::Device::endGeneratingDeviceOrientationNotifications();
}

bool SupportsGyroscope()
{
    return ShellControllerGyroscopeAttached();
}

bool ShellMultipleTouchEnabled()
{
    QuellinAppController* controller = QuellinAppController::current();
    // Without a view the touches are the input script's and the mouse's: several at once.
    if (controller == nullptr || !controller->quellinView())
        return true;
    return controller->quellinView()->isMultipleTouchEnabled();
}
