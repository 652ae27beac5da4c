// Touches and the on-screen keyboard on the script side. Their native sides come with the touch
// and keyboard layers; here each internal call is a fake that forwards to the running test's
// handler, registered once for the whole program (a stub keeps the function it first resolves).
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::Input;
using QuellinEngine::Rect;
using QuellinEngine::Touch;
using QuellinEngine::TouchScreenKeyboard;
using QuellinEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;
using QuellinEngine::TouchScreenKeyboardType;
using scriptrt::Ref;

// The native keyboard the fakes make: what the constructor call passed, and its state.
struct FakeKeyboard
{
    std::u16string text;
    std::u16string placeholder;
    uint32_t arguments[5];
    bool active = true;
    bool done = false;
    bool canceled = false;
};

// What a test's natives answer. The defaults behave as the natives do.
struct NativeHandler
{
    std::vector<std::array<uint8_t, 68>> touches;
    int touchCountReads = 0;
    std::vector<FakeKeyboard*> made;
    int destroyCalls = 0;
    bool destroyRaises = false;
    bool hideInput = false;

    virtual ~NativeHandler()
    {
        for (FakeKeyboard* keyboard : made)
            delete keyboard;
    }
};
NativeHandler* s_Handler = nullptr;

std::u16string Text(System::String* string)
{
    return string != nullptr ? std::u16string(string->View()) : std::u16string();
}

FakeKeyboard* KeyboardOf(TouchScreenKeyboard* self)
{
    return static_cast<FakeKeyboard*>(ScriptingObjectGetRecordPtr(reinterpret_cast<ScriptingObjectPtr>(self)));
}

// ---- The fakes ----------------------------------------------------------------------------------
int32_t Fake_get_touchCount()
{
    ++s_Handler->touchCountReads;
    return static_cast<int32_t>(s_Handler->touches.size());
}

void Fake_GetTouch(int32_t index, Touch* out)
{
    if (index < 0 || index >= static_cast<int32_t>(s_Handler->touches.size()))
        RaiseArgumentException("Index out of bounds.");
    std::memcpy(static_cast<void*>(out), s_Handler->touches[static_cast<size_t>(index)].data(), sizeof(Touch));
}

void Fake_Construct(TouchScreenKeyboard* self, TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                    System::String* text, System::String* placeholder)
{
    auto* keyboard = new FakeKeyboard();
    keyboard->text = Text(text);
    keyboard->placeholder = Text(placeholder);
    std::memcpy(keyboard->arguments, arguments, sizeof(keyboard->arguments));
    s_Handler->made.push_back(keyboard);
    ScriptingObjectSetRecordPtr(reinterpret_cast<ScriptingObjectPtr>(self), keyboard);
}

void Fake_Destroy(TouchScreenKeyboard* self)
{
    ++s_Handler->destroyCalls;
    if (s_Handler->destroyRaises)
        RaiseQuellinException("the keyboard could not be closed");
    // The handler frees the record at the test's end; the object forgets it now.
    ScriptingObjectSetRecordPtr(reinterpret_cast<ScriptingObjectPtr>(self), nullptr);
}

System::String* Fake_get_text(TouchScreenKeyboard* self)
{
    FakeKeyboard* keyboard = KeyboardOf(self);
    return System::String::FromUTF16(keyboard != nullptr ? keyboard->text : u"").get();
}

void Fake_set_text(TouchScreenKeyboard* self, System::String* value)
{
    if (FakeKeyboard* keyboard = KeyboardOf(self))
        keyboard->text = Text(value);
}

bool Fake_get_hideInput()
{
    return s_Handler->hideInput;
}

void Fake_set_hideInput(bool value)
{
    s_Handler->hideInput = value;
}

bool Fake_get_active(TouchScreenKeyboard* self)
{
    FakeKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->active;
}

void Fake_set_active(TouchScreenKeyboard* self, bool value)
{
    if (FakeKeyboard* keyboard = KeyboardOf(self))
        keyboard->active = value;
}

bool Fake_get_done(TouchScreenKeyboard* self)
{
    FakeKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->done;
}

bool Fake_get_wasCanceled(TouchScreenKeyboard* self)
{
    FakeKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->canceled;
}

int32_t Fake_get_targetDisplay(TouchScreenKeyboard*)
{
    return 0;
}

void Fake_set_targetDisplay(TouchScreenKeyboard*, int32_t)
{
}

void Fake_get_area(Rect* out)
{
    *out = Rect(0.0f, 0.0f, 320.0f, 216.0f);
}

bool Fake_get_visible()
{
    return !s_Handler->made.empty();
}

class ScriptSideFakes : public testing::Environment
{
public:
    void SetUp() override
    {
        using scriptrt::RegisterInternalCall;
        RegisterInternalCall("QuellinEngine.Input::get_touchCount", &Fake_get_touchCount);
        RegisterInternalCall("QuellinEngine.Input::INTERNAL_CALL_GetTouch", &Fake_GetTouch);
        const char* const k = "QuellinEngine.TouchScreenKeyboard::";
        auto name = [k](const char* method) { return std::string(k) + method; };
        RegisterInternalCall(name("TouchScreenKeyboard_InternalConstructorHelper").c_str(), &Fake_Construct);
        RegisterInternalCall(name("Destroy").c_str(), &Fake_Destroy);
        RegisterInternalCall(name("get_text").c_str(), &Fake_get_text);
        RegisterInternalCall(name("set_text").c_str(), &Fake_set_text);
        RegisterInternalCall(name("get_hideInput").c_str(), &Fake_get_hideInput);
        RegisterInternalCall(name("set_hideInput").c_str(), &Fake_set_hideInput);
        RegisterInternalCall(name("get_active").c_str(), &Fake_get_active);
        RegisterInternalCall(name("set_active").c_str(), &Fake_set_active);
        RegisterInternalCall(name("get_done").c_str(), &Fake_get_done);
        RegisterInternalCall(name("get_wasCanceled").c_str(), &Fake_get_wasCanceled);
        RegisterInternalCall(name("get_targetDisplay").c_str(), &Fake_get_targetDisplay);
        RegisterInternalCall(name("set_targetDisplay").c_str(), &Fake_set_targetDisplay);
        RegisterInternalCall(name("INTERNAL_get_area").c_str(), &Fake_get_area);
        RegisterInternalCall(name("get_visible").c_str(), &Fake_get_visible);
    }
};
testing::Environment* const s_Fakes = testing::AddGlobalTestEnvironment(new ScriptSideFakes);

Ref<System::String> S(const char* text)
{
    return System::String::FromUTF8(text);
}

std::string RaisedBy(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return e->_message ? e->_message->ToUTF8() : std::string("<none>");
    }
    return "";
}

// Each test's handler, in place while it runs.
class ScriptSide : public testing::Test
{
protected:
    void SetUp() override { s_Handler = &handler; }
    void TearDown() override { s_Handler = nullptr; }

    // A touch record whose every byte tells its touch and position.
    static std::array<uint8_t, 68> Record(uint8_t seed)
    {
        std::array<uint8_t, 68> bytes;
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(seed * 68 + i);
        return bytes;
    }

    NativeHandler handler;
};

TEST_F(ScriptSide, TouchesHoldGetTouchOfEveryIndexInOrder)
{
    handler.touches = {Record(1), Record(2), Record(3)};
    Ref<scriptrt::Array<Touch>> touches = Input::get_touches();
    EXPECT_EQ(1, handler.touchCountReads) << "the count is read once";
    ASSERT_EQ(3, touches->get_Length());
    for (int32_t i = 0; i < 3; ++i)
    {
        const Touch single = Input::GetTouch(i);
        EXPECT_EQ(0, std::memcmp(&single, &(*touches)[i], sizeof(Touch))) << i;
        EXPECT_EQ(0, std::memcmp(&single, handler.touches[static_cast<size_t>(i)].data(), sizeof(Touch))) << i;
    }
    EXPECT_EQ(3, Input::get_touchCount());
}

TEST_F(ScriptSide, WithoutTouchesTheArrayIsEmptyAndEveryIndexIsOutOfBounds)
{
    EXPECT_EQ(0, Input::get_touches()->get_Length());
    for (int32_t index : {0, -1, 1, INT_MIN, INT_MAX})
        EXPECT_EQ("Index out of bounds.", RaisedBy([&] { Input::GetTouch(index); })) << index;
    handler.touches = {Record(0)};
    EXPECT_EQ("Index out of bounds.", RaisedBy([&] { Input::GetTouch(1); }));
}

TEST_F(ScriptSide, TouchAccessorsReadTheirFields)
{
    std::array<uint8_t, 68> bytes{};
    const int32_t fingerId = 7, tapCount = 2, phase = 3, type = 2;
    const float position[2] = {10.5f, 20.25f}, raw[2] = {1.0f, 2.0f}, delta[2] = {-3.0f, 4.5f}, dt = 0.016f;
    std::memcpy(&bytes[0], &fingerId, 4);
    std::memcpy(&bytes[4], position, 8);
    std::memcpy(&bytes[12], raw, 8);
    std::memcpy(&bytes[20], delta, 8);
    std::memcpy(&bytes[28], &dt, 4);
    std::memcpy(&bytes[32], &tapCount, 4);
    std::memcpy(&bytes[36], &phase, 4);
    std::memcpy(&bytes[40], &type, 4);
    handler.touches = {bytes};
    const Touch touch = Input::GetTouch(0);
    EXPECT_EQ(7, touch.get_fingerId());
    EXPECT_EQ(10.5f, touch.get_position().x);
    EXPECT_EQ(20.25f, touch.get_position().y);
    EXPECT_EQ(-3.0f, touch.get_deltaPosition().x);
    EXPECT_EQ(4.5f, touch.get_deltaPosition().y);
    EXPECT_EQ(0.016f, touch.get_deltaTime());
    EXPECT_EQ(2, touch.get_tapCount());
    EXPECT_EQ(QuellinEngine::TouchPhase::Ended, touch.get_phase());
    EXPECT_EQ(QuellinEngine::TouchType::Stylus, touch.get_type());
}

TEST_F(ScriptSide, EachOpenOverloadPassesItsArgumentsAndTheDefaultsInRecordOrder)
{
    using Type = TouchScreenKeyboardType;
    using Open = Ref<TouchScreenKeyboard> (*)();
    const struct
    {
        Open open;
        uint32_t arguments[5];
        std::u16string placeholder;
    } cases[] = {
        {[] { return TouchScreenKeyboard::Open(S("t")); }, {0, 1, 0, 0, 0}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL); }, {3, 1, 0, 0, 0}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL, false); }, {3, 0, 0, 0, 0}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL, false, true); }, {3, 0, 1, 0, 0}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL, false, true, true); }, {3, 0, 1, 1, 0}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL, false, true, true, true); }, {3, 0, 1, 1, 1}, u""},
        {[] { return TouchScreenKeyboard::Open(S("t"), Type::URL, true, false, true, false, S("name")); },
         {3, 1, 0, 1, 0},
         u"name"},
        // Codes the enumeration does not name pass through as they are.
        {[] { return TouchScreenKeyboard::Open(S("t"), Type(42)); }, {42, 1, 0, 0, 0}, u""},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        Ref<TouchScreenKeyboard> keyboard = c.open();
        ASSERT_EQ(static_cast<size_t>(index + 1), handler.made.size());
        const FakeKeyboard& made = *handler.made.back();
        EXPECT_EQ(0, std::memcmp(c.arguments, made.arguments, sizeof(c.arguments))) << index;
        EXPECT_EQ(c.placeholder, made.placeholder) << index;
        EXPECT_EQ(u"t", made.text) << index;
        EXPECT_EQ(made.text, std::u16string(keyboard->get_text()->View()));
        ++index;
    }
}

TEST(TouchScreenKeyboardDefaults, AreRecordedAsTheirTexts)
{
    const std::vector<std::string> texts(std::begin(TouchScreenKeyboard::kOpenDefaultArgumentTexts),
                                         std::end(TouchScreenKeyboard::kOpenDefaultArgumentTexts));
    EXPECT_EQ((std::vector<std::string>{"TouchScreenKeyboardType.Default", "true", "false", "false", "false", "\"\""}),
              texts);
}

TEST(TouchScreenKeyboardSupport, FollowsThePlatformCode)
{
    for (int32_t platform : {8, 11, 23, 26, 30, 31})
        EXPECT_TRUE(TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    for (int32_t platform : {18, 19, 20, 0, 1, 9, 10, 21, 22, 24, 25, 27, 32, -1, INT_MIN, INT_MAX})
        EXPECT_FALSE(TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported()) << "this player reports platform 8";
}

TEST_F(ScriptSide, AfterDestroyTheKeyboardIsEmptyAndInactiveAndIgnoresChanges)
{
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(S("draft"));
    keyboard->set_text(S("typed"));
    EXPECT_EQ(u"typed", std::u16string(keyboard->get_text()->View()));
    EXPECT_TRUE(keyboard->get_active());
    keyboard->Finalize();
    EXPECT_EQ(1, handler.destroyCalls);
    EXPECT_EQ(u"", std::u16string(keyboard->get_text()->View()));
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    keyboard->set_text(S("ignored"));
    keyboard->set_active(true);
    EXPECT_EQ(u"", std::u16string(keyboard->get_text()->View()));
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_EQ(u"typed", handler.made.back()->text) << "the gone keyboard kept its last text";
    EXPECT_EQ(0, keyboard->get_targetDisplay());
    keyboard->set_targetDisplay(2);
    EXPECT_EQ(0, keyboard->get_targetDisplay());
}

TEST_F(ScriptSide, TheFinaliserRunsDestroyAndLetsItsExceptionThrough)
{
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(S("x"));
    handler.destroyRaises = true;
    EXPECT_EQ("the keyboard could not be closed", RaisedBy([&] { keyboard->Finalize(); }));
    EXPECT_EQ(1, handler.destroyCalls);
}

TEST_F(ScriptSide, TextsOfAnySizeAndStaticStateReachTheNativeSide)
{
    const std::string huge(1 << 20, 'w');
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(S(huge.c_str()), TouchScreenKeyboardType::Default,
                                                                  true, true, false, false, S(huge.c_str()));
    EXPECT_EQ(huge.size(), handler.made.back()->text.size());
    EXPECT_EQ(huge.size(), handler.made.back()->placeholder.size());
    EXPECT_EQ(static_cast<int32_t>(huge.size()), keyboard->get_text()->get_Length());
    keyboard->set_text(nullptr);
    EXPECT_EQ(0, keyboard->get_text()->get_Length());
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(TouchScreenKeyboard::get_hideInput());
    EXPECT_TRUE(TouchScreenKeyboard::get_visible());
    EXPECT_EQ(216.0f, TouchScreenKeyboard::get_area().get_height());
}
} // namespace
