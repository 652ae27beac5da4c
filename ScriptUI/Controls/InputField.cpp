#include "ScriptUI/Controls/InputField.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Plane.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForUnscaledSeconds.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/StringLibrary.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::EventSystem;
using EventSystems::InputSource;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;
using EventSystems::UIEventInfo;
using System::String;

namespace
{
constexpr int32_t kShiftBit = 1;
constexpr int32_t kAltBit = 4;
constexpr int32_t kCaretHideFlags = 52; // 4 | 16 | 32
constexpr int32_t kRawKeyDown = 4;
constexpr int32_t kValidateCommand = 13;
constexpr int32_t kExecuteCommand = 14;

enum Key : int32_t
{
    Backspace = 8,
    Return = 13,
    Escape = 27,
    A = 97,
    C = 99,
    V = 118,
    X = 120,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Home = 278,
    End = 279,
};

int32_t LengthOf(const Ref<String>& s)
{
    return s.object() == nullptr ? 0 : s->get_Length();
}

bool ContainsChar(const Ref<String>& s, char16_t c)
{
    return s.object() != nullptr && s->IndexOf(c) >= 0;
}

bool IsSeparator(char16_t c)
{
    for (char16_t s : InputField::kWordSeparators)
        if (s == c)
            return true;
    return false;
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The neighbours the name and e-mail rules look at: the characters at p and p + 1, each clamped
// into the text, with a space and a line feed standing in for an empty text.
void Neighbours(const Ref<String>& t, int32_t p, char16_t& before, char16_t& after)
{
    const int32_t n = LengthOf(t);
    if (n == 0)
    {
        before = u' ';
        after = u'\n';
        return;
    }
    before = t->get_Chars(std::clamp(p, 0, n - 1));
    after = t->get_Chars(std::clamp(p + 1, 0, n - 1));
}

template<class T>
T ItemAt(const Ref<System::Collections::Generic::List<T>>& list, int32_t i)
{
    return list->get_Item(i);
}
} // namespace

// ---- Model ----

void InputField::ctor()
{
    m_ContentKind = InputContentKind::Plain;
    m_InputType = InputTypingMode::PlainTyping;
    m_AsteriskChar = u'*';
    m_KeyboardType = TouchScreenKeyboardType::Default;
    m_LineMode = InputLineMode::OneLine;
    m_Validation = InputCharacterFilter::NoFilter;
    m_OnEditEnd = InputFieldEditEndEvent::New();
    m_OnValueChanged = InputFieldValueEvent::New();
    m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    m_Text = String::Empty();
    m_BlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_TextBeforeEdit = String::Empty();
    m_EventScratch = Event::New();
    m_CaretDirtyListener = scriptrt::Bind<&InputField::MarkCaretDirty>(this);
    m_RefreshListener = scriptrt::Bind<&InputField::RefreshLabel>(this);
    Selectable::ctor();
}

void InputField::set_text(Ref<String> value)
{
    if (m_Text.object() == nullptr ? value.object() == nullptr : String::Equals(m_Text, value))
        return;
    Ref<String> v = value.object() == nullptr ? String::Empty() : value;
    if (m_LineMode == InputLineMode::OneLine)
        v = v->Replace(u"\n"_s, String::Empty())->Replace(u"\t"_s, String::Empty());
    const int32_t limit = m_CharacterLimit;
    if (m_OnValidateInput.object() != nullptr || m_Validation != InputCharacterFilter::NoFilter)
    {
        m_Text = String::Empty();
        m_FocusStored = m_AnchorStored = v->get_Length();
        const int32_t n = limit > 0 ? std::min(limit, v->get_Length()) : v->get_Length();
        std::u16string built;
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<String> soFar = String::FromUTF16(built);
            const char16_t c = Validate(soFar, int32_t(built.size()), v->get_Chars(i));
            if (c != 0)
                built.push_back(c);
        }
        m_Text = String::FromUTF16(built);
    }
    else
    {
        m_Text = limit > 0 && v->get_Length() > limit ? v->Substring(0, limit) : v;
    }
    if (m_TouchKeyboard.object() != nullptr)
        m_TouchKeyboard->set_text(m_Text);
    const int32_t length = m_Text->get_Length();
    if (m_AnchorStored > length)
        m_AnchorStored = m_FocusStored = length;
    else if (m_FocusStored > length)
        m_FocusStored = length;
    NotifyChanged();
    RefreshLabel();
}

void InputField::set_label(Ref<Text> value)
{
    PropertySetters::SetReferenceIfChanged(m_Label, value);
}

void InputField::set_placeholder(Ref<Graphic> value)
{
    PropertySetters::SetReferenceIfChanged(m_Placeholder, value);
}

void InputField::set_contentKind(InputContentKind value)
{
    if (PropertySetters::SetValueIfChanged(m_ContentKind, value))
        ApplyContentKind();
}

void InputField::set_lineMode(InputLineMode value)
{
    if (PropertySetters::SetValueIfChanged(m_LineMode, value))
        MakeCustomUnless(InputContentKind::Plain, InputContentKind::AutoCorrected);
}

void InputField::set_inputType(InputTypingMode value)
{
    if (PropertySetters::SetValueIfChanged(m_InputType, value))
        MakeCustom();
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (PropertySetters::SetValueIfChanged(m_KeyboardType, value))
        MakeCustom();
}

void InputField::set_validation(InputCharacterFilter value)
{
    if (PropertySetters::SetValueIfChanged(m_Validation, value))
        MakeCustom();
}

void InputField::set_asteriskChar(char16_t value)
{
    if (PropertySetters::SetValueIfChanged(m_AsteriskChar, value))
        RefreshLabel();
}

void InputField::set_characterLimit(int32_t value)
{
    if (PropertySetters::SetValueIfChanged(m_CharacterLimit, std::max(0, value)))
        RefreshLabel();
}

void InputField::set_hideMobileInput(bool value)
{
    PropertySetters::SetValueIfChanged(m_HideMobileInput, value);
}

void InputField::set_blinkRate(float value)
{
    if (m_BlinkRate == value)
        return;
    m_BlinkRate = value;
    if (m_IsEditing)
        StartBlinking();
}

void InputField::set_caretWidth(int32_t value)
{
    if (PropertySetters::SetValueIfChanged(m_CaretWidth, value))
        MarkCaretDirty();
}

Color InputField::get_caretColor()
{
    if (m_UseCaretColor || !Alive(m_Label))
        return m_CaretColor;
    return m_Label->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (PropertySetters::SetColorIfChanged(m_CaretColor, value))
        MarkCaretDirty();
}

void InputField::set_useCaretColor(bool value)
{
    if (m_UseCaretColor == value)
        return;
    m_UseCaretColor = value;
    MarkCaretDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (PropertySetters::SetColorIfChanged(m_SelectionColor, value))
        MarkCaretDirty();
}

void InputField::set_onEditEnd(Ref<InputFieldEditEndEvent> value)
{
    PropertySetters::SetReferenceIfChanged(m_OnEditEnd, value);
}

void InputField::set_onValueChanged(Ref<InputFieldValueEvent> value)
{
    PropertySetters::SetReferenceIfChanged(m_OnValueChanged, value);
}

void InputField::set_onValidateInput(Ref<CharacterValidator> value)
{
    PropertySetters::SetReferenceIfChanged(m_OnValidateInput, value);
}

void InputField::set_caretIndex(int32_t value)
{
    set_anchorIndex(value);
    set_focusIndex(value);
}

void InputField::set_anchorIndex(int32_t value)
{
    if (CompositionLength() > 0)
        return;
    SetStored(m_AnchorStored, value);
}

void InputField::set_focusIndex(int32_t value)
{
    if (CompositionLength() > 0)
        return;
    SetStored(m_FocusStored, value);
}

Ref<InputSource> InputField::CurrentInputSource()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!Alive(system))
        return nullptr;
    Ref<EventSystems::InputModuleBase> module = system->get_currentModule();
    if (!Alive(module))
        return nullptr;
    Ref<InputSource> source = module->get_inputSource();
    return Alive(source) ? source : nullptr;
}

Ref<String> InputField::get_compositionText()
{
    Ref<InputSource> source = CurrentInputSource();
    Ref<String> s = source.object() != nullptr ? source->get_compositionString() : Input::get_compositionString();
    return s.object() == nullptr ? String::Empty() : s;
}

int32_t InputField::CompositionLength()
{
    return get_compositionText()->get_Length();
}

Ref<TextGenerator> InputField::get_fitGenerator()
{
    if (m_FitGenerator.object() == nullptr)
        m_FitGenerator = TextGenerator::New();
    return m_FitGenerator;
}

void InputField::ApplyContentKind()
{
    struct Row
    {
        bool setsLine;
        InputTypingMode typing;
        TouchScreenKeyboardType keyboard;
        InputCharacterFilter filter;
    };
    Row row;
    switch (m_ContentKind)
    {
        case InputContentKind::Plain:
            row = {false, InputTypingMode::PlainTyping, TouchScreenKeyboardType::Default,
                   InputCharacterFilter::NoFilter};
            break;
        case InputContentKind::AutoCorrected:
            row = {false, InputTypingMode::AutoCorrectTyping, TouchScreenKeyboardType::Default,
                   InputCharacterFilter::NoFilter};
            break;
        case InputContentKind::WholeNumber:
            row = {true, InputTypingMode::PlainTyping, TouchScreenKeyboardType::NumberPad,
                   InputCharacterFilter::IntegerChars};
            break;
        case InputContentKind::DecimalNumber:
            row = {true, InputTypingMode::PlainTyping, TouchScreenKeyboardType::NumbersAndPunctuation,
                   InputCharacterFilter::DecimalChars};
            break;
        case InputContentKind::LettersDigits:
            row = {true, InputTypingMode::PlainTyping, TouchScreenKeyboardType::ASCIICapable,
                   InputCharacterFilter::LetterDigitChars};
            break;
        case InputContentKind::PersonName:
            row = {true, InputTypingMode::PlainTyping, TouchScreenKeyboardType::Default,
                   InputCharacterFilter::NameChars};
            break;
        case InputContentKind::Email:
            row = {true, InputTypingMode::PlainTyping, TouchScreenKeyboardType::EmailAddress,
                   InputCharacterFilter::EmailChars};
            break;
        case InputContentKind::Hidden:
            row = {true, InputTypingMode::MaskedTyping, TouchScreenKeyboardType::Default,
                   InputCharacterFilter::NoFilter};
            break;
        case InputContentKind::HiddenDigits:
            row = {true, InputTypingMode::MaskedTyping, TouchScreenKeyboardType::NumberPad,
                   InputCharacterFilter::IntegerChars};
            break;
        default: return; // Custom and unknown values keep everything
    }
    if (row.setsLine)
        m_LineMode = InputLineMode::OneLine;
    m_InputType = row.typing;
    m_KeyboardType = row.keyboard;
    m_Validation = row.filter;
}

void InputField::MakeCustomUnless(InputContentKind keptA, InputContentKind keptB)
{
    if (m_ContentKind == InputContentKind::Custom || m_ContentKind == keptA || m_ContentKind == keptB)
        return;
    set_contentKind(InputContentKind::Custom);
}

void InputField::MakeCustom()
{
    if (m_ContentKind != InputContentKind::Custom)
        set_contentKind(InputContentKind::Custom);
}

char16_t InputField::FilterCharacter(Ref<String> t, int32_t p, char16_t c)
{
    if (m_Validation == InputCharacterFilter::NoFilter || !get_enabled())
        return c;
    char16_t before = 0;
    char16_t after = 0;
    switch (m_Validation)
    {
        case InputCharacterFilter::IntegerChars:
        case InputCharacterFilter::DecimalChars:
        {
            // Nothing goes in front of a leading minus.
            if (p == 0 && LengthOf(t) > 0 && t->get_Chars(0) == u'-')
                return 0;
            if (c >= u'0' && c <= u'9')
                return c;
            if (c == u'.' && m_Validation == InputCharacterFilter::DecimalChars && !ContainsChar(t, u'.'))
                return c;
            // A selection that starts at the beginning is about to be replaced.
            if (c == u'-' && (p == 0 || EffectiveAnchor() == 0 || EffectiveFocus() == 0))
                return c;
            return 0;
        }
        case InputCharacterFilter::LetterDigitChars: return IsAsciiLetterOrDigit(c) ? c : char16_t(0);
        case InputCharacterFilter::NameChars:
        {
            Neighbours(t, p, before, after);
            if (scriptrt::IsLetterChar(c))
            {
                const bool lower = char16_t(scriptrt::SimpleUpper(c)) != c;
                const bool upper = char16_t(scriptrt::SimpleLower(c)) != c;
                if (lower && before == u' ')
                    return char16_t(scriptrt::SimpleUpper(c));
                if (upper && before != u' ' && before != u'\'')
                    return char16_t(scriptrt::SimpleLower(c));
                return c;
            }
            if (c == u' ')
                return before == u' ' || before == u'\'' || after == u' ' || after == u'\'' ? char16_t(0) : c;
            if (c == u'\'')
                return before == u' ' || before == u'\'' || after == u'\'' || ContainsChar(t, u'\'') ? char16_t(0) : c;
            return 0;
        }
        case InputCharacterFilter::EmailChars:
        {
            if (IsAsciiLetterOrDigit(c))
                return c;
            if (c == u'@')
                return ContainsChar(t, u'@') ? char16_t(0) : c;
            if (std::u16string_view(kEmailPunctuation).find(c) != std::u16string_view::npos)
                return c;
            if (c == u'.')
            {
                Neighbours(t, p, before, after);
                return before == u'.' || after == u'.' ? char16_t(0) : c;
            }
            return 0;
        }
        default: return 0; // values outside the table reject everything
    }
}

char16_t InputField::Validate(Ref<String> t, int32_t p, char16_t c)
{
    if (m_OnValidateInput.object() != nullptr)
        return m_OnValidateInput->Invoke(t, p, c);
    return FilterCharacter(t, p, c);
}

int32_t InputField::EffectiveAnchor()
{
    return m_AnchorStored + CompositionLength();
}

int32_t InputField::EffectiveFocus()
{
    return m_FocusStored + CompositionLength();
}

int32_t InputField::ClampIndex(int32_t index)
{
    return std::clamp(index, 0, LengthOf(m_Text));
}

void InputField::MarkCaretDirty()
{
    CanvasRebuildRegistry::QueueForGraphicRebuild(Ref<ICanvasRebuildable>(this));
}

void InputField::NotifyChanged()
{
    if (m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::NotifyEditEnd()
{
    if (m_OnEditEnd.object() != nullptr)
        m_OnEditEnd->Invoke(m_Text);
}

void InputField::NotifyChangedAndRefresh()
{
    NotifyChanged();
    RefreshLabel();
}

// ---- Keyboard editing ----

bool InputField::get_editsInPlace()
{
    return !TouchScreenKeyboard::get_isSupported();
}

void InputField::ReceiveUpdateSelected(Ref<UIEventInfo> eventInfo)
{
    if (!m_IsEditing)
        return;
    bool consumed = false;
    while (Event::PopEvent(m_EventScratch))
    {
        if (m_EventScratch->get_rawType() == kRawKeyDown)
        {
            consumed = true;
            if (HandleKey(m_EventScratch) == KeyOutcome::StopEditing)
            {
                EndEditing();
                break;
            }
        }
        const int32_t type = m_EventScratch->get_type();
        if ((type == kValidateCommand || type == kExecuteCommand) &&
            String::Equals(m_EventScratch->get_commandName(), String::FromUTF16(kSelectAllCommand)))
        {
            SelectEverything();
            consumed = true;
        }
    }
    if (consumed)
        RefreshLabel();
    if (eventInfo.object() != nullptr)
        eventInfo->Use();
}

void InputField::ProcessKeyEvent(Ref<Event> e)
{
    if (e.object() != nullptr)
        HandleKey(e);
}

int32_t InputField::WordModifier()
{
    return SystemInfo::get_operatingSystemFamily() == OperatingSystemFamily::MacOSX ? 8 : 2;
}

KeyOutcome InputField::HandleKey(Ref<Event> e)
{
    const int32_t modifiers = e->get_modifiers();
    const bool shift = (modifiers & kShiftBit) != 0;
    const bool word = (modifiers & WordModifier()) != 0;
    const bool shortcut = word && (modifiers & (kAltBit | kShiftBit)) == 0;
    const bool masked = m_InputType == InputTypingMode::MaskedTyping;
    switch (e->get_keyCode())
    {
        case Key::Backspace: DeleteBackward(); return KeyOutcome::KeepEditing;
        case Key::Delete: DeleteForward(); return KeyOutcome::KeepEditing;
        case Key::Home: MoveToStart(shift); return KeyOutcome::KeepEditing;
        case Key::End: MoveToEnd(shift); return KeyOutcome::KeepEditing;
        case Key::A:
            if (!shortcut)
                break;
            SelectEverything();
            return KeyOutcome::KeepEditing;
        case Key::C:
            if (!shortcut)
                break;
            set_clipboard(masked ? String::Empty() : SelectedText());
            return KeyOutcome::KeepEditing;
        case Key::V:
            if (!shortcut)
                break;
            AppendText(get_clipboard());
            return KeyOutcome::KeepEditing;
        case Key::X:
            if (!shortcut)
                break;
            set_clipboard(masked ? String::Empty() : SelectedText());
            DeleteSelection();
            NotifyChanged();
            RefreshLabel();
            return KeyOutcome::KeepEditing;
        case Key::LeftArrow: StepLeft(shift, word); return KeyOutcome::KeepEditing;
        case Key::RightArrow: StepRight(shift, word); return KeyOutcome::KeepEditing;
        case Key::UpArrow: StepUp(shift, true); return KeyOutcome::KeepEditing;
        case Key::DownArrow: StepDown(shift, true); return KeyOutcome::KeepEditing;
        case Key::Return:
        case Key::KeypadEnter:
            if (m_LineMode != InputLineMode::ManyLinesEnterBreaks)
                return KeyOutcome::StopEditing;
            break;
        case Key::Escape: m_Cancelled = true; return KeyOutcome::StopEditing;
        default: break;
    }
    char16_t c = e->get_character();
    if (!get_isMultiLine())
    {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return KeyOutcome::KeepEditing;
        if (c == 3)
            c = u'\n';
    }
    else if (c == u'\r' || c == 3)
    {
        c = u'\n';
    }
    if (AcceptsCharacter(c))
        AppendCharacter(c);
    if (c == 0 && CompositionLength() > 0)
        RefreshLabel();
    return KeyOutcome::KeepEditing;
}

bool InputField::HasFont()
{
    return Alive(m_Label) && Alive(m_Label->get_font());
}

bool InputField::AcceptsCharacter(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    return HasFont() && m_Label->get_font()->HasCharacter(c);
}

void InputField::AppendText(Ref<String> s)
{
    if (m_ReadOnly || !get_editsInPlace() || s.object() == nullptr)
        return;
    for (int32_t i = 0; i < s->get_Length(); ++i)
    {
        const char16_t c = s->get_Chars(i);
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            AppendCharacter(c);
    }
}

void InputField::AppendCharacter(char16_t c)
{
    if (m_ReadOnly || !get_editsInPlace())
        return;
    if (m_OnValidateInput.object() != nullptr)
        c = m_OnValidateInput->Invoke(m_Text, EffectiveAnchor(), c);
    else if (m_Validation != InputCharacterFilter::NoFilter)
        c = FilterCharacter(m_Text, EffectiveAnchor(), c);
    if (c == 0)
        return;
    InsertCharacter(c);
}

void InputField::InsertCharacter(char16_t c)
{
    if (m_ReadOnly)
        return;
    DeleteSelection();
    if (m_CharacterLimit > 0 && m_Text->get_Length() >= m_CharacterLimit)
        return;
    // During a composition the effective anchor lies past the text: insert within it.
    const int32_t at = ClampIndex(m_AnchorStored);
    const int32_t next = EffectiveAnchor() + 1;
    m_Text = m_Text->Insert(at, String::New(c, 1));
    SetStored(m_AnchorStored, next);
    SetStored(m_FocusStored, next);
    NotifyChanged();
}

void InputField::DeleteSelection()
{
    if (m_ReadOnly)
        return;
    const int32_t a = ClampIndex(EffectiveAnchor());
    const int32_t f = ClampIndex(EffectiveFocus());
    if (EffectiveAnchor() == EffectiveFocus())
        return;
    if (a < f)
    {
        m_Text = String::Concat(m_Text->Substring(0, a), m_Text->Substring(f));
        m_FocusStored = a;
    }
    else
    {
        m_Text = String::Concat(m_Text->Substring(0, f), m_Text->Substring(a));
        m_AnchorStored = f;
    }
}

void InputField::DeleteBackward()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
    {
        DeleteSelection();
    }
    else
    {
        const int32_t anchor = EffectiveAnchor();
        if (anchor <= 0)
            return;
        const int32_t at = ClampIndex(anchor);
        if (at > 0)
            m_Text = m_Text->Remove(at - 1, 1);
        SetStored(m_AnchorStored, anchor - 1);
        SetStored(m_FocusStored, anchor - 1);
    }
    NotifyChanged();
    RefreshLabel();
}

void InputField::DeleteForward()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
    {
        DeleteSelection();
    }
    else
    {
        const int32_t anchor = EffectiveAnchor();
        if (anchor < 0 || anchor >= m_Text->get_Length())
            return;
        m_Text = m_Text->Remove(anchor, 1);
    }
    NotifyChanged();
    RefreshLabel();
}

Ref<String> InputField::SelectedText()
{
    if (!get_hasSelection())
        return String::Empty();
    const int32_t a = ClampIndex(EffectiveAnchor());
    const int32_t f = ClampIndex(EffectiveFocus());
    const int32_t from = std::min(a, f);
    return m_Text->Substring(from, std::max(a, f) - from);
}

Ref<String> InputField::get_clipboard()
{
    return GUIUtility::get_systemCopyBuffer();
}

void InputField::set_clipboard(Ref<String> value)
{
    GUIUtility::set_systemCopyBuffer(value);
}

void InputField::SelectEverything()
{
    SetStored(m_AnchorStored, m_Text->get_Length());
    SetStored(m_FocusStored, 0);
}

void InputField::MoveToStart(bool shift)
{
    if (shift)
    {
        SetStored(m_FocusStored, 0);
    }
    else
    {
        SetStored(m_AnchorStored, 0);
        SetStored(m_FocusStored, EffectiveAnchor());
    }
    RefreshLabel();
}

void InputField::MoveToEnd(bool shift)
{
    const int32_t length = m_Text->get_Length();
    if (shift)
    {
        SetStored(m_FocusStored, length);
    }
    else
    {
        SetStored(m_AnchorStored, length);
        SetStored(m_FocusStored, EffectiveAnchor());
    }
    RefreshLabel();
}

void InputField::StepLeft(bool shift, bool word)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t left = std::min(EffectiveAnchor(), EffectiveFocus());
        SetStored(m_AnchorStored, left);
        SetStored(m_FocusStored, left);
        return;
    }
    const int32_t target = word ? PrevWordStart() : EffectiveFocus() - 1;
    if (!shift)
        SetStored(m_AnchorStored, target);
    SetStored(m_FocusStored, target);
}

void InputField::StepRight(bool shift, bool word)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t right = std::max(EffectiveAnchor(), EffectiveFocus());
        SetStored(m_AnchorStored, right);
        SetStored(m_FocusStored, right);
        return;
    }
    const int32_t target = word ? NextWordStart() : EffectiveFocus() + 1;
    if (!shift)
        SetStored(m_AnchorStored, target);
    SetStored(m_FocusStored, target);
}

int32_t InputField::NextWordStart()
{
    const int32_t length = m_Text->get_Length();
    const int32_t from = EffectiveFocus() + 1;
    if (from >= length)
        return length;
    for (int32_t i = from; i < length; ++i)
        if (IsSeparator(m_Text->get_Chars(i)))
            return i + 1;
    return length;
}

int32_t InputField::PrevWordStart()
{
    const int32_t from = EffectiveFocus() - 2;
    if (from < 0)
        return 0;
    for (int32_t i = std::min(from, m_Text->get_Length() - 1); i >= 0; --i)
        if (IsSeparator(m_Text->get_Chars(i)))
            return i + 1;
    return 0;
}

void InputField::StepUp(bool shift, bool toFirst)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t first = std::min(EffectiveAnchor(), EffectiveFocus());
        SetStored(m_AnchorStored, first);
        SetStored(m_FocusStored, first);
    }
    const int32_t target = get_isMultiLine() ? IndexOnLineAbove(EffectiveFocus(), toFirst) : 0;
    if (!shift)
        SetStored(m_AnchorStored, target);
    SetStored(m_FocusStored, target);
}

void InputField::StepDown(bool shift, bool toLast)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t last = std::max(EffectiveAnchor(), EffectiveFocus());
        SetStored(m_AnchorStored, last);
        SetStored(m_FocusStored, last);
    }
    const int32_t target = get_isMultiLine() ? IndexOnLineBelow(EffectiveFocus(), toLast) : m_Text->get_Length();
    if (!shift)
        SetStored(m_AnchorStored, target);
    SetStored(m_FocusStored, target);
}

int32_t InputField::LineOfIndex(Ref<TextGenerator> layout, int32_t p)
{
    auto lines = layout->get_lines();
    const int32_t count = lines->get_Count();
    for (int32_t i = 0; i + 1 < count; ++i)
        if (ItemAt(lines, i + 1).startCharIdx > p)
            return i;
    return std::max(0, count - 1);
}

int32_t InputField::LineStartIndex(Ref<TextGenerator> layout, int32_t line)
{
    auto lines = layout->get_lines();
    const int32_t count = lines->get_Count();
    if (count == 0)
        return 0;
    return ItemAt(lines, std::clamp(line, 0, count - 1)).startCharIdx;
}

int32_t InputField::LineEndIndex(Ref<TextGenerator> layout, int32_t line)
{
    auto lines = layout->get_lines();
    line = std::max(0, line);
    if (line + 1 < lines->get_Count())
        return ItemAt(lines, line + 1).startCharIdx - 1;
    return layout->get_characterCountVisible();
}

int32_t InputField::IndexOnLineAbove(int32_t p, bool toFirst)
{
    Ref<TextGenerator> layout = get_fitGenerator();
    auto chars = layout->get_characters();
    if (p < 0 || p >= chars->get_Count() || p >= layout->get_characterCount())
        return 0;
    const float x = ItemAt(chars, p).cursorPos.x;
    const int32_t line = LineOfIndex(layout, p);
    if (line <= 0)
        return toFirst ? 0 : p;
    auto lines = layout->get_lines();
    const int32_t end = ItemAt(lines, line).startCharIdx - 1;
    for (int32_t i = ItemAt(lines, line - 1).startCharIdx; i < end; ++i)
        if (ItemAt(chars, i).cursorPos.x >= x)
            return i;
    return end;
}

int32_t InputField::IndexOnLineBelow(int32_t p, bool toLast)
{
    Ref<TextGenerator> layout = get_fitGenerator();
    auto chars = layout->get_characters();
    if (p < 0 || p >= layout->get_characterCountVisible() || p >= chars->get_Count())
        return m_Text->get_Length();
    const float x = ItemAt(chars, p).cursorPos.x;
    const int32_t line = LineOfIndex(layout, p);
    auto lines = layout->get_lines();
    if (line + 1 >= lines->get_Count())
        return toLast ? m_Text->get_Length() : p;
    const int32_t end = LineEndIndex(layout, line + 1);
    for (int32_t i = ItemAt(lines, line + 1).startCharIdx; i < end && i < chars->get_Count(); ++i)
        if (ItemAt(chars, i).cursorPos.x >= x)
            return i;
    return end;
}

// ---- Rendering ----

Ref<String> InputField::ShownWithComposition()
{
    Ref<String> composition = get_compositionText();
    if (composition->get_Length() == 0)
        return m_Text;
    const int32_t at = ClampIndex(m_AnchorStored);
    return String::Concat(m_Text->Substring(0, at), composition, m_Text->Substring(at));
}

void InputField::RefreshLabel()
{
    if (!HasFont() || m_Refreshing)
        return;
    m_Refreshing = true;
    Ref<String> full = ShownWithComposition();
    Ref<String> shown =
        m_InputType == InputTypingMode::MaskedTyping ? String::New(m_AsteriskChar, LengthOf(full)) : full;
    const bool empty = String::IsNullOrEmpty(full);
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(empty);
    if (!m_IsEditing)
    {
        m_WindowStart = 0;
        m_WindowEnd = m_Text->get_Length();
    }
    if (!empty)
    {
        const Vector2 extents = m_Label->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_Label->BuildLayoutSettings(extents);
        settings.generateOutOfBounds = true;
        get_fitGenerator()->PopulateWithErrors(shown, settings, get_gameObject());
        FitWindowToCaret(EffectiveFocus());
        const int32_t end = std::min(m_WindowEnd, shown->get_Length());
        const int32_t start = std::clamp(m_WindowStart, 0, end);
        shown = shown->Substring(start, end - start);
        ShowCaret();
    }
    m_Label->set_text(shown);
    MarkCaretDirty();
    m_Refreshing = false;
}

void InputField::FitWindowToCaret(int32_t caret)
{
    Ref<TextGenerator> layout = get_fitGenerator();
    auto lines = layout->get_lines();
    const int32_t lineCount = lines->get_Count();
    if (lineCount == 0)
        return;
    const Vector2 extents = layout->get_rectExtents().get_size();
    if (!get_isMultiLine())
    {
        auto chars = layout->get_characters();
        const int32_t visible = std::min(layout->get_characterCountVisible(), chars->get_Count());
        float w = 0;
        if (m_WindowEnd > visible)
            m_WindowEnd = visible;
        if (caret > m_WindowEnd || (caret == m_WindowEnd && m_WindowStart > 0))
        {
            m_WindowEnd = caret;
            m_WindowStart = caret;
            for (int32_t i = std::min(caret, chars->get_Count()) - 1; i >= 0; --i)
            {
                const float width = ItemAt(chars, i).charWidth;
                if (w + width > extents.x)
                    break;
                w += width;
                m_WindowStart = i;
            }
        }
        else
        {
            if (caret < m_WindowStart)
                m_WindowStart = caret;
            m_WindowEnd = m_WindowStart;
        }
        while (m_WindowEnd < visible)
        {
            w += ItemAt(chars, m_WindowEnd).charWidth;
            if (w > extents.x)
                break;
            ++m_WindowEnd;
        }
        return;
    }
    auto bottomOf = [&](int32_t i) {
        const UILineInfo line = ItemAt(lines, i);
        return line.topY - float(line.height);
    };
    const int32_t caretLine = LineOfIndex(layout, caret);
    if (caret > m_WindowEnd)
    {
        m_WindowEnd = LineEndIndex(layout, caretLine);
        const float bottom = bottomOf(caretLine);
        int32_t start = caretLine;
        while (start > 0 && ItemAt(lines, start - 1).topY - bottom <= extents.y)
            --start;
        m_WindowStart = LineStartIndex(layout, start);
        return;
    }
    if (caret < m_WindowStart)
        m_WindowStart = LineStartIndex(layout, caretLine);
    int32_t start = LineOfIndex(layout, m_WindowStart);
    int32_t end = start;
    const float top = ItemAt(lines, start).topY;
    float bottom = bottomOf(start);
    while (end < lineCount - 1)
    {
        bottom = bottomOf(end + 1);
        if (top - bottom > extents.y)
            break;
        ++end;
    }
    m_WindowEnd = LineEndIndex(layout, end);
    while (start > 0 && ItemAt(lines, start - 1).topY - bottom <= extents.y)
        --start;
    m_WindowStart = LineStartIndex(layout, start);
}

void InputField::Rebuild(CanvasRebuildStage executing)
{
    if (executing == CanvasRebuildStage::RenderLate)
        UpdateCaretMesh();
}

void InputField::UpdateCaretMesh()
{
    if (!get_hidesKeyboardInput())
        return;
    if (!Alive(m_CaretRenderer) && Alive(m_Label))
    {
        Ref<GameObject> caret =
            GameObject::New(String::Concat(get_gameObject()->get_name(), String::FromUTF16(kCaretSuffix)));
        UIObjectUtility::SetHideFlags(caret, kCaretHideFlags);
        caret->get_transform()->SetParent(m_Label->get_transform()->get_parent());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretTransform = caret->AddComponent<RectTransform>();
        m_CaretRenderer = caret->AddComponent<CanvasRenderer>();
        m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Texture2D::get_whiteTexture());
        caret->AddComponent<LayoutElement>()->set_excludeFromLayout(true);
        AlignCaretTransform();
    }
    if (!Alive(m_CaretRenderer))
        return;
    if (!Alive(m_CaretMesh))
        m_CaretMesh = Mesh::New();
    BuildCaretMesh(m_CaretMesh);
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

void InputField::AlignCaretTransform()
{
    if (!Alive(m_Label) || !Alive(m_CaretTransform))
        return;
    Ref<RectTransform> from = m_Label->get_rectTransform();
    Ref<RectTransform> to = m_CaretTransform;
    if (to->get_localPosition() != from->get_localPosition() || to->get_localRotation() != from->get_localRotation() ||
        to->get_localScale() != from->get_localScale() || to->get_anchorMin() != from->get_anchorMin() ||
        to->get_anchorMax() != from->get_anchorMax() || to->get_anchoredPosition() != from->get_anchoredPosition() ||
        to->get_sizeDelta() != from->get_sizeDelta() || to->get_pivot() != from->get_pivot())
    {
        to->set_localPosition(from->get_localPosition());
        to->set_localRotation(from->get_localRotation());
        to->set_localScale(from->get_localScale());
        to->set_anchorMin(from->get_anchorMin());
        to->set_anchorMax(from->get_anchorMax());
        to->set_anchoredPosition(from->get_anchoredPosition());
        to->set_sizeDelta(from->get_sizeDelta());
        to->set_pivot(from->get_pivot());
    }
}

void InputField::BuildCaretMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> helper = VertexHelper::New();
    if (m_IsEditing && Alive(m_Label))
    {
        const Vector2 offset = m_Label->SnapPointToPixels(Vector2(0, 0));
        if (!get_hasSelection())
            BuildCaretQuad(helper, offset);
        else
            BuildSelectionQuads(helper, offset);
    }
    helper->WriteToMesh(mesh);
    helper->ReleaseLists();
}

void InputField::BuildCaretQuad(Ref<VertexHelper> h, Vector2 roundingOffset)
{
    if (!m_CaretShown || !Alive(m_Label))
        return;
    if (m_CaretQuad.object() == nullptr)
    {
        m_CaretQuad = scriptrt::Array<UIVertex>::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            UIVertex v = UIVertex::S().simpleVert;
            v.uv0 = Vector2(0, 0);
            (*m_CaretQuad)[i] = v;
        }
    }
    const float width = float(m_CaretWidth);
    const int32_t index = std::max(0, EffectiveAnchor() - m_WindowStart);
    Ref<TextGenerator> layout = m_Label->get_displayGenerator();
    auto lines = layout->get_lines();
    if (lines->get_Count() == 0)
        return;
    auto chars = layout->get_characters();
    const float ppu = m_Label->get_pixelsPerUnit();
    const Rect rect = m_Label->get_rectTransform()->get_rect();
    float x = index < chars->get_Count() ? ItemAt(chars, index).cursorPos.x : 0.0f;
    x /= ppu;
    if (x > rect.get_xMax())
        x = rect.get_xMax();
    const UILineInfo line = ItemAt(lines, LineOfIndex(layout, index));
    const float top = line.topY / ppu;
    const float height = float(line.height) / ppu;
    const Color32 color = get_caretColor();
    const Vector3 corners[4] = {Vector3(x, top - height, 0), Vector3(x + width, top - height, 0),
                                Vector3(x + width, top, 0), Vector3(x, top, 0)};
    const bool offset = roundingOffset != Vector2(0, 0);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v = (*m_CaretQuad)[i];
        v.color = color;
        v.position = corners[i];
        if (offset)
        {
            v.position.x += roundingOffset.x;
            v.position.y += roundingOffset.y;
        }
        (*m_CaretQuad)[i] = v;
    }
    h->AppendQuad(m_CaretQuad);

    // Where the input method shows its candidates.
    Ref<InputSource> source = CurrentInputSource();
    if (source.object() == nullptr)
        return;
    float screenHeight = float(Screen::get_height());
    Ref<Canvas> canvas = m_Label->get_owningCanvas();
    if (Alive(canvas))
    {
        const int32_t display = canvas->get_targetDisplay();
        auto displays = Display::S().displays;
        if (display > 0 && displays.object() != nullptr && display < displays->get_Length())
            screenHeight = float((*displays)[display]->get_renderingHeight());
    }
    source->set_compositionCursorPos(Vector2(x, screenHeight - top));
}

void InputField::BuildSelectionQuads(Ref<VertexHelper> h, Vector2 roundingOffset)
{
    if (!Alive(m_Label))
        return;
    const int32_t a = std::max(0, EffectiveAnchor() - m_WindowStart);
    const int32_t f = std::max(0, EffectiveFocus() - m_WindowStart);
    const int32_t s = std::min(a, f);
    const int32_t e = std::max(a, f);
    Ref<TextGenerator> layout = m_Label->get_displayGenerator();
    auto lines = layout->get_lines();
    if (lines->get_Count() == 0)
        return;
    auto chars = layout->get_characters();
    const float ppu = m_Label->get_pixelsPerUnit();
    const Rect rect = m_Label->get_rectTransform()->get_rect();
    int32_t line = LineOfIndex(layout, s);
    int32_t lineEnd = LineEndIndex(layout, line);
    int32_t segmentStart = s;
    UIVertex v = UIVertex::S().simpleVert;
    v.uv0 = Vector2(0, 0);
    v.color = get_selectionColor();
    const int32_t characterCount = std::min(layout->get_characterCount(), chars->get_Count());
    for (int32_t i = s; i < e && i < characterCount; ++i)
    {
        if (i != e - 1 && i != lineEnd)
            continue;
        const UILineInfo info = ItemAt(lines, std::min(line, lines->get_Count() - 1));
        const UICharInfo first = ItemAt(chars, segmentStart);
        const UICharInfo last = ItemAt(chars, i);
        Vector2 p(first.cursorPos.x / ppu, info.topY / ppu);
        Vector2 q((last.cursorPos.x + last.charWidth) / ppu, p.y - float(info.height) / ppu);
        if (q.x > rect.get_xMax() || q.x < rect.get_xMin())
            q.x = rect.get_xMax();
        const int32_t base = h->get_vertexCount();
        const Vector2 corners[4] = {Vector2(p.x, q.y), Vector2(q.x, q.y), Vector2(q.x, p.y), Vector2(p.x, p.y)};
        for (const Vector2& corner : corners)
        {
            v.position = Vector3(corner.x + roundingOffset.x, corner.y + roundingOffset.y, 0);
            h->AppendVertex(v);
        }
        h->AppendTriangle(base, base + 1, base + 2);
        h->AppendTriangle(base + 2, base + 3, base);
        segmentStart = i + 1;
        ++line;
        lineEnd = LineEndIndex(layout, line);
    }
}

void InputField::ShowCaret()
{
    if (!m_IsEditing)
        return;
    m_CaretShown = true;
    m_BlinkStart = Time::get_unscaledTime();
    StartBlinking();
}

void InputField::StartBlinking()
{
    if (!m_IsEditing)
        return;
    if (m_BlinkRate > 0)
    {
        if (m_BlinkRoutine.object() == nullptr)
        {
            m_BlinkRoutine = BlinkRoutine();
            StartCoroutine(m_BlinkRoutine);
        }
    }
    else
    {
        m_CaretShown = true;
    }
}

Ref<System::Collections::IEnumerator> InputField::BlinkRoutine()
{
    m_CaretShown = true;
    co_yield nullptr;
    while (m_IsEditing && m_BlinkRate > 0)
    {
        const float period = 1.0f / m_BlinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - m_BlinkStart, period) < period * 0.5f;
        if (on != m_CaretShown)
        {
            m_CaretShown = on;
            if (!get_hasSelection())
                MarkCaretDirty();
        }
        co_yield nullptr;
    }
    m_BlinkRoutine = nullptr;
}

float InputField::get_preferredWidth()
{
    if (!Alive(m_Label))
        return 0;
    TextGenerationSettings settings = m_Label->BuildLayoutSettings(Vector2(0, 0));
    return m_Label->get_measureGenerator()->GetPreferredWidth(m_Text, settings) / m_Label->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_Label))
        return 0;
    const float width = m_Label->get_rectTransform()->get_rect().get_width();
    TextGenerationSettings settings = m_Label->BuildLayoutSettings(Vector2(width, 0));
    return m_Label->get_measureGenerator()->GetPreferredHeight(m_Text, settings) / m_Label->get_pixelsPerUnit();
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Text.object() == nullptr)
        m_Text = String::Empty();
    m_WindowStart = 0;
    m_WindowEnd = m_Text->get_Length();
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Texture2D::get_whiteTexture());
    if (Alive(m_Label))
    {
        m_Label->AddGeometryDirtyListener(m_CaretDirtyListener);
        m_Label->AddGeometryDirtyListener(m_RefreshListener);
        RefreshLabel();
    }
}

void InputField::OnDisable()
{
    m_BlinkRoutine = nullptr;
    EndEditing();
    if (Alive(m_Label))
    {
        m_Label->RemoveGeometryDirtyListener(m_CaretDirtyListener);
        m_Label->RemoveGeometryDirtyListener(m_RefreshListener);
    }
    CanvasRebuildRegistry::DequeueFromRebuild(Ref<ICanvasRebuildable>(this));
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->Clear();
    if (Alive(m_CaretMesh))
        QuellinEngine::Object::DestroyImmediate(m_CaretMesh);
    m_CaretMesh = nullptr;
    Selectable::OnDisable();
}

// ---- Activation ----

void InputField::ActivateEditing()
{
    if (!HasFont() || !IsActive() || !IsInteractionAllowed())
        return;
    if (m_IsEditing && m_TouchKeyboard.object() != nullptr && !m_TouchKeyboard->get_active())
    {
        m_TouchKeyboard->set_active(true);
        m_TouchKeyboard->set_text(m_Text);
    }
    m_ActivatePending = true;
}

void InputField::SyncTouchKeyboard()
{
    if (m_ActivatePending)
    {
        if (!m_IsEditing)
        {
            BeginEditing();
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    if (get_editsInPlace() || !m_IsEditing)
        return;
    AlignCaretTransform();
    if (m_TouchKeyboard.object() == nullptr || m_TouchKeyboard->get_done())
    {
        if (m_TouchKeyboard.object() != nullptr)
        {
            if (!m_ReadOnly)
                set_text(m_TouchKeyboard->get_text());
            if (m_TouchKeyboard->get_wasCanceled())
                m_Cancelled = true;
        }
        ReceiveDeselect(nullptr);
        return;
    }
    Ref<String> k = m_TouchKeyboard->get_text();
    if (k.object() == nullptr)
        k = String::Empty();
    if (!String::Equals(k, m_Text))
    {
        if (m_ReadOnly)
        {
            m_TouchKeyboard->set_text(m_Text);
        }
        else
        {
            Ref<String> before = m_Text;
            std::u16string built;
            for (int32_t i = 0; i < k->get_Length(); ++i)
            {
                char16_t c = k->get_Chars(i);
                if (c == u'\r' || c == 3)
                    c = u'\n';
                if (m_OnValidateInput.object() != nullptr || m_Validation != InputCharacterFilter::NoFilter)
                    c = Validate(String::FromUTF16(built), int32_t(built.size()), c);
                if (c == u'\n' && m_LineMode == InputLineMode::ManyLinesEnterEnds)
                {
                    // Enter ends the edit: what came before it is the text.
                    m_Text = String::FromUTF16(built);
                    m_TouchKeyboard->set_text(m_Text);
                    if (!String::Equals(before, m_Text))
                        NotifyChanged();
                    ReceiveDeselect(nullptr);
                    return;
                }
                if (c != 0)
                    built.push_back(c);
            }
            if (m_CharacterLimit > 0 && int32_t(built.size()) > m_CharacterLimit)
                built.resize(size_t(m_CharacterLimit));
            m_Text = String::FromUTF16(built);
            SetStored(m_FocusStored, m_Text->get_Length());
            SetStored(m_AnchorStored, m_Text->get_Length());
            if (!String::Equals(m_Text, k))
                m_TouchKeyboard->set_text(m_Text);
            NotifyChanged();
            RefreshLabel();
        }
    }
    if (m_TouchKeyboard.object() != nullptr && m_TouchKeyboard->get_done())
    {
        if (m_TouchKeyboard->get_wasCanceled())
            m_Cancelled = true;
        ReceiveDeselect(nullptr);
    }
}

void InputField::BeginEditing()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!Alive(system))
        return;
    Ref<GameObject> self = get_gameObject();
    Ref<GameObject> selected = system->get_currentSelectedGameObject();
    if (!Alive(selected) || selected.get() != self.get())
        system->SetSelectedGameObject(self);
    Ref<InputSource> source = CurrentInputSource();
    if (!get_editsInPlace())
    {
        if (source.object() != nullptr && source->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_hidesKeyboardInput());
        if (m_InputType == InputTypingMode::MaskedTyping)
            m_TouchKeyboard = TouchScreenKeyboard::Open(m_Text, m_KeyboardType, false, get_isMultiLine(), true);
        else
            m_TouchKeyboard = TouchScreenKeyboard::Open(
                m_Text, m_KeyboardType, m_InputType == InputTypingMode::AutoCorrectTyping, get_isMultiLine());
        MoveToEnd(false);
    }
    else
    {
        if (source.object() != nullptr)
            source->set_imeCompositionMode(IMECompositionMode::On);
        SelectEverything();
    }
    m_IsEditing = true;
    m_TextBeforeEdit = m_Text;
    m_Cancelled = false;
    ShowCaret();
    RefreshLabel();
}

void InputField::EndEditing()
{
    if (!m_IsEditing)
        return;
    m_FocusLookLatched = false;
    m_IsEditing = false;
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(String::IsNullOrEmpty(m_Text));
    if (Alive(m_Label) && IsInteractionAllowed())
    {
        if (m_Cancelled)
            set_text(m_TextBeforeEdit);
        if (m_TouchKeyboard.object() != nullptr)
        {
            m_TouchKeyboard->set_active(false);
            m_TouchKeyboard = nullptr;
        }
        m_AnchorStored = m_FocusStored = 0;
        NotifyEditEnd();
        if (Ref<InputSource> source = CurrentInputSource(); source.object() != nullptr)
            source->set_imeCompositionMode(IMECompositionMode::Auto);
    }
    MarkCaretDirty();
}

bool InputField::get_hidesKeyboardInput()
{
    return HidesKeyboardInputOn(Application::get_platform(), m_HideMobileInput);
}

bool InputField::HidesKeyboardInputOn(int32_t platform, bool hideMobileInput)
{
    switch (platform)
    {
        case 8:
        case 11:
        case 23:
        case 31: return hideMobileInput;
        default: return true;
    }
}

void InputField::ReceiveSelect(Ref<UIEventInfo> eventInfo)
{
    Selectable::ReceiveSelect(eventInfo);
    if (Application::get_platform() != 31)
        ActivateEditing();
}

void InputField::ReceivePointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    ActivateEditing();
}

void InputField::ReceiveSubmit(Ref<UIEventInfo> eventInfo)
{
    if (IsActive() && IsInteractionAllowed() && !m_IsEditing)
        m_ActivatePending = true;
}

void InputField::ReceiveDeselect(Ref<UIEventInfo> eventInfo)
{
    EndEditing();
    Selectable::ReceiveDeselect(eventInfo);
}

void InputField::ApplyStateTransition(InteractionState state, bool instant)
{
    if (m_FocusLookLatched)
        state = InteractionState::Highlighted;
    else if (state == InteractionState::Pressed)
        m_FocusLookLatched = true;
    Selectable::ApplyStateTransition(state, instant);
}

int32_t InputField::LineAtPoint(Vector2 point, Ref<TextGenerator> layout)
{
    if (!get_isMultiLine() || !Alive(m_Label) || layout.object() == nullptr)
        return 0;
    const float y = point.y * m_Label->get_pixelsPerUnit();
    auto lines = layout->get_lines();
    float previousBottom = 0;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        const UILineInfo line = ItemAt(lines, i);
        const float top = line.topY;
        const float bottom = top - float(line.height);
        if (y > top)
        {
            const float gap = top - previousBottom;
            return y > top - 0.5f * gap ? i - 1 : i;
        }
        if (y > bottom)
            return i;
        previousBottom = bottom;
    }
    return lines->get_Count();
}

int32_t InputField::IndexAtPoint(Vector2 point)
{
    if (!Alive(m_Label))
        return 0;
    Ref<TextGenerator> layout = m_Label->get_displayGenerator();
    auto lines = layout->get_lines();
    if (lines->get_Count() == 0)
        return 0;
    const int32_t line = LineAtPoint(point, layout);
    if (line < 0)
        return 0;
    const int32_t visible = layout->get_characterCountVisible();
    if (line >= lines->get_Count())
        return visible;
    auto chars = layout->get_characters();
    const float ppu = m_Label->get_pixelsPerUnit();
    const int32_t end = LineEndIndex(layout, line);
    for (int32_t i = ItemAt(lines, line).startCharIdx; i < end && i < visible && i < chars->get_Count(); ++i)
    {
        const UICharInfo c = ItemAt(chars, i);
        const float left = c.cursorPos.x / ppu;
        const float right = left + c.charWidth / ppu;
        if (point.x - left < right - point.x)
            return i;
    }
    return end;
}

bool InputField::CanDragSelect(Ref<PointerEventInfo> eventInfo)
{
    return IsActive() && IsInteractionAllowed() && eventInfo->get_button() == PointerButton::Left && Alive(m_Label) &&
           m_TouchKeyboard.object() == nullptr;
}

bool InputField::ScreenToLabelLocal(Ref<PointerEventInfo> eventInfo, Vector2& local)
{
    local = Vector2(0, 0);
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(
        m_Label->get_rectTransform(), eventInfo->get_position(), eventInfo->get_pressEventCamera(), local);
}

void InputField::ReceivePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDragSelect(eventInfo))
        return;
    if (Ref<EventSystem> system = EventSystem::get_current(); Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventInfo);
    const bool wasEditing = m_IsEditing;
    Selectable::ReceivePointerDown(eventInfo);
    if (!get_editsInPlace() && (m_TouchKeyboard.object() == nullptr || !m_TouchKeyboard->get_active()))
    {
        ReceiveSelect(eventInfo);
        return;
    }
    if (wasEditing)
    {
        Vector2 local;
        ScreenToLabelLocal(eventInfo, local);
        const int32_t index = IndexAtPoint(local) + m_WindowStart;
        SetStored(m_AnchorStored, index);
        SetStored(m_FocusStored, index);
    }
    RefreshLabel();
    eventInfo->Use();
}

void InputField::ReceiveBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDragSelect(eventInfo))
        m_DragSelecting = true;
}

void InputField::ReceiveEndDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDragSelect(eventInfo))
        m_DragSelecting = false;
}

void InputField::ReceiveDrag(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDragSelect(eventInfo))
        return;
    Vector2 local;
    ScreenToLabelLocal(eventInfo, local);
    SetStored(m_FocusStored, IndexAtPoint(local) + m_WindowStart);
    MarkCaretDirty();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(
        m_Label->get_rectTransform(), eventInfo->get_position(), eventInfo->get_pressEventCamera());
    if (m_DragOutside && m_DragRoutine.object() == nullptr)
    {
        m_DragRoutine = DragScrollRoutine(eventInfo);
        StartCoroutine(m_DragRoutine);
    }
    eventInfo->Use();
}

Ref<System::Collections::IEnumerator> InputField::DragScrollRoutine(Ref<PointerEventInfo> eventInfo)
{
    while (m_DragSelecting && m_DragOutside)
    {
        if (!Alive(m_Label))
            break;
        Vector2 local;
        ScreenToLabelLocal(eventInfo, local);
        const Rect rect = m_Label->get_rectTransform()->get_rect();
        if (get_isMultiLine())
        {
            if (local.y > rect.get_yMax())
                StepUp(true, true);
            else if (local.y < rect.get_yMin())
                StepDown(true, true);
        }
        else
        {
            if (local.x < rect.get_xMin())
                StepLeft(true, false);
            else if (local.x > rect.get_xMax())
                StepRight(true, false);
        }
        RefreshLabel();
        co_yield WaitForUnscaledSeconds::New(get_isMultiLine() ? 0.1f : 0.05f);
    }
    m_DragRoutine = nullptr;
}

Vector2 InputField::ScreenToLabelPoint(Vector2 screenPoint)
{
    if (!Alive(m_Label))
        return screenPoint;
    Ref<Canvas> canvas = m_Label->get_owningCanvas();
    if (!Alive(canvas))
        return screenPoint;
    Ref<Transform> label = m_Label->get_transform();
    if (int32_t(canvas->get_renderMode()) != 0)
    {
        Ref<Camera> camera = canvas->get_worldCamera();
        if (!Alive(camera))
            return Vector2(0, 0);
        const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0));
        const Plane plane(label->get_forward(), label->get_position());
        float enter = 0;
        plane.Raycast(ray, enter);
        const Vector3 local = label->InverseTransformPoint(ray.GetPoint(enter));
        return Vector2(local.x, local.y);
    }
    const Vector3 local = label->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0));
    return Vector2(local.x, local.y);
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::InputFieldEditEndEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::InputField));
SCRIPT_REFLECT(QuellinEngine::UI::InputFieldValueEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::InputField));
SCRIPT_REFLECT(
    QuellinEngine::UI::InputField, "QuellinEngine.UI",
    SCRIPT_PRIVATE_FIELD(m_Label, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "text"_s)),
    SCRIPT_PRIVATE_FIELD(m_Placeholder, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_ContentKind, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_InputType, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "inputType"_s)),
    SCRIPT_PRIVATE_FIELD(m_AsteriskChar, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "asteriskChar"_s)),
    SCRIPT_PRIVATE_FIELD(m_KeyboardType, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "keyboardType"_s)),
    SCRIPT_PRIVATE_FIELD(m_LineMode, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_HideMobileInput, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "hideMobileInput"_s)),
    SCRIPT_PRIVATE_FIELD(m_Validation, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "validation"_s)),
    SCRIPT_PRIVATE_FIELD(m_CharacterLimit, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "characterLimit"_s)),
    SCRIPT_PRIVATE_FIELD(m_OnEditEnd, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_EndEdit"_s),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_OnSubmit"_s),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "onSubmit"_s)),
    SCRIPT_PRIVATE_FIELD(m_OnValueChanged, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "onValueChange"_s),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_OnValueChange"_s)),
    SCRIPT_PRIVATE_FIELD(m_OnValidateInput, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "onValidateInput"_s)),
    SCRIPT_PRIVATE_FIELD(m_CaretColor, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_UseCaretColor, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_SelectionColor, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "selectionColor"_s)),
    SCRIPT_PRIVATE_FIELD(m_Text, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "mValue"_s)),
    SCRIPT_PRIVATE_FIELD(m_BlinkRate, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_CaretWidth, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_ReadOnly, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_TouchKeyboard, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_AnchorStored, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_FocusStored, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_CaretTransform, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_CaretQuad, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_FitGenerator, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_CaretRenderer, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_CaretMesh, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_Refreshing, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_IsEditing, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_ActivatePending, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_DragSelecting, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_DragOutside, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_CaretShown, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_BlinkRoutine, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_DragRoutine, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_BlinkStart, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_WindowStart, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_WindowEnd, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_TextBeforeEdit, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_Cancelled, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_FocusLookLatched, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_EventScratch, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_CaretDirtyListener, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(m_RefreshListener, SCRIPT_NONSERIALIZED), SCRIPT_CTOR(),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IUpdateSelectedReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource),
    SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(label), SCRIPT_PROPERTY(placeholder), SCRIPT_PROPERTY(contentKind),
    SCRIPT_PROPERTY(lineMode), SCRIPT_PROPERTY(inputType), SCRIPT_PROPERTY(keyboardType), SCRIPT_PROPERTY(validation),
    SCRIPT_PROPERTY(asteriskChar), SCRIPT_PROPERTY(characterLimit), SCRIPT_PROPERTY(hideMobileInput),
    SCRIPT_PROPERTY(readOnly), SCRIPT_PROPERTY(blinkRate), SCRIPT_PROPERTY(caretWidth), SCRIPT_PROPERTY(caretColor),
    SCRIPT_PROPERTY(useCaretColor), SCRIPT_PROPERTY(selectionColor), SCRIPT_PROPERTY(onEditEnd),
    SCRIPT_PROPERTY(onValueChanged), SCRIPT_PROPERTY(onValueChange), SCRIPT_PROPERTY(onValidateInput),
    SCRIPT_PROPERTY(isEditing), SCRIPT_PROPERTY(cancelled), SCRIPT_PROPERTY(isMultiLine), SCRIPT_PROPERTY(hasSelection),
    SCRIPT_PROPERTY(caretIndex), SCRIPT_PROPERTY(anchorIndex), SCRIPT_PROPERTY(focusIndex),
    SCRIPT_PROPERTY(compositionText), SCRIPT_PROPERTY(clipboard), SCRIPT_PROPERTY(editsInPlace),
    SCRIPT_PROPERTY(hidesKeyboardInput), SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(minWidth),
    SCRIPT_PROPERTY(preferredWidth), SCRIPT_PROPERTY(flexibleWidth), SCRIPT_PROPERTY(minHeight),
    SCRIPT_PROPERTY(preferredHeight), SCRIPT_PROPERTY(flexibleHeight), SCRIPT_PROPERTY(priority),
    SCRIPT_METHOD(ApplyContentKind), SCRIPT_METHOD(FilterCharacter), SCRIPT_METHOD(ClampIndex),
    SCRIPT_METHOD(MarkCaretDirty), SCRIPT_METHOD(ReceiveUpdateSelected), SCRIPT_METHOD(ProcessKeyEvent),
    SCRIPT_METHOD(AppendText), SCRIPT_METHOD(AppendCharacter), SCRIPT_METHOD(SelectedText), SCRIPT_METHOD(RefreshLabel),
    SCRIPT_METHOD(ForceRefresh), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed), SCRIPT_METHOD(MeasureHorizontal),
    SCRIPT_METHOD(MeasureVertical), SCRIPT_METHOD(ActivateEditing), SCRIPT_METHOD(LateUpdate),
    SCRIPT_METHOD(EndEditing), SCRIPT_METHOD(ReceiveSelect), SCRIPT_METHOD(ReceivePointerClick),
    SCRIPT_METHOD(ReceiveSubmit), SCRIPT_METHOD(ReceiveDeselect), SCRIPT_METHOD(ReceivePointerDown),
    SCRIPT_METHOD(ReceiveBeginDrag), SCRIPT_METHOD(ReceiveDrag), SCRIPT_METHOD(ReceiveEndDrag),
    SCRIPT_METHOD(
        ScreenToLabelPoint,
        SCRIPT_ATTR(
            System::ObsoleteAttribute,
            "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead."_s)),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Input Field"_s, 31));
