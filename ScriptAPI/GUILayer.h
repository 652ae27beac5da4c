#pragma once
// QuellinEngine.GUILayer: the camera component that draws the GUI elements over its camera's image
// and finds the element under a screen point.
//
//     Ref<GUIElement> under = camera->GetComponent<GUILayer>()->HitTest(Input::get_mousePosition());
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
class GUIElement;

class GUILayer : public Behaviour
{
    SCRIPT_CLASS(GUILayer, Behaviour);

public:
    // The topmost element at the screen point (x, y; z is not used), or null.
    Ref<GUIElement> HitTest(Vector3 screenPosition);
};
} // namespace QuellinEngine
