#pragma once
// QuellinEngine.EventSystems.EventDispatch: delivers an event to the receiving components of an
// object, or of the first object up its hierarchy that has any. Every eligible receiver gets the
// event (a used record does not stop delivery); a receiver that throws is logged and the next
// still runs. Receiver lists come from a pool and the dispatch functions are made once, so
// dispatching allocates nothing. Main thread only.
//
//     EventDispatch::Execute<IPointerDownReceiver>(target, record, EventDispatch::get_pointerDownDispatch());
//     Ref<GameObject> handler = EventDispatch::GetEventHandler<IDragReceiver>(pressed);
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine::EventSystems
{
template<class T>
using EventDispatchFunction = System::Action2<Ref<T>, Ref<UIEventInfo>>;

class EventDispatch : public System::Object
{
    SCRIPT_CLASS(EventDispatch, System::Object);

public:
    // Receivers are held as the components that implement them (one component may implement
    // several receiver interfaces, each with its own base).
    using ReceiverList = System::Collections::Generic::List<Ref<Component>>;
    using ChainList = System::Collections::Generic::List<Ref<Transform>>;
    using ChainPool = UI::RecyclePool<ChainList>;
    using ReceiverPool = UI::RecyclePool<ReceiverList>;

    struct Statics
    {
        Ref<EventDispatchFunction<IPointerEnterReceiver>> pointerEnter;
        Ref<EventDispatchFunction<IPointerExitReceiver>> pointerExit;
        Ref<EventDispatchFunction<IPointerDownReceiver>> pointerDown;
        Ref<EventDispatchFunction<IPointerUpReceiver>> pointerUp;
        Ref<EventDispatchFunction<IPointerClickReceiver>> pointerClick;
        Ref<EventDispatchFunction<IPotentialDragReceiver>> potentialDrag;
        Ref<EventDispatchFunction<IBeginDragReceiver>> beginDrag;
        Ref<EventDispatchFunction<IDragReceiver>> drag;
        Ref<EventDispatchFunction<IEndDragReceiver>> endDrag;
        Ref<EventDispatchFunction<IDropReceiver>> drop;
        Ref<EventDispatchFunction<IScrollReceiver>> scroll;
        Ref<EventDispatchFunction<IUpdateSelectedReceiver>> updateSelected;
        Ref<EventDispatchFunction<ISelectReceiver>> select;
        Ref<EventDispatchFunction<IDeselectReceiver>> deselect;
        Ref<EventDispatchFunction<IMoveReceiver>> move;
        Ref<EventDispatchFunction<ISubmitReceiver>> submit;
        Ref<EventDispatchFunction<ICancelReceiver>> cancel;
        Ref<ReceiverPool> receiverListPool;
        // One chain list per walk, so a walk started inside a receiver leaves the outer one's alone.
        Ref<ChainPool> chainListPool;
    };
    static Statics& S();

    static Ref<EventDispatchFunction<IPointerEnterReceiver>> get_pointerEnterDispatch() { return S().pointerEnter; }
    static Ref<EventDispatchFunction<IPointerExitReceiver>> get_pointerExitDispatch() { return S().pointerExit; }
    static Ref<EventDispatchFunction<IPointerDownReceiver>> get_pointerDownDispatch() { return S().pointerDown; }
    static Ref<EventDispatchFunction<IPointerUpReceiver>> get_pointerUpDispatch() { return S().pointerUp; }
    static Ref<EventDispatchFunction<IPointerClickReceiver>> get_pointerClickDispatch() { return S().pointerClick; }
    static Ref<EventDispatchFunction<IPotentialDragReceiver>> get_potentialDragDispatch() { return S().potentialDrag; }
    static Ref<EventDispatchFunction<IBeginDragReceiver>> get_beginDragDispatch() { return S().beginDrag; }
    static Ref<EventDispatchFunction<IDragReceiver>> get_dragDispatch() { return S().drag; }
    static Ref<EventDispatchFunction<IEndDragReceiver>> get_endDragDispatch() { return S().endDrag; }
    static Ref<EventDispatchFunction<IDropReceiver>> get_dropDispatch() { return S().drop; }
    static Ref<EventDispatchFunction<IScrollReceiver>> get_scrollDispatch() { return S().scroll; }
    static Ref<EventDispatchFunction<IUpdateSelectedReceiver>> get_updateSelectedDispatch()
    {
        return S().updateSelected;
    }
    static Ref<EventDispatchFunction<ISelectReceiver>> get_selectDispatch() { return S().select; }
    static Ref<EventDispatchFunction<IDeselectReceiver>> get_deselectDispatch() { return S().deselect; }
    static Ref<EventDispatchFunction<IMoveReceiver>> get_moveDispatch() { return S().move; }
    static Ref<EventDispatchFunction<ISubmitReceiver>> get_submitDispatch() { return S().submit; }
    static Ref<EventDispatchFunction<ICancelReceiver>> get_cancelDispatch() { return S().cancel; }
    static Ref<ReceiverPool> get_receiverListPool() { return S().receiverListPool; }

    // The record as T; an argument error for a missing record or one of another type.
    template<class T>
    static Ref<T> CheckEventInfo(Ref<UIEventInfo> record)
    {
        Ref<T> typed = scriptrt::As<T>(record);
        if (typed.object() == nullptr)
            ThrowWrongRecord(record, T::Class());
        return typed;
    }

    template<class T>
    static bool IsEligibleReceiver(const Ref<Component>& component)
    {
        if (scriptrt::As<T>(component).object() == nullptr)
            return false;
        return IsEnabledOrPlain(component);
    }

    template<class T>
    static void CollectReceivers(Ref<GameObject> object, Ref<ReceiverList> results)
    {
        CollectReceiversOf(object, results, T::Class());
    }

    template<class T>
    static bool CanReceive(Ref<GameObject> object)
    {
        return CanReceiveOf(object, T::Class());
    }

    template<class T>
    static bool Execute(Ref<GameObject> target, Ref<UIEventInfo> record, Ref<EventDispatchFunction<T>> function)
    {
        Ref<ReceiverList> receivers = S().receiverListPool->Acquire();
        CollectReceiversOf(target, receivers, T::Class());
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
        {
            Ref<Component> component = receivers->get_Item(i);
            Ref<T> receiver = scriptrt::As<T>(component);
            if (receiver.object() == nullptr)
            {
                LogWrongReceiver(component, T::Class());
                continue;
            }
            try
            {
                function->Invoke(receiver, record);
            }
            catch (scriptrt::Catch<System::Exception> e)
            {
                Debug::LogException(Ref<System::Exception>(e.get()));
            }
        }
        const int32_t count = receivers->get_Count();
        S().receiverListPool->Recycle(receivers);
        return count > 0;
    }

    template<class T>
    static Ref<GameObject> ExecuteHierarchy(Ref<GameObject> root, Ref<UIEventInfo> record,
                                            Ref<EventDispatchFunction<T>> function)
    {
        Ref<ChainList> chain = S().chainListPool->Acquire();
        CollectParentChain(root, chain);
        Ref<GameObject> handler;
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            Ref<GameObject> object = chain->get_Item(i)->get_gameObject();
            if (Execute<T>(object, record, function))
            {
                handler = object;
                break;
            }
        }
        S().chainListPool->Recycle(chain);
        return handler;
    }

    template<class T>
    static Ref<GameObject> GetEventHandler(Ref<GameObject> root)
    {
        return GetEventHandlerOf(root, T::Class());
    }

    static void CollectParentChain(Ref<GameObject> root, Ref<ChainList> list);

    // Untyped forms the templates share: `receiver` is the interface's class record.
    static void CollectReceiversOf(Ref<GameObject> object, Ref<ReceiverList> results,
                                   const scriptrt::ClassInfo* receiver);
    static bool CanReceiveOf(Ref<GameObject> object, const scriptrt::ClassInfo* receiver);
    static Ref<GameObject> GetEventHandlerOf(Ref<GameObject> root, const scriptrt::ClassInfo* receiver);

private:
    static bool IsEnabledOrPlain(const Ref<Component>& component);
    [[noreturn]] static void ThrowWrongRecord(const Ref<UIEventInfo>& record, const scriptrt::ClassInfo* expected);
    static void LogWrongReceiver(const Ref<Component>& component, const scriptrt::ClassInfo* expected);
};
} // namespace QuellinEngine::EventSystems
