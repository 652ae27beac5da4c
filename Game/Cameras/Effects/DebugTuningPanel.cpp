#include "Game/Cameras/Effects/DebugTuningPanel.h"

#include "ScriptAPI/Time.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GUILayout;
using System::String;

Ref<String> DebugTuningPanel::ValueAProperty()
{
    return "_FoamAmount"_s;
}

Ref<String> DebugTuningPanel::ValueBProperty()
{
    return "_WaveScale"_s;
}

void DebugTuningPanel::ctor()
{
    sampleInterval = 1.0f;
    materialValueA = 0.3f;
    materialValueB = 4.8f;
    waterStrength = 0.7f;
}

void DebugTuningPanel::Awake()
{
    water = QuellinEngine::Object::FindObjectOfType<ReflectiveWater>();
}

void DebugTuningPanel::Start()
{
    if (tunedLight != nullptr)
        lightColor = tunedLight->get_color();
    labelStyle = QuellinEngine::GUIStyle::New();
    labelStyle->set_fontSize(25);
    labelStyle->get_normal()->set_textColor(QuellinEngine::Color(1, 1, 1, 1));
    InvokeRepeating("SampleFrameRate"_s, 0.0f, sampleInterval);
}

void DebugTuningPanel::Update()
{
    if (tunedLight != nullptr)
        tunedLight->set_color(lightColor);
    if (tunedMaterial != nullptr)
    {
        tunedMaterial->SetFloat(ValueAProperty(), materialValueA);
        tunedMaterial->SetFloat(ValueBProperty(), materialValueB);
    }
}

void DebugTuningPanel::SampleFrameRate()
{
    const int32_t frames = QuellinEngine::Time::get_frameCount();
    framesPerSecond = float(frames - lastFrameCount) / sampleInterval;
    lastFrameCount = frames;
}

void DebugTuningPanel::OnGUI()
{
    auto wide = [] { return GUILayout::Options({GUILayout::Width(200)}); };
    GUILayout::Label(String::Concat("FPS: "_s, String::Concat(scriptrt::Box(framesPerSecond))), labelStyle);
    GUILayout::Label("Tuning"_s);
    GUILayout::Label("Light colour"_s);
    GUILayout::Label("Red"_s);
    lightColor.r = GUILayout::HorizontalScrollbar(lightColor.r, 0.1f, 0.0f, 1.0f, wide());
    GUILayout::Label("Green"_s);
    lightColor.g = GUILayout::HorizontalScrollbar(lightColor.g, 0.1f, 0.0f, 1.0f, wide());
    GUILayout::Label("Blue"_s);
    lightColor.b = GUILayout::HorizontalScrollbar(lightColor.b, 0.1f, 0.0f, 1.0f, wide());
    GUILayout::Label("Wave scale"_s);
    materialValueB = GUILayout::HorizontalScrollbar(materialValueB, 0.2f, 0.0f, 5.0f, wide());
    GUILayout::Label("Water strength"_s);
    waterStrength = GUILayout::HorizontalScrollbar(waterStrength, 0.1f, 0.0f, 1.0f, wide());
    if (water == nullptr)
        return;
    water->reflectionEnabled = GUILayout::Toggle(water->reflectionEnabled, "Reflection"_s);
    if (water->reflectionEnabled)
    {
        GUILayout::Label("Foam"_s);
        materialValueA = GUILayout::HorizontalScrollbar(materialValueA, 0.1f, 0.0f, 1.0f, wide());
    }
    water->strength = waterStrength;
}
} // namespace Game

SCRIPT_REFLECT(Game::DebugTuningPanel, "Game", SCRIPT_FIELD(tunedLight), SCRIPT_FIELD(water, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(tunedMaterial), SCRIPT_FIELD(framesPerSecond), SCRIPT_FIELD(lastFrameCount),
               SCRIPT_FIELD(sampleInterval), SCRIPT_FIELD(lightColor), SCRIPT_FIELD(labelStyle, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(materialValueA), SCRIPT_FIELD(materialValueB), SCRIPT_FIELD(waterStrength),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(SampleFrameRate), SCRIPT_METHOD(OnGUI));
