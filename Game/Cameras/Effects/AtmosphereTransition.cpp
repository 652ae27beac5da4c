#include "Game/Cameras/Effects/AtmosphereTransition.h"

#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RenderSettings.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Mathf;
using QuellinEngine::RenderSettings;

namespace
{
namespace Names = GameNames::State::Atmosphere;

Ref<System::String> SwitchMaterialName()
{
    static const Ref<System::String> kept = System::String::FromUTF16(Names::SwitchMaterial);
    return kept;
}

Ref<System::String> ColourProperty()
{
    static const Ref<System::String> kept = System::String::FromUTF16(Names::ColourProperty);
    return kept;
}

const Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);
const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
} // namespace

void AtmosphereTransition::ctor()
{
    normalMaterialColour = kGrey;
    darkMaterialColour = kBlack;
    normalLightColour = kGrey;
    darkLightColour = kBlack;
    darkIntensity = 0.2f;
    normalIntensity = 0.85f;
    useFog = true;
    normalFogColour = kGrey;
    darkFogColour = kBlack;
    normalFogDensity = 0.004f;
    darkFogDensity = 0.02f;
    mood = kNormal;
    blendSeconds = 80.0f;
}

void AtmosphereTransition::Start()
{
    materialUsable = material != nullptr && material->HasProperty(ColourProperty());
    if (material != nullptr && !materialUsable)
        QuellinEngine::Debug::LogWarning(
            System::String::Concat(System::String::FromUTF16(Names::MissingProperty), ColourProperty()),
            get_gameObject());
    if (materialUsable)
        material->SetColor(ColourProperty(), normalMaterialColour);
    if (light != nullptr)
        light->set_color(normalLightColour);
    RenderSettings::set_fog(useFog);
    if (useFog)
        RenderSettings::set_fogColor(normalFogColour);
    currentIntensity = normalIntensity;
}

bool AtmosphereTransition::IsSwitch(const Ref<QuellinEngine::Collider>& other)
{
    if (other == nullptr)
        return false;
    Ref<QuellinEngine::Object> physicMaterial = other->get_sharedMaterial();
    return physicMaterial != nullptr && System::String::Equals(physicMaterial->get_name(), SwitchMaterialName());
}

void AtmosphereTransition::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    if (!IsSwitch(other))
        return;
    mood = kDark;
    StartCoroutine(BlendToDark());
}

void AtmosphereTransition::OnTriggerExit(Ref<QuellinEngine::Collider> other)
{
    if (!IsSwitch(other))
        return;
    mood = kNormal;
    StartCoroutine(BlendToNormal());
}

bool AtmosphereTransition::BlendContinues(bool toDark)
{
    return toDark ? mood == kDark && currentIntensity > darkIntensity
                  : mood == kNormal && currentIntensity < normalIntensity;
}

void AtmosphereTransition::BlendStep(bool toDark, float t)
{
    if (materialUsable)
        material->SetColor(ColourProperty(), Color::Lerp(material->GetColor(ColourProperty()),
                                                         toDark ? darkMaterialColour : normalMaterialColour, t));
    const float targetIntensity = toDark ? darkIntensity : normalIntensity;
    if (light != nullptr)
    {
        light->set_color(Color::Lerp(light->get_color(), toDark ? darkLightColour : normalLightColour, t));
        currentIntensity = light->get_intensity();
        light->set_intensity(Mathf::SmoothStep(currentIntensity, targetIntensity, t));
    }
    else
    {
        // Without a light the intensity is only the blend's own measure of progress.
        currentIntensity = Mathf::SmoothStep(currentIntensity, targetIntensity, t);
    }
    if (useFog)
    {
        RenderSettings::set_fogColor(
            Color::Lerp(RenderSettings::get_fogColor(), toDark ? darkFogColour : normalFogColour, t));
        RenderSettings::set_fogDensity(
            Mathf::SmoothStep(RenderSettings::get_fogDensity(), toDark ? darkFogDensity : normalFogDensity, t));
    }
}

Ref<System::Collections::IEnumerator> AtmosphereTransition::BlendToDark()
{
    return Blend(true);
}

Ref<System::Collections::IEnumerator> AtmosphereTransition::BlendToNormal()
{
    return Blend(false);
}

Ref<System::Collections::IEnumerator> AtmosphereTransition::Blend(bool toDark)
{
    float t = kFirstStep;
    while (BlendContinues(toDark))
    {
        BlendStep(toDark, t);
        co_yield nullptr;
        t += QuellinEngine::Time::get_deltaTime() / blendSeconds;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::AtmosphereTransition, "Game", SCRIPT_FIELD(material), SCRIPT_FIELD(normalMaterialColour),
               SCRIPT_FIELD(darkMaterialColour), SCRIPT_FIELD(light), SCRIPT_FIELD(normalLightColour),
               SCRIPT_FIELD(darkLightColour), SCRIPT_FIELD(darkIntensity), SCRIPT_FIELD(normalIntensity),
               SCRIPT_FIELD(currentIntensity), SCRIPT_FIELD(useFog), SCRIPT_FIELD(normalFogColour),
               SCRIPT_FIELD(darkFogColour), SCRIPT_FIELD(normalFogDensity), SCRIPT_FIELD(darkFogDensity),
               SCRIPT_FIELD(mood), SCRIPT_FIELD(blendSeconds), SCRIPT_FIELD(materialUsable), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnTriggerEnter), SCRIPT_METHOD(OnTriggerExit),
               SCRIPT_METHOD(BlendContinues), SCRIPT_METHOD(BlendStep), SCRIPT_METHOD(BlendToDark),
               SCRIPT_METHOD(BlendToNormal));
