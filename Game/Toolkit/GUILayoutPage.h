#pragma once
// GUILayoutPage: a laid-out panel tuning a light's colour: a title label, a toolbar of presets
// (Warm, Cold, Dim), a toggle switching the light, and three scrollbars for its red, green and
// blue, each labelled with its value, in a column of an area at the screen's left. The light is
// `light`, or the first light of the scene when the field is empty. Each change is logged:
// "GUILayoutPage: colour 1.00,0.30,0.10", "GUILayoutPage: lamp False", "GUILayoutPage: preset
// Cold".
//
//     Scene source: {"script": "Game.GUILayoutPage"} on the camera's game object
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Light.h"

namespace Game
{
class GUILayoutPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GUILayoutPage, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Light> light;
    int32_t preset;
    bool started;

    void OnGUI();
};
} // namespace Game
