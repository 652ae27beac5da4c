#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
constinit GfxDeviceCallbacks s_Callbacks;
}

GfxDeviceCallbacks& GetGfxDeviceCallbacks()
{
    return s_Callbacks;
}
