#include "Runtime/Player/DisplayBindings.h"

#include <cstdint>

#include "Runtime/Player/DisplayList.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
DisplaySizeQuery* s_SystemSize = nullptr;
DisplaySizeQuery* s_RenderingSize = nullptr;
DisplayRenderingRecord s_Records[kMaxDisplayRecords];

void Display_GetSystemExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (s_SystemSize != nullptr)
        s_SystemSize(reinterpret_cast<const void*>(handle), &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void Display_GetRenderingExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (s_RenderingSize != nullptr)
        s_RenderingSize(reinterpret_cast<const void*>(handle), &w, &h);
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

void SetDisplaySizeQueries(DisplaySizeQuery* system, DisplaySizeQuery* rendering)
{
    s_SystemSize = system;
    s_RenderingSize = rendering;
}

void RegisterDisplayInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Display::GetSystemExtImpl", &Display_GetSystemExtImpl);
    RegisterInternalCall("QuellinEngine.Display::GetRenderingExtImpl", &Display_GetRenderingExtImpl);
    RegisterInternalCall("QuellinEngine.Display::RelativeMouseAtImpl", &Display_RelativeMouseAtImpl);
}

const DisplayRenderingRecord* GetDisplayRenderingSize(int32_t index)
{
    if (index < 0 || index >= kMaxDisplayRecords || index >= GetDisplayCount())
        return nullptr;
    DisplayRenderingRecord& record = s_Records[index];
    record = DisplayRenderingRecord{};
    record.handle = GetDisplayHandle(index);
    if (s_RenderingSize != nullptr)
        s_RenderingSize(record.handle, &record.renderingWidth, &record.renderingHeight);
    if (s_SystemSize != nullptr)
        s_SystemSize(record.handle, &record.systemWidth, &record.systemHeight);
    return &record;
}
