#pragma once
// The engine side of a display's Metal surfaces: the platform layer's surface record makes the
// engine's colour and depth surfaces over its own textures (the drawable's, the target's, the
// MSAA, depth and stencil textures) through these, and scales a target of another size onto the
// drawable at present. Surfaces are updated in place, so the engine's references stay valid.
//
//     RenderSurfaceBase* color = CreateDisplaySurfaceMetal(device, nullptr, true, texture, 640, 360, 1);
//     SetDisplaySurfaceSecondTexture(color, resolveTexture);   // colour: resolve; depth: stencil
//     DestroyDisplaySurfaceMetal(device, color);
//
// The device itself finds them through GfxDeviceMetal::Current() while it is made and runs.

#include <cstdint>

#include "Kits/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;

// A 2-D surface over `texture` of the given size with `samples` clamped to 1..4 (0 counts as 1):
// made when `existing` is null, else updated in place. It keeps its texture identifier (a new
// one from the device when it has none and a texture is given), which then names `texture`; the
// surface holds a reference to the texture, the old one is let go.
RenderSurfaceBase* CreateDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color,
                                             mtl::Texture* texture, int32_t width, int32_t height, int32_t samples);
// Colour: the texture a multisampled surface resolves into; depth: the stencil texture.
void SetDisplaySurfaceSecondTexture(RenderSurfaceBase* surface, mtl::Texture* texture);
// A surface without storage (2-D, one sample): an existing one lets go of its identifier and
// textures and is set up again in place.
RenderSurfaceBase* CreateDisplayPlaceholderMetal(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color,
                                                 int32_t width, int32_t height);
void DestroyDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* surface);
// Draws the source's colour (its resolve texture when it has one) over the whole of the system
// colour surface's texture. False without textures or a command buffer.
bool BlitDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* source, RenderSurfaceBase* systemColor);
// The textures a display surface holds (tests and the device's back buffer).
mtl::Texture* DisplaySurfaceTexture(const RenderSurfaceBase* surface);
mtl::Texture* DisplaySurfaceSecondTexture(const RenderSurfaceBase* surface);
// The blit's pipeline and buffers go (device destruction).
void ReleaseDisplayBlitMetal();
