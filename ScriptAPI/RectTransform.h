#pragma once
// QuellinEngine.RectTransform: the transform of user-interface objects, laid out in its parent's
// rectangle by anchors, pivot, anchored position and size delta.
//
//     panel->set_anchorMin(Vector2{0, 0});
//     panel->set_anchorMax(Vector2{1, 1});        // stretch over the parent
//     Rect r = panel->get_rect();
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"

namespace QuellinEngine
{
class RectTransform : public Transform
{
    SCRIPT_CLASS(RectTransform, Transform);

public:
    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
};
} // namespace QuellinEngine
