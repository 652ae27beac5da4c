#pragma once
// QuellinEngine.Screen: the size, resolution, density, full-screen flag and orientation of the
// screen. Changes are requests the screen manager applies at the end of the frame.
//
//     int32_t w = Screen::get_width();
//     Screen::SetResolution(1280, 720, false);      // any refresh rate
//     Screen::set_fullScreen(true);                 // twice in a frame is one request
#include <cstdint>

#include "ScriptAPI/Resolution.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Screen : public System::Object
{
    SCRIPT_CLASS(Screen, System::Object);

public:
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    static void SetResolution(int32_t width, int32_t height, bool fullscreen)
    {
        SetResolution(width, height, fullscreen, 0);
    }
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    static void set_fullScreen(bool value);
    // The screen orientation value (1 portrait, 2 upside down, 3 landscape left, 4 landscape right).
    static int32_t get_orientation();
};
} // namespace QuellinEngine
