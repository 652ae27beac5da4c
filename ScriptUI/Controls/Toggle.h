#pragma once
// QuellinEngine.UI.Toggle ("UI/Toggle") and ToggleGroup ("UI/Toggle Group"): a selectable with an
// on/off state shown by fading a check graphic in or out, and the group that keeps at most one
// of its members on (radio buttons) and, unless it allows all off, at least one.
//
//     toggle->set_group(difficultyGroup);       // joins; when on, the others turn off
//     toggle->get_onValueChanged()->AddListener(scriptrt::Bind<&Settings::SetHard>(settings));
//     toggle->set_isOn(true);                   // raises onValueChanged(true) on a real change
#include <cstdint>

#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"

namespace QuellinEngine::UI
{
class Graphic;
class ToggleGroup;

enum class CheckEffectMode : int32_t
{
    None = 0, // the check graphic jumps
    Fade = 1, // a 0.1 s alpha fade
};
SCRIPT_ENUM(CheckEffectMode, "QuellinEngine.UI", None, Fade);

class ToggleValueEvent : public Events::PersistentEvent1<bool>
{
    SCRIPT_CLASS(ToggleValueEvent, Events::PersistentEvent1<bool>);
};

class Toggle : public Selectable,
               public EventSystems::IPointerClickReceiver,
               public EventSystems::ISubmitReceiver,
               public ICanvasRebuildable
{
    SCRIPT_CLASS(Toggle, Selectable);

public:
    void ctor();

    CheckEffectMode get_effectMode() { return m_EffectMode; }
    void set_effectMode(CheckEffectMode value) { m_EffectMode = value; }
    Ref<Graphic> get_checkGraphic() { return m_CheckGraphic; }
    void set_checkGraphic(Ref<Graphic> value) { m_CheckGraphic = value; }
    Ref<ToggleGroup> get_group() { return m_Group; }
    void set_group(Ref<ToggleGroup> value);
    Ref<ToggleValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<ToggleValueEvent> value) { m_OnValueChanged = value; }
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { SetState(value, true); }

    // Stores the state and, with a group, keeps its rule; then the check effect and, when
    // `notify`, onValueChanged with the state it ended at.
    void SetState(bool value, bool notify);
    void ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo) override;

    void Rebuild(CanvasRebuildStage executing) override {}
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return Selectable::WasDestroyed(); }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;

private:
    friend struct scriptrt::Reflect<Toggle>;
    void PlayCheckEffect(bool instant);
    void Flip();
    void JoinGroup(Ref<ToggleGroup> newGroup, bool store);

    CheckEffectMode m_EffectMode;
    Ref<Graphic> m_CheckGraphic;
    Ref<ToggleGroup> m_Group;
    Ref<ToggleValueEvent> m_OnValueChanged;
    bool m_IsOn;
};

class ToggleGroup : public EventSystems::UIComponentBase
{
    SCRIPT_CLASS(ToggleGroup, EventSystems::UIComponentBase);

public:
    using ToggleList = System::Collections::Generic::List<Ref<Toggle>>;
    void ctor();

    bool get_allowAllOff() { return m_AllowSwitchOff; }
    void set_allowAllOff(bool value) { m_AllowSwitchOff = value; }
    Ref<ToggleList> get_members() { return m_Toggles; }

    void AddMember(Ref<Toggle> toggle);
    void RemoveMember(Ref<Toggle> toggle);
    // Raises an argument error naming the toggle and the group when it is none or no member.
    void RequireMember(Ref<Toggle> toggle);
    // Every other member turns off, in list order.
    void OnMemberTurnedOn(Ref<Toggle> toggle);
    bool AnyMemberOn();
    // The members on, each read when the iteration reaches it.
    Ref<System::Collections::IEnumerator> MembersOn();
    // Every member off, even when all off is not allowed; the switch is restored after.
    void TurnAllOff();

private:
    friend struct scriptrt::Reflect<ToggleGroup>;
    bool m_AllowSwitchOff;
    Ref<ToggleList> m_Toggles;
};
} // namespace QuellinEngine::UI
