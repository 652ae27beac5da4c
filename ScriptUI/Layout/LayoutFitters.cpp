#include "ScriptUI/Layout/LayoutFitters.h"

#include <cmath>

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/DrivenRectTracker.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Layout/LayoutQuery.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
namespace
{
// Records what a fitter drives; the player keeps no record of it.
DrivenRectTracker& FitterTracker()
{
    static DrivenRectTracker tracker;
    return tracker;
}
} // namespace

void ContentSizeFitter::set_widthFit(SizeFitMode value)
{
    if (PropertySetters::SetValueIfChanged(m_HorizontalFit, value))
        MarkDirty();
}

void ContentSizeFitter::set_heightFit(SizeFitMode value)
{
    if (PropertySetters::SetValueIfChanged(m_VerticalFit, value))
        MarkDirty();
}

Ref<RectTransform> ContentSizeFitter::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void ContentSizeFitter::MarkDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void ContentSizeFitter::ArrangeHorizontal()
{
    FitterTracker().Clear();
    FitAxis(0);
}

void ContentSizeFitter::ArrangeVertical()
{
    FitAxis(1);
}

void ContentSizeFitter::FitAxis(int32_t axis)
{
    const SizeFitMode mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    Ref<RectTransform> rect = get_rectTransform();
    if (mode == SizeFitMode::None)
    {
        FitterTracker().Add(Ref<Object>(this), rect, DrivenTransformProperties::None);
        return;
    }
    FitterTracker().Add(Ref<Object>(this), rect,
                        axis == 0 ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY);
    const float value =
        mode == SizeFitMode::Minimum ? LayoutQuery::MinSize(rect, axis) : LayoutQuery::PreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), value);
}

void ContentSizeFitter::OnEnable()
{
    MarkDirty();
}

void ContentSizeFitter::OnDisable()
{
    FitterTracker().Clear();
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void ContentSizeFitter::OnRectTransformDimensionsChange()
{
    MarkDirty();
}

void AspectRatioFitter::ctor()
{
    m_AspectRatio = 1;
}

void AspectRatioFitter::set_fitMode(AspectFitMode value)
{
    if (PropertySetters::SetValueIfChanged(m_AspectMode, value))
        UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (PropertySetters::SetValueIfChanged(m_AspectRatio, value))
        UpdateRect();
}

Ref<RectTransform> AspectRatioFitter::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

Vector2 AspectRatioFitter::ParentSize()
{
    Ref<RectTransform> parent = scriptrt::As<RectTransform>(get_rectTransform()->get_parent());
    if (parent == nullptr)
        return Vector2{0, 0};
    const Rect r = parent->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

float AspectRatioFitter::SizeDeltaForSize(float size, int32_t axis)
{
    Ref<RectTransform> rect = get_rectTransform();
    return size -
           ParentSize().get_Item(axis) * (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
}

void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    FitterTracker().Clear();
    if (!(m_AspectRatio > 0) || !std::isfinite(m_AspectRatio))
        return;
    Ref<RectTransform> rect = get_rectTransform();
    const Rect r = rect->get_rect();
    switch (m_AspectMode)
    {
        case AspectFitMode::HeightFromWidth:
            FitterTracker().Add(Ref<Object>(this), rect, DrivenTransformProperties::SizeDeltaY);
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.m_Width / m_AspectRatio);
            break;
        case AspectFitMode::WidthFromHeight:
            FitterTracker().Add(Ref<Object>(this), rect, DrivenTransformProperties::SizeDeltaX);
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.m_Height * m_AspectRatio);
            break;
        case AspectFitMode::FitInsideParent:
        case AspectFitMode::CoverParent:
        {
            FitterTracker().Add(Ref<Object>(this), rect, DrivenTransformProperties(0x3F06));
            rect->set_anchorMin(Vector2{0, 0});
            rect->set_anchorMax(Vector2{1, 1});
            rect->set_anchoredPosition(Vector2{0, 0});
            const Vector2 p = ParentSize();
            Vector2 sizeDelta{0, 0};
            const bool fitsWide = p.y * m_AspectRatio < p.x;
            if (fitsWide == (m_AspectMode == AspectFitMode::FitInsideParent))
                sizeDelta.x = SizeDeltaForSize(p.y * m_AspectRatio, 0);
            else
                sizeDelta.y = SizeDeltaForSize(p.x / m_AspectRatio, 1);
            rect->set_sizeDelta(sizeDelta);
            break;
        }
        default: break;
    }
}

void AspectRatioFitter::OnEnable()
{
    UpdateRect();
}

void AspectRatioFitter::OnDisable()
{
    FitterTracker().Clear();
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void AspectRatioFitter::OnRectTransformDimensionsChange()
{
    UpdateRect();
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ContentSizeFitter, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_HorizontalFit, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_VerticalFit, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Rect, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSelfDriver), SCRIPT_PROPERTY(widthFit),
               SCRIPT_PROPERTY(heightFit), SCRIPT_PROPERTY(rectTransform), SCRIPT_METHOD(MarkDirty),
               SCRIPT_METHOD(FitAxis),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Content Size Fitter"_s, 141));
SCRIPT_REFLECT(QuellinEngine::UI::AspectRatioFitter, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_AspectMode, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_AspectRatio, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Rect, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSelfDriver), SCRIPT_PROPERTY(fitMode),
               SCRIPT_PROPERTY(aspectRatio), SCRIPT_PROPERTY(rectTransform), SCRIPT_METHOD(UpdateRect),
               SCRIPT_METHOD(ParentSize), SCRIPT_METHOD(SizeDeltaForSize),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Aspect Ratio Fitter"_s, 142),
               SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent));
