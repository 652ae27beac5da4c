#pragma once
// QuellinEngine.UI.LayoutGroupBase: what every layout group shares. It collects the children that
// take part (active, not excluded), keeps the group's own sizes so that it is a layout source for
// its parent, places children from its left and top edges, and marks itself dirty; a mark made
// while the layout rebuild runs waits for the next frame.
//
//     group->set_padding(RectOffset::New(10, 10, 5, 5));
//     group->set_childPlacement(TextAnchor::UpperCenter);
#include "ScriptAPI/DrivenRectTracker.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace QuellinEngine
{
class RectTransform;
}

namespace QuellinEngine::UI
{
class LayoutGroupBase : public EventSystems::UIComponentBase, public ILayoutSource, public ILayoutGroupDriver
{
    SCRIPT_CLASS(LayoutGroupBase, EventSystems::UIComponentBase);

public:
    using ChildList = System::Collections::Generic::List<Ref<RectTransform>>;

    void ctor();

    Ref<RectOffset> get_padding() { return m_Padding; }
    void set_padding(Ref<RectOffset> value);
    TextAnchor get_childPlacement() { return m_ChildAlignment; }
    void set_childPlacement(TextAnchor value);
    Ref<RectTransform> get_rectTransform();
    Ref<ChildList> get_children() { return m_Children; }

    // Collects the children; every subclass calls it first in its own.
    void MeasureHorizontal() override;
    float get_minWidth() override { return TotalMin(0); }
    float get_preferredWidth() override { return TotalPreferred(0); }
    float get_flexibleWidth() override { return TotalFlexible(0); }
    float get_minHeight() override { return TotalMin(1); }
    float get_preferredHeight() override { return TotalPreferred(1); }
    float get_flexibleHeight() override { return TotalFlexible(1); }
    int32_t get_priority() override { return 0; }

    float TotalMin(int32_t axis) { return m_TotalMinSize.get_Item(axis); }
    float TotalPreferred(int32_t axis) { return m_TotalPreferredSize.get_Item(axis); }
    float TotalFlexible(int32_t axis) { return m_TotalFlexibleSize.get_Item(axis); }
    void SetTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    // 0, 0.5 or 1 along the axis, from the placement's column (axis 0) or row (axis 1).
    float AlignmentOnAxis(int32_t axis);
    float StartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void PlaceChild(const Ref<RectTransform>& child, int32_t axis, float pos, float size);
    void PlaceChild(const Ref<RectTransform>& child, int32_t axis, float pos);
    bool get_isRootGroup();

    // Set-if-changed, then MarkDirty. An offset counts as changed unless it is the same object.
    template<class T>
    void SetField(T& field, T value)
    {
        if (!PropertySetters::ValueEquals(field, value))
        {
            field = value;
            MarkDirty();
        }
    }
    void SetField(Ref<RectOffset>& field, Ref<RectOffset> value);
    void MarkDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged();

    Ref<System::Collections::IEnumerator> DelayedMarkDirty(Ref<RectTransform> rect);

protected:
    Ref<RectOffset> m_Padding;
    TextAnchor m_ChildAlignment;

private:
    Ref<RectTransform> m_Rect;
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    Ref<ChildList> m_Children;
};

// Lines the children up along one axis and sizes them from their minimum, preferred and flexible
// sizes: below the total minimum each gets its minimum, up to the total preferred each moves the
// same fraction towards its preferred, beyond it the surplus goes by flexible sizes (or, with no
// flexible child, becomes an alignment offset).
class LinearLayoutGroup : public LayoutGroupBase
{
    SCRIPT_CLASS(LinearLayoutGroup, LayoutGroupBase);

public:
    void ctor();

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetField(m_Spacing, value); }
    bool get_expandChildWidth() { return m_ChildForceExpandWidth; }
    void set_expandChildWidth(bool value) { SetField(m_ChildForceExpandWidth, value); }
    bool get_expandChildHeight() { return m_ChildForceExpandHeight; }
    void set_expandChildHeight(bool value) { SetField(m_ChildForceExpandHeight, value); }
    bool get_controlChildWidth() { return m_ChildControlWidth; }
    void set_controlChildWidth(bool value) { SetField(m_ChildControlWidth, value); }
    bool get_controlChildHeight() { return m_ChildControlHeight; }
    void set_controlChildHeight(bool value) { SetField(m_ChildControlHeight, value); }

    struct Sizes
    {
        float min, preferred, flexible;
    };
    Sizes ChildSizes(const Ref<RectTransform>& child, int32_t axis, bool controlSize, bool expand);
    void MeasureAlongAxis(int32_t axis, bool isVertical);
    void ArrangeAlongAxis(int32_t axis, bool isVertical);

protected:
    // Each child's sizes on the axis as its measure found them, read again by the arrange of the
    // same axis: nothing the arrange depends on changes in between (ancestors set only this
    // group's own rect), and it halves the component queries of a layout.
    Sizes CachedChildSizes(int32_t axis, int32_t index);

    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;
    bool m_ChildControlWidth;
    bool m_ChildControlHeight;
    Ref<scriptrt::Array<float>> m_MeasuredSizes;
};

class HorizontalLayoutGroup : public LinearLayoutGroup
{
    SCRIPT_CLASS(HorizontalLayoutGroup, LinearLayoutGroup);

public:
    void MeasureHorizontal() override;
    void MeasureVertical() override { MeasureAlongAxis(1, false); }
    void ArrangeHorizontal() override { ArrangeAlongAxis(0, false); }
    void ArrangeVertical() override { ArrangeAlongAxis(1, false); }
};

class VerticalLayoutGroup : public LinearLayoutGroup
{
    SCRIPT_CLASS(VerticalLayoutGroup, LinearLayoutGroup);

public:
    void MeasureHorizontal() override;
    void MeasureVertical() override { MeasureAlongAxis(1, true); }
    void ArrangeHorizontal() override { ArrangeAlongAxis(0, true); }
    void ArrangeVertical() override { ArrangeAlongAxis(1, true); }
};
} // namespace QuellinEngine::UI
