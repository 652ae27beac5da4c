#pragma once
// GUIState: what one display's OnGUI pass works on: keyboard focus, the current event, the tint
// colours, the enabled and changed flags, tooltips, the current control-ID list, named controls
// and the clip stack. Eight exist (displays 0-7), all sharing one GUISharedState with the hot
// control and the control-ID counter. IDList is the list of control IDs one OnGUI caller keeps
// between passes, so the same sequence of GetControlID calls yields the same IDs every frame.
//
//     CreateGUIStates();                               // module start-up
//     GUIState& state = GetGUIState();                 // the top of the current-state stack
//     state.BeginOnGUI(list);
//     int32_t id = GUIUtility::GetControlID(state, 2001146706, kFocusPassive, nullptr);
//     state.EndOnGUI();
//     DestroyGUIStates();                              // module clean-up
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/InputEvent.h"

enum GUIFocusType : int32_t
{
    kFocusKeyboard = 1, // every odd value and every value above 2 count as keyboard-focusable
    kFocusPassive = 2,  // never focused, never named
};

struct GUIWindowList;

struct GUISharedState
{
    int32_t m_NextControlID = 1;
    int32_t m_HotControl = 0;
    bool m_MouseCanReact = true;
};

class IDList
{
public:
    struct Entry
    {
        int32_t hint = 0;
        int32_t id = 0;
        int32_t focusable = 0;
        Rectf rect{-1, -1, -1, -1};
    };

    // The start of a call: lookups from the front again, keyboard search state reset.
    void BeginOnGUI();

    // The next control for tab navigation over the lists of all callers in order (or one window's
    // list): the control after (forward) or before the keyboard control, wrapping across lists;
    // 0 when no list has a focusable control.
    static int32_t NextKeyboardControl(IDList* const* lists, int32_t count, bool forward);

    int32_t m_State = 1; // 1 searching, 2 found the keyboard control, 3 next one recorded
    int32_t m_FirstKeyboardID = -1;
    int32_t m_LastKeyboardID = -1;
    int32_t m_PreviousKeyboardID = -1;
    int32_t m_NextKeyboardID = -1;
    bool m_HasKeyboardControl = false;
    std::vector<Entry> m_Entries;
    int32_t m_Index = 0;
};

struct GUIState
{
    explicit GUIState(int32_t displayIndex, GUISharedState* shared);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Bracket one OnGUI call: the list becomes current, colours white, enabled, not changed.
    void BeginOnGUI(IDList& idList);
    void EndOnGUI();

    bool IsEnabled() const { return m_Enabled != 0; }
    InputEvent& GetEvent() { return *m_Event; }
    const InputEvent& GetEvent() const { return *m_Event; }
    // Marks the current event used.
    void UseEvent() { m_Event->type = InputEvent::kUsed; }

    // Named controls.
    void SetNextControlName(const std::string& name);
    std::string GetNameOfFocusedControl() const;
    void FocusControl(const std::string& name);

    int32_t m_KeyboardControl = 0;
    std::unique_ptr<IntKeyedNameList> m_NamedControls;
    // The display's windows (GUIWindows.h), null until the first window is declared.
    std::unique_ptr<GUIWindowList> m_Windows;
    ColorRGBAf m_Color{1, 1, 1, 1};
    ColorRGBAf m_BackgroundColor{1, 1, 1, 1};
    ColorRGBAf m_ContentColor{1, 1, 1, 1};
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    int32_t m_Depth = 1;
    int32_t m_ShowKeyboardFocus = 1;
    std::unique_ptr<std::string> m_NextControlName;
    std::unique_ptr<std::u16string> m_MouseTooltip;
    std::unique_ptr<std::u16string> m_Tooltip;
    IDList* m_IDList = nullptr;
    GUIClipState m_Clip;
    int32_t m_MouseUsed = 0;
    GUISharedState* m_Shared;
    InputEvent* m_Event;
    bool m_OwnsEvent = true;
    int32_t m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;
    int32_t m_DisplayIndex;
};

struct GUIUtility
{
    // A control ID for the hint: stable across passes inside OnGUI (see IDList), a fresh one from
    // the shared counter outside, -1 for a used event. A rectangle is kept for keyboard-focusable
    // controls (tab navigation between rectangles).
    static int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
};

// The eight states and the shared record (module start-up and clean-up).
void CreateGUIStates();
void DestroyGUIStates();
bool GUIStatesExist();
GUIState& GetGUIStateForDisplay(int32_t displayIndex);
GUISharedState& GetGUISharedState();
// The current state: the display on top of the current-state stack (display 0 when empty).
GUIState& GetGUIState();
void PushGUIState(int32_t displayIndex);
void PopGUIState();

// The time of the display's last press, release or key-down, for a text cursor's blink.
float GetCursorFlashValue(int32_t displayIndex);
void SetLastInputTime(int32_t displayIndex, float time);

// The system copy buffer that text fields copy into and paste from (UTF-8); this platform gives
// applications no shared one, so it lives as long as the process.
const std::string& GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
