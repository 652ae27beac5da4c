#include "ScriptUI/Controls/Toggle.h"

#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/InspectorHintAttribute.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::PointerButton;

void Toggle::ctor()
{
    Selectable::ctor();
    m_EffectMode = CheckEffectMode::Fade;
    m_OnValueChanged = ToggleValueEvent::New();
}

void Toggle::set_group(Ref<ToggleGroup> value)
{
    JoinGroup(value, true);
    PlayCheckEffect(true);
}

void Toggle::JoinGroup(Ref<ToggleGroup> newGroup, bool store)
{
    Ref<ToggleGroup> old = m_Group;
    if (Alive(m_Group))
        m_Group->RemoveMember(Ref<Toggle>(this));
    if (store)
        m_Group = newGroup;
    if (Alive(newGroup) && IsActive())
        newGroup->AddMember(Ref<Toggle>(this));
    if (Alive(newGroup) && QuellinEngine::Object::op_Inequality(newGroup, old) && m_IsOn && IsActive())
        newGroup->OnMemberTurnedOn(Ref<Toggle>(this));
}

void Toggle::SetState(bool value, bool notify)
{
    if (m_IsOn == value)
        return;
    m_IsOn = value;
    if (Alive(m_Group) && IsActive())
    {
        if (m_IsOn)
        {
            m_Group->OnMemberTurnedOn(Ref<Toggle>(this));
        }
        else if (!m_Group->AnyMemberOn() && !m_Group->get_allowAllOff())
        {
            m_IsOn = true;
            m_Group->OnMemberTurnedOn(Ref<Toggle>(this));
        }
    }
    PlayCheckEffect(m_EffectMode == CheckEffectMode::None);
    if (notify && m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(m_IsOn);
}

void Toggle::PlayCheckEffect(bool instant)
{
    if (!Alive(m_CheckGraphic))
        return;
    m_CheckGraphic->FadeToAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::Flip()
{
    if (!IsActive() || !IsInteractionAllowed())
        return;
    SetState(!m_IsOn, true);
}

void Toggle::ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    Flip();
}

void Toggle::ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo)
{
    Flip();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    JoinGroup(m_Group, false);
    PlayCheckEffect(true);
}

void Toggle::Start()
{
    PlayCheckEffect(true);
}

void Toggle::OnDisable()
{
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (Alive(m_CheckGraphic))
    {
        const bool visible = !Mathf::Approximately(m_CheckGraphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != visible)
        {
            m_IsOn = visible;
            SetState(!visible, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

void ToggleGroup::ctor()
{
    m_Toggles = ToggleList::New();
}

void ToggleGroup::AddMember(Ref<Toggle> toggle)
{
    if (!m_Toggles->Contains(toggle))
        m_Toggles->Add(toggle);
}

void ToggleGroup::RemoveMember(Ref<Toggle> toggle)
{
    if (m_Toggles->Contains(toggle))
        m_Toggles->Remove(toggle);
}

void ToggleGroup::RequireMember(Ref<Toggle> toggle)
{
    if (!Alive(toggle) || !m_Toggles->Contains(toggle))
    {
        Ref<System::String> name = Alive(toggle) ? toggle->get_name() : "(none)"_s;
        scriptrt::Throw(System::ArgumentException::New(
            System::String::Format("Toggle {0} is not part of ToggleGroup {1}"_s, name, get_name())));
    }
}

void ToggleGroup::OnMemberTurnedOn(Ref<Toggle> toggle)
{
    RequireMember(toggle);
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Ref<Toggle> member = m_Toggles->get_Item(i);
        if (QuellinEngine::Object::op_Equality(member, toggle))
            continue;
        member->SetState(false, true);
    }
}

bool ToggleGroup::AnyMemberOn()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        if (m_Toggles->get_Item(i)->get_isOn())
            return true;
    return false;
}

Ref<System::Collections::IEnumerator> ToggleGroup::MembersOn()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Ref<Toggle> member = m_Toggles->get_Item(i);
        if (member->get_isOn())
            co_yield member;
    }
}

void ToggleGroup::TurnAllOff()
{
    const bool allow = m_AllowSwitchOff;
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        m_Toggles->get_Item(i)->SetState(false, true);
    m_AllowSwitchOff = allow;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ToggleValueEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Toggle));
SCRIPT_REFLECT(
    QuellinEngine::UI::Toggle, "QuellinEngine.UI",
    SCRIPT_PRIVATE_FIELD(m_EffectMode, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_CheckGraphic, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_Group, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_OnValueChanged, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_IsOn, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_IsActive"_s),
                         SCRIPT_ATTR(QuellinEngine::InspectorHintAttribute, "Is the toggle currently on or off?"_s)),
    SCRIPT_CTOR(), SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_PROPERTY(effectMode),
    SCRIPT_PROPERTY(checkGraphic), SCRIPT_PROPERTY(group), SCRIPT_PROPERTY(onValueChanged), SCRIPT_PROPERTY(isOn),
    SCRIPT_PROPERTY(transform), SCRIPT_METHOD(SetState), SCRIPT_METHOD(ReceivePointerClick),
    SCRIPT_METHOD(ReceiveSubmit), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Toggle"_s, 31));
SCRIPT_REFLECT(QuellinEngine::UI::ToggleGroup, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_AllowSwitchOff, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Toggles), SCRIPT_CTOR(), SCRIPT_PROPERTY(allowAllOff), SCRIPT_PROPERTY(members),
               SCRIPT_METHOD(AddMember), SCRIPT_METHOD(RemoveMember), SCRIPT_METHOD(RequireMember),
               SCRIPT_METHOD(OnMemberTurnedOn), SCRIPT_METHOD(AnyMemberOn), SCRIPT_METHOD(MembersOn),
               SCRIPT_METHOD(TurnAllOff), SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Toggle Group"_s, 32));
