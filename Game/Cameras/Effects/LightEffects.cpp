#include "Game/Cameras/Effects/LightEffects.h"

#include <cmath>

#include "Game/Cameras/Effects/EffectNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Mathf;
using QuellinEngine::Time;
using QuellinEngine::Vector2;

// ---- LightFade ----

void LightFade::Start()
{
    StartCoroutine(Fade());
}

Ref<System::Collections::IEnumerator> LightFade::Fade()
{
    elapsed = 0.0f;
    while (elapsed < duration)
    {
        elapsed += Time::get_deltaTime();
        if (fadedLight != nullptr)
            fadedLight->set_intensity(Mathf::Lerp(1.0f, 0.0f, Mathf::Clamp01(elapsed / duration)));
        co_yield nullptr;
    }
}

// ---- LightFlicker ----

void LightFlicker::Start()
{
    countdown = interval;
    StartCoroutine("Flicker"_s);
}

Ref<System::Collections::IEnumerator> LightFlicker::Flicker()
{
    SwitchLight();
    countdown -= Time::get_deltaTime();
    co_yield nullptr;
    for (;;)
    {
        if (countdown > 0.0f)
        {
            countdown -= Time::get_deltaTime();
        }
        else
        {
            countdown = interval;
            SwitchLight();
            countdown -= Time::get_deltaTime();
        }
        co_yield nullptr;
    }
}

void LightFlicker::SwitchLight()
{
    Ref<QuellinEngine::Light> light = GetComponent<QuellinEngine::Light>();
    if (light != nullptr)
        light->set_enabled(!light->get_enabled());
}

// ---- SpriteSheetDecal ----

const Vector2 SpriteSheetDecal::cornerUvs[4] = {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 0}, Vector2{1, 1}};

void SpriteSheetDecal::CaptureColour()
{
    Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
    Ref<QuellinEngine::Material> material = renderer == nullptr ? nullptr : renderer->get_material();
    if (material == nullptr)
        return;
    colour = material->GetColor(EffectNames::TintProperty());
    baseAlpha = colour.a;
}

bool SpriteSheetDecal::ShowFrame(int32_t index)
{
    Ref<QuellinEngine::MeshFilter> filter = GetComponent<QuellinEngine::MeshFilter>();
    Ref<QuellinEngine::Mesh> mesh = filter == nullptr ? nullptr : filter->get_mesh();
    // A short uv array or a division by a zero atlas size would corrupt the quad.
    if (mesh == nullptr || mesh->get_vertexCount() != 4 || !(columns >= 1.0f) || !(rows >= 1.0f))
    {
        if (!badMeshReported)
            QuellinEngine::Debug::LogWarning(
                "A sprite-sheet decal needs a four-vertex mesh and at least one column and row; its frame is left alone"_s,
                get_gameObject());
        badMeshReported = true;
        return false;
    }
    const int32_t column = int32_t(std::fmod(float(index), columns));
    const int32_t row = int32_t(float(index) / columns);
    const float du = 1.0f / columns;
    const float dv = 1.0f / rows;
    Ref<scriptrt::Array<Vector2>> uvs = scriptrt::Array<Vector2>::New(4);
    for (int32_t k = 0; k < 4; ++k)
        (*uvs)[k] = Vector2{(float(column) + cornerUvs[k].x) * du, (float(row) + cornerUvs[k].y) * dv};
    mesh->set_uv(uvs);
    return true;
}

void SpriteSheetDecal::Activate()
{
    if (columns >= 1.0f && rows >= 1.0f)
        ShowFrame(QuellinEngine::Random::Range(0, int32_t(columns * rows)));
    else
        ShowFrame(0); // reports the atlas size once
    if (randomRotation)
        get_transform()->Rotate(QuellinEngine::Vector3{0, 0, QuellinEngine::Random::Range(0.0f, 360.0f)},
                                QuellinEngine::Space::Self);
    timeLeft = lifetime;
    fadeDuration = lifetime * (fadePercent / 100.0f);
    colour.a = baseAlpha;
    WriteTint();
    StopAllCoroutines();
    StartCoroutine("FadeAway"_s);
}

Ref<System::Collections::IEnumerator> SpriteSheetDecal::FadeAway()
{
    while (timeLeft > 0.0f)
    {
        timeLeft -= Time::get_deltaTime();
        if (timeLeft <= fadeDuration)
        {
            // Without a fade the decal is opaque until its last frame; 0 / 0 must not give NaN.
            const float fraction = fadeDuration > 0.0f ? Mathf::Clamp01(timeLeft / fadeDuration) : 0.0f;
            colour.a = Mathf::Lerp(0.0f, baseAlpha, fraction);
            WriteTint();
        }
        co_yield nullptr;
    }
}

void SpriteSheetDecal::WriteTint()
{
    Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
    Ref<QuellinEngine::Material> material = renderer == nullptr ? nullptr : renderer->get_material();
    if (material != nullptr)
        material->SetColor(EffectNames::TintProperty(), colour);
}
} // namespace Game

SCRIPT_REFLECT(Game::LightFade, "Game", SCRIPT_FIELD(fadedLight), SCRIPT_FIELD(duration), SCRIPT_FIELD(elapsed),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Fade));
SCRIPT_REFLECT(Game::LightFlicker, "Game", SCRIPT_FIELD(interval), SCRIPT_FIELD(countdown), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Flicker), SCRIPT_METHOD(SwitchLight));
SCRIPT_REFLECT(Game::SpriteSheetDecal, "Game", SCRIPT_FIELD(lifetime), SCRIPT_FIELD(fadePercent), SCRIPT_FIELD(columns),
               SCRIPT_FIELD(rows), SCRIPT_FIELD(randomRotation), SCRIPT_FIELD(timeLeft), SCRIPT_FIELD(fadeDuration),
               SCRIPT_FIELD(colour), SCRIPT_FIELD(baseAlpha), SCRIPT_FIELD(badMeshReported), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(CaptureColour), SCRIPT_METHOD(Activate),
               SCRIPT_METHOD(ShowFrame), SCRIPT_METHOD(FadeAway));
