// QuellinEngine.Input from script over the input manager: keys by code and name, frames of
// presses and releases, mouse buttons and position, axes, typed text, composition, and input
// that is not a key, an axis or a button.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/TimeManager.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/KeyCode.h"
#include "scriptrt/Class.h"
#include "scriptrt/Enum.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::IMECompositionMode;
using QuellinEngine::Input;
using QuellinEngine::KeyCode;
using QuellinEngine::Vector2;
using scriptrt::Ref;

Ref<System::String> S(const std::u16string& text)
{
    return System::String::FromUTF16(text);
}
Ref<System::String> S(const char* text)
{
    return System::String::FromUTF8(text);
}

const char kInvalidKeyCode[] = "System.ArgumentException: Invalid KeyCode enum.";
const char kInvalidMouseButton[] = "System.ArgumentException: Invalid mouse button index.";

// An input manager with the default axes and a time manager on a virtual clock, in their slots.
class ScriptInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMonotonicClock(&clock);
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        input->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override
    {
        Object::Destroy(input);
        Object::Destroy(time);
        SetMonotonicClock(nullptr);
    }
    // One frame as the player loop runs it: time, then the axes; EndFrame clears what belongs to
    // the frame.
    void Frame(double seconds)
    {
        clock.advanceBy(plat::Clock::secondsToTicks(seconds));
        time->Update();
        input->ProcessInput();
    }

    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
};

TEST_F(ScriptInput, KeyCodesOutsideTheTableRaiseAndNoneIsFalse)
{
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::None));
    for (int32_t code : {570, -1, INT_MIN, INT_MAX})
    {
        EXPECT_EQ(kInvalidKeyCode, RaisedBy([&] { Input::GetKey(KeyCode(code)); })) << code;
        EXPECT_EQ(kInvalidKeyCode, RaisedBy([&] { Input::GetKeyDown(KeyCode(code)); })) << code;
        EXPECT_EQ(kInvalidKeyCode, RaisedBy([&] { Input::GetKeyUp(KeyCode(code)); })) << code;
    }
    EXPECT_FALSE(Input::GetKey(KeyCode(569)));
}

TEST_F(ScriptInput, UnknownKeyNamesRaiseWithTheName)
{
    const struct
    {
        std::u16string name;
        std::string message;
    } cases[] = {
        {u"", "Input Key named:  is unknown"},
        {u"nokey", "Input Key named: nokey is unknown"},
        {u"Space", "Input Key named: Space is unknown"}, // names are case-sensitive
        // A zero inside the name: its text before the zero ("a") is a key, the name is not.
        {std::u16string(u"a\0b", 3), "Input Key named: a is unknown"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ("System.ArgumentException: " + c.message, RaisedBy([&] { Input::GetKey(S(c.name)); }));
        EXPECT_EQ("System.ArgumentException: " + c.message, RaisedBy([&] { Input::GetKeyDown(S(c.name)); }));
    }
    EXPECT_EQ("System.ArgumentException: Input Key named:  is unknown", RaisedBy([&] { Input::GetKey(nullptr); }));
    // An unpaired surrogate and a name of 100 KB name no key either; the message starts with the
    // name (a long one is cut at the message's length limit).
    const std::string prefix = "System.ArgumentException: Input Key named: ";
    const std::string huge(100 * 1024, 'k');
    for (const Ref<System::String>& name : {S(u"\xD800"), S(u"a\xDC00"), S(huge.c_str())})
    {
        const std::string message = RaisedBy([&] { Input::GetKey(name); });
        EXPECT_EQ(0u, message.rfind(prefix, 0)) << message.substr(0, 80);
        EXPECT_GT(message.size(), prefix.size() + 2);
    }
    const std::string hugeMessage = RaisedBy([&] { Input::GetKey(S(huge.c_str())); });
    EXPECT_EQ(std::string(200, 'k'), hugeMessage.substr(prefix.size(), 200));
}

TEST_F(ScriptInput, AKeyIsHeldFromItsDownFrameToItsUpFrameByCodeAndByName)
{
    struct Expect
    {
        bool held, down, up;
    };
    const struct
    {
        int change; // 1 goes down, -1 goes up, 0 nothing before the frame
        Expect expect;
    } frames[] = {
        {0, {false, false, false}}, {1, {true, true, false}},   {0, {true, false, false}},
        {0, {true, false, false}},  {-1, {false, false, true}}, {0, {false, false, false}},
    };
    int index = 0;
    for (const auto& f : frames)
    {
        if (f.change != 0)
            input->SetKeyState(StringToKey("space"), f.change > 0);
        Frame(1.0 / 30.0);
        EXPECT_EQ(f.expect.held, Input::GetKey(KeyCode::Space)) << index;
        EXPECT_EQ(f.expect.down, Input::GetKeyDown(KeyCode::Space)) << index;
        EXPECT_EQ(f.expect.up, Input::GetKeyUp(KeyCode::Space)) << index;
        EXPECT_EQ(f.expect.held, Input::GetKey(S("space"))) << index;
        EXPECT_EQ(f.expect.down, Input::GetKeyDown(S("space"))) << index;
        input->EndFrame();
        ++index;
    }
}

TEST_F(ScriptInput, MouseButtonsAreKeys323To329)
{
    for (int32_t button : {7, -1, INT_MIN})
    {
        EXPECT_EQ(kInvalidMouseButton, RaisedBy([&] { Input::GetMouseButton(button); })) << button;
        EXPECT_EQ(kInvalidMouseButton, RaisedBy([&] { Input::GetMouseButtonDown(button); })) << button;
        EXPECT_EQ(kInvalidMouseButton, RaisedBy([&] { Input::GetMouseButtonUp(button); })) << button;
    }
    input->SetKeyState(323, true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    input->EndFrame();
    input->SetKeyState(323, false);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    input->SetKeyState(329, true);
    EXPECT_TRUE(Input::GetMouseButton(6));
}

TEST_F(ScriptInput, MousePositionScrollAndPlatformFacts)
{
    input->SetMousePosition(Vector2f(120.5f, 33.25f));
    input->SetScrollDelta(Vector2f(0.0f, -2.0f));
    const QuellinEngine::Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(120.5f, position.x);
    EXPECT_EQ(33.25f, position.y);
    EXPECT_EQ(0.0f, position.z);
    EXPECT_EQ(-2.0f, Input::get_mouseScrollDelta().y);
    input->EndFrame();
    EXPECT_EQ(0.0f, Input::get_mouseScrollDelta().y) << "the scroll belongs to its frame";
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());
}

TEST_F(ScriptInput, HorizontalRampsAtTheManagersRateAndUnknownAxesReadZero)
{
    // The default "Horizontal" axis: sensitivity 3 per second towards the held key, snapping.
    Frame(1.0 / 30.0);
    input->SetKeyState(StringToKey("right"), true);
    float expected = 0.0f;
    for (int frame = 0; frame < 12; ++frame)
    {
        Frame(1.0 / 30.0);
        expected = std::min(1.0f, expected + 3.0f * time->GetDeltaTime());
        EXPECT_FLOAT_EQ(expected, Input::GetAxis(S("Horizontal"))) << frame;
        EXPECT_EQ(1.0f, Input::GetAxisRaw(S("Horizontal")));
        input->EndFrame();
    }
    EXPECT_EQ(1.0f, Input::GetAxis(S("Horizontal")));
    for (const char* name : {"", "Horizontalx", "horizontal"})
    {
        EXPECT_EQ(0.0f, Input::GetAxis(S(name))) << name;
        EXPECT_EQ(0.0f, Input::GetAxisRaw(S(name))) << name;
        EXPECT_FALSE(Input::GetButton(S(name))) << name;
        EXPECT_FALSE(Input::GetButtonDown(S(name))) << name;
    }
    EXPECT_EQ(0.0f, Input::GetAxis(S(std::u16string(u"Horizontal\0x", 12))));
    EXPECT_EQ(0.0f, Input::GetAxis(nullptr));
    EXPECT_FALSE(Input::GetButton(S(std::string(100 * 1024, 'F').c_str())));
}

TEST_F(ScriptInput, ButtonsFollowTheirAxesKeys)
{
    input->SetKeyState(StringToKey("left ctrl"), true); // "Fire1"
    EXPECT_TRUE(Input::GetButton(S("Fire1")));
    EXPECT_TRUE(Input::GetButtonDown(S("Fire1")));
    input->EndFrame();
    EXPECT_TRUE(Input::GetButton(S("Fire1")));
    EXPECT_FALSE(Input::GetButtonDown(S("Fire1")));
}

// Names are kept converted per string object; a string whose units change in place, or another
// string at a reused address, must read by what it holds now.
TEST_F(ScriptInput, AStringNamesWhatItHoldsAtEachQuery)
{
    input->SetKeyState(StringToKey("left ctrl"), true); // "Fire1"
    input->SetKeyState(StringToKey("right"), true);     // "Horizontal"
    Ref<System::String> name = S("Fire1");
    ASSERT_TRUE(Input::GetButton(name));
    struct Case
    {
        std::u16string units;
        bool pressed;
    };
    const Case cases[] = {
        {u"Fire2", false},      {u"Fire1", true}, {std::u16string(u"Fire\0", 5), false},
        {u"Fire\u00e9", false}, {u"Fire1", true},
    };
    for (const Case& c : cases)
    {
        std::copy(c.units.begin(), c.units.end(), name->MutableChars());
        EXPECT_EQ(c.pressed, Input::GetButton(name)) << std::string(c.units.begin(), c.units.end());
        EXPECT_EQ(c.pressed, Input::GetButtonDown(name));
    }
    // More strings in turn than any few kept names, each read right every time.
    Frame(1.0 / 30.0);
    ASSERT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
    scriptrt::vector<Ref<System::String>> names;
    for (int i = 0; i < 24; ++i)
        names.push_back(S(i % 3 == 0 ? "Horizontal" : i % 3 == 1 ? "Vertical" : "Horizontalx"));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(i % 3 == 0 ? 1.0f : 0.0f, Input::GetAxisRaw(names[i])) << i;
}

// A name asked for once is resolved once and kept with the string; every change of the axes
// after that (values, renames, more or fewer axes of the name, another manager in the slot) must
// show in the next answer for that same string object.
TEST_F(ScriptInput, AKeptAxisNameFollowsEveryChangeOfTheAxes)
{
    Ref<System::String> name = S("Steer");
    std::vector<InputAxis>& axes = input->GetAxes();
    axes[0].value = 0.5f; // "Horizontal"
    EXPECT_EQ(0.0f, Input::GetAxis(name));
    EXPECT_EQ(0.0f, Input::GetAxis(name)); // unknown names stay 0 on every query

    struct Step
    {
        const char* what;
        void (*change)(std::vector<InputAxis>& axes);
        float expected;
    };
    const Step steps[] = {
        {"rename Horizontal to Steer", [](std::vector<InputAxis>& a) { a[0].SetName("Steer"); }, 0.5f},
        {"a new value", [](std::vector<InputAxis>& a) { a[0].value = -0.25f; }, -0.25f},
        {"a second Steer of larger magnitude",
         [](std::vector<InputAxis>& a) {
             a.emplace_back("Steer");
             a.back().value = 0.75f;
         },
         0.75f},
        {"the first Steer removed", [](std::vector<InputAxis>& a) { a.erase(a.begin()); }, 0.75f},
        {"the list copied in place",
         [](std::vector<InputAxis>& a) {
             std::vector<InputAxis> copy = a;
             copy.back().value = 0.125f;
             a = copy;
         },
         0.125f},
        {"renamed away", [](std::vector<InputAxis>& a) { a.back().SetName("Steer2"); }, 0.0f},
        {"an axis before it renamed to Steer",
         [](std::vector<InputAxis>& a) {
             a[0].SetName("Steer");
             a[0].value = -1.0f;
         },
         -1.0f},
        {"every axis gone", [](std::vector<InputAxis>& a) { a.clear(); }, 0.0f},
    };
    for (const Step& step : steps)
    {
        step.change(axes);
        // Native code asking first brings the manager's lookup up to date before the kept name
        // is checked: the kept handle must still count as stale.
        EXPECT_EQ(step.expected, input->GetAxis("Steer")) << step.what;
        EXPECT_EQ(step.expected, Input::GetAxis(name)) << step.what;
        EXPECT_EQ(step.expected, Input::GetAxis(name)) << step.what << ", asked again";
    }

    // Another manager in the slot answers for itself, and the first answers again once it is back.
    axes.emplace_back("Steer");
    axes.back().value = 0.5f;
    ASSERT_EQ(0.5f, Input::GetAxis(name));
    auto* other =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    other->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kInputManager, other);
    EXPECT_EQ(0.0f, Input::GetAxis(name));
    other->GetAxes()[3].SetName("Steer");
    other->GetAxes()[3].value = 0.25f;
    EXPECT_EQ(0.25f, Input::GetAxis(name));
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    EXPECT_EQ(0.5f, Input::GetAxis(name));
    Object::Destroy(other);
}

TEST_F(ScriptInput, TypedTextBelongsToItsFrameAndCompositionRoundTrips)
{
    input->AppendInputString("h\xC3\xA9");
    input->AppendInputString("!");
    EXPECT_EQ(u"h\u00e9!", std::u16string(Input::get_inputString()->View()));
    input->EndFrame();
    EXPECT_EQ(u"", std::u16string(Input::get_inputString()->View()));

    EXPECT_EQ(IMECompositionMode::Auto, Input::get_imeCompositionMode());
    Input::set_imeCompositionMode(IMECompositionMode::On);
    EXPECT_EQ(IMECompositionMode::On, Input::get_imeCompositionMode());
    EXPECT_EQ(1, input->GetIMECompositionMode());
    Input::set_compositionCursorPos(Vector2(14.0f, -3.5f));
    EXPECT_EQ(14.0f, Input::get_compositionCursorPos().x);
    EXPECT_EQ(-3.5f, Input::get_compositionCursorPos().y);
    input->SetCompositionString(EngineString("\xE3\x81\x8B"));
    EXPECT_EQ(u"\u304b", std::u16string(Input::get_compositionString()->View()));
}

TEST(ScriptInputWithoutManager, QueriesAnswerNothingAndBadInputStillRaises)
{
    ASSERT_EQ(nullptr, GetInputManager());
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(S("space")));
    EXPECT_EQ(0.0f, Input::GetAxis(S("Horizontal")));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(u"", std::u16string(Input::get_inputString()->View()));
    Input::set_imeCompositionMode(IMECompositionMode::On);
    EXPECT_EQ(IMECompositionMode::Auto, Input::get_imeCompositionMode());
    EXPECT_EQ(kInvalidKeyCode, RaisedBy([] { Input::GetKey(KeyCode(570)); }));
    EXPECT_EQ(kInvalidMouseButton, RaisedBy([] { Input::GetMouseButton(7); }));
}

// The script enumeration against the input manager's key table: one member per named code.
TEST(KeyCodeEnumeration, MatchesTheInputManagersKeyTable)
{
    const scriptrt::ClassInfo* klass = ScriptClassOf(static_cast<KeyCode*>(nullptr));
    ASSERT_NE(nullptr, klass);
    std::vector<int64_t> values;
    for (const scriptrt::EnumValue& member : klass->enumValues)
        values.push_back(member.value);
    const std::set<int64_t> members(values.begin(), values.end());
    EXPECT_EQ(values.size(), members.size()) << "two members share a code";
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const bool named = code == 0 || KeyToString(code)[0] != '\0';
        EXPECT_EQ(named, members.count(code) == 1) << code << " '" << KeyToString(code) << "'";
    }
    for (int64_t value : values)
        EXPECT_TRUE(value >= 0 && value < kKeyCodeCount) << value;
    EXPECT_EQ(int32_t(KeyCode::Space), StringToKey("space"));
    EXPECT_EQ(int32_t(KeyCode::RightArrow), StringToKey("right"));
    EXPECT_EQ(int32_t(KeyCode::Mouse0), StringToKey("mouse 0"));
    EXPECT_EQ(int32_t(KeyCode::Joystick11Button19), StringToKey("joystick 11 button 19"));
}
} // namespace
