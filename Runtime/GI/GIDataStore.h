#pragma once
// The loaded real-time GI data: per system a RadiosityData record, per probe set its core and
// probe positions, read from the scene's GI data folder by one reader per file kind and kept in
// the GIDataStore until unloaded.
//
//     GIDataStore store;
//     if (!store.LoadRadSystemCore(folder, key))       // "rsc.neo" under folder
//         ...                                           // logged; the store is unchanged
//     RadiosityData* data = store.FindSystem(key);
//     store.UnloadSystem(key);
//
// Readers open the file quietly (the opening routine reports a missing file unless the quiet
// flag is set) and log "Failed reading from: '<path>'." when a file opens but does not read.
// Every count and length in a file is checked against the file before memory is taken. Main
// thread only; records change only while the kit does not use them.

#include <cstdint>
#include <map>
#include <string>

#include "Kits/GI/EnlightenData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/SortedHashSet.h"

namespace Geo
{
class GeoRGBXTexture;
class IGeoStream;
}

// Probe positions of a probe set: x, y, z and a fourth component per probe. File form ("pos"):
// uint32 count, then count records of four float32.
struct alignas(16) ProbePosition
{
    float x, y, z, w;
};
struct ProbeSetPositions
{
    dynamic_array<ProbePosition, 16> positions{kMemDynamicArray};
};
// Null when the stream cannot give the count or all count records.
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream);
bool WriteProbeSetPositions(Geo::IGeoStream& stream, const ProbePosition* positions, uint32_t count);
void DestroyProbeSetPositions(ProbeSetPositions* positions);

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;                    // "iws"
    Enlighten::PrecomputedVisibilityData* visibility = nullptr;             // "vis"
    Enlighten::RadSystemCore* radSystemCore = nullptr;                      // "rsc"
    Enlighten::ClusterAlbedoWorkspaceMaterialData* clusterAlbedo = nullptr; // "caw"
    Geo::GeoRGBXTexture* rgbTexture = nullptr;                              // "rgb"
    GIImage* labelImage = nullptr;                                          // "ecm"
    uint8_t* albedoTextureData = nullptr;                                   // albedo texture size x 4 bytes
    uint8_t* emissiveTextureData = nullptr;                                 // likewise
    Enlighten::DynamicMaterialWorkspace* materialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Needs the input workspace, the core and the cluster albedo data; false without them. True
    // when all five buffers exist; on a failure part-way every buffer it made is freed again.
    bool CreateMaterialBuffers();
    void ReleaseMaterialBuffers();
    // Frees every object (kit objects through the kit allocator) and nulls every field.
    void ReleaseAll();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr; // "rpc"
    ProbeSetPositions* positions = nullptr;     // "pos"

    void ReleaseAll();
};

// Reader flags.
enum : uint32_t
{
    kGIReadQuiet = 1,
};

// The reader family: opens folder/<name of key with the kind's extension> and reads one object.
// True with the object on success. A missing file gives false (the opening routine reports it
// unless quiet). A file that does not read gives false with "Failed reading from: '<path>'.",
// or with kGIReadQuiet true and a null object, without the message.
bool ReadGIInputWorkspace(const char* folder, const Hash128& key, uint32_t flags, Enlighten::InputWorkspace*& out);
bool ReadGIVisibilityData(const char* folder, const Hash128& key, uint32_t flags,
                          Enlighten::PrecomputedVisibilityData*& out);
bool ReadGIRadSystemCore(const char* folder, const Hash128& key, uint32_t flags, Enlighten::RadSystemCore*& out);
bool ReadGIClusterAlbedo(const char* folder, const Hash128& key, uint32_t flags,
                         Enlighten::ClusterAlbedoWorkspaceMaterialData*& out);
bool ReadGIRGBTexture(const char* folder, const Hash128& key, uint32_t flags, Geo::GeoRGBXTexture*& out);
bool ReadGILabelImage(const char* folder, const Hash128& key, uint32_t flags, GIImage*& out);
bool ReadGIRadProbeSetCore(const char* folder, const Hash128& key, uint32_t flags, Enlighten::RadProbeSetCore*& out);
bool ReadGIProbeSetPositions(const char* folder, const Hash128& key, uint32_t flags, ProbeSetPositions*& out);

// The extension a kind is stored under: "iws", "rsc" and "rpc" carry the platform tag of the
// solver flavour the readers ask for ("iws.neo"); the others are the kind itself.
std::string GetGIFileExtension(const char* kind);

class GIDataStore
{
public:
    GIDataStore();
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Store operations: read one kind for a key (not quiet) and put it into the key's record,
    // creating the record when absent. False leaves the store unchanged. An object already in
    // the field is freed first.
    bool LoadInputWorkspace(const char* folder, const Hash128& key);
    bool LoadVisibilityData(const char* folder, const Hash128& key);
    bool LoadRadSystemCore(const char* folder, const Hash128& key);
    bool LoadClusterAlbedo(const char* folder, const Hash128& key);
    bool LoadRGBTexture(const char* folder, const Hash128& key);
    bool LoadLabelImage(const char* folder, const Hash128& key);
    bool LoadRadProbeSetCore(const char* folder, const Hash128& key);
    bool LoadProbeSetPositions(const char* folder, const Hash128& key);

    RadiosityData* FindSystem(const Hash128& key);
    ProbeSetData* FindProbeSet(const Hash128& key);
    // Releases the record's objects, erases it and removes the key from both system key sets.
    void UnloadSystem(const Hash128& key);
    void UnloadProbeSet(const Hash128& key);
    // Unloads everything.
    void Clear();

    // Keys of loaded systems and probe sets, and those the current load added.
    SortedHashSet loadedSystems;
    SortedHashSet currentLoadSystems;
    std::map<Hash128, RadiosityData> systems;
    SortedHashSet loadedProbeSets;
    SortedHashSet currentLoadProbeSets;
    std::map<Hash128, ProbeSetData> probeSets;
};
