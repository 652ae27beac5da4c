#pragma once
// Heightmap: the height field of one TerrainData. A square grid of 16-bit samples (0 .. 32766,
// normalised as s / 32766) with a world scale, the level-of-detail error and the min-max heights
// of every patch of a patch pyramid, and the physics kit's height field kept in step with the
// samples. Every change re-creates the attached terrain colliders' shapes and is announced to the
// terrains that use the owning asset.
//
//     Heightmap& map = data->GetHeightmap();
//     map.SetResolution(513);                            // 513 x 513 flat samples, 5 levels
//     map.SetSize(Vector3f(1000, 600, 1000));            // metres: x, full height range, z
//     float block[4] = {0, 0.5f, 1, 0.25f};
//     map.SetHeights(10, 20, 2, 2, block, 4);            // normalised heights, x minor
//     float h = map.GetInterpolatedHeight(0.5f, 0.5f);   // metres above the terrain's origin
//
// Sample (x, z) is stored at x * height + z (x the major index). Patch (px, pz) of level l covers
// 16 cells of 2^l samples per side; levels are stored finest first. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

class TerrainData;

// A listener the heightmap calls after it rebuilt or patched its physics height field (the
// terrain collider). Nodes are linked into the heightmap's list and must unlink before they go.
class HeightmapColliderLink
{
public:
    virtual ~HeightmapColliderLink();
    virtual void HeightFieldChanged() = 0;
    bool IsLinked() const { return m_Map != nullptr; }
    void Unlink();

private:
    friend class Heightmap;
    class Heightmap* m_Map = nullptr;
    HeightmapColliderLink* m_Previous = nullptr;
    HeightmapColliderLink* m_Next = nullptr;
};

class Heightmap
{
public:
    DECLARE_SERIALIZE(Heightmap)

    static constexpr float kMaxHeight = 32766.0f;
    static constexpr int32_t kMaxResolution = 34816;
    static const char* const kPhysicsMemoryText;

    explicit Heightmap(TerrainData* owner = nullptr);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    // The samples per side and level count a requested resolution gives (16 * 2^L + 1).
    static int32_t RoundResolution(int32_t requested, int32_t* levels = nullptr);

    void SetResolution(int32_t requested);
    int32_t GetResolution() const { return m_Width; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float thickness) { m_Thickness = thickness; }
    const Vector3f& GetScale() const { return m_Scale; }
    Vector3f GetSize() const;
    void SetSize(const Vector3f& size);

    // World heights above the terrain origin.
    float GetHeight(int32_t x, int32_t z) const;
    float GetInterpolatedHeight(float nx, float nz) const;
    Vector3f GetInterpolatedNormal(float nx, float nz) const;
    Vector3f ComputeNormal(int32_t x, int32_t z) const;
    // Normalised heights of a block: out[j * width + i] = sample(xBase + i, zBase + j).
    void GetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, float* out) const;
    // Writes a block of normalised heights (in[j * width + i]); false, with one error and nothing
    // changed, for a block outside the heightmap or an array shorter than the block.
    bool SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* in, size_t count);
    int16_t GetRawHeight(int32_t x, int32_t z) const { return m_Heights[size_t(x) * m_Height + z]; }
    const dynamic_array<int16_t>& GetRawHeights() const { return m_Heights; }

    // The patch pyramid.
    int32_t GetPatchCountPerSide(int32_t level) const { return 1 << (m_Levels - level); }
    int32_t GetPatchIndex(int32_t px, int32_t pz, int32_t level) const;
    int32_t GetNodeCount() const;
    float GetPatchError(int32_t px, int32_t pz, int32_t level) const;
    AABB GetPatchBounds(int32_t px, int32_t pz, int32_t level) const;
    const dynamic_array<float>& GetPrecomputedError() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // The kit height field (physkit::HeightField*), created on first use; null without the physics
    // module or when its samples could not be allocated.
    void* GetPhysicsHeightField();
    bool HasPhysicsHeightField() const { return m_HeightField != nullptr; }
    void AwakeAfterLoad();
    // The asset's consistency step: sizes from the level count, arrays of the right lengths.
    void RecomputeSizes();
    // Recomputes error and min-max data of every patch touching the rectangle.
    void RecomputeRect(int32_t xBase, int32_t zBase, int32_t width, int32_t height);

    void LinkCollider(HeightmapColliderLink& link);
    TerrainData* GetOwner() const { return m_Owner; }

    // The stored data's record version (2): version 1 data get one full recomputation.
    static constexpr int kVersion = 2;

private:
    friend class HeightmapColliderLink;
    friend class TerrainData;
    float PatchError(int32_t px, int32_t pz, int32_t level) const;
    void CreatePhysicsHeightField();
    void RecreatePhysicsHeightField();
    void ReleasePhysicsHeightField();
    void NotifyColliders();
    void AnnounceHeightsChanged();
    float SampleWorld(int32_t x, int32_t z) const;
    void ResetArrays();

    TerrainData* m_Owner;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    HeightmapColliderLink* m_FirstCollider = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    void* m_HeightField = nullptr;
    bool m_NeedsFullRecompute = false;
};

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    // Aligned after the samples by the call below (the build marks the field): a flag given here
    // would pass to every sample, and a type-tree walk would align after each one.
    TRANSFER(m_Heights);
    transfer.Align();
    TRANSFER(m_PrecomputedError);
    TRANSFER(m_MinMaxPatchHeights);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_Thickness);
    TRANSFER(m_Levels);
    TRANSFER(m_Scale);
    if constexpr (TransferFunction::IsReading())
        if (transfer.IsOldVersion(1))
            m_NeedsFullRecompute = true;
}
