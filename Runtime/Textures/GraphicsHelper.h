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

#include "Runtime/Core/Containers/dynamic_array.h"

class GfxDevice;
class GlobalShaderState;
class ShaderPropertySheet;
class Texture;
class GpuProgram;
class GpuProgramParameters;
namespace Velmar
{
class SubProgram;
}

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
// The clear quad of the built-in clear shader (Shader::GetClearShader): pass (flags & 7) of its
// active sub-shader, which must have 8 passes; nothing without the shader. What start-up installs.
void DrawClearQuadWithClearShader(uint32_t clearFlags, const float color[4]);

// The values of each bound stage's program (material sheet, then the context's global sheet) in
// one buffer, with per-stage pointers into it (null for stages without a program).
void PrepareShaderParameters(dynamic_array<uint8_t>& buffer, const uint8_t** parameterPointers,
                             const GpuProgram** programs, const GpuProgramParameters** parameters,
                             Velmar::SubProgram* const* boundPrograms, const ShaderPropertySheet* properties,
                             const GlobalShaderState& context);
} // namespace GraphicsHelper

// A textured full-screen quad in immediate mode for blits: texture coordinates (x, y, width,
// height), flipped vertically when asked. Screen corners (0, 0)-(1, 1) at depth 0.1.
void DrawImmediateQuad(GfxDevice& device, bool flipVertically, float x, float y, float width, float height);

namespace Graphics
{
// A checked region copy between textures (elements: cube faces or array layers); keeps the CPU
// copies of readable textures in step (not for block-compressed formats, which warn and copy on
// the GPU only). False, with an error naming the problem, when a check fails.
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                 int32_t width, int32_t height, Texture* destination, int32_t destinationElement,
                 int32_t destinationMip, int32_t destinationX, int32_t destinationY);
// Draws without geometry (the shader makes the vertices): refused with an error when instancing
// is asked of a device without it; counted in the device's frame statistics.
void DrawProceduralInstanced(int32_t topology, int32_t vertexCount, int32_t instanceCount);
// The same with the counts in a compute buffer at `offset`.
void DrawProceduralIndirect(int32_t topology, uint32_t argumentBuffer, uint32_t offset);
} // namespace Graphics

// Binds up to 8 colour surfaces and a depth surface with mip level, cube face and depth slice.
struct RenderSurfaceBase;
void SetRenderTargetsOnDevice(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags);

// What materials read of a texture for their sheets (installed at start-up).
void InstallMaterialTextureHook(bool install);
