#include "ScriptUI/Layout/LayoutGroupBase.h"

#include <algorithm>

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Layout/LayoutQuery.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
namespace
{
float Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Records what a group drives; the player keeps no record of it.
DrivenRectTracker& Tracker()
{
    static DrivenRectTracker tracker;
    return tracker;
}
} // namespace

void LayoutGroupBase::ctor()
{
    m_Padding = RectOffset::New();
    m_Children = ChildList::New();
}

void LayoutGroupBase::set_padding(Ref<RectOffset> value)
{
    SetField(m_Padding, value);
}

void LayoutGroupBase::set_childPlacement(TextAnchor value)
{
    SetField(m_ChildAlignment, value);
}

void LayoutGroupBase::SetField(Ref<RectOffset>& field, Ref<RectOffset> value)
{
    if ((field.object() == nullptr && value.object() == nullptr) || field.object() == value.object())
        return;
    field = value;
    MarkDirty();
}

Ref<RectTransform> LayoutGroupBase::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void LayoutGroupBase::MeasureHorizontal()
{
    m_Children->Clear();
    using Exclusions = SharedListPool<Ref<Component>>;
    Ref<Exclusions::ListType> exclusions = Exclusions::Acquire();
    Ref<RectTransform> rect = get_rectTransform();
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = scriptrt::As<RectTransform>(rect->GetChild(i));
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponentsForListInternal(TypeObjectOf<ILayoutExclusion>(), exclusions);
        bool take = exclusions->get_Count() == 0;
        for (int32_t k = 0; !take && k < exclusions->get_Count(); ++k)
            take = !scriptrt::As<ILayoutExclusion>(exclusions->get_Item(k))->get_excludeFromLayout();
        if (take)
            m_Children->Add(child);
    }
    Exclusions::Recycle(exclusions);
    Tracker().Clear();
}

void LayoutGroupBase::SetTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMinSize.set_Item(axis, totalMin);
    m_TotalPreferredSize.set_Item(axis, totalPreferred);
    m_TotalFlexibleSize.set_Item(axis, totalFlexible);
}

float LayoutGroupBase::AlignmentOnAxis(int32_t axis)
{
    const int32_t placement = int32_t(m_ChildAlignment);
    return axis == 0 ? float(placement % 3) * 0.5f : float(placement / 3) * 0.5f;
}

float LayoutGroupBase::StartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required =
        requiredSpaceWithoutPadding + float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const Rect r = get_rectTransform()->get_rect();
    const float available = axis == 0 ? r.m_Width : r.m_Height;
    return float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) +
           (available - required) * AlignmentOnAxis(axis);
}

void LayoutGroupBase::PlaceChild(const Ref<RectTransform>& child, int32_t axis, float pos, float size)
{
    if (child.object() == nullptr)
        return;
    Tracker().Add(Ref<Object>(this), child,
                  axis == 0 ? DrivenTransformProperties(0x1F02) : DrivenTransformProperties(0x2F04));
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroupBase::PlaceChild(const Ref<RectTransform>& child, int32_t axis, float pos)
{
    if (child.object() == nullptr)
        return;
    Tracker().Add(Ref<Object>(this), child,
                  axis == 0 ? DrivenTransformProperties(0x0F02) : DrivenTransformProperties(0x0F04));
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                         child->get_sizeDelta().get_Item(axis));
}

bool LayoutGroupBase::get_isRootGroup()
{
    Ref<Transform> parent = get_transform()->get_parent();
    if (parent == nullptr)
        return true;
    return parent->GetComponent(TypeObjectOf<ILayoutGroupDriver>()) == nullptr;
}

void LayoutGroupBase::MarkDirty()
{
    if (!IsActive())
        return;
    if (CanvasRebuildRegistry::IsLayoutRebuildRunning())
        StartCoroutine(DelayedMarkDirty(get_rectTransform()));
    else
        LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

Ref<System::Collections::IEnumerator> LayoutGroupBase::DelayedMarkDirty(Ref<RectTransform> rect)
{
    co_yield nullptr;
    LayoutRebuildRequest::MarkForRebuild(rect);
}

void LayoutGroupBase::OnEnable()
{
    MarkDirty();
}

void LayoutGroupBase::OnDisable()
{
    Tracker().Clear();
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void LayoutGroupBase::OnDidApplyAnimationProperties()
{
    MarkDirty();
}

void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    if (get_isRootGroup())
        MarkDirty();
}

void LayoutGroupBase::OnTransformChildrenChanged()
{
    MarkDirty();
}

void LinearLayoutGroup::ctor()
{
    LayoutGroupBase::ctor();
    m_ChildForceExpandWidth = m_ChildForceExpandHeight = true;
    m_ChildControlWidth = m_ChildControlHeight = true;
}

LinearLayoutGroup::Sizes LinearLayoutGroup::ChildSizes(const Ref<RectTransform>& child, int32_t axis, bool controlSize,
                                                       bool expand)
{
    Sizes s;
    if (controlSize)
    {
        const LayoutQuery::AxisSizes sizes = LayoutQuery::SizesOnAxis(child, axis);
        s.min = sizes.min;
        s.preferred = sizes.preferred;
        s.flexible = sizes.flexible;
    }
    else
    {
        s.min = s.preferred = child->get_sizeDelta().get_Item(axis);
        s.flexible = 0;
    }
    if (expand)
        s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

LinearLayoutGroup::Sizes LinearLayoutGroup::CachedChildSizes(int32_t axis, int32_t index)
{
    Ref<ChildList> children = get_children();
    const int32_t count = children->get_Count();
    if (m_MeasuredSizes.object() == nullptr || m_MeasuredSizes->get_Length() < count * 6)
    {
        // Arranged without a measure of this layout: ask the child afresh.
        return ChildSizes(children->get_Item(index), axis, axis == 0 ? m_ChildControlWidth : m_ChildControlHeight,
                          axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight);
    }
    const float* cached = &(*m_MeasuredSizes)[(axis * count + index) * 3];
    return {cached[0], cached[1], cached[2]};
}

void LinearLayoutGroup::MeasureAlongAxis(int32_t axis, bool isVertical)
{
    const float pad = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool expand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const bool cross = isVertical ^ (axis == 1);
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    Ref<ChildList> children = get_children();
    const int32_t count = children->get_Count();
    if (m_MeasuredSizes.object() == nullptr || m_MeasuredSizes->get_Length() < count * 6)
        m_MeasuredSizes = scriptrt::Array<float>::New(count * 6);
    for (int32_t i = 0; i < count; ++i)
    {
        const Sizes s = ChildSizes(children->get_Item(i), axis, controlSize, expand);
        float* cached = &(*m_MeasuredSizes)[(axis * count + i) * 3];
        cached[0] = s.min;
        cached[1] = s.preferred;
        cached[2] = s.flexible;
        if (cross)
        {
            totalMin = std::max(s.min + pad, totalMin);
            totalPreferred = std::max(s.preferred + pad, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        }
        else
        {
            totalMin += s.min + m_Spacing;
            totalPreferred += s.preferred + m_Spacing;
            totalFlexible += s.flexible;
        }
    }
    if (!cross && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetTotals(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::ArrangeAlongAxis(int32_t axis, bool isVertical)
{
    const Rect r = get_rectTransform()->get_rect();
    const float size = axis == 0 ? r.m_Width : r.m_Height;
    const float pad = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const float alignment = AlignmentOnAxis(axis);
    const bool cross = isVertical ^ (axis == 1);
    Ref<ChildList> children = get_children();
    const int32_t count = children->get_Count();
    if (cross)
    {
        const float inner = size - pad;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = children->get_Item(i);
            const Sizes s = CachedChildSizes(axis, i);
            const float space = Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            const float start = StartOffset(axis, space);
            if (controlSize)
                PlaceChild(child, axis, start, space);
            else
                PlaceChild(child, axis, start + (space - child->get_sizeDelta().get_Item(axis)) * alignment);
        }
        return;
    }
    float pos = float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    if (TotalFlexible(axis) == 0 && TotalPreferred(axis) < size)
        pos = StartOffset(axis, TotalPreferred(axis) - pad);
    float t = 0;
    if (TotalMin(axis) != TotalPreferred(axis))
        t = Clamp((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)), 0, 1);
    float m = 0;
    if (size > TotalPreferred(axis) && TotalFlexible(axis) > 0)
        m = (size - TotalPreferred(axis)) / TotalFlexible(axis);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = children->get_Item(i);
        const Sizes s = CachedChildSizes(axis, i);
        const float childSize = s.min + (s.preferred - s.min) * t + s.flexible * m;
        if (controlSize)
            PlaceChild(child, axis, pos, childSize);
        else
            PlaceChild(child, axis, pos + (childSize - child->get_sizeDelta().get_Item(axis)) * alignment);
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::MeasureHorizontal()
{
    LayoutGroupBase::MeasureHorizontal();
    MeasureAlongAxis(0, false);
}

void VerticalLayoutGroup::MeasureHorizontal()
{
    LayoutGroupBase::MeasureHorizontal();
    MeasureAlongAxis(0, true);
}
} // namespace QuellinEngine::UI

#define UI_SERIALIZED(f, ...) \
    SCRIPT_PROTECTED_FIELD(f, SCRIPT_ATTR(QuellinEngine::SerializeField) __VA_OPT__(, ) __VA_ARGS__)
SCRIPT_REFLECT(
    QuellinEngine::UI::LayoutGroupBase, "QuellinEngine.UI", UI_SERIALIZED(m_Padding),
    UI_SERIALIZED(m_ChildAlignment,
                  SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_Alignment"_s)),
    SCRIPT_PRIVATE_FIELD(m_Rect, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_TotalMinSize, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_TotalPreferredSize, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_TotalFlexibleSize, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_Children, SCRIPT_NONSERIALIZED), SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutGroupDriver), SCRIPT_PROPERTY(padding), SCRIPT_PROPERTY(childPlacement),
    SCRIPT_PROPERTY(rectTransform), SCRIPT_PROPERTY(isRootGroup), SCRIPT_METHOD(MarkDirty),
    SCRIPT_METHOD(OnTransformChildrenChanged),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent));
SCRIPT_REFLECT(QuellinEngine::UI::LinearLayoutGroup, "QuellinEngine.UI", UI_SERIALIZED(m_Spacing),
               UI_SERIALIZED(m_ChildForceExpandWidth), UI_SERIALIZED(m_ChildForceExpandHeight),
               UI_SERIALIZED(m_ChildControlWidth), UI_SERIALIZED(m_ChildControlHeight),
               SCRIPT_PROTECTED_FIELD(m_MeasuredSizes, SCRIPT_NONSERIALIZED), SCRIPT_PROPERTY(spacing),
               SCRIPT_PROPERTY(expandChildWidth), SCRIPT_PROPERTY(expandChildHeight),
               SCRIPT_PROPERTY(controlChildWidth), SCRIPT_PROPERTY(controlChildHeight));
SCRIPT_REFLECT(QuellinEngine::UI::HorizontalLayoutGroup, "QuellinEngine.UI",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Horizontal Layout Group"_s, 150));
SCRIPT_REFLECT(QuellinEngine::UI::VerticalLayoutGroup, "QuellinEngine.UI",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Vertical Layout Group"_s, 151));
