#pragma once
// AtmosphereTransition: on an object with a trigger collider, darkens the scene while a marked
// body is inside and brightens it again when the body leaves. The marked bodies' colliders carry
// the physic material the names contract calls the atmosphere switch; any other collider, or one
// without a physic material, changes nothing.
//
// Two moods: normal (grey tints, bright light, thin fog) and dark (black tints, dim light, dense
// fog). A change of mood starts a frame-by-frame blend from the current values towards the mood's:
// the material's colour property, the light's colour and the fog's colour move by a linear blend,
// the light's intensity and the fog's density by the engine's smooth step, all with one parameter
// t that starts near 0 and grows by frame time / `blendSeconds`. Each step blends from where the
// last one left off, so the approach slows as it nears the target; by t = 1 the values are the
// target's and the blend ends at the next step. A blend stops by itself as soon as the other
// trigger event changes the mood, and the other blend takes over from the partly blended values.
//
//     Ref<AtmosphereTransition> dusk = volume->AddComponent<AtmosphereTransition>();
//     dusk->material = seaMaterial; dusk->light = sun;          // before its Start
//
// With `useFog` off the fog is switched off at Start and never touched again. A material without
// the configured colour property gets one warning at Start and is left alone; the light and the
// fog still blend. Main thread; scaled frame time.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class AtmosphereTransition : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AtmosphereTransition, QuellinEngine::CodeBehaviour);

public:
    using Color = QuellinEngine::Color;
    static constexpr int32_t kDark = 0;
    static constexpr int32_t kNormal = 1;
    // The first step's blend parameter: a hair above 0, so the first frame already moves.
    static constexpr float kFirstStep = 0.00001f;

    Ref<QuellinEngine::Material> material;
    Color normalMaterialColour;
    Color darkMaterialColour;
    Ref<QuellinEngine::Light> light;
    Color normalLightColour;
    Color darkLightColour;
    float darkIntensity;
    float normalIntensity;
    float currentIntensity;
    bool useFog;
    Color normalFogColour;
    Color darkFogColour;
    float normalFogDensity;
    float darkFogDensity;
    int32_t mood;
    float blendSeconds;
    bool materialUsable; // the material has the colour property (checked at Start)

    void ctor();
    void Start();
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
    void OnTriggerExit(Ref<QuellinEngine::Collider> other);

    // Whether `other` carries the switching physic material.
    static bool IsSwitch(const Ref<QuellinEngine::Collider>& other);
    // Whether the blend towards the dark (or normal) mood goes on: the mood still asks for it and
    // the intensity has not reached the mood's.
    bool BlendContinues(bool toDark);
    // One blend step by `t` towards the dark (or normal) mood: material, light, fog.
    void BlendStep(bool toDark, float t);
    Ref<System::Collections::IEnumerator> BlendToDark();
    Ref<System::Collections::IEnumerator> BlendToNormal();

private:
    Ref<System::Collections::IEnumerator> Blend(bool toDark);
};
} // namespace Game
