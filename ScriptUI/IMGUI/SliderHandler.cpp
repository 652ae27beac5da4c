#include "ScriptUI/IMGUI/SliderHandler.h"

#include <algorithm>

#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
SliderHandler::SliderHandler(Rect position_, float currentValue_, float size_, float start_, float end_,
                             Ref<GUIStyle> slider_, Ref<GUIStyle> thumb_, bool horizontal_, int32_t id_)
    : position(position_)
    , currentValue(currentValue_)
    , size(size_)
    , start(start_)
    , end(end_)
    , slider(slider_)
    , thumb(thumb_)
    , horizontal(horizontal_)
    , id(id_)
{
}

float SliderHandler::Handle()
{
    if (slider.object() == nullptr || thumb.object() == nullptr)
        return currentValue;
    switch (Event::get_current()->GetTypeForControl(id))
    {
        case EventType::MouseDown: return OnMouseDown();
        case EventType::MouseDrag: return OnMouseDrag();
        case EventType::MouseUp: return OnMouseUp();
        case EventType::Repaint: return OnRepaint();
        default: return currentValue;
    }
}

float SliderHandler::OnMouseDown()
{
    Ref<Event> e = Event::get_current();
    if (!position.Contains(e->get_mousePosition()) || IsEmpty())
        return currentValue;
    GUI::S().scrollTroughSide = 0;
    GUIUtility::set_hotControl(id);
    e->Use();
    if (ThumbSelectionRect().Contains(e->get_mousePosition()))
    {
        StartDraggingWithValue(Clamp(currentValue));
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovements())
    {
        State()->isDragging = false;
        GUI::set_nextScrollStepTime(System::DateTime::get_Now().AddMilliseconds(250.0));
        GUI::S().scrollTroughSide = CurrentScrollTroughSide();
        return PageMovementValue();
    }
    const float value = ValueForCurrentMousePosition();
    StartDraggingWithValue(value);
    return Clamp(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    Ref<SliderState> state = State();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    Event::get_current()->Use();
    return Clamp(state->dragStartValue + (MousePosition() - state->dragStartPos) / ValuesPerPixel());
}

float SliderHandler::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        Event::get_current()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id);
    if (!IsEmpty())
        thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
    Ref<Event> e = Event::get_current();
    if (GUIUtility::get_hotControl() != id || !position.Contains(e->get_mousePosition()) || IsEmpty())
        return currentValue;
    if (ThumbRect().Contains(e->get_mousePosition()))
    {
        if (GUI::S().scrollTroughSide != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    GUI::InternalRepaintEditorWindow();
    const System::DateTime now = System::DateTime::get_Now();
    if (now < GUI::get_nextScrollStepTime() || CurrentScrollTroughSide() != GUI::S().scrollTroughSide)
        return currentValue;
    GUI::set_nextScrollStepTime(now.AddMilliseconds(30.0));
    if (SupportsPageMovements())
    {
        State()->isDragging = false;
        GUI::set_changed(true);
        return PageMovementValue();
    }
    return Clamp(currentValue);
}

float SliderHandler::MinValue() const
{
    return std::min(start, end);
}

float SliderHandler::MaxValue() const
{
    return std::max(start, end) - size;
}

float SliderHandler::Clamp(float value) const
{
    // Lower bound last: a range smaller than the thumb pins the value to its minimum.
    return std::max(MinValue(), std::min(value, MaxValue()));
}

float SliderHandler::ThumbSize() const
{
    if (horizontal)
        return thumb->get_fixedWidth() != 0.0f ? thumb->get_fixedWidth() : thumb->get_padding()->get_horizontal();
    return thumb->get_fixedHeight() != 0.0f ? thumb->get_fixedHeight() : thumb->get_padding()->get_vertical();
}

float SliderHandler::ValuesPerPixel() const
{
    if (horizontal)
        return (position.get_width() - slider->get_padding()->get_horizontal() - ThumbSize()) / (end - start);
    return (position.get_height() - slider->get_padding()->get_vertical() - ThumbSize()) / (end - start);
}

Rect SliderHandler::ThumbRect() const
{
    const float p = ValuesPerPixel();
    const float value = Clamp(currentValue);
    Ref<RectOffset> pad = slider->get_padding();
    const float left = static_cast<float>(pad->get_left()), top = static_cast<float>(pad->get_top());
    const float t = ThumbSize();
    if (horizontal)
    {
        if (start < end)
            return Rect(position.get_x() + (value - start) * p + left, position.get_y() + top, size * p + t,
                        position.get_height() - pad->get_vertical());
        return Rect(position.get_x() + (value + size - start) * p + left, position.get_y(), t - p * size,
                    position.get_height());
    }
    if (start < end)
        return Rect(position.get_x() + left, position.get_y() + (value - start) * p + top,
                    position.get_width() - pad->get_horizontal(), size * p + t);
    return Rect(position.get_x() + left, position.get_y() + (value + size - start) * p + top,
                position.get_width() - pad->get_horizontal(), t - p * size);
}

Rect SliderHandler::ThumbSelectionRect() const
{
    Rect r = ThumbRect();
    constexpr float kMinimum = 12.0f;
    if (r.get_width() < kMinimum)
    {
        r.set_x(r.get_x() - (kMinimum - r.get_width()) / 2.0f);
        r.set_width(kMinimum);
    }
    if (r.get_height() < kMinimum)
    {
        r.set_y(r.get_y() - (kMinimum - r.get_height()) / 2.0f);
        r.set_height(kMinimum);
    }
    return r;
}

float SliderHandler::MousePosition() const
{
    const Vector2 mouse = Event::get_current()->get_mousePosition();
    return horizontal ? mouse.x - position.get_x() : mouse.y - position.get_y();
}

float SliderHandler::PageUpMovementBound() const
{
    const Rect r = ThumbRect();
    return horizontal ? r.get_xMax() - position.get_x() : r.get_yMax() - position.get_y();
}

float SliderHandler::ValueForCurrentMousePosition() const
{
    const Rect r = ThumbRect();
    const float half = (horizontal ? r.get_width() : r.get_height()) / 2.0f;
    return start + (MousePosition() - half) / ValuesPerPixel() - size / 2.0f;
}

float SliderHandler::PageMovementValue() const
{
    const float sign = start > end ? -1.0f : 1.0f;
    const float step = sign * size * 0.9f;
    return Clamp(MousePosition() > PageUpMovementBound() ? currentValue + step : currentValue - step);
}

int32_t SliderHandler::CurrentScrollTroughSide() const
{
    const Vector2 mouse = Event::get_current()->get_mousePosition();
    const Rect r = ThumbRect();
    return (horizontal ? mouse.x > r.get_x() : mouse.y > r.get_y()) ? 1 : -1;
}

bool SliderHandler::SupportsPageMovements() const
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

void SliderHandler::StartDraggingWithValue(float dragStartValue)
{
    Ref<SliderState> state = State();
    state->dragStartPos = MousePosition();
    state->dragStartValue = dragStartValue;
    state->isDragging = true;
}

Ref<SliderState> SliderHandler::State() const
{
    Ref<System::Type> type(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<SliderState>()));
    return scriptrt::Cast<SliderState>(GUIUtility::GetStateObject(type, id));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SliderState, "QuellinEngine", SCRIPT_FIELD(dragStartPos), SCRIPT_FIELD(dragStartValue),
               SCRIPT_FIELD(isDragging), SCRIPT_CTOR());
