#pragma once
// GlesQuadBlitter: a small built-in program that draws a texture over the viewport with one
// triangle covering it, optionally converting linear colour to sRGB on the way. Render-texture
// copies and resolves that cannot use a framebuffer blit, and the tests' drawn read-backs of
// textures, go through it.
//
//     GlesQuadBlitter& blitter = device.GetQuadBlitter();
//     blitter.Init(1, false);                          // keep alpha, no conversion
//     blitter.Blit(device, textureID);                 // the whole texture over the viewport
//     blitter.BlitRegion(device, 512, 256, textureID, 128, 64, 256, 128, {0, 0, 32, 32});
//
// The first Init decides the variant; Release deletes its GL objects, and the next Init builds
// it again. On the thread whose context is current.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxDeviceGLES;

class GlesQuadBlitter
{
public:
    // alphaMode 0 writes alpha 1, 1 keeps the texture's alpha. Answers whether a program exists.
    bool Init(GfxDeviceGLES& device, int32_t alphaMode, bool srgbConversion);
    void Release(GfxDeviceGLES& device);
    bool IsBuilt() const { return m_Program != 0; }

    void Blit(GfxDeviceGLES& device, TextureID texture);
    void BlitWithUV(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    // Draws the source rectangle (texels) of a width x height texture into `destination` (pixels
    // of the active target); the viewport and scissor are as before afterwards.
    void BlitRegion(GfxDeviceGLES& device, int32_t textureWidth, int32_t textureHeight, TextureID texture,
                    float sourceX, float sourceY, float sourceWidth, float sourceHeight, const RectInt& destination);

    uint32_t GetProgram() const { return m_Program; }
    // The texts of the last build (empty before).
    const char* GetFragmentText() const { return m_FragmentText.c_str(); }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    std::string m_FragmentText;
};
