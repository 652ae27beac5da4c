#pragma once
// Helpers of the layout tests: layout elements with given sizes, and a child's placed rect (its
// inset from the parent's left and top edges, and its size).
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Layout/LayoutElement.h"

namespace UITests
{
using scriptrt::Ref;

struct Sizes
{
    float min = -1, preferred = -1, flexible = -1;
};

inline Ref<QuellinEngine::UI::LayoutElement> AddElement(const Ref<QuellinEngine::RectTransform>& rect, Sizes w,
                                                        Sizes h = {})
{
    Ref<QuellinEngine::UI::LayoutElement> e = rect->get_gameObject()->AddComponent<QuellinEngine::UI::LayoutElement>();
    e->set_minWidth(w.min);
    e->set_preferredWidth(w.preferred);
    e->set_flexibleWidth(w.flexible);
    e->set_minHeight(h.min);
    e->set_preferredHeight(h.preferred);
    e->set_flexibleHeight(h.flexible);
    return e;
}

struct Placed
{
    float x, y, width, height; // x, y: inset from the parent's left and top edges
};

// Where a child laid out by a group sits in its parent.
inline Placed PlacedIn(const Ref<QuellinEngine::RectTransform>& child)
{
    Ref<QuellinEngine::RectTransform> parent = scriptrt::As<QuellinEngine::RectTransform>(child->get_parent());
    const QuellinEngine::Rect pr = parent->get_rect();
    const QuellinEngine::Vector3 local = child->get_localPosition();
    const QuellinEngine::Rect r = child->get_rect();
    const float left = local.x + r.m_XMin - pr.m_XMin;
    const float top = (pr.m_YMin + pr.m_Height) - (local.y + r.m_YMin + r.m_Height);
    return {left, top, r.m_Width, r.m_Height};
}
} // namespace UITests
