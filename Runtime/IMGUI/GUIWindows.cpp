#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
constexpr const char* kWindowsSource = "Runtime/IMGUI/GUIWindows";

// One drag at a time: where the pointer grabbed the window and the window's size.
Vector2f s_DragOffset{0, 0};
Vector2f s_DragSize{0, 0};

void LogWindowsError(const char* message)
{
    LogMessage(message, 0, kWindowsSource, 0, kLogModeErrorPlain, 0);
}

Vector2f Transform(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector3f r = m.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    return Vector2f(r.x, r.y);
}

bool Inside(const Rectf& rect, const Vector2f& p)
{
    return rect.Contains(p.x, p.y);
}

// The GUI state a window pass changes and puts back.
struct SavedGUIState
{
    explicit SavedGUIState(GUIState& state)
        : matrix(state.m_Clip.m_Matrix)
        , color(state.m_Color)
        , backgroundColor(state.m_BackgroundColor)
        , contentColor(state.m_ContentColor)
        , enabled(state.m_Enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), matrix);
        state.m_Color = color;
        state.m_BackgroundColor = backgroundColor;
        state.m_ContentColor = contentColor;
        state.m_Enabled = enabled;
    }
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

// Runs the window's function (and draws its title in repaint).
void CallWindow(GUIState& state, GUIWindowList& list, GUIWindow& window)
{
    InputEvent& event = state.GetEvent();
    state.m_Color = window.m_Color;
    state.m_BackgroundColor = window.m_BackgroundColor;
    state.m_ContentColor = window.m_ContentColor;
    state.m_Enabled = window.m_Enabled;
    GUIClip::SetMatrix(state.m_Clip, event, window.m_Matrix);
    list.m_CurrentWindow = &window;
    const bool focused = list.m_FocusedWindowID == window.m_ID;

    if (event.type == InputEvent::kRepaint)
    {
        const bool inside = Inside(window.m_Position, event.mousePosition);
        if (inside)
            state.m_MouseUsed = 1;
        if (window.m_NativeStyle != nullptr && window.m_Style.object != nullptr)
        {
            const int32_t show = state.m_ShowKeyboardFocus;
            state.m_ShowKeyboardFocus = show != 0 && focused ? 1 : 0;
            window.m_NativeStyle->Draw(state, window.m_Position, window.m_Title, inside, false, focused, false);
            state.m_ShowKeyboardFocus = show;
        }
    }

    const size_t clipDepth = state.m_Clip.m_Stack.size();
    GUIClip::Push(state.m_Clip, event, window.m_Position, Vector2f(0, 0), Vector2f(0, 0), false);
    IDList* previous = state.m_IDList;
    state.BeginOnGUI(window.m_IDList);
    const int32_t showKeyboardFocus = state.m_ShowKeyboardFocus;
    state.m_ShowKeyboardFocus = focused ? 1 : 0;
    const IMGUIHooks& hooks = GetIMGUIHooks();
    if (hooks.callWindowDelegate != nullptr && window.m_Function.object != nullptr)
        hooks.callWindowDelegate(window.m_Function.object, window.m_ID, window.m_Skin.object,
                                 window.m_ForceRectOnLayout ? 1 : 0, window.m_Position.width, window.m_Position.height,
                                 window.m_Style.object);
    state.EndOnGUI();
    state.m_IDList = previous;
    // A function that threw may leave its own clips pushed: back to the window's parent.
    while (state.m_Clip.m_Stack.size() > clipDepth)
        GUIClip::Pop(state.m_Clip, event);
    list.m_CurrentWindow = nullptr;
    state.m_ShowKeyboardFocus = showKeyboardFocus;
}

bool WindowContains(GUIState& state, const GUIWindow& window)
{
    GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), window.m_Matrix);
    return Inside(window.m_Position, state.GetEvent().mousePosition);
}
} // namespace

// ---- handles and the list ------------------------------------------------------------------

void GUIWindowHandle::Take(void* value)
{
    Release();
    object = value;
    if (value == nullptr)
        return;
    if (const ScriptingObjectBridge* bridge = GetScriptingObjectBridge())
        handle = bridge->gcHandleNew(static_cast<ScriptingObjectPtr>(value));
}

void GUIWindowHandle::Release()
{
    if (handle != kScriptingNoGCHandle)
        if (const ScriptingObjectBridge* bridge = GetScriptingObjectBridge())
            bridge->gcHandleFree(handle);
    handle = kScriptingNoGCHandle;
    object = nullptr;
}

void GUIWindow::ReleaseScriptHandles()
{
    m_Function.Release();
    m_Style.Release();
    m_Skin.Release();
    m_NativeStyle = nullptr;
}

GUIWindow* GUIWindowList::FindWindow(int32_t id)
{
    for (const std::unique_ptr<GUIWindow>& window : m_Windows)
        if (window->m_ID == id)
            return window.get();
    if (m_ModalWindow && m_ModalWindow->m_ID == id)
        return m_ModalWindow.get();
    return nullptr;
}

void GUIWindowList::SortIfNeeded()
{
    if (!m_NeedsSort)
        return;
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const std::unique_ptr<GUIWindow>& a, const std::unique_ptr<GUIWindow>& b) {
                         return a->m_Depth < b->m_Depth;
                     });
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->m_Depth = static_cast<int32_t>(i);
    m_NeedsSort = false;
}

void GUIWindowList::ReleaseScriptHandles()
{
    for (const std::unique_ptr<GUIWindow>& window : m_Windows)
        window->ReleaseScriptHandles();
    if (m_ModalWindow)
        m_ModalWindow->ReleaseScriptHandles();
}

// ---- declaration ---------------------------------------------------------------------------

Rectf IMGUI::DoWindow(GUIState& state, int32_t id, const Rectf& clientRect, void* function, const GUIContent& title,
                      void* style, const GUIStyle* nativeStyle, void* skin, bool forceRectOnLayout, bool modal)
{
    if (!state.m_Windows)
        state.m_Windows = std::make_unique<GUIWindowList>();
    GUIWindowList& list = *state.m_Windows;
    if (list.m_CurrentWindow != nullptr)
    {
        LogErrorMessage("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in "
                        "a OnGUI code path.");
        return Rectf(0, 0, 0, 0);
    }

    GUIWindow* window = nullptr;
    for (size_t i = 0; i < list.m_Windows.size(); ++i)
        if (list.m_Windows[i]->m_ID == id)
        {
            window = list.m_Windows[i].get();
            if (modal)
            {
                if (!list.m_ModalWindow)
                {
                    list.m_ModalWindow = std::move(list.m_Windows[i]);
                    list.m_Windows.erase(list.m_Windows.begin() + static_cast<std::ptrdiff_t>(i));
                    list.m_NeedsSort = true;
                }
                else
                    LogWindowsError("Attempting to show modal windows at once; the newer windows will not be modal");
            }
            break;
        }
    if (window == nullptr && list.m_ModalWindow && list.m_ModalWindow->m_ID == id)
        window = list.m_ModalWindow.get();
    if (window == nullptr)
    {
        if (modal && list.m_ModalWindow)
        {
            LogWindowsError("You cannot show two modal windows at once");
            return clientRect;
        }
        auto created = std::make_unique<GUIWindow>();
        created->m_ID = id;
        window = created.get();
        if (modal)
            list.m_ModalWindow = std::move(created);
        else
        {
            list.m_Windows.push_back(std::move(created));
            list.m_NeedsSort = true;
        }
    }

    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = clientRect;
    window->m_Title = title;
    window->m_Style.Take(style);
    window->m_NativeStyle = style != nullptr ? nativeStyle : nullptr;
    window->m_Function.Take(function);
    window->m_Skin.Take(skin);
    window->m_Used = true;
    window->m_Enabled = state.m_Enabled;
    window->m_Color = state.m_Color;
    window->m_BackgroundColor = state.m_BackgroundColor;
    window->m_ContentColor = state.m_ContentColor;
    window->m_Matrix = state.m_Clip.m_Matrix;
    window->m_ForceRectOnLayout = forceRectOnLayout;
    return window->m_Position;
}

// ---- ordering and focus --------------------------------------------------------------------

namespace
{
// Gives the window a depth before (front) or after every other one; the modal window keeps its
// place. The list is sorted at its next sorting point.
void ReorderWindow(GUIState& state, int32_t windowID, bool front)
{
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr)
        return;
    GUIWindow* window = list->FindWindow(windowID);
    if (window == nullptr || window == list->m_ModalWindow.get())
        return;
    int32_t edge = 0;
    for (const std::unique_ptr<GUIWindow>& w : list->m_Windows)
        edge = front ? std::min(edge, w->m_Depth) : std::max(edge, w->m_Depth);
    window->m_Depth = front ? edge - 1 : edge + 1;
    list->m_NeedsSort = true;
}
} // namespace

void GUI::BringWindowToFront(GUIState& state, int32_t windowID)
{
    ReorderWindow(state, windowID, true);
}

void GUI::BringWindowToBack(GUIState& state, int32_t windowID)
{
    ReorderWindow(state, windowID, false);
}

void GUI::FocusWindow(GUIState& state, int32_t windowID)
{
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr)
        return;
    if (!list->m_ModalWindow || list->m_ModalWindow->m_ID == windowID)
        list->m_FocusedWindowID = windowID;
}

bool IMGUI::HasModalWindow(const GUIState& state)
{
    return state.m_Windows && state.m_Windows->m_ModalWindow;
}

GUIWindow* IMGUI::FindWindowUnderMouse(GUIState& state)
{
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr)
        return nullptr;
    const Matrix4x4f saved = state.m_Clip.m_Matrix;
    GUIWindow* found = nullptr;
    if (list->m_ModalWindow && Inside(list->m_ModalWindow->m_Position, state.GetEvent().mousePosition))
        found = list->m_ModalWindow.get();
    else
        for (const std::unique_ptr<GUIWindow>& window : list->m_Windows)
            if (WindowContains(state, *window))
            {
                found = window.get();
                break;
            }
    GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), saved);
    return found;
}

// ---- the passes ----------------------------------------------------------------------------

void IMGUI::BeginWindows(GUIState& state, bool beginClip, bool noModal)
{
    (void)noModal;
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr)
        return;
    const SavedGUIState saved(state);
    InputEvent& event = state.GetEvent();
    if (beginClip)
        GUIClipState::BeginOnGUI(state.m_Clip, event);
    list->SortIfNeeded();

    GUIWindow* modal = list->m_ModalWindow.get();
    GUIWindow* target = nullptr;
    const int32_t type = event.type;
    bool call = true;
    switch (type)
    {
        case InputEvent::kMouseDown:
            list->m_FocusedWindowID = -1;
            target = modal != nullptr ? modal : FindWindowUnderMouse(state);
            if (target != nullptr)
            {
                target->m_Depth = -1;
                list->m_FocusedWindowID = target->m_ID;
                list->m_NeedsSort = true;
                list->SortIfNeeded();
            }
            break;
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (modal != nullptr)
                target = modal;
            else if (state.m_Shared->m_HotControl != 0)
                target = list->FindWindow(list->m_FocusedWindowID);
            else
                target = FindWindowUnderMouse(state);
            break;
        case InputEvent::kScrollWheel:
        case 9:
        case 10:
        case 15: target = modal != nullptr ? modal : FindWindowUnderMouse(state); break;
        case InputEvent::kRepaint:
            state.m_Shared->m_MouseCanReact = FindWindowUnderMouse(state) == nullptr && modal == nullptr;
            call = false;
            break;
        case InputEvent::kLayout:
            for (const std::unique_ptr<GUIWindow>& window : list->m_Windows)
                window->m_Used = false;
            if (modal != nullptr)
                modal->m_Used = false;
            call = false;
            break;
        default: target = modal != nullptr ? modal : list->FindWindow(list->m_FocusedWindowID); break;
    }

    if (call && target != nullptr && target->m_Function.object != nullptr)
        CallWindow(state, *list, *target);
    if (call && list->m_ModalWindow)
    {
        // The main GUI sees the pointer events a modal window leaves as ignore.
        const int32_t now = event.type;
        const bool pointer = type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel;
        const bool moving =
            (type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag) &&
            state.m_Shared->m_HotControl == 0;
        if (now != InputEvent::kUsed && (pointer || moving))
            event.type = InputEvent::kIgnore;
    }
    saved.Restore(state);
    if (beginClip)
        GUIClipState::EndOnGUI(state.m_Clip, event);
}

void IMGUI::EndWindows(GUIState& state, bool noModal)
{
    (void)noModal;
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr)
        return;
    const SavedGUIState saved(state);
    InputEvent& event = state.GetEvent();
    const int32_t type = event.type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* under = FindWindowUnderMouse(state);
        const bool modalOpen = list->m_ModalWindow != nullptr;
        for (auto it = list->m_Windows.rbegin(); it != list->m_Windows.rend(); ++it)
        {
            GUIWindow& window = **it;
            state.m_Shared->m_MouseCanReact = &window == under && !modalOpen;
            if (window.m_Function.object != nullptr || window.m_Style.object != nullptr)
                CallWindow(state, *list, window);
        }
        state.m_Shared->m_MouseCanReact = !modalOpen;
    }
    else if (type == InputEvent::kLayout)
    {
        list->m_Windows.erase(std::remove_if(list->m_Windows.begin(), list->m_Windows.end(),
                                             [](const std::unique_ptr<GUIWindow>& w) {
                                                 if (w->m_Used)
                                                     return false;
                                                 w->ReleaseScriptHandles();
                                                 return true;
                                             }),
                              list->m_Windows.end());
        if (list->m_ModalWindow && !list->m_ModalWindow->m_Used)
        {
            list->m_ModalWindow->ReleaseScriptHandles();
            list->m_ModalWindow.reset();
        }
        if (list->m_FocusedWindowID != -1 && list->FindWindow(list->m_FocusedWindowID) == nullptr)
            list->m_FocusedWindowID = -1;
        list->SortIfNeeded();
        if (list->m_ModalWindow && list->m_ModalWindow->m_Function.object != nullptr)
            CallWindow(state, *list, *list->m_ModalWindow);
        for (size_t i = 0; i < list->m_Windows.size(); ++i)
            if (list->m_Windows[i]->m_Function.object != nullptr)
                CallWindow(state, *list, *list->m_Windows[i]);
    }
    saved.Restore(state);
    if (type != InputEvent::kLayout && !list->m_ModalWindow)
        list->ReleaseScriptHandles();
}

void IMGUI::RepaintModalWindow(GUIState& state)
{
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr || !list->m_ModalWindow)
        return;
    const SavedGUIState saved(state);
    if (state.GetEvent().type == InputEvent::kRepaint)
    {
        state.m_Shared->m_MouseCanReact = true;
        CallWindow(state, *list, *list->m_ModalWindow);
    }
    saved.Restore(state);
    if (state.GetEvent().type != InputEvent::kLayout)
        list->ReleaseScriptHandles();
}

void IMGUI::ReleaseWindowHandles(GUIState& state)
{
    if (state.m_Windows)
        state.m_Windows->ReleaseScriptHandles();
}

// ---- dragging and moving -------------------------------------------------------------------

void GUI::DragWindow(GUIState& state, const Rectf& rect)
{
    GUIWindowList* list = state.m_Windows.get();
    if (list == nullptr || list->m_CurrentWindow == nullptr)
    {
        LogErrorMessage("Dragwindow can only be called within a window callback");
        return;
    }
    GUIWindow& window = *list->m_CurrentWindow;
    const int32_t id = GUIUtility::GetControlID(state, 0, kFocusPassive);
    InputEvent& event = state.GetEvent();
    GUISharedState& shared = *state.m_Shared;
    const Vector2f absolute = state.m_Clip.m_AbsoluteMousePosition;
    switch (Event::GetTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (Inside(rect, event.mousePosition))
            {
                shared.m_HotControl = id;
                state.UseEvent();
                const Vector2f origin = Transform(window.m_Matrix, Vector2f(window.m_Position.x, window.m_Position.y));
                s_DragOffset = Vector2f(absolute.x - origin.x, absolute.y - origin.y);
                s_DragSize = Vector2f(window.m_Position.width, window.m_Position.height);
            }
            break;
        case InputEvent::kMouseDrag:
            if (shared.m_HotControl == id)
            {
                Matrix4x4f inverse;
                if (!Matrix4x4f::Invert_Full(window.m_Matrix, inverse))
                    inverse.SetIdentity();
                const Vector2f p =
                    Transform(inverse, Vector2f(absolute.x - s_DragOffset.x, absolute.y - s_DragOffset.y));
                window.m_Position = Rectf(p.x, p.y, s_DragSize.x, s_DragSize.y);
                window.m_Moved = true;
                state.UseEvent();
            }
            break;
        case InputEvent::kMouseUp:
            if (shared.m_HotControl == id)
            {
                shared.m_HotControl = 0;
                state.UseEvent();
            }
            break;
        default: break;
    }
}

void GUILayoutUtility::MoveWindow(GUIState& state, int32_t windowID, const Rectf& rect)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(windowID) : nullptr;
    if (window == nullptr)
        return;
    const Rectf& p = window->m_Position;
    if (p.x != rect.x || p.y != rect.y || p.width != rect.width || p.height != rect.height)
    {
        window->m_Position = rect;
        window->m_Moved = true;
    }
}

Rectf GUILayoutUtility::GetWindowRect(GUIState& state, int32_t windowID)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(windowID) : nullptr;
    return window != nullptr ? window->m_Position : Rectf(0, 0, 0, 0);
}
