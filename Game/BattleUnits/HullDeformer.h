#pragma once
// Looks of battle objects that leave the game rules alone:
//
// HullDeformer: dents a hull's meshes where damage hits it (the damage message `TakeDamage`).
// Vertices within `deformRadius` of the hit (in their mesh's space) are pushed along the hit's
// force, less the farther they are, plus a little noise, and never end farther than
// `maxDeformation` from where they were at start. Parts can be displaced and turned the same way,
// and every mesh and part walked back to rest. The noise comes from the deformer's own seeded
// generator (`noiseSeed`), never the engine's Random, so a battle's random sequence is untouched.
//
//     Ref<HullDeformer> dents = hull->AddComponent<HullDeformer>();
//     dents->deformMeshes->Add(hullFilter);           // before Start takes the rest snapshots
//
// ZoomFadeOverlay: fades its renderer in while the camera zooms out between `fadeStart` and
// `fadeStart` + `fadeRange` and raises the static `FullyVisibleChanged` when full opacity is
// reached or left. A `fadeRange` of 0 or less makes the fade a step at `fadeStart`.
//
// SurfaceVariantSelector: shows one of two surface objects by the central state's surface
// setting, gives its material fixed parameters, and hides it while the overlay is fully visible.
#include <cstdint>

#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Collections.h"

namespace Game
{
using scriptrt::Ref;

// A copy of a mesh's vertex positions.
class VertexSnapshot : public System::Object
{
    SCRIPT_CLASS(VertexSnapshot, System::Object);

public:
    Ref<scriptrt::Array<QuellinEngine::Vector3>> vertices;

    void ctor(Ref<scriptrt::Array<QuellinEngine::Vector3>> positions) { vertices = positions; }
};

class HullDeformer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HullDeformer, QuellinEngine::CodeBehaviour);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    float damageForceScale;   // force per damage point
    float deformRadius;       // vertices (mesh space) and parts (world space) within it move
    float deformNoise;        // length of the random offset added to each moved vertex
    float partRotateRadius;   // parts within it also turn
    float maxDeformation;     // farthest a vertex or part may be from its rest place
    float partRotateStrength; // degrees of random turn at full strength
    float maxPartAngle;       // limit of a part's turn per Euler component, degrees
    int32_t noiseSeed;        // seed of the dents' own noise
    Ref<List<Ref<QuellinEngine::MeshFilter>>> deformMeshes;
    Ref<List<Ref<QuellinEngine::Component>>> parts;
    Ref<List<Ref<QuellinEngine::MeshFilter>>> collisionMeshes;
    Ref<scriptrt::Array<Ref<VertexSnapshot>>> deformRest;
    Ref<scriptrt::Array<Ref<VertexSnapshot>>> collisionRest;
    Ref<scriptrt::Array<QuellinEngine::Vector3>> partPositions;
    Ref<scriptrt::Array<QuellinEngine::Quaternion>> partRotations;

    void ctor();
    void Start();
    // The damage message: hits of 20 or more dent every deform mesh.
    void TakeDamage(DamagePackage damage);
    void DeformMesh(Ref<QuellinEngine::Mesh> mesh, Ref<scriptrt::Array<QuellinEngine::Vector3>> restVertices,
                    Ref<QuellinEngine::Transform> space, QuellinEngine::Vector3 worldPoint,
                    QuellinEngine::Vector3 worldForce);
    void DeformPart(Ref<QuellinEngine::Transform> part, QuellinEngine::Vector3 restLocalPosition,
                    QuellinEngine::Vector3 worldPoint, QuellinEngine::Vector3 worldForce);
    // One restoring step; true once every vertex is closer than `threshold` (squared) to rest.
    static bool RestoreMesh(Ref<QuellinEngine::Mesh> mesh, Ref<scriptrt::Array<QuellinEngine::Vector3>> restVertices,
                            float step, float threshold);
    // One restoring step (position by `step`, rotation by `step` x 50 degrees); true once both the
    // squared distance and the angle left are below `threshold`.
    static bool RestorePart(Ref<QuellinEngine::Transform> part, QuellinEngine::Vector3 localPosition,
                            QuellinEngine::Quaternion localRotation, float step, float threshold);
    static void SetPartPose(Ref<QuellinEngine::Transform> part, QuellinEngine::Vector3 localPosition,
                            QuellinEngine::Quaternion localRotation);
    // Each component above 180 has 360 taken off.
    static QuellinEngine::Vector3 FoldAngles(QuellinEngine::Vector3 euler);
    // The collision meshes rebuilt from their rest vertices, the body's centre of mass kept.
    void RebuildCollisionMeshes();

    // A uniformly distributed point on the unit sphere from the deformer's own generator.
    QuellinEngine::Vector3 NoisePoint();

private:
    uint32_t noiseState = 0;
    bool noiseSeeded = false;
};

SCRIPT_DELEGATE(OverlayVisibilityHandler, "Game", void(bool));

class ZoomFadeOverlay : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ZoomFadeOverlay, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Material> overlayMaterial; // its colour's alpha is faded
    float fadeStart;                              // zoom distance where the overlay appears
    float fadeRange;                              // distance over which it reaches full opacity
    bool fullyVisible;                            // the last announced state

    struct Statics
    {
        Ref<OverlayVisibilityHandler> fullyVisibleChanged;
    };
    static Statics& S();
    static void add_FullyVisibleChanged(Ref<OverlayVisibilityHandler> handler);
    static void remove_FullyVisibleChanged(Ref<OverlayVisibilityHandler> handler);

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    // The camera's zoom event; only the distance is used, by its magnitude.
    void OnCameraZoom(float cameraValue, float zoomDistance);
    // Debugging aid: the renderer switched, "True" or "False" for its new state.
    Ref<System::String> ToggleRenderer();
};

class SurfaceVariantSelector : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SurfaceVariantSelector, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> variantA, variantB;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> cycleObjects;
    int32_t cycleIndex;
    QuellinEngine::Color surfaceColour;
    int32_t surfaceInt;
    float surfaceFloat;
    Ref<QuellinEngine::GameObject> activeSurface;

    // The material properties the surface shader reads.
    static Ref<System::String> ColourProperty();
    static Ref<System::String> IntProperty();
    static Ref<System::String> FloatProperty();

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnOverlayFullyVisible(bool visible);
    // The next of `cycleObjects` shown alone; answers whether the fog image effect is on.
    Ref<System::String> CycleVariant();
    // Debugging aid: the object switched, "True" or "False" for its new active state.
    Ref<System::String> ToggleActive();

private:
    void Configure(const Ref<QuellinEngine::GameObject>& variant);
};
} // namespace Game
