#include "ScriptUI/EventSystems/EventDispatch.h"

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

#include <string>
#include <type_traits>

namespace QuellinEngine::EventSystems
{
namespace
{

template<class T, class Record, void (T::*Operation)(Ref<Record>)>
Ref<EventDispatchFunction<T>> MakeDispatch()
{
    return Ref<EventDispatchFunction<T>>(scriptrt::Lambda([](Ref<T> receiver, Ref<UIEventInfo> record) {
        if constexpr (std::is_same_v<Record, UIEventInfo>)
            (receiver.get()->*Operation)(record);
        else
            (receiver.get()->*Operation)(EventDispatch::CheckEventInfo<Record>(record));
    }));
}

const char* NameOf(const System::Object* object)
{
    return object == nullptr ? "null" : scriptrt::ClassGetFullName(scriptrt::ObjectGetClass(object));
}
} // namespace

EventDispatch::Statics& EventDispatch::S()
{
    static Statics statics = [] {
        Statics s;
        s.pointerEnter =
            MakeDispatch<IPointerEnterReceiver, PointerEventInfo, &IPointerEnterReceiver::ReceivePointerEnter>();
        s.pointerExit =
            MakeDispatch<IPointerExitReceiver, PointerEventInfo, &IPointerExitReceiver::ReceivePointerExit>();
        s.pointerDown =
            MakeDispatch<IPointerDownReceiver, PointerEventInfo, &IPointerDownReceiver::ReceivePointerDown>();
        s.pointerUp = MakeDispatch<IPointerUpReceiver, PointerEventInfo, &IPointerUpReceiver::ReceivePointerUp>();
        s.pointerClick =
            MakeDispatch<IPointerClickReceiver, PointerEventInfo, &IPointerClickReceiver::ReceivePointerClick>();
        s.potentialDrag =
            MakeDispatch<IPotentialDragReceiver, PointerEventInfo, &IPotentialDragReceiver::ReceivePotentialDrag>();
        s.beginDrag = MakeDispatch<IBeginDragReceiver, PointerEventInfo, &IBeginDragReceiver::ReceiveBeginDrag>();
        s.drag = MakeDispatch<IDragReceiver, PointerEventInfo, &IDragReceiver::ReceiveDrag>();
        s.endDrag = MakeDispatch<IEndDragReceiver, PointerEventInfo, &IEndDragReceiver::ReceiveEndDrag>();
        s.drop = MakeDispatch<IDropReceiver, PointerEventInfo, &IDropReceiver::ReceiveDrop>();
        s.scroll = MakeDispatch<IScrollReceiver, PointerEventInfo, &IScrollReceiver::ReceiveScroll>();
        s.updateSelected =
            MakeDispatch<IUpdateSelectedReceiver, UIEventInfo, &IUpdateSelectedReceiver::ReceiveUpdateSelected>();
        s.select = MakeDispatch<ISelectReceiver, UIEventInfo, &ISelectReceiver::ReceiveSelect>();
        s.deselect = MakeDispatch<IDeselectReceiver, UIEventInfo, &IDeselectReceiver::ReceiveDeselect>();
        s.move = MakeDispatch<IMoveReceiver, AxisEventInfo, &IMoveReceiver::ReceiveMove>();
        s.submit = MakeDispatch<ISubmitReceiver, UIEventInfo, &ISubmitReceiver::ReceiveSubmit>();
        s.cancel = MakeDispatch<ICancelReceiver, UIEventInfo, &ICancelReceiver::ReceiveCancel>();
        s.receiverListPool = ReceiverPool::New(
            Ref<ReceiverPool::Action>(),
            Ref<ReceiverPool::Action>(scriptrt::Lambda([](Ref<ReceiverList> list) { list->Clear(); })));
        s.chainListPool =
            ChainPool::New(Ref<ChainPool::Action>(),
                           Ref<ChainPool::Action>(scriptrt::Lambda([](Ref<ChainList> list) { list->Clear(); })));
        return s;
    }();
    return statics;
}

bool EventDispatch::IsEnabledOrPlain(const Ref<Component>& component)
{
    Ref<Behaviour> behaviour = scriptrt::As<Behaviour>(component);
    if (behaviour.object() != nullptr)
        return behaviour->get_isActiveAndEnabled();
    return true;
}

void EventDispatch::CollectReceiversOf(Ref<GameObject> object, Ref<ReceiverList> results,
                                       const scriptrt::ClassInfo* receiver)
{
    if (results.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("results"_s));
    if (!Alive(object) || !object->get_activeInHierarchy())
        return;
    Ref<ReceiverList> components = UI::SharedListPool<Ref<Component>>::Acquire();
    object->GetComponents<Component>(components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Ref<Component> component = components->get_Item(i);
        if (component.object() == nullptr || !scriptrt::IsInstanceOf(component.object(), receiver))
            continue;
        if (IsEnabledOrPlain(component))
            results->Add(component);
    }
    UI::SharedListPool<Ref<Component>>::Recycle(components);
}

bool EventDispatch::CanReceiveOf(Ref<GameObject> object, const scriptrt::ClassInfo* receiver)
{
    Ref<ReceiverList> receivers = S().receiverListPool->Acquire();
    CollectReceiversOf(object, receivers, receiver);
    const bool any = receivers->get_Count() != 0;
    S().receiverListPool->Recycle(receivers);
    return any;
}

Ref<GameObject> EventDispatch::GetEventHandlerOf(Ref<GameObject> root, const scriptrt::ClassInfo* receiver)
{
    if (!Alive(root))
        return nullptr;
    for (Ref<Transform> t = root->get_transform(); Alive(t); t = t->get_parent())
    {
        Ref<GameObject> object = t->get_gameObject();
        if (CanReceiveOf(object, receiver))
            return object;
    }
    return nullptr;
}

void EventDispatch::CollectParentChain(Ref<GameObject> root, Ref<ChainList> list)
{
    list->Clear();
    if (!Alive(root))
        return;
    for (Ref<Transform> t = root->get_transform(); Alive(t); t = t->get_parent())
        list->Add(t);
}

void EventDispatch::ThrowWrongRecord(const Ref<UIEventInfo>& record, const scriptrt::ClassInfo* expected)
{
    const std::string text = std::string("The event record is a ") + NameOf(record.object()) + " where a " +
                             scriptrt::ClassGetFullName(expected) + " is needed";
    scriptrt::Throw(System::ArgumentException::New(System::String::FromUTF8(text)));
}

void EventDispatch::LogWrongReceiver(const Ref<Component>& component, const scriptrt::ClassInfo* expected)
{
    const std::string text = std::string("A receiver of ") + scriptrt::ClassGetFullName(expected) +
                             " was expected, not a " + NameOf(component.object());
    Debug::LogException(System::Exception::New(System::String::FromUTF8(text)));
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::EventDispatch, "QuellinEngine.EventSystems",
               SCRIPT_PROPERTY(pointerEnterDispatch), SCRIPT_PROPERTY(pointerExitDispatch),
               SCRIPT_PROPERTY(pointerDownDispatch), SCRIPT_PROPERTY(pointerUpDispatch),
               SCRIPT_PROPERTY(pointerClickDispatch), SCRIPT_PROPERTY(potentialDragDispatch),
               SCRIPT_PROPERTY(beginDragDispatch), SCRIPT_PROPERTY(dragDispatch), SCRIPT_PROPERTY(endDragDispatch),
               SCRIPT_PROPERTY(dropDispatch), SCRIPT_PROPERTY(scrollDispatch), SCRIPT_PROPERTY(updateSelectedDispatch),
               SCRIPT_PROPERTY(selectDispatch), SCRIPT_PROPERTY(deselectDispatch), SCRIPT_PROPERTY(moveDispatch),
               SCRIPT_PROPERTY(submitDispatch), SCRIPT_PROPERTY(cancelDispatch), SCRIPT_PROPERTY(receiverListPool),
               SCRIPT_METHOD(CollectParentChain));

#define QUELLIN_REFLECT_RECEIVER(NAME, OPERATION)                                   \
    SCRIPT_REFLECT(QuellinEngine::EventSystems::NAME, "QuellinEngine.EventSystems", \
                   SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEventReceiver), SCRIPT_METHOD(OPERATION));
SCRIPT_REFLECT(QuellinEngine::EventSystems::IEventReceiver, "QuellinEngine.EventSystems");
QUELLIN_REFLECT_RECEIVER(IPointerEnterReceiver, ReceivePointerEnter)
QUELLIN_REFLECT_RECEIVER(IPointerExitReceiver, ReceivePointerExit)
QUELLIN_REFLECT_RECEIVER(IPointerDownReceiver, ReceivePointerDown)
QUELLIN_REFLECT_RECEIVER(IPointerUpReceiver, ReceivePointerUp)
QUELLIN_REFLECT_RECEIVER(IPointerClickReceiver, ReceivePointerClick)
QUELLIN_REFLECT_RECEIVER(IPotentialDragReceiver, ReceivePotentialDrag)
QUELLIN_REFLECT_RECEIVER(IBeginDragReceiver, ReceiveBeginDrag)
QUELLIN_REFLECT_RECEIVER(IDragReceiver, ReceiveDrag)
QUELLIN_REFLECT_RECEIVER(IEndDragReceiver, ReceiveEndDrag)
QUELLIN_REFLECT_RECEIVER(IDropReceiver, ReceiveDrop)
QUELLIN_REFLECT_RECEIVER(IScrollReceiver, ReceiveScroll)
QUELLIN_REFLECT_RECEIVER(IUpdateSelectedReceiver, ReceiveUpdateSelected)
QUELLIN_REFLECT_RECEIVER(ISelectReceiver, ReceiveSelect)
QUELLIN_REFLECT_RECEIVER(IDeselectReceiver, ReceiveDeselect)
QUELLIN_REFLECT_RECEIVER(IMoveReceiver, ReceiveMove)
QUELLIN_REFLECT_RECEIVER(ISubmitReceiver, ReceiveSubmit)
QUELLIN_REFLECT_RECEIVER(ICancelReceiver, ReceiveCancel)
#undef QUELLIN_REFLECT_RECEIVER
