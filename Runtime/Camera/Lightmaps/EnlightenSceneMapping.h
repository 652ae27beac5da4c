#pragma once
// EnlightenSceneMapping: the table that ties renderers and terrains to the real-time lighting
// systems, their atlases and probe sets. Scenes loaded additively append their mapping (indices
// re-based to follow the ones before), unloading cuts a scene's part out again (later indices
// shift down), and a sorted renderer index answers lookups by renderer.
//
//     mapping.AppendScene(sceneHandle, loaded.GetEnlightenSceneMapping());
//     const EnlightenRendererInformation* info = mapping.FindRendererInfo(renderer->GetInstanceID());
//     int64_t shift = mapping.RemoveScene(mapping.FindSceneRange(sceneHandle));   // -1: nothing to shift
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

// Which run of an array came from which loaded scene.
struct SceneIndexRange
{
    Hash128 key; // always zero here
    int32_t sceneHandle;
    int32_t first;
    int32_t count;
};

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex;
    uint32_t rendererSize;
    int32_t atlasIndex;
    int32_t atlasOffsetX;
    int32_t atlasOffsetY;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize;
    Hash128 atlasHash;
    int32_t firstSystemId;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId;
    int32_t numChunksInX;
    int32_t numChunksInY;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// A shift of indices after a removal: low = first index after the removed run, high = minus the
// removed count; -1 = nothing to shift.
inline int64_t MakeIndexShift(uint32_t firstAfter, int32_t delta)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(delta)) << 32) | firstAfter);
}
inline uint32_t IndexShiftLow(int64_t shift)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(shift) & 0xFFFFFFFFu);
}
inline int32_t IndexShiftHigh(int64_t shift)
{
    return static_cast<int32_t>(static_cast<uint64_t>(shift) >> 32);
}

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // Sorted (renderer instance identifier, renderer index), the lowest index kept per identifier.
    void BuildRendererIndex();
    // One range over all systems for the scene (none without systems).
    void SetSingleSceneRange(int32_t sceneHandle);
    int32_t FindSceneRange(int32_t sceneHandle) const;
    // Appends `other`'s renderers, systems, atlases and terrain chunks re-based to follow these.
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Cuts the range's part out; the atlas shift for real-time lightmap indices (or -1).
    int64_t RemoveScene(int32_t rangeIndex);
    void Clear();

    // Lookups; nothing found gives null, -1, false or zeros.
    const EnlightenRendererInformation* FindRendererInfo(int32_t rendererInstanceID) const;
    const EnlightenRendererInformation* GetRendererInfoOfSystem(int32_t systemIndex) const;
    int32_t GetRendererCountOfSystem(int32_t systemIndex) const;
    Hash128 GetRendererInstanceHash(int32_t rendererInstanceID) const;
    // A terrain (by the first renderer of its chunks' first system) first, then a renderer.
    Hash128 GetInstanceHashForTerrainOrRenderer(int32_t instanceID) const;
    Hash128 GetInputSystemHashOfRenderer(int32_t rendererInstanceID) const;
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void CopyProbesetHashes(dynamic_array<Hash128>& out) const { out = m_Probesets; }
    int32_t FindSystemIndexByInputHash(const Hash128& hash) const;
    const EnlightenSystemInformation* FindSystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByInputHash(const Hash128& hash) const;
    bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& outFirstSystem, int32_t& outChunksX,
                           int32_t& outChunksY) const;
    // Scale and offset of the terrain's chunk whose system has `inputSystemHash`; false when none.
    bool GetTerrainChunkLightmapST(int32_t terrainInstanceID, const Hash128& inputSystemHash, Vector4f& out) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& outChunksX, int32_t& outChunksY) const;
    // The renderer's rectangle in its atlas region (scale x, y, offset x, y); without a region, or
    // one that does not take the renderer, its rectangle in its system.
    static Vector4f ComputeRendererDynamicLightmapST(const Vector4f* regionScaleOffset,
                                                     const EnlightenRendererInformation& renderer);

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneIndexRange> m_SystemRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    struct RendererIndexEntry
    {
        int32_t instanceID;
        int32_t index;
    };
    dynamic_array<RendererIndexEntry> m_RendererIndex;

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if constexpr (TransferFunction::IsReading())
            BuildRendererIndex();
    }
};

// Barycentric weights of P in triangle ABC, computed in the plane the triangle's normal is most
// aligned with (x dropped before y before z on ties).
void ComputeTriangleBarycentricCoordinates(const float A[3], const float B[3], const float C[3], const float P[3],
                                           float outWeights[3]);
