#include "ScriptUI/Layout/LayoutElement.h"

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
void LayoutElement::ctor()
{
    m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight = -1;
}

template<class T>
void LayoutElement::SetField(T& field, T value)
{
    if (PropertySetters::SetValueIfChanged(field, value))
        MarkDirty();
}

void LayoutElement::set_excludeFromLayout(bool value)
{
    SetField(m_IgnoreLayout, value);
}
void LayoutElement::set_minWidth(float value)
{
    SetField(m_MinWidth, value);
}
void LayoutElement::set_preferredWidth(float value)
{
    SetField(m_PreferredWidth, value);
}
void LayoutElement::set_flexibleWidth(float value)
{
    SetField(m_FlexibleWidth, value);
}
void LayoutElement::set_minHeight(float value)
{
    SetField(m_MinHeight, value);
}
void LayoutElement::set_preferredHeight(float value)
{
    SetField(m_PreferredHeight, value);
}
void LayoutElement::set_flexibleHeight(float value)
{
    SetField(m_FlexibleHeight, value);
}

void LayoutElement::OnEnable()
{
    MarkDirty();
}
void LayoutElement::OnDisable()
{
    MarkDirty();
}
void LayoutElement::OnBeforeTransformParentChanged()
{
    MarkDirty();
}
void LayoutElement::OnTransformParentChanged()
{
    MarkDirty();
}
void LayoutElement::OnDidApplyAnimationProperties()
{
    MarkDirty();
}

void LayoutElement::MarkDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildRequest::MarkForRebuild(scriptrt::As<RectTransform>(get_transform()));
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::LayoutElement, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_IgnoreLayout, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_MinWidth, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_MinHeight, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_PreferredWidth, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_PreferredHeight, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_FlexibleWidth, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_FlexibleHeight, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutExclusion), SCRIPT_PROPERTY(excludeFromLayout),
               SCRIPT_PROPERTY(minWidth), SCRIPT_PROPERTY(preferredWidth), SCRIPT_PROPERTY(flexibleWidth),
               SCRIPT_PROPERTY(minHeight), SCRIPT_PROPERTY(preferredHeight), SCRIPT_PROPERTY(flexibleHeight),
               SCRIPT_PROPERTY(priority), SCRIPT_METHOD(MeasureHorizontal), SCRIPT_METHOD(MeasureVertical),
               SCRIPT_METHOD(MarkDirty),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Layout Element"_s, 140));
