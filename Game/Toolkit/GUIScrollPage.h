#pragma once
// GUIScrollPage: the immediate-mode GUI's scrolling controls on a 320 x 240 screen: a scroll view
// of 40 rows, wider and taller than the view (both scrollbars show), a horizontal slider and a
// vertical scrollbar. Each change is logged: "GUIScrollPage: scroll 0,120", "GUIScrollPage:
// slider 40", "GUIScrollPage: scrollbar 25". Render scenes use it to show scrolling.
//
//     Scene source: {"script": "Game.GUIScrollPage"} on the camera's game object
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Vector2.h"

namespace Game
{
class GUIScrollPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GUIScrollPage, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector2 scroll;
    float slider;
    float scrollbar;

    void OnGUI();
};
} // namespace Game
