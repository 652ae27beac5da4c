#pragma once
// ScreenManagerIPhone: the screen manager of this platform, and ShellScreenState, the small record
// it shares with the application shell. A resolution or orientation request never changes the
// screen here: it is recorded in the shell screen state, and the shell's view and application
// controller act on it at their next per-frame check, reporting back the drawable size and the
// interface orientation they ended with.
//
//     ScreenManagerIPhone screen;                          // start-up: SetScreenManager(&screen)
//     screen.RequestOrientation(kLandscapeLeft);           // the target orientation is now 3
//     screen.RequestResolution(1536, 2048, 0, -1);         // stored as 2048 x 1536 for landscape
//     // the shell, each frame:
//     int32_t o = screen.UpdateSystemScreen(2048, 1536, kLandscapeLeft);   // view's report
//     screen.SetCurrentScreenSize(2048, 1536);             // a new surface of that size
//
// Services of the shell (the rotation attempt, the idle timer, the screen density) go through the
// seam (Kits/SystemShell/Seam/ShellFunctions.h). Main thread only.

#include <cstdint>

#include "Runtime/Player/ScreenManager.h"

// The screen state shared by the shell and the screen manager. Requested sizes of 0 or less mean
// none; a requested orientation of 5 means follow the device.
struct ShellScreenState
{
    int32_t systemWidth = 0; // the drawable size in pixels the view last reported
    int32_t systemHeight = 0;
    int32_t currentWidth = 0; // the engine's screen size
    int32_t currentHeight = 0;
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t currentOrientation = kScreenOrientationUnknown;
    int32_t requestedOrientation = kScreenOrientationUnknown;
};

// The one record (static storage).
ShellScreenState& GetShellScreenState();
// Back to the values above (a new process's state).
void ResetShellScreenState();

class ScreenManagerIPhone : public ScreenManager
{
public:
    // The base's request, then the size into the shell state, matched to the target orientation.
    void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
    // The shell rebuilds the surface from the target size itself: nothing to do, true.
    bool SetResolutionDirect(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
    // The current size, refresh 60.
    ScreenResolution GetCurrentResolution() const override;
    // 15 while the system idle timer is enabled, -1 while it is disabled.
    int32_t GetSleepTimeout() const override;
    // -1 disables the idle timer (the device never sleeps); any other value enables it.
    void SetSleepTimeout(int32_t seconds) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // The device model's density (dots per inch) as the shell knows it.
    float GetDPI() const override;
    // Stores the request here and in the shell state; the requested size is matched to it (to
    // the current orientation for 5).
    void RequestOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() const override;
    // The shell owns the orientation: prints a warning to the console and changes nothing.
    void SetScreenOrientation(int32_t orientation) override;
    // The base's mask change, then the shell is asked to rotate at once if it may.
    void SetAllowedOrientation(uint32_t bits, bool allowed) override;

    // ---- What the shell reaches through its entry points ----------------------------------------
    // The view's drawable size in pixels and content orientation (0-4). A landscape-shaped size
    // with a portrait orientation (or the reverse) is recorded as the matching orientation; an
    // explicit orientation request counts as fulfilled; the current size follows the requested
    // size where one is set, else the system size. Returns the orientation the view records as its
    // own. Orientation 0 records the size and orientation and changes nothing else; sizes of 0 or
    // less and orientations outside 0-4 change nothing (an error is logged) and return the
    // current orientation.
    int32_t UpdateSystemScreen(int32_t width, int32_t height, int32_t orientation);
    // The size of a freshly created rendering surface (sizes of 0 or less are refused).
    void SetCurrentScreenSize(int32_t width, int32_t height);
    // The requested orientation, or the current one while automatic rotation is requested.
    int32_t GetTargetOrientation() const;
    bool IsAutorotationRequested() const;
    // The surface size the shell should have: each requested dimension where positive, else the
    // current one.
    void GetTargetResolution(int32_t* width, int32_t* height) const;
    // Swaps the requested size when its shape disagrees with the orientation: portrait
    // orientations get a size no wider than tall, landscape ones no taller than wide. Only when
    // both requested dimensions are positive.
    void MatchRequestedSizeToOrientation(int32_t orientation);
};
