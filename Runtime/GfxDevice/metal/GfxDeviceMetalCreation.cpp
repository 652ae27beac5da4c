// The Metal back end's part of the back-end factory: the platform layer registers the display it
// made for Metal rendering, and renderer code 16 makes a device over it.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
MetalDisplay* s_Display = nullptr;
} // namespace

void SetMetalDisplay(MetalDisplay* display)
{
    s_Display = display;
}

MetalDisplay* GetMetalDisplay()
{
    return s_Display;
}

GfxDevice* CreateGfxDeviceMetalForRenderer(int32_t rendererCode)
{
    if (rendererCode != kGfxRendererMetal || s_Display == nullptr)
        return nullptr;
    return CreateGfxDeviceMetal(*s_Display);
}
