#pragma once
// The table of functions the Metal back end offers native plug-ins, published in the plug-in
// interface registry under kMetalPluginInterfaceGUID. A plug-in calls them on the rendering
// thread between the device's BeginPluginRendering and EndPluginRendering:
//
//     const MetalPluginInterface* metal = static_cast<const MetalPluginInterface*>(
//         GetPluginInterfaceRegistry()->LookupInterface(kMetalPluginInterfaceGUID));
//     mtl::RenderCommandEncoder* encoder = metal->CurrentCommandEncoder();   // null outside a pass
//
// Objects come back without a reference for the caller (valid for the current call into the
// plug-in; retain to keep). Everything is null while no Metal device drives rendering.

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

struct RenderSurfaceBase;
namespace mtl
{
class Bundle;
class Device;
class CommandBuffer;
class RenderCommandEncoder;
class Texture;
} // namespace mtl

struct MetalPluginInterface
{
    mtl::Bundle* (*MetalBundle)();
    mtl::Device* (*MetalDevice)();
    mtl::CommandBuffer* (*CurrentCommandBuffer)();
    mtl::RenderCommandEncoder* (*CurrentCommandEncoder)();
    // Ends the open render pass of the real device.
    void (*EndCurrentCommandEncoder)();
    // The real device's surface behind a surface handle of the main-thread device.
    RenderSurfaceBase* (*RenderSurfaceFromHandle)(RenderSurfaceBase* handle);
    mtl::Texture* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);
    // A colour surface's resolve texture; null for a depth surface.
    mtl::Texture* (*ResolvedTextureFromRenderSurface)(RenderSurfaceBase* surface);
    // A depth surface's stencil texture; null for a colour surface.
    mtl::Texture* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);
};

// The table.
const MetalPluginInterface& GetMetalPluginInterface();
// Publishes the table (at static initialisation, and again harmlessly when a Metal device is
// made, so a program that links the back end always offers it).
void PublishMetalPluginInterface();
