#pragma once
// The immediate-mode GUI's windows: rectangles with a title and a script function that draws
// their contents, declared anew in every OnGUI pass. One GUIWindowList per display (in the
// display's slot between passes, in GUIState::m_Windows during one) remembers each window's
// rectangle, order and focus, routes each event to the right window, paints the windows back
// to front, lets a window be dragged and drops windows a layout pass did not declare. At most
// one window is modal: it takes all input, everything else is drawn but inert.
//
//     Rectf r = IMGUI::DoWindow(state, 7, rect, function, title, style, &nativeStyle, skin, true, false);
//     IMGUI::BeginWindows(state, true, noModal);    // the pass: before the main GUI's callees
//     ...                                           // the main GUI
//     IMGUI::EndWindows(state, noModal);            // repaint draws the windows over it
//
// Window functions run through the hook IMGUIHooks::callWindowDelegate. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"

class GUIStyle;

// One script object a window holds on to between its declaration and the end of the event.
struct GUIWindowHandle
{
    void* object = nullptr;
    ScriptingGCHandle handle = kScriptingNoGCHandle;

    void Take(void* value);
    void Release();
};

struct GUIWindow
{
    int32_t m_ID = 0;
    IDList m_IDList;
    Rectf m_Position{0, 0, 0, 0};
    int32_t m_Depth = -1;
    GUIContent m_Title;
    bool m_Used = false;
    bool m_Moved = false;
    bool m_ForceRectOnLayout = false;
    GUIWindowHandle m_Function;
    GUIWindowHandle m_Style;
    GUIWindowHandle m_Skin;
    // The style's native record, valid while m_Style holds the script style.
    const GUIStyle* m_NativeStyle = nullptr;
    int32_t m_Enabled = 1;
    ColorRGBAf m_Color{1, 1, 1, 1};
    ColorRGBAf m_BackgroundColor{1, 1, 1, 1};
    ColorRGBAf m_ContentColor{1, 1, 1, 1};
    Matrix4x4f m_Matrix;

    GUIWindow() { m_Matrix.SetIdentity(); }
    ~GUIWindow() { ReleaseScriptHandles(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseScriptHandles();
};

struct GUIWindowList
{
    std::vector<std::unique_ptr<GUIWindow>> m_Windows; // front to back: index 0 is frontmost
    int32_t m_FocusedWindowID = -1;
    bool m_NeedsSort = false;
    GUIWindow* m_CurrentWindow = nullptr;     // the window whose function runs now
    std::unique_ptr<GUIWindow> m_ModalWindow; // not part of m_Windows

    // By ID: the list first, then the modal window.
    GUIWindow* FindWindow(int32_t id);
    void SortIfNeeded();
    void ReleaseScriptHandles();
};

namespace IMGUI
{
// Declares window `id` for this pass and returns its rectangle (the stored one when it was
// dragged or moved since). `function`, `style` and `skin` are script objects, held until the end
// of the event; `nativeStyle` draws the title (null: no title drawn).
Rectf DoWindow(GUIState& state, int32_t id, const Rectf& clientRect, void* function, const GUIContent& title,
               void* style, const GUIStyle* nativeStyle, void* skin, bool forceRectOnLayout, bool modal);
// The windows' share of the event before the main GUI (input: the target window's function;
// repaint: whether the main GUI may show hover; layout: every window marked unused).
void BeginWindows(GUIState& state, bool beginClip, bool noModal);
// After the main GUI: repaint draws the windows back to front, layout drops the undeclared ones
// and lays out the rest.
void EndWindows(GUIState& state, bool noModal);
// The modal window drawn over everything (the last step of a repaint pass).
void RepaintModalWindow(GUIState& state);
// Every window lets go of its script objects (the end of each pass).
void ReleaseWindowHandles(GUIState& state);
bool HasModalWindow(const GUIState& state);
// The window under the pointer, null when none (the clip stack must be begun).
GUIWindow* FindWindowUnderMouse(GUIState& state);
} // namespace IMGUI

// The window rectangles the layout of a window's contents reads and writes.
struct GUILayoutUtility
{
    // Gives the window the rectangle and marks it moved, unless it already has that rectangle.
    static void MoveWindow(GUIState& state, int32_t windowID, const Rectf& rect);
    // (0, 0, 0, 0) when no window has the ID.
    static Rectf GetWindowRect(GUIState& state, int32_t windowID);
};
