#include "ScriptAPI/Screen.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Resolution Screen::get_currentResolution()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_currentResolution()", Resolution())();
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    SCRIPT_ICALL("QuellinEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
                 void(int32_t, int32_t, bool, int32_t))
    (width, height, fullscreen, preferredRefreshRate);
}

int32_t Screen::get_width()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_width()", int32_t())();
}

int32_t Screen::get_height()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_height()", int32_t())();
}

float Screen::get_dpi()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_dpi()", float())();
}

bool Screen::get_fullScreen()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_fullScreen()", bool())();
}

void Screen::set_fullScreen(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Screen::set_fullScreen(System.Boolean)", void(bool))(value);
}

int32_t Screen::get_orientation()
{
    return SCRIPT_ICALL("QuellinEngine.Screen::get_orientation()", int32_t())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Screen, "QuellinEngine", SCRIPT_PROPERTY(currentResolution),
               SCRIPT_METHOD_SIG(SetResolution, void(int32_t, int32_t, bool, int32_t)), SCRIPT_PROPERTY(width),
               SCRIPT_PROPERTY(height), SCRIPT_PROPERTY(dpi), SCRIPT_PROPERTY(fullScreen),
               SCRIPT_PROPERTY(orientation));
