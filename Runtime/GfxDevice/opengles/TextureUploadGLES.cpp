#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"

#include <algorithm>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
std::map<uint32_t, SparseTextureInfo>& SparseTextureTable()
{
    static std::map<uint32_t, SparseTextureInfo> table;
    return table;
}

bool SupportsFormat(int32_t format)
{
    return format >= 0 && format < kTexFormatCount && GetGraphicsCaps().supportsTextureFormat[format];
}

bool IsUploadableFormat(int32_t format)
{
    return TextureFormatIsValid(format) && format != kTexFormatTwoBytesNoLayout && format != kTexFormatNoStorage;
}

void LogUploadError(const std::string& text)
{
    LogErrorMessage(text);
}
} // namespace

int32_t ChooseUploadFormatGLES(int32_t format)
{
    const GlesCaps& gles = GetGlesCaps();
    if (NeedsSoftwareDecompression(format))
        return format == kTexFormatBC6H && SupportsFormat(kTexFormatRGBAHalf) ? kTexFormatRGBAHalf : kTexFormatRGBA32;
    if (format == kTexFormatAlpha8 && gles.textureSwizzleMode != 2 && !gles.isES)
        return kTexFormatRGBA32;
    switch (format)
    {
        case kTexFormatARGB4444: return kTexFormatRGBA4444;
        case kTexFormatARGB32: return kTexFormatRGBA32;
        case kTexFormatBGR24: return kTexFormatRGB24;
        case kTexFormatARGBFloat:
            if (SupportsFormat(kTexFormatARGBFloat))
                return kTexFormatARGBFloat;
            return SupportsFormat(kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        case kTexFormatBGRA32: return SupportsFormat(kTexFormatBGRA32) ? kTexFormatBGRA32 : kTexFormatRGBA32;
        default: return format;
    }
}

uint64_t CalculateUploadSizeGLES(int32_t format, int32_t width, int32_t height, int32_t depth, int32_t mipCount)
{
    if (!IsUploadableFormat(format))
        return 0;
    uint64_t total = 0;
    for (int32_t j = 0; j < mipCount; ++j)
        total += CalculateImageSize(std::max(1, width >> j), std::max(1, height >> j), format) *
                 uint64_t(std::max(1, depth >> j));
    return total;
}

void ConvertImageSlices(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, int32_t count,
                        const uint8_t* source, uint8_t* destination)
{
    const uint64_t sourceSlice = CalculateImageSize(width, height, sourceFormat);
    const uint64_t destinationSlice = CalculateImageSize(width, height, destinationFormat);
    for (int32_t i = 0; i < count; ++i)
    {
        const ImageReference from(width, height, GetTextureFormatRowBytes(width, sourceFormat), sourceFormat,
                                  const_cast<uint8_t*>(source));
        const ImageReference to(width, height, GetTextureFormatRowBytes(width, destinationFormat), destinationFormat,
                                destination);
        to.BlitImage(from, false, 0);
        source += sourceSlice;
        destination += destinationSlice;
    }
}

bool CheckTextureUploadGLES(int32_t d, int32_t f, const uint8_t* data, size_t dataSize, size_t stride, int32_t w,
                            int32_t h, int32_t depth, int32_t mips)
{
    if (w <= 0 || h <= 0)
        return false;
    if (!IsUploadableFormat(f))
    {
        LogUploadError("Texture upload: unknown texture format " + std::to_string(f));
        return false;
    }
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    if (w > maxSize || h > maxSize)
    {
        LogUploadError("Texture upload: " + std::to_string(w) + "x" + std::to_string(h) +
                       " is larger than the device's maximum texture size " + std::to_string(maxSize));
        return false;
    }
    depth = std::max(depth, 1);
    const int32_t elements = d == 4 ? 6 : (d == 5 || d == 6) ? depth : 1;
    const int32_t z = d == 3 ? depth : 1;
    mips = std::clamp(mips, 1, CalculateMipMapCount(uint32_t(w), uint32_t(h), uint32_t(z)));
    // The caller's block must hold every level of every element.
    const uint64_t perElement = CalculateUploadSizeGLES(f, w, h, z, mips);
    const uint64_t needed = uint64_t(elements - 1) * stride + perElement;
    if (data != nullptr && needed > dataSize)
    {
        LogUploadError("Texture upload: the data holds " + std::to_string(dataSize) + " bytes but " +
                       std::to_string(w) + "x" + std::to_string(h) + " in format " + std::to_string(f) + " with " +
                       std::to_string(mips) + " mip levels needs " + std::to_string(needed));
        return false;
    }
    if (data != nullptr && NeedsSoftwareDecompression(f))
    {
        if (GetDecompressionSourceSize(f, 4, 4) == 0)
        {
            LogUploadError("Texture upload: texture format " + std::to_string(f) +
                           " is not supported by the device and has no software decoder");
            return false;
        }
        if (z > 1)
        {
            LogUploadError("Texture upload: a 3D texture in compressed format " + std::to_string(f) +
                           " is not supported by the device");
            return false;
        }
    }
    return true;
}

bool UploadTextureImagesGLES(GlesApi& api, TextureRecordGLES& record, int32_t f, const uint8_t* data, size_t dataSize,
                             size_t stride, int32_t w, int32_t h, int32_t depth, int32_t mips, int32_t colorSpace)
{
    const int32_t d = record.dimension;
    if (!CheckTextureUploadGLES(d, f, data, dataSize, stride, w, h, depth, mips))
        return false;
    depth = std::max(depth, 1);
    const int32_t elements = d == 4 ? 6 : (d == 5 || d == 6) ? depth : 1;
    const int32_t z = d == 3 ? depth : 1;
    mips = std::clamp(mips, 1, CalculateMipMapCount(uint32_t(w), uint32_t(h), uint32_t(z)));
    const bool unsupported = NeedsSoftwareDecompression(f);
    const int32_t u = ChooseUploadFormatGLES(f);
    const bool sRGB = colorSpace == 1;
    const uint32_t r = api.translate.GetTextureFormatRow(u, sRGB);
    if (r == kGlesNoFormatRow)
    {
        LogUploadError("Texture upload: texture format " + std::to_string(u) + " has no GL format on this device");
        return false;
    }

    const uint32_t n = record.name;
    api.BindTexture(0, n, uint32_t(d));
    const GlesCaps& gles = GetGlesCaps();
    if (gles.textureSwizzleMode == 2 &&
        (f == kTexFormatAlpha8 || f == kTexFormatBGR24 || f == kTexFormatR16 || f == kTexFormatBGRA32))
    {
        const uint32_t ownRow = api.translate.GetTextureFormatRow(f, sRGB);
        if (ownRow != kGlesNoFormatRow)
            api.TextureSwizzle(uint32_t(d), api.translate.GetFormatRow(ownRow).swizzle);
    }
    if (unsupported)
        WarnUnsupportedTextureFormat(f);
    record.formatRow = r;
    record.width = w;
    record.height = h;
    record.depth = d == 4 ? 6 : depth;
    if (d == 5 || d == 6 || (api.translate.GetFormatRow(r).flags & kGlesFormatImmutable) != 0)
        mips = api.TextureStorage(n, uint32_t(d), r, mips, w, h, d == 3 || d == 5 || d == 6 ? depth : 1);
    record.mipCount = mips;
    record.hasStorage = true;
    if (data == nullptr)
        return true;

    const bool direct = !unsupported && u == f;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!direct)
    {
        const int32_t e = GetTextureFormatMinimumSize(u);
        buffer.resize_uninitialized(size_t(CalculateImageSize(std::max(e, w), std::max(e, h), u) * uint64_t(z)));
    }
    for (int32_t i = 0; i < elements; ++i)
    {
        const uint8_t* src = data + size_t(i) * stride;
        for (int32_t j = 0; j < mips; ++j)
        {
            const int32_t wj = std::max(1, w >> j), hj = std::max(1, h >> j), zj = std::max(1, z >> j);
            const uint64_t levelBytes = CalculateImageSize(wj, hj, f) * uint64_t(zj);
            const uint8_t* levelData = src;
            if (unsupported)
            {
                if (!DecompressNativeTextureFormat(f, u, wj, hj, src, size_t(levelBytes), wj, hj, buffer.data()))
                {
                    LogUploadError("Texture upload: texture format " + std::to_string(f) + " could not be decoded");
                    return false;
                }
                levelData = buffer.data();
            }
            else if (!direct)
            {
                ConvertImageSlices(f, u, wj, hj, zj, src, buffer.data());
                levelData = buffer.data();
            }
            const uint64_t uploadBytes = CalculateImageSize(wj, hj, u) * uint64_t(zj);
            api.UploadTexture(n, uint32_t(d), i, r, j, wj, hj, zj, int32_t(uploadBytes), levelData);
            src += levelBytes;
        }
    }
    return true;
}

bool UploadTextureRegionGLES(GlesApi& api, uint32_t name, int32_t f, const uint8_t* data, size_t dataSize,
                             int32_t level, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colorSpace)
{
    if (w <= 0 || h <= 0 || data == nullptr)
        return false;
    if (!IsUploadableFormat(f))
    {
        LogUploadError("Texture upload: unknown texture format " + std::to_string(f));
        return false;
    }
    const uint64_t needed = CalculateImageSize(w, h, f);
    if (needed > dataSize)
    {
        LogUploadError("Texture upload: the region data holds " + std::to_string(dataSize) + " bytes but needs " +
                       std::to_string(needed));
        return false;
    }
    if (NeedsSoftwareDecompression(f))
    {
        LogUploadError("Texture upload: regions of texture format " + std::to_string(f) +
                       " cannot be uploaded on this device");
        return false;
    }
    const int32_t u = ChooseUploadFormatGLES(f);
    const bool sRGB = colorSpace == 1;
    const uint32_t row = api.translate.GetTextureFormatRow(u, sRGB);
    if (row == kGlesNoFormatRow)
        return false;
    api.BindTexture(0, name, 2);
    if (u == f)
    {
        api.UploadTextureSubData(name, 2, row, level, x, y, 0, w, h, 1, int32_t(needed), data);
        return true;
    }
    const int32_t e = GetTextureFormatMinimumSize(f);
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(size_t(CalculateImageSize(std::max(e, w), std::max(e, h), u)));
    ConvertImageSlices(f, u, w, h, 1, data, buffer.data());
    api.UploadTextureSubData(name, 2, row, level, x, y, 0, w, h, 1, int32_t(buffer.size()), buffer.data());
    return true;
}

void RememberSparseTextureGLES(uint32_t texture, const SparseTextureInfo& info)
{
    SparseTextureTable()[texture] = info;
}

void ForgetSparseTextureGLES(uint32_t texture)
{
    SparseTextureTable().erase(texture);
}

const SparseTextureInfo* FindSparseTextureGLES(uint32_t texture)
{
    auto found = SparseTextureTable().find(texture);
    return found != SparseTextureTable().end() ? &found->second : nullptr;
}

std::pair<int32_t, int32_t> CreateSparseTextureGLES(GlesApi& api, TextureRecordGLES& record, uint32_t texture,
                                                    int32_t width, int32_t height, uint32_t formatRow, int32_t mipCount)
{
    ForgetSparseTextureGLES(texture);
    record.dimension = 2;
    record.formatRow = formatRow;
    record.width = width;
    record.height = height;
    record.depth = 1;
    record.mipCount = mipCount;
    api.BindTexture(0, record.name, 2);
    int32_t tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!api.TextureStorageSparse(2, formatRow, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return {1, 1};
    record.hasStorage = true;
    RememberSparseTextureGLES(texture, {width, height, tileWidth, tileHeight, sparseLevels, int32_t(formatRow)});
    return {tileWidth, tileHeight};
}

void UploadSparseTileGLES(GlesApi& api, uint32_t name, uint32_t texture, int32_t tileX, int32_t tileY, int32_t level,
                          const uint8_t* data, size_t dataSize)
{
    const SparseTextureInfo* info = FindSparseTextureGLES(texture);
    if (info == nullptr || level < 0 || tileX < 0 || tileY < 0)
        return;
    const int32_t x = tileX * info->tileWidth, y = tileY * info->tileHeight;
    if (level >= info->sparseLevels && data == nullptr)
        return; // the mip tail was committed whole with the storage
    api.BindTexture(0, name, 2);
    if (level < info->sparseLevels)
        api.TexturePageCommitment(2, level, x, y, 0, info->tileWidth, info->tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    const int32_t width = std::min(info->tileWidth, std::max(1, info->width >> level));
    const int32_t height = std::min(info->tileHeight, std::max(1, info->height >> level));
    const GlesFormatRow& row = api.translate.GetFormatRow(uint32_t(info->formatRow));
    const uint64_t needed = (row.flags & kGlesFormatCompressed) != 0
                                ? uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * row.bytes
                                : uint64_t(width) * uint64_t(height) * row.bytes;
    if (dataSize < needed)
    {
        LogUploadError("Sparse texture tile upload: the data holds " + std::to_string(dataSize) +
                       " bytes but the tile needs " + std::to_string(needed));
        return;
    }
    api.UploadTextureSubData(name, 2, uint32_t(info->formatRow), level, x, y, 0, width, height, 1, int32_t(needed),
                             data);
}
