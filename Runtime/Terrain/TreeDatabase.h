#pragma once
// TreeDatabase: the trees of a TerrainData. The stored prototype and instance lists, and for every
// prototype the run-time facts drawing and the terrain collider need: its kind (0 unusable, 1 a
// mesh prefab, 2 a prefab with a level-of-detail group), bounds, scale, material copies and
// billboard metrics.
//
//     data->SetTreePrototypes(prototypes);   // copies, validates, rebuilds: FlushAllRenderers
//     data->SetTreeInstances(trees);         // copies, validates: TreeInstancesChanged
//     const TreeDatabase::Prototype& p = data->GetTreeDatabase().GetPrototypes()[0];
//
// Instance positions are normalised to the terrain size (0 .. 1 on each axis). Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/TerrainRecords.h"

class TerrainData;
class Material;

class TreeDatabase
{
public:
    enum Kind : int32_t
    {
        kKindNone = 0,
        kKindMesh = 1,
        kKindLODGroup = 2,
    };
    struct Prototype
    {
        int32_t prefab = 0;
        int32_t kind = kKindNone;
        int32_t lodGroup = 0;
        int32_t billboardRenderer = 0;
        int32_t mesh = 0;
        Vector3f boundsCenter = Vector3f(0, 0, 0);
        Vector3f boundsExtent = Vector3f(0, 0, 0);
        Vector3f scale = Vector3f(1, 1, 1);
        dynamic_array<float> inverseAlphaCutoff = dynamic_array<float>(kMemTerrain);
        dynamic_array<Material*> materials = dynamic_array<Material*>(kMemTerrain);
        dynamic_array<ColorRGBAf> originalMaterialColors = dynamic_array<ColorRGBAf>(kMemTerrain);
        dynamic_array<Material*> imposterMaterials = dynamic_array<Material*>(kMemTerrain);
        float treeHeight = 1;
        float treeVisibleHeight = 1;
        float treeWidth = 1;
        float treeAspectRatio = 1;
        float bendFactor = 1;

        // Sets the prototype up from its prefab (kind stays 0 with a warning when it cannot).
        void Set(const TreePrototype& source, bool ignorePrefabScale);
        void DestroyMaterials();
    };

    explicit TreeDatabase(TerrainData* owner);
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    dynamic_array<TreeInstance>& GetInstances() { return m_Instances; }
    const dynamic_array<TreeInstance>& GetInstances() const { return m_Instances; }
    dynamic_array<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const dynamic_array<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }

    // Rebuilds the run-time prototypes, then announces FlushAllRenderers.
    void RefreshPrototypes();
    // Clamps positions to 0 .. 1 and removes instances of unknown prototypes (each bad index
    // reported once).
    void ValidateTrees();
    // Every instance's height put onto the surface, then validated: TreeInstancesChanged.
    void RecalculateTreePositions();
    void SetTreeInstances(const TreeInstance* instances, size_t count);
    void DestroyPrototypeMaterials();
    bool GetIgnorePrefabScale() const { return m_IgnorePrefabScale; }
    void SetIgnorePrefabScale(bool ignore) { m_IgnorePrefabScale = ignore; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Instances, "m_TreeInstances");
        TRANSFER(m_TreePrototypes);
    }

private:
    void DestroyRuntimePrototypes();

    TerrainData* m_Owner;
    dynamic_array<TreeInstance> m_Instances = dynamic_array<TreeInstance>(kMemTerrain);
    dynamic_array<TreePrototype> m_TreePrototypes = dynamic_array<TreePrototype>(kMemTerrain);
    std::vector<Prototype> m_Prototypes;
    bool m_IgnorePrefabScale = false;
};
