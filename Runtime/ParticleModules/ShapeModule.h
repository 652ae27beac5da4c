#pragma once
// ShapeModule: where new particles start and which way they leave: on or inside a sphere,
// hemisphere, cone, box, circle, line or mesh, with blends towards random and outward directions.
// This holds its settings and its generator; the mesh shapes' source and cache come with the
// emitter shapes.
//
//     ShapeModule shape;                             // enabled, a cone of radius 1 and 25°
//     shape.type = kShapeSphere;
//     shape.CheckConsistency();                      // as after every load
//     shape.InitSeed(mainSettings.randomSeed);

#include <cstdint>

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

    void InitSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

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
};
