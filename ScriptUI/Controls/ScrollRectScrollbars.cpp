// The scroll rect's two scrollbars: their listeners, when they show, their size and value, and
// the view layout that makes room for the bars shown only when needed.
#include "ScriptAPI/Application.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;

namespace
{
constexpr DrivenTransformProperties kViewDriven = DrivenTransformProperties(0x3F06);
constexpr DrivenTransformProperties kHorizontalBarDriven = DrivenTransformProperties(0x1502);
constexpr DrivenTransformProperties kVerticalBarDriven = DrivenTransformProperties(0x2A04);

bool SameTransform(const Ref<Transform>& a, const Ref<Transform>& b)
{
    return a.object() == b.object();
}
} // namespace

void ScrollRect::AttachListener(const Ref<Scrollbar>& bar, int32_t axis)
{
    if (!Alive(bar))
        return;
    if (axis == 0)
        bar->get_onValueChanged()->AddListener(scriptrt::Bind<&ScrollRect::SetHorizontalFromScrollbar>(this));
    else
        bar->get_onValueChanged()->AddListener(scriptrt::Bind<&ScrollRect::SetVerticalFromScrollbar>(this));
}

void ScrollRect::DetachListener(const Ref<Scrollbar>& bar, int32_t axis)
{
    if (!Alive(bar))
        return;
    if (axis == 0)
        bar->get_onValueChanged()->RemoveListener(scriptrt::Bind<&ScrollRect::SetHorizontalFromScrollbar>(this));
    else
        bar->get_onValueChanged()->RemoveListener(scriptrt::Bind<&ScrollRect::SetVerticalFromScrollbar>(this));
}

void ScrollRect::set_horizontalScrollbar(Ref<Scrollbar> value)
{
    DetachListener(m_HorizontalScrollbar, 0);
    m_HorizontalScrollbar = value;
    AttachListener(m_HorizontalScrollbar, 0);
    MarkLayoutAndLinksDirty();
}

void ScrollRect::set_verticalScrollbar(Ref<Scrollbar> value)
{
    DetachListener(m_VerticalScrollbar, 1);
    m_VerticalScrollbar = value;
    AttachListener(m_VerticalScrollbar, 1);
    MarkLayoutAndLinksDirty();
}

void ScrollRect::RefreshCachedLinks()
{
    m_HBarRect = Alive(m_HorizontalScrollbar) ? scriptrt::As<RectTransform>(m_HorizontalScrollbar->get_transform())
                                              : Ref<RectTransform>();
    m_VBarRect = Alive(m_VerticalScrollbar) ? scriptrt::As<RectTransform>(m_VerticalScrollbar->get_transform())
                                            : Ref<RectTransform>();
    const Ref<Transform> own = Component::get_transform();
    const bool viewIsChild = SameTransform(get_viewRect()->get_parent(), own);
    const bool hBarIsChild = !Alive(m_HBarRect) || SameTransform(m_HBarRect->get_parent(), own);
    const bool vBarIsChild = !Alive(m_VBarRect) || SameTransform(m_VBarRect->get_parent(), own);
    const bool allAreChildren = viewIsChild && hBarIsChild && vBarIsChild;
    m_HBarResizesView =
        allAreChildren && Alive(m_HBarRect) && m_HorizontalScrollbarMode == ScrollbarShowMode::WhenNeededResizeView;
    m_VBarResizesView =
        allAreChildren && Alive(m_VBarRect) && m_VerticalScrollbarMode == ScrollbarShowMode::WhenNeededResizeView;
    m_HBarHeight = Alive(m_HBarRect) ? m_HBarRect->get_rect().get_height() : 0.0f;
    m_VBarWidth = Alive(m_VBarRect) ? m_VBarRect->get_rect().get_width() : 0.0f;
}

bool ScrollRect::get_horizontalScrollNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::get_verticalScrollNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

void ScrollRect::RefreshScrollbarVisibility()
{
    if (Alive(m_VerticalScrollbar))
    {
        const bool wanted =
            m_VerticalScrollbarMode == ScrollbarShowMode::Always ? m_Vertical : get_verticalScrollNeeded();
        Ref<GameObject> bar = m_VerticalScrollbar->get_gameObject();
        if (bar->get_activeSelf() != wanted)
            bar->SetActive(wanted);
    }
    if (Alive(m_HorizontalScrollbar))
    {
        const bool wanted =
            m_HorizontalScrollbarMode == ScrollbarShowMode::Always ? m_Horizontal : get_horizontalScrollNeeded();
        Ref<GameObject> bar = m_HorizontalScrollbar->get_gameObject();
        if (bar->get_activeSelf() != wanted)
            bar->SetActive(wanted);
    }
}

void ScrollRect::RefreshScrollbars(Vector2 offset)
{
    // Cleared also when a listener of a bar raises.
    struct Setting
    {
        bool& flag;
        ~Setting() { flag = false; }
    } setting{m_SettingScrollbars};
    m_SettingScrollbars = true;
    if (Alive(m_HorizontalScrollbar))
    {
        const float content = m_ContentBounds.get_size().x;
        m_HorizontalScrollbar->set_size(
            content > 0 ? Mathf::Clamp01((m_ViewBounds.get_size().x - Mathf::Abs(offset.x)) / content) : 1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (Alive(m_VerticalScrollbar))
    {
        const float content = m_ContentBounds.get_size().y;
        m_VerticalScrollbar->set_size(
            content > 0 ? Mathf::Clamp01((m_ViewBounds.get_size().y - Mathf::Abs(offset.y)) / content) : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

void ScrollRect::MeasureUngrown()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds.ctor(Vector3(view.get_center().x, view.get_center().y, 0),
                      Vector3(view.get_size().x, view.get_size().y, 0));
    m_ContentBounds = ComputeContentBounds();
}

void ScrollRect::ArrangeHorizontal()
{
    m_Tracker.Clear();
    if (m_HBarResizesView || m_VBarResizesView)
    {
        Ref<RectTransform> view = get_viewRect();
        m_Tracker.Add(Ref<QuellinEngine::Object>(this), view, kViewDriven);
        view->set_anchorMin(Vector2(0, 0));
        view->set_anchorMax(Vector2(1, 1));
        view->set_sizeDelta(Vector2(0, 0));
        view->set_anchoredPosition(Vector2(0, 0));
        if (Alive(m_Content))
            LayoutRebuildRequest::RebuildNow(m_Content);
        MeasureUngrown();
    }
    if (m_VBarResizesView && get_verticalScrollNeeded())
    {
        Ref<RectTransform> view = get_viewRect();
        view->set_sizeDelta(Vector2(-(m_VBarWidth + m_VerticalScrollbarGap), view->get_sizeDelta().y));
        // The narrower view may reflow the content taller, or wider.
        if (Alive(m_Content))
            LayoutRebuildRequest::RebuildNow(m_Content);
        MeasureUngrown();
    }
    if (m_HBarResizesView && get_horizontalScrollNeeded())
    {
        Ref<RectTransform> view = get_viewRect();
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_HBarHeight + m_HorizontalScrollbarGap)));
        MeasureUngrown();
    }
    // Content that needs vertical scrolling only once the horizontal bar took its height.
    if (m_VBarResizesView && get_verticalScrollNeeded())
    {
        Ref<RectTransform> view = get_viewRect();
        const Vector2 sizeDelta = view->get_sizeDelta();
        if (sizeDelta.x == 0 && sizeDelta.y < 0)
            view->set_sizeDelta(Vector2(-(m_VBarWidth + m_VerticalScrollbarGap), sizeDelta.y));
    }
}

void ScrollRect::ArrangeVertical()
{
    LayOutScrollbars();
    MeasureUngrown();
}

void ScrollRect::LayOutScrollbars()
{
    if (m_VBarResizesView && Alive(m_HorizontalScrollbar) && Alive(m_HBarRect))
    {
        m_Tracker.Add(Ref<QuellinEngine::Object>(this), m_HBarRect, kHorizontalBarDriven);
        m_HBarRect->set_anchorMin(Vector2(0, m_HBarRect->get_anchorMin().y));
        m_HBarRect->set_anchorMax(Vector2(1, m_HBarRect->get_anchorMax().y));
        m_HBarRect->set_anchoredPosition(Vector2(0, m_HBarRect->get_anchoredPosition().y));
        const float width = get_verticalScrollNeeded() ? -(m_VBarWidth + m_VerticalScrollbarGap) : 0.0f;
        m_HBarRect->set_sizeDelta(Vector2(width, m_HBarRect->get_sizeDelta().y));
    }
    if (m_HBarResizesView && Alive(m_VerticalScrollbar) && Alive(m_VBarRect))
    {
        m_Tracker.Add(Ref<QuellinEngine::Object>(this), m_VBarRect, kVerticalBarDriven);
        m_VBarRect->set_anchorMin(Vector2(m_VBarRect->get_anchorMin().x, 0));
        m_VBarRect->set_anchorMax(Vector2(m_VBarRect->get_anchorMax().x, 1));
        m_VBarRect->set_anchoredPosition(Vector2(m_VBarRect->get_anchoredPosition().x, 0));
        const float height = get_horizontalScrollNeeded() ? -(m_HBarHeight + m_HorizontalScrollbarGap) : 0.0f;
        m_VBarRect->set_sizeDelta(Vector2(m_VBarRect->get_sizeDelta().x, height));
    }
}
} // namespace QuellinEngine::UI
