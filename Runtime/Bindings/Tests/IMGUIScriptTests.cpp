// A script behaviour's OnGUI through the GUI module end to end: the manager's passes call it,
// the script's controls see the events through the bindings, and clicks, toggles and toolbar
// choices come back; the GUI's errors outside OnGUI and after an exception.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/IMGUIHooks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUITargetAttribute.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace IMGUITest
{
using namespace QuellinEngine;

// A small panel: a box, a label, a button counting clicks, a toggle, a three-way toolbar, and on
// request an exception halfway through.
class Panel : public CodeBehaviour
{
    SCRIPT_CLASS(Panel, CodeBehaviour);

public:
    int32_t clicks;
    bool sonar;
    int32_t speed;
    int32_t passes;
    bool fail;

    void OnGUI()
    {
        ++passes;
        GUI::Box(Rect(0, 0, 300, 200), "Fleet"_s);
        GUI::Label(Rect(10, 10, 200, 20), "Ready"_s);
        if (GUI::Button(Rect(10, 40, 100, 30), "Fire"_s))
            ++clicks;
        GUI::BeginGroup(Rect(0, 80, 300, 40));
        sonar = GUI::Toggle(Rect(10, 0, 120, 20), sonar, "Sonar"_s);
        GUI::EndGroup();
        if (fail)
        {
            GUI::BeginGroup(Rect(0, 0, 10, 10));
            scriptrt::Throw(System::InvalidOperationException::New("engine room flooded"_s));
        }
        auto names = scriptrt::Array<Ref<System::String>>::New(3);
        (*names)[0] = "Stop"_s;
        (*names)[1] = "Half"_s;
        (*names)[2] = "Full"_s;
        speed = GUI::Toolbar(Rect(10, 150, 240, 30), speed, names);
    }
};

// Automatic layout: a row of two fixed 50 x 20 rectangles with margins, then a flexible and a
// fixed rectangle in a column; what each pass handed out is kept. On request the repaint asks
// for one rectangle more than the layout pass recorded.
class Column : public CodeBehaviour
{
    SCRIPT_CLASS(Column, CodeBehaviour);

public:
    Rect first, second, flexible, last;
    bool askOneMore;

    void OnGUI()
    {
        Ref<GUIStyle> spaced = GUIStyle::New();
        spaced->get_margin()->set_left(2);
        spaced->get_margin()->set_right(3);
        Ref<GUIStyle> wide = GUIStyle::New();
        wide->get_margin()->set_left(5);
        wide->get_margin()->set_right(1);
        GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, true);
        const Rect a = GUILayoutUtility::GetRect(50.0f, 20.0f, spaced);
        const Rect b = GUILayoutUtility::GetRect(70.0f, 20.0f, wide);
        GUILayoutUtility::EndLayoutGroup();
        const Rect c = GUILayoutUtility::GetRect(10.0f, 10000.0f, 10.0f, 10.0f, GUIStyle::get_none());
        const Rect d = GUILayoutUtility::GetRect(40.0f, 30.0f, GUIStyle::get_none());
        if (askOneMore && QuellinEngine::Event::get_current()->get_type() == EventType::Repaint)
            GUILayoutUtility::GetRect(10.0f, 10.0f, GUIStyle::get_none());
        if (QuellinEngine::Event::get_current()->get_type() == EventType::Repaint)
            first = a, second = b, flexible = c, last = d;
    }
};

// OnGUI for display 1 alone.
class SecondScreen : public CodeBehaviour
{
    SCRIPT_CLASS(SecondScreen, CodeBehaviour);

public:
    int32_t calls;
    void OnGUI() { ++calls; }
};
} // namespace IMGUITest

SCRIPT_REFLECT(IMGUITest::SecondScreen, "IMGUITest", SCRIPT_FIELD(calls),
               SCRIPT_METHOD(OnGUI, SCRIPT_ATTR(QuellinEngine::GUITargetAttribute, 1)));
SCRIPT_REFLECT(IMGUITest::Column, "IMGUITest", SCRIPT_FIELD(first), SCRIPT_FIELD(second), SCRIPT_FIELD(flexible),
               SCRIPT_FIELD(last), SCRIPT_FIELD(askOneMore), SCRIPT_METHOD(OnGUI));
SCRIPT_REFLECT(IMGUITest::Panel, "IMGUITest", SCRIPT_FIELD(clicks), SCRIPT_FIELD(sonar), SCRIPT_FIELD(speed),
               SCRIPT_FIELD(passes), SCRIPT_FIELD(fail), SCRIPT_METHOD(OnGUI));

namespace
{
class IMGUIScript : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        panel = AddBehaviour<IMGUITest::Panel>("IMGUITest", "Panel");
        ASSERT_NE(panel, nullptr);
    }

    IMGUITest::Panel* panel = nullptr;
};

TEST_F(IMGUIScript, OnGUIRunsOncePerEventAndOncePerRepaint)
{
    // With automatic layout (the default) each pass is a layout call, then the event's call.
    GetGUIManager().Repaint(0);
    EXPECT_EQ(panel->passes, 2);
    InputEvent move(0);
    move.type = InputEvent::kMouseMove;
    GetGUIManager().Dispatch(move);
    EXPECT_EQ(panel->passes, 2); // moves never reach OnGUI
    Send(InputEvent::kMouseDown, 500, 500);
    EXPECT_EQ(panel->passes, 6);
    // Without it, one call per pass.
    panel->set_useGUILayout(false);
    GetGUIManager().Repaint(0);
    EXPECT_EQ(panel->passes, 7);
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
}

TEST_F(IMGUIScript, AClickOnTheButtonCountsOnce)
{
    EXPECT_TRUE(Send(InputEvent::kMouseDown, 50, 50));
    EXPECT_TRUE(Send(InputEvent::kMouseUp, 50, 50));
    EXPECT_EQ(panel->clicks, 1);
    // Press inside, release outside: no click, the release still used.
    Send(InputEvent::kMouseDown, 50, 50);
    EXPECT_TRUE(Send(InputEvent::kMouseUp, 250, 50));
    EXPECT_EQ(panel->clicks, 1);
    // Nothing under the pointer: unused.
    EXPECT_FALSE(Send(InputEvent::kMouseDown, 500, 500));
}

TEST_F(IMGUIScript, TheToggleInsideAGroupAndTheToolbar)
{
    Click(20, 90); // the group starts at y 80: the toggle's local (10, 10)
    EXPECT_TRUE(panel->sonar);
    Click(20, 90);
    EXPECT_FALSE(panel->sonar);
    Click(200, 160); // the third of three 80-wide cells
    EXPECT_EQ(panel->speed, 2);
    // Pressed on the first, released below the toolbar: the nearest element wins.
    Send(InputEvent::kMouseDown, 20, 160);
    Send(InputEvent::kMouseUp, 100, 195);
    EXPECT_EQ(panel->speed, 1);
}

TEST_F(IMGUIScript, AnExceptionInOnGUIIsLoggedOnceAndTheStateStartsClean)
{
    panel->fail = true;
    {
        LogRecorder log;
        panel->set_useGUILayout(false);
        GetGUIManager().Repaint(0);
        EXPECT_EQ(log.Count("engine room flooded"), 1u);
        EXPECT_EQ(log.Count("GUIClip"), 0u); // no balance complaint for the group left open
    }
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
    panel->fail = false;
    Click(50, 50);
    EXPECT_EQ(panel->clicks, 1);
}

TEST_F(IMGUIScript, ControlsOutsideOnGUIRaiseTheArgumentError)
{
    const std::string raised = RaisedBy([] { QuellinEngine::GUI::Label(QuellinEngine::Rect(0, 0, 10, 10), "x"_s); });
    EXPECT_NE(raised.find("ArgumentException"), std::string::npos) << raised;
    EXPECT_NE(raised.find("inside OnGUI"), std::string::npos) << raised;
}
} // namespace

namespace
{
using QuellinEngine::Event;
using scriptrt::Ref;

struct KeyCase
{
    const char* key;
    int32_t keyCode;
    int32_t character;
    int32_t modifiers;
};

TEST(EventScript, KeyboardEventsFromNames)
{
    const KeyCase cases[] = {
        {"#a", 97, 0, 1},          // shift + a: no character with a modifier
        {"a", 97, 97, 0},          // a alone types it
        {"A", 97, 97, 0},          // lower-cased
        {"[enter]", 271, 10, 0},   // keypad enter, modifiers untouched
        {"^f5", 286, 0, 2 | 64},   // control + F5: a function key
        {"%return", 13, 10, 8},    // return clears the function-key bit
        {"page down", 281, 0, 64}, //
        {"Escape", 27, 0, 0},      // key code only
        {"LeftArrow", 276, 0, 0},  // a key-code name
    };
    for (const KeyCase& c : cases)
    {
        Ref<Event> e = Event::KeyboardEvent(System::String::FromUTF8(c.key));
        EXPECT_EQ(e->get_rawType(), 4) << c.key;
        EXPECT_EQ(e->get_keyCode(), c.keyCode) << c.key;
        EXPECT_EQ(static_cast<int32_t>(e->get_character()), c.character) << c.key;
        EXPECT_EQ(e->get_modifiers(), c.modifiers) << c.key;
    }
    LogRecorder log;
    Ref<Event> unknown = Event::KeyboardEvent("warp drive"_s);
    EXPECT_EQ(unknown->get_keyCode(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "warp drive"), 1u);
}

TEST(EventScript, EqualityUseAndTheNativeRecord)
{
    // Pointer events compare by the type controls see: the pointer counts as inside the clip.
    GetGUIStateForDisplay(0).m_Clip.m_MouseInsideClip = true;
    Ref<Event> a = Event::New(0), b = Event::New(0);
    a->set_type(0);
    b->set_type(0);
    a->set_mousePosition(QuellinEngine::Vector2(3, 4));
    b->set_mousePosition(QuellinEngine::Vector2(3, 4));
    a->set_modifiers(32); // caps lock is ignored
    EXPECT_TRUE(a->Equals(b));
    b->set_mousePosition(QuellinEngine::Vector2(3, 5));
    EXPECT_FALSE(a->Equals(b));
    a->set_type(7);
    b->set_type(7);
    EXPECT_FALSE(a->Equals(b)); // repaints are equal only to themselves
    EXPECT_TRUE(a->Equals(a));
    {
        LogRecorder log;
        a->Use();
        EXPECT_EQ(log.Count(kLogTypeWarning, "Repaint"), 1u);
        EXPECT_EQ(a->get_rawType(), 12);
    }
    // After the clean-up the record is gone: calls raise instead of reading freed memory.
    b->Cleanup();
    EXPECT_NE(RaisedBy([&] { b->get_rawType(); }).find("GetRef"), std::string::npos);
}
} // namespace

namespace
{
TEST_F(IMGUIScript, AutomaticLayoutPlacesRowsAndColumns)
{
    panel->set_enabled(false);
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "IMGUITest", "Column");
    ASSERT_NE(klass, nullptr);
    auto* column =
        reinterpret_cast<IMGUITest::Column*>(AddComponentFromScript(*object, ScriptingClassGetTypeObject(klass)));
    ASSERT_NE(column, nullptr);
    GetGUIManager().Repaint(0);
    // The row: 50 then the larger facing margin (max(3, 5)) then 70; the row passes its children's
    // outer margins on, so the first starts at its own left margin.
    EXPECT_EQ(column->first.get_x(), 2.0f);
    EXPECT_EQ(column->first.get_width(), 50.0f);
    EXPECT_EQ(column->second.get_x(), 57.0f);
    EXPECT_EQ(column->second.get_width(), 70.0f);
    EXPECT_EQ(column->first.get_y(), 0.0f);
    // The column: the row, the flexible rectangle and the fixed one below each other.
    EXPECT_EQ(column->flexible.get_y(), 20.0f);
    EXPECT_EQ(column->last.get_y(), 30.0f);
    EXPECT_EQ(column->last.get_height(), 30.0f);
    // A repaint asking for one more rectangle than the layout pass recorded fails with the
    // argument error (reported as the call's exception).
    column->askOneMore = true;
    LogRecorder log;
    GetGUIManager().Repaint(0);
    EXPECT_EQ(log.Count("ArgumentException"), 1u);
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
}
} // namespace

namespace
{
using QuellinEngine::GUILayoutEntry;
using QuellinEngine::GUILayoutGroup;
using QuellinEngine::GUILayoutOption;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::GUIStyle;

Ref<GUIStyle> Margins(int32_t left, int32_t right)
{
    Ref<GUIStyle> style = GUIStyle::New();
    style->get_margin()->set_left(left);
    style->get_margin()->set_right(right);
    style->set_stretchWidth(false);
    return style;
}

Ref<GUILayoutGroup> Group(bool vertical)
{
    Ref<GUILayoutGroup> group = GUILayoutGroup::New();
    group->isVertical = vertical;
    return group;
}

TEST(GUILayoutGroup, WidthsOfRowsAndColumns)
{
    // A (50, margins 2 and 3) and B (70, margins 5 and 1), no style, no spacing.
    for (const bool vertical : {false, true})
    {
        Ref<GUILayoutGroup> group = Group(vertical);
        group->Add(GUILayoutEntry::New(50.0f, 50.0f, 10.0f, 10.0f, Margins(2, 3)));
        group->Add(GUILayoutEntry::New(70.0f, 70.0f, 10.0f, 10.0f, Margins(5, 1)));
        group->CalcWidth();
        if (!vertical)
        {
            EXPECT_EQ(group->childMinWidth, 125.0f); // 50 + 70 + max(3, 5)
            EXPECT_EQ(group->get_margin()->get_left(), 2);
            EXPECT_EQ(group->get_margin()->get_right(), 1);
            EXPECT_EQ(group->minWidth, 125.0f);
        }
        else
            EXPECT_EQ(group->childMinWidth, 73.0f); // max(55, 76) - (min(2, 5) + min(3, 1))
    }
    // An empty group measures as its style's padding and keeps its stretch weights.
    Ref<GUIStyle> padded = GUIStyle::New();
    padded->get_padding()->set_left(4);
    padded->get_padding()->set_right(6);
    padded->set_fixedWidth(300);
    Ref<GUILayoutGroup> empty = Group(true);
    empty->set_style(padded);
    const int32_t stretch = empty->stretchWidth;
    empty->CalcWidth();
    EXPECT_EQ(empty->minWidth, 10.0f);
    EXPECT_EQ(empty->maxWidth, 10.0f);
    EXPECT_EQ(empty->stretchWidth, stretch);
}

TEST(GUILayoutGroup, AFlexibleSpaceTakesAlmostAllTheExtraWidth)
{
    Ref<GUILayoutGroup> row = Group(false);
    Ref<GUIStyle> fixed = Margins(0, 0);
    Ref<GUIStyle> stretchable = Margins(0, 0);
    stretchable->set_stretchWidth(true);
    Ref<GUILayoutEntry> a = GUILayoutEntry::New(40.0f, 40.0f, 10.0f, 10.0f, fixed);
    Ref<GUILayoutEntry> b = GUILayoutEntry::New(40.0f, 40.0f, 10.0f, 10.0f, stretchable);
    Ref<GUILayoutEntry> space = GUILayoutEntry::New(0.0f, 0.0f, 0.0f, 0.0f, GUILayoutUtility::get_spaceStyle());
    space->stretchWidth = 10000;
    row->Add(a);
    row->Add(b);
    row->Add(space);
    row->CalcWidth();
    row->SetHorizontal(0, 200);
    EXPECT_EQ(a->rect.get_width(), 40.0f);
    // 120 extra over weights 1 + 10000: b gets 120/10001 (rounded away), the space the rest.
    EXPECT_EQ(b->rect.get_width(), 40.0f);
    EXPECT_EQ(space->rect.get_x(), 80.0f);
    EXPECT_EQ(space->rect.get_width(), 120.0f);
}

TEST(GUILayoutGroup, OptionsAndRounding)
{
    auto options = scriptrt::Array<Ref<GUILayoutOption>>::New(2);
    (*options)[0] = GUILayoutOption::New(GUILayoutOption::minWidth, 50.0f);
    (*options)[1] = GUILayoutOption::New(GUILayoutOption::maxWidth, 20.0f);
    Ref<GUILayoutEntry> entry = GUILayoutEntry::New(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none(), options);
    EXPECT_EQ(entry->minWidth, 20.0f);
    EXPECT_EQ(entry->maxWidth, 20.0f);
    EXPECT_EQ(entry->stretchWidth, 0);
    // Positions round half to even.
    EXPECT_EQ(GUILayoutUtility::RoundToEven(10.5f), 10.0f);
    EXPECT_EQ(GUILayoutUtility::RoundToEven(11.5f), 12.0f);
    EXPECT_EQ(GUILayoutUtility::RoundToEven(-2.5f), -2.0f);
}

TEST(GUIUtilityScript, StateObjectsAndThePivotRotation)
{
    Ref<System::Type> style(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<GUIStyle>()));
    Ref<System::Type> option(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<QuellinEngine::GUIContent>()));
    Ref<System::Object> first = QuellinEngine::GUIUtility::GetStateObject(style, 42);
    EXPECT_EQ(QuellinEngine::GUIUtility::GetStateObject(style, 42).object(), first.object());
    // Another type for the same control replaces the object.
    Ref<System::Object> replaced = QuellinEngine::GUIUtility::GetStateObject(option, 42);
    EXPECT_NE(replaced.object(), first.object());
    EXPECT_EQ(replaced->GetType().object(), option.object());

    // 90 degrees about (100, 100) takes (200, 100) to (100, 200), inside a pass of its own.
    GUIState& state = GetGUIStateForDisplay(0);
    IDList list;
    state.GetEvent().type = InputEvent::kLayout;
    state.BeginOnGUI(list);
    GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
    QuellinEngine::GUIUtility::RotateAroundPivot(90, QuellinEngine::Vector2(100, 100));
    const Vector2f p = GUIClip::Unclip_Vector2(state.m_Clip, Vector2f(200, 100));
    GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
    state.EndOnGUI();
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 200.0f, 1e-3f);
}
} // namespace

namespace
{
TEST_F(IMGUIScript, TheTargetAttributeChoosesTheDisplays)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "IMGUITest", "SecondScreen");
    ASSERT_NE(klass, nullptr);
    auto* second =
        reinterpret_cast<IMGUITest::SecondScreen*>(AddComponentFromScript(*object, ScriptingClassGetTypeObject(klass)));
    ASSERT_NE(second, nullptr);
    GetGUIManager().Repaint(0);
    EXPECT_EQ(second->calls, 0);
    GetGUIManager().Repaint(1);
    EXPECT_EQ(second->calls, 2); // its layout call and its repaint
    // The panel without the attribute draws on display 0 only.
    const int32_t before = panel->passes;
    GetGUIManager().Repaint(1);
    EXPECT_EQ(panel->passes, before);
    Ref<System::Type> panelType(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<IMGUITest::Panel>()));
    EXPECT_EQ(QuellinEngine::GUITargetAttribute::GetGUITargetAttrValue(panelType, "OnGUI"_s), -1);
    EXPECT_EQ(QuellinEngine::GUITargetAttribute::GetGUITargetAttrValue(panelType, "NoSuchMethod"_s), -1);
}
} // namespace
