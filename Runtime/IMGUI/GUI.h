#pragma once
// The controls the GUI implements natively: a label (drawn only), a button (true on a release
// inside after a press inside, or space while focused) and a toggle (the same, flipping a value).
// Each works on the current event of the state: presses make the control hot and use the event,
// repaint draws it in the state its hover, press and focus choose.
//
//     GUIContent text(u"Fire");
//     if (GUI::DoButton(state, Rectf(10, 10, 80, 20), text, buttonStyle)) ...
//     value = GUI::DoToggle(state, rect, GUIUtility::GetControlID(state, hint, 1, &rect), value, text, style);
//
// Main thread only, inside OnGUI passes.

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Rect.h"

struct GUIContent;
struct GUIState;
class GUIStyle;

struct GUI
{
    static constexpr int32_t kButtonHint = 2001146706;

    static void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
    static bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
    static bool DoToggle(GUIState& state, const Rectf& rect, int32_t id, bool value, const GUIContent& content,
                         const GUIStyle& style);
    // The repaint of a control with an ID: hover, press and focus from the state, tooltips noted.
    // Whether a scrollbar's trough click moves a page (true, the default) or jumps the thumb to
    // the pointer; one setting for the process.
    static bool& UsePageScrollbars();
    static void DrawControl(GUIState& state, const Rectf& rect, int32_t id, bool on, const GUIContent& content,
                            const GUIStyle& style);
    // A label in front of control `id`, repainted in the states that control is in (it is not a
    // control of its own: it takes no press and notes no tooltip).
    static void DrawPrefixLabel(GUIState& state, const Rectf& rect, int32_t id, bool on, const GUIContent& content,
                                const GUIStyle& style);
    // `tooltip` becomes the mouse tooltip while the pointer is inside `rect`, within the clip.
    static void SetMouseTooltip(GUIState& state, const std::u16string& tooltip, const Rectf& rect);

    // Windows (GUIWindows.cpp). Dragging by `rect` (local to the window) inside a window function.
    static void DragWindow(GUIState& state, const Rectf& rect);
    // The window in front of (or behind) every other one; the modal window keeps its place.
    static void BringWindowToFront(GUIState& state, int32_t windowID);
    static void BringWindowToBack(GUIState& state, int32_t windowID);
    // Keyboard focus to a window (refused while another window is modal); -1 for none.
    static void FocusWindow(GUIState& state, int32_t windowID);
};
