#include "Game/BattleUnits/HullDeformer.h"

#include <atomic>
#include <cmath>

#include "Game/Cameras/CameraController.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Rigidbody.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Mathf;
using QuellinEngine::Mesh;
using QuellinEngine::Quaternion;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;
using Vertices = scriptrt::Array<Vector3>;

namespace
{
// Hits below this strength leave the hull as it is.
constexpr int32_t kSmallestDent = 20;

Ref<Vertices> CopyOf(const Ref<Vertices>& source)
{
    const int64_t n = source == nullptr ? 0 : source->get_Length();
    Ref<Vertices> copy = Vertices::New(n);
    for (int64_t i = 0; i < n; ++i)
        (*copy)[i] = (*source)[i];
    return copy;
}

Ref<String> BoolText(bool value)
{
    return value ? "True"_s : "False"_s;
}
} // namespace

// ---- HullDeformer ----

void HullDeformer::ctor()
{
    damageForceScale = 0.1f;
    deformRadius = 1.0f;
    deformNoise = 0.1f;
    partRotateRadius = 0.5f;
    maxDeformation = 0.5f;
    partRotateStrength = 10.0f;
    maxPartAngle = 14.0f;
    noiseSeed = 1;
    deformMeshes = List<Ref<QuellinEngine::MeshFilter>>::New();
    parts = List<Ref<QuellinEngine::Component>>::New();
    collisionMeshes = List<Ref<QuellinEngine::MeshFilter>>::New();
}

void HullDeformer::Start()
{
    const int32_t meshCount = deformMeshes == nullptr ? 0 : deformMeshes->get_Count();
    deformRest = scriptrt::Array<Ref<VertexSnapshot>>::New(meshCount);
    for (int32_t i = 0; i < meshCount; ++i)
    {
        Ref<QuellinEngine::MeshFilter> filter = deformMeshes->get_Item(i);
        Ref<Mesh> mesh = filter == nullptr ? nullptr : filter->get_mesh();
        (*deformRest)[i] = VertexSnapshot::New(mesh == nullptr ? Vertices::New(0) : mesh->get_vertices());
    }
    const int32_t collisionCount = collisionMeshes == nullptr ? 0 : collisionMeshes->get_Count();
    collisionRest = scriptrt::Array<Ref<VertexSnapshot>>::New(collisionCount);
    for (int32_t i = 0; i < collisionCount; ++i)
    {
        Ref<QuellinEngine::MeshFilter> filter = collisionMeshes->get_Item(i);
        Ref<Mesh> mesh = filter == nullptr ? nullptr : filter->get_sharedMesh();
        (*collisionRest)[i] = VertexSnapshot::New(mesh == nullptr ? Vertices::New(0) : mesh->get_vertices());
    }
    const int32_t partCount = parts == nullptr ? 0 : parts->get_Count();
    partPositions = Vertices::New(partCount);
    partRotations = scriptrt::Array<Quaternion>::New(partCount);
    for (int32_t i = 0; i < partCount; ++i)
    {
        Ref<QuellinEngine::Component> part = parts->get_Item(i);
        if (part == nullptr)
            continue;
        Ref<Transform> t = part->get_transform();
        (*partPositions)[i] = t->get_localPosition();
        (*partRotations)[i] = t->get_localRotation();
    }
}

Vector3 HullDeformer::NoisePoint()
{
    if (!noiseSeeded)
    {
        // xorshift must not start from 0.
        noiseState = uint32_t(noiseSeed) * 2654435761u + 0x9E3779B9u;
        if (noiseState == 0)
            noiseState = 0x9E3779B9u;
        noiseSeeded = true;
    }
    auto next = [this] {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        return float(noiseState >> 8) * (1.0f / 16777216.0f); // [0, 1)
    };
    // Uniform on the sphere: a uniform height and a uniform angle around the axis.
    const float z = 2.0f * next() - 1.0f;
    const float angle = 6.28318531f * next();
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    return Vector3{r * std::cos(angle), r * std::sin(angle), z};
}

void HullDeformer::TakeDamage(DamagePackage damage)
{
    if (damage.damage < kSmallestDent)
        return;
    const float strength = float(damage.damage) * damageForceScale;
    const Vector3 force{strength, strength, strength};
    const int32_t count = deformMeshes == nullptr ? 0 : deformMeshes->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<QuellinEngine::MeshFilter> filter = deformMeshes->get_Item(i);
        if (filter == nullptr || deformRest == nullptr || i >= deformRest->get_Length())
            continue;
        DeformMesh(filter->get_mesh(), (*deformRest)[i]->vertices, filter->get_transform(), damage.hitPoint, force);
    }
}

void HullDeformer::DeformMesh(Ref<Mesh> mesh, Ref<Vertices> restVertices, Ref<Transform> space, Vector3 worldPoint,
                              Vector3 worldForce)
{
    if (mesh == nullptr || space == nullptr)
        return;
    const Vector3 p = space->InverseTransformPoint(worldPoint);
    const Vector3 f = space->InverseTransformDirection(worldForce);
    const float radius = deformRadius;
    const float radius2 = radius * radius;
    const float limit2 = maxDeformation * maxDeformation;
    Ref<Vertices> vertices = mesh->get_vertices();
    const int64_t n = vertices->get_Length();
    const int64_t restCount = restVertices == nullptr ? 0 : restVertices->get_Length();
    Vector3* v = vertices->data();
    for (int64_t k = 0; k < n; ++k)
    {
        const float dist2 = (p - v[k]).get_sqrMagnitude();
        if (dist2 >= radius2)
            continue;
        v[k] = v[k] + f * ((radius - std::sqrt(dist2)) / radius) + NoisePoint() * deformNoise;
        if (k < restCount)
        {
            const Vector3 rest = (*restVertices)[k];
            const Vector3 offset = v[k] - rest;
            if (offset.get_sqrMagnitude() > limit2)
                v[k] = rest + offset.get_normalized() * maxDeformation;
        }
    }
    mesh->set_vertices(vertices);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}

void HullDeformer::DeformPart(Ref<Transform> part, Vector3 restLocalPosition, Vector3 worldPoint, Vector3 worldForce)
{
    if (part == nullptr)
        return;
    const float radius = deformRadius;
    const float dist2 = (worldPoint - part->get_position()).get_sqrMagnitude();
    const bool near = dist2 < radius * radius;
    const float strength = near ? (radius - std::sqrt(dist2)) / radius : 0.0f;
    if (near)
    {
        part->set_position(part->get_position() + worldForce * strength + NoisePoint() * deformNoise);
        const Vector3 offset = part->get_localPosition() - restLocalPosition;
        if (offset.get_sqrMagnitude() > maxDeformation * maxDeformation)
            part->set_localPosition(restLocalPosition + offset.get_normalized() * maxDeformation);
    }
    if (dist2 < partRotateRadius * partRotateRadius)
    {
        const Vector3 e = FoldAngles(part->get_localEulerAngles());
        const Vector3 target = e + (NoisePoint() * strength) * partRotateStrength;
        const Vector3 turned{Mathf::Clamp(target.x, e.x - maxPartAngle, e.x + maxPartAngle),
                             Mathf::Clamp(target.y, e.y - maxPartAngle, e.y + maxPartAngle),
                             Mathf::Clamp(target.z, e.z - maxPartAngle, e.z + maxPartAngle)};
        part->set_localEulerAngles(turned);
    }
}

bool HullDeformer::RestoreMesh(Ref<Mesh> mesh, Ref<Vertices> restVertices, float step, float threshold)
{
    if (mesh == nullptr || restVertices == nullptr)
        return true;
    Ref<Vertices> vertices = mesh->get_vertices();
    const int64_t n = std::min(vertices->get_Length(), restVertices->get_Length());
    bool rested = true;
    for (int64_t k = 0; k < n; ++k)
    {
        const Vector3 rest = (*restVertices)[k];
        const Vector3 moved = Vector3::MoveTowards((*vertices)[k], rest, step);
        (*vertices)[k] = moved;
        if ((moved - rest).get_sqrMagnitude() >= threshold)
            rested = false;
    }
    mesh->set_vertices(vertices);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return rested;
}

bool HullDeformer::RestorePart(Ref<Transform> part, Vector3 localPosition, Quaternion localRotation, float step,
                               float threshold)
{
    if (part == nullptr)
        return true;
    const Vector3 position = Vector3::MoveTowards(part->get_localPosition(), localPosition, step);
    const Quaternion rotation = Quaternion::RotateTowards(part->get_localRotation(), localRotation, step * 50.0f);
    SetPartPose(part, position, rotation);
    return (position - localPosition).get_sqrMagnitude() < threshold &&
           Quaternion::Angle(rotation, localRotation) < threshold;
}

void HullDeformer::SetPartPose(Ref<Transform> part, Vector3 localPosition, Quaternion localRotation)
{
    if (part == nullptr)
        return;
    part->set_localPosition(localPosition);
    part->set_localRotation(localRotation);
}

Vector3 HullDeformer::FoldAngles(Vector3 euler)
{
    auto fold = [](float a) { return a > 180.0f ? a - 360.0f : a; };
    return Vector3{fold(euler.x), fold(euler.y), fold(euler.z)};
}

void HullDeformer::RebuildCollisionMeshes()
{
    if (collisionMeshes == nullptr || collisionMeshes->get_Count() == 0)
        return;
    Ref<QuellinEngine::Rigidbody> body = GetComponent<QuellinEngine::Rigidbody>();
    const Vector3 centre = body == nullptr ? Vector3{} : body->get_centerOfMass();
    for (int32_t i = 0; i < collisionMeshes->get_Count(); ++i)
    {
        Ref<QuellinEngine::MeshFilter> filter = collisionMeshes->get_Item(i);
        if (filter == nullptr || collisionRest == nullptr || i >= collisionRest->get_Length())
            continue;
        Ref<Mesh> current = filter->get_sharedMesh();
        Ref<Mesh> rebuilt = Mesh::New();
        rebuilt->set_vertices(CopyOf((*collisionRest)[i]->vertices));
        if (current != nullptr)
            rebuilt->set_triangles(current->get_triangles());
        rebuilt->RecalculateNormals();
        rebuilt->RecalculateBounds();
        filter->set_sharedMesh(rebuilt);
    }
    if (body != nullptr)
        body->set_centerOfMass(centre);
}

// ---- ZoomFadeOverlay ----

ZoomFadeOverlay::Statics& ZoomFadeOverlay::S()
{
    static Statics s;
    return s;
}

namespace
{
template<bool kAdd>
void ChangeOverlayHandlers(Ref<OverlayVisibilityHandler>& field, const Ref<OverlayVisibilityHandler>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<OverlayVisibilityHandler> current =
            scriptrt::Cast<OverlayVisibilityHandler>(scriptrt::FromObject<System::Object>(old));
        Ref<OverlayVisibilityHandler> next =
            kAdd ? System::Delegate::Combine(current, handler) : System::Delegate::Remove(current, handler);
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}
} // namespace

void ZoomFadeOverlay::add_FullyVisibleChanged(Ref<OverlayVisibilityHandler> handler)
{
    ChangeOverlayHandlers<true>(S().fullyVisibleChanged, handler);
}

void ZoomFadeOverlay::remove_FullyVisibleChanged(Ref<OverlayVisibilityHandler> handler)
{
    ChangeOverlayHandlers<false>(S().fullyVisibleChanged, handler);
}

void ZoomFadeOverlay::ctor()
{
    fadeStart = 2500.0f;
    fadeRange = 500.0f;
}

void ZoomFadeOverlay::Start()
{
    if (Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>())
        renderer->set_enabled(false);
}

void ZoomFadeOverlay::OnEnable()
{
    CameraController::add_CameraEvent(scriptrt::Bind<&ZoomFadeOverlay::OnCameraZoom>(this));
}

void ZoomFadeOverlay::OnDisable()
{
    CameraController::remove_CameraEvent(scriptrt::Bind<&ZoomFadeOverlay::OnCameraZoom>(this));
}

void ZoomFadeOverlay::OnCameraZoom(float, float zoomDistance)
{
    const float d = std::fabs(zoomDistance);
    // A range of 0 or less is a step: fully visible from the start distance on.
    const float alpha =
        fadeRange > 0.0f ? Mathf::Clamp(d - fadeStart, 0.0f, fadeRange) / fadeRange : (d >= fadeStart ? 1.0f : 0.0f);
    if (overlayMaterial != nullptr)
    {
        QuellinEngine::Color c = overlayMaterial->get_color();
        c.a = alpha;
        overlayMaterial->set_color(c);
    }
    Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
    const bool shown = d >= fadeStart;
    if (renderer != nullptr)
        renderer->set_enabled(shown);
    if (!shown && !fullyVisible)
        return;
    bool changed = false;
    if (alpha == 1.0f && !fullyVisible)
        changed = fullyVisible = true;
    else if (alpha < 1.0f && fullyVisible)
    {
        fullyVisible = false;
        changed = true;
    }
    if (changed)
        if (Ref<OverlayVisibilityHandler> handler = S().fullyVisibleChanged)
            handler->Invoke(fullyVisible);
}

Ref<String> ZoomFadeOverlay::ToggleRenderer()
{
    Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
    if (renderer == nullptr)
        return "False"_s;
    renderer->set_enabled(!renderer->get_enabled());
    return BoolText(renderer->get_enabled());
}

// ---- SurfaceVariantSelector ----

Ref<String> SurfaceVariantSelector::ColourProperty()
{
    return "_SurfaceColor"_s;
}

Ref<String> SurfaceVariantSelector::IntProperty()
{
    return "_SurfaceDetail"_s;
}

Ref<String> SurfaceVariantSelector::FloatProperty()
{
    return "_SurfaceScale"_s;
}

void SurfaceVariantSelector::ctor()
{
    cycleObjects = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>::New();
    surfaceColour = QuellinEngine::Color(0.0f, 0.2f, 0.33f, 0.0f);
    surfaceInt = 250;
    surfaceFloat = 0.005f;
}

void SurfaceVariantSelector::Configure(const Ref<QuellinEngine::GameObject>& variant)
{
    if (variant == nullptr)
        return;
    variant->SetActive(true);
    if (Ref<QuellinEngine::Renderer> renderer = variant->GetComponentInChildren<QuellinEngine::Renderer>())
    {
        renderer->set_shadowCastingMode(QuellinEngine::Rendering::ShadowCastingMode::Off);
        if (Ref<QuellinEngine::Material> material = renderer->get_sharedMaterial())
        {
            material->SetColor(ColourProperty(), surfaceColour);
            material->SetInt(IntProperty(), surfaceInt);
            material->SetFloat(FloatProperty(), surfaceFloat);
        }
    }
    activeSurface = variant;
}

void SurfaceVariantSelector::Start()
{
    // The second surface is the stronger devices' choice (the central state's second option).
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const bool second = state != nullptr && state->secondOption == 1;
    Ref<QuellinEngine::GameObject> shown = second ? variantB : variantA;
    Ref<QuellinEngine::GameObject> hidden = second ? variantA : variantB;
    if (hidden != nullptr)
        hidden->SetActive(false);
    Configure(shown);
}

void SurfaceVariantSelector::OnEnable()
{
    ZoomFadeOverlay::add_FullyVisibleChanged(scriptrt::Bind<&SurfaceVariantSelector::OnOverlayFullyVisible>(this));
}

void SurfaceVariantSelector::OnDisable()
{
    ZoomFadeOverlay::remove_FullyVisibleChanged(scriptrt::Bind<&SurfaceVariantSelector::OnOverlayFullyVisible>(this));
}

void SurfaceVariantSelector::OnOverlayFullyVisible(bool visible)
{
    if (activeSurface != nullptr)
        activeSurface->SetActive(!visible);
}

Ref<String> SurfaceVariantSelector::CycleVariant()
{
    const int32_t count = cycleObjects == nullptr ? 0 : cycleObjects->get_Count();
    if (count > 0)
    {
        cycleIndex = cycleIndex + 1 >= count ? 0 : cycleIndex + 1;
        for (int32_t i = 0; i < count; ++i)
            if (Ref<QuellinEngine::GameObject> object = cycleObjects->get_Item(i))
                object->SetActive(i == cycleIndex);
    }
    // The camera's shared effect is the fog pass the fog switch turns on and off.
    Ref<QuellinEngine::Camera> camera = QuellinEngine::Camera::get_main();
    Ref<QuellinEngine::Component> pass = camera == nullptr ? nullptr : camera->GetComponent("FogOfWarImageEffect"_s);
    Ref<QuellinEngine::Behaviour> behaviour = scriptrt::As<QuellinEngine::Behaviour>(pass);
    return BoolText(behaviour != nullptr && behaviour->get_enabled());
}

Ref<String> SurfaceVariantSelector::ToggleActive()
{
    Ref<QuellinEngine::GameObject> object = get_gameObject();
    object->SetActive(!object->get_activeSelf());
    return BoolText(object->get_activeSelf());
}
} // namespace Game

SCRIPT_REFLECT(Game::VertexSnapshot, "Game", SCRIPT_FIELD(vertices), SCRIPT_METHOD(ctor));
SCRIPT_REFLECT(Game::HullDeformer, "Game", SCRIPT_FIELD(damageForceScale), SCRIPT_FIELD(deformRadius),
               SCRIPT_FIELD(deformNoise), SCRIPT_FIELD(partRotateRadius), SCRIPT_FIELD(maxDeformation),
               SCRIPT_FIELD(partRotateStrength), SCRIPT_FIELD(maxPartAngle), SCRIPT_FIELD(noiseSeed),
               SCRIPT_FIELD(deformMeshes), SCRIPT_FIELD(parts), SCRIPT_FIELD(collisionMeshes),
               SCRIPT_FIELD(deformRest, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(collisionRest, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(partPositions, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(partRotations, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(noiseState, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(noiseSeeded, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(TakeDamage), SCRIPT_METHOD(DeformMesh), SCRIPT_METHOD(DeformPart),
               SCRIPT_METHOD(RestoreMesh), SCRIPT_METHOD(RestorePart), SCRIPT_METHOD(SetPartPose),
               SCRIPT_METHOD(FoldAngles), SCRIPT_METHOD(RebuildCollisionMeshes));
SCRIPT_REFLECT(Game::ZoomFadeOverlay, "Game", SCRIPT_FIELD(overlayMaterial), SCRIPT_FIELD(fadeStart),
               SCRIPT_FIELD(fadeRange), SCRIPT_FIELD(fullyVisible, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnCameraZoom),
               SCRIPT_METHOD(ToggleRenderer), SCRIPT_METHOD(add_FullyVisibleChanged),
               SCRIPT_METHOD(remove_FullyVisibleChanged));
SCRIPT_REFLECT(Game::SurfaceVariantSelector, "Game", SCRIPT_FIELD(variantA), SCRIPT_FIELD(variantB),
               SCRIPT_FIELD(cycleObjects), SCRIPT_FIELD(cycleIndex), SCRIPT_FIELD(surfaceColour),
               SCRIPT_FIELD(surfaceInt), SCRIPT_FIELD(surfaceFloat), SCRIPT_FIELD(activeSurface, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnOverlayFullyVisible), SCRIPT_METHOD(CycleVariant), SCRIPT_METHOD(ToggleActive));
