#pragma once
// ParticleSystemRenderer: the renderer component of a particle system: its draw settings (mode,
// sorting, on-screen size limits, stretching, pivot, vertex streams, up to four meshes), the
// particle bounds the system writes after every update, and the meshes it can draw, resolved and
// watched for changes. Geometry and drawing come with particle rendering: the render-node hook
// makes no node yet.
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
#include "Runtime/ParticleModules/ParticleReferences.h"

class GameObject;
class Mesh;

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
};

ParticleSystemRenderer* FindParticleSystemRenderer(GameObject& go);
bool IsParticleRendererInScene(const ParticleSystemRenderer& renderer);
// The bounds (centre and extents) carried by matrix as an axis-aligned box, stored in the
// renderer, which joins the frame's renderer updates.
void SetParticleRendererBounds(ParticleSystemRenderer& renderer, const Matrix4x4f& matrix, const Vector3f& center,
                               const Vector3f& extents);
void RegisterClass_ParticleSystemRenderer();
