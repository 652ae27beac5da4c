#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// The device that executes rendering commands, when it is a Metal one.
GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevicePointer();
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return nullptr;
    return static_cast<GfxDeviceMetal*>(device);
}

mtl::Bundle* MetalBundle()
{
    return mtl::MetalFrameworkBundle();
}

mtl::Device* MetalDevice()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? device->GetMetalDevice() : nullptr;
}

mtl::CommandBuffer* CurrentCommandBuffer()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? device->GetCurrentCommandBuffer() : nullptr;
}

mtl::RenderCommandEncoder* CurrentCommandEncoder()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? device->GetRenderEncoder() : nullptr;
}

void EndCurrentCommandEncoder()
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->EndRenderPass();
}

RenderSurfaceBase* RenderSurfaceFromHandle(RenderSurfaceBase* handle)
{
    if (handle == nullptr || !IsGfxDevice())
        return nullptr;
    return GetGfxDevice().GetRealRenderSurface(handle);
}

mtl::Texture* TextureFromRenderSurface(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<RenderSurfaceMetal*>(surface)->texture : nullptr;
}

mtl::Texture* ResolvedTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || !surface->colorSurface)
        return nullptr;
    return static_cast<RenderSurfaceMetal*>(surface)->secondTexture;
}

mtl::Texture* StencilTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface)
        return nullptr;
    return static_cast<RenderSurfaceMetal*>(surface)->secondTexture;
}

const MetalPluginInterface s_MetalInterface = {
    &MetalBundle,
    &MetalDevice,
    &CurrentCommandBuffer,
    &CurrentCommandEncoder,
    &EndCurrentCommandEncoder,
    &RenderSurfaceFromHandle,
    &TextureFromRenderSurface,
    &ResolvedTextureFromRenderSurface,
    &StencilTextureFromRenderSurface,
};

void PublishMetalInterface(void*)
{
    PublishMetalPluginInterface();
}

// After the registry (order -1) exists.
StaticInitCleanupRegistrar s_PublishMetal(&PublishMetalInterface, nullptr, 0);
} // namespace

const MetalPluginInterface& GetMetalPluginInterface()
{
    return s_MetalInterface;
}

void PublishMetalPluginInterface()
{
    // The registry keeps the first pointer published under an identifier.
    GetPluginInterfaceRegistry()->PublishInterface(kMetalPluginInterfaceGUID,
                                                   const_cast<MetalPluginInterface*>(&s_MetalInterface));
}
