// InputField: the model (filters, the text setter, content kinds, limits, composition), keyboard
// editing in place (the key table, clipboard, moves, the index clamping under a composition),
// rendering (masking, placeholder, the label window, caret and selection geometry, the caret
// object, the blink on the virtual clock) and activation (the late-update start, pointer presses,
// drag scrolling, the on-screen keyboard through a recording shell).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Player/GUIEventQueue.h"
#include "Runtime/Player/TouchScreenKeyboard.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutGroupBase.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
namespace Q = QuellinEngine;
using Q::UI::InputCharacterFilter;
using Q::UI::InputContentKind;
using Q::UI::InputLineMode;
using Q::UI::InputTypingMode;
using Q::UI::KeyOutcome;
using UIField = Q::UI::InputField;
using UIText = Q::UI::Text;

// An input field whose editing mode the test chooses: in place from key events unless
// `onScreenKeyboard`; it always draws its own caret.
class TestField : public UIField
{
    SCRIPT_CLASS(TestField, UIField);

public:
    void ctor() { UIField::ctor(); }
    bool get_editsInPlace() override { return !onScreenKeyboard; }
    bool get_hidesKeyboardInput() override { return true; }
    bool onScreenKeyboard;
};

// The input source of the fixture's module: a composition the test sets, and what the field
// hands back to the input method.
class CompositionSource : public Q::EventSystems::InputSource
{
    SCRIPT_CLASS(CompositionSource, Q::EventSystems::InputSource);

public:
    Ref<System::String> get_compositionString() override { return composition; }
    Q::IMECompositionMode get_imeCompositionMode() override { return mode; }
    void set_imeCompositionMode(Q::IMECompositionMode value) override { mode = value; }
    Q::Vector2 get_compositionCursorPos() override { return cursor; }
    void set_compositionCursorPos(Q::Vector2 value) override { cursor = value; }
    bool get_mousePresent() override { return false; }
    bool GetMouseButtonDown(int32_t) override { return false; }
    bool GetMouseButtonUp(int32_t) override { return false; }
    bool GetMouseButton(int32_t) override { return false; }
    Q::Vector2 get_mousePosition() override { return Q::Vector2(0, 0); }
    bool get_touchSupported() override { return false; }
    int32_t get_touchCount() override { return 0; }
    float GetAxisRaw(Ref<System::String>) override { return 0; }
    bool GetButtonDown(Ref<System::String>) override { return false; }

    Ref<System::String> composition;
    Q::IMECompositionMode mode;
    Q::Vector2 cursor;
};

namespace
{
std::vector<std::string> g_Events;
int g_ValidatorCalls = 0;

// The on-screen keyboard's shell, recorded: what the field opened it with and what it reads.
struct KeyboardShell
{
    std::string text;
    bool active = false;
    bool done = false;
    bool cancelled = false;
    bool secure = false;
    int32_t type = -1;
    int opens = 0;
};
KeyboardShell g_Shell;

void InstallKeyboardShell()
{
    g_Shell = KeyboardShell();
    KeyboardShellLink link;
    link.setParams = [](int32_t type, bool, bool, bool secure, bool, const char* text, const char*) {
        g_Shell.type = type;
        g_Shell.secure = secure;
        g_Shell.text = text != nullptr ? text : "";
        g_Shell.done = g_Shell.cancelled = false;
        ++g_Shell.opens;
    };
    link.show = [] { g_Shell.active = true; };
    link.hide = [] { g_Shell.active = false; };
    link.setText = [](const char* text) { g_Shell.text = text != nullptr ? text : ""; };
    link.getText = [] { return g_Shell.text.c_str(); };
    link.isActive = [] { return g_Shell.active; };
    link.isDone = [] { return g_Shell.done; };
    link.wasCanceled = [] { return g_Shell.cancelled; };
    SetKeyboardShellLink(link);
}

std::string U8(const Ref<System::String>& s)
{
    return s.object() == nullptr ? std::string("(null)") : s->ToUTF8();
}

Ref<System::String> S(const char* s)
{
    return System::String::FromUTF8(s);
}

// A key-down event as the player queues it.
Ref<Q::Event> Key(int32_t code, char16_t character = 0, int32_t modifiers = 0)
{
    Ref<Q::Event> e = Q::Event::New();
    e->set_type(Q::EventType::KeyDown);
    e->set_keyCode(code);
    e->set_character(character);
    e->set_modifiers(modifiers);
    return e;
}

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2; // the word modifier of this platform family
constexpr int32_t kAlt = 4;

class InputFieldWorld : public ControlWorldTest
{
protected:
    void SetUp() override
    {
        ControlWorldTest::SetUp();
        g_Events.clear();
        g_ValidatorCalls = 0;
        made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        font = scriptrt::Cast<Q::Font>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(made.font))));
        source = systemObject->AddComponent<CompositionSource>();
        source->composition = System::String::Empty();
        module = systemObject->AddComponent<Q::EventSystems::StandaloneInputModule>();
        module->set_inputOverride(source);
        module->set_forceModuleActive(true);
        InstallKeyboardShell();
        Frame();
    }
    void TearDown() override
    {
        SetKeyboardShellLink(KeyboardShellLink());
        ClearScene();
        if (made.font != nullptr)
            DestroyObjectChecked(made.font, true);
        if (made.texture != nullptr)
            DestroyObjectChecked(made.texture, true);
        ControlWorldTest::TearDown();
        g_Events.clear();
    }

    // A field `w` × `h` at the canvas centre with a label of the same size; its events are
    // logged as "value:TEXT" and "end:TEXT".
    Ref<TestField> Field(const char* text = "", float w = 200, float h = 30,
                         InputLineMode lineMode = InputLineMode::OneLine, bool overflow = true)
    {
        Ref<Q::RectTransform> rect = MakeRect("Field", canvasTransform, w, h);
        Ref<TestField> field = rect->get_gameObject()->AddComponent<TestField>();
        Ref<UIText> label = Add<UIText>("Label", rect, w, h);
        label->set_font(font);
        label->set_alignment(Q::TextAnchor::UpperLeft);
        if (overflow)
            label->set_horizontalOverflowMode(Q::HorizontalWrapMode::Overflow);
        field->set_label(label);
        field->set_lineMode(lineMode);
        field->set_text(S(text));
        // Enabled again with its label, so that the label's listeners are in place.
        field->set_enabled(false);
        field->set_enabled(true);
        field->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](Ref<System::String> t) { g_Events.push_back("value:" + U8(t)); }));
        field->get_onEditEnd()->AddListener(
            scriptrt::Lambda([](Ref<System::String> t) { g_Events.push_back("end:" + U8(t)); }));
        return field;
    }
    // Editing begun through the late update, with the event log cleared.
    Ref<TestField> Editing(const char* text = "", float w = 200, float h = 30,
                           InputLineMode lineMode = InputLineMode::OneLine, bool overflow = true)
    {
        Ref<TestField> field = Field(text, w, h, lineMode, overflow);
        field->ActivateEditing();
        Frame();
        EXPECT_TRUE(field->get_isEditing());
        g_Events.clear();
        return field;
    }
    void Place(const Ref<TestField>& field, int32_t anchor, int32_t focus)
    {
        field->set_anchorIndex(anchor);
        field->set_focusIndex(focus);
    }
    std::string Events()
    {
        std::string all;
        for (const std::string& e : g_Events)
            all += (all.empty() ? "" : " ") + e;
        return all;
    }
    // The screen point of a label-local point (the overlay canvas maps 1:1).
    Q::Vector2 ScreenOf(const Ref<TestField>& field, Q::Vector2 local)
    {
        Ref<Q::RectTransform> rect = field->get_label()->get_rectTransform();
        return Q::RectTransformUtility::WorldToScreenPoint(nullptr,
                                                           rect->TransformPoint(Q::Vector3(local.x, local.y, 0)));
    }
    Ref<Q::EventSystems::PointerEventInfo> PressAt(const Ref<TestField>& field, Q::Vector2 local)
    {
        Ref<Q::EventSystems::PointerEventInfo> e = Pointer();
        e->set_position(ScreenOf(field, local));
        return e;
    }

    TextTestFont made;
    Ref<Q::Font> font;
    Ref<CompositionSource> source;
    Ref<Q::EventSystems::StandaloneInputModule> module;
};
} // namespace

class InputField : public InputFieldWorld
{
};
class InputFieldEditing : public InputFieldWorld
{
};
class InputFieldRendering : public InputFieldWorld
{
};
class InputFieldActivation : public InputFieldWorld
{
};

// ---- Model ----

TEST_F(InputField, FilterRulesByValidation)
{
    struct Case
    {
        InputCharacterFilter filter;
        const char* text;
        int32_t anchor, focus, index;
        char16_t c;
        char16_t expected;
    };
    const Case cases[] = {
        // A minus only at the start, never in front of one; a selection from 0 will be replaced.
        {InputCharacterFilter::IntegerChars, "12", 0, 0, 0, u'-', u'-'},
        {InputCharacterFilter::IntegerChars, "-12", 3, 3, 3, u'-', 0},
        {InputCharacterFilter::IntegerChars, "-12", 0, 0, 0, u'5', 0},
        {InputCharacterFilter::IntegerChars, "-12", 3, 0, 3, u'-', u'-'},
        {InputCharacterFilter::IntegerChars, "12", 2, 2, 2, u'7', u'7'},
        {InputCharacterFilter::IntegerChars, "12", 2, 2, 2, u'.', 0},
        {InputCharacterFilter::DecimalChars, "31", 2, 2, 2, u'.', u'.'},
        {InputCharacterFilter::DecimalChars, "3.1", 3, 3, 3, u'.', 0},
        {InputCharacterFilter::LetterDigitChars, "", 0, 0, 0, u'Z', u'Z'},
        {InputCharacterFilter::LetterDigitChars, "", 0, 0, 0, u'_', 0},
        {InputCharacterFilter::LetterDigitChars, "", 0, 0, 0, u'\u00e9', 0},
        // Names: capitals after a space, lower case elsewhere; no doubled spaces or apostrophes.
        {InputCharacterFilter::NameChars, "x", 1, 1, 1, u'A', u'a'},
        {InputCharacterFilter::NameChars, "ab ", 3, 3, 3, u'c', u'C'},
        {InputCharacterFilter::NameChars, "ab ", 3, 3, 3, u' ', 0},
        {InputCharacterFilter::NameChars, "o'", 2, 2, 2, u' ', 0},
        {InputCharacterFilter::NameChars, "o'b", 3, 3, 3, u'\'', 0},
        {InputCharacterFilter::NameChars, "ob", 2, 2, 2, u'\'', u'\''},
        {InputCharacterFilter::NameChars, "ob", 2, 2, 2, u'1', 0},
        {InputCharacterFilter::EmailChars, "ab", 2, 2, 2, u'@', u'@'},
        {InputCharacterFilter::EmailChars, "a@b", 3, 3, 3, u'@', 0},
        {InputCharacterFilter::EmailChars, "a.", 2, 2, 2, u'.', 0},
        {InputCharacterFilter::EmailChars, "ab", 2, 2, 2, u'.', u'.'},
        {InputCharacterFilter::EmailChars, "ab", 2, 2, 2, u'`', u'`'},
        {InputCharacterFilter::EmailChars, "ab", 2, 2, 2, u'~', u'~'},
        {InputCharacterFilter::EmailChars, "ab", 2, 2, 2, u'(', 0},
        // A value outside the table rejects everything.
        {InputCharacterFilter(7), "", 0, 0, 0, u'a', 0},
    };
    Ref<TestField> field = Field();
    for (const Case& c : cases)
    {
        field->set_validation(InputCharacterFilter::NoFilter);
        field->set_text(S(c.text));
        field->set_validation(c.filter);
        Place(field, c.anchor, c.focus);
        EXPECT_EQ(int(field->FilterCharacter(field->get_text(), c.index, c.c)), int(c.expected))
            << "filter " << int(c.filter) << " text '" << c.text << "' char " << int(c.c);
    }
}

TEST_F(InputField, TypedNamesAreCapitalisedAndAMinusReplacesAWholeSelection)
{
    Ref<TestField> field = Field();
    field->set_contentKind(InputContentKind::PersonName);
    for (char c : std::string("john  smith"))
        field->AppendCharacter(char16_t(c));
    EXPECT_EQ(U8(field->get_text()), "John Smith");

    field->set_contentKind(InputContentKind::WholeNumber);
    field->set_text(S("12"));
    field->SelectEverything();
    field->AppendCharacter(u'-');
    EXPECT_EQ(U8(field->get_text()), "-");
    EXPECT_EQ(field->get_caretIndex(), 1);
}

TEST_F(InputField, TextSetterStripsCutsAndValidates)
{
    struct Case
    {
        InputLineMode lineMode;
        int32_t limit;
        InputCharacterFilter filter;
        bool validator;
        const char* value;
        const char* expected;
        int validatorCalls;
    };
    const Case cases[] = {
        {InputLineMode::OneLine, 0, InputCharacterFilter::NoFilter, false, "ab\ncd\te", "abcde", 0},
        {InputLineMode::ManyLinesEnterBreaks, 0, InputCharacterFilter::NoFilter, false, "ab\ncd\te", "ab\ncd\te", 0},
        {InputLineMode::OneLine, 3, InputCharacterFilter::NoFilter, false, "abcdef", "abc", 0},
        // Only the first three characters are offered to the validator.
        {InputLineMode::OneLine, 3, InputCharacterFilter::NoFilter, true, "abcdef", "abc", 3},
        // The limit comes before validation, so rejected characters leave the text shorter.
        {InputLineMode::OneLine, 3, InputCharacterFilter::IntegerChars, false, "1a2b3", "12", 0},
        {InputLineMode::OneLine, 0, InputCharacterFilter::IntegerChars, false, "1a2b3", "123", 0},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Field();
        field->set_lineMode(c.lineMode);
        field->set_characterLimit(c.limit);
        field->set_validation(c.filter);
        g_ValidatorCalls = 0;
        if (c.validator)
            field->set_onValidateInput(scriptrt::Lambda([](Ref<System::String>, int32_t, char16_t ch) -> char16_t {
                ++g_ValidatorCalls;
                return ch;
            }));
        g_Events.clear();
        field->set_text(S(c.value));
        EXPECT_EQ(U8(field->get_text()), c.expected) << c.value;
        EXPECT_EQ(g_ValidatorCalls, c.validatorCalls) << c.value;
        EXPECT_EQ(Events(), std::string("value:") + c.expected);
        // The same text again raises nothing.
        field->set_text(S(c.expected));
        EXPECT_EQ(g_Events.size(), 1u);
    }
}

TEST_F(InputField, ContentKindsSetTheirSettingsAndOtherChangesMakeThemCustom)
{
    struct Case
    {
        InputContentKind kind;
        InputTypingMode typing;
        int32_t keyboard;
        InputCharacterFilter filter;
        bool forcesOneLine;
    };
    const Case cases[] = {
        {InputContentKind::Plain, InputTypingMode::PlainTyping, 0, InputCharacterFilter::NoFilter, false},
        {InputContentKind::AutoCorrected, InputTypingMode::AutoCorrectTyping, 0, InputCharacterFilter::NoFilter, false},
        {InputContentKind::WholeNumber, InputTypingMode::PlainTyping, 4, InputCharacterFilter::IntegerChars, true},
        {InputContentKind::DecimalNumber, InputTypingMode::PlainTyping, 2, InputCharacterFilter::DecimalChars, true},
        {InputContentKind::LettersDigits, InputTypingMode::PlainTyping, 1, InputCharacterFilter::LetterDigitChars,
         true},
        {InputContentKind::PersonName, InputTypingMode::PlainTyping, 0, InputCharacterFilter::NameChars, true},
        {InputContentKind::Email, InputTypingMode::PlainTyping, 7, InputCharacterFilter::EmailChars, true},
        {InputContentKind::Hidden, InputTypingMode::MaskedTyping, 0, InputCharacterFilter::NoFilter, true},
        {InputContentKind::HiddenDigits, InputTypingMode::MaskedTyping, 4, InputCharacterFilter::IntegerChars, true},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Field();
        field->set_contentKind(InputContentKind::Custom);
        field->set_lineMode(InputLineMode::ManyLinesEnterBreaks);
        field->set_keyboardType(Q::TouchScreenKeyboardType(9));
        field->set_contentKind(c.kind);
        EXPECT_EQ(field->get_contentKind(), c.kind) << int(c.kind);
        EXPECT_EQ(field->get_inputType(), c.typing) << int(c.kind);
        EXPECT_EQ(int(field->get_keyboardType()), c.keyboard) << int(c.kind);
        EXPECT_EQ(field->get_validation(), c.filter) << int(c.kind);
        EXPECT_EQ(field->get_lineMode(), c.forcesOneLine ? InputLineMode::OneLine : InputLineMode::ManyLinesEnterBreaks)
            << int(c.kind);
    }

    // A later setting of its own turns the kind into Custom, and Custom keeps everything.
    Ref<TestField> field = Field();
    field->set_contentKind(InputContentKind::WholeNumber);
    field->set_validation(InputCharacterFilter::DecimalChars);
    EXPECT_EQ(field->get_contentKind(), InputContentKind::Custom);
    EXPECT_EQ(int(field->get_keyboardType()), 4);

    // The line mode keeps the two free-text kinds and no other.
    struct LineCase
    {
        InputContentKind kind;
        InputContentKind after;
    };
    const LineCase lineCases[] = {{InputContentKind::Plain, InputContentKind::Plain},
                                  {InputContentKind::AutoCorrected, InputContentKind::AutoCorrected},
                                  {InputContentKind::Email, InputContentKind::Custom}};
    for (const LineCase& c : lineCases)
    {
        Ref<TestField> f = Field();
        f->set_contentKind(c.kind);
        f->set_lineMode(InputLineMode::ManyLinesEnterEnds);
        EXPECT_EQ(f->get_contentKind(), c.after) << int(c.kind);
    }
}

TEST_F(InputField, LimitsAndPositionsAreClampedAndIgnoredDuringAComposition)
{
    Ref<TestField> field = Field("abcdef");
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);

    field->set_caretIndex(99);
    EXPECT_EQ(field->get_anchorIndex(), 6);
    field->set_caretIndex(-3);
    EXPECT_EQ(field->get_focusIndex(), 0);

    // While a composition is shown the effective positions run past the stored ones, and the
    // setters are ignored.
    field->set_caretIndex(2);
    source->composition = S("xy");
    EXPECT_EQ(U8(field->get_compositionText()), "xy");
    field->set_anchorIndex(5);
    EXPECT_EQ(field->get_anchorIndex(), 4);
    EXPECT_EQ(field->get_focusIndex(), 4);
}

TEST_F(InputField, WithoutAnInputSourceTheEnginesCompositionIsUsed)
{
    Ref<TestField> field = Field("abc");
    module->set_enabled(false);
    Frame();
    // The engine's composition is empty here; the caret drawing skips the input-method cursor.
    EXPECT_EQ(U8(field->get_compositionText()), "");
    field->ActivateEditing();
    Frame();
    ASSERT_TRUE(field->get_isEditing());
    Pass();
    field->EndEditing();
    EXPECT_EQ(Events(), "end:abc");
}

// ---- Keyboard editing ----

TEST_F(InputFieldEditing, KeyTable)
{
    struct Case
    {
        const char* name;
        InputLineMode lineMode;
        const char* text;
        int32_t anchor, focus;
        int32_t key;
        char16_t character;
        int32_t modifiers;
        const char* expectedText;
        int32_t expectedAnchor, expectedFocus;
        KeyOutcome outcome;
    };
    const InputLineMode one = InputLineMode::OneLine;
    const KeyOutcome keep = KeyOutcome::KeepEditing;
    const Case cases[] = {
        {"shortcut selects all", one, "abc", 1, 1, 97, u'a', kControl, "abc", 3, 0, keep},
        {"shortcut and shift type", one, "abc", 1, 1, 97, u'A', kControl | kShift, "aAbc", 2, 2, keep},
        {"shortcut and alt type", one, "abc", 1, 1, 97, u'a', kControl | kAlt, "aabc", 2, 2, keep},
        {"word left from 1", one, "ab cd", 1, 1, 276, 0, kControl, "ab cd", 0, 0, keep},
        {"word left from 5", one, "ab cd", 5, 5, 276, 0, kControl, "ab cd", 3, 3, keep},
        {"word right from 0", one, "ab cd", 0, 0, 275, 0, kControl, "ab cd", 3, 3, keep},
        {"left collapses", one, "abcde", 1, 4, 276, 0, 0, "abcde", 1, 1, keep},
        {"right collapses", one, "abcde", 4, 1, 275, 0, 0, "abcde", 4, 4, keep},
        {"shift left extends", one, "abcde", 4, 4, 276, 0, kShift, "abcde", 4, 3, keep},
        {"up on one line", one, "abcde", 3, 3, 273, 0, 0, "abcde", 0, 0, keep},
        {"down on one line", one, "abcde", 1, 1, 274, 0, 0, "abcde", 5, 5, keep},
        {"shift home", one, "abcde", 3, 3, 278, 0, kShift, "abcde", 3, 0, keep},
        {"end", one, "abcde", 1, 3, 279, 0, 0, "abcde", 5, 5, keep},
        {"return ends one line", one, "abc", 3, 3, 13, u'\r', 0, "abc", 3, 3, KeyOutcome::StopEditing},
        {"return ends", InputLineMode::ManyLinesEnterEnds, "abc", 3, 3, 13, u'\r', 0, "abc", 3, 3,
         KeyOutcome::StopEditing},
        {"return breaks", InputLineMode::ManyLinesEnterBreaks, "abc", 1, 1, 13, u'\r', 0, "a\nbc", 2, 2, keep},
        {"keypad enter breaks", InputLineMode::ManyLinesEnterBreaks, "abc", 3, 3, 271, 3, 0, "abc\n", 4, 4, keep},
        {"tab is ignored on one line", one, "abc", 3, 3, 9, u'\t', 0, "abc", 3, 3, keep},
        {"typing replaces a selection", one, "abcde", 1, 4, 120, u'x', 0, "axe", 2, 2, keep},
        {"backspace at 0", one, "abc", 0, 0, 8, 0, 0, "abc", 0, 0, keep},
        {"backspace", one, "abc", 2, 2, 8, 0, 0, "ac", 1, 1, keep},
        {"backspace deletes a selection", one, "abcde", 4, 1, 8, 0, 0, "ae", 1, 1, keep},
        {"delete", one, "abc", 1, 1, 127, 0, 0, "ac", 1, 1, keep},
        {"delete at the end", one, "abc", 3, 3, 127, 0, 0, "abc", 3, 3, keep},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Editing(c.text, 200, 60, c.lineMode);
        Place(field, c.anchor, c.focus);
        g_Events.clear();
        EXPECT_EQ(field->HandleKey(Key(c.key, c.character, c.modifiers)), c.outcome) << c.name;
        EXPECT_EQ(U8(field->get_text()), c.expectedText) << c.name;
        EXPECT_EQ(field->get_anchorIndex(), c.expectedAnchor) << c.name;
        EXPECT_EQ(field->get_focusIndex(), c.expectedFocus) << c.name;
        const bool changed = std::string(c.text) != c.expectedText;
        // A key that changes nothing raises nothing.
        EXPECT_EQ(!g_Events.empty(), changed) << c.name << ": " << Events();
        EXPECT_FALSE(field->get_cancelled()) << c.name;
        field->EndEditing();
    }
}

TEST_F(InputFieldEditing, QueuedEventsAreHandledUntilOneEndsTheEdit)
{
    auto queue = [](int32_t type, uint16_t keyCode, uint16_t character, const char* command = "") {
        InputEvent e(0);
        e.type = type;
        e.keyCode = keyCode;
        e.character = character;
        e.commandName = command;
        GetGUIEventQueue().Push(e);
    };
    GetGUIEventQueue().Clear();
    Ref<TestField> idle = Field("ab");
    queue(InputEvent::kKeyDown, 'x', 'x');
    // Not editing: nothing is popped and the event is not used.
    Ref<Q::EventSystems::UIEventInfo> info = Plain();
    idle->ReceiveUpdateSelected(info);
    EXPECT_EQ(GetGUIEventQueue().Count(), 1);
    EXPECT_FALSE(info->get_used());

    Ref<TestField> field = Editing("ab");
    GetGUIEventQueue().Clear();
    queue(InputEvent::kKeyDown, 'x', 'x');
    queue(InputEvent::kExecuteCommand, 0, 0, "SelectAll");
    queue(InputEvent::kKeyDown, 'y', 'y');
    queue(InputEvent::kKeyDown, 13, '\n');
    queue(InputEvent::kKeyDown, 'z', 'z');
    field->ReceiveUpdateSelected(info);
    // "x" replaced the whole text, the command selected it for "y" to replace, Return ended the
    // edit and what came after it stays queued.
    EXPECT_EQ(U8(field->get_text()), "y");
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(Events(), "value:x value:y end:y");
    EXPECT_EQ(GetGUIEventQueue().Count(), 1);
    EXPECT_TRUE(info->get_used());
    GetGUIEventQueue().Clear();
}

TEST_F(InputFieldEditing, EscapeCancelsAndEnds)
{
    Ref<TestField> field = Editing("abc");
    EXPECT_EQ(field->HandleKey(Key(27, 27)), KeyOutcome::StopEditing);
    EXPECT_TRUE(field->get_cancelled());
}

TEST_F(InputFieldEditing, ClipboardKeys)
{
    struct Case
    {
        const char* name;
        bool masked;
        int32_t limit;
        const char* text;
        int32_t anchor, focus;
        int32_t key;
        const char* clipboardBefore;
        const char* expectedText;
        const char* expectedClipboard;
    };
    const Case cases[] = {
        {"copy", false, 0, "hello", 1, 4, 99, "", "hello", "ell"},
        {"cut", false, 0, "hello", 4, 1, 120, "", "ho", "ell"},
        {"copy masked", true, 0, "hello", 1, 4, 99, "old", "hello", ""},
        {"cut masked", true, 0, "hello", 1, 4, 120, "old", "ho", ""},
        {"paste past the limit", false, 5, "ab", 2, 2, 118, "cdefgh", "abcde", "cdefgh"},
        {"paste into a selection", false, 0, "hello", 1, 4, 118, "XY", "hXYo", "XY"},
        {"paste drops control characters", false, 0, "", 0, 0, 118,
         "a\x01"
         "b",
         "ab",
         "a\x01"
         "b"},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Editing(c.text);
        if (c.masked)
            field->set_inputType(InputTypingMode::MaskedTyping);
        field->set_characterLimit(c.limit);
        Place(field, c.anchor, c.focus);
        Q::GUIUtility::set_systemCopyBuffer(S(c.clipboardBefore));
        field->HandleKey(Key(c.key, 0, kControl));
        EXPECT_EQ(U8(field->get_text()), c.expectedText) << c.name;
        EXPECT_EQ(U8(UIField::get_clipboard()), c.expectedClipboard) << c.name;
        field->EndEditing();
    }
}

TEST_F(InputFieldEditing, EditsUnderACompositionStayInsideTheText)
{
    // With a composition of two characters the effective positions are 2 past the stored ones,
    // so at the end of the text they lie outside it.
    struct Case
    {
        const char* name;
        int32_t anchor, focus; // stored, before the composition starts
        void (*edit)(UIField& field);
        const char* expectedText;
    };
    const Case cases[] = {
        {"backspace", 2, 2, [](UIField& f) { f.DeleteBackward(); }, "a"},
        {"delete", 2, 2, [](UIField& f) { f.DeleteForward(); }, "ab"},
        {"insert", 2, 2, [](UIField& f) { f.InsertCharacter(u'z'); }, "abz"},
        {"delete selection", 0, 2, [](UIField& f) { f.DeleteSelection(); }, "ab"},
        // Effective 2 and 4 both clamp to 2: an empty selection rather than a read past the end.
        {"selected text", 0, 2, [](UIField& f) { EXPECT_EQ(U8(f.SelectedText()), ""); }, "ab"},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Editing("ab");
        Place(field, c.anchor, c.focus);
        source->composition = S("xy");
        c.edit(*field.get());
        EXPECT_EQ(U8(field->get_text()), c.expectedText) << c.name;
        EXPECT_GE(field->get_anchorIndex(), 0) << c.name;
        source->composition = System::String::Empty();
        EXPECT_LE(field->get_anchorIndex(), field->get_text()->get_Length()) << c.name;
        field->EndEditing();
    }
}

TEST_F(InputFieldEditing, ReadOnlyRefusesEditsButNotTheSetter)
{
    Ref<TestField> field = Editing("abc");
    field->set_readOnly(true);
    Place(field, 3, 3);
    field->HandleKey(Key(8));
    field->AppendCharacter(u'x');
    field->AppendText(S("yz"));
    EXPECT_EQ(U8(field->get_text()), "abc");
    EXPECT_EQ(Events(), "");
    field->set_text(S("new"));
    EXPECT_EQ(U8(field->get_text()), "new");
}

TEST_F(InputFieldEditing, UpAndDownFollowTheLinesOfAMultiLineField)
{
    Ref<TestField> field = Editing("abc\ndef\nghi", 200, 80, InputLineMode::ManyLinesEnterBreaks);
    Place(field, 5, 5); // after "d"
    field->RefreshLabel();
    field->HandleKey(Key(273));
    EXPECT_EQ(field->get_caretIndex(), 1);
    field->HandleKey(Key(274));
    field->HandleKey(Key(274));
    EXPECT_EQ(field->get_caretIndex(), 9);
    // From the last line, down goes to the end; from the first, up goes to 0.
    field->HandleKey(Key(274));
    EXPECT_EQ(field->get_caretIndex(), 11);
    Place(field, 2, 2);
    field->HandleKey(Key(273, 0, kShift));
    EXPECT_EQ(field->get_anchorIndex(), 2);
    EXPECT_EQ(field->get_focusIndex(), 0);
}

// ---- Rendering ----

TEST_F(InputFieldRendering, MaskedTextAndTheComposition)
{
    Ref<TestField> field = Field("abc");
    field->set_inputType(InputTypingMode::MaskedTyping);
    field->set_asteriskChar(u'#');
    EXPECT_EQ(U8(field->get_label()->get_text()), "###");
    source->composition = S("xy");
    field->RefreshLabel();
    EXPECT_EQ(U8(field->get_label()->get_text()), "#####");
}

TEST_F(InputFieldRendering, PlaceholderShowsOnlyWhileNothingIsShown)
{
    Ref<TestField> field = Field("");
    Ref<UIText> placeholder = Add<UIText>("Placeholder", field->get_transform(), 200, 30);
    placeholder->set_font(font);
    field->set_placeholder(placeholder);
    struct Case
    {
        const char* text;
        const char* composition;
        bool shown;
    };
    const Case cases[] = {{"", "", true}, {"a", "", false}, {"", "x", false}, {"", "", true}};
    for (const Case& c : cases)
    {
        source->composition = S(c.composition);
        field->set_text(S(c.text));
        field->RefreshLabel();
        EXPECT_EQ(placeholder->get_enabled(), c.shown) << "'" << c.text << "' + '" << c.composition << "'";
    }
}

TEST_F(InputFieldRendering, TheWindowFollowsTheCaretInALongLine)
{
    const char* alphabet = "abcdefghijklmnopqrstuvwxyz";
    Ref<TestField> field = Editing(alphabet, 60, 30);
    field->MoveToEnd(false);
    const std::string atEnd = U8(field->get_label()->get_text());
    ASSERT_FALSE(atEnd.empty());
    EXPECT_LT(atEnd.size(), 26u);
    EXPECT_EQ(atEnd.back(), 'z');
    EXPECT_EQ(field->get_windowEnd(), 26);

    field->MoveToStart(false);
    const std::string atStart = U8(field->get_label()->get_text());
    EXPECT_EQ(atStart.front(), 'a');
    EXPECT_EQ(field->get_windowStart(), 0);

    // Not editing: the window is reset before fitting, so the start of the text shows.
    field->MoveToEnd(false);
    field->EndEditing();
    field->RefreshLabel();
    EXPECT_EQ(U8(field->get_label()->get_text()).front(), 'a');
}

TEST_F(InputFieldRendering, CaretAndSelectionGeometry)
{
    Ref<TestField> field = Editing("abc\ndef\nghi", 200, 80, InputLineMode::ManyLinesEnterBreaks);
    Pass();
    Ref<UIText> label = field->get_label();
    Ref<Q::TextGenerator> layout = label->get_displayGenerator();
    const float ppu = label->get_pixelsPerUnit();

    // A caret at index 5: one quad at that character's cursor, the width of caretWidth.
    field->set_caretWidth(2);
    Place(field, 5, 5);
    Ref<Q::UI::VertexHelper> helper = Q::UI::VertexHelper::New();
    field->BuildCaretQuad(helper, Q::Vector2(0, 0));
    VertexList caret = Vertices(helper);
    ASSERT_EQ(caret.size(), 4u);
    const float x = layout->get_characters()->get_Item(5).cursorPos.x / ppu;
    EXPECT_FLOAT_EQ(caret[0].position.x, x);
    EXPECT_FLOAT_EQ(caret[1].position.x, x + 2);
    EXPECT_GT(caret[2].position.y, caret[1].position.y);
    // The input method is told where the caret is.
    EXPECT_FLOAT_EQ(source->cursor.x, x);

    // A selection over three lines: three quads, the last ending at the last selected character.
    Place(field, 1, 10);
    Ref<Q::UI::VertexHelper> selection = Q::UI::VertexHelper::New();
    field->BuildSelectionQuads(selection, Q::Vector2(0, 0));
    VertexList quads = Vertices(selection);
    ASSERT_EQ(quads.size(), 12u);
    const Q::UICharInfo last = layout->get_characters()->get_Item(9);
    EXPECT_FLOAT_EQ(quads[9].position.x, (last.cursorPos.x + last.charWidth) / ppu);
    const Q::UICharInfo first = layout->get_characters()->get_Item(1);
    EXPECT_FLOAT_EQ(quads[0].position.x, first.cursorPos.x / ppu);
    // The quads go down line by line.
    EXPECT_GT(quads[0].position.y, quads[4].position.y);
    EXPECT_GT(quads[4].position.y, quads[8].position.y);
}

TEST_F(InputFieldRendering, ASelectionPastTheRightEdgeIsCut)
{
    Ref<TestField> field = Editing("abcdefghijklmnopqrstuvwxyz", 40, 80, InputLineMode::ManyLinesEnterBreaks);
    Place(field, 0, 26);
    field->RefreshLabel();
    Pass();
    Ref<Q::UI::VertexHelper> helper = Q::UI::VertexHelper::New();
    field->BuildSelectionQuads(helper, Q::Vector2(0, 0));
    VertexList quads = Vertices(helper);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(quads[1].position.x, field->get_label()->get_rectTransform()->get_rect().get_xMax());
}

TEST_F(InputFieldRendering, TheCaretObjectStandsBesideTheLabelOutOfLayout)
{
    Ref<TestField> field = Field("abc");
    field->get_gameObject()->set_layer(5);
    field->ActivateEditing();
    Frame();
    Pass();
    Ref<Q::Transform> parent = field->get_transform();
    ASSERT_GE(parent->get_childCount(), 2);
    Ref<Q::Transform> caret = parent->GetChild(0);
    EXPECT_EQ(U8(caret->get_name()), "Field Input Caret");
    EXPECT_EQ(Q::UI::UIObjectUtility::GetHideFlags(caret->get_gameObject()), 52);
    EXPECT_EQ(caret->get_gameObject()->get_layer(), 5);
    Ref<Q::UI::LayoutElement> element = caret->GetComponent<Q::UI::LayoutElement>();
    ASSERT_TRUE(element.object() != nullptr);
    EXPECT_TRUE(element->get_excludeFromLayout());
    EXPECT_TRUE(caret->GetComponent<Q::CanvasRenderer>().object() != nullptr);
    EXPECT_EQ(field->get_caretRenderer().get(), caret->GetComponent<Q::CanvasRenderer>().get());
    // It lies over the label.
    EXPECT_EQ(field->get_caretTransform()->get_sizeDelta(), field->get_label()->get_rectTransform()->get_sizeDelta());
    // A layout group over the field arranges the label alone.
    Ref<Q::UI::VerticalLayoutGroup> group = field->get_gameObject()->AddComponent<Q::UI::VerticalLayoutGroup>();
    group->MeasureHorizontal();
    ASSERT_EQ(group->get_children()->get_Count(), 1);
    EXPECT_EQ(group->get_children()->get_Item(0).get(), field->get_label()->get_rectTransform().get());
    // A second rebuild makes no second caret.
    field->MarkCaretDirty();
    Pass();
    int carets = 0;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        carets += U8(parent->GetChild(i)->get_name()) == "Field Input Caret";
    EXPECT_EQ(carets, 1);
}

TEST_F(InputFieldRendering, LayoutAnswersMeasureTheStoredText)
{
    Ref<TestField> field = Field("WWW");
    EXPECT_EQ(field->get_priority(), 1);
    EXPECT_FLOAT_EQ(field->get_preferredWidth(), field->get_label()->get_preferredWidth());
    EXPECT_EQ(field->get_flexibleWidth(), -1);
    // Masked, the label shows asterisks but the field still measures its text.
    field->set_inputType(InputTypingMode::MaskedTyping);
    field->set_asteriskChar(u'.');
    EXPECT_GT(field->get_preferredWidth(), field->get_label()->get_preferredWidth());
    field->set_label(nullptr);
    EXPECT_EQ(field->get_preferredWidth(), 0);
    EXPECT_EQ(field->get_preferredHeight(), 0);
}

TEST_F(InputFieldRendering, TheCaretBlinksOnTheVirtualClock)
{
    Ref<TestField> field = Editing("abc");
    const float start = Q::Time::get_unscaledTime();
    std::vector<float> flips;
    bool shown = field->get_caretShown();
    EXPECT_TRUE(shown);
    for (int i = 0; i < 150; ++i)
    {
        world.Frame(0.01);
        if (field->get_caretShown() != shown)
        {
            shown = field->get_caretShown();
            flips.push_back(Q::Time::get_unscaledTime() - start);
        }
    }
    // The default 0.85 blinks a second: on for about 0.588 s, then off as long.
    ASSERT_GE(flips.size(), 2u);
    EXPECT_NEAR(flips[0], 0.588f, 0.03f);
    EXPECT_NEAR(flips[1] - flips[0], 0.588f, 0.03f);

    // At rate 0 the caret stays on.
    field->set_blinkRate(0);
    field->ShowCaret();
    for (int i = 0; i < 100; ++i)
    {
        world.Frame(0.01);
        ASSERT_TRUE(field->get_caretShown()) << "frame " << i;
    }
}

TEST_F(InputFieldRendering, DisablingEndsEditingAndDropsTheCaretMesh)
{
    Ref<TestField> field = Editing("abc");
    Pass();
    ASSERT_TRUE(field->get_caretMesh().object() != nullptr);
    field->set_enabled(false);
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_TRUE(field->get_caretMesh().object() == nullptr);
    EXPECT_EQ(Events(), "end:abc");
    // The caret object stays; enabling again makes a new mesh on the next rebuild.
    field->set_enabled(true);
    field->MarkCaretDirty();
    Pass();
    EXPECT_TRUE(field->get_caretMesh().object() != nullptr);
}

// ---- Activation ----

TEST_F(InputFieldActivation, EditingBeginsInTheNextLateUpdate)
{
    Ref<TestField> field = Field("abc");
    field->ActivateEditing();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_TRUE(field->get_activatePending());
    Frame();
    EXPECT_TRUE(field->get_isEditing());
    EXPECT_FALSE(field->get_activatePending());
    // In place, editing selects everything and turns the input method's composition on.
    EXPECT_EQ(field->get_anchorIndex(), 3);
    EXPECT_EQ(field->get_focusIndex(), 0);
    EXPECT_EQ(source->mode, Q::IMECompositionMode::On);
    EXPECT_EQ(Selected().get(), field->get_gameObject().get());

    field->EndEditing();
    EXPECT_EQ(source->mode, Q::IMECompositionMode::Auto);

    // Without a font, or not interactable, nothing is requested.
    field->set_interactable(false);
    field->ActivateEditing();
    EXPECT_FALSE(field->get_activatePending());
}

TEST_F(InputFieldActivation, EndingByReturnOrEscape)
{
    struct Case
    {
        const char* name;
        int32_t key;
        const char* expectedText;
        const char* expectedEvents;
    };
    const Case cases[] = {
        {"return keeps", 13, "x", "value:x end:x"},
        // The restore raises onValueChanged before onEditEnd.
        {"escape restores", 27, "old", "value:x value:old end:old"},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Editing("old");
        field->AppendCharacter(u'x'); // replaces the whole selection
        if (field->HandleKey(Key(c.key, char16_t(c.key))) == KeyOutcome::StopEditing)
            field->EndEditing();
        EXPECT_FALSE(field->get_isEditing()) << c.name;
        EXPECT_EQ(U8(field->get_text()), c.expectedText) << c.name;
        EXPECT_EQ(Events(), c.expectedEvents) << c.name;
        g_Events.clear();
    }
}

TEST_F(InputFieldActivation, FirstPressSelectsAllAndLaterPressesPlaceTheCaret)
{
    Ref<TestField> field = Field("abc");
    const Q::Rect rect = field->get_label()->get_rectTransform()->get_rect();
    field->ReceivePointerDown(PressAt(field, Q::Vector2(rect.get_xMin() + 1, 0)));
    Frame();
    ASSERT_TRUE(field->get_isEditing());
    EXPECT_EQ(field->get_anchorIndex(), 3);
    EXPECT_EQ(field->get_focusIndex(), 0);

    struct Case
    {
        float x;
        int32_t expected;
    };
    const Case cases[] = {{rect.get_xMin() + 1, 0}, {rect.get_xMax() - 1, 3}};
    for (const Case& c : cases)
    {
        field->ReceivePointerDown(PressAt(field, Q::Vector2(c.x, 0)));
        EXPECT_EQ(field->get_anchorIndex(), c.expected) << c.x;
        EXPECT_EQ(field->get_focusIndex(), c.expected) << c.x;
    }
    // Another button does nothing.
    Ref<Q::EventSystems::PointerEventInfo> right = PressAt(field, Q::Vector2(rect.get_xMin() + 1, 0));
    right->set_button(Q::EventSystems::PointerButton::Right);
    field->ReceivePointerDown(right);
    EXPECT_EQ(field->get_caretIndex(), 3);
}

TEST_F(InputFieldActivation, APressKeepsTheFieldHighlightedUntilEditingEnds)
{
    Ref<TestField> field = Field("abc");
    field->get_gameObject()->AddComponent<Q::CanvasRenderer>();
    Ref<RecordingGraphic> look = field->get_gameObject()->AddComponent<RecordingGraphic>();
    field->set_transitionGraphic(look);
    const Q::UI::TransitionColors colors = field->get_colors();
    field->ActivateEditing();
    Frame();
    ASSERT_TRUE(field->get_isEditing());

    field->ApplyStateTransition(Q::UI::InteractionState::Pressed, true);
    EXPECT_EQ(look->Last().color, colors.get_pressedColor() * colors.get_tintMultiplier());
    // Latched: any later state shows as highlighted while the edit lasts.
    field->ApplyStateTransition(Q::UI::InteractionState::Normal, true);
    EXPECT_EQ(look->Last().color, colors.get_highlightedColor() * colors.get_tintMultiplier());
    field->EndEditing();
    field->ApplyStateTransition(Q::UI::InteractionState::Normal, true);
    EXPECT_EQ(look->Last().color, colors.get_normalColor() * colors.get_tintMultiplier());
}

TEST_F(InputFieldActivation, DraggingPastTheRightEdgeExtendsTheSelectionStepByStep)
{
    Ref<TestField> field = Editing("abcdefghijklmnopqrstuvwxyz", 60, 30);
    field->MoveToStart(false);
    const Q::Rect rect = field->get_label()->get_rectTransform()->get_rect();
    Ref<Q::EventSystems::PointerEventInfo> drag = PressAt(field, Q::Vector2(rect.get_xMax() + 30, 0));
    field->ReceiveBeginDrag(drag);
    field->ReceiveDrag(drag);
    ASSERT_TRUE(field->get_dragSelecting());
    const int32_t afterDrag = field->get_focusIndex();
    world.Run(0.5, 0.01);
    // One character every 0.05 s of real time, while the pointer stays outside.
    const int32_t steps = field->get_focusIndex() - afterDrag;
    EXPECT_GE(steps, 9);
    EXPECT_LE(steps, 11);
    EXPECT_EQ(field->get_anchorIndex(), 0);

    field->ReceiveEndDrag(drag);
    world.Run(0.1, 0.01);
    const int32_t stopped = field->get_focusIndex();
    world.Run(0.3, 0.01);
    EXPECT_EQ(field->get_focusIndex(), stopped);
}

TEST_F(InputFieldActivation, TheOnScreenKeyboardIsOpenedAndCopiedBack)
{
    Ref<TestField> field = Field("old");
    field->onScreenKeyboard = true;
    field->set_contentKind(InputContentKind::WholeNumber);
    field->set_characterLimit(4);
    field->ActivateEditing();
    Frame();
    ASSERT_TRUE(field->get_isEditing());
    EXPECT_EQ(g_Shell.opens, 1);
    EXPECT_EQ(g_Shell.type, 4);
    EXPECT_FALSE(g_Shell.secure);
    g_Events.clear();

    // The keyboard's text is filtered, cut to the limit and written back.
    g_Shell.text = "12a345";
    Frame();
    EXPECT_EQ(U8(field->get_text()), "1234");
    EXPECT_EQ(g_Shell.text, "1234");
    EXPECT_EQ(field->get_caretIndex(), 4);
    EXPECT_EQ(Events(), "value:1234");

    // Done ends editing with the keyboard's text.
    g_Shell.done = true;
    Frame();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(U8(field->get_text()), "1234");
    EXPECT_EQ(Events(), "value:1234 end:1234");
    EXPECT_FALSE(g_Shell.active);
}

TEST_F(InputFieldActivation, KeyboardEndingsByLineFeedAndCancel)
{
    struct Case
    {
        const char* name;
        InputLineMode lineMode;
        const char* typed;
        bool cancel;
        const char* expectedText;
        const char* expectedEvents;
    };
    const Case cases[] = {
        {"line feed ends", InputLineMode::ManyLinesEnterEnds, "ab\ncd", false, "ab", "value:ab end:ab"},
        {"line feed breaks", InputLineMode::ManyLinesEnterBreaks, "ab\ncd", false, "ab\ncd", "value:ab\ncd"},
        {"cancel restores", InputLineMode::OneLine, "new", true, "old", "value:new value:old end:old"},
    };
    for (const Case& c : cases)
    {
        Ref<TestField> field = Field("old", 200, 60, c.lineMode);
        field->onScreenKeyboard = true;
        field->ActivateEditing();
        Frame();
        ASSERT_TRUE(field->get_isEditing()) << c.name;
        g_Events.clear();
        g_Shell.text = c.typed;
        Frame();
        if (c.cancel)
        {
            g_Shell.done = true;
            g_Shell.cancelled = true;
            Frame();
            EXPECT_TRUE(field->get_cancelled()) << c.name;
        }
        EXPECT_EQ(U8(field->get_text()), c.expectedText) << c.name;
        EXPECT_EQ(Events(), c.expectedEvents) << c.name;
        field->EndEditing();
        g_Events.clear();
        g_Shell.done = g_Shell.cancelled = false;
    }
}

TEST_F(InputFieldActivation, AMaskedFieldOpensASecureKeyboardAndTapsOpenIt)
{
    Ref<TestField> field = Field("abc");
    field->onScreenKeyboard = true;
    field->set_contentKind(InputContentKind::Hidden);
    // With an on-screen keyboard a press selects (and so activates) instead of placing the caret.
    field->ReceivePointerDown(PressAt(field, Q::Vector2(0, 0)));
    EXPECT_TRUE(field->get_activatePending());
    Frame();
    ASSERT_TRUE(field->get_isEditing());
    EXPECT_TRUE(g_Shell.secure);
    EXPECT_EQ(g_Shell.text, "abc");
    // The caret sits at the end.
    EXPECT_EQ(field->get_anchorIndex(), 3);
    EXPECT_EQ(field->get_focusIndex(), 3);
}
} // namespace UITests

SCRIPT_REFLECT(UITests::TestField, "UITests", SCRIPT_FIELD(onScreenKeyboard));
SCRIPT_REFLECT(UITests::CompositionSource, "UITests", SCRIPT_FIELD(composition), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(cursor));
