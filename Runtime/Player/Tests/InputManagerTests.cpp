#include "Runtime/Player/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
InputManager* NewInputManager()
{
    return static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// An input manager in the table over a time manager whose frames take exactly `dt` seconds.
struct InputRig
{
    explicit InputRig(double dt = 0.1) : frameSeconds(dt)
    {
        time.Prime();
        input = NewInputManager();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
    }
    ~InputRig() { Object::Destroy(input); }

    // One frame: time moves, the axes update, the per-frame state is cleared afterwards.
    void Frame()
    {
        time.Frame(frameSeconds);
        input->ProcessInput();
    }
    void Key(const char* name, bool down) { input->SetKeyState(StringToKey(name), down); }

    TimeRig time;
    InputManager* input = nullptr;
    double frameSeconds;
};

// ---- Key table ------------------------------------------------------------------------------------

TEST(InputManager, EveryNamedKeyRoundTripsAndTheRestHaveNoName)
{
    int32_t named = 0;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const char* name = KeyToString(code);
        if (name[0] == '\0')
            continue;
        ++named;
        EXPECT_EQ(StringToKey(name), code) << name;
        EXPECT_STREQ(KeyToString(StringToKey(name)), name);
    }
    // 7 controls, 31 + 32 printable, delete, 96 world keys, 26 keypad to page down, 15 function
    // keys, 23 modifiers and system keys, 7 mouse buttons, 240 joystick buttons.
    EXPECT_EQ(named, 7 + 63 + 1 + 96 + 26 + 15 + 23 + 7 + 240);

    std::vector<int32_t> unnamed = {0, 1, 7, 10, 37, 128, 159, 297, 298, 299, 570, 571, -1, -570, 100000};
    for (int32_t code = 65; code <= 90; ++code)
        unnamed.push_back(code);
    for (int32_t code = 128; code <= 159; ++code)
        unnamed.push_back(code);
    for (int32_t code : unnamed)
        EXPECT_STREQ(KeyToString(code), "") << code;

    const struct
    {
        int32_t code;
        const char* name;
    } kSamples[] = {{8, "backspace"},
                    {32, "space"},
                    {33, "!"},
                    {48, "0"},
                    {97, "a"},
                    {91, "["},
                    {160, "world 0"},
                    {255, "world 95"},
                    {256, "[0]"},
                    {270, "[+]"},
                    {282, "f1"},
                    {296, "f15"},
                    {306, "left ctrl"},
                    {323, "mouse 0"},
                    {329, "mouse 6"},
                    {330, "joystick button 0"},
                    {349, "joystick button 19"},
                    {350, "joystick 1 button 0"},
                    {373, "joystick 2 button 3"},
                    {569, "joystick 11 button 19"}};
    for (const auto& sample : kSamples)
        EXPECT_STREQ(KeyToString(sample.code), sample.name) << sample.code;
}

TEST(InputManager, NamesWithoutAKeyAnswerZero)
{
    for (const char* name : {"", "A", "%", "Left Ctrl", "left  ctrl", "joystick 12 button 0", "joystick button 20",
                             "mouse 7", "world 96", "f16", "f0"})
        EXPECT_EQ(StringToKey(name), 0) << name;
    EXPECT_EQ(StringToKey(nullptr), 0);
}

TEST(InputManager, JoystickButtonNames)
{
    EXPECT_EQ(JoystickButtonName(0, 5), EngineString("joystick button 5"));
    EXPECT_EQ(JoystickButtonName(2, 3), EngineString("joystick 2 button 3"));
    EXPECT_EQ(JoystickButtonToKey(2, 3), 373);
    EXPECT_EQ(JoystickButtonToKey(0, 0), 330);
    EXPECT_EQ(JoystickButtonToKey(11, 19), 569);
    EXPECT_EQ(JoystickButtonToKey(12, 0), 0); // beyond the table: no key
    EXPECT_EQ(JoystickButtonToKey(-1, 2), 0);
}

TEST(InputManager, TheNameMapIsBuiltByTheClassInitialisationOnce)
{
    // The engine start-up initialised the class: the map is there without asking.
    EXPECT_EQ(StringToKey("left ctrl"), 306);
    InputManager::CleanupKeyNameMap();
    EXPECT_EQ(StringToKey("left ctrl"), 0);
    EXPECT_STREQ(KeyToString(306), "left ctrl"); // the table itself is fixed data
    InputManager::InitializeKeyNameMap();
    InputManager::InitializeKeyNameMap(); // a second initialisation keeps the first map
    EXPECT_EQ(StringToKey("left ctrl"), 306);
}

// ---- Default axes -------------------------------------------------------------------------------

// Every stored field of an axis, as one line.
std::string Describe(const InputAxis& axis)
{
    std::ostringstream out;
    out << axis.GetName().c_str() << " | " << axis.descriptiveName.c_str() << " | "
        << axis.descriptiveNegativeName.c_str() << " | " << KeyToString(axis.positiveKey) << " | "
        << KeyToString(axis.negativeKey) << " | " << KeyToString(axis.altPositiveKey) << " | "
        << KeyToString(axis.altNegativeKey) << " | " << axis.gravity << " " << axis.dead << " " << axis.sensitivity
        << " | " << axis.snap << axis.invert << " | " << axis.kind << " " << axis.axisIndex << " "
        << axis.joystickNumber;
    return out.str();
}

std::vector<std::string> DescribeAll(const InputManager& input)
{
    std::vector<std::string> lines;
    for (const InputAxis& axis : input.GetAxes())
        lines.push_back(Describe(axis));
    return lines;
}

const std::vector<std::string> kDefaultAxes = {
    "Horizontal |  |  | right | left | d | a | 3 0.001 3 | 10 | 0 0 0",
    "Vertical |  |  | up | down | w | s | 3 0.001 3 | 10 | 0 0 0",
    "Fire1 |  |  | left ctrl |  | mouse 0 |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Fire2 |  |  | left alt |  | mouse 1 |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Fire3 |  |  | left shift |  | mouse 2 |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Jump |  |  | space |  |  |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Mouse X |  |  |  |  |  |  | 0 0 0.1 | 00 | 1 0 0",
    "Mouse Y |  |  |  |  |  |  | 0 0 0.1 | 00 | 1 1 0",
    "Mouse ScrollWheel |  |  |  |  |  |  | 0 0 0.1 | 00 | 1 2 0",
    "Horizontal |  |  |  |  |  |  | 0 0.19 1 | 00 | 2 0 0",
    "Vertical |  |  |  |  |  |  | 0 0.19 1 | 01 | 2 1 0",
    "Fire1 |  |  | joystick button 0 |  |  |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Fire2 |  |  | joystick button 1 |  |  |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Fire3 |  |  | joystick button 2 |  |  |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Jump |  |  | joystick button 3 |  |  |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Submit |  |  | return |  | joystick button 0 |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Submit |  |  | enter |  | space |  | 1000 0.001 1000 | 00 | 0 0 0",
    "Cancel |  |  | escape |  | joystick button 1 |  | 1000 0.001 1000 | 00 | 0 0 0",
};

TEST(InputManager, ANewManagerHoldsExactlyTheDefaultAxes)
{
    InputManager* input = NewInputManager();
    EXPECT_EQ(DescribeAll(*input), kDefaultAxes);
    for (const InputAxis& axis : input->GetAxes())
    {
        EXPECT_EQ(axis.value, 0.0f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
    // Resetting brings the defaults back and empties the composition string.
    input->GetAxes().resize(2);
    input->SetCompositionString("ka");
    input->ResetToDefaults();
    EXPECT_EQ(DescribeAll(*input), kDefaultAxes);
    EXPECT_TRUE(input->GetCompositionString().empty());
    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(input->IsQuitRequested());
    Object::Destroy(input);
}

// ---- Axes ----------------------------------------------------------------------------------------

TEST(InputManager, HorizontalKeysRiseHoldFallAndSnap)
{
    InputRig rig(0.1);
    InputManager& input = *rig.input;
    struct Step
    {
        const char* action; // applied before the frame
        float value;        // GetAxis("Horizontal") after it
        float raw;
    };
    const Step steps[] = {
        {"right down", 0.3f, 1.0f}, {"", 0.6f, 1.0f},          {"", 0.9f, 1.0f}, {"", 1.0f, 1.0f}, // clamped
        {"left down", 1.0f, 0.0f},                                                                 // both: unchanged
        {"", 1.0f, 0.0f},           {"right up", 0.0f, -1.0f}, // left alone while positive: snaps to 0 first
        {"", -0.3f, -1.0f},         {"left up", 0.0f, 0.0f},   // gravity 3 per second, stopping at 0
        {"right down", 0.3f, 1.0f}, {"right up", 0.0f, 0.0f},
    };
    int frame = 0;
    for (const Step& step : steps)
    {
        const std::string action = step.action;
        if (!action.empty())
        {
            const bool down = action.find(" down") != std::string::npos;
            rig.Key(action.substr(0, action.find(' ')).c_str(), down);
        }
        rig.Frame();
        EXPECT_NEAR(input.GetAxis("Horizontal"), step.value, 1e-5f) << "frame " << frame << " " << action;
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), step.raw) << "frame " << frame;
        input.EndFrame();
        ++frame;
    }
    // The alternative key, and falling back with gravity from 0.6.
    rig.Key("d", true);
    rig.Frame();
    input.EndFrame();
    rig.Frame();
    input.EndFrame();
    rig.Key("d", false);
    rig.Frame();
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-5f);
    input.EndFrame();
    rig.Frame();
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.0f, 1e-5f);
}

TEST(InputManager, InvertedKeyAxisUndoesLastFramesInversion)
{
    InputRig rig(0.1);
    InputAxis& horizontal = rig.input->GetAxes()[0];
    horizontal.invert = true;
    rig.Key("right", true);
    rig.Frame();
    EXPECT_NEAR(horizontal.value, -0.3f, 1e-5f);
    EXPECT_EQ(horizontal.rawValue, -1.0f);
    rig.Frame();
    EXPECT_NEAR(horizontal.value, -0.6f, 1e-5f);
}

TEST(InputManager, JoystickAxesApplyDeadZoneScaleAndClamp)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetJoystickAxis(1, 1, 0.5f);
    rig.Frame();
    // Row 1 (keys, 0) against the inverted joystick axis of row 10.
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -(0.5f - 0.19f) / 0.81f);

    struct Case
    {
        float stick;
        float sensitivity;
        float value;
        float raw;
    };
    const Case cases[] = {
        {0.1f, 1.0f, 0.0f, 0.1f},
        {0.19f, 1.0f, 0.0f, 0.19f},
        {-0.19f, 1.0f, 0.0f, -0.19f},
        {1.5f, 1.0f, 1.0f, 1.5f},
        {-1.5f, 1.0f, -1.0f, -1.5f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.4f, 2.0f, (0.8f - 0.19f) / 0.81f, 0.4f},
    };
    InputAxis& horizontal = input.GetAxes()[9];
    for (const Case& c : cases)
    {
        horizontal.sensitivity = c.sensitivity;
        input.SetJoystickAxis(3, 0, c.stick);
        rig.Frame();
        EXPECT_FLOAT_EQ(horizontal.value, c.value) << c.stick;
        EXPECT_FLOAT_EQ(horizontal.rawValue, c.raw) << c.stick;
        // A joystick axis answers its value to the raw query too.
        EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), c.value) << c.stick;
    }
    // A dead zone of 1 or more leaves nothing to scale into.
    horizontal.dead = 1.0f;
    horizontal.sensitivity = 1.0f;
    input.SetJoystickAxis(3, 0, -1.0f);
    rig.Frame();
    EXPECT_EQ(horizontal.value, 0.0f);
}

TEST(InputManager, MouseAxesScaleMovementAndScroll)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetMouseDelta(Vector2f(10.0f, -4.0f));
    input.SetScrollDelta(Vector2f(3.0f, 2.0f));
    input.GetAxes()[8].axisIndex = 3; // scroll x
    rig.Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.3f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 1.0f); // the value, not the raw delta
    input.GetAxes()[8].axisIndex = 7;                   // any other index: scroll y
    rig.Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.2f);
    input.EndFrame();
    rig.Frame();
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

TEST(InputManager, ButtonsFromTheMouseHoldFromTheirDownFrameAndAreDownOnlyThen)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetKeyState(kKeyCodeMouse0, true); // the finger touches down
    rig.Frame();
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_FALSE(input.GetButton("Fire2"));
    input.EndFrame();
    for (int frame = 0; frame < 2; ++frame)
    {
        rig.Frame();
        EXPECT_TRUE(input.GetButton("Fire1"));
        EXPECT_FALSE(input.GetButtonDown("Fire1"));
        EXPECT_TRUE(input.GetMouseButton(0));
        input.EndFrame();
    }
    input.SetKeyState(kKeyCodeMouse0, false);
    EXPECT_FALSE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    input.EndFrame();
    EXPECT_FALSE(input.GetMouseButtonUp(0));

    // Pressed and released within one frame: down, up and still counted as held that frame.
    input.SetKeyState(StringToKey("space"), true);
    input.SetKeyState(StringToKey("space"), false);
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButtonDown("Submit")); // the second Submit axis has space too
    input.EndFrame();
    EXPECT_FALSE(input.GetButton("Jump"));

    // Down is asked of key axes only; held of every kind.
    input.GetAxes()[5].kind = InputAxis::kMouseMovement;
    input.GetAxes()[14].kind = InputAxis::kMouseMovement;
    input.SetKeyState(StringToKey("space"), true);
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    EXPECT_FALSE(input.GetMouseButton(7));
    EXPECT_FALSE(input.GetMouseButton(-1));
}

TEST(InputManager, UnknownAxisNamesAnswerZeroAndFalse)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetKeyState(StringToKey("right"), true);
    rig.Frame();
    for (const char* name : {"horizontal", "Horizontal ", "", "Nope"})
    {
        EXPECT_EQ(input.GetAxis(name), 0.0f) << name;
        EXPECT_EQ(input.GetAxisRaw(name), 0.0f) << name;
        EXPECT_FALSE(input.GetButton(name)) << name;
        EXPECT_FALSE(input.GetButtonDown(name)) << name;
    }
    EXPECT_EQ(input.GetAxis(nullptr), 0.0f);
    EXPECT_FALSE(input.GetButton(nullptr));
    // A renamed axis answers under its new name only.
    input.GetAxes()[0].SetName("Steer");
    EXPECT_GT(input.GetAxis("Steer"), 0.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(InputManager, NameQueriesFollowEveryChangeOfTheAxisList)
{
    InputManager* input = NewInputManager();
    std::vector<InputAxis>& axes = input->GetAxes();
    axes.reserve(64); // changes below keep the storage where it is
    axes[0].value = 0.5f;
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.5f);

    InputAxis extra("Horizontal");
    extra.value = -0.75f;
    axes.push_back(extra); // a third axis of the name
    EXPECT_EQ(input->GetAxis("Horizontal"), -0.75f);
    axes.pop_back();
    InputAxis other("Other");
    other.value = 0.25f;
    axes.push_back(other); // same count and storage as before the pop
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(input->GetAxis("Other"), 0.25f);

    axes[0] = other; // assigned a new name in place
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxis("Other"), 0.25f);
    axes[1].SetName("Other");
    axes[1].value = -0.5f;
    EXPECT_EQ(input->GetAxis("Other"), -0.5f);
    EXPECT_EQ(input->GetAxis("Vertical"), 0.0f); // row 10 still has the name
    axes.erase(axes.begin(), axes.begin() + 2);
    EXPECT_EQ(input->GetAxis("Other"), 0.25f);

    // One buffer asked again with other texts answers for the text it holds.
    axes[0].SetName("Horizontal");
    axes[0].value = 0.125f;
    char buffer[32];
    std::strcpy(buffer, "Horizontal");
    EXPECT_EQ(input->GetAxis(buffer), 0.125f);
    std::strcpy(buffer, "Other");
    EXPECT_EQ(input->GetAxis(buffer), 0.25f);
    std::strcpy(buffer, "Oth");
    EXPECT_EQ(input->GetAxis(buffer), 0.0f);
    std::strcpy(buffer, "Other");
    EXPECT_EQ(input->GetAxis(buffer), 0.25f);

    // Names sharing a hash slot and names of every short length.
    axes.clear();
    const char* names[] = {"a", "ab", "abc", "abcd", "abcde", "abcdefgh", "abcdefghi", "abcdefghijklmnopq", ""};
    float v = 0.0f;
    for (const char* name : names)
    {
        InputAxis axis(name);
        axis.value = (v += 0.125f);
        axes.push_back(axis);
    }
    v = 0.0f;
    for (const char* name : names)
        EXPECT_EQ(input->GetAxis(name), (v += 0.125f)) << name;
    for (const char* name : {"b", "abce", "abcdefgi", "abcdefghijklmnopr", "abcdefghijklmnop"})
        EXPECT_EQ(input->GetAxis(name), 0.0f) << name;
    for (int i = 0; i < 40; ++i)
        axes.push_back(InputAxis(("axis " + std::to_string(i)).c_str()));
    axes.back().value = 1.0f;
    EXPECT_EQ(input->GetAxis("axis 39"), 1.0f);
    EXPECT_EQ(input->GetAxis("abcd"), 0.5f);
    Object::Destroy(input);
}

TEST(InputManager, AnAxisOfUnknownKindKeepsItsValue)
{
    InputRig rig;
    InputAxis& axis = rig.input->GetAxes()[0];
    axis.kind = 3;
    axis.invert = true;
    axis.value = 0.25f;
    axis.rawValue = 0.5f;
    rig.Key("right", true);
    rig.Frame();
    EXPECT_EQ(axis.value, 0.25f);
    EXPECT_EQ(axis.rawValue, 0.5f);
    axis.kind = -1;
    rig.Frame();
    EXPECT_EQ(axis.value, 0.25f);
}

// ---- Per frame ----------------------------------------------------------------------------------

TEST(InputManager, ProcessInputKeepsTheLargestJoystickValuePerAxisInRowZero)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetJoystickAxis(0, 5, 0.9f); // row 0 is rebuilt, not kept
    input.SetJoystickAxis(2, 0, 0.5f);
    input.SetJoystickAxis(3, 0, -0.5f); // a tie: the lower joystick wins
    input.SetJoystickAxis(1, 1, -0.2f);
    input.SetJoystickAxis(11, 1, 0.7f);
    input.SetJoystickAxis(4, 27, -0.1f);
    rig.Frame();
    EXPECT_EQ(input.GetJoystickAxis(0, 0), 0.5f);
    EXPECT_EQ(input.GetJoystickAxis(0, 1), 0.7f);
    EXPECT_EQ(input.GetJoystickAxis(0, 27), -0.1f);
    EXPECT_EQ(input.GetJoystickAxis(0, 5), 0.0f);
    // A joystick of its own reads only its row.
    InputAxis& horizontal = input.GetAxes()[9];
    horizontal.joystickNumber = 3;
    rig.Frame();
    EXPECT_FLOAT_EQ(horizontal.value, -(0.5f - 0.19f) / 0.81f);
}

TEST(InputManager, EndFrameAndResetClearWhatTheyShould)
{
    InputRig rig;
    InputManager& input = *rig.input;
    const int32_t a = StringToKey("a");
    const int32_t w = StringToKey("w");
    input.SetKeyState(a, true);
    input.SetKeyState(w, true);
    input.EndFrame();
    input.SetKeyState(w, false);
    input.SetKeyState(StringToKey("d"), true);
    input.SetMouseDelta(Vector2f(1.0f, 2.0f));
    input.SetScrollDelta(Vector2f(3.0f, 4.0f));
    input.SetMousePosition(Vector2f(5.0f, 6.0f));
    input.AppendInputString("ab");
    input.AppendInputString("c");
    EXPECT_EQ(input.GetInputString(), EngineString("abc"));
    input.SetJoystickAxis(2, 3, 0.5f);
    rig.Frame();

    input.EndFrame();
    EXPECT_TRUE(input.GetKey(a));
    EXPECT_FALSE(input.GetKeyDown(StringToKey("d")));
    EXPECT_TRUE(input.GetKey(StringToKey("d")));
    EXPECT_FALSE(input.GetKeyUp(w));
    EXPECT_EQ(input.GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input.GetScrollDelta().y, 0.0f);
    EXPECT_EQ(input.GetMousePosition().y, 6.0f);
    EXPECT_TRUE(input.GetInputString().empty());
    EXPECT_EQ(input.GetJoystickAxis(2, 3), 0.5f);

    input.GetAxes()[1].value = 0.5f;
    input.GetAxes()[1].rawValue = 1.0f;
    input.SetMouseDelta(Vector2f(1.0f, 2.0f));
    input.CheckConsistency(); // the manager's consistency check is the reset
    EXPECT_FALSE(input.GetKey(a));
    EXPECT_EQ(input.GetJoystickAxis(2, 3), 0.0f);
    EXPECT_EQ(input.GetMouseDelta().y, 0.0f);
    for (const InputAxis& axis : input.GetAxes())
    {
        EXPECT_EQ(axis.value, 0.0f) << axis.GetName().c_str();
        EXPECT_EQ(axis.rawValue, 0.0f) << axis.GetName().c_str();
    }
    EXPECT_EQ(input.GetMousePosition().x, 5.0f); // the pointer stays where it is
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST(InputManager, OutOfRangeCodesRowsAndAxesAreIgnoredAndReadAsZero)
{
    InputRig rig;
    InputManager& input = *rig.input;
    for (int32_t code : {-1, -32, int32_t(kKeyCodeCount), kKeyCodeCount + 6, 1 << 30, INT32_MIN})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code)) << code;
        EXPECT_FALSE(input.GetKeyDown(code)) << code;
        input.SetKeyState(code, false);
        EXPECT_FALSE(input.GetKeyUp(code)) << code;
        EXPECT_STREQ(KeyToString(code), "") << code;
    }
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        ASSERT_FALSE(input.GetKey(code)) << code; // nothing spilled into a neighbour

    const int32_t rows[] = {-1, 12, 100};
    const int32_t axes[] = {-1, 28, 1000};
    for (int32_t row : rows)
    {
        input.SetJoystickAxis(row, 0, 1.0f);
        EXPECT_EQ(input.GetJoystickAxis(row, 0), 0.0f);
    }
    for (int32_t axis : axes)
    {
        input.SetJoystickAxis(1, axis, 1.0f);
        EXPECT_EQ(input.GetJoystickAxis(1, axis), 0.0f);
    }
    for (int32_t row = 0; row < InputManager::kJoystickRowCount; ++row)
        for (int32_t axis = 0; axis < InputManager::kJoystickAxisCount; ++axis)
            ASSERT_EQ(input.GetJoystickAxis(row, axis), 0.0f);

    // Stored joystick numbers and axes beyond the tables read as 0.
    input.SetJoystickAxis(1, 0, 1.0f);
    InputAxis& joystick = input.GetAxes()[9];
    for (int32_t number : {-1, 12, 1 << 20})
    {
        joystick.joystickNumber = number;
        rig.Frame();
        EXPECT_EQ(joystick.value, 0.0f) << number;
        EXPECT_EQ(joystick.rawValue, 0.0f) << number;
    }
    joystick.joystickNumber = 0;
    for (int32_t axis : axes)
    {
        joystick.axisIndex = axis;
        rig.Frame();
        EXPECT_EQ(joystick.value, 0.0f) << axis;
    }
    // Keys of stored axes beyond the table are never pressed.
    InputAxis& keys = input.GetAxes()[0];
    keys.positiveKey = 5000;
    keys.altPositiveKey = -7;
    rig.Frame();
    EXPECT_FALSE(input.GetButton("Horizontal"));
    EXPECT_FALSE(input.GetButtonDown("Horizontal"));
}

TEST(InputManager, KeyCodeZeroIsNoKeyForAxes)
{
    InputRig rig;
    InputManager& input = *rig.input;
    input.SetKeyState(0, true); // stored as asked, but no axis counts "none" as a key
    EXPECT_FALSE(input.GetButton("Jump"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    rig.Frame();
    EXPECT_EQ(input.GetAxis("Jump"), 0.0f);
}

// ---- Stored form --------------------------------------------------------------------------------

// Native-order bytes to the other byte order, guided by their type tree.
size_t SwapNode(const TypeTreeIterator& node, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                size_t position)
{
    const TypeTreeNode& info = node.GetNode();
    if (info.m_IsArray)
    {
        int32_t count = 0;
        std::memcpy(&count, &in[position], 4);
        std::reverse_copy(&in[position], &in[position] + 4, &out[position]);
        position += 4;
        const TypeTreeIterator element = node.Children().Next();
        for (int32_t i = 0; i < count; ++i)
            position = SwapNode(element, in, out, position);
    }
    else if (node.Children().IsNull())
    {
        const size_t size = static_cast<size_t>(info.m_ByteSize);
        if (size > 1)
            std::reverse_copy(&in[position], &in[position] + size, &out[position]);
        position += size;
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            position = SwapNode(child, in, out, position);
    }
    if (info.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
    return position;
}

InputManager* ReadBack(const dynamic_array<uint8_t>& bytes, int64_t pathID)
{
    MemoryCacheReader reader(bytes.data(), bytes.size());
    SerializedFile* file = SerializedFile::Create();
    EXPECT_EQ(file->Open(reader, nullptr, 0, 0, -1), 0);
    InputManager* copy = NewInputManager();
    EXPECT_TRUE(ReadSerializedObject(*file, pathID, 1, true, nullptr, nullptr, *copy));
    file->Release();
    return copy;
}

// The file holding `source` as written, with the root's version replaced when asked.
dynamic_array<uint8_t> FileOf(InputManager& source, bool typeTrees, bool bigEndian, int16_t rootVersion = 0)
{
    TypeTree tree;
    GenerateTypeTree(source, tree, 0);
    if (rootVersion != 0)
        tree.GetNode(tree.Root()).m_Version = rootVersion;
    dynamic_array<uint8_t> native(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(source, native, 0));
    std::vector<uint8_t> data(native.begin(), native.end());
    if (bigEndian)
    {
        std::vector<uint8_t> swapped = data;
        EXPECT_EQ(SwapNode(tree.Root(), data, swapped, 0), data.size());
        data = swapped;
    }
    SerializedFileWriter::Settings settings;
    settings.typeTrees = typeTrees;
    settings.bigEndian = bigEndian;
    SerializedFileWriter writer(settings);
    EXPECT_EQ(writer.AddRawObject(1, 13, data.data(), data.size(), typeTrees ? &tree : nullptr), 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

// The defaults plus an axis that uses every field.
InputManager* ManagerWithCustomAxes()
{
    InputManager* source = NewInputManager();
    InputAxis throttle("Throttle");
    throttle.descriptiveName = "Faster";
    throttle.descriptiveNegativeName = "Slower, a name longer than the inline text";
    throttle.positiveKey = StringToKey("f1");
    throttle.negativeKey = StringToKey("joystick 11 button 19");
    throttle.altPositiveKey = StringToKey("[+]");
    throttle.altNegativeKey = StringToKey("world 95");
    throttle.gravity = 2.5f;
    throttle.dead = 0.25f;
    throttle.sensitivity = 0.75f;
    throttle.snap = true;
    throttle.invert = true;
    throttle.kind = InputAxis::kJoystickAxis;
    throttle.axisIndex = 27;
    throttle.joystickNumber = 11;
    source->GetAxes().push_back(throttle);
    source->GetAxes().erase(source->GetAxes().begin() + 3);
    return source;
}

TEST(InputManager, AxesRoundTripInBinaryFormSwappedAndThroughATypeTree)
{
    InputManager* source = ManagerWithCustomAxes();
    const std::vector<std::string> expected = DescribeAll(*source);
    ASSERT_EQ(expected.size(), 18u);
    for (bool bigEndian : {false, true})
    {
        for (bool typeTrees : {false, true})
        {
            InputManager* copy = ReadBack(FileOf(*source, typeTrees, bigEndian), 1);
            EXPECT_EQ(DescribeAll(*copy), expected) << "big endian " << bigEndian << ", trees " << typeTrees;
            // The name hash follows the name read.
            copy->GetAxes().back().value = 0.5f;
            EXPECT_EQ(copy->GetAxis("Throttle"), 0.5f);
            Object::Destroy(copy);
        }
    }

    // Keys are stored as their names, as text.
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    const TypeTreeIterator element = tree.Root().FindByPath("m_Axes.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.TypeName(), "InputAxis");
    EXPECT_EQ(element.GetNode().m_Version, 3);
    EXPECT_EQ(tree.GetNode(0u).m_Version, 2);
    const char* order[] = {"m_Name",
                           "descriptiveName",
                           "descriptiveNegativeName",
                           "negativeButton",
                           "positiveButton",
                           "altNegativeButton",
                           "altPositiveButton",
                           "gravity",
                           "dead",
                           "sensitivity",
                           "snap",
                           "invert",
                           "type",
                           "axis",
                           "joyNum"};
    int index = 0;
    for (TypeTreeIterator field = element.Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        ASSERT_LT(index, 15);
        EXPECT_STREQ(field.Name(), order[index]);
        if (index >= 3 && index <= 6)
        {
            EXPECT_STREQ(field.TypeName(), "string") << field.Name();
        }
    }
    EXPECT_EQ(index, 15);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("joystick 11 button 19"), std::string::npos);
    EXPECT_NE(text.find("left ctrl"), std::string::npos);
    Object::Destroy(source);
}

TEST(InputManager, AVersionOneRecordGainsSubmitSubmitCancel)
{
    InputManager* source = NewInputManager();
    source->GetAxes().resize(15); // what version 1 stored: no Submit/Cancel rows
    InputAxis extra("Extra");
    source->GetAxes().push_back(extra);
    std::vector<std::string> expected = DescribeAll(*source);
    expected.insert(expected.end(), kDefaultAxes.end() - 3, kDefaultAxes.end());

    InputManager* upgraded = ReadBack(FileOf(*source, true, false, 1), 1);
    EXPECT_EQ(DescribeAll(*upgraded), expected);
    Object::Destroy(upgraded);
    // The current version, or data without a tree, is taken as it stands.
    for (bool typeTrees : {false, true})
    {
        InputManager* plain = ReadBack(FileOf(*source, typeTrees, false), 1);
        EXPECT_EQ(plain->GetAxes().size(), 16u) << typeTrees;
        Object::Destroy(plain);
    }
    Object::Destroy(source);
}

TEST(InputManager, UnknownStoredKeyNamesSilentlyBecomeNoKey)
{
    InputManager* source = NewInputManager();
    source->GetAxes().resize(1);
    source->GetAxes()[0].positiveKey = StringToKey("f1");
    source->GetAxes()[0].altPositiveKey = StringToKey("f2");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // "f1" becomes "f0" and "f2" "F2": names the table does not have.
    std::string text(bytes.begin(), bytes.end());
    const size_t f1 = text.find("f1");
    const size_t f2 = text.find("f2");
    ASSERT_NE(f1, std::string::npos);
    ASSERT_NE(f2, std::string::npos);
    bytes[f1 + 1] = '0';
    bytes[f2] = 'F';
    InputManager* copy = NewInputManager();
    LogRecorder log;
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(log.lines.size(), 0u);
    ASSERT_EQ(copy->GetAxes().size(), 1u);
    EXPECT_EQ(copy->GetAxes()[0].positiveKey, 0);
    EXPECT_EQ(copy->GetAxes()[0].altPositiveKey, 0);
    EXPECT_EQ(copy->GetAxes()[0].negativeKey, StringToKey("left"));
    Object::Destroy(copy);
    Object::Destroy(source);
}

// ---- Registration and cursor ----------------------------------------------------------------------

TEST(InputManager, IsTheGlobalManagerOfIndexOneAndClassThirteen)
{
    const RTTI* type = TypeOf<InputManager>();
    EXPECT_EQ(type->persistentTypeID, 13);
    EXPECT_STREQ(ManagerContext::GetClassName(ManagerContext::kInputManager), "InputManager");
    EXPECT_EQ(GetInputManager(), nullptr);
    InputManager* input = NewInputManager();
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    EXPECT_EQ(GetInputManager(), input);
    EXPECT_STREQ(input->GetName(), "InputManager");
    Object::Destroy(input); // leaves the table
    EXPECT_EQ(GetInputManager(), nullptr);
}

TEST(InputManager, TheDefaultCursorIsRecordedOnFirstUse)
{
    SetDefaultCursor(-42, Vector2f(3.0f, 4.0f));
    const DefaultCursorRecord* record = GetDefaultCursorRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->changed);
    EXPECT_EQ(record->current.mode, 0);
    EXPECT_EQ(record->current.textureInstanceID, -42);
    EXPECT_EQ(record->defaultCursor.textureInstanceID, -42);
    EXPECT_EQ(record->defaultCursor.hotSpot.y, 4.0f);
    SetDefaultCursor(0, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(GetDefaultCursorRecord(), record);
    EXPECT_EQ(record->current.textureInstanceID, 0);

    // The engine start-up gave the player settings this record as their cursor.
    ASSERT_NE(GetPlayerSettingsHooks().setCursor, nullptr);
    InputManager* texture = NewInputManager(); // any object stands for the texture here
    GetPlayerSettingsHooks().setCursor(texture, Vector2f(1.0f, 2.0f));
    EXPECT_EQ(record->defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record->current.hotSpot.x, 1.0f);
    Object::Destroy(texture);
}
} // namespace
