#pragma once
// The one road by which rendering code chooses where the GPU draws: a render texture's surfaces
// or the back buffer become the device's target setup, multisampled textures that stop being
// targets are resolved, the viewport follows the target (or the current camera for the back
// buffer), and the device learns whether to flip the projection. The entry points are
// RenderTexture's statics (SetActive, SetActiveSurfaces, GetActive, GrabPixels ...); this header
// adds the shared step under them. Main thread only.

#include <cstdint>

class RenderTexture;
struct RenderSurfaceBase;
struct RenderTargetSetup;

// Resolves the multisampled textures leaving the target set (unless setup flag 0x20), binds the
// setup, sets the viewport (unless caller flag 0x01) and the projection flip.
void SetRenderTargetsAndViewport(const RenderTargetSetup& setup, RenderTexture* const* textures, uint32_t flags);

// GfxDevice::GrabIntoRenderTexture of the active target into `color`.
void GrabIntoRenderTextureCounted(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                  int32_t width, int32_t height);
