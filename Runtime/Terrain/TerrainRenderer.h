#pragma once
// TerrainRenderer: draws one terrain's heightmap for one camera as square patches of 17 x 17
// vertices taken from the heightmap's patch pyramid. Each frame it picks, from the camera's
// position, field of view and viewport height and the terrain's pixel error, which patches to draw
// at which level (SelectLOD); drawn neighbours, also across linked terrains, then differ by at
// most one level (EnforceNeighbourLevels) and the finer side of every level change is stitched to
// the coarser one with one of 16 index patterns. Each drawn patch becomes one QuadTreeNodeRenderer
// per material pass, a one-frame renderer in the camera's list (SubmitNodes).
//
//     TerrainRenderer renderer(data->GetInstanceID(), terrainPosition);
//     renderer.SelectLOD(camera, maximumLevel, pixelError, baseMapDistance);
//     renderer.EnforceNeighbourLevels();                 // after the neighbour links are set
//     renderer.SubmitNodes(context);
//
// Patch (x, z) of level l covers 16 cells of 2^l samples per side; nodes are stored in the
// heightmap's pyramid order (finest level first, root last). Main thread only; render nodes hold
// counted references to the buffers they draw.

#include <cstdint>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class GfxBuffer;
class GfxDevice;
class Heightmap;
class Material;
class Mesh;
class TerrainData;
class TerrainRenderer;

// A device buffer (vertices or indices) shared by reference count between the patch that fills it
// and the render nodes that draw it; the last holder deletes the device buffer (when the device
// that made it is still the device). Its own name: the skinned renderers' SharedGfxBuffer holds
// vertex buffers only, and two classes of one name would break the one-definition rule.
class TerrainPatchBuffer : public ThreadSharedObject
{
public:
    // Null without a device or when the device makes no buffer.
    static TerrainPatchBuffer* Create(bool vertices);
    GfxBuffer* GetBuffer() const { return m_Buffer; }
    bool IsVertexBuffer() const { return m_Vertices; }
    // Copy-on-write before a write: while render nodes still hold `holder`, it is released and a
    // new holder with a new device buffer is returned (null when none could be made); else the
    // holder itself.
    static TerrainPatchBuffer* Unshare(TerrainPatchBuffer* holder);

protected:
    ~TerrainPatchBuffer() override;

private:
    TerrainPatchBuffer(GfxBuffer* buffer, GfxDevice* device, bool vertices)
        : m_Buffer(buffer), m_Device(device), m_Vertices(vertices)
    {
    }
    GfxBuffer* m_Buffer;
    GfxDevice* m_Device;
    bool m_Vertices;
};

struct QuadTreeNode
{
    enum : int32_t
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2,
    };
    enum : uint8_t
    {
        kNear = 1,
        kRebuildVertices = 2,
        kRechooseIndices = 4,
    };
    TerrainPatchBuffer* indexBuffer = nullptr;  // the renderer's pattern of the mask, not owned
    TerrainPatchBuffer* vertexBuffer = nullptr; // owned while drawn
    int32_t stitchMask = 0;                     // a bit per side drawn at full resolution
    float error = 0;
    int32_t state = kHidden;
    int32_t previousState = kHidden;
    int32_t x = 0, z = 0, level = 0;
    AABB bounds; // world space
    uint8_t flags = 0;
};

// The triangle list of one stitch mask (bit 0 left, 1 right, 2 top, 3 bottom: set for a side
// drawn at full resolution), 16-bit indices into the 289 patch vertices; built once per mask.
struct PatchIndices
{
    uint32_t count;
    const uint16_t* indices;
};
PatchIndices GetPatchIndices(int32_t mask);

// One patch vertex as the buffers hold it.
struct TerrainPatchVertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv;
};
static_assert(sizeof(TerrainPatchVertex) == 32, "a patch vertex is 32 bytes");

// What a submission draws with.
struct TerrainSubmitContext
{
    const Camera* camera = nullptr;
    int32_t layer = 0;
    bool castShadows = true;
    int32_t reflectionProbeUsage = 0;
    int32_t probeAnchor = 0;                // Transform instance identifier, 0 for none
    const int32_t* passMaterials = nullptr; // material instance identifiers, in pass order
    int32_t passCount = 0;
    int32_t baseMapMaterial = 0;
};

class TerrainRenderer
{
public:
    static constexpr int32_t kPatchVertices = 17;
    static constexpr int32_t kVertexCount = kPatchVertices * kPatchVertices;
    static constexpr int32_t kVertexStride = 32;

    TerrainRenderer(int32_t terrainDataID, const Vector3f& terrainPosition);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // The camera's position, near distance, vertical field of view and pixel viewport height.
    void SelectLOD(const Camera& camera, int32_t maximumLevel, float pixelError, float baseMapDistance);
    // The same from the camera's numbers (the level-of-detail scale K: drawn when d > K * error).
    void SelectLOD(const Vector3f& cameraPosition, float lodScale, int32_t maximumLevel, float baseMapDistance);
    static float ComputeLODScale(float nearClip, float fieldOfView, float viewportHeight, float pixelError);
    // Drawn patches that touch, here and across the linked neighbours, differ by at most a level.
    void EnforceNeighbourLevels();
    void SubmitNodes(const TerrainSubmitContext& context);
    // Drawn patches return their buffers; every node is hidden.
    void ReleaseDrawnNodes();
    // Nodes again from the heightmap's current level count.
    void RebuildNodes();
    void ReleaseRenderResources();
    QuadTreeNode* FindNode(int32_t x, int32_t z, int32_t level);
    // A mesh of the patch (positions, normals and coordinates relative to the terrain; the
    // full-resolution pattern), hidden and owned by the caller; null without data.
    Mesh* CreatePatchMesh(int32_t x, int32_t z, int32_t level) const;
    // The 289 vertices of a patch, normals read across the linked neighbours' borders.
    void GeneratePatchVertices(int32_t x, int32_t z, int32_t level, TerrainPatchVertex* out) const;

    // Neighbour links (+Z, +X, -Z, -X), set every cull.
    TerrainRenderer* m_Top = nullptr;
    TerrainRenderer* m_Right = nullptr;
    TerrainRenderer* m_Bottom = nullptr;
    TerrainRenderer* m_Left = nullptr;
    Vector4f m_LightmapST = Vector4f(1, 1, 0, 0);
    Vector4f m_LightmapSTDynamic = Vector4f(1, 1, 0, 0);
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;

    int32_t GetLevels() const { return m_Levels; }
    int32_t GetMaximumLevel() const { return m_MaximumLevel; }
    int32_t GetTerrainDataID() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }
    const dynamic_array<QuadTreeNode>& GetNodes() const { return m_Nodes; }
    QuadTreeNode& GetRoot() { return m_Nodes.back(); }
    size_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    const TerrainPatchBuffer* GetFreeVertexBuffer(size_t i) const { return m_FreeVertexBuffers[i]; }

    // Makes the node's buffers current before it is drawn (false when no buffer could be made).
    bool UpdateNodeBuffers(QuadTreeNode& node);
    VertexDeclaration* GetVertexDeclaration();

private:
    TerrainData* GetData() const;
    // The free vertex buffers and the 16 index buffers.
    void ReleasePooledBuffers();
    int32_t NodeIndex(int32_t x, int32_t z, int32_t level) const;
    void Mark(QuadTreeNode& node);
    void HideDescendants(QuadTreeNode& node);
    void SetNear(QuadTreeNode& node) const;
    void SetNear(QuadTreeNode& node, float squaredDistance) const;
    void ApplyOneLevelRule(QuadTreeNode& node);
    void ForceSplit(QuadTreeNode& node);
    // The same-level neighbour one step across side 0 left, 1 right, 2 top, 3 bottom.
    QuadTreeNode* FindSideNeighbour(const QuadTreeNode& node, int32_t side, TerrainRenderer** owner);
    int32_t ComputeStitchMask(const QuadTreeNode& node);
    void Submit(QuadTreeNode& node, const TerrainSubmitContext& context);
    void Hide(QuadTreeNode& node);
    void ReturnBuffers(QuadTreeNode& node);
    void AddRenderers(QuadTreeNode& node, const TerrainSubmitContext& context);
    float ReadSample(const Heightmap& map, int32_t x, int32_t z) const;
    QuadTreeNode* Child(const QuadTreeNode& node, int32_t i);

    // A heightmap has at most 11 levels (34816 samples a side).
    static constexpr int32_t kMaxLevels = 11;
    dynamic_array<QuadTreeNode> m_Nodes;
    int32_t m_LevelOffsets[kMaxLevels + 1] = {};
    int32_t m_Levels = 0;
    Vector3f m_TerrainPosition;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    int32_t m_MaximumLevel = 0;
    float m_LODScale = 0;
    float m_BaseMapDistanceSquared = 0;
    int32_t m_TerrainData;
    dynamic_array<TerrainPatchBuffer*> m_FreeVertexBuffers;
    TerrainPatchBuffer* m_IndexBuffers[16] = {};
    uint32_t m_IndexCounts[16] = {};
    VertexChannelsInfo m_VertexLayout;
    VertexDeclaration* m_VertexFormat = nullptr;
    GfxDevice* m_VertexFormatDevice = nullptr;
};

// A drawn patch for one material pass, for one frame: it adds a render node that draws the
// patch's buffers.
class QuadTreeNodeRenderer : public IntermediateRenderer
{
public:
    // Taken from the pool, initialised and added to the camera's list.
    static QuadTreeNodeRenderer* Create(TerrainRenderer& terrain, QuadTreeNode& node, int32_t materialID,
                                        const TerrainSubmitContext& context);
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    void Destroy() override;
    void OnAssetDeleted() override;
    TerrainRenderer* GetTerrainRenderer() const { return m_Terrain; }
    QuadTreeNode* GetNode() const { return m_Node; }
    // The renderer's node went away: it adds no render node.
    void Forget()
    {
        m_Terrain = nullptr;
        m_Node = nullptr;
    }

private:
    QuadTreeNodeRenderer() = default;
    ~QuadTreeNodeRenderer() override = default;
    TerrainRenderer* m_Terrain = nullptr;
    QuadTreeNode* m_Node = nullptr;
};

// Renderers made this frame that still point at a terrain renderer about to go.
void ForgetQuadTreeNodeRenderers(TerrainRenderer& terrain);
