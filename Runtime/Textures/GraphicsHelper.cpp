#include "Runtime/Textures/GraphicsHelper.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/QuellinPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace GraphicsHelper
{
namespace
{
ClearCapabilities s_Caps;
ClearQuadFunction* s_ClearQuad = nullptr;
} // namespace

void SetClearCapabilities(const ClearCapabilities& caps)
{
    s_Caps = caps;
}

const ClearCapabilities& GetClearCapabilities()
{
    return s_Caps;
}

void SetClearQuadFunction(ClearQuadFunction* function)
{
    s_ClearQuad = function;
}

void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int32_t level = device.GetActiveMipLevel();
    const int32_t width = std::max(1, device.GetActiveRenderSurfaceWidth() >> level);
    const int32_t height = std::max(1, device.GetActiveRenderSurfaceHeight() >> level);
    const bool wholeSurface =
        viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    if ((!s_Caps.clearsRespectViewport && !wholeSurface) || s_Caps.drawClearAsQuad)
    {
        // Without the built-in clear shader the quad cannot be drawn: nothing is cleared.
        if (s_ClearQuad != nullptr)
            s_ClearQuad(clearFlags & 7u, color);
        return;
    }
    device.Clear(clearFlags, color, depth, stencil);
}
} // namespace GraphicsHelper

// ---- Clear quad, shader parameters, immediate quads --------------------------------------------

namespace GraphicsHelper
{
void DrawClearQuadWithClearShader(uint32_t clearFlags, const float color[4])
{
    Shader* shader = Shader::GetClearShader();
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* context = GetGlobalShaderState();
    if (runtime == nullptr || runtime->subShaders.empty() || context == nullptr || !IsGfxDevice())
        return;
    Velmar::SubShader& active = runtime->GetActiveSubShader();
    if (active.passes.size() != 8)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    active.passes[clearFlags & 7u]->ApplyPass(0, nullptr, *context, shader, nullptr, nullptr);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0, 0, -100);
    device.ImmediateVertex(0, 1, -100);
    device.ImmediateVertex(1, 1, -100);
    device.ImmediateVertex(1, 0, -100);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}

void PrepareShaderParameters(dynamic_array<uint8_t>& buffer, const uint8_t** parameterPointers,
                             const GpuProgram** programs, const GpuProgramParameters** parameters,
                             Velmar::SubProgram* const* boundPrograms, const ShaderPropertySheet* properties,
                             const GlobalShaderState& context)
{
    Velmar::PrepareStageValues(boundPrograms, properties, &context.properties, buffer, programs, parameters,
                               parameterPointers);
}
} // namespace GraphicsHelper

void DrawImmediateQuad(GfxDevice& device, bool flipVertically, float x, float y, float width, float height)
{
    float first = y;
    float second = y + height;
    if (flipVertically)
        std::swap(first, second);
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    device.ImmediateColor(1, 1, 1, 1);
    device.ImmediateTexCoordAll(x, first, 0);
    device.ImmediateVertex(0, 0, 0.1f);
    device.ImmediateTexCoordAll(x, second, 0);
    device.ImmediateVertex(0, 1, 0.1f);
    device.ImmediateTexCoordAll(x + width, second, 0);
    device.ImmediateVertex(1, 1, 0.1f);
    device.ImmediateTexCoordAll(x + width, first, 0);
    device.ImmediateVertex(1, 0, 0.1f);
    device.ImmediateEnd();
}

// ---- Texture copies ----------------------------------------------------------------------------

namespace
{
void CopyError(const std::string& message, const Texture* texture)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError,
               texture != nullptr ? texture->GetInstanceID() : 0);
}

int32_t ElementCount(const Texture& texture)
{
    if (texture.GetDimension() == kTexDimCube)
        return 6;
    return std::max(1, texture.GetImageCount());
}

bool LevelFits(int32_t x, int32_t y, int32_t width, int32_t height, const Texture& texture, int32_t mip)
{
    const int32_t levelWidth = std::max(1, texture.GetDeviceWidth() >> mip);
    const int32_t levelHeight = std::max(1, texture.GetDeviceHeight() >> mip);
    return int64_t(x) + width <= levelWidth && int64_t(y) + height <= levelHeight;
}

// The CPU copy of readable 2D textures (the only readable kind with element images here).
void CopyReadableRegion(Texture& source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                        int32_t width, int32_t height, Texture& destination, int32_t destinationElement,
                        int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    auto* from = dynamic_cast<Texture2D*>(&source);
    auto* to = dynamic_cast<Texture2D*>(&destination);
    if (from == nullptr || to == nullptr || !from->IsReadable() || !to->IsReadable() || from->CountDataMipmaps() == 0 ||
        to->CountDataMipmaps() == 0)
        return;
    if (TextureFormatIsCompressed(from->GetStoredFormat()))
    {
        LogMessage(FormatString("Graphics.CopyTexture with a region will not copy readable texture data for "
                                "compressed formats (source texture format %i)",
                                from->GetStoredFormat())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarning, from->GetInstanceID());
        return;
    }
    if (TextureFormatIsCompressed(to->GetStoredFormat()))
    {
        LogMessage(FormatString("Graphics.CopyTexture with a region will not copy readable texture data for "
                                "compressed formats (destination texture format %i)",
                                to->GetStoredFormat())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarning, to->GetInstanceID());
        return;
    }
    ImageReference sourceImage, destinationImage;
    if (!to->GetWriteImageReference(&destinationImage, destinationElement, destinationMip))
        return;
    if (!from->GetWriteImageReference(&sourceImage, sourceElement, sourceMip))
        return;
    const ImageReference fromRegion = sourceImage.ClipImage(sourceX, sourceY, width, height);
    const ImageReference toRegion = destinationImage.ClipImage(destinationX, destinationY, width, height);
    toRegion.BlitImage(fromRegion, false, 0);
}
} // namespace

bool Graphics::CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                           int32_t width, int32_t height, Texture* destination, int32_t destinationElement,
                           int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    if (source == nullptr)
    {
        CopyError("Graphics.CopyTexture called with null source texture", nullptr);
        return false;
    }
    if (destination == nullptr)
    {
        CopyError("Graphics.CopyTexture called with null destination texture", nullptr);
        return false;
    }
    const int32_t sourceMips = source->CountMipmaps();
    const int32_t destinationMips = destination->CountMipmaps();
    if (sourceMip < 0 || sourceMip >= sourceMips)
    {
        CopyError(FormatString("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                               sourceMip, sourceMips),
                  source);
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destinationMips)
    {
        CopyError(FormatString("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                               destinationMip, destinationMips),
                  destination);
        return false;
    }
    if (sourceElement < 0 || sourceElement >= ElementCount(*source))
    {
        CopyError(FormatString("Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                               "elements/layers)",
                               sourceElement, ElementCount(*source)),
                  source);
        return false;
    }
    if (destinationElement < 0 || destinationElement >= ElementCount(*destination))
    {
        CopyError(FormatString("Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                               "elements/layers)",
                               destinationElement, ElementCount(*destination)),
                  destination);
        return false;
    }
    if (source->GetTextureID() == destination->GetTextureID() && sourceElement == destinationElement &&
        sourceMip == destinationMip)
    {
        CopyError(FormatString("Graphics.CopyTexture called with identical source and destination element (srcElement "
                               "%i, srcMip %i, dstElement %i, dstMip %i).",
                               sourceElement, sourceMip, destinationElement, destinationMip),
                  source);
        return false;
    }
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        CopyError(FormatString("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                               "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                               sourceX, sourceY, width, height, destinationX, destinationY),
                  source);
        return false;
    }
    if (!LevelFits(sourceX, sourceY, width, height, *source, sourceMip))
    {
        CopyError(FormatString("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY "
                               "%i, srcWidth %i, srcHeight %i, srcMip %i)",
                               sourceX, sourceY, width, height, sourceMip),
                  source);
        return false;
    }
    if (!LevelFits(destinationX, destinationY, width, height, *destination, destinationMip))
    {
        CopyError(FormatString("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, "
                               "dstY %i, srcWidth %i, srcHeight %i, dstMip %i)",
                               destinationX, destinationY, width, height, destinationMip),
                  source);
        return false;
    }
    CopyReadableRegion(*source, sourceElement, sourceMip, sourceX, sourceY, width, height, *destination,
                       destinationElement, destinationMip, destinationX, destinationY);
    if (IsGfxDevice())
        GetGfxDevice().CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width,
                                         height, destination->GetTextureID(), destinationElement, destinationMip,
                                         destinationX, destinationY);
    return true;
}

// ---- Procedural draws and render targets -----------------------------------------------------

void Graphics::DrawProceduralInstanced(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!IsGfxDevice())
        return;
    if (instanceCount > 1 && !GetGraphicsCaps().supportsInstancing)
    {
        LogErrorMessage("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    const int32_t count = vertexCount * instanceCount;
    stats.calls += 1;
    stats.draws += 1;
    stats.triangles += count;
    stats.primitives += count;
    stats.vertices += count;
}

void Graphics::DrawProceduralIndirect(int32_t topology, uint32_t argumentBuffer, uint32_t offset)
{
    if (!IsGfxDevice())
        return;
    if (!GetGraphicsCaps().supportsInstancing || !GetGraphicsCaps().supportsComputeShaders)
    {
        LogErrorMessage("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == 0)
    {
        LogErrorMessage("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argumentBuffer, offset);
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    stats.calls += 1;
    stats.draws += 1;
    stats.triangles += 1;
    stats.primitives += 1;
    stats.vertices += 1;
}

void SetRenderTargetsOnDevice(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags)
{
    RenderTargetSetup setup = {};
    setup.colorCount = std::clamp(colorCount, 0, int32_t(kMaxSupportedRenderTargets));
    for (int32_t i = 0; i < setup.colorCount; ++i)
        setup.color[i] = colors[i];
    // Surfaces carry no load or store actions of their own here: the set-up gets 0 (load, store).
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargetSetup(setup);
}

// ---- Materials' view of textures ---------------------------------------------------------------

namespace
{
bool DescribeTextureForMaterial(Object* object, ShaderTextureInfo& info)
{
    auto* texture = dynamic_cast<Texture*>(object);
    if (texture == nullptr)
        return false;
    texture->GetShaderTextureInfo(info);
    return true;
}
} // namespace

void InstallMaterialTextureHook(bool install)
{
    SetMaterialTextureInfoFunction(install ? &DescribeTextureForMaterial : nullptr);
}
