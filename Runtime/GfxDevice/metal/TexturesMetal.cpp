// Textures of the Metal device: the record pool, registration under texture identifiers, uploads
// with format conversion and software decompression, sub-image updates, sampling parameters and
// the shared sampler states, binding per shader stage, native access and labels.
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

const mtl::Class* MetalClass(const char* name);

// ---- Record pool ------------------------------------------------------------------------------------

// A block: 255 records, then the link to the next block, the index of the first free record and
// the free count. Free records chain through their first byte (255 ends the chain).
struct TextureRecordPoolMetal::Block
{
    TextureRecordMetal records[kRecordsPerBlock];
    Block* next;
    uint32_t firstFree;
    uint32_t freeCount;

    bool Holds(const TextureRecordMetal* record) const
    {
        return record >= records && record < records + kRecordsPerBlock;
    }
};

namespace
{
const uint32_t kEndOfChain = 255;

uint8_t& ChainByte(TextureRecordMetal& record)
{
    return *reinterpret_cast<uint8_t*>(&record);
}

TextureRecordPoolMetal s_TextureRecordPool;

void FreeTextureRecordPool(void*)
{
    s_TextureRecordPool.Clear();
}

StaticInitCleanupRegistrar s_TextureRecordPoolRegistrar(nullptr, &FreeTextureRecordPool, 0);
} // namespace

TextureRecordPoolMetal& GetTextureRecordPoolMetal()
{
    return s_TextureRecordPool;
}

TextureRecordMetal* TextureRecordPoolMetal::Allocate()
{
    static_assert(sizeof(Block) == kBlockBytes, "one block, 4096 bytes");
    Block* block = m_LastAllocated != nullptr && m_LastAllocated->freeCount != 0 ? m_LastAllocated : nullptr;
    Block* last = nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
    {
        if (b->freeCount != 0)
            block = b;
        last = b;
    }
    if (block == nullptr)
    {
        block = static_cast<Block*>(LabeledMalloc(sizeof(Block), 16, kMemGfxDevice, 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
            ChainByte(block->records[i]) = static_cast<uint8_t>(i + 1 < kRecordsPerBlock ? i + 1 : kEndOfChain);
        block->next = nullptr;
        block->firstFree = 0;
        block->freeCount = kRecordsPerBlock;
        if (last != nullptr)
            last->next = block;
        else
            m_First = block;
    }
    m_LastAllocated = block;
    TextureRecordMetal* record = &block->records[block->firstFree];
    block->firstFree = ChainByte(*record);
    --block->freeCount;
    std::memset(record, 0, sizeof(*record));
    return record;
}

void TextureRecordPoolMetal::Free(TextureRecordMetal* record)
{
    if (record == nullptr)
        return;
    Block* block = m_LastFreed != nullptr && m_LastFreed->Holds(record) ? m_LastFreed : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->Holds(record))
            block = b;
    if (block == nullptr)
        return;
    m_LastFreed = block;
    ChainByte(*record) = static_cast<uint8_t>(block->firstFree);
    block->firstFree = static_cast<uint32_t>(record - block->records);
    ++block->freeCount;
}

void TextureRecordPoolMetal::Clear()
{
    while (m_First != nullptr)
    {
        Block* next = m_First->next;
        LabeledFree(m_First, kMemGfxDevice);
        m_First = next;
    }
    m_LastAllocated = m_LastFreed = nullptr;
}

int32_t TextureRecordPoolMetal::GetBlockCount() const
{
    int32_t count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        ++count;
    return count;
}

int32_t TextureRecordPoolMetal::GetFreeCount() const
{
    int32_t count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        count += static_cast<int32_t>(b->freeCount);
    return count;
}

// ---- Formats ------------------------------------------------------------------------------------------

namespace
{
struct MetalTextureFormat
{
    uint32_t pixelFormat; // 0: Metal has none
    int32_t uploadFormat; // what the data becomes before it is written
    bool decompress;      // decoded in software (the device cannot sample the format)
};

bool IsPvrtc(int32_t format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

MetalTextureFormat ChooseMetalTextureFormat(int32_t format, int32_t colorSpace)
{
    const bool srgb = colorSpace == 1;
    if (NeedsSoftwareDecompression(format))
        return {srgb ? 71u : 70u, kTexFormatRGBA32, true};
    // Linear / sRGB pixel formats of the ASTC block sizes 4, 5, 6, 8, 10 and 12.
    static const uint32_t kAstc[6][2] = {{204, 186}, {206, 188}, {208, 190}, {212, 194}, {216, 198}, {218, 200}};
    switch (format)
    {
        case kTexFormatAlpha8: return {1, format, false};
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return {42, kTexFormatRGBA4444, false};
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24: return {srgb ? 71u : 70u, kTexFormatRGBA32, false};
        case kTexFormatARGBFloat:
        case kTexFormatRGBAFloat: return {125, format, false};
        case kTexFormatRGB565: return {40, format, false};
        case kTexFormatR16: return {20, format, false};
        case kTexFormatBGRA32: return {srgb ? 81u : 80u, format, false};
        case kTexFormatRHalf: return {25, format, false};
        case kTexFormatRGHalf: return {65, format, false};
        case kTexFormatRGBAHalf: return {115, format, false};
        case kTexFormatRFloat: return {55, format, false};
        case kTexFormatRGFloat: return {105, format, false};
        case kTexFormatPVRTC_RGB2: return {srgb ? 161u : 160u, format, false};
        case kTexFormatPVRTC_RGBA2: return {srgb ? 165u : 164u, format, false};
        case kTexFormatPVRTC_RGB4: return {srgb ? 163u : 162u, format, false};
        case kTexFormatPVRTC_RGBA4: return {srgb ? 167u : 166u, format, false};
        case kTexFormatEAC_R: return {170, format, false};
        case kTexFormatEAC_R_SIGNED: return {172, format, false};
        case kTexFormatEAC_RG: return {174, format, false};
        case kTexFormatEAC_RG_SIGNED: return {176, format, false};
        case kTexFormatETC2_RGB: return {srgb ? 181u : 180u, format, false};
        case kTexFormatETC2_RGBA1: return {srgb ? 183u : 182u, format, false};
        case kTexFormatETC2_RGBA8: return {srgb ? 179u : 178u, format, false};
        default: break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return {kAstc[(format - kTexFormatASTC_RGB_4x4) % 6][srgb ? 1 : 0], format, false};
    return {0, format, false};
}

// Levels below the format's smallest block are dropped: they cannot be stored on their own.
int32_t UsableMipCount(int32_t mipCount, int32_t uploadFormat, int32_t type)
{
    const int32_t minimum = type == 4 && IsPvrtc(uploadFormat) && uploadFormat >= kTexFormatPVRTC_RGB4
                                ? 16
                                : GetTextureFormatMinimumSize(uploadFormat);
    int32_t levels = 1;
    for (int32_t m = minimum; m > 1; m >>= 1)
        ++levels;
    const int32_t remaining = mipCount - (levels - 1);
    return remaining >= 1 ? remaining : 1;
}

// Bytes per row and per image replaceRegion is told for one level. PVRTC takes none: the
// platform works its size out itself.
void RegionPitches(int32_t format, int32_t width, int32_t height, size_t& bytesPerRow, size_t& bytesPerImage)
{
    bytesPerRow = bytesPerImage = 0;
    if (IsPvrtc(format))
        return;
    bytesPerImage = size_t(CalculateImageSize(width, height, format));
    if (!TextureFormatIsCompressed(format))
    {
        bytesPerRow = size_t(GetTextureFormatRowBytes(width, format));
        return;
    }
    const int32_t blockHeight = TextureFormatIsASTC(format) ? GetASTCBlockSize(format) : 4;
    const size_t blockRows = size_t((height + blockHeight - 1) / blockHeight);
    bytesPerRow = blockRows != 0 ? bytesPerImage / blockRows : bytesPerImage;
}

uint64_t SourceBytesPerSlice(int32_t format, int32_t width, int32_t height, int32_t depth, int32_t mipCount)
{
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level)
        total += CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format) *
                 uint64_t(std::max(1, depth >> level));
    return total;
}

uint32_t MetalTextureType(int32_t type)
{
    switch (type)
    {
        case 3: return mtl::TextureType3D;
        case 4: return mtl::TextureTypeCube;
        case 5: return mtl::TextureType2DArray;
        // A cube array is a cube-array texture: six slices per cube, sampled as cubes.
        case 6: return mtl::TextureTypeCubeArray;
        default: return mtl::TextureType2D;
    }
}
} // namespace

// ---- Registration -----------------------------------------------------------------------------------

TextureRecordMetal* GfxDeviceMetal::FindTextureRecord(TextureID id) const
{
    TextureIdMap* map = GetTextureIdMap();
    TextureIdMap::Entry* entry = map != nullptr ? map->Find(id) : nullptr;
    return entry != nullptr ? static_cast<TextureRecordMetal*>(entry->value) : nullptr;
}

mtl::Texture* GfxDeviceMetal::FindMetalTexture(TextureID id) const
{
    const TextureRecordMetal* record = FindTextureRecord(id);
    return record != nullptr ? record->texture : nullptr;
}

void GfxDeviceMetal::RegisterTexture(TextureID id, mtl::Texture* texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return;
    if (texture == nullptr)
    {
        UnregisterTexture(id);
        return;
    }
    if (TextureRecordMetal* record = FindTextureRecord(id))
    {
        mtl::Retain(texture);
        mtl::ReleaseAndClear(record->texture);
        record->texture = texture;
        return;
    }
    TextureRecordMetal* record = GetTextureRecordPoolMetal().Allocate();
    record->texture = mtl::Retain(texture);
    record->ClearSamplerKey();
    if (!map->Insert(id, record))
    {
        mtl::ReleaseAndClear(record->texture);
        GetTextureRecordPoolMetal().Free(record);
    }
}

void GfxDeviceMetal::UnregisterTexture(TextureID id)
{
    TextureRecordMetal* record = FindTextureRecord(id);
    if (record == nullptr)
        return;
    mtl::ReleaseAndClear(record->texture);
    GetTextureRecordPoolMetal().Free(record);
    GetTextureIdMap()->Erase(id);
}

void GfxDeviceMetal::DeleteTexture(TextureID id)
{
    UnregisterTexture(id);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, int32_t)
{
    RegisterTexture(id, reinterpret_cast<mtl::Texture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID id)
{
    UnregisterTexture(id);
}

intptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID id)
{
    return reinterpret_cast<intptr_t>(FindMetalTexture(id));
}

void GfxDeviceMetal::SetTextureName(TextureID id, const char* name)
{
    if (mtl::Texture* texture = FindMetalTexture(id))
        texture->setLabel(name != nullptr ? name : "");
}

void GfxDeviceMetal::ReleaseTextureResources()
{
    // Records still registered (textures never deleted) go back with their textures.
    if (TextureIdMap* map = GetTextureIdMap())
    {
        std::vector<TextureID> ids;
        map->ForEach([&ids](const TextureIdMap::Entry& entry) { ids.push_back(entry.key); });
        for (TextureID id : ids)
            UnregisterTexture(id);
    }
    for (auto& entry : m_Samplers)
        entry.second->release();
    m_Samplers.clear();
}

// ---- Uploads --------------------------------------------------------------------------------------------

void GfxDeviceMetal::UploadTexture(TextureID id, int32_t type, int32_t format, const uint8_t* data, size_t dataSize,
                                   size_t sliceStride, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                                   int32_t colorSpace)
{
    if (width <= 0 || height <= 0)
        return;
    if (!TextureFormatIsValid(format) || format == kTexFormatTwoBytesNoLayout || format == kTexFormatNoStorage)
    {
        LogErrorMessage("Metal texture upload: unknown texture format " + std::to_string(format));
        return;
    }
    const MetalTextureFormat chosen = ChooseMetalTextureFormat(format, colorSpace);
    if (chosen.decompress && GetDecompressionSourceSize(format, 4, 4) == 0)
    {
        LogErrorMessage("Metal texture upload: texture format " + std::to_string(format) +
                        " is not supported by the device and has no software decoder");
        return;
    }
    if (chosen.decompress)
        WarnUnsupportedTextureFormat(format);
    const int32_t u = chosen.uploadFormat;

    depth = std::max(depth, 1);
    const int32_t volumeDepth = type == 3 ? depth : 1;
    const int32_t slices = type == 4 ? 6 : (type == 5 || type == 6) ? depth : 1;
    mipCount = std::clamp(mipCount, 1, CalculateMipMapCount(uint32_t(width), uint32_t(height), uint32_t(volumeDepth)));
    mipCount = UsableMipCount(mipCount, u, type);

    // The caller's block must hold every level of every slice it names.
    if (data != nullptr)
    {
        const uint64_t needed =
            uint64_t(slices - 1) * sliceStride + SourceBytesPerSlice(format, width, height, volumeDepth, mipCount);
        if (needed > dataSize)
        {
            LogErrorMessage("Metal texture upload: the data holds " + std::to_string(dataSize) + " bytes but " +
                            std::to_string(width) + "x" + std::to_string(height) + " in format " +
                            std::to_string(format) + " needs " + std::to_string(needed));
            return;
        }
    }

    TextureRecordMetal* record = FindTextureRecord(id);
    mtl::Texture* texture = record != nullptr ? record->texture : nullptr;
    if (texture == nullptr && chosen.pixelFormat == mtl::PixelFormatInvalid)
        LogErrorMessage("Metal texture upload: texture format " + std::to_string(format) +
                        " has no Metal pixel format");
    if (texture == nullptr)
    {
        auto* d = static_cast<mtl::TextureDescriptor*>(MetalClass("MTLTextureDescriptor")->alloc_init());
        d->width = uint32_t(width);
        d->height = uint32_t(height);
        d->depth = type == 5 || type == 6 ? 1u : uint32_t(volumeDepth);
        d->pixelFormat = chosen.pixelFormat;
        d->arrayLength = type == 5 ? uint32_t(depth) : type == 6 ? uint32_t(std::max(depth / 6, 1)) : 1u;
        d->mipmapLevelCount = uint32_t(mipCount);
        d->textureType = MetalTextureType(type);
        texture = GetMetalDevice()->newTextureWithDescriptor(d);
        d->release();
        RegisterTexture(id, texture);
        if (texture == nullptr)
            return;
        texture->release(); // the record holds it
    }
    if (data == nullptr)
        return;

    const bool convert = chosen.decompress || u != format;
    uint8_t* buffer = nullptr;
    for (int32_t s = 0; s < slices; ++s)
    {
        const uint8_t* source = data + sliceStride * size_t(s);
        if (convert && buffer == nullptr)
            buffer = static_cast<uint8_t*>(
                LabeledMalloc(size_t(CalculateImageSize(width, height, u)), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        for (int32_t level = 0; level < mipCount; ++level)
        {
            const int32_t w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int32_t levelDepth = std::max(1, volumeDepth >> level);
            const uint64_t sourceImage = CalculateImageSize(w, h, format);
            size_t bytesPerRow, bytesPerImage;
            RegionPitches(u, w, h, bytesPerRow, bytesPerImage);
            for (int32_t z = 0; z < levelDepth; ++z)
            {
                const uint8_t* bytes = source;
                if (chosen.decompress)
                {
                    if (!DecompressNativeTextureFormat(format, u, w, h, source, size_t(sourceImage), w, h, buffer))
                    {
                        LogErrorMessage("Metal texture upload: texture format " + std::to_string(format) + " at " +
                                        std::to_string(w) + "x" + std::to_string(h) + " could not be decoded");
                        LabeledFree(buffer, kMemTempAlloc);
                        return;
                    }
                    bytes = buffer;
                }
                else if (convert)
                {
                    const ImageReference from(w, h, GetTextureFormatRowBytes(w, format), format,
                                              const_cast<uint8_t*>(source));
                    const ImageReference to(w, h, GetTextureFormatRowBytes(w, u), u, buffer);
                    to.BlitImage(from, false, kImageBlitCopy);
                    bytes = buffer;
                }
                texture->replaceRegion({{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(level),
                                       uint32_t(s), bytes, bytesPerRow, bytesPerImage);
                source += sourceImage;
            }
        }
        if (buffer != nullptr)
        {
            LabeledFree(buffer, kMemTempAlloc);
            buffer = nullptr;
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID id, int32_t dimension, const uint8_t* data, uint32_t dataSize,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t,
                                     int32_t colorSpace)
{
    UploadTexture(id, dimension, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID id, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize,
                                       int32_t size, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    UploadTexture(id, 4, format, data, dataSize, faceDataSize, size, size, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID id, const uint8_t* data, uint32_t dataSize, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    UploadTexture(id, 3, format, data, dataSize, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID id, const uint8_t* data, uint32_t dataSize, uint32_t sliceSize,
                                          int32_t width, int32_t height, int32_t depth, int32_t format,
                                          int32_t mipCount, uint32_t, int32_t colorSpace)
{
    if (depth <= 0)
        return;
    UploadTexture(id, 5, format, data, dataSize, sliceSize, width, height, depth, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID id, const uint8_t* data, uint32_t dataSize, uint32_t faceSize,
                                            int32_t size, int32_t count, int32_t format, int32_t mipCount, uint32_t,
                                            int32_t colorSpace)
{
    // `count` cubes of six faces each.
    if (count <= 0)
        return;
    UploadTexture(id, 6, format, data, dataSize, faceSize, size, size, 6 * count, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID id, const uint8_t* data, uint32_t dataSize, int32_t, int32_t x,
                                            int32_t y, int32_t width, int32_t height, int32_t format,
                                            int32_t colorSpace)
{
    mtl::Texture* texture = FindMetalTexture(id);
    if (texture == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    const size_t rowBytes = size_t(GetTextureFormatRowBytes(width, format));
    if (!TextureFormatIsValid(format) || TextureFormatIsCompressed(format) || rowBytes == 0)
    {
        LogErrorMessage("Metal texture update: regions of texture format " + std::to_string(format) +
                        " cannot be written");
        return;
    }
    if (rowBytes * size_t(height) > dataSize)
    {
        LogErrorMessage("Metal texture update: the region data holds " + std::to_string(dataSize) +
                        " bytes but needs " + std::to_string(rowBytes * size_t(height)));
        return;
    }
    // Written into level 0. Data in a format the texture was converted from at upload (24-bit RGB
    // into RGBA8, say) is converted the same way, so the region lands in the texture's layout.
    const mtl::Region region = {{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}};
    const int32_t u = ChooseMetalTextureFormat(format, colorSpace).uploadFormat;
    if (u == format)
    {
        texture->replaceRegion(region, 0, data, rowBytes);
        return;
    }
    Image converted(width, height, u);
    converted.BlitImage(ImageReference(width, height, int32_t(rowBytes), format, const_cast<uint8_t*>(data)), false,
                        kImageBlitCopy);
    texture->replaceRegion(region, 0, converted.GetImageData(), size_t(converted.GetRowBytes()));
}

// ---- Sampling and binding ---------------------------------------------------------------------------------

void GfxDeviceMetal::SetTextureParams(TextureID id, int32_t, int32_t filter, int32_t wrap, int32_t anisoLevel, float,
                                      bool hasMips, int32_t, int32_t)
{
    TextureRecordMetal* record = FindTextureRecord(id);
    if (record == nullptr)
        return;
    record->filter = static_cast<uint8_t>(std::clamp(filter, 0, 2));
    record->wrap = static_cast<uint8_t>(std::clamp(wrap, 0, 2));
    record->anisoLevel = static_cast<uint8_t>(std::clamp(anisoLevel, 0, 255));
    if (hasMips)
        record->flags |= TextureRecordMetal::kHasMipmaps;
    else
        record->flags &= ~TextureRecordMetal::kHasMipmaps;
}

mtl::SamplerState* GfxDeviceMetal::GetSamplerState(const SamplerKeyMetal& key)
{
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    const int32_t filter = key.bytes[4], wrap = key.bytes[5], aniso = key.bytes[6];
    auto* d = static_cast<mtl::SamplerDescriptor*>(MetalClass("MTLSamplerDescriptor")->alloc_init());
    const uint32_t nearest = 0, linear = 1;
    d->minFilter = d->magFilter = filter == 0 ? nearest : linear;
    d->mipFilter = filter == 2 ? 2u : 1u; // MTLSamplerMipFilterLinear / Nearest
    if (aniso != 0)
        d->maxAnisotropy = uint32_t(std::min(aniso, 16));
    const uint32_t address = wrap == 0 ? 2u : 0u; // MTLSamplerAddressModeRepeat / ClampToEdge
    d->rAddressMode = d->tAddressMode = d->sAddressMode = address;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", filter, wrap);
    d->setLabel(label);
    mtl::SamplerState* sampler = GetMetalDevice()->newSamplerStateWithDescriptor(d);
    d->release();
    if (sampler != nullptr)
        m_Samplers.emplace(key, sampler);
    return sampler;
}

bool GfxDeviceMetal::BindTextureAndSampler(int32_t stage, int32_t textureSlot, int32_t samplerSlot, TextureID id,
                                           mtl::CommandEncoder* encoder)
{
    const TextureRecordMetal* record = FindTextureRecord(id);
    if (record == nullptr || encoder == nullptr)
        return false;
    mtl::SamplerState* sampler = GetSamplerState(record->GetSamplerKey());
    switch (stage)
    {
        case kMetalStageFragment:
        {
            auto* render = static_cast<mtl::RenderCommandEncoder*>(encoder);
            render->setFragmentTexture(record->texture, uint32_t(textureSlot));
            render->setFragmentSamplerState(sampler, uint32_t(samplerSlot));
            break;
        }
        case kMetalStageVertex:
        {
            auto* render = static_cast<mtl::RenderCommandEncoder*>(encoder);
            render->setVertexTexture(record->texture, uint32_t(textureSlot));
            render->setVertexSamplerState(sampler, uint32_t(samplerSlot));
            break;
        }
        case kMetalStageCompute:
        {
            auto* compute = static_cast<mtl::ComputeCommandEncoder*>(encoder);
            compute->setTexture(record->texture, uint32_t(textureSlot));
            compute->setSamplerState(sampler, uint32_t(textureSlot));
            break;
        }
        default: break;
    }
    return true;
}

void GfxDeviceMetal::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    if (bindings == nullptr || stage < 0 || stage >= kMetalTextureStages)
        return;
    if (m_TexturesDirty)
    {
        // After an invalidation (a new pass, a new encoder) nothing counts as bound.
        for (auto& stageSlots : m_BoundTextures)
            std::fill(std::begin(stageSlots), std::end(stageSlots), kNoBoundTexture);
        m_TexturesDirty = false;
    }
    mtl::CommandEncoder* encoder = stage == kMetalStageCompute ? static_cast<mtl::CommandEncoder*>(m_ComputeEncoder)
                                                               : static_cast<mtl::CommandEncoder*>(m_RenderEncoder);
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        if (binding.unit < 0 || binding.unit >= kMetalTextureSlots || binding.sampler < 0)
            continue;
        uint64_t& bound = m_BoundTextures[stage][binding.unit];
        if (bound == binding.texture)
            continue;
        // Without an encoder nothing is bound, so the slot is not recorded and a later call binds it.
        if (BindTextureAndSampler(stage, binding.unit, binding.sampler, binding.texture, encoder))
            bound = binding.texture;
    }
}
