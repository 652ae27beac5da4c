#pragma once
// QuellinEngine.EventSystems.EventTrigger ("Event/Event Trigger"): answers any UI event on its
// object with the callbacks a scene author stored for that event type, without a component of
// their own. Entries run in author order; every entry of the event's type runs.
//
//     Ref<TriggerEntry> entry = TriggerEntry::New();
//     entry->eventType = TriggerEventType::PointerEnter;
//     entry->callback->AddListener(highlight);
//     trigger->get_triggers()->Add(entry);
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptUI/EventSystems/EventReceivers.h"

namespace QuellinEngine::EventSystems
{
// Stored in scene data: the values are fixed, one per receiver interface in dispatch order.
enum class TriggerEventType : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    PotentialDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Drop = 9,
    Scroll = 10,
    UpdateSelected = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};
SCRIPT_ENUM(TriggerEventType, "QuellinEngine.EventSystems", PointerEnter, PointerExit, PointerDown, PointerUp,
            PointerClick, PotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll, UpdateSelected, Select, Deselect, Move,
            Submit, Cancel);

class TriggerCallback : public Events::PersistentEvent1<Ref<UIEventInfo>>
{
    SCRIPT_CLASS(TriggerCallback, Events::PersistentEvent1<Ref<UIEventInfo>>);
};

class TriggerEntry : public System::Object
{
    SCRIPT_CLASS(TriggerEntry, System::Object);

public:
    void ctor()
    {
        eventType = TriggerEventType::PointerClick;
        callback = TriggerCallback::New();
    }

    TriggerEventType eventType;
    Ref<TriggerCallback> callback;
};

class EventTrigger : public CodeBehaviour,
                     public IPointerEnterReceiver,
                     public IPointerExitReceiver,
                     public IPointerDownReceiver,
                     public IPointerUpReceiver,
                     public IPointerClickReceiver,
                     public IPotentialDragReceiver,
                     public IBeginDragReceiver,
                     public IDragReceiver,
                     public IEndDragReceiver,
                     public IDropReceiver,
                     public IScrollReceiver,
                     public IUpdateSelectedReceiver,
                     public ISelectReceiver,
                     public IDeselectReceiver,
                     public IMoveReceiver,
                     public ISubmitReceiver,
                     public ICancelReceiver
{
    SCRIPT_CLASS(EventTrigger, CodeBehaviour);

public:
    using EntryList = System::Collections::Generic::List<Ref<TriggerEntry>>;

    Ref<EntryList> get_triggers();
    void set_triggers(Ref<EntryList> value) { m_Delegates = value; }
    // Obsolete alias of triggers.
    Ref<EntryList> get_delegates() { return get_triggers(); }
    void set_delegates(Ref<EntryList> value) { m_Delegates = value; }

    // Runs every entry of `id` in list order. A callback that removes entries ends the walk at
    // the list's new end; entries it adds wait for the next event.
    void Dispatch(TriggerEventType id, Ref<UIEventInfo> eventInfo);

    void ReceivePointerEnter(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PointerEnter, e); }
    void ReceivePointerExit(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PointerExit, e); }
    void ReceivePointerDown(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PointerDown, e); }
    void ReceivePointerUp(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PointerUp, e); }
    void ReceivePointerClick(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PointerClick, e); }
    void ReceivePotentialDrag(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::PotentialDrag, e); }
    void ReceiveBeginDrag(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::BeginDrag, e); }
    void ReceiveDrag(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::Drag, e); }
    void ReceiveEndDrag(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::EndDrag, e); }
    void ReceiveDrop(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::Drop, e); }
    void ReceiveScroll(Ref<PointerEventInfo> e) override { Dispatch(TriggerEventType::Scroll, e); }
    void ReceiveUpdateSelected(Ref<UIEventInfo> e) override { Dispatch(TriggerEventType::UpdateSelected, e); }
    void ReceiveSelect(Ref<UIEventInfo> e) override { Dispatch(TriggerEventType::Select, e); }
    void ReceiveDeselect(Ref<UIEventInfo> e) override { Dispatch(TriggerEventType::Deselect, e); }
    void ReceiveMove(Ref<AxisEventInfo> e) override { Dispatch(TriggerEventType::Move, e); }
    void ReceiveSubmit(Ref<UIEventInfo> e) override { Dispatch(TriggerEventType::Submit, e); }
    void ReceiveCancel(Ref<UIEventInfo> e) override { Dispatch(TriggerEventType::Cancel, e); }

private:
    friend struct scriptrt::Reflect<EventTrigger>;
    Ref<EntryList> m_Delegates;
};
} // namespace QuellinEngine::EventSystems
