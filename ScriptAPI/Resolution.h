#pragma once
// QuellinEngine.Resolution: a screen mode, width and height in pixels and the refresh rate in
// hertz, as Screen.currentResolution reports it.
//
//     Resolution mode = Screen::get_currentResolution();
//     Ref<String> text = mode.ToString();                // "1280 x 720 @ 60Hz"
#include <cstdint>

#include "scriptrt/Object.h"

namespace System
{
class String;
}

namespace QuellinEngine
{
struct Resolution
{
    SCRIPT_STRUCT(Resolution);

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    scriptrt::Ref<System::String> ToString() const;

private:
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;
};
} // namespace QuellinEngine
