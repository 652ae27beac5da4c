#pragma once
// QuellinEngine.RectTransformUtility: screen points to and from the plane of a rect transform,
// the canvas's pixel snapping, and mirroring of layouts.
//
//     Vector2 local;
//     if (RectTransformUtility::ScreenPointToLocalPointInRectangle(panel, touch, nullptr, local)) ...
//     RectTransformUtility::FlipLayoutOnAxis(row, 0, false, true);   // mirror left to right
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class Camera;
class Canvas;
class RectTransform;
class Transform;

class RectTransformUtility : public System::Object
{
    SCRIPT_CLASS(RectTransformUtility, System::Object);

public:
    // The screen point's ray hitting the rect's plane; false, and the zero point, on a miss.
    static bool ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                   Vector2& localPoint);
    // Without a live camera: from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos);
    static Vector2 WorldToScreenPoint(Ref<Camera> cam, Vector3 worldPoint);
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam);
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas);
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas);
    // Children first when recursive (they keep no positioning); an axis past 1 raises.
    static void FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
};
} // namespace QuellinEngine
