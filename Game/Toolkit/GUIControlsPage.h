#pragma once
// GUIControlsPage: every immediate-mode control at fixed rectangles on a 320 x 240 screen, in the
// built-in skin: a box, labels (plain, rich and clipped), buttons, a toggle, a toolbar, a repeat
// button, a texture drawn in the three scale modes, a tinted group and a disabled one. Each change
// is logged: "GUIControlsPage: clicked Fire", "GUIControlsPage: sonar True", "GUIControlsPage:
// speed 2". Render scenes use it to show the GUI.
//
//     Scene source: {"script": "Game.GUIControlsPage"} on the camera's game object
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Texture2D.h"

namespace Game
{
class GUIControlsPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GUIControlsPage, QuellinEngine::CodeBehaviour);

public:
    bool sonar;
    int32_t speed;
    int32_t held;
    // A 2:1 checker for the texture row, made on the first pass.
    scriptrt::Ref<QuellinEngine::Texture2D> checker;

    void OnGUI();
};
} // namespace Game
