// GUI's text fields: single-line fields, multi-line areas and password fields over a per-control
// TextEditor, edited through the on-screen keyboard where there is one and in place elsewhere.
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUIStateObjectCache.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/TextEditor.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine
{
namespace
{
Ref<System::Type> TextEditorType()
{
    return Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<TextEditor>()));
}

void CutToMaxLength(Ref<GUIContent> content, int32_t maxLength)
{
    Ref<System::String> text = content->get_text();
    if (maxLength >= 0 && text.object() != nullptr && text->get_Length() > maxLength)
        content->set_text(text->Substring(0, maxLength));
}

// A field's keyboard goes: hidden, and forgotten by its editor.
void DropKeyboard(Ref<TextEditor> editor)
{
    if (editor.object() == nullptr || editor->screenKeyboard.object() == nullptr)
        return;
    editor->screenKeyboard->set_active(false);
    editor->screenKeyboard = Ref<TouchScreenKeyboard>();
}

// The field's text as a repaint shows it: the mask for a password field.
Ref<System::String> Shown(Ref<System::String> text, Ref<System::String> secureText, char16_t maskChar)
{
    if (secureText.object() == nullptr)
        return text;
    return GUI::PasswordFieldGetStrToShow(text, maskChar);
}
} // namespace

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text)
{
    return TextField(position, text, -1, get_skin()->get_textField());
}

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text, int32_t maxLength)
{
    return TextField(position, text, maxLength, get_skin()->get_textField());
}

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    return TextField(position, text, -1, style);
}

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text, int32_t maxLength, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    DoTextField(position, id, content, false, maxLength, style);
    return content->get_text();
}

Ref<System::String> GUI::TextArea(Rect position, Ref<System::String> text)
{
    return TextArea(position, text, -1, get_skin()->get_textArea());
}

Ref<System::String> GUI::TextArea(Rect position, Ref<System::String> text, int32_t maxLength)
{
    return TextArea(position, text, maxLength, get_skin()->get_textArea());
}

Ref<System::String> GUI::TextArea(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    return TextArea(position, text, -1, style);
}

Ref<System::String> GUI::TextArea(Rect position, Ref<System::String> text, int32_t maxLength, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    DoTextField(position, id, content, true, maxLength, style);
    return content->get_text();
}

Ref<System::String> GUI::PasswordField(Rect position, Ref<System::String> password, char16_t maskChar)
{
    return PasswordField(position, password, maskChar, -1, get_skin()->get_textField());
}

Ref<System::String> GUI::PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                       int32_t maxLength)
{
    return PasswordField(position, password, maskChar, maxLength, get_skin()->get_textField());
}

Ref<System::String> GUI::PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                       Ref<GUIStyle> style)
{
    return PasswordField(position, password, maskChar, -1, style);
}

Ref<System::String> GUI::PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                       int32_t maxLength, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    // The field edits the real text; only its repaints show the mask.
    Ref<GUIContent> content = GUIContent::Temp(password);
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    DoTextField(position, id, content, false, maxLength, style,
                password.object() != nullptr ? password : System::String::Empty(), maskChar);
    return content->get_text();
}

Ref<System::String> GUI::PasswordFieldGetStrToShow(Ref<System::String> password, char16_t maskChar)
{
    Ref<Event> e = Event::get_current();
    const int32_t type = e.object() != nullptr ? e->get_type() : EventType::Ignore;
    if (type != EventType::Repaint && type != EventType::MouseDown)
        return password;
    const int32_t length = password.object() != nullptr ? password->get_Length() : 0;
    return System::String::New(maskChar, length);
}

void GUI::DoTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                      Ref<GUIStyle> style, Ref<System::String> secureText, char16_t maskChar)
{
    Ref<TextEditor> editor = BeginTextField(position, id, content, multiline, maxLength, style, secureText);
    if (TouchScreenKeyboard::get_isSupported())
        HandleTextFieldEventForTouchscreen(position, id, content, multiline, maxLength, style, secureText, maskChar,
                                           editor);
    else
        HandleTextFieldEventForDesktop(position, id, content, multiline, maxLength, style, editor, secureText,
                                       maskChar);
    editor->UpdateScrollIfNeeded(Event::get_current());
}

Ref<TextEditor> GUI::BeginTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                    int32_t maxLength, Ref<GUIStyle> style, Ref<System::String> secureText)
{
    GUIUtility::CheckOnGUI();
    if (content.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("content"_s));
    if (style.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New("style"_s));
    CutToMaxLength(content, maxLength);
    Ref<TextEditor> editor = scriptrt::Cast<TextEditor>(GUIUtility::GetStateObject(TextEditorType(), id));
    editor->set_text(content->get_text());
    editor->StoreBackup();
    editor->SetRect(position);
    editor->style = style;
    editor->isMultiline = multiline;
    editor->controlId = id;
    // A password never reaches the copy buffer.
    editor->isPassword = secureText.object() != nullptr;
    editor->CheckFocus();
    return editor;
}

void GUI::HandleTextFieldEventForTouchscreen(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                             int32_t maxLength, Ref<GUIStyle> style, Ref<System::String> secureText,
                                             char16_t maskChar, Ref<TextEditor> editor)
{
    Ref<Event> e = Event::get_current();
    switch (e->get_type())
    {
        case EventType::MouseDown:
        {
            if (!position.Contains(e->get_mousePosition()))
                break;
            GUIUtility::set_hotControl(id);
            // One keyboard at a time: the field that had it lets it go.
            int32_t& hot = S().hotTextField;
            if (hot != -1 && hot != id)
                DropKeyboard(scriptrt::Cast<TextEditor>(GUIStateObjectCache::QueryStateObject(TextEditorType(), hot)));
            hot = id;
            if (GUIUtility::get_keyboardControl() != id)
                GUIUtility::set_keyboardControl(id);
            const bool secure = secureText.object() != nullptr;
            editor->screenKeyboard = TouchScreenKeyboard::Open(
                secure ? secureText : content->get_text(), TouchScreenKeyboardType::Default, true, multiline, secure);
            e->Use();
            break;
        }
        case EventType::Repaint:
        {
            if (editor->screenKeyboard.object() != nullptr)
            {
                content->set_text(editor->screenKeyboard->get_text());
                CutToMaxLength(content, maxLength);
                if (editor->screenKeyboard->get_done())
                {
                    editor->screenKeyboard = Ref<TouchScreenKeyboard>();
                    set_changed(true);
                }
            }
            Ref<System::String> text = content->get_text();
            content->set_text(Shown(text, secureText, maskChar));
            style->Draw(position, content, id, false);
            content->set_text(text);
            break;
        }
        default: break;
    }
}

void GUI::HandleTextFieldEventForDesktop(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                         int32_t maxLength, Ref<GUIStyle> style, Ref<TextEditor> editor,
                                         Ref<System::String> secureText, char16_t maskChar)
{
    Ref<Event> e = Event::get_current();
    bool changed = false;
    switch (e->get_type())
    {
        case EventType::MouseDown:
        {
            if (!position.Contains(e->get_mousePosition()))
                break;
            GUIUtility::set_hotControl(id);
            GUIUtility::set_keyboardControl(id);
            editor->OnFocusGained();
            editor->PlaceCaretAt(e->get_mousePosition());
            Ref<GUISettings> settings = get_skin()->get_settings();
            if (e->get_clickCount() == 2 && settings->get_doubleClickSelectsWord())
            {
                editor->SelectWordAtCaret();
                editor->SetDragUnit(0);
                editor->BeginDragSelect(true);
            }
            if (e->get_clickCount() == 3 && settings->get_tripleClickSelectsLine())
            {
                editor->SelectParagraphAtCaret();
                editor->BeginDragSelect(true);
                editor->SetDragUnit(1);
            }
            e->Use();
            break;
        }
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                editor->BeginDragSelect(false);
                GUIUtility::set_hotControl(0);
                e->Use();
            }
            break;
        case EventType::MouseDrag:
            if (GUIUtility::get_hotControl() == id)
            {
                if (e->get_shift())
                    editor->PlaceCaretAt(e->get_mousePosition());
                else
                    editor->DragTo(e->get_mousePosition());
                e->Use();
            }
            break;
        case EventType::KeyDown:
        {
            if (GUIUtility::get_keyboardControl() != id)
                break;
            if (editor->HandleKey(e))
            {
                e->Use();
                changed = true;
                break;
            }
            const char16_t c = e->get_character();
            if (e->get_keyCode() == 9 || c == u'\t')
                break;
            if (c == u'\n' && !multiline && !e->get_alt())
                break;
            Ref<Font> font = style->get_font();
            if (!QuellinEngine::Object::op_Implicit(font))
                font = get_skin()->get_font();
            // Without any font to ask, every character but 0 is taken.
            const bool known = QuellinEngine::Object::op_Implicit(font) ? font->HasCharacter(c) : c != 0;
            if (known || c == u'\n')
            {
                editor->InsertCharacter(c);
                changed = true;
                break;
            }
            Ref<System::String> composition = Input::get_compositionString();
            const bool composing = composition.object() != nullptr && composition->get_Length() > 0;
            if (c == 0 && composing)
            {
                editor->ReplaceSelectedText(System::String::Empty());
                changed = true;
            }
            if (composing)
                e->Use();
            break;
        }
        case EventType::Repaint:
            if (GUIUtility::get_keyboardControl() != id)
            {
                Ref<System::String> text = content->get_text();
                content->set_text(Shown(text, secureText, maskChar));
                style->Draw(position, content, id, false);
                content->set_text(text);
            }
            else
                editor->DrawWithComposition(Shown(editor->get_text(), secureText, maskChar));
            break;
        default: break;
    }
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (changed)
    {
        set_changed(true);
        content->set_text(editor->get_text());
        CutToMaxLength(content, maxLength);
        e->Use();
    }
}
} // namespace QuellinEngine
