// The native windows inside the GUI manager's passes: order and focus from clicks, windows dropped
// when a layout pass leaves them out, the modal window's hold on input, the declaration errors,
// dragging (also under a scaled GUI matrix), MoveWindow, the windows' place in the input and
// repaint passes, and tab navigation inside the focused window.
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/Tests/GUITestBehaviour.h"
#include "Tests/Support/LogRecorder.h"

#include <gtest/gtest.h>

namespace
{
// A window's function in these tests: the object the window holds is one of these.
struct WindowBody
{
    std::function<void(GUIState&, int32_t)> draw;
};

struct Declared
{
    int32_t id;
    Rectf rect;
    bool modal = false;
    WindowBody* body = nullptr;
};

class GUIWindowsFixture : public GUIBehaviourFixture
{
protected:
    GUIWindowsFixture()
    {
        IMGUIHooks hooks = GetIMGUIHooks();
        hooks.callWindowDelegate = [](void* function, int32_t id, void*, int32_t, float, float, void*) {
            GUIState& state = GetGUIState();
            GUITestCalls().push_back("w" + std::to_string(id) + ":" + std::to_string(state.GetEvent().type));
            if (WindowBody* body = static_cast<WindowBody*>(function); body->draw)
                body->draw(state, id);
        };
        SetIMGUIHooks(hooks);
        main = Make("main");
        main->onGUI = [this](GUIState& state) { DeclareAll(state); };
    }
    // Window owners use automatic layout: windows live in layout passes.
    GUITestBehaviour* Make(const char* name)
    {
        GUITestBehaviour* b = GUIBehaviourFixture::Make(name);
        b->usesLayout = true;
        return b;
    }
    // As a script would: each declaration passes the rectangle the last one returned.
    void DeclareAll(GUIState& state)
    {
        for (Declared& d : declared)
        {
            if (onlyOutsideLayout.count(d.id) != 0 && state.GetEvent().type == InputEvent::kLayout)
                continue;
            results[d.id] = IMGUI::DoWindow(state, d.id, d.rect, d.body != nullptr ? d.body : &plain, title, nullptr,
                                            nullptr, nullptr, true, d.modal);
            d.rect = results[d.id];
        }
    }
    // One input event at (x, y) followed by the display's repaint; the type the event ended with.
    int32_t Send(int32_t type, float x, float y, int32_t keyCode = 0, int32_t modifiers = 0)
    {
        InputEvent event(0);
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.keyCode = static_cast<uint16_t>(keyCode);
        event.modifiers = modifiers;
        GetGUIManager().SetCurrentEvent(0, event);
        GetGUIManager().Dispatch(event);
        GetGUIManager().Repaint(0);
        return event.type;
    }
    void Click(float x, float y)
    {
        Send(InputEvent::kMouseDown, x, y);
        Send(InputEvent::kMouseUp, x, y);
    }
    // The window IDs front to back and the focused one, read inside a repaint pass.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> order;
        probe = [&order, this](GUIState& state) {
            if (state.m_Windows)
            {
                for (auto& w : state.m_Windows->m_Windows)
                    order.push_back(w->m_ID);
                focused = state.m_Windows->m_FocusedWindowID;
                modalID = state.m_Windows->m_ModalWindow ? state.m_Windows->m_ModalWindow->m_ID : -1;
            }
        };
        GetGUIManager().Repaint(0);
        probe = nullptr;
        return order;
    }

    WindowBody plain;
    GUIContent title{u"Window"};
    std::vector<Declared> declared;
    std::map<int32_t, int32_t> onlyOutsideLayout;
    std::map<int32_t, Rectf> results;
    std::function<void(GUIState&)> probe;
    int32_t focused = -2;
    int32_t modalID = -2;
    bool bring = false;
    GUITestBehaviour* main = nullptr;
};

// The probe runs at the start of the main behaviour's repaint call, before it declares.
class GUIWindowsOrder : public GUIWindowsFixture
{
protected:
    GUIWindowsOrder()
    {
        main->onGUI = [this](GUIState& state) {
            if (probe && state.GetEvent().type == InputEvent::kRepaint)
                probe(state);
            DeclareAll(state);
        };
        declared = {{1, Rectf(10, 10, 100, 100)}, {2, Rectf(50, 50, 100, 100)}};
    }
};

TEST_F(GUIWindowsOrder, ClicksOrderAndFocusTheWindows)
{
    struct Case
    {
        const char* what;
        Vector2f click;
        std::vector<int32_t> order;
        int32_t focused;
    };
    const Case cases[] = {
        {"the overlap goes to the front window", {60, 60}, {1, 2}, 1},
        {"the back window comes to the front", {140, 140}, {2, 1}, 2},
        {"the overlap now goes to window 2", {60, 60}, {2, 1}, 2},
        {"window 1 again", {20, 20}, {1, 2}, 1},
        {"outside every window: no focus", {300, 300}, {1, 2}, -1},
    };
    GetGUIManager().Repaint(0);
    for (const Case& c : cases)
    {
        Click(c.click.x, c.click.y);
        EXPECT_EQ(Order(), c.order) << c.what;
        EXPECT_EQ(focused, c.focused) << c.what;
    }
}

TEST_F(GUIWindowsOrder, BringToFrontAndBackReorderOnTheNextSort)
{
    declared.push_back({3, Rectf(200, 10, 50, 50)});
    GetGUIManager().Repaint(0);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3}));
    main->onGUI = [this](GUIState& state) {
        if (probe && state.GetEvent().type == InputEvent::kRepaint)
            probe(state);
        DeclareAll(state);
        if (state.GetEvent().type == InputEvent::kLayout && bring)
        {
            GUI::BringWindowToFront(state, 3);
            GUI::BringWindowToBack(state, 1);
            bring = false;
        }
    };
    bring = true;
    GetGUIManager().Repaint(0);
    EXPECT_EQ(Order(), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(GUIWindowsOrder, WindowsLeftOutOfALayoutPassDisappear)
{
    GetGUIManager().Repaint(0);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
    Click(20, 20);
    Order();
    EXPECT_EQ(focused, 1);
    declared.erase(declared.begin());
    GetGUIManager().Repaint(0);
    EXPECT_EQ(Order(), (std::vector<int32_t>{2}));
    EXPECT_EQ(focused, -1) << "the focused window went";
}

TEST_F(GUIWindowsFixture, AWindowDeclaredOnlyOutsideLayoutGetsNoLayoutCall)
{
    declared = {{1, Rectf(10, 10, 100, 100)}, {2, Rectf(200, 10, 100, 100)}};
    onlyOutsideLayout[2] = 1;
    GetGUIManager().Repaint(0);
    Send(InputEvent::kMouseDown, 220, 20);
    const std::vector<std::string>& calls = GUITestCalls();
    const auto count = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_GT(count("w1:8"), 0);
    EXPECT_EQ(count("w2:8"), 0);
    // Declared in the repaint and the input passes, it is created there but dropped by the next
    // layout pass before any layout call.
    EXPECT_EQ(count("w2:0"), 0);
}

TEST_F(GUIWindowsFixture, InputReachesTheWindowsFirstAndRepaintDrawsThemLast)
{
    GUITestBehaviour* second = Make("second");
    second->onGUI = [](GUIState&) {};
    declared = {{1, Rectf(10, 10, 100, 100)}};
    GetGUIManager().Repaint(0);
    GUITestCalls().clear();
    Send(InputEvent::kKeyDown, 0, 0, 'a');
    // The key goes to the focused window: none yet, so only the behaviours; focus it first.
    Click(20, 20);
    GUITestCalls().clear();
    Send(InputEvent::kKeyDown, 0, 0, 'a');
    std::vector<std::string> input, repaint;
    bool inRepaint = false;
    for (const std::string& call : GUITestCalls())
    {
        if (call.find(":8") != std::string::npos)
            continue;
        if (call.find(":7") != std::string::npos)
            inRepaint = true;
        (inRepaint ? repaint : input).push_back(call);
    }
    EXPECT_EQ(input, (std::vector<std::string>{"w1:4", "main:4", "second:4"}));
    EXPECT_EQ(repaint, (std::vector<std::string>{"second:7", "main:7", "w1:7"}));
}

TEST_F(GUIWindowsFixture, AModalWindowHoldsTheInput)
{
    WindowBody modalBody;
    int32_t modalSaw = -1;
    modalBody.draw = [&](GUIState& state, int32_t) {
        if (state.GetEvent().type == InputEvent::kMouseDown)
            modalSaw = state.GetEvent().type;
    };
    declared = {{1, Rectf(10, 10, 100, 100)}, {9, Rectf(200, 200, 100, 50), true, &modalBody}};
    int32_t mainSaw = -1;
    main->onGUI = [&](GUIState& state) {
        if (state.GetEvent().type == InputEvent::kMouseDown || state.GetEvent().type == InputEvent::kIgnore)
            mainSaw = state.GetEvent().type;
        DeclareAll(state);
    };
    GetGUIManager().Repaint(0);
    Send(InputEvent::kMouseDown, 20, 20);
    EXPECT_EQ(modalSaw, InputEvent::kMouseDown) << "a click anywhere goes to the modal window";
    EXPECT_EQ(mainSaw, InputEvent::kIgnore) << "the rest of the GUI reads ignore";
    GUITestCalls().clear();
    Send(InputEvent::kMouseDown, 20, 20);
    const std::vector<std::string>& calls = GUITestCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "w1:0"), 0) << "the window under the pointer is inert";
    main->onGUI = [&](GUIState& state) {
        if (state.GetEvent().type == InputEvent::kRepaint && state.m_Windows)
        {
            focused = state.m_Windows->m_FocusedWindowID;
            GUI::FocusWindow(state, 1);
            EXPECT_EQ(state.m_Windows->m_FocusedWindowID, 9) << "focus cannot leave the modal window";
        }
        DeclareAll(state);
    };
    GetGUIManager().Repaint(0);
    EXPECT_EQ(focused, 9);
}

TEST_F(GUIWindowsFixture, DeclarationErrorsAreLoggedAndLeaveTheListAlone)
{
    WindowBody nesting;
    Rectf nested(-1, -1, -1, -1);
    nesting.draw = [&](GUIState& state, int32_t) {
        nested = IMGUI::DoWindow(state, 5, Rectf(1, 2, 3, 4), &plain, title, nullptr, nullptr, nullptr, true, false);
    };
    declared = {{1, Rectf(10, 10, 100, 100), false, &nesting},
                {7, Rectf(200, 10, 50, 50), true},
                {8, Rectf(300, 10, 50, 50), true},
                {2, Rectf(400, 10, 50, 50)}};
    LogRecorder log;
    GetGUIManager().Repaint(0);
    EXPECT_EQ(nested, Rectf(0, 0, 0, 0));
    EXPECT_GE(log.Count(kLogTypeError, "GUI Error: You called GUI.Window inside a another window's function. Ensure "
                                       "to call it in a OnGUI code path."),
              1u);
    EXPECT_GE(log.Count(kLogTypeError, "You cannot show two modal windows at once"), 1u);
    EXPECT_EQ(results[8], Rectf(300, 10, 50, 50)) << "the refused window returns the given rectangle";

    // Window 2 exists as a normal window; asked to become modal while 7 is, it stays normal.
    declared[3].modal = true;
    GetGUIManager().Repaint(0);
    EXPECT_GE(log.Count(kLogTypeError, "Attempting to show modal windows at once; the newer windows will not be modal"),
              1u);
    main->onGUI = [&](GUIState& state) {
        DeclareAll(state);
        if (state.GetEvent().type == InputEvent::kRepaint)
        {
            ASSERT_TRUE(state.m_Windows);
            EXPECT_EQ(state.m_Windows->m_ModalWindow->m_ID, 7);
            EXPECT_EQ(state.m_Windows->FindWindow(5), nullptr);
            EXPECT_EQ(state.m_Windows->FindWindow(8), nullptr);
            size_t normal = 0;
            for (auto& w : state.m_Windows->m_Windows)
                normal += w->m_ID == 2 ? 1 : 0;
            EXPECT_EQ(normal, 1u);
        }
    };
    GetGUIManager().Repaint(0);
}

TEST_F(GUIWindowsFixture, DragWindowOutsideAWindowLogs)
{
    LogRecorder log;
    main->onGUI = [](GUIState& state) { GUI::DragWindow(state, Rectf(0, 0, 10, 10)); };
    GetGUIManager().Repaint(0);
    EXPECT_GE(log.Count(kLogTypeError, "Dragwindow can only be called within a window callback"), 1u);
}

TEST_F(GUIWindowsFixture, DraggingFollowsThePointerInScreenSpace)
{
    struct Case
    {
        const char* what;
        float scale;
        Rectf expected; // after a press at (30, 30) and a drag to (70, 50) in screen pixels
    };
    const Case cases[] = {
        {"identity matrix", 1.0f, Rectf(50, 40, 100, 60)},
        {"scaled by 2: the window moves half as far in GUI units", 2.0f, Rectf(30, 20, 100, 60)},
    };
    for (const Case& c : cases)
    {
        GetGUIManager().SetCurrentEvent(0, InputEvent(0));
        WindowBody body;
        body.draw = [](GUIState& state, int32_t) { GUI::DragWindow(state, Rectf(0, 0, 10000, 20)); };
        declared = {{4, Rectf(10, 10, 100, 60), false, &body}};
        main->onGUI = [&](GUIState& state) {
            Matrix4x4f m;
            m.SetScale(Vector3f(c.scale, c.scale, 1.0f));
            GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), m);
            DeclareAll(state);
        };
        // Window at (10, 10) GUI units = (10 c.scale) pixels; press on its title strip.
        const float px = 10 * c.scale + 10, py = 10 * c.scale + 5;
        Send(InputEvent::kMouseDown, px, py);
        Send(InputEvent::kMouseDrag, px + 40, py + 20);
        Send(InputEvent::kMouseUp, px + 40, py + 20);
        GetGUIManager().Repaint(0);
        const Rectf expected(10 + 40 / c.scale, 10 + 20 / c.scale, 100, 60);
        EXPECT_EQ(results[4], expected) << c.what;
        EXPECT_EQ(GetGUISharedState().m_HotControl, 0) << c.what;
        // Forget the window before the next case.
        declared.clear();
        GetGUIManager().Repaint(0);
    }
}

TEST_F(GUIWindowsFixture, MoveWindowMarksMovedOnlyForANewRectangle)
{
    declared = {{3, Rectf(10, 10, 100, 100)}};
    GetGUIManager().Repaint(0);
    struct Case
    {
        const char* what;
        Rectf move;
        Rectf nextDeclaration;
    };
    const Case cases[] = {
        {"the current rectangle: the next declaration overwrites it", Rectf(10, 10, 100, 100), Rectf(20, 20, 100, 100)},
        {"a new rectangle: kept over the next declaration", Rectf(5, 6, 70, 80), Rectf(5, 6, 70, 80)},
    };
    for (const Case& c : cases)
    {
        declared[0].rect = Rectf(10, 10, 100, 100);
        GetGUIManager().Repaint(0);
        main->onGUI = [&](GUIState& state) {
            DeclareAll(state);
            if (state.GetEvent().type == InputEvent::kRepaint)
            {
                GUILayoutUtility::MoveWindow(state, 3, c.move);
                EXPECT_EQ(GUILayoutUtility::GetWindowRect(state, 3), c.move);
                EXPECT_EQ(GUILayoutUtility::GetWindowRect(state, 99), Rectf(0, 0, 0, 0));
            }
        };
        GetGUIManager().Repaint(0);
        Rectf next(-1, -1, -1, -1);
        main->onGUI = [&](GUIState& state) {
            declared[0].rect = Rectf(20, 20, 100, 100);
            DeclareAll(state);
            if (next.x == -1)
                next = results[3];
        };
        GetGUIManager().Repaint(0);
        EXPECT_EQ(next, c.nextDeclaration) << c.what;
    }
}

TEST_F(GUIWindowsFixture, ShiftTabCyclesInsideTheFocusedWindow)
{
    WindowBody fields;
    std::vector<int32_t> windowIDs;
    fields.draw = [&](GUIState& state, int32_t) {
        windowIDs.clear();
        for (int i = 0; i < 3; ++i)
            windowIDs.push_back(GUIUtility::GetControlID(state, 77, kFocusKeyboard));
    };
    declared = {{1, Rectf(10, 10, 100, 100), false, &fields}};
    int32_t outsideID = 0;
    main->onGUI = [&](GUIState& state) {
        outsideID = GUIUtility::GetControlID(state, 78, kFocusKeyboard);
        DeclareAll(state);
    };
    GetGUIManager().Repaint(0);
    Click(20, 20);
    ASSERT_EQ(windowIDs.size(), 3u);
    std::vector<int32_t> seen;
    int32_t keyboard = 0;
    main->onGUI = [&](GUIState& state) {
        outsideID = GUIUtility::GetControlID(state, 78, kFocusKeyboard);
        if (state.GetEvent().type == InputEvent::kRepaint)
            keyboard = state.m_KeyboardControl;
        DeclareAll(state);
    };
    for (int i = 0; i < 4; ++i)
    {
        Send(InputEvent::kKeyDown, 0, 0, 9, InputEvent::kShift);
        seen.push_back(keyboard);
    }
    for (int32_t id : seen)
    {
        EXPECT_NE(id, outsideID) << "the focus never leaves the window";
        EXPECT_NE(std::find(windowIDs.begin(), windowIDs.end(), id), windowIDs.end());
    }
    EXPECT_EQ(seen[0], windowIDs[2]) << "backwards from nothing: the last field";
    EXPECT_EQ(seen[1], windowIDs[1]);
    EXPECT_EQ(seen[2], windowIDs[0]);
    EXPECT_EQ(seen[3], windowIDs[2]) << "wraps inside the window";
}
} // namespace
