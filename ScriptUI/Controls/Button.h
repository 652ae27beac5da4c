#pragma once
// QuellinEngine.UI.Button ("UI/Button"): a selectable that raises its click event when clicked
// with the left pointer button or submitted from the keyboard or pad; a submit shows the pressed
// look for one fade and then the look of whatever state the pointer and selection left.
//
//     button->get_onClick()->AddListener(scriptrt::Bind<&Menu::StartBattle>(menu));
//     button->FireClick();              // the same as a click, when active and interactable
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptUI/Controls/Selectable.h"

namespace QuellinEngine::UI
{
class ButtonClickEvent : public Events::PersistentEvent
{
    SCRIPT_CLASS(ButtonClickEvent, Events::PersistentEvent);
};

class Button : public Selectable, public EventSystems::IPointerClickReceiver, public EventSystems::ISubmitReceiver
{
    SCRIPT_CLASS(Button, Selectable);

public:
    void ctor();

    Ref<ButtonClickEvent> get_onClick() { return m_OnClick; }
    void set_onClick(Ref<ButtonClickEvent> value) { m_OnClick = value; }

    // Every listener of onClick, when the button is active and interaction is allowed.
    void FireClick();
    void ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo) override;

private:
    friend struct scriptrt::Reflect<Button>;
    // Holds the pressed look for the fade time (unscaled), then shows the current state.
    Ref<System::Collections::IEnumerator> FinishSubmitAfterFade();

    Ref<ButtonClickEvent> m_OnClick;
};
} // namespace QuellinEngine::UI
