#pragma once
// The final blit: when the display renders at another resolution than its drawable, the platform
// layer scales the rendered image onto the drawable with one textured quad. The record is the
// platform layer's and lives as long as it; the pipeline is kept while the target's pixel format
// stays the same.
//
//     MetalFinalBlit blit;
//     if (PrepareFinalBlit(blit, device, drawableTexture))    // the drawable (a kit texture)
//         DrawFinalBlit(blit, device, renderedTextureID);     // registered under that ID
//     ReleaseFinalBlit(blit);                                  // at exit

#include "Kits/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;

struct MetalFinalBlit
{
    mtl::Function* vertexFunction = nullptr;
    mtl::Function* fragmentFunction = nullptr;
    mtl::Buffer* vertexBuffer = nullptr; // four corners: x, y, u, v
    mtl::Buffer* indexBuffer = nullptr;  // two triangles
    mtl::VertexDescriptor* vertexDescriptor = nullptr;
    mtl::RenderPipelineState* pipeline = nullptr;
    // The texture the pipeline was made for (retained).
    mtl::Texture* target = nullptr;
};

// Makes the blit ready for `target`; true when the blit's vertex function exists.
bool PrepareFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, mtl::Texture* target);
// Draws the texture registered under `source` over the whole target, in a pass of its own.
void DrawFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID source);
void ReleaseFinalBlit(MetalFinalBlit& blit);
