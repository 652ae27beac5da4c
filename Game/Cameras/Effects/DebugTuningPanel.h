#pragma once
// DebugTuningPanel: a developer's panel in the water scene. It shows the frame rate of the last
// sample interval and drives a light's colour, two float properties of a material and the
// reflective water's strength and reflection switch from sliders, applying the light colour and
// the material values every frame.
#include <cstdint>

#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptUI/IMGUI/GUIStyle.h"

namespace Game
{
using scriptrt::Ref;

class DebugTuningPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DebugTuningPanel, QuellinEngine::CodeBehaviour);

public:
    // The material's two float properties.
    static Ref<System::String> ValueAProperty();
    static Ref<System::String> ValueBProperty();

    Ref<QuellinEngine::Light> tunedLight;
    Ref<ReflectiveWater> water;
    Ref<QuellinEngine::Material> tunedMaterial;
    float framesPerSecond;
    int32_t lastFrameCount;
    float sampleInterval;
    QuellinEngine::Color lightColor;
    Ref<QuellinEngine::GUIStyle> labelStyle;
    float materialValueA;
    float materialValueB;
    float waterStrength;

    void ctor();
    void Awake();
    void Start();
    void Update();
    void SampleFrameRate();
    void OnGUI();
};
} // namespace Game
