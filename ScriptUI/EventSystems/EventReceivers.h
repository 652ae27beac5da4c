#pragma once
// QuellinEngine.EventSystems receiver interfaces: a component answers an event kind by
// implementing that kind's interface; EventDispatch finds and calls it. Every interface derives
// from the empty IEventReceiver.
//
//     class Flag : public UIComponentBase, public IPointerClickReceiver
//     {
//         void ReceivePointerClick(Ref<PointerEventInfo> e) override { ... }
//     };
#include "ScriptUI/EventSystems/EventInfo.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::EventSystems
{
class IEventReceiver : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IEventReceiver);
};

#define QUELLIN_EVENT_RECEIVER(NAME, OPERATION, RECORD)    \
    class NAME : public IEventReceiver                     \
    {                                                      \
        SCRIPT_INTERFACE(NAME);                            \
                                                           \
    public:                                                \
        virtual void OPERATION(Ref<RECORD> eventInfo) = 0; \
    };

QUELLIN_EVENT_RECEIVER(IPointerEnterReceiver, ReceivePointerEnter, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IPointerExitReceiver, ReceivePointerExit, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IPointerDownReceiver, ReceivePointerDown, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IPointerUpReceiver, ReceivePointerUp, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IPointerClickReceiver, ReceivePointerClick, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IPotentialDragReceiver, ReceivePotentialDrag, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IBeginDragReceiver, ReceiveBeginDrag, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IDragReceiver, ReceiveDrag, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IEndDragReceiver, ReceiveEndDrag, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IDropReceiver, ReceiveDrop, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IScrollReceiver, ReceiveScroll, PointerEventInfo)
QUELLIN_EVENT_RECEIVER(IUpdateSelectedReceiver, ReceiveUpdateSelected, UIEventInfo)
QUELLIN_EVENT_RECEIVER(ISelectReceiver, ReceiveSelect, UIEventInfo)
QUELLIN_EVENT_RECEIVER(IDeselectReceiver, ReceiveDeselect, UIEventInfo)
QUELLIN_EVENT_RECEIVER(IMoveReceiver, ReceiveMove, AxisEventInfo)
QUELLIN_EVENT_RECEIVER(ISubmitReceiver, ReceiveSubmit, UIEventInfo)
QUELLIN_EVENT_RECEIVER(ICancelReceiver, ReceiveCancel, UIEventInfo)
#undef QUELLIN_EVENT_RECEIVER
} // namespace QuellinEngine::EventSystems
