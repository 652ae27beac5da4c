#include "Runtime/GI/GIDataStore.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/QuellinGeoStream.h"

// ---- Probe positions --------------------------------------------------------------------------

ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream)
{
    void* memory = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 16, "ProbeSetPositions");
    if (memory == nullptr)
        return nullptr;
    ProbeSetPositions* positions = new (memory) ProbeSetPositions();
    uint32_t count = 0;
    bool ok = stream.Read(&count, 4, 1) == 1;
    // The records must be in the file before the array is sized for them.
    ok = ok && Geo::StreamHolds(stream, uint64_t(count) * sizeof(ProbePosition));
    if (ok)
    {
        positions->positions.reserve(count);
        positions->positions.resize_uninitialized(count);
        ok = stream.Read(positions->positions.data(), sizeof(ProbePosition), count) == count;
    }
    if (!ok)
    {
        DestroyProbeSetPositions(positions);
        return nullptr;
    }
    return positions;
}

bool WriteProbeSetPositions(Geo::IGeoStream& stream, const ProbePosition* positions, uint32_t count)
{
    stream.Write(&count, 4, 1);
    if (count > 0)
        stream.Write(positions, sizeof(ProbePosition), count);
    return stream.IsOk();
}

void DestroyProbeSetPositions(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions);
}

// ---- RadiosityData ----------------------------------------------------------------------------

namespace
{
void* AllocateKit(uint32_t size)
{
    return size > 0 ? Geo::AlignedMalloc(size, 16, "GI material buffers") : nullptr;
}
} // namespace

bool RadiosityData::CreateMaterialBuffers()
{
    if (inputWorkspace == nullptr || radSystemCore == nullptr || clusterAlbedo == nullptr)
        return false;
    // Buffers still held would be lost when made anew.
    ReleaseMaterialBuffers();
    materialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
        clusterAlbedo, AllocateKit(Enlighten::CalcDynamicMaterialWorkspaceSize(clusterAlbedo)));
    albedoBuffer =
        Enlighten::CreateAlbedoBuffer(inputWorkspace, AllocateKit(Enlighten::CalcAlbedoBufferSize(inputWorkspace)));
    emissiveBuffer =
        Enlighten::CreateEmissiveBuffer(inputWorkspace, AllocateKit(Enlighten::CalcEmissiveBufferSize(inputWorkspace)));
    int32_t width = 0, height = 0;
    if (Enlighten::GetTextureSize(radSystemCore, Enlighten::kTextureAlbedo, width, height) && width > 0 && height > 0)
    {
        const size_t bytes = size_t(width) * size_t(height) * 4;
        albedoTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "GI albedo texture"));
        emissiveTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "GI emissive texture"));
        if (albedoTextureData != nullptr)
            std::memset(albedoTextureData, 0, bytes);
        if (emissiveTextureData != nullptr)
            std::memset(emissiveTextureData, 0, bytes);
    }
    if (materialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
        albedoTextureData != nullptr && emissiveTextureData != nullptr)
        return true;
    // A part-way failure frees what it made, so the next attempt starts clean.
    ReleaseMaterialBuffers();
    return false;
}

void RadiosityData::ReleaseMaterialBuffers()
{
    Geo::AlignedFree(materialWorkspace);
    Geo::AlignedFree(albedoBuffer);
    Geo::AlignedFree(emissiveBuffer);
    Geo::AlignedFree(albedoTextureData);
    Geo::AlignedFree(emissiveTextureData);
    materialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

void RadiosityData::ReleaseAll()
{
    Enlighten::FreeInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    Enlighten::FreeVisibilityData(visibility);
    visibility = nullptr;
    Enlighten::FreeRadSystemCore(radSystemCore);
    radSystemCore = nullptr;
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(clusterAlbedo);
    clusterAlbedo = nullptr;
    if (rgbTexture != nullptr)
        rgbTexture->Release();
    rgbTexture = nullptr;
    DestroyGIImage(labelImage);
    labelImage = nullptr;
    ReleaseMaterialBuffers();
}

void ProbeSetData::ReleaseAll()
{
    Enlighten::FreeRadProbeSetCore(core);
    core = nullptr;
    DestroyProbeSetPositions(positions);
    positions = nullptr;
}

// ---- Readers ----------------------------------------------------------------------------------

std::string GetGIFileExtension(const char* kind)
{
    std::string extension = kind;
    if (extension == "iws" || extension == "rsc" || extension == "rpc")
    {
        extension += '.';
        extension += GetGIPlatformTag(-1);
    }
    return extension;
}

namespace
{
template<class Object, class Read>
bool ReadGIFile(const char* folder, const Hash128& key, uint32_t flags, const char* kind, Object*& out, Read read)
{
    out = nullptr;
    const bool quiet = (flags & kGIReadQuiet) != 0;
    const std::string name = GetGIFileName(key, GetGIFileExtension(kind).c_str());
    FileAccessor file;
    if (!OpenGIFile(file, folder, name.c_str(), quiet))
        return false;
    Object* object = nullptr;
    {
        QuellinGeoStream stream(file);
        object = read(stream);
    }
    file.Close();
    out = object;
    if (object == nullptr && !quiet)
    {
        LogErrorMessage(std::string("Failed reading from: '") + AppendPathName(folder, name) + "'.\n");
        return false;
    }
    return true;
}
} // namespace

bool ReadGIInputWorkspace(const char* folder, const Hash128& key, uint32_t flags, Enlighten::InputWorkspace*& out)
{
    return ReadGIFile(folder, key, flags, "iws", out,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, ~0u); });
}

bool ReadGIVisibilityData(const char* folder, const Hash128& key, uint32_t flags,
                          Enlighten::PrecomputedVisibilityData*& out)
{
    return ReadGIFile(folder, key, flags, "vis", out,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadVisibilityData(s); });
}

bool ReadGIRadSystemCore(const char* folder, const Hash128& key, uint32_t flags, Enlighten::RadSystemCore*& out)
{
    return ReadGIFile(folder, key, flags, "rsc", out,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 4); });
}

bool ReadGIClusterAlbedo(const char* folder, const Hash128& key, uint32_t flags,
                         Enlighten::ClusterAlbedoWorkspaceMaterialData*& out)
{
    return ReadGIFile(folder, key, flags, "caw", out,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadGIRGBTexture(const char* folder, const Hash128& key, uint32_t flags, Geo::GeoRGBXTexture*& out)
{
    return ReadGIFile(folder, key, flags, "rgb", out, [](Geo::IGeoStream& s) { return Geo::ReadRGBXTexture(s); });
}

bool ReadGILabelImage(const char* folder, const Hash128& key, uint32_t flags, GIImage*& out)
{
    return ReadGIFile(folder, key, flags, "ecm", out, [](Geo::IGeoStream& s) -> GIImage* {
        GIImage* image = CreateGIImage(0, 0);
        if (image != nullptr && !ReadGIImage(*image, s))
        {
            DestroyGIImage(image);
            return nullptr;
        }
        return image;
    });
}

bool ReadGIRadProbeSetCore(const char* folder, const Hash128& key, uint32_t flags, Enlighten::RadProbeSetCore*& out)
{
    return ReadGIFile(folder, key, flags, "rpc", out,
                      [](Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, ~0u); });
}

bool ReadGIProbeSetPositions(const char* folder, const Hash128& key, uint32_t flags, ProbeSetPositions*& out)
{
    return ReadGIFile(folder, key, flags, "pos", out, [](Geo::IGeoStream& s) { return ReadProbeSetPositions(s); });
}

// ---- Store ------------------------------------------------------------------------------------

GIDataStore::GIDataStore() = default;

GIDataStore::~GIDataStore()
{
    Clear();
}

namespace
{
// Reads one kind and stores it into the key's record (made when absent); an object already in
// the field is released first.
template<class Record, class Object, class Read, class Free>
bool StoreObject(std::map<Hash128, Record>& records, const char* folder, const Hash128& key, Object* Record::*field,
                 Read read, Free free)
{
    Object* object = nullptr;
    if (!read(folder, key, 0, object) || object == nullptr)
        return false;
    Record& record = records[key];
    if (record.*field != nullptr)
        free(record.*field);
    record.*field = object;
    return true;
}
} // namespace

bool GIDataStore::LoadInputWorkspace(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::inputWorkspace, ReadGIInputWorkspace,
                       Enlighten::FreeInputWorkspace);
}

bool GIDataStore::LoadVisibilityData(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::visibility, ReadGIVisibilityData,
                       Enlighten::FreeVisibilityData);
}

bool GIDataStore::LoadRadSystemCore(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::radSystemCore, ReadGIRadSystemCore,
                       Enlighten::FreeRadSystemCore);
}

bool GIDataStore::LoadClusterAlbedo(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::clusterAlbedo, ReadGIClusterAlbedo,
                       Enlighten::FreeClusterAlbedoWorkspaceMaterialData);
}

bool GIDataStore::LoadRGBTexture(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::rgbTexture, ReadGIRGBTexture,
                       [](Geo::GeoRGBXTexture* texture) { texture->Release(); });
}

bool GIDataStore::LoadLabelImage(const char* folder, const Hash128& key)
{
    return StoreObject(systems, folder, key, &RadiosityData::labelImage, ReadGILabelImage, DestroyGIImage);
}

bool GIDataStore::LoadRadProbeSetCore(const char* folder, const Hash128& key)
{
    return StoreObject(probeSets, folder, key, &ProbeSetData::core, ReadGIRadProbeSetCore,
                       Enlighten::FreeRadProbeSetCore);
}

bool GIDataStore::LoadProbeSetPositions(const char* folder, const Hash128& key)
{
    return StoreObject(probeSets, folder, key, &ProbeSetData::positions, ReadGIProbeSetPositions,
                       DestroyProbeSetPositions);
}

RadiosityData* GIDataStore::FindSystem(const Hash128& key)
{
    auto it = systems.find(key);
    return it != systems.end() ? &it->second : nullptr;
}

ProbeSetData* GIDataStore::FindProbeSet(const Hash128& key)
{
    auto it = probeSets.find(key);
    return it != probeSets.end() ? &it->second : nullptr;
}

void GIDataStore::UnloadSystem(const Hash128& key)
{
    auto it = systems.find(key);
    if (it != systems.end())
    {
        it->second.ReleaseAll();
        systems.erase(it);
    }
    loadedSystems.Remove(key);
    currentLoadSystems.Remove(key);
}

void GIDataStore::UnloadProbeSet(const Hash128& key)
{
    auto it = probeSets.find(key);
    if (it != probeSets.end())
    {
        it->second.ReleaseAll();
        probeSets.erase(it);
    }
    loadedProbeSets.Remove(key);
    currentLoadProbeSets.Remove(key);
}

void GIDataStore::Clear()
{
    for (auto& [key, record] : systems)
        record.ReleaseAll();
    systems.clear();
    for (auto& [key, record] : probeSets)
        record.ReleaseAll();
    probeSets.clear();
    loadedSystems.clear();
    currentLoadSystems.clear();
    loadedProbeSets.clear();
    currentLoadProbeSets.clear();
}
