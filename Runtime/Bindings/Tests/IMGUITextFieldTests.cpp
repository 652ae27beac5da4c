// GUI text fields in a script's OnGUI: maximum lengths, keys in single- and multi-line fields,
// double and triple clicks by the skin's settings, the text-field input flag (fields edited in
// place), one on-screen keyboard at a time (the touch path this platform takes), the password
// mask and the laid-out field's room for an input-method composition.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUIStateObjectCache.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/TextEditor.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

namespace IMGUITextFieldTest
{
using QuellinEngine::GUI;
using QuellinEngine::GUIContent;
using QuellinEngine::GUILayout;
using QuellinEngine::GUIUtility;
using QuellinEngine::Rect;
using QuellinEngine::TextEditor;
using scriptrt::Ref;

// A single-line field at (0, 0, 200, 20) and a multi-line area at (0, 40, 200, 60) edited in
// place (the desktop handling, fed events by the tests), with an optional maximum length.
class InPlace : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InPlace, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> line;
    Ref<System::String> area;
    int32_t maxLength;
    bool started;
    int32_t focused;

    Ref<System::String> Field(Rect position, Ref<System::String> text, bool multiline)
    {
        Ref<QuellinEngine::GUIStyle> style =
            multiline ? GUI::get_skin()->get_textArea() : GUI::get_skin()->get_textField();
        Ref<GUIContent> content = GUIContent::Temp(text);
        const int32_t id = GUIUtility::GetControlID(0, QuellinEngine::FocusType::Keyboard, position);
        Ref<TextEditor> editor = GUI::BeginTextField(position, id, content, multiline, maxLength, style, nullptr);
        GUI::HandleTextFieldEventForDesktop(position, id, content, multiline, maxLength, style, editor);
        editor->UpdateScrollIfNeeded(QuellinEngine::Event::get_current());
        return content->get_text();
    }
    void OnGUI()
    {
        if (!started)
        {
            maxLength = -1;
            started = true;
        }
        line = Field(Rect(0, 0, 200, 20), line, false);
        area = Field(Rect(0, 40, 200, 60), area, true);
        focused = GUIUtility::get_keyboardControl();
    }
};

// Through the GUI's own fields: a text field at (0, 0, 200, 20) and a password field at
// (0, 40, 200, 20); what the password field returned in the last repaint is kept.
class Touch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Touch, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> name;
    Ref<System::String> pin;
    Ref<System::String> pinInRepaint;
    int32_t focused;

    void OnGUI()
    {
        name = GUI::TextField(Rect(0, 0, 200, 20), name);
        pin = GUI::PasswordField(Rect(0, 40, 200, 20), pin, u'*');
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint)
            pinInRepaint = pin;
        focused = GUIUtility::get_keyboardControl();
    }
};

// A laid-out field in a style that does not stretch; its rectangle in the last repaint is kept.
class Laid : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Laid, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> text;
    Ref<QuellinEngine::GUIStyle> style;
    Rect last;
    int32_t focus;

    void OnGUI()
    {
        if (focus != 0)
            GUIUtility::set_keyboardControl(focus);
        text = GUILayout::TextField(text, style);
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint)
            last = QuellinEngine::GUILayoutUtility::GetLastRect();
    }
};
} // namespace IMGUITextFieldTest

SCRIPT_REFLECT(IMGUITextFieldTest::InPlace, "IMGUITextFieldTest", SCRIPT_FIELD(line), SCRIPT_FIELD(area),
               SCRIPT_FIELD(maxLength), SCRIPT_FIELD(started), SCRIPT_FIELD(focused), SCRIPT_METHOD(OnGUI));
SCRIPT_REFLECT(IMGUITextFieldTest::Touch, "IMGUITextFieldTest", SCRIPT_FIELD(name), SCRIPT_FIELD(pin),
               SCRIPT_FIELD(pinInRepaint), SCRIPT_FIELD(focused), SCRIPT_METHOD(OnGUI));
SCRIPT_REFLECT(IMGUITextFieldTest::Laid, "IMGUITextFieldTest", SCRIPT_FIELD(text), SCRIPT_FIELD(style),
               SCRIPT_FIELD(last), SCRIPT_FIELD(focus), SCRIPT_METHOD(OnGUI));

namespace
{
using namespace IMGUITextFieldTest;
using ScriptGUIUtility = QuellinEngine::GUIUtility;

Ref<TextEditor> EditorOf(int32_t id)
{
    Ref<System::Type> type(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<TextEditor>()));
    return scriptrt::Cast<TextEditor>(QuellinEngine::GUIStateObjectCache::QueryStateObject(type, id));
}

// An input manager in its slot, for the text-field flag and the composition string.
class GUITextField : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        input->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        ForgetFields();
    }
    // Editors live in the state-object cache by control ID, which the next test's fields reuse.
    static void ForgetFields()
    {
        QuellinEngine::GUIStateObjectCache::S().s_StateCache->Clear();
        GUI::S().hotTextField = -1;
    }
    void TearDown() override
    {
        ForgetFields();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(input);
        OnGUITestFixture::TearDown();
    }
    // One event through the manager, then the repaint; whether it ended used.
    bool SendEvent(InputEvent event)
    {
        GetGUIManager().SetCurrentEvent(0, event);
        GetGUIManager().Dispatch(event);
        GetGUIManager().Repaint(0);
        return event.type == InputEvent::kUsed;
    }
    bool Press(float x, float y, int32_t clickCount)
    {
        InputEvent down(0);
        down.type = InputEvent::kMouseDown;
        down.mousePosition = Vector2f(x, y);
        down.clickCount = clickCount;
        const bool used = SendEvent(down);
        InputEvent up = down;
        up.type = InputEvent::kMouseUp;
        SendEvent(up);
        return used;
    }
    bool Key(uint16_t character, uint16_t keyCode)
    {
        InputEvent key(0);
        key.type = InputEvent::kKeyDown;
        key.character = character;
        key.keyCode = keyCode;
        return SendEvent(key);
    }
    void Repaint() { GetGUIManager().Repaint(0); }

    InputManager* input = nullptr;
};

TEST_F(GUITextField, TextLongerThanTheMaximumIsCutBeforeAndAfterEditing)
{
    InPlace* page = AddBehaviour<InPlace>("IMGUITextFieldTest", "InPlace");
    ASSERT_NE(page, nullptr);
    page->line = "abcdef"_s;
    page->area = ""_s;
    page->maxLength = 4;
    page->started = true;
    Repaint();
    EXPECT_EQ(u"abcd", std::u16string(page->line->View()));
    Press(2, 10, 1);
    EXPECT_TRUE(Key(u'x', u'x'));
    EXPECT_EQ(4, page->line->get_Length());
    EXPECT_NE(u"abcd", std::u16string(page->line->View()));
}

TEST_F(GUITextField, ReturnInASingleLineFieldIsLeftToOthersAndBreaksALineInAnArea)
{
    InPlace* page = AddBehaviour<InPlace>("IMGUITextFieldTest", "InPlace");
    ASSERT_NE(page, nullptr);
    page->line = "Ahoy"_s;
    page->area = "Deck"_s;
    Press(2, 10, 1);
    EXPECT_FALSE(Key(u'\n', 13));
    EXPECT_EQ(u"Ahoy", std::u16string(page->line->View()));
    Press(2, 50, 1);
    EXPECT_TRUE(Key(u'\n', 13));
    EXPECT_EQ(5, page->area->get_Length());
    EXPECT_NE(page->area->IndexOf(u'\n'), -1);
    // Tab is left to others too.
    EXPECT_FALSE(Key(u'\t', 9));
}

TEST_F(GUITextField, DoubleAndTripleClicksSelectOnlyWithTheSkinsSettings)
{
    InPlace* page = AddBehaviour<InPlace>("IMGUITextFieldTest", "InPlace");
    ASSERT_NE(page, nullptr);
    page->line = "hello world"_s;
    page->area = "ab cd\nef"_s;
    Repaint();
    Ref<QuellinEngine::GUISettings> settings = QuellinEngine::GUISkin::get_current()->get_settings();
    const struct
    {
        float y;
        int32_t clicks;
        bool allowed;
        int32_t caret, anchor;
    } cases[] = {
        {10, 2, true, 5, 0},  {10, 2, false, 0, 0}, {50, 3, true, 6, 0},
        {50, 3, false, 0, 0}, {50, 2, true, 2, 0}, // a double click in the area selects the word "ab"
    };
    for (const auto& c : cases)
    {
        settings->m_DoubleClickSelectsWord = c.clicks == 2 ? c.allowed : true;
        settings->m_TripleClickSelectsLine = c.clicks == 3 ? c.allowed : true;
        EXPECT_TRUE(Press(0.5f, c.y, c.clicks));
        Ref<TextEditor> editor = EditorOf(page->focused);
        ASSERT_NE(editor.object(), nullptr);
        EXPECT_EQ(c.caret, editor->get_caret()) << c.y << " " << c.clicks << " " << c.allowed;
        EXPECT_EQ(c.anchor, editor->get_anchor()) << c.y << " " << c.clicks << " " << c.allowed;
    }
    settings->m_DoubleClickSelectsWord = settings->m_TripleClickSelectsLine = true;
}

TEST_F(GUITextField, TextFieldInputIsSetWhileAFieldHasTheKeyboard)
{
    InPlace* page = AddBehaviour<InPlace>("IMGUITextFieldTest", "InPlace");
    ASSERT_NE(page, nullptr);
    page->line = "a"_s;
    page->area = ""_s;
    input->SetTextFieldInput(false);
    Repaint();
    EXPECT_FALSE(input->GetTextFieldInput());
    Press(2, 10, 1);
    input->SetTextFieldInput(false);
    Repaint();
    EXPECT_TRUE(input->GetTextFieldInput());
}

TEST_F(GUITextField, ATapOnASecondFieldClosesTheFirstKeyboardAndOpensAnother)
{
    ASSERT_TRUE(QuellinEngine::TouchScreenKeyboard::get_isSupported());
    Touch* page = AddBehaviour<Touch>("IMGUITextFieldTest", "Touch");
    ASSERT_NE(page, nullptr);
    page->name = "Ahoy"_s;
    page->pin = "1234"_s;
    EXPECT_TRUE(Press(10, 10, 1));
    const int32_t first = page->focused;
    Ref<TextEditor> firstEditor = EditorOf(first);
    ASSERT_NE(firstEditor.object(), nullptr);
    EXPECT_NE(firstEditor->screenKeyboard.object(), nullptr);
    EXPECT_EQ(first, GUI::S().hotTextField);
    EXPECT_FALSE(firstEditor->isPassword);

    EXPECT_TRUE(Press(10, 50, 1));
    const int32_t second = page->focused;
    EXPECT_NE(first, second);
    EXPECT_EQ(second, GUI::S().hotTextField);
    EXPECT_EQ(firstEditor->screenKeyboard.object(), nullptr);
    Ref<TextEditor> secondEditor = EditorOf(second);
    ASSERT_NE(secondEditor.object(), nullptr);
    EXPECT_NE(secondEditor->screenKeyboard.object(), nullptr);
    EXPECT_TRUE(secondEditor->isPassword);
}

TEST_F(GUITextField, APasswordFieldShowsTheMaskInRepaintAndReturnsTheRealText)
{
    Touch* page = AddBehaviour<Touch>("IMGUITextFieldTest", "Touch");
    ASSERT_NE(page, nullptr);
    page->name = ""_s;
    page->pin = "1234"_s;
    Repaint();
    EXPECT_EQ(u"1234", std::u16string(page->pinInRepaint->View()));

    const struct
    {
        int32_t type;
        const char16_t* shown;
    } cases[] = {{QuellinEngine::EventType::Repaint, u"****"},
                 {QuellinEngine::EventType::MouseDown, u"****"},
                 {QuellinEngine::EventType::KeyDown, u"1234"},
                 {QuellinEngine::EventType::Layout, u"1234"}};
    Ref<QuellinEngine::Event> kept = QuellinEngine::Event::get_current();
    for (const auto& c : cases)
    {
        Ref<QuellinEngine::Event> e = QuellinEngine::Event::New(0);
        e->set_type(c.type);
        QuellinEngine::Event::set_current(e);
        EXPECT_EQ(std::u16string(c.shown), std::u16string(GUI::PasswordFieldGetStrToShow("1234"_s, u'*')->View()))
            << c.type;
    }
    QuellinEngine::Event::set_current(kept);
}

TEST_F(GUITextField, ALaidOutFieldMakesRoomForTheCompositionButEditsThePlainText)
{
    const TextTestFont made = MakeTextTestFont("Sans");
    if (made.font == nullptr)
        GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
    const bool startText = GetTextRenderingInterface() == nullptr;
    if (startText)
        TextRendering::InitializeTextRenderingModule();
    Laid* page = AddBehaviour<Laid>("IMGUITextFieldTest", "Laid");
    ASSERT_NE(page, nullptr);
    page->text = "ab"_s;
    page->style = QuellinEngine::GUIStyle::New();
    page->style->set_stretchWidth(false);
    static_cast<GUIStyle*>(page->style->GetNativePointer())->m_Font = PPtr<Object>(made.font->GetInstanceID());
    Repaint();
    const float plain = page->last.get_width();
    // Focus the field's editor.
    int32_t id = 0;
    for (const auto& entry : *QuellinEngine::GUIStateObjectCache::S().s_StateCache)
        if (Ref<TextEditor> editor = scriptrt::As<TextEditor>(entry.Value); editor.object() != nullptr)
            id = editor->controlId;
    ASSERT_NE(0, id);
    page->focus = id;
    input->SetCompositionString("mmmm");
    Repaint();
    EXPECT_GT(page->last.get_width(), plain);
    EXPECT_EQ(u"ab", std::u16string(page->text->View()));
    input->SetCompositionString("");
    Repaint();
    EXPECT_EQ(plain, page->last.get_width());
    if (startText)
        TextRendering::CleanupTextRenderingModule();
    DestroyObjectChecked(made.font, true);
    DestroyObjectChecked(made.texture, true);
}
} // namespace
