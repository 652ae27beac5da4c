// The GLES device's texture operations: binding, sampler parameters, uploads (through the GLES
// texture uploads), copies, deletion, native textures, mip generation, labels and sparse
// textures. Textures are reached by engine texture identifier through the device's records.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Textures/TextureFormat.h"

const TextureRecordGLES* GfxDeviceGLES::FindTextureRecord(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    return found != m_Textures.end() ? &found->second : nullptr;
}

TextureRecordGLES& GfxDeviceGLES::FindOrCreateTexture(TextureID texture, int32_t dimension)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        found = m_Textures.emplace(texture, TextureRecordGLES{0, kTexDim2D}).first;
    TextureRecordGLES& record = found->second;
    if (record.name == 0)
    {
        record.name = m_Api.GenTexture();
        record.dimension = dimension;
    }
    return record;
}

void GfxDeviceGLES::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures)
{
    if (textures == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t unit = textures[i].unit;
        if (unit < 0 || unit >= int32_t(kGlesTextureUnits))
            continue;
        auto found = m_Textures.find(textures[i].texture);
        if (found == m_Textures.end())
        {
            m_Api.BindTexture(unit, 0, kTexDim2D);
            continue;
        }
        MarkBarrierPending(3, found->second.writeTime); // texture fetch after a shader wrote it
        m_Api.BindTexture(unit, found->second.name, uint32_t(found->second.dimension));
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap,
                                     int32_t anisoLevel, float mipBias, bool hasMips, int32_t colorSpace,
                                     int32_t depthCompareMode)
{
    if (dimension < kTexDim2D || dimension > 6)
        return;
    TextureRecordGLES& record = FindOrCreateTexture(texture, dimension);
    m_Api.BindTexture(0, record.name, uint32_t(record.dimension));
    // Trilinear filtering needs levels to blend between.
    if (filter == 2 && !hasMips)
        filter = 1;
    // The owner's depth-compare mode decides: 0 compares (a shadow map, as made), 1 samples the
    // stored depth (while a command buffer reads a shadow map's raw depth), 2 keeps what the
    // texture does (every other texture; a plain depth texture never compares).
    if (depthCompareMode == 0 || depthCompareMode == 1)
        record.compare = depthCompareMode == 0;
    m_Api.TextureSampler(uint32_t(record.dimension), uint32_t(filter), uint32_t(wrap), anisoLevel, hasMips,
                         record.compare ? 0u : 1u, mipBias, uint32_t(colorSpace));
}

void GfxDeviceGLES::UploadTextureElements(TextureID texture, int32_t dimension, int32_t format, const uint8_t* data,
                                          size_t dataSize, size_t stride, int32_t width, int32_t height, int32_t depth,
                                          int32_t mipCount, int32_t colorSpace)
{
    if (width <= 0 || height <= 0)
        return;
    // Refused input leaves the texture as it was.
    if (!CheckTextureUploadGLES(dimension, format, data, dataSize, stride, width, height, depth, mipCount))
        return;
    auto found = m_Textures.find(texture);
    const bool existed = found != m_Textures.end() && found->second.name != 0;
    TextureRecordGLES& record = FindOrCreateTexture(texture, dimension);
    // Storage of another shape cannot be re-specified: such a texture gets a new GL texture.
    if (record.hasStorage && (record.dimension != dimension || record.width != width || record.height != height ||
                              record.requestedDepth != depth || record.requestedMips != mipCount ||
                              record.uploadFormat != format || record.colorSpace != colorSpace))
    {
        m_Api.DeleteTexture(record.name);
        record = TextureRecordGLES{m_Api.GenTexture(), dimension};
    }
    record.dimension = dimension;
    if (GetGlesCaps().finishBeforeFirstTextureUpload && !m_UploadedThisFrame && existed)
        m_Api.gl.glFinish();
    m_UploadedThisFrame = true;
    CheckBarrier(7, record.writeTime); // the upload must not overtake a shader's write
    const bool fresh = !record.hasStorage;
    if (!UploadTextureImagesGLES(m_Api, record, format, data, dataSize, stride, width, height, depth, mipCount,
                                 colorSpace))
        return;
    record.requestedDepth = depth;
    record.requestedMips = mipCount;
    record.uploadFormat = format;
    record.colorSpace = colorSpace;
    // A texture first made by its upload samples point-filtered and clamped until its parameters
    // are set.
    if (fresh && !existed)
        m_Api.TextureSampler(uint32_t(dimension), 0, 1, 1, record.mipCount > 1, 0, 0.0f, uint32_t(colorSpace));
    ++m_Stats.GetDrawStats().textureUploads;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t dataSize,
                                    int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                    uint32_t uploadFlags, int32_t colorSpace)
{
    UploadTextureElements(texture, kTexDim2D, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t mipLevel,
                                           int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                           int32_t colorSpace)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end() || found->second.name == 0 || found->second.dimension != kTexDim2D)
        return;
    TextureRecordGLES& record = found->second;
    if (mipLevel < 0 || mipLevel >= record.mipCount || x < 0 || y < 0 ||
        x + width > std::max(1, record.width >> mipLevel) || y + height > std::max(1, record.height >> mipLevel))
    {
        LogErrorMessage("Texture upload: the region lies outside the texture's level");
        return;
    }
    CheckBarrier(7, record.writeTime);
    UploadTextureRegionGLES(m_Api, record.name, format, data, dataSize, mipLevel, x, y, width, height, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize,
                                      int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                      int32_t colorSpace)
{
    UploadTextureElements(texture, kTexDimCube, format, data, dataSize, faceDataSize, size, size, 1, mipCount,
                          colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                    uint32_t uploadFlags)
{
    if (!GetGraphicsCaps().supports3DTextures)
        return;
    UploadTextureElements(texture, kTexDim3D, format, data, dataSize, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t sliceSize,
                                         int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                         uint32_t uploadFlags, int32_t colorSpace)
{
    if (!GetGraphicsCaps().supports2DArrayTextures)
        return;
    UploadTextureElements(texture, kTexDim2DArray, format, data, dataSize, sliceSize, width, height, depth, mipCount,
                          colorSpace);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceSize,
                                           int32_t size, int32_t count, int32_t format, int32_t mipCount,
                                           uint32_t uploadFlags, int32_t colorSpace)
{
    if (!GetGraphicsCaps().supportsCubeArrayTextures || count <= 0)
        return;
    UploadTextureElements(texture, 6, format, data, dataSize, faceSize, size, size, 6 * count, mipCount, colorSpace);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return;
    ForgetSparseTextureGLES(texture);
    uint32_t name = found->second.name;
    m_Textures.erase(found);
    // The GL layer forgets the name on every unit that holds it, so a later texture given the
    // same name is really bound.
    if (name != 0)
        m_Api.DeleteTexture(name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        found = m_Textures.emplace(texture, TextureRecordGLES{0, kTexDim2D}).first;
    found->second.name = uint32_t(nativeTexture);
    found->second.dimension = dimension;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture is its owner's: only the record goes.
    m_Textures.erase(texture);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    return record != nullptr ? intptr_t(record->name) : 0;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    if (record != nullptr && record->name != 0 && name != nullptr)
        m_Api.ObjectLabel(7, record->name, -1, name);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    const TextureRecordGLES* record = FindTextureRecord(surface->textureID);
    if (record != nullptr && record->name != 0)
        m_Api.GenerateMipmap(record->name, uint32_t(record->dimension));
}

bool GfxDeviceGLES::ValidateCopy(TextureID source, TextureID destination, const TextureRecordGLES*& outSource,
                                 const TextureRecordGLES*& outDestination)
{
    outSource = FindTextureRecord(source);
    outDestination = FindTextureRecord(destination);
    if (outSource == nullptr || outSource->name == 0)
    {
        LogMessage("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is "
                   "not created yet?",
                   0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return false;
    }
    if (outDestination == nullptr || outDestination->name == 0)
    {
        LogMessage("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                   "that is not created yet?",
                   0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return false;
    }
    const GlesFormatRow& from = m_Api.translate.GetFormatRow(outSource->formatRow);
    const GlesFormatRow& to = m_Api.translate.GetFormatRow(outDestination->formatRow);
    if (from.bytes != to.bytes)
    {
        const std::string text = FormatString(
            "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
            "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
            int32_t(from.internalFormat), int32_t(from.bytes), int32_t(to.internalFormat), int32_t(to.bytes));
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES *from, *to;
    if (!ValidateCopy(source, destination, from, to))
        return;
    const int32_t layers = from->dimension == kTexDim3D ? 1 : from->depth;
    const int32_t depth = from->dimension == kTexDim3D ? from->depth : 1;
    m_Api.CopyTextureImage(from->name, uint32_t(from->dimension), 0, 0, 0, 0, 0, to->name, uint32_t(to->dimension), 0,
                           0, 0, 0, 0, layers, 1, from->width, from->height, depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                       TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    const TextureRecordGLES *from, *to;
    if (!ValidateCopy(source, destination, from, to))
        return;
    m_Api.CopyTextureImage(from->name, uint32_t(from->dimension), sourceElement, sourceMip, 0, 0, 0, to->name,
                           uint32_t(to->dimension), destinationElement, destinationMip, 0, 0, 0, 1, 1,
                           std::max(1, from->width >> sourceMip), std::max(1, from->height >> sourceMip), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                      int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                                      int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                      int32_t destinationY)
{
    const TextureRecordGLES *from, *to;
    if (!ValidateCopy(source, destination, from, to))
        return;
    m_Api.CopyTextureImage(from->name, uint32_t(from->dimension), sourceElement, sourceMip, sourceX, sourceY, 0,
                           to->name, uint32_t(to->dimension), destinationElement, destinationMip, destinationX,
                           destinationY, 0, 1, 1, width, height, 1);
}

// ---- Sparse textures --------------------------------------------------------------------------

void GfxDeviceGLES::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                        int32_t mipCount, int32_t& outTileWidth, int32_t& outTileHeight)
{
    outTileWidth = outTileHeight = 1;
    ForgetSparseTextureGLES(texture);
    if (!GetGraphicsCaps().supportsSparseTextures)
    {
        LogErrorMessage("Sparse textures are not supported on this device");
        return;
    }
    const uint32_t row = m_Api.translate.GetTextureFormatRow(format, false);
    if (row == kGlesNoFormatRow || width <= 0 || height <= 0)
        return;
    TextureRecordGLES& record = FindOrCreateTexture(texture, kTexDim2D);
    const std::pair<int32_t, int32_t> tile =
        CreateSparseTextureGLES(m_Api, record, texture, width, height, row, std::max(mipCount, 1));
    outTileWidth = tile.first;
    outTileHeight = tile.second;
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                            const uint8_t* data, int32_t dataSize, int32_t dataPitch)
{
    if (FindSparseTextureGLES(texture) == nullptr)
        return;
    TextureRecordGLES& record = FindOrCreateTexture(texture, kTexDim2D);
    UploadSparseTileGLES(m_Api, record.name, texture, tileX, tileY, mip, data, dataSize < 0 ? 0 : size_t(dataSize));
}
