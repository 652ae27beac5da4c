#pragma once
// GUIWindowsPage: the immediate-mode GUI's windows on a 320 x 240 screen: two layout windows
// ("Helm" with a course label and a button, "Sonar" with a toggle and an "Alert" button), both
// dragged by their title strips, and a modal "Alert" window the Alert button opens, which takes
// all input until its OK button closes it. Each change is logged: "GUIWindowsPage: window 1 at
// 10,30 120x73", "GUIWindowsPage: clicked Ahead", "GUIWindowsPage: ping True", "GUIWindowsPage:
// alert shown". Render scenes use it to show windows being dragged, focused and made modal.
//
//     Scene source: {"script": "Game.GUIWindowsPage"} on the camera's game object
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Rect.h"

namespace Game
{
class GUIWindowsPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GUIWindowsPage, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Rect helm;
    QuellinEngine::Rect sonar;
    QuellinEngine::Rect alertRect;
    bool ping;
    bool alert;
    bool started;

    void OnGUI();
    void DrawHelm(int32_t id);
    void DrawSonar(int32_t id);
    void DrawAlert(int32_t id);
};
} // namespace Game
