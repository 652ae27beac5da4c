#include "Game/Cameras/Effects/EffectScale.h"

#include <cmath>

#include "Game/Cameras/Effects/CameraFacingBillboard.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Cameras/Effects/MotionEffects.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Projector.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/TrailRenderer.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

// ---- EffectScale ----

void EffectScale::ScaleTrailWidths(Ref<QuellinEngine::Component> component, float factor)
{
    if (component == nullptr)
        return;
    Ref<scriptrt::Array<Ref<QuellinEngine::TrailRenderer>>> trails =
        component->GetComponentsInChildren<QuellinEngine::TrailRenderer>();
    for (const Ref<QuellinEngine::TrailRenderer>& trail : *trails)
    {
        trail->set_startWidth(trail->get_startWidth() * factor);
        trail->set_endWidth(trail->get_endWidth() * factor);
    }
}

void EffectScale::ScaleBillboardSize(Ref<QuellinEngine::Component> component, float factor)
{
    if (component == nullptr)
        return;
    Ref<CameraFacingBillboard> billboard = component->GetComponentInChildren<CameraFacingBillboard>();
    if (billboard != nullptr)
        billboard->size *= factor;
}

// ---- MarkerAppearance ----

void MarkerAppearance::Reset()
{
    size = 1.0f;
    refreshFlag = true;
    refreshValue = 15.0f;
    texture = nullptr;
    colour = QuellinEngine::Color(0, 0, 0, 0);
}

void MarkerAppearance::Update()
{
    if (HasChanged())
        Apply();
}

bool MarkerAppearance::HasChanged()
{
    return std::fabs(size - lastSize) > 0.001f || refreshFlag != lastRefreshFlag ||
           std::fabs(refreshValue - lastRefreshValue) > 0.001f || texture.object() != lastTexture.object() ||
           colour != lastColour;
}

void MarkerAppearance::Apply()
{
    Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> renderers = GetComponentsInChildren<QuellinEngine::Renderer>();
    for (const Ref<QuellinEngine::Renderer>& r : *renderers)
    {
        Ref<QuellinEngine::Material> shared = r->get_sharedMaterial();
        if (shared == nullptr)
            continue;
        shared->set_color(colour);
        shared->set_mainTexture(texture);
    }
    Ref<Transform> t = get_transform();
    if (Ref<Transform> plain = t->Find(EffectNames::MarkerPlainPart()); plain != nullptr)
        plain->set_localScale(Vector3{size, size, size});
    if (Ref<Transform> spinning = t->Find(EffectNames::MarkerSpinningPart()); spinning != nullptr)
    {
        Ref<AutoRotate> spin = spinning->GetComponent<AutoRotate>();
        const Vector3 b = spin != nullptr ? spin->baseScale : Vector3{1, 1, 1};
        spinning->set_localScale(Vector3{b.x * size, b.y * size, b.z * size});
    }
    Ref<scriptrt::Array<Ref<QuellinEngine::Projector>>> projectors =
        GetComponentsInChildren<QuellinEngine::Projector>();
    for (const Ref<QuellinEngine::Projector>& p : *projectors)
    {
        Ref<QuellinEngine::Material> material = p->get_material();
        if (material != nullptr)
        {
            material->set_color(colour);
            material->SetTexture(EffectNames::ProjectorTextureProperty(), texture);
        }
        p->set_orthographicSize(size);
    }
    if (Ref<Transform> particles = t->Find(EffectNames::MarkerParticlePart()); particles != nullptr)
    {
        Ref<QuellinEngine::Renderer> renderer = particles->GetComponent<QuellinEngine::Renderer>();
        Ref<QuellinEngine::Material> shared = renderer == nullptr ? nullptr : renderer->get_sharedMaterial();
        if (shared != nullptr)
            shared->SetColor(EffectNames::TintProperty(), colour);
        if (Ref<QuellinEngine::ParticleSystem> system = particles->GetComponent<QuellinEngine::ParticleSystem>())
            system->set_startSize(size * 3.0f);
    }
    lastSize = size;
    lastRefreshFlag = refreshFlag;
    lastRefreshValue = refreshValue;
    lastTexture = texture;
    lastColour = colour;
}
} // namespace Game

SCRIPT_REFLECT(Game::EffectScale, "Game", SCRIPT_FIELD(scale), SCRIPT_FIELD(appliedScale), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(ScaleTrailWidths), SCRIPT_METHOD(ScaleBillboardSize));
SCRIPT_REFLECT(Game::MarkerAppearance, "Game", SCRIPT_FIELD(size), SCRIPT_FIELD(refreshFlag),
               SCRIPT_FIELD(refreshValue), SCRIPT_FIELD(texture), SCRIPT_FIELD(colour), SCRIPT_FIELD(lastSize),
               SCRIPT_FIELD(lastRefreshFlag), SCRIPT_FIELD(lastRefreshValue), SCRIPT_FIELD(lastTexture),
               SCRIPT_FIELD(lastColour), SCRIPT_METHOD(Reset), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(Apply), SCRIPT_METHOD(HasChanged));
