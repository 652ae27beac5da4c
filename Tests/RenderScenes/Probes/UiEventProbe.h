#pragma once
// UiEventProbe: a render-scene probe that answers the pointer events. Each event it receives is
// logged as "probe: NAME #N EVENT" (N counts its events from 1; a click adds its click count) and
// tints the raw image (any graphic) of its object by the kind of the last event.
//
//     Scene source: {"script": "Probes.UiEventProbe"}     beside a CanvasRenderer and a RawImage
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/EventSystems/EventReceivers.h"

namespace Probes
{
namespace ES = QuellinEngine::EventSystems;

class UiEventProbe : public QuellinEngine::CodeBehaviour,
                     public ES::IPointerEnterReceiver,
                     public ES::IPointerExitReceiver,
                     public ES::IPointerDownReceiver,
                     public ES::IPointerUpReceiver,
                     public ES::IPointerClickReceiver,
                     public ES::IPotentialDragReceiver,
                     public ES::IBeginDragReceiver,
                     public ES::IDragReceiver,
                     public ES::IEndDragReceiver,
                     public ES::IDropReceiver,
                     public ES::IScrollReceiver
{
    SCRIPT_CLASS(UiEventProbe, QuellinEngine::CodeBehaviour);

public:
    using Record = scriptrt::Ref<ES::PointerEventInfo>;
    void ReceivePointerEnter(Record) override { Note("enter", 0); }
    void ReceivePointerExit(Record) override { Note("exit", 1); }
    void ReceivePointerDown(Record) override { Note("down", 2); }
    void ReceivePointerUp(Record) override { Note("up", 3); }
    void ReceivePointerClick(Record e) override;
    void ReceivePotentialDrag(Record) override { Note("potential-drag", 5); }
    void ReceiveBeginDrag(Record) override { Note("begin-drag", 6); }
    void ReceiveDrag(Record) override { Note("drag", 7); }
    void ReceiveEndDrag(Record) override { Note("end-drag", 8); }
    void ReceiveDrop(Record) override { Note("drop", 9); }
    void ReceiveScroll(Record) override { Note("scroll", 10); }

private:
    friend struct scriptrt::Reflect<UiEventProbe>;
    void Note(const char* event, int32_t kind);
    int32_t events; // received so far
};
} // namespace Probes
