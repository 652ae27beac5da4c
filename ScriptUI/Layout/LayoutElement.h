#pragma once
// QuellinEngine.UI.LayoutElement ("Layout/Layout Element"): overrides the sizes reported for its
// object (priority 1; a negative size is not set) and can take the object out of its parent
// group. Every real change, enabling, disabling, a parent change and animated values ask for a
// rebuild of the layout chain holding the object.
//
//     Ref<LayoutElement> e = button->AddComponent<LayoutElement>();
//     e->set_minWidth(50);
//     e->set_flexibleWidth(1);
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine::UI
{
class LayoutElement : public EventSystems::UIComponentBase, public ILayoutSource, public ILayoutExclusion
{
    SCRIPT_CLASS(LayoutElement, EventSystems::UIComponentBase);

public:
    void ctor();

    bool get_excludeFromLayout() override { return m_IgnoreLayout; }
    void set_excludeFromLayout(bool value);
    float get_minWidth() override { return m_MinWidth; }
    void set_minWidth(float value);
    float get_preferredWidth() override { return m_PreferredWidth; }
    void set_preferredWidth(float value);
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    void set_flexibleWidth(float value);
    float get_minHeight() override { return m_MinHeight; }
    void set_minHeight(float value);
    float get_preferredHeight() override { return m_PreferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_priority() override { return 1; }

    void MeasureHorizontal() override {}
    void MeasureVertical() override {}

    void OnEnable() override;
    void OnDisable() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;

    // Asks for a rebuild of the chain holding this object, while the component is active.
    void MarkDirty();

private:
    template<class T>
    void SetField(T& field, T value);

    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;
};
} // namespace QuellinEngine::UI
