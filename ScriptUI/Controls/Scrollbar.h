#pragma once
// QuellinEngine.UI.Scrollbar ("UI/Scrollbar"): a selectable whose handle covers `size` of its
// track at a position `value` in [0, 1], optionally snapped to a number of steps. It is dragged by
// its handle, pages toward the pointer once a frame while pressed beside the handle, and steps
// with move events along its axis. Scroll views drive size and value and listen to the event.
//
//     bar->set_size(0.25f);
//     bar->set_stepCount(5);                   // value reads 0, 0.25, 0.5, 0.75 or 1
//     bar->get_onValueChanged()->AddListener(scriptrt::Bind<&Log::ScrollTo>(log));
#include <cstdint>

#include "ScriptAPI/DrivenRectTracker.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"

namespace QuellinEngine
{
class Coroutine;
}

namespace QuellinEngine::UI
{
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
SCRIPT_ENUM(ScrollbarDirection, "QuellinEngine.UI", LeftToRight, RightToLeft, BottomToTop, TopToBottom);

class ScrollbarValueEvent : public Events::PersistentEvent1<float>
{
    SCRIPT_CLASS(ScrollbarValueEvent, Events::PersistentEvent1<float>);
};

class Scrollbar : public Selectable,
                  public EventSystems::IBeginDragReceiver,
                  public EventSystems::IDragReceiver,
                  public EventSystems::IPotentialDragReceiver,
                  public ICanvasRebuildable
{
    SCRIPT_CLASS(Scrollbar, Selectable);

public:
    void ctor();

    Ref<RectTransform> get_handleTransform() { return m_HandleRect; }
    void set_handleTransform(Ref<RectTransform> value);
    ScrollbarDirection get_direction() { return m_Direction; }
    void set_direction(ScrollbarDirection value);
    // The stored value, snapped to the steps (halves to even) when there are more than one.
    float get_value();
    void set_value(float value) { SetValue(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_stepCount() { return m_NumberOfSteps; }
    void set_stepCount(int32_t value);
    Ref<ScrollbarValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<ScrollbarValueEvent> value) { m_OnValueChanged = value; }
    float get_keyStep() { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
    int32_t get_axis() { return int32_t(m_Direction) < 2 ? 0 : 1; }
    bool get_reversed()
    {
        return m_Direction == ScrollbarDirection::RightToLeft || m_Direction == ScrollbarDirection::TopToBottom;
    }

    void Rebuild(CanvasRebuildStage executing) override {}
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return Selectable::WasDestroyed(); }

    void ReceiveBeginDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePotentialDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerDown(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerUp(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveMove(Ref<EventSystems::AxisEventInfo> eventInfo) override;
    Ref<Selectable> FindNeighbourLeft() override;
    Ref<Selectable> FindNeighbourRight() override;
    Ref<Selectable> FindNeighbourUp() override;
    Ref<Selectable> FindNeighbourDown() override;
    void SetDirection(ScrollbarDirection direction, bool includeRectLayouts);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    friend struct scriptrt::Reflect<Scrollbar>;
    void SetValue(float input, bool notify);
    void RefreshCachedRects();
    void RefreshVisuals();
    bool CanDrag(const Ref<EventSystems::PointerEventInfo>& eventInfo);
    void DragTo(Ref<EventSystems::PointerEventInfo> eventInfo);
    // One page toward the pointer a frame while pressed and not dragging.
    Ref<System::Collections::IEnumerator> RepeatWhilePressed(Ref<EventSystems::PointerEventInfo> eventInfo);

    Ref<RectTransform> m_HandleRect;
    ScrollbarDirection m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;
    Ref<ScrollbarValueEvent> m_OnValueChanged;

    Ref<RectTransform> m_ContainerRect;
    Vector2 m_Offset;
    [[no_unique_address]] DrivenRectTracker m_Tracker; // empty: takes no room among the registered fields
    Ref<System::Collections::IEnumerator> m_PointerDownRepeat;
    bool isPointerDownAndNotDragging;
};
} // namespace QuellinEngine::UI
