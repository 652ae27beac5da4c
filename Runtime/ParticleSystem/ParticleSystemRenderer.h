#pragma once
// ParticleSystemRenderer: the renderer component of a particle system: its draw settings (mode,
// sorting, on-screen size limits, stretching, pivot, vertex streams, up to four meshes), the
// particle bounds the system writes after every update, and the meshes it can draw, resolved and
// watched for changes. Once per camera the preparation (PrepareRenderers, called by the culling
// with every visible particle renderer) schedules the geometry jobs that write camera-facing
// quads into one DynamicVBO chunk; the render node carries where this renderer's quads lie, and
// DrawBillboardNodes draws the nodes of a run in one draw call.
//
//     ParticleSystemRenderer* r = go->QueryComponent<ParticleSystemRenderer>();
//     r->SetMesh(mesh);                              // resolves the cached meshes again
//     AABB bounds = r->GetWorldAABB();               // as of the last update

#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleSystem/ParticleMeshGeometry.h"

class Camera;
class GameObject;
class Mesh;
class ParticleSystem;
class RenderNodeQueue;
struct ParticleSystemGeometryJob;
struct ParticleSystemRenderNodeData;
struct RenderNodeBatchItem;
class ShaderPropertySheet;

enum
{
    kParticleSystemRendererClassID = 199
};

class ParticleSystemRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kRendererType = 7,
        kMaxMeshes = 4,
    };
    enum RenderMode
    {
        kRenderBillboard = 0,
        kRenderStretch = 1,
        kRenderHorizontalBillboard = 2,
        kRenderVerticalBillboard = 3,
        kRenderMesh = 4,
        kRenderNone = 5,
    };
    enum SortMode
    {
        kSortNone = 0,
        kSortDistance = 1,
        kSortOldestInFront = 2,
        kSortYoungestInFront = 3,
    };

    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateTransformData() override;
    void UpdateLocalAABB() override;
    void UpdateVisibilityRegistration() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    // Resolves the four mesh references into the cache of meshes that can be drawn (one sub-mesh
    // each, packed to the front; strips as triangle lists) and follows their changes.
    void UpdateCachedMeshes();
    // A cached mesh changed or went away: its slots are emptied.
    void OnMeshChanged(Mesh& mesh);

    // The particle bounds in world space, and their form in the render transform's space.
    const AABB& GetWorldAABB() const { return m_ParticleBounds; }
    AABB GetLocalAABB() const;
    void SetParticleBounds(const AABB& bounds);

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    Mesh* GetCachedMesh(int index) const { return m_CachedMeshes[index]; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = static_cast<uint16_t>(mode); }
    float GetVelocityScale() const { return m_VelocityScale; }
    float GetLengthScale() const { return m_LengthScale; }
    const Vector3f& GetPivot() const { return m_Pivot; }
    float GetLargestMeshExtent() const { return m_LargestMeshExtent; }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    float GetNormalDirection() const { return m_NormalDirection; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    int32_t GetVertexStreamMask() const { return m_VertexStreamMask; }
    const dynamic_array<uint16_t>& GetMeshIndices(int index) const { return m_MeshIndices[index]; }

    // Render preparation for one camera: the renderers (all of type 7) whose cached geometry
    // does not match the camera get a geometry job; the jobs are scheduled into one chunk.
    static void PrepareRenderers(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                 const Matrix4x4f& viewMatrix);
    // Layout, stride and vertex format of the effective stream mask, rebuilt when it changed.
    static void UpdateVertexLayout(ParticleSystemRenderer& renderer);
    // The camera-dependent fields of a job; farWidth: the camera's view width at the far plane.
    static void SetupJobTransforms(ParticleSystemRenderer& renderer, ParticleSystem& system, Camera& camera,
                                   const Matrix4x4f& viewMatrix, ParticleSystemGeometryJob& job, float farWidth);
    // Draws a run of billboard nodes (material 0): one DrawChunk of sub-draws of at most
    // kMaxBillboardBatchParticles particles, a new draw where the property sheet changes.
    static void DrawBillboardNodes(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
    // The sub-draws of one node: ceil(n / kMaxBillboardBatchParticles) runs of quads.
    static void CollectBillboardDraws(const ParticleSystemRenderNodeData& data,
                                      dynamic_array<DynamicVBODrawRange>& draws);

    // The ranges of the renderer's mesh particles: its leading drawable cached meshes (each
    // with one reference of its data taken), every live particle's mesh by its seed, split into
    // ranges below 65535 vertices; a warning when not all fit into eight.
    static void BuildMeshParticleRanges(ParticleSystemRenderer& renderer, MeshParticleRanges& ranges,
                                        ParticleSystem& system);
    // The mesh-mode renderers' geometry jobs into one chunk (triangle lists); false when there
    // was nothing to build.
    static bool ScheduleMeshJobs(ParticleSystemRenderer* const* renderers, size_t count, Camera& camera,
                                 const Matrix4x4f& viewMatrix, float farWidth);
    // Draws mesh nodes (material 0): each node with its simulation-to-world matrix (transform
    // type 4 when mirrored), one draw a range.
    static void DrawMeshParticleNodes(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
    // The draws of one mesh node, one a range with its own vertex and index offsets.
    static void CollectMeshDraws(const ParticleSystemRenderNodeData& data, dynamic_array<DynamicVBODrawRange>& draws);

    // The trail jobs of the renderers (each with a system whose trail module is on and has
    // particles) into one trail chunk; false when there was nothing to build.
    static bool ScheduleTrailJobs(ParticleSystemRenderer* const* renderers, size_t count, const Matrix4x4f& viewMatrix);
    // The trail draw of one node (material 1): returns its trail vertex count; the first node with
    // trails gives the batch its chunk (a handle whose id is still invalid).
    static uint32_t CollectTrailDraw(const ParticleSystemRenderNodeData& data, DynamicVBOChunkHandle& batchChunk,
                                     dynamic_array<DynamicVBODrawRange>& draws);
    // Both draw callbacks start here: the trails of the items of material 1, in one draw.
    static void DrawTrailItems(const RenderNodeQueue& queue, const RenderNodeBatchItem* items, uint32_t count,
                               uint32_t wantedChannels);

    // The mask the kernels write, the stride and the channel layout of the last layout.
    uint32_t GetLayoutMask() const { return m_LayoutMask; }
    uint32_t GetVertexStride() const { return m_VertexStride; }
    const VertexChannelsInfo& GetVertexChannels() const { return m_VertexChannels; }
    uint32_t GetTexCoordStreamCount() const { return m_TexCoordStreamCount; }
    // Prepared state of the last camera.
    const DynamicVBOChunkHandle& GetGeometryChunk() const { return m_GeometryChunk; }
    uint32_t GetVertexByteOffset() const { return m_VertexByteOffset; }
    uint32_t GetPreparedParticleCount() const { return m_PreparedParticleCount; }
    const MeshParticleRanges& GetMeshRanges() const { return m_MeshRanges; }
    bool GetOddNegativeScale() const { return m_OddNegativeScale; }
    const DynamicVBOChunkHandle& GetTrailChunk() const { return m_TrailChunk; }
    uint32_t GetTrailVertexCount() const { return m_TrailVertexCount; }
    uint32_t GetTrailVertexByteOffset() const { return m_TrailVertexByteOffset; }

    // Settings (the stored fields).
    uint16_t m_RenderMode;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    int32_t m_RenderAlignment;
    Vector3f m_Pivot;
    bool m_UseCustomVertexStreams;
    int32_t m_VertexStreamMask;
    ParticleMeshPPtr m_Mesh[kMaxMeshes];

private:
    void UnlinkMesh(int slot);

    float m_LargestMeshExtent;
    Mesh* m_CachedMeshes[kMaxMeshes];
    dynamic_array<uint16_t> m_MeshIndices[kMaxMeshes];
    AABB m_ParticleBounds;

    // Render preparation state; the reuse key is the view and clip matrices and culling mask.
    DynamicVBOChunkHandle m_GeometryChunk;
    uint32_t m_VertexByteOffset;
    uint32_t m_IndexByteOffset;
    uint32_t m_PreparedParticleCount;
    Matrix4x4f m_CachedViewMatrix;
    Matrix4x4f m_CachedClipMatrix;
    uint32_t m_CachedCullingMask;
    bool m_OddNegativeScale;
    // Mesh mode: the ranges drawn (their mesh references are the job's) and the matrix they are
    // drawn with.
    MeshParticleRanges m_MeshRanges;
    Matrix4x4f m_SimulationToWorld;
    // Where this renderer's trails lie in the last trail chunk.
    DynamicVBOChunkHandle m_TrailChunk;
    uint32_t m_TrailVertexCount;
    uint32_t m_TrailVertexByteOffset;
    // The layout and the inputs it was built from.
    uint32_t m_LayoutMask;
    uint32_t m_LayoutInputMask;
    bool m_LayoutUseCustom;
    bool m_LayoutBuilt;
    bool m_LayoutForMesh;
    // Mesh mode: the floats of each texture-coordinate set the mesh kernels write.
    uint8_t m_MeshTexCoordFloats[4];
    uint32_t m_VertexStride;
    uint32_t m_VertexChannelMask;
    uint32_t m_TexCoordStreamCount;
    VertexChannelsInfo m_VertexChannels;
};

ParticleSystemRenderer* FindParticleSystemRenderer(GameObject& go);
bool IsParticleRendererInScene(const ParticleSystemRenderer& renderer);
// The bounds (centre and extents) carried by matrix as an axis-aligned box, stored in the
// renderer, which joins the frame's renderer updates.
void SetParticleRendererBounds(ParticleSystemRenderer& renderer, const Matrix4x4f& matrix, const Vector3f& center,
                               const Vector3f& extents);
void RegisterClass_ParticleSystemRenderer();

// What a particle render node draws: the renderer's prepared state at node creation.
struct ParticleSystemRenderNodeData
{
    Matrix4x4f cameraToWorld;
    DynamicVBOChunkHandle chunk;
    uint32_t vertexByteOffset;
    uint32_t indexByteOffset;
    uint32_t particleCount;
    Matrix4x4f simulationToWorld;
    MeshParticleRanges meshRanges;
    Matrix4x4f viewMatrix;
    Matrix4x4f clipMatrix;
    uint32_t cullingMask;
    uint32_t channelMask;
    VertexChannelsInfo channels;
    uint32_t vertexStride;
    bool oddNegativeScale;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount;
    uint32_t trailVertexByteOffset;
    int32_t renderMode;
};
