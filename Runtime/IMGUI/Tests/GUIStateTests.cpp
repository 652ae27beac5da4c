// Control IDs, event filtering, named controls and tab navigation of the GUI states.
#include "Runtime/IMGUI/GUIState.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
// One state of its own with a list, inside an OnGUI call for the duration of the fixture.
class GUIStateFixture : public ::testing::Test
{
protected:
    GUIStateFixture() : state(0, &shared)
    {
        state.GetEvent().type = InputEvent::kRepaint;
        state.m_Clip.m_MouseInsideClip = true;
    }
    // One pass: begins a call, asks for IDs of the hints, ends it.
    std::vector<int32_t> Pass(const std::vector<int32_t>& hints, IDList& idList, int32_t focusType = kFocusPassive)
    {
        std::vector<int32_t> ids;
        state.BeginOnGUI(idList);
        for (int32_t hint : hints)
            ids.push_back(GUIUtility::GetControlID(state, hint, focusType));
        state.EndOnGUI();
        return ids;
    }

    GUISharedState shared;
    GUIState state;
    IDList list;
};

TEST_F(GUIStateFixture, ControlIDsAreStableAcrossPasses)
{
    const std::vector<int32_t> first = Pass({10, 20, 30}, list);
    EXPECT_EQ(first, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Pass({10, 20, 30}, list), first);
    // A new hint in the middle: only its call gets a new ID.
    const std::vector<int32_t> inserted = Pass({10, 99, 20, 30}, list);
    EXPECT_EQ(inserted, (std::vector<int32_t>{1, 4, 2, 3}));
    // A hint seen only before the position of the search is not found again: a new ID.
    const std::vector<int32_t> repeated = Pass({30, 10}, list);
    EXPECT_EQ(repeated[0], 3);
    EXPECT_EQ(repeated[1], 5);
    // Outside OnGUI the shared counter hands out IDs.
    EXPECT_EQ(GUIUtility::GetControlID(state, 10, kFocusPassive), 6);
    EXPECT_EQ(shared.m_NextControlID, 7);
}

TEST_F(GUIStateFixture, AUsedEventGivesMinusOne)
{
    state.GetEvent().type = InputEvent::kUsed;
    EXPECT_EQ(Pass({10}, list), (std::vector<int32_t>{-1}));
    EXPECT_TRUE(list.m_Entries.empty());
}

struct FilterCase
{
    const char* name;
    int32_t type;
    bool enabled;
    bool insideClip;
    int32_t hot;      // the shared hot control
    int32_t keyboard; // the keyboard control
    int32_t id;       // the asking control
    int32_t expected;
};

TEST_F(GUIStateFixture, EventTypesAsControlsSeeThem)
{
    const FilterCase cases[] = {
        {"press inside", InputEvent::kMouseDown, true, true, 0, 0, 5, InputEvent::kMouseDown},
        {"press outside the clip", InputEvent::kMouseDown, true, false, 0, 0, 5, InputEvent::kIgnore},
        {"drag outside, no hot control", InputEvent::kMouseDrag, true, false, 0, 0, 5, InputEvent::kMouseDrag},
        {"drag outside reaches the hot control", InputEvent::kMouseDrag, true, false, 5, 0, 5, InputEvent::kMouseDrag},
        {"drag outside misses another", InputEvent::kMouseDrag, true, false, 5, 0, 6, InputEvent::kIgnore},
        {"key outside reaches the keyboard control", InputEvent::kKeyDown, true, false, 5, 6, 6, InputEvent::kKeyDown},
        {"key outside misses another", InputEvent::kKeyDown, true, false, 5, 6, 7, InputEvent::kIgnore},
        {"disabled key down", InputEvent::kKeyDown, false, true, 0, 0, 5, InputEvent::kIgnore},
        {"disabled key down with a hot control", InputEvent::kKeyDown, false, true, 5, 0, 5, InputEvent::kIgnore},
        {"disabled repaint", InputEvent::kRepaint, false, true, 0, 0, 5, InputEvent::kRepaint},
        {"disabled used", InputEvent::kUsed, false, true, 0, 0, 5, InputEvent::kUsed},
        {"repaint with a hot control", InputEvent::kRepaint, true, false, 5, 0, 6, InputEvent::kRepaint},
        {"types above 16 pass", 17, true, false, 0, 0, 5, 17},
    };
    for (const FilterCase& c : cases)
    {
        state.GetEvent().type = c.type;
        state.m_Enabled = c.enabled ? 1 : 0;
        state.m_Clip.m_MouseInsideClip = c.insideClip;
        shared.m_HotControl = c.hot;
        state.m_KeyboardControl = c.keyboard;
        EXPECT_EQ(Event::GetTypeForControl(state, state.GetEvent(), c.id), c.expected) << c.name;
    }
}

TEST_F(GUIStateFixture, NamedControls)
{
    EXPECT_EQ(state.GetNameOfFocusedControl(), "");
    state.BeginOnGUI(list);
    state.SetNextControlName("first");
    const int32_t id = GUIUtility::GetControlID(state, 10, kFocusKeyboard);
    // A passive control neither takes nor clears the pending name.
    state.SetNextControlName("ignored");
    GUIUtility::GetControlID(state, 11, kFocusPassive);
    state.EndOnGUI();
    state.FocusControl("first");
    EXPECT_EQ(state.m_KeyboardControl, id);
    EXPECT_EQ(state.GetNameOfFocusedControl(), "first");
    // Renaming the same control replaces its first name.
    list.BeginOnGUI();
    state.BeginOnGUI(list);
    state.SetNextControlName("second");
    GUIUtility::GetControlID(state, 10, kFocusKeyboard);
    state.EndOnGUI();
    EXPECT_EQ(state.GetNameOfFocusedControl(), "second");
    state.FocusControl("first");
    EXPECT_EQ(state.m_KeyboardControl, 0);
}

TEST_F(GUIStateFixture, TabNavigationAcrossListsAndInsideOne)
{
    IDList second;
    state.GetEvent().type = InputEvent::kKeyDown;
    const std::vector<int32_t> a = Pass({1, 2, 3}, list, kFocusKeyboard);
    const std::vector<int32_t> b = Pass({4, 5}, second, kFocusKeyboard);
    // The keyboard control is the first control of the second list.
    state.m_KeyboardControl = b[0];
    Pass({1, 2, 3}, list, kFocusKeyboard);
    Pass({4, 5}, second, kFocusKeyboard);
    IDList* both[] = {&list, &second};
    EXPECT_EQ(IDList::NextKeyboardControl(both, 2, false), a[2]); // shift-tab: the previous list's last
    EXPECT_EQ(IDList::NextKeyboardControl(both, 2, true), b[1]);
    // One list, focus on its first control: shift-tab wraps to its last.
    state.m_KeyboardControl = a[0];
    Pass({1, 2, 3}, list, kFocusKeyboard);
    IDList* one[] = {&list};
    EXPECT_EQ(IDList::NextKeyboardControl(one, 1, false), a[2]);
    EXPECT_EQ(IDList::NextKeyboardControl(one, 1, true), a[1]);
    // Nobody focusable: 0.
    IDList empty;
    IDList* none[] = {&empty};
    EXPECT_EQ(IDList::NextKeyboardControl(none, 1, true), 0);
}

TEST(GUIState, AStateHandedItsOwnEventKeepsIt)
{
    GUISharedState shared;
    GUIState state(3, &shared);
    InputEvent* own = state.m_Event;
    Event::SetNativeEvent(state, own);
    EXPECT_EQ(state.m_Event->displayIndex, 3); // still readable, not freed
    EXPECT_FALSE(state.m_OwnsEvent);
    delete own;
}

TEST(GUIState, TheCurrentStateFollowsTheStack)
{
    CreateGUIStates();
    EXPECT_EQ(GetGUIState().m_DisplayIndex, 0);
    PushGUIState(2);
    PushGUIState(5);
    EXPECT_EQ(GetGUIState().m_DisplayIndex, 5);
    PopGUIState();
    EXPECT_EQ(GetGUIState().m_DisplayIndex, 2);
    PopGUIState();
    EXPECT_EQ(GetGUIState().m_DisplayIndex, 0);
    EXPECT_EQ(&GetGUIStateForDisplay(4).m_Shared[0], &GetGUISharedState());
    DestroyGUIStates();
}

TEST(IntKeyedNameList, RenamingMovesTheEntry)
{
    IntKeyedNameList names;
    names.Set("alpha", 10, -1);
    names.Set("beta", 11, 3);
    EXPECT_EQ(names.GetName(10), "alpha");
    names.Set("zeta", 10, 4);
    EXPECT_EQ(names.GetName(10), "zeta");
    EXPECT_EQ(names.Find("alpha"), nullptr);
    ASSERT_NE(names.Find("zeta"), nullptr);
    EXPECT_EQ(names.Find("zeta")->windowID, 4);
    EXPECT_EQ(names.GetName(99), "");
    EXPECT_EQ(names.Size(), 2u);
}
} // namespace
