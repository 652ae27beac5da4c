#pragma once
// The rendering-surface record of a display drawn with Metal, and its Metal steps. The layer is
// the view's Metal layer (the recording kit's); the record makes its own command queue, keeps
// the drawable of the current frame, the target colour texture (rendering size, when it differs
// from the drawable or lives in a texture cache), an MSAA texture, depth and stencil textures,
// and the four engine surfaces the device renders through.
//
//     InitRenderingMTL();                                   // once: MSAA counts as supported
//     QuellinDisplaySurfaceMTL surface = {};
//     InitSurfaceMTL(surface, layer, device);               // retains both, makes the queue
//     layer->setDrawableSize(640, 360);                     // the view's part
//     RecreateSurfaceMTL(surface, {0, -1, -1, 0, 0, 0});
//     StartFrameMTL(surface);                               // the frame's drawable
//     ... the engine renders into surface.engineColorBuffer ...
//     PreparePresentMTL(surface); PresentMTL(surface); EndFrameMTL(surface);
//     DestroySurfaceMTL(surface);
//
// The engine surfaces are made and updated through the engine's Metal surface entry points, so
// the engine's references to them stay valid across recreations. Main thread only.

#include <cstdint>

#include "Classes/DisplaySurfaceGLES.h"

namespace mtl
{
class CommandQueue;
class Device;
class Drawable;
class MetalLayer;
class Texture;
} // namespace mtl

struct QuellinDisplaySurfaceMTL : QuellinDisplaySurfaceBase
{
    mtl::MetalLayer* layer;
    mtl::Device* device;
    mtl::CommandQueue* commandQueue;
    mtl::Drawable* drawable;
    mtl::Texture* drawableTexture;
    mtl::Texture* targetColorTexture; // labelled "targetColorRT"
    mtl::Texture* targetMsaaTexture;  // labelled "targetAAColorRT"
    mtl::Texture* depthTexture;       // Depth32Float (252)
    mtl::Texture* stencilTexture;     // Stencil8 (253)
    uint32_t colorFormat;             // BGRA8Unorm_sRGB (81) with srgb, else BGRA8Unorm (80)
    uint32_t reserved;
};

// Once, when graphics start on Metal: multisampling counts as supported from then on (until
// then every recreation stores a sample count of 0).
void InitRenderingMTL();
bool MetalMsaaSupported();
// Tests: the flag back to its state before InitRenderingMTL.
void ResetRenderingMTLForTests();
// The device's own answer when it gives one; a device that cannot say supports 1 and 4.
bool MetalSupportsSampleCount(const mtl::Device* device, uint32_t count);

// A zeroed record over the layer and device (both retained), with a new command queue.
void InitSurfaceMTL(QuellinDisplaySurfaceMTL& surface, mtl::MetalLayer* layer, mtl::Device* device);
// Brings the record in line with the layer's drawable size and the request (the decision both
// records share); outside a frame the system buffers are always remade, as the drawable's
// texture is gone.
SurfaceRecreation RecreateSurfaceMTL(QuellinDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params);

void CreateSystemBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void DestroySystemBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void CreateTargetBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void DestroyTargetBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void CreateDepthBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void DestroyDepthBuffersMTL(QuellinDisplaySurfaceMTL& surface);
void CreateEngineSurfacesMTL(QuellinDisplaySurfaceMTL& surface);
void DestroyEngineSurfacesMTL(QuellinDisplaySurfaceMTL& surface);

// The frame's drawable from the layer and the surfaces over its texture; without a drawable the
// surfaces keep the previous frame's textures, without a texture the cameras drawing into this
// display's engine surfaces are detached.
void StartFrameMTL(QuellinDisplaySurfaceMTL& surface);
// Lets go of the drawable's texture, then of the drawable.
void EndFrameMTL(QuellinDisplaySurfaceMTL& surface);
// A target of its own is drawn scaled over the drawable (and copied into the cache's pixel buffer
// when one backs it); then the render delegate hears of the resolved frame.
void PreparePresentMTL(QuellinDisplaySurfaceMTL& surface, const PresentHooks& hooks = {});
// Presents the drawable on the device's current command buffer; false when there is none to show.
bool PresentMTL(QuellinDisplaySurfaceMTL& surface);
// Everything the record owns, in the destruction order, then the layer, queue and device.
void DestroySurfaceMTL(QuellinDisplaySurfaceMTL& surface);
