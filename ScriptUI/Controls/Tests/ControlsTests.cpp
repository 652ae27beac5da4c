// Button, Toggle and ToggleGroup, Slider and Scrollbar.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "ScriptUI/Controls/Toggle.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using QuellinEngine::EventSystems::NavigationDirection;
using QuellinEngine::EventSystems::PointerButton;

namespace
{
std::vector<std::string> g_Log;
const Color kPressed = Color32(200, 200, 200, 255);

// The screen point of a rect's local point (the tests' overlay canvas maps world to screen 1:1).
Vector2 ScreenOf(const Ref<RectTransform>& rect, Vector2 local)
{
    return RectTransformUtility::WorldToScreenPoint(nullptr, rect->TransformPoint(Vector3(local.x, local.y, 0)));
}

class ControlsTest : public ControlWorldTest
{
protected:
    void SetUp() override
    {
        ControlWorldTest::SetUp();
        g_Log.clear();
    }
    std::string Log()
    {
        std::string text;
        for (const std::string& e : g_Log)
            text += (text.empty() ? "" : " ") + e;
        return text;
    }
};

class ButtonTest : public ControlsTest
{
};
class ToggleTest : public ControlsTest
{
protected:
    Ref<Toggle> Member(const char* name, Ref<ToggleGroup> group, bool on)
    {
        Ref<Toggle> t = Control<Toggle>(name);
        t->set_isOn(on);
        t->set_group(group);
        t->get_onValueChanged()->AddListener(
            scriptrt::Lambda([name](bool v) { g_Log.push_back(std::string(name) + (v ? ":on" : ":off")); }));
        return t;
    }
    Ref<ToggleGroup> Group(const char* name = "Group")
    {
        return MakeRect(name, canvasTransform)->get_gameObject()->AddComponent<ToggleGroup>();
    }
};
using ToggleGroupTest = ToggleTest;

// A 200 × 20 track with a fill area and a handle area under it, as the default slider.
struct SliderParts
{
    Ref<RectTransform> fill, handle, fillArea, handleArea;
};

class SliderTest : public ControlsTest
{
protected:
    Ref<Slider> MakeSlider(SliderParts& parts, SliderDirection direction = SliderDirection::LeftToRight)
    {
        Ref<Slider> slider = Control<Slider>("Slider", 0, 0, 200, 20);
        Ref<Transform> own = slider->get_transform();
        parts.fillArea = MakeRect("Fill Area", own, 0, 0);
        parts.fillArea->set_anchorMin(Vector2(0, 0));
        parts.fillArea->set_anchorMax(Vector2(1, 1));
        parts.fill = MakeRect("Fill", parts.fillArea, 0, 0);
        parts.handleArea = MakeRect("Handle Slide Area", own, 0, 0);
        parts.handleArea->set_anchorMin(Vector2(0, 0));
        parts.handleArea->set_anchorMax(Vector2(1, 1));
        parts.handle = MakeRect("Handle", parts.handleArea, 20, 0);
        slider->set_direction(direction);
        slider->set_fillTransform(parts.fill);
        slider->set_handleTransform(parts.handle);
        slider->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](float v) { g_Log.push_back(std::to_string(v).substr(0, 4)); }));
        return slider;
    }
    Ref<EventSystems::PointerEventInfo> At(Vector2 screen, PointerButton button = PointerButton::Left)
    {
        Ref<EventSystems::PointerEventInfo> e = Pointer(button);
        e->set_position(screen);
        return e;
    }
};

class ScrollbarTest : public SliderTest
{
protected:
    Ref<Scrollbar> MakeBar(Ref<RectTransform>& handle, ScrollbarDirection direction = ScrollbarDirection::LeftToRight)
    {
        Ref<Scrollbar> bar = Control<Scrollbar>("Bar", 0, 0, 200, 20);
        Ref<RectTransform> area = MakeRect("Sliding Area", bar->get_transform(), 0, 0);
        area->set_anchorMin(Vector2(0, 0));
        area->set_anchorMax(Vector2(1, 1));
        handle = MakeRect("Handle", area, 0, 0);
        bar->set_direction(direction);
        bar->set_handleTransform(handle);
        bar->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](float v) { g_Log.push_back(std::to_string(v).substr(0, 4)); }));
        return bar;
    }
};
} // namespace

TEST_F(ButtonTest, ClicksFireForTheLeftButtonOnly)
{
    Ref<Button> button = Control<Button>("Fire");
    button->get_onClick()->AddListener(scriptrt::Lambda([]() { g_Log.push_back("click"); }));
    button->ReceivePointerClick(Pointer(PointerButton::Right));
    button->ReceivePointerClick(Pointer(PointerButton::Middle));
    EXPECT_EQ(Log(), "");
    button->ReceivePointerClick(Pointer());
    EXPECT_EQ(Log(), "click");
    button->set_interactable(false);
    button->ReceivePointerClick(Pointer());
    button->ReceiveSubmit(Plain());
    EXPECT_EQ(Log(), "click");
}

TEST_F(ButtonTest, SubmitShowsPressedForOneFadeThenTheCurrentState)
{
    Ref<Button> button = Control<Button>("Fire");
    button->get_onClick()->AddListener(scriptrt::Lambda([]() { g_Log.push_back("click"); }));
    Ref<RecordingGraphic> graphic = GraphicOf(button);
    button->ReceiveSubmit(Plain());
    EXPECT_EQ(Log(), "click");
    EXPECT_TRUE(graphic->Last().color == kPressed);
    EXPECT_FLOAT_EQ(graphic->Last().duration, 0.1f);
    // A second submit before the first fade ends: two routines, each ends on the current state.
    button->ReceiveSubmit(Plain());
    const size_t afterSubmits = graphic->Fades().size();
    world.Run(0.2);
    ASSERT_EQ(graphic->Fades().size(), afterSubmits + 2);
    EXPECT_TRUE(graphic->Fades()[afterSubmits].color == Color(1, 1, 1, 1));
    EXPECT_TRUE(graphic->Last().color == Color(1, 1, 1, 1));
    EXPECT_EQ(button->get_currentState(), InteractionState::Normal);
}

TEST_F(ButtonTest, AListenerDisablingTheButtonDuringSubmitSkipsThePressedLook)
{
    Ref<Button> button = Control<Button>("Fire");
    Button* raw = button.get();
    button->get_onClick()->AddListener(scriptrt::Lambda([raw]() {
        g_Log.push_back("click");
        raw->set_interactable(false);
    }));
    Ref<RecordingGraphic> graphic = GraphicOf(button);
    button->ReceiveSubmit(Plain());
    EXPECT_EQ(Log(), "click");
    const size_t fades = graphic->Fades().size();
    EXPECT_FALSE(graphic->Last().color == kPressed); // the disabled look, not pressed
    world.Run(0.2);
    EXPECT_EQ(graphic->Fades().size(), fades); // no routine ran
}

TEST_F(ToggleGroupTest, RadioOrderRefusalAndTurnAllOff)
{
    Ref<ToggleGroup> group = Group();
    Ref<Toggle> a = Member("a", group, true);
    Ref<Toggle> b = Member("b", group, false);
    Ref<Toggle> c = Member("c", group, false);
    b->set_isOn(true);
    // The old member's event comes before the new one's own.
    EXPECT_EQ(Log(), "a:off b:on");
    EXPECT_FALSE(a->get_isOn());
    g_Log.clear();
    b->set_isOn(true);
    EXPECT_EQ(Log(), ""); // the same value raises nothing
    b->set_isOn(false);
    EXPECT_TRUE(b->get_isOn()); // the only one on stays on
    EXPECT_EQ(Log(), "b:on");
    g_Log.clear();
    group->TurnAllOff();
    EXPECT_EQ(Log(), "b:off");
    EXPECT_FALSE(group->AnyMemberOn());
    EXPECT_FALSE(group->get_allowAllOff());
    group->set_allowAllOff(true);
    c->set_isOn(true);
    c->set_isOn(false);
    EXPECT_FALSE(c->get_isOn());
}

TEST_F(ToggleGroupTest, MembersOnIsReadAtIteration)
{
    Ref<ToggleGroup> group = Group();
    group->set_allowAllOff(true);
    Ref<Toggle> a = Member("a", group, false);
    Ref<Toggle> b = Member("b", group, false);
    Ref<System::Collections::IEnumerator> on = group->MembersOn();
    b->set_isOn(true); // after the sequence was made
    ASSERT_TRUE(on->MoveNext());
    EXPECT_EQ(on->get_Current().object(), static_cast<System::Object*>(b.get()));
    EXPECT_FALSE(on->MoveNext());
    EXPECT_EQ(group->get_members()->get_Count(), 2);
    a->set_enabled(false); // leaves the group's list, keeps its field
    EXPECT_EQ(group->get_members()->get_Count(), 1);
    EXPECT_EQ(a->get_group().get(), group.get());
}

TEST_F(ToggleGroupTest, RequireMemberNamesTheToggleAndTheGroup)
{
    Ref<ToggleGroup> group = Group("Difficulty");
    Ref<Toggle> stray = Control<Toggle>("Stray");
    try
    {
        group->RequireMember(stray);
        FAIL() << "no error";
    }
    catch (scriptrt::Catch<System::ArgumentException> e)
    {
        const std::string message = e->get_Message()->ToUTF8();
        EXPECT_NE(message.find("Stray"), std::string::npos) << message;
        EXPECT_NE(message.find("Difficulty"), std::string::npos) << message;
    }
}

TEST_F(ToggleTest, ClicksSubmitsAndGroups)
{
    Ref<Toggle> t = Member("t", nullptr, false);
    t->ReceivePointerClick(Pointer(PointerButton::Right));
    EXPECT_FALSE(t->get_isOn());
    t->ReceivePointerClick(Pointer());
    EXPECT_TRUE(t->get_isOn());
    t->ReceiveSubmit(Plain());
    EXPECT_FALSE(t->get_isOn());
    EXPECT_EQ(Log(), "t:on t:off");

    // Moving an on toggle from A to B: it leaves A, and B's other members turn off.
    Ref<ToggleGroup> groupA = Group("A");
    Ref<ToggleGroup> groupB = Group("B");
    Ref<Toggle> inB = Member("inB", groupB, true);
    t->set_isOn(true);
    t->set_group(groupA);
    g_Log.clear();
    t->set_group(groupB);
    EXPECT_EQ(groupA->get_members()->get_Count(), 0);
    EXPECT_EQ(groupB->get_members()->get_Count(), 2);
    EXPECT_FALSE(inB->get_isOn());
    EXPECT_TRUE(t->get_isOn());
    EXPECT_EQ(Log(), "inB:off");
}

TEST_F(ToggleTest, CheckGraphicFadesOrJumps)
{
    Ref<Toggle> t = Control<Toggle>("t");
    Ref<RecordingGraphic> check = Add<RecordingGraphic>("Check", t->get_transform(), 20, 20);
    t->set_checkGraphic(check);
    t->set_isOn(true);
    EXPECT_FLOAT_EQ(check->Last().color.a, 1.0f);
    EXPECT_FLOAT_EQ(check->Last().duration, 0.1f);
    t->set_effectMode(CheckEffectMode::None);
    t->set_isOn(false);
    EXPECT_FLOAT_EQ(check->Last().color.a, 0.0f);
    EXPECT_EQ(check->Last().duration, 0.0f);
}

TEST_F(SliderTest, RangeWholeNumbersAndClamping)
{
    SliderParts parts;
    Ref<Slider> slider = MakeSlider(parts);
    slider->set_minValue(-5);
    slider->set_maxValue(5);
    slider->set_wholeNumbersOnly(true);
    g_Log.clear();
    slider->set_value(2.5f);
    EXPECT_EQ(slider->get_value(), 2.0f);
    slider->set_value(3.5f);
    EXPECT_EQ(slider->get_value(), 4.0f);
    EXPECT_EQ(Log(), "2.00 4.00");
    EXPECT_EQ(slider->get_keyStep(), 1.0f);
    // A maximum below the value clamps it and raises the event.
    g_Log.clear();
    slider->set_maxValue(3);
    EXPECT_EQ(slider->get_value(), 3.0f);
    EXPECT_EQ(Log(), "3.00");
    // An equal range: normalized 0 and the fill collapses to its start edge.
    slider->set_minValue(3);
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f);
    EXPECT_EQ(parts.fill->get_anchorMax().x, 0.0f);
    EXPECT_EQ(parts.handle->get_anchorMin().x, 0.0f);
}

TEST_F(SliderTest, VisualsFollowTheDirection)
{
    struct Case
    {
        SliderDirection direction;
        Vector2 fillMin, fillMax, handle;
    };
    const Case cases[] = {
        {SliderDirection::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}},
        {SliderDirection::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}},
        {SliderDirection::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}},
        {SliderDirection::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.direction));
        SliderParts parts;
        Ref<Slider> slider = MakeSlider(parts, c.direction);
        slider->set_value(0.25f);
        EXPECT_EQ(parts.fill->get_anchorMin(), c.fillMin);
        EXPECT_EQ(parts.fill->get_anchorMax(), c.fillMax);
        const int axis = slider->get_axis();
        EXPECT_FLOAT_EQ(parts.handle->get_anchorMin().get_Item(axis), c.handle.get_Item(axis));
        EXPECT_FLOAT_EQ(parts.handle->get_anchorMax().get_Item(axis), c.handle.get_Item(axis));
        Object::DestroyImmediate(slider->get_gameObject());
    }
}

TEST_F(SliderTest, AFilledFillImageIsDrivenThroughItsAmount)
{
    SliderParts parts;
    Ref<Slider> slider = MakeSlider(parts);
    parts.fill->get_gameObject()->AddComponent<CanvasRenderer>();
    Ref<Image> image = parts.fill->get_gameObject()->AddComponent<Image>();
    image->set_type(ImageType::Filled);
    slider->set_fillTransform(nullptr);
    slider->set_fillTransform(parts.fill);
    slider->set_value(0.3f);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.3f);
    EXPECT_EQ(parts.fill->get_anchorMax(), Vector2(1, 1));
}

TEST_F(SliderTest, PressesAndDrags)
{
    SliderParts parts;
    Ref<Slider> slider = MakeSlider(parts, SliderDirection::RightToLeft);
    // A right press does nothing, not even a highlight.
    const size_t fades = GraphicOf(slider)->Fades().size();
    slider->ReceivePointerDown(At(ScreenOf(parts.handleArea, Vector2(-50, 0)), PointerButton::Right));
    EXPECT_EQ(slider->get_value(), 0.0f);
    EXPECT_EQ(GraphicOf(slider)->Fades().size(), fades);
    // Pressing beside the handle jumps to the pointer (right to left: a quarter from the left is 0.75).
    slider->ReceivePointerDown(At(ScreenOf(parts.handleArea, Vector2(-50, 0))));
    EXPECT_NEAR(slider->get_value(), 0.75f, 1e-5f);
    // Dragging to the far left gives the maximum.
    slider->ReceiveDrag(At(ScreenOf(parts.handleArea, Vector2(-400, 0))));
    EXPECT_EQ(slider->get_value(), 1.0f);
    slider->ReceivePointerUp(At(Vector2(0, 0)));

    // Pressing on the handle keeps the pointer's offset from the handle's pivot.
    slider->set_direction(SliderDirection::LeftToRight);
    slider->set_value(0.5f);
    slider->ReceivePointerDown(At(ScreenOf(parts.handle, Vector2(5, 0))));
    EXPECT_FLOAT_EQ(slider->get_value(), 0.5f);
    slider->ReceiveDrag(At(ScreenOf(parts.handleArea, Vector2(25, 0))));
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-5f);
}

TEST_F(SliderTest, MovesAlongTheAxisStepTheValue)
{
    SliderParts parts;
    Ref<Slider> slider = MakeSlider(parts);
    Control<Selectable>("Neighbour", 300, 0);
    g_Log.clear();
    slider->ReceiveMove(Move(NavigationDirection::Left)); // at the minimum: nothing
    EXPECT_EQ(Log(), "");
    slider->ReceiveMove(Move(NavigationDirection::Right));
    EXPECT_NEAR(slider->get_value(), 0.1f, 1e-6f);
    EXPECT_EQ(slider->FindNeighbourRight().object(), nullptr);
    system->SetSelectedGameObject(slider->get_gameObject());
    slider->ReceiveMove(Move(NavigationDirection::Up)); // across the axis: leaves (nothing above)
    EXPECT_EQ(Selected().get(), slider->get_gameObject().get());
}

TEST_F(ScrollbarTest, StepsAndTheirEvents)
{
    Ref<RectTransform> handle;
    Ref<Scrollbar> bar = MakeBar(handle);
    struct Case
    {
        float stored, reads;
    };
    bar->set_stepCount(5);
    for (const Case& c : {Case{0.3f, 0.25f}, Case{0.375f, 0.5f}, Case{0.125f, 0.0f}})
    {
        bar->set_value(c.stored);
        EXPECT_FLOAT_EQ(bar->get_value(), c.reads) << c.stored;
    }
    bar->set_value(0.25f);
    g_Log.clear();
    bar->set_value(0.3f); // stored, but reads 0.25 like before: nothing raised
    EXPECT_EQ(Log(), "");
    bar->set_value(0.3f); // the previous stored 0.3 differs from 0.25: raised
    EXPECT_EQ(Log(), "0.25");
    EXPECT_FLOAT_EQ(bar->get_keyStep(), 0.25f);
    bar->set_stepCount(1);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.3f);
    EXPECT_FLOAT_EQ(bar->get_keyStep(), 0.1f);
}

TEST_F(ScrollbarTest, HandleAnchorsFollowValueSizeAndDirection)
{
    Ref<RectTransform> handle;
    Ref<Scrollbar> bar = MakeBar(handle, ScrollbarDirection::TopToBottom);
    bar->set_size(0.2f);
    bar->set_value(0);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().y, 1.0f); // at the top
    EXPECT_FLOAT_EQ(handle->get_anchorMin().y, 0.8f);
    bar->set_value(1);
    EXPECT_NEAR(handle->get_anchorMin().y, 0.0f, 1e-6f);
    bar->set_size(3);
    EXPECT_EQ(bar->get_size(), 1.0f);
}

TEST_F(ScrollbarTest, DraggingAndSizeOne)
{
    Ref<RectTransform> handle;
    Ref<Scrollbar> bar = MakeBar(handle);
    bar->set_size(0.5f);
    Ref<RectTransform> area = scriptrt::As<RectTransform>(handle->get_parent());
    // Drag from the handle's centre to the track's right end.
    bar->ReceiveBeginDrag(At(ScreenOf(handle, Vector2(0, 0))));
    bar->ReceiveDrag(At(ScreenOf(area, Vector2(50, 0))));
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-5f);
    bar->ReceiveDrag(At(ScreenOf(area, Vector2(0, 0))));
    EXPECT_NEAR(bar->get_value(), 0.5f, 1e-5f);
    bar->set_size(1);
    g_Log.clear();
    bar->ReceiveDrag(At(ScreenOf(area, Vector2(-100, 0))));
    EXPECT_EQ(Log(), "");
}

TEST_F(ScrollbarTest, PagingWhilePressedUntilADragBegins)
{
    Ref<RectTransform> handle;
    Ref<Scrollbar> bar = MakeBar(handle);
    bar->set_size(0.2f);
    Ref<RectTransform> area = scriptrt::As<RectTransform>(handle->get_parent());
    Ref<EventSystems::PointerEventInfo> press = At(ScreenOf(area, Vector2(90, 0)));
    // A right press neither pages nor changes state.
    bar->ReceivePointerDown(At(ScreenOf(area, Vector2(90, 0)), PointerButton::Right));
    EXPECT_EQ(bar->get_value(), 0.0f);
    EXPECT_EQ(bar->get_currentState(), InteractionState::Normal);
    // The first page comes inside the press, then one a frame.
    bar->ReceivePointerDown(press);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.2f);
    world.Frame();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f);
    bar->ReceiveBeginDrag(press);
    world.Frame();
    world.Frame();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4f);
    bar->ReceivePointerUp(press);
}
} // namespace UITests
