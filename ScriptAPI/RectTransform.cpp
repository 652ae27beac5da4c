#include "ScriptAPI/RectTransform.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threading.h"

namespace QuellinEngine
{
RectTransform::Statics& RectTransform::S()
{
    static Statics statics;
    return statics;
}

Vector2 RectTransform::get_offsetMin()
{
    return get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot());
}

void RectTransform::set_offsetMin(Vector2 value)
{
    const Vector2 pivot = get_pivot();
    const Vector2 offset = value - (get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), pivot));
    set_sizeDelta(get_sizeDelta() - offset);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, Vector2{1, 1} - pivot));
}

void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 pivot = get_pivot();
    const Vector2 offset = value - (get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2{1, 1} - pivot));
    set_sizeDelta(get_sizeDelta() + offset);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, pivot));
}

void RectTransform::GetLocalCorners(Ref<scriptrt::Array<Vector3>> corners)
{
    if (corners.object() == nullptr || corners->get_Length() < 4)
    {
        Debug::LogError("GetLocalCorners needs an array of at least four corners"_s);
        return;
    }
    const Rect r = get_rect();
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    (*corners)[0] = Vector3{x0, y0, 0};
    (*corners)[1] = Vector3{x0, y1, 0};
    (*corners)[2] = Vector3{x1, y1, 0};
    (*corners)[3] = Vector3{x1, y0, 0};
}

void RectTransform::GetWorldCorners(Ref<scriptrt::Array<Vector3>> corners)
{
    if (corners.object() == nullptr || corners->get_Length() < 4)
    {
        Debug::LogError("GetWorldCorners needs an array of at least four corners"_s);
        return;
    }
    GetLocalCorners(corners);
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = TransformPoint((*corners)[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int32_t axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool end = edge == Edge::Right || edge == Edge::Top;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 anchorMin = get_anchorMin();
    anchorMin.set_Item(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.set_Item(axis, anchor);
    set_anchorMax(anchorMax);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    position.set_Item(axis, end ? -inset - (1.0f - pivot) * size : inset + size * pivot);
    set_anchoredPosition(position);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int32_t a = int32_t(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    sizeDelta.set_Item(a, size - parentSize.get_Item(a) * (get_anchorMax().get_Item(a) - get_anchorMin().get_Item(a)));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    Ref<RectTransform> parent = scriptrt::As<RectTransform>(get_parent());
    if (parent == nullptr)
        return Vector2{0, 0};
    const Rect r = parent->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

void RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
{
    Ref<ReapplyDrivenProperties>& field = S().reapplyDrivenProperties;
    Ref<ReapplyDrivenProperties> seen = field;
    for (;;)
    {
        Ref<ReapplyDrivenProperties> combined = ReapplyDrivenProperties::Combine(seen, handler);
        Ref<ReapplyDrivenProperties> previous = System::Threading::Interlocked::CompareExchange(field, combined, seen);
        if (previous.object() == seen.get())
            return;
        seen = previous;
    }
}

void RectTransform::remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
{
    Ref<ReapplyDrivenProperties>& field = S().reapplyDrivenProperties;
    Ref<ReapplyDrivenProperties> seen = field;
    for (;;)
    {
        Ref<ReapplyDrivenProperties> removed = ReapplyDrivenProperties::Remove(seen, handler);
        Ref<ReapplyDrivenProperties> previous = System::Threading::Interlocked::CompareExchange(field, removed, seen);
        if (previous.object() == seen.get())
            return;
        seen = previous;
    }
}

void RectTransform::SendReapplyDrivenProperties(Ref<RectTransform> driven)
{
    Ref<ReapplyDrivenProperties> handlers = S().reapplyDrivenProperties;
    if (handlers.object() != nullptr)
        handlers->Invoke(driven);
}

Rect RectTransform::get_rect()
{
    Rect value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_rect(QuellinEngine.Rect&)", void(RectTransform*, Rect*))
    (this, &value);
    return value;
}

Vector2 RectTransform::get_anchorMin()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchorMin(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchorMin(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchorMin(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_anchorMax()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchorMax(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchorMax(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchorMax(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchoredPosition(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchoredPosition(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchoredPosition(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_sizeDelta()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_sizeDelta(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_sizeDelta(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_sizeDelta(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_pivot()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_pivot(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_pivot(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_pivot(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RectTransform, "QuellinEngine", SCRIPT_PROPERTY(rect), SCRIPT_PROPERTY(anchorMin),
               SCRIPT_PROPERTY(anchorMax), SCRIPT_PROPERTY(anchoredPosition), SCRIPT_PROPERTY(sizeDelta),
               SCRIPT_PROPERTY(pivot), SCRIPT_STATIC_FIELD(reapplyDrivenProperties), SCRIPT_PROPERTY(offsetMin),
               SCRIPT_PROPERTY(offsetMax), SCRIPT_METHOD(GetLocalCorners), SCRIPT_METHOD(GetWorldCorners),
               SCRIPT_METHOD(SetInsetAndSizeFromParentEdge), SCRIPT_METHOD(SetSizeWithCurrentAnchors),
               SCRIPT_METHOD(add_reapplyDrivenProperties), SCRIPT_METHOD(remove_reapplyDrivenProperties),
               SCRIPT_METHOD(SendReapplyDrivenProperties), SCRIPT_PRIVATE_METHOD(GetParentSize));
