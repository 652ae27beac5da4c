#pragma once
// TreeRenderer: draws the trees of one terrain for one camera. Trees near the camera are the
// prototype meshes, bent by noise and the wind zones; across the cross-fade band beyond the
// billboard distance they are squashed onto a plane facing the camera and cast no shadows;
// beyond it they are quads textured from the imposter atlas; beyond the tree distance nothing.
// The mesh trees are held in a binary partition of at most 500 trees a leaf: a leaf wholly past
// the near range is drawn as one kept billboard mesh whose quads are re-ordered back to front
// when the camera moves into another region around it; the trees of leaves that reach into the
// near range are taken one by one.
//
// Near mesh trees and level-of-detail trees are lasting scene nodes: one renderer a mesh tree,
// one a mesh renderer and material slot of a level-of-detail prefab (and one for its billboard
// level), made when the trees are laid out and kept until they change. Each cull the terrain
// manager hands culling the nodes of the near mesh trees and every level-of-detail node, the
// latter under the renderer's own LOD data set; the nodes culling keeps are then prepared (the
// level-of-detail trees take their wind) before anything is drawn.
//
//     TreeRenderer trees(data->GetTreeDatabase(), terrainPosition, terrainSize);
//     trees.Render(camera, lights, 50, layer, 400, 30, 10);   // every frame the camera culls the terrain
//     trees.CollectSceneNodes(records, bounds);               // the cull's terrain list
//     TreeRenderer::UpdateVisibleTreeWind(visible, count, records, marks, count);  // after culling
//     trees.ReloadTrees();                                    // after the heights or the trees change
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

class BillboardAsset;
class Camera;
class Light;
class Material;
class Mesh;
class ShaderPropertySheet;
class TreeDatabase;
class TreeImposterAtlas;
class TreeIntermediateRenderer;
class LegacyTreeInstanceRenderer;
struct TreeInstance;
struct TreeInstanceRendererPools;

// A node of the partition of mesh trees (leaves hold instance indices, inner nodes two children).
struct TreePartitionNode
{
    enum State : int32_t
    {
        kNoMesh = 0,
        kDrawn = 1,
        kDrawnLastFrame = -1,
    };
    TreePartitionNode() = default;
    ~TreePartitionNode();
    TreePartitionNode(const TreePartitionNode&) = delete;
    TreePartitionNode& operator=(const TreePartitionNode&) = delete;
    bool IsLeaf() const { return positive == nullptr; }
    void DestroyMesh();

    dynamic_array<int32_t> instances = dynamic_array<int32_t>(kMemTerrain);
    Vector3f boundsMin = Vector3f(0, 0, 0), boundsMax = Vector3f(0, 0, 0);
    Mesh* mesh = nullptr; // owned
    int32_t lastSortDirection = -1;
    int32_t sortDirection = 4;
    int32_t state = kNoMesh;
    Vector3f planeNormal = Vector3f(0, 0, 0);
    float planeOffset = 0;
    TreePartitionNode* positive = nullptr; // owned
    TreePartitionNode* negative = nullptr; // owned
};

// What a level-of-detail prototype's prefab gives every tree of it.
struct LODTreePrototype
{
    // One distinct mesh renderer of the prefab, on the levels of `levelMask`.
    struct Part
    {
        int32_t mesh = 0;
        Matrix4x4f local; // the renderer's transform relative to the prefab's root
        uint32_t levelMask = 0;
        std::vector<int32_t> materials;
        uint32_t castShadows = 1;
        bool receiveShadows = true;
        uint32_t lightProbeUsage = 0;
        bool windDisabled = true; // the first material lacks "_WindQuality" or has it 0
    };
    bool usable = false;
    LODGroupDescription description;
    float size = 1;
    std::vector<Part> parts;
    int32_t billboardAsset = 0;
    int32_t billboardMaterial = 0;
    uint32_t billboardCastShadows = 0;
    bool billboardReceiveShadows = true;
    uint32_t billboardLightProbeUsage = 0;
    bool billboardWindDisabled = true;
    int32_t windAsset = 0; // the first level's tree wind component with an asset decides
};

// One tree of a level-of-detail prototype.
struct LODTreeInstance
{
    int32_t instance;
    uint32_t group; // in the tree renderer's own LOD data
    Matrix4x4f matrix;
    AABB bounds;
    bool disabled;      // a width or height scale of 0
    int32_t windEntry;  // -1 without a wind asset
    uint32_t firstNode; // its renderers in the LOD node list
    uint32_t nodeCount;
};

// The wind of one level-of-detail tree: its oscillators and the two sheets its nodes take.
struct TreeWindEntry
{
    TreeInstanceWindTimes times;
    TreeLocalWind* local = nullptr;
    TreeWindKey key;
    int32_t asset = 0;
    ShaderPropertySheet* meshSheet = nullptr;      // one reference held
    ShaderPropertySheet* billboardSheet = nullptr; // one reference held
    bool visited = false;                          // its sheets were filled this frame
    bool active = false;                           // the last fill found a wind
};

// One scene node list of a tree renderer: the renderers and, beside them, what culling reads.
struct TreeSceneNodes
{
    std::vector<TreeIntermediateRenderer*> renderers;
    std::vector<SceneRendererRecord> records;
    std::vector<AABB> bounds;
    void Clear()
    {
        renderers.clear();
        records.clear();
        bounds.clear();
    }
};

class TreeRenderer
{
public:
    static constexpr int32_t kLeafLimit = 500;
    static const char* const kBillboardShaderName;
    static const char* const kMissingShaderText;

    // One near mesh tree of the last render: what its renderers were given.
    struct NearTree
    {
        int32_t instance;
        float fade;
        bool castsShadows;
        ShaderPropertySheet* properties; // one reference held until the next render
    };

    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition, const Vector3f& terrainSize);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // The partition is built again at once; the per-tree state at the next render.
    void ReloadTrees();
    // `maxFullLODCount` is accepted and unused: every near tree is a full mesh.
    void Render(Camera& camera, const dynamic_array<Light*>& lights, int32_t maxFullLODCount, int32_t layer,
                float treeDistance, float billboardDistance, float crossFadeLength);
    void SetLightProbeRange(int32_t base, int32_t count);
    void SetLODBiasMultiplier(float multiplier) { m_LODBiasMultiplier = multiplier; }
    float GetLODBiasMultiplier() const { return m_LODBiasMultiplier; }

    // The light probe of an instance under the current range (-1 for none).
    int32_t GetLightProbeIndex(int32_t instance) const;
    // The bend rotation of a near tree: noise, then the wind's lean, by fade × bend factor.
    static Matrix4x4f ComputeBendMatrix(const Vector3f& worldPosition, const Vector4f& wind, float fade,
                                        float bendFactor, float time);
    // The cross-fade of a tree at squared distance `t2`: 1 near, 0 at the near limit, smooth between.
    static float ComputeFade(float t2, float nearLimit, float fadeLength);

    // The level-of-detail trees: the renderer's own groups (index 0 is no group), one a tree.
    const LODGroupManager& GetLODData() const { return m_LODData; }
    const std::vector<LODTreeInstance>& GetLODTrees() const { return m_LODTrees; }
    const std::vector<LODTreePrototype>& GetLODPrototypes() const { return m_LODPrototypes; }
    const std::vector<TreeWindEntry>& GetWindEntries() const { return m_WindEntries; }
    // Appends the nodes of this render's near mesh trees, in near-list order, then every
    // level-of-detail node, to a cull's terrain list.
    void CollectSceneNodes(std::vector<SceneRendererRecord>& records, std::vector<AABB>& bounds) const;
    // The index culling knows this renderer's LOD data by: its level-of-detail nodes name it.
    void SetLODDataSet(uint32_t set);
    uint32_t GetLODDataSet() const { return m_LODDataSet; }
    // The visible levels and fades of the renderer's groups for the camera of the last render
    // (null without level-of-detail trees).
    const uint8_t* GetCullLODMasks() const { return m_CullMasks.empty() ? nullptr : m_CullMasks.data(); }
    const float* GetCullLODFades() const { return m_CullFades.empty() ? nullptr : m_CullFades.data(); }
    // After culling: every visible node of a cull's terrain list whose mark is 0 is prepared
    // for drawing and marked, so each is prepared once a cull. Level-of-detail and billboard
    // trees take their wind: each wind entry's sheets are filled once a frame, and only for trees
    // culling kept. Nodes of other kinds (and other modules) are only marked.
    static void UpdateVisibleTreeWind(const int32_t* visible, size_t visibleCount, const SceneRendererRecord* records,
                                      uint8_t* marks, size_t markCount);
    // The lasting nodes: the near mesh trees' (one a mesh tree, by instance through
    // GetInstanceNode) and the level-of-detail trees'.
    const TreeSceneNodes& GetLegacyNodes() const { return m_LegacyNodes; }
    const TreeSceneNodes& GetLODNodes() const { return m_LODNodes; }
    // The first node of an instance in its kind's list (-1: none).
    int32_t GetInstanceNode(int32_t instance) const
    {
        return instance >= 0 && size_t(instance) < m_InstanceNodes.size() ? m_InstanceNodes[size_t(instance)] : -1;
    }

    bool HasDatabase() const { return m_Database != nullptr; }
    const TreePartitionNode* GetRoot() const { return m_Root; }
    const std::vector<int32_t>& GetNearList() const { return m_NearList; }
    const std::vector<int32_t>& GetBillboardList() const { return m_BillboardList; }
    const std::vector<TreePartitionNode*>& GetUsedNodes() const { return m_UsedNodes; }
    const std::vector<NearTree>& GetNearTrees() const { return m_NearTrees; }
    const std::vector<Mesh*>& GetBillboardMeshes() const { return m_BillboardMeshes; }
    TreeImposterAtlas* GetAtlas() const { return m_Atlas; }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    ShaderPropertySheet* GetBillboardProperties() const { return m_BillboardProperties; }
    // The billboard start and near limit of the last render.
    float GetBillboardStart() const { return m_BillboardStart; }
    float GetNearLimit() const { return m_NearLimit; }
    float GetFadeLength() const { return m_FadeLength; }

private:
    void BuildPartition();
    void BuildInstanceRenderers();
    void ReleaseInstanceRenderers();
    void BuildLegacyTrees();
    void BuildLODTrees();
    bool LODPrototypesChanged() const;
    void ApplyLightProbes();
    void UpdateLODTrees(Camera& camera, int32_t layer, float treeDistance);
    void PrepareVisibleNode(TreeIntermediateRenderer& renderer);
    TreePartitionNode* BuildNode(dynamic_array<int32_t>& instances);
    void ComputeNodeBounds(TreePartitionNode& node) const;
    void Traverse(TreePartitionNode& node, const Vector3f& camera, const struct TreeFrustum& frustum);
    void DrawLeafMesh(TreePartitionNode& node, const Vector3f& camera);
    void DestroyAllMeshes();
    void ReleaseNearTrees();
    void SetLightArrays(const dynamic_array<Light*>& lights);
    void FillBillboardProperties(Camera& camera, float treeDistance);
    void DrawNearTrees(Camera& camera, int32_t layer);
    Vector3f WorldPosition(const TreeInstance& tree) const;
    AABB WorldBounds(const TreeInstance& tree) const;

    TreeDatabase* m_Database = nullptr;
    Vector3f m_TerrainPosition;
    Vector3f m_TerrainSize;
    Material* m_BillboardMaterial = nullptr;
    ShaderPropertySheet* m_BillboardProperties = nullptr;
    TreeImposterAtlas* m_Atlas = nullptr;
    TreePartitionNode* m_Root = nullptr;
    std::vector<int32_t> m_NearList;
    std::vector<int32_t> m_BillboardList;
    std::vector<TreePartitionNode*> m_UsedNodes;
    std::vector<Mesh*> m_BillboardMeshes; // the per-tree billboards, 16383 a mesh
    std::vector<NearTree> m_NearTrees;
    int32_t m_LastLayer = -1;
    int32_t m_ColorSpace = -1;
    bool m_Reinitialise = false;
    int32_t m_LightProbeBase = -1;
    int32_t m_LightProbeCount = 0;
    float m_LODBiasMultiplier = 1;
    LODGroupManager m_LODData;
    std::vector<LODTreePrototype> m_LODPrototypes; // one per database prototype
    std::vector<LODTreeInstance> m_LODTrees;
    std::vector<TreeWindEntry> m_WindEntries;
    TreeInstanceRendererPools* m_Pools = nullptr;
    std::vector<int32_t> m_InstanceNodes;
    TreeSceneNodes m_LegacyNodes;
    TreeSceneNodes m_LODNodes;
    uint32_t m_LODDataSet = 0;
    std::vector<uint8_t> m_CullMasks;
    std::vector<float> m_CullFades;
    int32_t m_WindFrame = -1;
    double m_LODTime = 0;
    float m_BillboardStart = 0, m_NearLimit = 0, m_FadeLength = 0, m_TreeDistance = 0;
};
