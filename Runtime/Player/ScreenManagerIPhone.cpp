#include "Runtime/Player/ScreenManagerIPhone.h"

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
ShellScreenState s_ShellScreenState;

// The idle timer has no adjustable delay on this platform; an enabled one counts as 15 seconds.
constexpr int32_t kIdleTimerSeconds = 15;
constexpr int32_t kRefreshRate = 60;

bool IsPortrait(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

ShellScreenState& GetShellScreenState()
{
    return s_ShellScreenState;
}

void ResetShellScreenState()
{
    s_ShellScreenState = ShellScreenState();
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    s_ShellScreenState.requestedWidth = width;
    s_ShellScreenState.requestedHeight = height;
    MatchRequestedSizeToOrientation(GetTargetOrientation());
}

bool ScreenManagerIPhone::SetResolutionDirect(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = s_ShellScreenState.currentWidth;
    resolution.height = s_ShellScreenState.currentHeight;
    resolution.refreshRate = kRefreshRate;
    return resolution;
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    return ShellIsIdleTimerEnabled() ? kIdleTimerSeconds : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t seconds)
{
    ShellSetIdleTimerEnabled(seconds != -1);
}

int32_t ScreenManagerIPhone::GetWidth() const
{
    return s_ShellScreenState.currentWidth;
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return s_ShellScreenState.currentHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return ShellGetScreenDensity();
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    if (orientation < kPortrait || orientation > kAutoRotation)
    {
        LogErrorMessage(FormatString("Screen orientation %d is not one of 1-5; the request is ignored.", orientation));
        return;
    }
    m_RequestedOrientation = orientation;
    s_ShellScreenState.requestedOrientation = orientation;
    MatchRequestedSizeToOrientation(orientation == kAutoRotation ? s_ShellScreenState.currentOrientation : orientation);
}

int32_t ScreenManagerIPhone::GetScreenOrientation() const
{
    return s_ShellScreenState.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t orientation)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowedOrientation(uint32_t bits, bool allowed)
{
    ScreenManager::SetAllowedOrientation(bits, allowed);
    ShellAttemptRotationToDeviceOrientation();
}

int32_t ScreenManagerIPhone::UpdateSystemScreen(int32_t width, int32_t height, int32_t orientation)
{
    ShellScreenState& state = s_ShellScreenState;
    if (width <= 0 || height <= 0 || orientation < kScreenOrientationUnknown || orientation > kLandscapeRight)
    {
        LogErrorMessage(FormatString("The view reported a screen of %d x %d in orientation %d; the report is ignored.",
                                     width, height, orientation));
        return state.currentOrientation;
    }
    state.systemWidth = width;
    state.systemHeight = height;
    state.currentOrientation = orientation;
    if (orientation == kScreenOrientationUnknown)
        return kScreenOrientationUnknown;

    // The surface's shape wins over what the view says it shows.
    if (height < width && IsPortrait(orientation))
        state.currentOrientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        state.currentOrientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;

    MatchRequestedSizeToOrientation(state.currentOrientation);
    // An explicit request counts as fulfilled once the system reports a size.
    if (state.requestedOrientation != kAutoRotation)
        state.requestedOrientation = state.currentOrientation;
    state.currentWidth = state.requestedWidth > 0 ? state.requestedWidth : state.systemWidth;
    state.currentHeight = state.requestedHeight > 0 ? state.requestedHeight : state.systemHeight;
    return state.currentOrientation;
}

void ScreenManagerIPhone::SetCurrentScreenSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
    {
        LogErrorMessage(
            FormatString("A rendering surface of %d x %d cannot be the screen; the size is ignored.", width, height));
        return;
    }
    s_ShellScreenState.currentWidth = width;
    s_ShellScreenState.currentHeight = height;
    // Cameras whose aspect follows the screen take the new surface's shape at once, not at the
    // next change of their own.
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->ResetAspects();
}

int32_t ScreenManagerIPhone::GetTargetOrientation() const
{
    return s_ShellScreenState.requestedOrientation == kAutoRotation ? s_ShellScreenState.currentOrientation
                                                                    : s_ShellScreenState.requestedOrientation;
}

bool ScreenManagerIPhone::IsAutorotationRequested() const
{
    return s_ShellScreenState.requestedOrientation == kAutoRotation;
}

void ScreenManagerIPhone::GetTargetResolution(int32_t* width, int32_t* height) const
{
    const ShellScreenState& state = s_ShellScreenState;
    *width = state.requestedWidth > 0 ? state.requestedWidth : state.currentWidth;
    *height = state.requestedHeight > 0 ? state.requestedHeight : state.currentHeight;
}

void ScreenManagerIPhone::MatchRequestedSizeToOrientation(int32_t orientation)
{
    ShellScreenState& state = s_ShellScreenState;
    if (state.requestedWidth <= 0 || state.requestedHeight <= 0)
        return;
    if ((IsPortrait(orientation) && state.requestedHeight < state.requestedWidth) ||
        (IsLandscape(orientation) && state.requestedWidth < state.requestedHeight))
    {
        const int32_t width = state.requestedWidth;
        state.requestedWidth = state.requestedHeight;
        state.requestedHeight = width;
    }
}
