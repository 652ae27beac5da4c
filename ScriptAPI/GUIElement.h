#pragma once
// QuellinEngine.GUIElement: the base of the screen-space GUI elements (GUITexture, GUIText) that the GUI
// layers of cameras draw and hit-test.
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class GUIElement : public Behaviour
{
    SCRIPT_CLASS(GUIElement, Behaviour);
};
} // namespace QuellinEngine
