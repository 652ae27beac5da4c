#pragma once
// TerrainData (class 156): the asset a terrain shows. The heightmap, the splat and detail
// databases' stored data and the trees; the set of game objects whose Terrain uses it, told of
// every change with a change-flag word (the terrain first, then the message "OnTerrainChanged"
// to the whole game object).
//
//     TerrainData* data = TerrainData::CreateForScript();     // 33 x 33 flat samples
//     data->GetHeightmap().SetResolution(257);
//     data->GetHeightmap().SetSize(Vector3f(500, 80, 500));
//     data->UpdateUsers(TerrainData::kHeightsChanged);         // what every change does
//
// Main thread only, except the threaded after-load step, which sees only the object just read.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Mesh;
class TerrainData;

// The placement generator of detail objects: xorshift128, reseeded for every sample.
struct DetailRandom
{
    uint32_t x = 0, y = 0, z = 0, w = 0;
    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // 0 .. 1 (1 only for the largest draw).
    float NextFloat();
};

// The ordered dither entry (1 .. 64) of a sample.
int32_t GetDetailDither(int32_t x, int32_t z);

// The detail database: the detail layers (prototypes) and, for P x P patches of S x S samples,
// the object count of each layer present at every sample; it builds one mesh per patch and
// render mode (grass billboards 0, vertex-lit meshes 1, grass meshes 2). Its two tree arrays
// belong to the tree database.
//
//     details.SetDetailResolution(16, 8);                         // 128 samples a side
//     details.SetDetailPrototypes(prototypes, 2);
//     details.SetDetailLayer(0, 0, 128, 128, 0, counts);          // counts [row][column]
//     Mesh* grass = details.CreatePatchMesh(3, 4, 0, size, 1.0f); // null when empty
//
// Main thread only, except BuildAtlasThreaded (the loading thread).
struct DetailDatabase
{
    DECLARE_SERIALIZE(DetailDatabase)
    static constexpr int32_t kMaximumPatchVertices = 65000;
    // Patches a terrain may hold in all (1024 a side).
    static constexpr int64_t kMaximumPatches = int64_t(1) << 20;
    DetailDatabase() = default;
    DetailDatabase(TreeDatabase& trees, TerrainData* owner) : m_Trees(&trees), m_Owner(owner) {}
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;
    ~DetailDatabase();

    // P x P empty patches of S x S samples (the counts are lost); nobody is told. More patches
    // than kMaximumPatches are refused with an error (no patches).
    void SetDetailResolution(int32_t patchCount, int32_t samplesPerPatch);
    int32_t GetResolution() const { return m_PatchCount * m_PatchSamples; }
    // Counts of one layer over a block, values [row][column] with `width` columns, clamped to
    // 0 .. 255; the users hear of the changed patches.
    void SetDetailLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                        const int32_t* values);
    // The count of a layer at a sample (0 where the layer is absent).
    int32_t GetDetailCount(int32_t x, int32_t y, int32_t layer) const;
    void SetDetailPrototypes(const DetailPrototype* prototypes, size_t count);
    // The prototypes' geometry and the atlas again (or the atlas of the loading thread
    // registered and uploaded).
    void RefreshPrototypes();
    // On the loading thread: the atlas of the preload textures, neither registered nor uploaded;
    // false (nothing built) when one of them does not resolve.
    bool BuildAtlasThreaded();
    // Layers naming no prototype go from every patch, with one error per index.
    void RemoveInvalidLayers();
    // Stored patches that cannot be used as they are: a list that is not P x P long becomes
    // P x P empty patches, a patch whose counts are not layers x S x S bytes loses its layers
    // (one error each).
    void ValidatePatches();
    // The mesh of a patch's objects of one render mode (hidden, owned by the caller); null when
    // there are none. `terrainSize` scales the normalised positions; density in 0 .. 1.
    Mesh* CreatePatchMesh(int32_t patchX, int32_t patchZ, int32_t renderMode, const Vector3f& terrainSize,
                          float density);
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    void ReleaseAtlas();

    bool m_PrototypesDirty = false;
    dynamic_array<DetailPatch> m_Patches = dynamic_array<DetailPatch>(kMemTerrain);
    dynamic_array<DetailPrototype> m_DetailPrototypes = dynamic_array<DetailPrototype>(kMemTerrain);
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations = dynamic_array<Vector3f>(kMemTerrain);
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    dynamic_array<PPtr<Texture2D>> m_PreloadTextureAtlasData = dynamic_array<PPtr<Texture2D>>(kMemTerrain);
    TreeDatabase* m_Trees = nullptr;
    TerrainData* m_Owner = nullptr;
    DetailRandom m_Random;
    Texture2D* m_AtlasTexture = nullptr;
    // Each prototype's place in an atlas built on the loading thread, until the refresh.
    dynamic_array<Rectf> m_AtlasRects = dynamic_array<Rectf>(kMemTerrain);

private:
    void NotifyUsers(int32_t flags);
    int32_t CountObjects(const DetailPatch& patch, int32_t position, float density) const;
};

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Patches);
    TRANSFER(m_DetailPrototypes);
    TRANSFER(m_PatchCount);
    TRANSFER(m_PatchSamples);
    TRANSFER(m_RandomRotations);
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    TRANSFER(m_WavingGrassStrength);
    TRANSFER(m_WavingGrassAmount);
    TRANSFER(m_WavingGrassSpeed);
    if (m_Trees != nullptr)
        m_Trees->Transfer(transfer);
    else
    {
        // A stand-alone record (a type-tree comparison) streams empty tree arrays.
        TreeDatabase trees(nullptr);
        trees.Transfer(transfer);
    }
    TRANSFER(m_PreloadTextureAtlasData);
    // Data of the first layout stored trees at unit scale.
    if constexpr (TransferFunction::IsReading())
        if (transfer.IsOldVersion(1) && m_Trees != nullptr)
            m_Trees->SetIgnorePrefabScale(true);
}

class TerrainData : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TerrainData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Change flags.
    static constexpr int32_t kHeightsChanged = 1;
    static constexpr int32_t kTreeInstancesChanged = 2;
    static constexpr int32_t kFlushAllRenderers = 8;
    static constexpr int32_t kDetailPatchesChanged = 16;
    static constexpr int32_t kDataDestroyed = 256;

    // Script limits.
    static constexpr int32_t kMaximumResolution = 34816;
    static constexpr int32_t kMinimumDetailResolutionPerPatch = 8;
    static constexpr int32_t kMaximumDetailResolutionPerPatch = 1000;
    static constexpr int32_t kMaximumDetailPatchCount = 10000;
    static constexpr int32_t kMinimumAlphamapResolution = 16;
    static constexpr int32_t kMaximumAlphamapResolution = 2048;
    static constexpr int32_t kMinimumBaseMapResolution = 16;
    static constexpr int32_t kMaximumBaseMapResolution = 2048;

    TerrainData(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainData() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    // Right after the read, on the loading thread when the load is threaded: the base map and the
    // detail atlas are built there, to be registered and uploaded by AwakeAfterLoad.
    void AfterDataRead() override;
    void CheckConsistency() override;

    // An asset made at run time: a 33 x 33 flat heightmap, empty databases, awake.
    static TerrainData* CreateForScript();

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeDatabase& GetTreeDatabase() const { return m_TreeDatabase; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }

    void AddUser(int32_t gameObjectID);
    void RemoveUser(int32_t gameObjectID);
    const dynamic_array<int32_t>& GetUsers() const { return m_Users; }
    // Tells every user's terrain, then sends "OnTerrainChanged" to its game object.
    void UpdateUsers(int32_t flags);

    void SetTreeInstances(const TreeInstance* instances, size_t count);
    void SetTreePrototypes(const TreePrototype* prototypes, size_t count);
    // Heights from script: the heightmap, then every tree onto the new surface.
    bool SetHeightsFromScript(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values,
                              size_t count);

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int32_t> m_Users = dynamic_array<int32_t>(kMemTerrain);
};
