#pragma once
// The one-frame renderers a tree renderer hands its camera for level-of-detail trees: one
// LODTreeInstanceRenderer per shown mesh renderer of the prefab and material slot, and one
// BillboardTreeInstanceRenderer when the billboard level is shown. They come from pools of
// 8192-byte blocks and go back to them when the camera's list is cleared.
//
//     LODTreeInstanceRenderer::Create(matrix, mesh, materialID, slot, layer, 1, true, instance, wind, &camera);
//     BillboardTreeInstanceRenderer::Create(matrix, *asset, materialID, {width, height, yaw, windTime},
//                                           layer, 0, true, instance, &camera);
//
// Main thread only.

#include <cstdint>

#include "Runtime/Camera/IntermediateRenderer.h"

class BillboardAsset;
class BillboardData;
class Camera;
class Mesh;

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
    // The tree instance drawn (an index into the database's instances).
    int32_t GetTreeInstance() const { return m_Instance; }
    // The light-probe usage of the prefab renderer it stands for and, while that is on, the
    // tree's own baked probe (-1: none, the probes around it are blended as for any renderer).
    void SetLightProbe(uint32_t usage, int32_t probeIndex)
    {
        SetLightProbeUsage(usage);
        m_LightProbeIndex = usage != 0 ? probeIndex : -1;
    }
    int32_t GetLightProbeIndex() const { return m_LightProbeIndex; }

protected:
    explicit TreeIntermediateRenderer(Kind kind) : m_Kind(kind) {}
    ~TreeIntermediateRenderer() override = default;

    Kind m_Kind;
    int32_t m_Instance = -1;
    int32_t m_LightProbeIndex = -1;
};

class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    // Registers the renderer in the camera's list. A material slot outside the mesh's sub-meshes
    // draws sub-mesh 0. `windActive`: the node's property sheet carries a live wind.
    static LODTreeInstanceRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int32_t subMesh,
                                           int32_t layer, uint32_t castShadows, bool receiveShadows, int32_t instance,
                                           bool windActive, const Camera* camera);

    // A mesh node; batching flags 2 while wind is active (its sheet differs per tree), else 3.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    int32_t GetSubsetIndex(int32_t) const override { return m_SubMesh; }
    void OnAssetDeleted() override { m_MeshID = 0; }
    void Destroy() override;

    Mesh* GetMesh() const;
    bool IsWindActive() const { return m_WindActive; }

private:
    LODTreeInstanceRenderer() : TreeIntermediateRenderer(kLOD) {}
    ~LODTreeInstanceRenderer() override = default;

    int32_t m_MeshID = 0;
    int32_t m_SubMesh = 0;
    bool m_WindActive = false;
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

    // Registers the renderer in the camera's list; the asset's data is held by reference. Null
    // when the asset has no data.
    static BillboardTreeInstanceRenderer* Create(const Matrix4x4f& matrix, BillboardAsset& asset, int32_t materialID,
                                                 const Parameters& parameters, int32_t layer, uint32_t castShadows,
                                                 bool receiveShadows, int32_t instance, const Camera* camera);

    // A billboard node (the billboard draw callbacks, batching flags 1) with its own data reference.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    void Destroy() override;

    const Parameters& GetParameters() const { return m_Parameters; }
    BillboardData* GetData() const { return m_Data; }

private:
    BillboardTreeInstanceRenderer() : TreeIntermediateRenderer(kBillboard) {}
    ~BillboardTreeInstanceRenderer() override;

    BillboardData* m_Data = nullptr; // one reference held
    Parameters m_Parameters = {0, 0, 0, 0};
};
