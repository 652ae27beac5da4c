// Internal calls of QuellinEngine.Screen: the screen's size, resolution, density, full-screen flag
// and orientation, read from the screen manager, and the requests that change them at the end of
// the frame; and of QuellinEngine.Cursor, the pointer's visibility and lock. Without a screen
// manager the getters answer zeros (the cursor: shown, not locked) and the setters do nothing.
#include "Runtime/Player/ScreenBindings.h"

#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
// The script side's Resolution record: width, height, refresh rate, returned by value.
struct ScriptResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

ScriptResolution Screen_get_currentResolution()
{
    ScriptResolution result = {0, 0, 0};
    if (ScreenManager* screen = GetScreenManager())
    {
        const ScreenResolution current = screen->GetCurrentResolution();
        result = {current.width, current.height, current.refreshRate};
    }
    return result;
}

void Screen_SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestResolution(width, height, fullScreen ? 1 : 0, preferredRefreshRate);
}

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

bool Screen_get_fullScreen()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->GetIsFullScreen();
}

// Compared with what is pending (else what is current), so setting the same value twice in a
// frame records one request, and setting the current value records none.
void Screen_set_fullScreen(bool fullScreen)
{
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return;
    const int32_t pending = screen->GetRequestedFullScreen();
    const bool current = pending >= 0 ? pending == 1 : screen->GetIsFullScreen();
    if (fullScreen != current)
        screen->RequestFullScreen(fullScreen);
}

int32_t Screen_get_orientation()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetScreenOrientation() : kScreenOrientationUnknown;
}

void Register_Screen_get_currentResolution()
{
    RegisterInternalCall("QuellinEngine.Screen::get_currentResolution", &Screen_get_currentResolution);
}
void Register_Screen_SetResolution()
{
    RegisterInternalCall("QuellinEngine.Screen::SetResolution", &Screen_SetResolution);
}
void Register_Screen_get_width()
{
    RegisterInternalCall("QuellinEngine.Screen::get_width", &Screen_get_width);
}
void Register_Screen_get_height()
{
    RegisterInternalCall("QuellinEngine.Screen::get_height", &Screen_get_height);
}
void Register_Screen_get_dpi()
{
    RegisterInternalCall("QuellinEngine.Screen::get_dpi", &Screen_get_dpi);
}
void Register_Screen_get_fullScreen()
{
    RegisterInternalCall("QuellinEngine.Screen::get_fullScreen", &Screen_get_fullScreen);
}
void Register_Screen_set_fullScreen()
{
    RegisterInternalCall("QuellinEngine.Screen::set_fullScreen", &Screen_set_fullScreen);
}
void Register_Screen_get_orientation()
{
    RegisterInternalCall("QuellinEngine.Screen::get_orientation", &Screen_get_orientation);
}

// QuellinEngine.Cursor: the screen manager's pointer visibility and lock.
bool Cursor_get_visible()
{
    ScreenManager* screen = GetScreenManager();
    return screen == nullptr || screen->GetShowCursor();
}
void Cursor_set_visible(bool value)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetShowCursor(value);
}
int32_t Cursor_get_lockState()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetCursorLockMode() : 0;
}
void Cursor_set_lockState(int32_t mode)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetCursorLockMode(mode);
}
} // namespace

void RegisterScreenInternalCalls()
{
    Register_Screen_get_currentResolution();
    Register_Screen_SetResolution();
    Register_Screen_get_width();
    Register_Screen_get_height();
    Register_Screen_get_dpi();
    Register_Screen_get_fullScreen();
    Register_Screen_set_fullScreen();
    Register_Screen_get_orientation();
    RegisterInternalCall("QuellinEngine.Cursor::get_visible", &Cursor_get_visible);
    RegisterInternalCall("QuellinEngine.Cursor::set_visible", &Cursor_set_visible);
    RegisterInternalCall("QuellinEngine.Cursor::get_lockState", &Cursor_get_lockState);
    RegisterInternalCall("QuellinEngine.Cursor::set_lockState", &Cursor_set_lockState);
}
