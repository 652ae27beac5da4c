// The engine side of the shell's Metal display surfaces: its records make and update the
// engine's surfaces over their textures on the running Metal device, detach cameras from them
// and scale a target onto the drawable. Without a Metal device nothing is made. Placeholders and
// destruction, which both APIs share, are with the display entry points.
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/DisplaySurfacesMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

RenderSurfaceBase* CreateRenderSurfaceMTL(RenderSurfaceBase* existing, bool color, mtl::Texture* texture,
                                          const QuellinSurfaceDescriptor& d)
{
    GfxDeviceMetal* device = GfxDeviceMetal::Current();
    if (device == nullptr)
        return existing;
    return CreateDisplaySurfaceMetal(*device, existing, color, texture, d.width, d.height, d.samples);
}

RenderSurfaceBase* SetColorSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* texture, mtl::Texture* resolveTexture,
                                      const QuellinSurfaceDescriptor& d)
{
    RenderSurfaceBase* result = CreateRenderSurfaceMTL(surface, true, texture, d);
    SetDisplaySurfaceSecondTexture(result, resolveTexture);
    return result;
}

RenderSurfaceBase* SetDepthSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* depthTexture,
                                      mtl::Texture* stencilTexture, const QuellinSurfaceDescriptor& d)
{
    RenderSurfaceBase* result = CreateRenderSurfaceMTL(surface, false, depthTexture, d);
    SetDisplaySurfaceSecondTexture(result, stencilTexture);
    return result;
}

void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr && depth == nullptr)
        return;
    // On OpenGL ES the GPU may still draw into the surfaces: it finishes first.
    if (IsGfxDevice() && GfxDeviceMetal::Current() == nullptr)
        GetGfxDevice().FinishCommands();
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Camera>(), cameras, false);
    for (Object* object : cameras)
    {
        Camera* camera = static_cast<Camera*>(object);
        const bool onColor =
            color != nullptr && camera->GetTargetColorBufferCount() > 0 && camera->GetTargetColorBuffer(0) == color;
        const bool onDepth = depth != nullptr && camera->GetTargetDepthBuffer() == depth;
        if (onColor || onDepth)
            camera->SetTargetTexture(0);
    }
}

bool BlitToSystemBufferMTL(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase*)
{
    GfxDeviceMetal* device = GfxDeviceMetal::Current();
    return device != nullptr && BlitDisplaySurfaceMetal(*device, source, systemColor);
}

mtl::CommandBuffer* GetMetalCurrentCommandBuffer()
{
    GfxDeviceMetal* device = GfxDeviceMetal::Current();
    return device != nullptr ? device->GetCurrentCommandBuffer() : nullptr;
}
