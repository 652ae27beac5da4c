// Generation: one material's changed inputs and wanted outputs go to the engine handle of its
// linked data, the computation runs, and the outputs go back to the main thread. Materials of
// loading behaviours 4 and 5 keep their outputs in an output cache in the caching folders.
// Runs on the generation worker only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <lz4.h>

#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr uint32_t kCacheMagic = 0xF0000D01u;
constexpr size_t kCacheHeader = 20;

bool IsSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

bool UsesCache(const ProceduralMaterialData& snapshot)
{
    return snapshot.m_LoadingBehavior == kSubstanceLoadCache ||
           snapshot.m_LoadingBehavior == kSubstanceLoadDoNothingAndCache;
}

Cache* GetOutputCache()
{
    if (GetCacheRootPath().empty())
        return nullptr;
    return GetCachingManager().GetCaches();
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void RemoveFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
} // namespace

void SubstanceSystem::GenerateMaterial(ProceduralMaterialData* snapshot)
{
    const int32_t id = snapshot->m_MaterialID;
    if (m_GenerationEnabled.load() < 1)
    {
        SubstanceCommand done;
        done.kind = kSubstanceCmdGenerationDone;
        done.first = id;
        PostToMainThread(done, true);
        ProceduralMaterialData::DestroySnapshot(snapshot);
        return;
    }
    m_CurrentSnapshot = snapshot;
    FreeComputedOutputs();
    const bool produced = ComputeMaterial(*snapshot);
    LockMainList();
    SubstanceCommand back;
    back.kind = kSubstanceCmdCopyBack;
    back.pointer = snapshot;
    PostToMainThread(back, false);
    if (produced)
    {
        for (auto& entry : m_ComputedOutputs)
        {
            SubstanceCommand deliver;
            deliver.kind = kSubstanceCmdDeliver;
            deliver.first = id;
            deliver.second = entry.first;
            deliver.output = entry.second;
            PostToMainThread(deliver, false);
        }
        m_ComputedOutputs.clear();
    }
    else
    {
        SubstanceCommand done;
        done.kind = kSubstanceCmdGenerationDone;
        done.first = id;
        PostToMainThread(done, false);
    }
    UnlockMainList();
    FreeComputedOutputs();
    m_CurrentSnapshot = nullptr;
}

bool SubstanceSystem::ComputeMaterial(ProceduralMaterialData& snapshot)
{
    if (snapshot.m_Flags & kSubstanceBroken)
        return true;
    std::set<uint32_t> read;
    if (ReadCache(snapshot, read))
    {
        for (SubstanceInput& input : snapshot.m_Inputs)
            input.flags &= ~kSubstanceInputForce;
        snapshot.m_Flags &= ~kSubstanceForceAll;
        return true;
    }
    LinkedSubstanceData* linked = snapshot.m_Linked;
    if (linked == nullptr || linked->m_Handle == nullptr)
        return true;
    SetCurrentPackage(linked);
    const bool all = (snapshot.m_Flags & (kSubstanceForceAll | kSubstanceReadable)) != 0;
    snapshot.m_Flags &= ~kSubstanceForceAll;
    bool changed = false;
    std::set<uint32_t> requested;
    ApplyInputs(snapshot, changed, 0, requested);
    if (all)
        for (const SubstanceTextureOutput& output : snapshot.m_Outputs)
            requested.insert(output.StoredID());
    SelectOutputs(snapshot, changed, 0, requested, read);
    ApplyInputs(snapshot, changed, 1, requested);
    SelectOutputs(snapshot, changed, 1, requested, read);
    if (all)
        changed = true;
    if ((snapshot.m_Flags & kSubstanceReadable) || changed)
    {
        const int32_t e = SubstanceEngine::HandleCompute(linked->m_Handle, 0);
        if (e != 0)
            PostErrorLocked(snapshot.m_MaterialID, e, "Failed to start substance computation");
        SubstanceEngine::HandleOpA(linked->m_Handle);
        WriteCache(snapshot, read);
        return true;
    }
    SubstanceEngine::HandleOpA(linked->m_Handle);
    return false;
}

void SubstanceSystem::ApplyInputs(ProceduralMaterialData& snapshot, bool& changed, int32_t pass,
                                  std::set<uint32_t>& requested)
{
    SubstanceHandle* handle = snapshot.m_Linked->m_Handle;
    size_t k = 0;
    for (SubstanceInput& input : snapshot.m_Inputs)
    {
        const bool isImage = input.internalType == kSubstanceInputImage;
        const size_t imageIndex = k;
        if (isImage)
            ++k;
        const bool skip = (snapshot.m_Flags & kSubstanceFixedSizeAndSeed) && IsSizeOrSeed(input.name);
        const bool forced = (input.flags & kSubstanceInputForce) != 0;
        if (forced)
            changed = true;
        else if (skip)
            continue;
        if (pass == 1)
        {
            if (input.flags & (kSubstanceInputChanged | kSubstanceInputHint))
            {
                if ((input.flags & kSubstanceInputNoHint) == 0 && !skip)
                {
                    const int32_t e = SubstanceEngine::HandleOpC(handle, kSubstanceHint, input.internalIndex,
                                                                 input.internalType, nullptr, nullptr);
                    if (e != 0)
                        PostErrorLocked(snapshot.m_MaterialID, e, "Failed to apply substance input as hint");
                }
                changed = true;
                input.flags &= ~kSubstanceInputChanged;
            }
            if (forced)
            {
                changed = true;
                input.flags &= ~kSubstanceInputForce;
            }
            continue;
        }
        if (!forced && (input.flags & kSubstanceInputChanged) == 0 && !isImage)
            continue;
        if (!skip)
        {
            int32_t e = 0;
            const int32_t type = input.internalType;
            if (type >= 0 && type <= 3)
                e = SubstanceEngine::HandleOpC(handle, 0, input.internalIndex, type, input.value.scalar, nullptr);
            else if (SubstanceInputIsInteger(type))
            {
                const int32_t v[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                      int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                e = SubstanceEngine::HandleOpC(handle, 0, input.internalIndex, type, v, nullptr);
            }
            else if (isImage)
            {
                if (imageIndex >= snapshot.m_ImageInputs.size())
                {
                    PostErrorLocked(snapshot.m_MaterialID, 0, "Failed to apply substance input image");
                    e = -1;
                }
                else
                {
                    SubstanceImageInput& image = snapshot.m_ImageInputs[imageIndex];
                    if (image.pixels.empty() && image.textureID != 0)
                    {
                        // The texture's pixels are read on the main thread; the worker waits for them.
                        Image read;
                        m_TextureRead.materialID = snapshot.m_MaterialID;
                        m_TextureRead.textureID = image.textureID;
                        m_TextureRead.image = &read;
                        m_TextureRead.pending.store(1);
                        while (m_TextureRead.pending.load() != 0 && !m_Quit.load())
                            m_WaiterWake.WaitForSignal();
                        m_TextureRead.image = nullptr;
                        if (read.IsValid())
                        {
                            const size_t rowBytes = size_t(read.GetWidth()) * 4;
                            image.pixels.resize(rowBytes * size_t(read.GetHeight()));
                            for (int32_t y = 0; y < read.GetHeight(); ++y)
                                std::memcpy(image.pixels.data() + rowBytes * size_t(y), read.GetRowPtr(y), rowBytes);
                            image.desc =
                                SubstanceImageDesc{read.GetWidth(), read.GetHeight(), image.pixels.data(), rowBytes};
                        }
                    }
                    if (image.desc.pixels == nullptr)
                    {
                        static const uint8_t kRed[4] = {255, 0, 0, 255};
                        image.desc = SubstanceImageDesc{1, 1, kRed, 4};
                    }
                    e = SubstanceEngine::HandleOpC(handle, 0, input.internalIndex, type, &image.desc, nullptr);
                    if (image.desc.pixels != image.pixels.data())
                        image.desc = SubstanceImageDesc{0, 0, nullptr, 0};
                }
            }
            else
            {
                PostErrorLocked(snapshot.m_MaterialID, 0, "Unsupported substance input type");
                e = -1;
            }
            if (e > 0)
                PostErrorLocked(snapshot.m_MaterialID, 0, "Failed to apply substance input");
        }
        for (uint32_t id : input.alteredTexturesUID)
            requested.insert(id);
    }
}

void SubstanceSystem::SelectOutputs(ProceduralMaterialData& snapshot, bool& changed, int32_t pass,
                                    std::set<uint32_t>& requested, const std::set<uint32_t>& readFromCache)
{
    if (pass == 0)
        for (const SubstanceTextureOutput& output : snapshot.m_Outputs)
            if (output.textureID != 0 && !output.present)
            {
                requested.insert(output.StoredID());
                changed = true;
            }
    m_OutputRecords.clear();
    std::vector<uint32_t> list;
    for (const SubstanceTextureOutput& output : snapshot.m_Outputs)
        if (output.textureID != 0 && requested.count(output.StoredID()) != 0 &&
            readFromCache.count(output.StoredID()) == 0)
        {
            m_OutputRecords[output.LinkedID()] = output;
            list.push_back(output.LinkedID());
        }
    if (list.empty())
    {
        requested.clear();
        changed = false;
        return;
    }
    const int32_t e = SubstanceEngine::HandlePushOutputs(snapshot.m_Linked->m_Handle,
                                                         pass == 1 ? (kSubstanceHint | kSubstancePushIdentifiers)
                                                                   : kSubstancePushIdentifiers,
                                                         list.data(), uint32_t(list.size()), nullptr);
    if (e != 0)
        PostErrorLocked(snapshot.m_MaterialID, e, "Failed to apply substance texture outputs");
}

// ---- Output cache -------------------------------------------------------------------------------

std::string SubstanceSystem::GetCacheFolder(const ProceduralMaterialData& snapshot)
{
    // The hash's 32 hexadecimal digits: decimal bytes run together would let two hashes share a
    // folder (1, 11 and 11, 1 both begin "111").
    Cache* cache = GetOutputCache();
    if (cache == nullptr)
        return std::string();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(snapshot.m_Hash.u64);
    char name[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(name + 2 * i, 3, "%02x", bytes[i]);
    return Caching::GetCacheFolderPath(*cache, name, false);
}

std::string SubstanceSystem::GetCacheFileName(const SubstanceTextureOutput& output)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", output.StoredID());
    return name;
}

bool SubstanceSystem::ReadCacheFile(const std::string& folder, const SubstanceTextureOutput& output, bool checkOnly)
{
    const std::string path = folder + "/" + GetCacheFileName(output);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool valid = false;
    uint8_t header[kCacheHeader];
    if (std::fread(header, 1, kCacheHeader, file) == kCacheHeader && std::fseek(file, 0, SEEK_END) == 0)
    {
        const long length = std::ftell(file);
        const uint32_t c = Get32(header + 12);
        valid = Get32(header) == kCacheMagic && c != 0 && length >= 0 && uint64_t(length) == uint64_t(c) + kCacheHeader;
    }
    if (!valid || checkOnly)
    {
        std::fclose(file);
        return valid;
    }
    const uint32_t c = Get32(header + 12);
    const uint32_t u = Get32(header + 16);
    const int32_t width = header[4] | (header[5] << 8);
    const int32_t height = header[6] | (header[7] << 8);
    const int32_t kitFormat = header[8];
    int32_t mips = header[10];
    if (mips == 0)
        mips = CalculateMipMapCount(uint32_t(width), uint32_t(height), 1);
    // The stored size must be the mip chain the descriptor describes, and decompression must
    // fill exactly that: a file never decides how much is allocated.
    const int32_t format = ProceduralTexture::TextureFormatForKitFormat(kitFormat);
    const uint64_t expected = CalculateImageMipMapSize(width, height, format, mips);
    bool ok = width > 0 && height > 0 && u != 0 && expected == u && c <= uint32_t(LZ4_compressBound(int(u)));
    void* packed = ok ? LabeledMalloc(c, 16, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr;
    void* pixels = nullptr;
    ok = ok && packed != nullptr && std::fseek(file, long(kCacheHeader), SEEK_SET) == 0 &&
         std::fread(packed, 1, c, file) == c;
    if (ok)
    {
        pixels = OnMalloc(u, 16);
        ok = pixels != nullptr && LZ4_decompress_safe(static_cast<const char*>(packed), static_cast<char*>(pixels),
                                                      int(c), int(u)) == int(u);
    }
    if (packed != nullptr)
        LabeledFree(packed, kMemTempAlloc);
    std::fclose(file);
    if (!ok)
    {
        OnFree(pixels);
        return false;
    }
    SubstanceOutput& slot = m_ComputedOutputs[output.textureID];
    OnFree(slot.pixels);
    slot.pixels = pixels;
    slot.descriptor = MakeSubstanceDescriptor(width, height, kitFormat, header[9], header[10]);
    slot.bytes = u;
    return true;
}

bool SubstanceSystem::ReadCache(ProceduralMaterialData& snapshot, std::set<uint32_t>& read)
{
    if (!UsesCache(snapshot) || (snapshot.m_Flags & kSubstanceInputsChanged))
        return false;
    const std::string folder = GetCacheFolder(snapshot);
    if (folder.empty())
        return false;
    int64_t time = 0;
    std::vector<std::string> files;
    if (!Caching::ReadCacheInfo(folder, time, &files) || files.empty())
        return false;
    bool result = true;
    for (const SubstanceTextureOutput& output : snapshot.m_Outputs)
    {
        if (output.textureID == 0)
            continue;
        if (ReadCacheFile(folder, output, false))
            read.insert(output.StoredID());
        else
        {
            const std::string name = GetCacheFileName(output);
            std::error_code error;
            std::filesystem::remove(folder + "/" + name, error);
            files.erase(std::remove(files.begin(), files.end(), name), files.end());
            result = false;
        }
    }
    Cache* cache = GetOutputCache();
    if (files.empty())
    {
        RemoveFolder(folder);
        return false;
    }
    const int64_t now = CurrentUnixTime();
    Caching::WriteCacheInfo(folder, files, now);
    if (cache != nullptr)
        Caching::TouchCacheEntry(*cache, folder, now);
    return result;
}

bool SubstanceSystem::WriteCacheFile(const std::string& folder, const SubstanceTextureOutput& output,
                                     const SubstanceOutput& data)
{
    const std::string path = folder + "/" + GetCacheFileName(output);
    std::error_code error;
    if (std::filesystem::exists(path, error) &&
        (output.uploadState == kSubstanceUploadBaked || output.uploadState == kSubstanceUploadGenerated))
        return true;
    int32_t mips = data.Mips();
    if (mips == 0)
        mips = CalculateMipMapCount(uint32_t(data.Width()), uint32_t(data.Height()), 1);
    const uint64_t u64 = CalculateImageMipMapSize(data.Width(), data.Height(),
                                                  ProceduralTexture::TextureFormatForKitFormat(data.KitFormat()), mips);
    if (u64 == 0 || u64 > uint64_t(LZ4_MAX_INPUT_SIZE) || data.pixels == nullptr)
    {
        LogErrorMessage("Error while writing compressed cache data");
        return false;
    }
    const int u = int(u64);
    const int bound = LZ4_compressBound(u);
    void* packed = LabeledMalloc(size_t(bound), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    if (packed == nullptr)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Could not allocate %d bytes for cache data compression", bound);
        LogErrorMessage(text);
        return false;
    }
    const int c = LZ4_compress_default(static_cast<const char*>(data.pixels), static_cast<char*>(packed), u, bound);
    if (c <= 0)
    {
        LogErrorMessage("LZ4 compression failure during cache data compression");
        LabeledFree(packed, kMemTempAlloc);
        return false;
    }
    Cache* cache = GetOutputCache();
    if (cache == nullptr || !Caching::MakeSpace(*cache, int64_t(c) + int64_t(kCacheHeader)))
    {
        LabeledFree(packed, kMemTempAlloc);
        return false;
    }
    std::filesystem::create_directories(folder, error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        uint8_t header[kCacheHeader] = {};
        Put32(header, kCacheMagic);
        header[4] = uint8_t(data.Width());
        header[5] = uint8_t(data.Width() >> 8);
        header[6] = uint8_t(data.Height());
        header[7] = uint8_t(data.Height() >> 8);
        header[8] = uint8_t(data.KitFormat());
        header[9] = uint8_t(data.SecondFormat());
        header[10] = uint8_t(data.Mips());
        Put32(header + 12, uint32_t(c));
        Put32(header + 16, uint32_t(u));
        ok = std::fwrite(header, 1, kCacheHeader, file) == kCacheHeader &&
             std::fwrite(packed, 1, size_t(c), file) == size_t(c);
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok)
        LogErrorMessage("Error while writing compressed cache data");
    else
        SetBackupExclusion(path.c_str(), true); // made again when missing: no place in a device backup
    LabeledFree(packed, kMemTempAlloc);
    return ok;
}

void SubstanceSystem::WriteCache(ProceduralMaterialData& snapshot, const std::set<uint32_t>& read)
{
    if (!UsesCache(snapshot) || (snapshot.m_Flags & (kSubstanceOutputsCached | kSubstanceInputsChanged)))
        return;
    const std::string folder = GetCacheFolder(snapshot);
    if (folder.empty())
        return;
    int64_t time = 0;
    std::vector<std::string> files;
    Caching::ReadCacheInfo(folder, time, &files);
    for (const auto& entry : m_ComputedOutputs)
    {
        for (const SubstanceTextureOutput& output : snapshot.m_Outputs)
        {
            if (output.textureID != entry.first)
                continue;
            if (read.count(output.StoredID()) == 0)
            {
                const std::string name = GetCacheFileName(output);
                if (WriteCacheFile(folder, output, entry.second))
                {
                    if (std::find(files.begin(), files.end(), name) == files.end())
                        files.push_back(name);
                }
                else
                {
                    std::error_code error;
                    std::filesystem::remove(folder + "/" + name, error);
                    files.erase(std::remove(files.begin(), files.end(), name), files.end());
                }
            }
            break;
        }
    }
    if (files.empty())
    {
        RemoveFolder(folder);
        return;
    }
    uint64_t total = 0;
    for (const std::string& name : files)
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(folder + "/" + name, error);
        if (!error)
            total += size;
    }
    const size_t infoSize = Caching::WriteCacheInfoNow(folder, files);
    if (Cache* cache = GetOutputCache())
        Caching::UpdateCacheEntry(*cache, folder, total + infoSize);
    snapshot.m_Flags |= kSubstanceOutputsCached;
}
