#pragma once
// The lasting renderers a tree renderer keeps for its trees, one scene node each: a
// LegacyTreeInstanceRenderer per mesh tree, and for a level-of-detail tree one
// LODTreeInstanceRenderer per mesh renderer of the prefab and material slot plus one
// BillboardTreeInstanceRenderer for the billboard level. They are made when the trees are laid
// out, from the tree renderer's pools of 8192-byte blocks, and live until the trees change or the
// tree renderer goes; culling takes their records from the terrain module each cull.
//
//     TreeInstanceRendererPools pools;
//     LegacyTreeInstanceRenderer* r = LegacyTreeInstanceRenderer::Make(pools, owner, matrix, bounds, mesh,
//                                                                     materials, layer, instance);
//     ...
//     r->Destroy();   // back to the pool
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Containers/MemoryPool.h"

class BillboardAsset;
class BillboardData;
class Camera;
class Mesh;
class TreeRenderer;

// One pool per renderer kind, in 8192-byte blocks of the terrain's memory.
struct TreeInstanceRendererPools
{
    TreeInstanceRendererPools();
    MemoryPool legacy;
    MemoryPool lod;
    MemoryPool billboard;
};

class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind : int32_t
    {
        kLegacy = 0,
        kLOD = 1,
        kBillboard = 2,
    };
    Kind GetTreeKind() const { return m_Kind; }
    // The tree renderer that keeps it.
    TreeRenderer* GetOwner() const { return m_Owner; }
    // The tree instance drawn (an index into the database's instances).
    int32_t GetTreeInstance() const { return m_Instance; }
    // The wind entry of the tree renderer this renderer takes its wind from (-1: none).
    int32_t GetWindEntry() const { return m_WindEntry; }
    void SetWindEntry(int32_t entry) { m_WindEntry = entry; }
    // The light-probe usage of the prefab renderer it stands for and, while that is on, the
    // tree's own baked probe: the render loops then light the node by that probe alone (-1: none,
    // the probes around it are blended as for any renderer).
    void SetLightProbe(uint32_t usage, int32_t probeIndex);
    int32_t GetLightProbeIndex() const { return m_LightProbeIndex; }
    // Layers outside 0..31 are stored as 0.
    void SetTreeLayer(int32_t layer) { m_Layer = layer >= 0 && layer <= 31 ? layer : 0; }
    void SetShadows(uint32_t castShadows, bool receiveShadows)
    {
        SetShadowCastingMode(castShadows);
        SetReceiveShadows(receiveShadows);
    }
    // Destructs (the destructor is virtual: the kind's runs) and gives the memory back to the
    // pool it came from.
    void Destroy() final
    {
        MemoryPool* pool = m_Pool;
        this->~TreeIntermediateRenderer();
        pool->Deallocate(this);
    }

protected:
    TreeIntermediateRenderer(Kind kind, TreeRenderer* owner, MemoryPool& pool)
        : m_Kind(kind), m_Owner(owner), m_Pool(&pool)
    {
    }
    ~TreeIntermediateRenderer() override = default;

    Kind m_Kind;
    TreeRenderer* m_Owner;
    MemoryPool* m_Pool;
    int32_t m_Instance = -1;
    int32_t m_LightProbeIndex = -1;
    int32_t m_WindEntry = -1;
};

// A near mesh tree: the prototype's mesh with its materials at the tree's place, drawn when the
// tree is nearer than the billboards; its property sheet (bend, squash, colour, scale) is written
// by every render that keeps it near.
class LegacyTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    static LegacyTreeInstanceRenderer* Make(TreeInstanceRendererPools& pools, TreeRenderer* owner,
                                            const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                                            const std::vector<int32_t>& materials, int32_t layer, int32_t instance);

    // A mesh node of every material (material i draws sub-mesh i), batching flags 3.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    int32_t GetMaterialInstanceID(int32_t index) const override
    {
        return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : 0;
    }
    void OnAssetDeleted() override { m_MeshID = 0; }

    Mesh* GetMesh() const;

private:
    LegacyTreeInstanceRenderer(TreeRenderer* owner, MemoryPool& pool) : TreeIntermediateRenderer(kLegacy, owner, pool)
    {
    }
    ~LegacyTreeInstanceRenderer() override = default;

    int32_t m_MeshID = 0;
    std::vector<int32_t> m_Materials;
};

class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    // A material slot outside the mesh's sub-meshes draws sub-mesh 0.
    static LODTreeInstanceRenderer* Make(TreeInstanceRendererPools& pools, TreeRenderer* owner,
                                         const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int32_t subMesh,
                                         int32_t layer, uint32_t castShadows, bool receiveShadows, int32_t instance,
                                         bool windDisabled);

    // A mesh node; batching flags 2 while wind is active (its sheet differs per tree), else 3.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    int32_t GetSubsetIndex(int32_t) const override { return m_SubMesh; }
    void OnAssetDeleted() override { m_MeshID = 0; }

    Mesh* GetMesh() const;
    bool IsWindActive() const { return m_WindActive; }
    // Its material drives no wind (no "_WindQuality", or 0).
    bool IsWindDisabled() const { return m_WindDisabled; }
    // The wind preparation: the tree's wind sheet while its wind is live, else none.
    void SetWind(ShaderPropertySheet* sheet, bool active);

private:
    LODTreeInstanceRenderer(TreeRenderer* owner, MemoryPool& pool) : TreeIntermediateRenderer(kLOD, owner, pool) {}
    ~LODTreeInstanceRenderer() override = default;

    int32_t m_MeshID = 0;
    int32_t m_SubMesh = 0;
    bool m_WindActive = false;
    bool m_WindDisabled = true;
};

class BillboardTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    struct Parameters
    {
        float width;    // prototype scale x × the tree's width scale
        float height;   // prototype scale y × the tree's height scale
        float rotation; // the tree's rotation about y, radians
        float windTime; // the tree's first wind oscillator time (0 without wind)
    };

    // The asset's data is held by reference. Null when the asset has no data.
    static BillboardTreeInstanceRenderer* Make(TreeInstanceRendererPools& pools, TreeRenderer* owner,
                                               const Matrix4x4f& matrix, BillboardAsset& asset, int32_t materialID,
                                               const Parameters& parameters, int32_t layer, uint32_t castShadows,
                                               bool receiveShadows, int32_t instance, bool windDisabled);

    // A billboard node (the billboard draw callbacks, batching flags 1) with its own data reference.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    const Parameters& GetParameters() const { return m_Parameters; }
    BillboardData* GetData() const { return m_Data; }
    bool IsWindDisabled() const { return m_WindDisabled; }
    // The wind preparation: the tree's wind time, and its billboard wind sheet while live.
    void SetWind(ShaderPropertySheet* sheet, bool active, float windTime);

private:
    BillboardTreeInstanceRenderer(TreeRenderer* owner, MemoryPool& pool)
        : TreeIntermediateRenderer(kBillboard, owner, pool)
    {
    }
    ~BillboardTreeInstanceRenderer() override;

    BillboardData* m_Data = nullptr; // one reference held
    Parameters m_Parameters = {0, 0, 0, 0};
    bool m_WindDisabled = true;
};
