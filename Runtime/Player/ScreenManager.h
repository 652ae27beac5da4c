#pragma once
// ScreenManager: the one answer, for the whole engine, to how large the screen is, which way it is
// turned, whether the application is focused and what the cursor does. A platform-neutral base
// with one platform subclass, ScreenManagerIPhone (ScreenManagerIPhone.h), whose resolution and
// orientation requests are recorded for the shell to act on at its next per-frame check. Exactly
// one instance exists, installed at start-up and reached through GetScreenManager.
//
//     ScreenManager* screen = GetScreenManager();          // null before start-up installs one
//     screen->RequestResolution(1280, 720, 0, -1);         // pending until the frame's end
//     screen->ApplyRequestedResolution();                  // player loop: true when one was pending
//     int32_t width = screen->GetWidth();
//
// Orientations, engine-wide: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 automatic rotation. The allowed mask has bit (o - 1) for orientation o.
// Main thread only.

#include <cstdint>
#include <vector>

class Object;

enum ScreenOrientation : int32_t
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four requested values (-1: none; full-screen 0 windowed, 1 full-screen).
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Once per frame: with anything pending, SetResolutionDirect with the requested values (the
    // current ones where none was requested), the requests cleared, true. False, nothing called,
    // when nothing is pending.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionDirect(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Called with each display index before that display renders, then with 0.
    virtual void SetCurrentDisplay(int32_t displayIndex) {}
    virtual std::vector<ScreenResolution> GetResolutions() const;
    // Width and height, refresh 0.
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual int32_t GetCursorLockMode() const { return 0; }
    virtual void SetCursorLockMode(int32_t mode) {}
    // Seconds before the device sleeps; -1 never.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t seconds) {}
    virtual bool GetIsFocused() const { return m_Focused; }
    // Stores the focus and refreshes the cursor's visibility from the lock mode, keeping the
    // cursor-visible field as it was.
    virtual void SetIsFocused(bool focused);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Requests what is current (the requested values where pending): the surface is rebuilt.
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    // Stores the request (1-5; anything else is refused with an error).
    virtual void RequestOrientation(int32_t orientation);
    virtual int32_t GetScreenOrientation() const { return m_CurrentOrientation; }
    virtual void SetScreenOrientation(int32_t orientation);
    // Sets (allowed) or clears the mask bits.
    virtual void SetAllowedOrientation(uint32_t bits, bool allowed);

    // When cleared, the cursor lock mode goes back to 0.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // The script API's full-screen setter: stores the requested value only.
    void RequestFullScreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t GetAllowedOrientations() const { return m_AllowedOrientations; }
    // Bit (o - 1) of the allowed mask; false for orientations outside 1-32.
    bool IsOrientationAllowed(int32_t orientation) const;

    // The start-up orientation (run once the engine is up without graphics): the allowed mask
    // from the player settings' four auto-rotation flags, then the default orientation requested.
    // Without player settings nothing changes.
    void ApplyStartupOrientationFromPlayerSettings();
    // The player settings' auto-rotation flags read by index 0-3 (portrait, portrait upside down,
    // landscape right, landscape left) set or clear mask bits 1, 2, 8 and 4; each change is passed
    // to SetAllowedOrientation.
    void SetAllowedOrientationsFromPlayerSettings();
    // Setting 0 requests 1, 1 requests 2, 2 requests 4, 3 requests 3, 4 requests automatic
    // rotation (5); any other value requests nothing.
    void RequestDefaultOrientation(int32_t defaultScreenOrientation);

    // The texture the engine renders into when it renders at a size other than the screen's:
    // made on first demand (CreateLowerResBlitTexture: hidden, never saved), the same object
    // afterwards. Null while the "Texture" class is not registered.
    Object* GetLowerResBlitTexture();

protected:
    struct ScreenResolutionRequest
    {
        int32_t width;
        int32_t height;
        int32_t fullScreen;
        int32_t refreshRate;
    };
    // The pending request, each part not asked for taken from the current screen.
    ScreenResolutionRequest PendingOrCurrentResolution() const;

    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_CursorVisible = true;
    bool m_AllowCursorLock = true;
    bool m_Focused = false;
    bool m_FullScreen = false;
    uint32_t m_AllowedOrientations = 0;
    int32_t m_CurrentOrientation = kPortrait;
    int32_t m_RequestedOrientation = kScreenOrientationUnknown;
    int32_t m_LowerResBlitTextureID = 0;
};

// The installed instance; null before start-up installs one.
ScreenManager* GetScreenManager();
// Installs the instance (the caller owns it; null uninstalls). The start-up installs the
// platform's; tests install their own.
void SetScreenManager(ScreenManager* manager);
