#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"

#include <string>

plat::SeamRecorder& ShellFakeRecorder()
{
    static plat::SeamRecorder s_Recorder;
    return s_Recorder;
}

void ShellGfxInitedCallback()
{
    ShellFakeRecorder().record("ShellGfxInitedCallback");
}

void ShellFramerateChangeCallback(int32_t framesPerSecond)
{
    ShellFakeRecorder().record("ShellFramerateChangeCallback", std::to_string(framesPerSecond));
}

void ShellInitMainDisplayRendering()
{
    ShellFakeRecorder().record("ShellInitMainDisplayRendering");
}

void ShellEndFrame()
{
    ShellFakeRecorder().record("ShellEndFrame");
}

int32_t QuellinSelectedRenderingAPI()
{
    ShellFakeRecorder().record("QuellinSelectedRenderingAPI");
    return ShellFakeRecorder().answer("QuellinSelectedRenderingAPI", plat::Value::numberWithInt(0)).intValue();
}

int32_t ShellGetRenderingValue()
{
    ShellFakeRecorder().record("ShellGetRenderingValue");
    return ShellFakeRecorder().answer("ShellGetRenderingValue", plat::Value::numberWithInt(0)).intValue();
}
