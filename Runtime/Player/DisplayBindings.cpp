#include "Runtime/Player/DisplayBindings.h"

#include <cstdint>

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
void Display_GetSystemExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    ShellDisplaySystemSize(reinterpret_cast<const void*>(handle), &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void Display_GetRenderingExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    ShellDisplayRenderingSize(reinterpret_cast<const void*>(handle), &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    if (rx != nullptr)
        *rx = 0;
    if (ry != nullptr)
        *ry = 0;
    return 0;
}
} // namespace

void RegisterDisplayInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Display::GetSystemExtImpl", &Display_GetSystemExtImpl);
    RegisterInternalCall("QuellinEngine.Display::GetRenderingExtImpl", &Display_GetRenderingExtImpl);
    RegisterInternalCall("QuellinEngine.Display::RelativeMouseAtImpl", &Display_RelativeMouseAtImpl);
}
