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
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"

// The detail database's stored fields; its two tree arrays belong to the tree database.
struct DetailDatabase
{
    DECLARE_SERIALIZE(DetailDatabase)
    DetailDatabase() = default;
    explicit DetailDatabase(TreeDatabase& trees) : m_Trees(&trees) {}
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
