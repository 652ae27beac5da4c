#include "Runtime/Textures/GraphicsHelper.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace GraphicsHelper
{
namespace
{
ClearCapabilities s_Caps;
ClearQuadFunction* s_ClearQuad = nullptr;
} // namespace

void SetClearCapabilities(const ClearCapabilities& caps)
{
    s_Caps = caps;
}

const ClearCapabilities& GetClearCapabilities()
{
    return s_Caps;
}

void SetClearQuadFunction(ClearQuadFunction* function)
{
    s_ClearQuad = function;
}

void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int32_t level = device.GetActiveMipLevel();
    const int32_t width = std::max(1, device.GetActiveRenderSurfaceWidth() >> level);
    const int32_t height = std::max(1, device.GetActiveRenderSurfaceHeight() >> level);
    const bool wholeSurface =
        viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    if ((!s_Caps.clearsRespectViewport && !wholeSurface) || s_Caps.drawClearAsQuad)
    {
        // Without the built-in clear shader the quad cannot be drawn: nothing is cleared.
        if (s_ClearQuad != nullptr)
            s_ClearQuad(clearFlags & 7u, color);
        return;
    }
    device.Clear(clearFlags, color, depth, stencil);
}
} // namespace GraphicsHelper
