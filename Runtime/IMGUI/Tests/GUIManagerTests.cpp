// The GUI manager's passes over test behaviours: who is called for which event and display, what
// a used event does, focus clearing and tab navigation.
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITestBehaviour.h"

#include <gtest/gtest.h>

namespace
{
class GUIManagerFixture : public GUIBehaviourFixture
{
protected:
    static InputEvent Event(int32_t type, int32_t display = 0, float x = 0, float y = 0)
    {
        InputEvent e(display);
        e.type = type;
        e.mousePosition = Vector2f(x, y);
        return e;
    }
};

TEST_F(GUIManagerFixture, TheModuleFillsItsSlotsAndLeavesThem)
{
    EXPECT_NE(GetIMGUIModuleInterface(), nullptr);
    EXPECT_NE(PlayerLoopCallbacks[45], nullptr);
    EXPECT_NE(PlayerLoopCallbacks[104], nullptr);
    CleanupIMGUIModule();
    EXPECT_EQ(GetIMGUIModuleInterface(), nullptr);
    EXPECT_EQ(PlayerLoopCallbacks[45], nullptr);
    EXPECT_EQ(PlayerLoopCallbacks[104], nullptr);
    InitializeIMGUIModule();
}

TEST_F(GUIManagerFixture, MouseMovesNeverRunOnGUI)
{
    Make("a");
    InputEvent move = Event(InputEvent::kMouseMove);
    GetGUIManager().Dispatch(move);
    EXPECT_TRUE(GUITestCalls().empty());
}

TEST_F(GUIManagerFixture, TheDisplayMaskChoosesTheCallees)
{
    Make("first")->displays = 1;
    Make("both")->displays = 3;
    InputEvent down = Event(InputEvent::kMouseDown, 1);
    GetGUIManager().Dispatch(down);
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"both:0"}));
}

TEST_F(GUIManagerFixture, ARepaintBeforeAnyEventUsesADefaultEvent)
{
    Make("a");
    GetGUIManager().Repaint(2);
    EXPECT_TRUE(GUITestCalls().empty()); // display 0 only
    made[0]->displays = 4;
    GetGUIManager().Repaint(2);
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"a:7"}));
    EXPECT_EQ(GetGUIManager().GetLastEvent(2).mousePosition.x, 0.0f);
}

TEST_F(GUIManagerFixture, TheFirstCalleeThatUsesTheEventEndsThePass)
{
    GUIStyle style;
    Make("button")->onGUI = [&](GUIState& state) {
        GUI::DoButton(state, Rectf(0, 0, 50, 50), GUIContent(u"b"), style);
    };
    Make("after");
    InputEvent down = Event(InputEvent::kMouseDown, 0, 10, 10);
    GetGUIManager().Dispatch(down);
    EXPECT_EQ(down.type, InputEvent::kUsed);
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"button:0"}));
    // Outside the button both are called and the event stays.
    GUITestCalls().clear();
    GetGUISharedState().m_HotControl = 0;
    InputEvent miss = Event(InputEvent::kMouseDown, 0, 100, 100);
    GetGUIManager().Dispatch(miss);
    EXPECT_EQ(miss.type, InputEvent::kMouseDown);
    EXPECT_EQ(GUITestCalls(), (std::vector<std::string>{"button:0", "after:0"}));
}

TEST_F(GUIManagerFixture, AMouseDownOnEmptySpaceClearsThatDisplaysFocusOnly)
{
    GUITestBehaviour* b = Make("a");
    b->displays = 3;
    int32_t focusedOn0 = 0, focusedOn1 = 0;
    b->onGUI = [&](GUIState& state) {
        if (state.GetEvent().type == InputEvent::kKeyUp)
            state.m_KeyboardControl = state.m_DisplayIndex == 0 ? 5 : 6;
        (state.m_DisplayIndex == 0 ? focusedOn0 : focusedOn1) = state.m_KeyboardControl;
    };
    InputEvent set0 = Event(InputEvent::kKeyUp, 0), set1 = Event(InputEvent::kKeyUp, 1);
    GetGUIManager().Dispatch(set0);
    GetGUIManager().Dispatch(set1);
    InputEvent down = Event(InputEvent::kMouseDown, 0, 300, 300);
    GetGUIManager().Dispatch(down);
    GetGUIManager().Repaint(0);
    GetGUIManager().Repaint(1);
    EXPECT_EQ(focusedOn0, 0);
    EXPECT_EQ(focusedOn1, 6);
}

TEST_F(GUIManagerFixture, TabMovesTheFocusAcrossLayoutCallees)
{
    std::vector<int32_t> ids;
    for (const char* name : {"a", "b"})
    {
        GUITestBehaviour* b = Make(name);
        b->usesLayout = true;
        b->onGUI = [&ids](GUIState& state) {
            for (int i = 0; i < 2; ++i)
            {
                const int32_t id = GUIUtility::GetControlID(state, 40 + i, kFocusKeyboard);
                if (state.GetEvent().type == InputEvent::kRepaint)
                    ids.push_back(id);
            }
        };
    }
    GetGUIManager().Repaint(0);
    ASSERT_EQ(ids.size(), 4u);
    InputEvent tab = Event(InputEvent::kKeyDown);
    tab.keyCode = 9;
    GetGUIManager().Dispatch(tab);
    // No focus yet: the first focusable control of the first list.
    int32_t seen = -1;
    made[0]->onGUI = [&](GUIState& state) { seen = state.m_KeyboardControl; };
    GetGUIManager().Repaint(0);
    // Repaint walks the callees from the last: b's IDs were recorded first.
    EXPECT_EQ(seen, ids[2]);
    EXPECT_EQ(GUITestCalls()[0], "a:8"); // the layout pass comes first
}
} // namespace
