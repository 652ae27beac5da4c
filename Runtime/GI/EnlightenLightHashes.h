#pragma once
// Change detection for the GI input: every realtime light and the scene's ambient lighting are
// reduced to 128-bit content hashes (SpookyHash V2, chained), so that a static scene sends the
// solver nothing. A light's hash is also its identifier in the solver: a changed light is removed
// under its old hash and added under its new one.
//
//     GILightSet current;
//     dynamic_array<Light*> lights(kMemTempAlloc);
//     CollectRealtimeLights(kRealtimeLightMask, lights);
//     for (Light* light : lights)
//         current.Add({ComputeLightHash(*light), light->GetInstanceID()});
//     GILightSet::Difference(sent, current, added, removed);   // nothing when the hashes agree
//
// Main thread only (the lights and render settings are main-thread objects).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Hash128.h"

class Light;
class Material;
class RenderSettings;
struct GISettings;

// Chains `length` bytes into `hash` (the hash's two words are the seeds and receive the result).
void ChainHash(Hash128& hash, const void* data, size_t length);
template<class T>
inline void ChainHashValue(Hash128& hash, const T& value)
{
    ChainHash(hash, &value, sizeof(T));
}

// One light as the solver knows it.
struct GILightEntry
{
    Hash128 hash;
    int32_t instanceID;
};

// Lights sorted by hash on first read after a change, with a cached content hash (the hashes
// chained in sorted order, the first from seeds 0, 0).
class GILightSet
{
public:
    GILightSet() : m_Entries(kMemGI) {}

    void Add(const GILightEntry& entry);
    // Removes the entries with these hashes: indices found, sorted, removed from the highest down,
    // each by moving the last entry into its place.
    void Remove(const Hash128* hashes, size_t count);
    void Clear();
    size_t size() const { return m_Entries.size(); }
    const dynamic_array<GILightEntry>& GetSorted();
    const Hash128& GetContentHash();
    // Entries only in `wanted` go to `added`, entries only in `live` to `removed`; nothing when the
    // content hashes agree. Returns the number of both.
    static size_t Difference(GILightSet& live, GILightSet& wanted, dynamic_array<GILightEntry>& added,
                             dynamic_array<GILightEntry>& removed);

private:
    void SortIfNeeded();

    dynamic_array<GILightEntry> m_Entries;
    Hash128 m_ContentHash;
    bool m_NeedsSort = false;
    bool m_HashStale = true;
};

// Light mask of the frame step: realtime lights (mode 4) and lights without a bake mode (0).
constexpr uint32_t kRealtimeLightMask = 4;

// The listed lights that are scene instances, enabled and on active game objects, whose mode
// (`m_Lightmapping`; area lights count as 2) has no bit outside `mask`.
void CollectRealtimeLights(uint32_t mask, dynamic_array<Light*>& out);
bool IsRealtimeGILight(const Light& light, uint32_t mask);

// The hash of a matrix: its 16 elements as int32 (value x 1000 + 0.5, truncated).
Hash128 ComputeMatrixHash(const Matrix4x4f& matrix);
Hash128 ComputeLightHash(const Light& light);

// The solver's falloff table for point and spot lights: entries 0 and 1 are 0, entries 2 to 14
// the engine's normalised attenuation at 13 fixed distances; entry 15 is left as the caller set
// it (the solver's default).
constexpr int32_t kLightFalloffTableSize = 16;
void BuildLightFalloffTable(float table[kLightFalloffTableSize]);

// Hash of a material's saved texture scales and offsets, floats and colours (not the textures
// themselves), its GI flags and keywords; zero for null.
Hash128 ComputeMaterialHash(Material* material);
// The sun direction the skybox is lit from: the sun's rotation applied to (0, 0, -1); (0, 0, -1)
// without a sun.
Vector3f GetGISunDirection(const RenderSettings& settings);
// Zero when the realtime environment is off (no settings, or realtime GI disabled, or baked
// lightmaps on with environment lighting mode 1); never zero otherwise.
Hash128 ComputeEnvironmentHash(const RenderSettings* settings, const GISettings* gi);
