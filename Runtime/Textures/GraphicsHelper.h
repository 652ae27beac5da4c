#pragma once
// GraphicsHelper: small device-level operations several subsystems share. Clear works for partial
// viewports: a device clear when the device's clears respect the viewport (or the viewport covers
// the active surface), otherwise a clear quad drawn with the built-in clear shader.
//
//     const float red[4] = {1, 0, 0, 1};
//     GraphicsHelper::Clear(kGfxClearAll, red, 1.0f, 0);
//
// Main thread only.

#include <cstdint>

namespace GraphicsHelper
{
// flags: bit 0 colour, bit 1 depth, bit 2 stencil.
void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil);

// What the device tells the clear about itself. OpenGL ES clears honour the scissor rectangle the
// callers set around a partial clear, so they respect the viewport by default.
struct ClearCapabilities
{
    bool clearsRespectViewport = true;
    bool drawClearAsQuad = false;
};
void SetClearCapabilities(const ClearCapabilities& caps);
const ClearCapabilities& GetClearCapabilities();

// Draws the clear quad: installed by the shader side when the built-in clear shader exists.
// Without it a clear that needs a quad does nothing.
typedef void ClearQuadFunction(uint32_t clearFlags, const float color[4]);
void SetClearQuadFunction(ClearQuadFunction* function);
} // namespace GraphicsHelper
