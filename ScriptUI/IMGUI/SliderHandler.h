#pragma once
// QuellinEngine.SliderHandler: one slider or scrollbar for one event. The GUI's slider and
// scrollbar controls make one per call and take the value `Handle` returns. The drag survives
// between events in a SliderState kept per control ID in the state-object cache.
//
//     SliderHandler handler(position, value, size, start, end, sliderStyle, thumbStyle, true, id);
//     value = handler.Handle();
//
// A click on the track outside the thumb jumps the thumb to the pointer and drags it, or, with
// page scrollbars and a thumb size, moves 90 % of a page towards the pointer and repeats while
// the button stays down: after 250 ms, then every 30 ms (GUI's nextScrollStepTime).
#include <cstdint>

#include "ScriptAPI/Rect.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// The drag of one slider control.
class SliderState : public System::Object
{
    SCRIPT_CLASS(SliderState, System::Object);

public:
    void ctor() {}
    float dragStartPos = 0.0f;
    float dragStartValue = 0.0f;
    bool isDragging = false;
};

struct SliderHandler
{
    SliderHandler(Rect position, float currentValue, float size, float start, float end, Ref<GUIStyle> slider,
                  Ref<GUIStyle> thumb, bool horizontal, int32_t id);

    float Handle();

    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    Ref<GUIStyle> slider;
    Ref<GUIStyle> thumb;
    bool horizontal;
    int32_t id;

    // Derived quantities, public for the scrollbars' and the tests' use.
    bool IsEmpty() const { return start == end; }
    float MinValue() const;
    float MaxValue() const;
    float Clamp(float value) const;
    float ThumbSize() const;
    float ValuesPerPixel() const; // pixels per value
    Rect ThumbRect() const;
    Rect ThumbSelectionRect() const;

private:
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    float MousePosition() const;
    float PageUpMovementBound() const;
    float ValueForCurrentMousePosition() const;
    float PageMovementValue() const;
    int32_t CurrentScrollTroughSide() const;
    bool SupportsPageMovements() const;
    void StartDraggingWithValue(float dragStartValue);
    Ref<SliderState> State() const;
};
} // namespace QuellinEngine
