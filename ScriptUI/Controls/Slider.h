#pragma once
// QuellinEngine.UI.Slider ("UI/Slider"): a selectable holding a value between a minimum and a
// maximum, shown by stretching a fill rect (or filling a filled image) and placing a handle rect
// along one axis of their parents. Dragging moves the value, a press beside the handle jumps it
// to the pointer, and move events along the axis step it by a tenth of the range (by 1 for whole
// numbers).
//
//     volume->set_minValue(0);
//     volume->set_maxValue(10);
//     volume->set_wholeNumbersOnly(true);
//     volume->get_onValueChanged()->AddListener(scriptrt::Bind<&Mixer::SetVolume>(mixer));
//     volume->set_value(7);
#include <cstdint>

#include "ScriptAPI/DrivenRectTracker.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"

namespace QuellinEngine
{
class Camera;
}

namespace QuellinEngine::UI
{
class Image;

enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
SCRIPT_ENUM(SliderDirection, "QuellinEngine.UI", LeftToRight, RightToLeft, BottomToTop, TopToBottom);

class SliderValueEvent : public Events::PersistentEvent1<float>
{
    SCRIPT_CLASS(SliderValueEvent, Events::PersistentEvent1<float>);
};

class Slider : public Selectable,
               public EventSystems::IDragReceiver,
               public EventSystems::IPotentialDragReceiver,
               public ICanvasRebuildable
{
    SCRIPT_CLASS(Slider, Selectable);

public:
    void ctor();

    Ref<RectTransform> get_fillTransform() { return m_FillRect; }
    void set_fillTransform(Ref<RectTransform> value);
    Ref<RectTransform> get_handleTransform() { return m_HandleRect; }
    void set_handleTransform(Ref<RectTransform> value);
    SliderDirection get_direction() { return m_Direction; }
    void set_direction(SliderDirection value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbersOnly() { return m_WholeNumbers; }
    void set_wholeNumbersOnly(bool value);
    // The stored value, rounded halves to even for whole numbers.
    virtual float get_value();
    virtual void set_value(float value) { SetValue(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    Ref<SliderValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<SliderValueEvent> value) { m_OnValueChanged = value; }
    float get_keyStep();
    // 0 for the two horizontal directions, 1 for the vertical ones.
    int32_t get_axis() { return int32_t(m_Direction) < 2 ? 0 : 1; }
    bool get_reversed()
    {
        return m_Direction == SliderDirection::RightToLeft || m_Direction == SliderDirection::TopToBottom;
    }

    void Rebuild(CanvasRebuildStage executing) override {}
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return Selectable::WasDestroyed(); }

    // Clamps (and rounds), stores, refreshes and, when `notify`, raises onValueChanged; an equal
    // value does nothing.
    virtual void SetValue(float input, bool notify);
    void ReceiveDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePotentialDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerDown(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveMove(Ref<EventSystems::AxisEventInfo> eventInfo) override;
    Ref<Selectable> FindNeighbourLeft() override;
    Ref<Selectable> FindNeighbourRight() override;
    Ref<Selectable> FindNeighbourUp() override;
    Ref<Selectable> FindNeighbourDown() override;
    // Sets the direction; with `includeRectLayouts` the own rect layout follows the axis and side.
    void SetDirection(SliderDirection direction, bool includeRectLayouts);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnDidApplyAnimationProperties() override;

private:
    friend struct scriptrt::Reflect<Slider>;
    float ClampToRange(float x);
    void RefreshCachedRects();
    void RefreshVisuals();
    bool CanDrag(const Ref<EventSystems::PointerEventInfo>& eventInfo);
    void DragTo(Ref<EventSystems::PointerEventInfo> eventInfo, Ref<Camera> camera);

    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    SliderDirection m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    Ref<SliderValueEvent> m_OnValueChanged;

    Ref<Image> m_FillImage;
    Ref<Transform> m_FillTransform;
    Ref<RectTransform> m_FillContainerRect;
    Ref<Transform> m_HandleTransform;
    Ref<RectTransform> m_HandleContainerRect;
    Vector2 m_Offset;
    [[no_unique_address]] DrivenRectTracker m_Tracker; // empty: takes no room among the registered fields
};
} // namespace QuellinEngine::UI
