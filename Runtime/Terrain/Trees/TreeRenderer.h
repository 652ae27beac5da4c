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
//     TreeRenderer trees(data->GetTreeDatabase(), terrainPosition);
//     trees.Render(camera, lights, 50, layer, 400, 30, 10);   // every frame the camera culls the terrain
//     trees.ReloadTrees();                                    // after the heights or the trees change
//
// Main thread only.

#include <cstdint>
#include <vector>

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
struct TreeInstance;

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
    bool disabled;     // a width or height scale of 0
    int32_t windEntry; // -1 without a wind asset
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
    // The LOD trees drawn by the last render and the levels each showed.
    struct DrawnLODTree
    {
        int32_t tree; // index into GetLODTrees()
        uint8_t levels;
    };
    const std::vector<DrawnLODTree>& GetDrawnLODTrees() const { return m_DrawnLODTrees; }
    // Fills the wind sheets of the drawn LOD trees that have a wind entry, each entry once until
    // the next frame: trees out of view or out of range get none.
    void UpdateVisibleTreeWind();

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
    void BuildLODTrees();
    void ReleaseLODTrees();
    void RenderLODTrees(Camera& camera, int32_t layer, float treeDistance, const struct TreeFrustum& frustum);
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
    std::vector<DrawnLODTree> m_DrawnLODTrees;
    int32_t m_WindFrame = -1;
    double m_LODTime = 0;
    float m_BillboardStart = 0, m_NearLimit = 0, m_FadeLength = 0, m_TreeDistance = 0;
};
