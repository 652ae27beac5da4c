#include "ScriptAPI/RectTransformUtility.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Plane.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
template<class F>
void ForEachChildRect(const Ref<RectTransform>& rect, F&& flip)
{
    // The count is read again after every child: a flip may change the hierarchy.
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        Ref<RectTransform> child = scriptrt::As<RectTransform>(rect->GetChild(i));
        if (child != nullptr)
            flip(child);
    }
}

Vector2 Swapped(Vector2 v)
{
    return Vector2{v.y, v.x};
}
} // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Camera> cam, Vector3& worldPoint)
{
    worldPoint = Vector3{0, 0, 0};
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    const Plane plane(rect->get_rotation() * Vector3{0, 0, -1}, rect->get_position());
    float enter = 0;
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Camera> cam, Vector2& localPoint)
{
    localPoint = Vector2{0, 0};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos)
{
    if (cam != nullptr)
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0});
    return Ray(Vector3{screenPos.x, screenPos.y, -100}, Vector3{0, 0, 1});
}

Vector2 RectTransformUtility::WorldToScreenPoint(Ref<Camera> cam, Vector3 worldPoint)
{
    if (cam == nullptr)
        return Vector2{worldPoint.x, worldPoint.y};
    const Vector3 p = cam->WorldToScreenPoint(worldPoint);
    return Vector2{p.x, p.y};
}

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam)
{
    return SCRIPT_ICALL("QuellinEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                        "QuellinEngine.RectTransform,QuellinEngine.Vector2&,QuellinEngine.Camera)",
                        bool(RectTransform*, Vector2*, Camera*))(rect.get(), &screenPoint, cam.get());
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    Vector2 out;
    SCRIPT_ICALL("QuellinEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(QuellinEngine.Vector2&,"
                 "QuellinEngine.Transform,QuellinEngine.Canvas,QuellinEngine.Vector2&)",
                 void(Vector2*, Transform*, Canvas*, Vector2*))
    (&point, elementTransform.get(), canvas.get(), &out);
    return out;
}

Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    Rect out;
    SCRIPT_ICALL("QuellinEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(QuellinEngine.RectTransform,"
                 "QuellinEngine.Canvas,QuellinEngine.Rect&)",
                 void(RectTransform*, Canvas*, Rect*))
    (rectTransform.get(), canvas.get(), &out);
    return out;
}

void RectTransformUtility::FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (rect == nullptr)
        return;
    if (recursive)
        ForEachChildRect(rect, [axis](const Ref<RectTransform>& child) { FlipLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = rect->get_pivot();
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
    const float oldMin = anchorMin.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (rect == nullptr)
        return;
    if (recursive)
        ForEachChildRect(rect, [](const Ref<RectTransform>& child) { FlipLayoutAxes(child, false, true); });
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RectTransformUtility, "QuellinEngine", SCRIPT_METHOD(ScreenPointToWorldPointInRectangle),
               SCRIPT_METHOD(ScreenPointToLocalPointInRectangle), SCRIPT_METHOD(ScreenPointToRay),
               SCRIPT_METHOD(WorldToScreenPoint), SCRIPT_METHOD(RectangleContainsScreenPoint),
               SCRIPT_METHOD(PixelAdjustPoint), SCRIPT_METHOD(PixelAdjustRect), SCRIPT_METHOD(FlipLayoutOnAxis),
               SCRIPT_METHOD(FlipLayoutAxes));
