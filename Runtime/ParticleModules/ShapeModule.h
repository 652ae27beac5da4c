#pragma once
// ShapeModule: where new particles start and which way they leave: on or inside a sphere,
// hemisphere, cone, box, circle, line or mesh, with blends towards random and outward directions,
// alignment of the particles' rotation to their direction and rotation axes; and how far the
// shape reaches, for procedural bounds.
//
//     ShapeModule shape;                             // enabled, a cone of radius 1 and 25°
//     shape.type = kShapeSphere;
//     shape.CheckConsistency();                      // as after every load
//     shape.InitSeed(mainSettings.randomSeed);
//     shape.Start(state, particles, emitMatrix, firstNew, true);  // after the initial module's start
//
// Start works on groups of four particles, one generator stream a particle, with the fast
// functions of ParticleFastMath.h; the draws of a group happen in the order of the shape's
// formula, then two for the random direction blend.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

enum ShapeType
{
    kShapeSphere = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereSurface = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeRim = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeRim = 9,
    kShapeCircle = 10,
    kShapeCircleRim = 11,
    kShapeLine = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxSurface = 15,
    kShapeBoxEdges = 16,
    kShapeTypeCount = 17,
};

enum MeshPlacement
{
    kMeshPlacementVertex = 0,
    kMeshPlacementEdge = 1,
    kMeshPlacementTriangle = 2,
};

class Component;
class Mesh;
class ParticleSystemParticles;
class SharedMeshData;
struct ParticleSystemRuntimeState;
struct SkinMeshInfo;

// One triangle of a mesh source: its sub-mesh's material colour (or white), its area in the
// mesh and its three vertex indices.
struct ShapeTriangle
{
    ColorRGBA32 color;
    float area;
    uint16_t index[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() { Reset(); }

    // Enabled, a cone (radius 1, angle 25°, length 5), unit box, full arc, vertex placement,
    // mesh scale 1 with mesh colours; the references and the generator stay as they are.
    void Reset();
    // Type 0 … 16, radius above 0.01, angle 0 … 90, length and box sizes at least 0, arc 0 … 360,
    // placement 0 … 2, the two direction blends 0 … 1.
    void CheckConsistency();

    ShapeModule(const ShapeModule& other);
    ShapeModule& operator=(const ShapeModule& other);
    ~ShapeModule() override;

    // Records the owning system (the mesh source's user), refreshes the mesh source and seeds
    // the generator; on load and awake of the system.
    void InitSeed(Component* owner, uint32_t randomSeed);
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

    // Places and directs the particles [fromIndex, count), four at a time (the arrays are padded
    // to fours, so a last group past count is written too): each gets the shape's offset, turned
    // by the emit matrix's upper 3 x 3 and scaled by the state's emitterScale, added to its
    // position, and keeps its speed along the shape's direction. deriveAxisOfRotation is false
    // when the caller gave the new particles an axis of their own. The caller tests "enabled".
    void Start(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
               const Matrix4x4f& emitMatrix, size_t fromIndex, bool deriveAxisOfRotation);
    // The shape's box scaled by scale, widened by the start directions over the distances
    // travel[0] (least) to travel[1] (most) along them; with a random direction blend the two
    // distances are made absolute, also in the caller's pair.
    void CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale,
                                   float travel[2]) const;

    // ---- The mesh source (ShapeModuleMesh.cpp) ---------------------------------------------
    // Resolves the source mesh of the three mesh types ("m_Mesh" for the others too, for its
    // bounds), takes the owner into the mesh's users and rebuilds the triangle cache.
    void RefreshMeshSource();
    // Rebuilds the triangles of the cached mesh: the selected sub-meshes' triangle lists and
    // strips with their areas and material colours, sorted largest first; a sub-mesh without
    // index data or of another topology gives the mesh up.
    void UpdateMeshCache();
    // The mesh is going: nothing is sampled until the next resolve finds a mesh.
    void InvalidateMeshCache() { m_CachedMesh = nullptr; }
    // Before an update of the system (main thread): a renderer source that went away is
    // dropped, a missing mesh looked up again, and the mesh's shared data (with the skinned
    // renderer's pose relative to worldToLocal) held for the update's jobs.
    void ResolveMeshSource(const Matrix4x4f& worldToLocal);
    // After the update's job: the shared data and the pose let go.
    void Clear();
    // The system is going: out of the mesh's users.
    void Cleanup();
    // The three samplers, for one group of four particles: offset P, direction D, colour.
    void SampleMeshVertex(float4 P[3], float4 D[3], ColorRGBA32 color[4]);
    void SampleMeshEdge(float4 P[3], float4 D[3], ColorRGBA32 color[4]);
    void SampleMeshTriangle(float4 P[3], float4 D[3], ColorRGBA32 color[4]);

    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const dynamic_array<ShapeTriangle>& GetTriangles() const { return m_Triangles; }
    float GetTotalTriangleArea() const { return m_TotalTriangleArea; }
    bool HoldsMeshSnapshot() const { return m_SharedMeshData != nullptr; }
    // Bounds of the mesh source (centre and extents), zero without one.
    Vector3f meshBoundsCenter = Vector3f(0, 0, 0);
    Vector3f meshBoundsExtents = Vector3f(0, 0, 0);

    // Serialized as "ShapeModule" (version 3): "enabled" (aligned), "type", "radius", "angle",
    // "length", "boxX", "boxY", "boxZ", "arc", "placementMode", "m_Mesh", "m_MeshRenderer",
    // "m_SkinnedMeshRenderer", "m_MeshMaterialIndex", "m_MeshNormalOffset", "m_MeshScale",
    // "m_UseMeshMaterialIndex", "m_UseMeshColors", "alignToDirection" (aligned),
    // "randomDirectionAmount", "sphericalDirectionAmount". Version 2 and older kept a bool
    // "randomDirection" in place of the amount.
    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(meshRenderer, "m_MeshRenderer");
        transfer.Transfer(skinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(meshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(meshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(meshScale, "m_MeshScale");
        transfer.Transfer(useMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(useMeshColors, "m_UseMeshColors");
        transfer.Transfer(alignToDirection, "alignToDirection");
        transfer.Align();
        transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
        transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // A layout without the flag took random directions.
            bool randomDirection = true;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }

    int32_t type;
    float radius;
    // Opening half-angle of the cone shapes, degrees.
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    // Angular extent of the circle shapes, degrees.
    float arc;
    int32_t placementMode;
    ParticleMeshPPtr mesh;
    ParticleMeshRendererPPtr meshRenderer;
    ParticleSkinnedMeshRendererPPtr skinnedMeshRenderer;
    int32_t meshMaterialIndex;
    float meshNormalOffset;
    float meshScale;
    bool useMeshMaterialIndex;
    bool useMeshColors;
    bool alignToDirection;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    Xorshift128x4 random;

private:
    bool IsMeshType() const
    {
        return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer;
    }
    void ApplyToParticles(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                          const Matrix4x4f& emitMatrix, size_t group, size_t lanes, float4 P[3], const float4 D[3],
                          float k, bool deriveAxisOfRotation);
    // Corner corner[k] of triangle record[k] for the four lanes: position, normal (both shape
    // space, deformed by the pose of a skinned source) and vertex colour.
    void ReadTriangleCorner(const uint32_t record[4], const uint32_t corner[4], float position[12], float normal[12],
                            ColorRGBA32 color[4]) const;
    void BlendCornerSample(const uint32_t record[4], const float4 w[3], float4 P[3], float4 D[3],
                           ColorRGBA32 color[4]) const;
    // The record of each lane, area-weighted: one draw, one scan over the sorted areas.
    void PickByArea(uint32_t record[4]);
    // Where the sampled point lies: position × scale + normal × offset, the normal as direction.
    void FinishSample(const float position[12], const float normal[12], float4 P[3], float4 D[3]) const;
    void UnlinkMeshUser();
    void ClampMaterialIndex();

    // The mesh source's runtime state: never copied with the settings.
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<ShapeTriangle> m_Triangles;
    float m_TotalTriangleArea = 0.0f;
    Component* m_Owner = nullptr;
    int32_t m_UserOfMeshID = 0; // the mesh whose users list holds the owner
    SharedMeshData* m_SharedMeshData = nullptr;
    SkinMeshInfo* m_SkinInfo = nullptr;
};
