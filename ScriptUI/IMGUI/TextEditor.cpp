#include "ScriptUI/IMGUI/TextEditor.h"

#include <algorithm>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace QuellinEngine
{
namespace
{
// The copy buffer's text that pastes nothing.
const char16_t kPasteNothing[] = u"";

struct Binding
{
    const char* key;
    int32_t operation;
};

// Bindings of every platform, then those of the first operating-system family (command-key
// editing) and those of the others (control-key editing). A key text names one key everywhere.
const Binding kCommonBindings[] = {
    {"left", TextEditOp::CaretLeft},
    {"right", TextEditOp::CaretRight},
    {"up", TextEditOp::CaretUp},
    {"down", TextEditOp::CaretDown},
    {"#left", TextEditOp::ExtendLeft},
    {"#right", TextEditOp::ExtendRight},
    {"#up", TextEditOp::ExtendUp},
    {"#down", TextEditOp::ExtendDown},
    {"delete", TextEditOp::DeleteForward},
    {"backspace", TextEditOp::DeleteBack},
    {"#backspace", TextEditOp::DeleteBack},
};

const Binding kFirstFamilyBindings[] = {
    {"^left", TextEditOp::CaretRowStart},
    {"^right", TextEditOp::CaretRowEnd},
    {"&left", TextEditOp::CaretWordBack},
    {"&right", TextEditOp::CaretWordForward},
    {"&up", TextEditOp::CaretParagraphBack},
    {"&down", TextEditOp::CaretParagraphForward},
    {"%left", TextEditOp::CaretRowStart},
    {"%right", TextEditOp::CaretRowEnd},
    {"%up", TextEditOp::CaretTextStart},
    {"%down", TextEditOp::CaretTextEnd},
    {"#home", TextEditOp::ExtendTextStart},
    {"#end", TextEditOp::ExtendTextEnd},
    {"#^left", TextEditOp::ExtendRowStartFromEitherEnd},
    {"#^right", TextEditOp::ExtendRowEndFromEitherEnd},
    {"#^up", TextEditOp::ExtendParagraphBack},
    {"#^down", TextEditOp::ExtendParagraphForward},
    {"#&left", TextEditOp::ExtendWordBack},
    {"#&right", TextEditOp::ExtendWordForward},
    {"#&up", TextEditOp::ExtendParagraphBack},
    {"#&down", TextEditOp::ExtendParagraphForward},
    {"#%left", TextEditOp::ExtendRowStartFromEitherEnd},
    {"#%right", TextEditOp::ExtendRowEndFromEitherEnd},
    {"#%up", TextEditOp::ExtendTextStart},
    {"#%down", TextEditOp::ExtendTextEnd},
    {"%a", TextEditOp::SelectAll},
    {"%x", TextEditOp::Cut},
    {"%c", TextEditOp::Copy},
    {"%v", TextEditOp::Paste},
    {"^d", TextEditOp::DeleteForward},
    {"^h", TextEditOp::DeleteBack},
    {"^b", TextEditOp::CaretLeft},
    {"^f", TextEditOp::CaretRight},
    {"^a", TextEditOp::CaretLineStart},
    {"^e", TextEditOp::CaretLineEnd},
    {"&delete", TextEditOp::DeleteBoundaryForward},
    {"&backspace", TextEditOp::DeleteBoundaryBack},
    {"%backspace", TextEditOp::DeleteToLineStart},
};

const Binding kOtherFamilyBindings[] = {
    {"home", TextEditOp::CaretRowStart},
    {"end", TextEditOp::CaretRowEnd},
    {"%left", TextEditOp::CaretWordBack},
    {"%right", TextEditOp::CaretWordForward},
    {"%up", TextEditOp::CaretParagraphBack},
    {"%down", TextEditOp::CaretParagraphForward},
    {"^left", TextEditOp::CaretBoundaryBack},
    {"^right", TextEditOp::CaretBoundaryForward},
    {"^up", TextEditOp::CaretParagraphBack},
    {"^down", TextEditOp::CaretParagraphForward},
    {"#^left", TextEditOp::ExtendBoundaryBack},
    {"#^right", TextEditOp::ExtendBoundaryForward},
    {"#^up", TextEditOp::ExtendParagraphBack},
    {"#^down", TextEditOp::ExtendParagraphForward},
    {"#home", TextEditOp::ExtendRowStart},
    {"#end", TextEditOp::ExtendRowEnd},
    {"^delete", TextEditOp::DeleteBoundaryForward},
    {"^backspace", TextEditOp::DeleteBoundaryBack},
    {"%backspace", TextEditOp::DeleteToLineStart},
    {"^a", TextEditOp::SelectAll},
    {"^x", TextEditOp::Cut},
    {"^c", TextEditOp::Copy},
    {"^v", TextEditOp::Paste},
    {"#delete", TextEditOp::Cut},
    {"^insert", TextEditOp::Copy},
    {"#insert", TextEditOp::Paste},
};

void RequireStyle(const Ref<GUIStyle>& style)
{
    if (style.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("style"_s));
}
} // namespace

TextEditor::Statics& TextEditor::S()
{
    static Statics statics;
    return statics;
}

void TextEditor::ctor()
{
    screenKeyboard = Ref<TouchScreenKeyboard>();
    controlId = 0;
    style = GUIStyle::get_none();
    isMultiline = false;
    keepPixelPositions = false;
    isPassword = false;
    hasFocus = false;
    scroll = Vector2(0, 0);
    content = GUIContent::New();
    m_Rect = Rect(0, 0, 0, 0);
    m_Caret = 0;
    m_Anchor = 0;
    revealCaret = false;
    caretPixel = Vector2(0, 0);
    anchorPixel = Vector2(0, 0);
    dragWholeUnits = false;
    dragOrigin = 0;
    dragUnit = 0;
    justSelectedWord = false;
    altCaret = -1;
    backupCaret = 0;
    backupAnchor = 0;
}

// ---- Text and indices ------------------------------------------------------------------------

Ref<System::String> TextEditor::get_text()
{
    if (content.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("content"_s));
    return content->get_text();
}

void TextEditor::set_text(Ref<System::String> value)
{
    if (content.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("content"_s));
    content->set_text(value);
    m_Caret = Clamp(m_Caret);
    m_Anchor = Clamp(m_Anchor);
}

int32_t TextEditor::Length()
{
    Ref<System::String> text = get_text();
    if (text.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("text"_s));
    return text->get_Length();
}

std::u16string_view TextEditor::View()
{
    Ref<System::String> text = get_text();
    if (text.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("text"_s));
    return text->View();
}

int32_t TextEditor::Clamp(int32_t index)
{
    return std::min(std::max(index, 0), Length());
}

void TextEditor::SetCaret(int32_t value)
{
    const int32_t old = m_Caret;
    m_Caret = Clamp(value);
    if (m_Caret != old)
        revealCaret = true;
}

void TextEditor::SetAnchor(int32_t value)
{
    m_Anchor = Clamp(value);
}

void TextEditor::SetBoth(int32_t value)
{
    SetCaret(value);
    m_Anchor = m_Caret;
}

void TextEditor::SetRect(Rect r)
{
    if (r == m_Rect)
        return;
    m_Rect = r;
    UpdateScroll();
}

Ref<System::String> TextEditor::get_SelectedText()
{
    const int32_t from = std::min(m_Caret, m_Anchor), to = std::max(m_Caret, m_Anchor);
    return get_text()->Substring(from, to - from);
}

Vector2 TextEditor::PixelOf(int32_t index)
{
    RequireStyle(style);
    return style->GetCursorPixelPosition(m_Rect, content, index);
}

int32_t TextEditor::IndexAt(Vector2 point)
{
    RequireStyle(style);
    return style->GetCursorStringIndex(m_Rect, content, point);
}

int32_t TextEditor::LastLineFeedAtOrBefore(int32_t index)
{
    const std::u16string_view t = View();
    for (int32_t i = std::min(index, static_cast<int32_t>(t.size()) - 1); i >= 0; --i)
        if (t[static_cast<size_t>(i)] == u'\n')
            return i;
    return -1;
}

void TextEditor::RemoveRange(int32_t start, int32_t end)
{
    content->set_text(get_text()->Remove(start, end - start));
}

// ---- Character classes and boundary searches -------------------------------------------------

int32_t TextEditor::ClassOf(char16_t c)
{
    if (scriptrt::IsWhiteSpaceChar(c))
        return 3;
    return IsWordChar(c) ? 0 : 1;
}

bool TextEditor::IsWordChar(char16_t c)
{
    return scriptrt::IsLetterChar(c) || scriptrt::IsDigitChar(c) || c == u'\'';
}

int32_t TextEditor::NextWordEnd(int32_t index)
{
    const std::u16string_view t = View();
    const int32_t n = static_cast<int32_t>(t.size());
    int32_t i = std::max(index, 0);
    while (i < n && !IsWordChar(t[static_cast<size_t>(i)]))
        ++i;
    while (i < n && IsWordChar(t[static_cast<size_t>(i)]))
        ++i;
    return std::min(i, n);
}

int32_t TextEditor::PrevWordStart(int32_t index)
{
    const std::u16string_view t = View();
    int32_t j = std::min(index, static_cast<int32_t>(t.size())) - 1;
    while (j > 0 && !IsWordChar(t[static_cast<size_t>(j)]))
        --j;
    while (j >= 0 && IsWordChar(t[static_cast<size_t>(j)]))
        --j;
    return j + 1;
}

int32_t TextEditor::NextBoundary(int32_t index)
{
    const std::u16string_view t = View();
    const int32_t n = static_cast<int32_t>(t.size());
    if (index >= n)
        return n;
    const int32_t i = std::max(index, 0);
    const char16_t ch = t[static_cast<size_t>(i)];
    const int32_t c = ClassOf(ch);
    int32_t a = i;
    if (c != 3)
    {
        a = i + 1;
        while (a < n && ClassOf(t[static_cast<size_t>(a)]) == c)
            ++a;
    }
    else if (ch == u'\t' || ch == u'\n')
        return i + 1;
    if (a == n)
        return n;
    if (t[static_cast<size_t>(a)] != u' ')
        return a;
    while (a < n && scriptrt::IsWhiteSpaceChar(t[static_cast<size_t>(a)]))
        ++a;
    return a;
}

int32_t TextEditor::PrevBoundary(int32_t index)
{
    const std::u16string_view t = View();
    const int32_t i = std::min(index, static_cast<int32_t>(t.size()));
    if (i <= 0)
        return 0;
    int32_t j = i - 1;
    while (j > 0 && t[static_cast<size_t>(j)] == u' ')
        --j;
    const int32_t c = ClassOf(t[static_cast<size_t>(j)]);
    if (c == 3)
        return j;
    while (j > 0 && ClassOf(t[static_cast<size_t>(j - 1)]) == c)
        --j;
    return j;
}

int32_t TextEditor::RunEnd(int32_t index, int32_t direction)
{
    const std::u16string_view t = View();
    const int32_t n = static_cast<int32_t>(t.size());
    if (index < 0 || index >= n)
        return index;
    const int32_t c = ClassOf(t[static_cast<size_t>(index)]);
    int32_t i = index;
    for (;;)
    {
        i += direction;
        if (i < 0)
            return 0;
        if (i >= n)
            return n;
        if (ClassOf(t[static_cast<size_t>(i)]) != c)
            return direction > 0 ? i : i + 1;
    }
}

int32_t TextEditor::LineBreakAfter(int32_t index)
{
    const std::u16string_view t = View();
    const size_t found = t.find(u'\n', static_cast<size_t>(std::max(index, 0)));
    return found == std::u16string_view::npos ? static_cast<int32_t>(t.size()) : static_cast<int32_t>(found);
}

int32_t TextEditor::RowStart(int32_t index)
{
    const Vector2 p = PixelOf(index);
    return IndexAt(Vector2(0, p.y));
}

int32_t TextEditor::RowEnd(int32_t index)
{
    const Vector2 p = PixelOf(index);
    return IndexAt(Vector2(p.x + 5000.0f, p.y));
}

// ---- Operations ------------------------------------------------------------------------------

void TextEditor::ForgetColumn()
{
    keepPixelPositions = false;
    altCaret = -1;
}

void TextEditor::SelectAll()
{
    SetCaret(0);
    m_Anchor = Length();
    ForgetColumn();
}

void TextEditor::SelectNone()
{
    m_Anchor = m_Caret;
    ForgetColumn();
}

void TextEditor::MoveCaretToTextStart()
{
    SetCaret(0);
}

bool TextEditor::DeleteSelectionText()
{
    if (m_Caret == m_Anchor)
        return false;
    Ref<System::String> text = get_text();
    const int32_t n = text->get_Length();
    if (m_Caret < m_Anchor)
    {
        content->set_text(System::String::Concat(text->Substring(0, m_Caret), text->Substring(m_Anchor, n - m_Anchor)));
        SetAnchor(m_Caret);
    }
    else
    {
        content->set_text(System::String::Concat(text->Substring(0, m_Anchor), text->Substring(m_Caret, n - m_Caret)));
        SetCaret(m_Anchor);
    }
    ForgetColumn();
    return true;
}

void TextEditor::ReplaceSelectedText(Ref<System::String> replace)
{
    if (replace.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("replace"_s));
    DeleteSelectionText();
    content->set_text(get_text()->Insert(m_Caret, replace));
    SetBoth(m_Caret + replace->get_Length());
    ForgetColumn();
}

void TextEditor::InsertCharacter(char16_t c)
{
    ReplaceSelectedText(System::String::New(c, 1));
}

void TextEditor::Copy()
{
    if (m_Caret == m_Anchor || isPassword)
        return;
    GUIUtility::set_systemCopyBuffer(get_SelectedText());
}

bool TextEditor::Cut()
{
    if (isPassword)
        return false;
    Copy();
    return DeleteSelectionText();
}

bool TextEditor::Paste()
{
    Ref<System::String> pasted = GUIUtility::get_systemCopyBuffer();
    if (pasted.object() == nullptr || pasted->Equals(kPasteNothing))
        return false;
    if (!isMultiline)
        pasted = FlattenLineBreaks(pasted);
    ReplaceSelectedText(pasted);
    return true;
}

Ref<System::String> TextEditor::FlattenLineBreaks(Ref<System::String> s)
{
    return s->Replace("\r\n"_s, "\n"_s)->Replace(u'\n', u' ')->Replace(u'\r', u' ');
}

bool TextEditor::Execute(int32_t operation)
{
    revealCaret = true;
    const int32_t n = Length();
    const int32_t lo = std::min(m_Caret, m_Anchor), hi = std::max(m_Caret, m_Anchor);
    switch (operation)
    {
        case TextEditOp::CaretLeft:
            if (m_Caret == m_Anchor)
                SetBoth(m_Caret - 1);
            else
                SetBoth(lo);
            ForgetColumn();
            return false;
        case TextEditOp::CaretRight:
            ForgetColumn();
            if (m_Caret == m_Anchor)
            {
                SetCaret(m_Caret + 1);
                CheckFocus();
                m_Anchor = m_Caret;
            }
            else
                SetBoth(hi);
            return false;
        case TextEditOp::CaretUp:
        {
            SetBoth(hi);
            RefreshPixelPositions();
            caretPixel.y -= 1.0f;
            const int32_t i = IndexAt(caretPixel);
            SetAnchor(i);
            SetCaret(i);
            if (m_Caret <= 0)
                ForgetColumn();
            return false;
        }
        case TextEditOp::CaretDown:
        {
            SetBoth(lo);
            RefreshPixelPositions();
            RequireStyle(style);
            caretPixel.y += style->get_lineHeight() + 5.0f;
            const int32_t i = IndexAt(caretPixel);
            SetAnchor(i);
            SetCaret(i);
            if (m_Caret == Length())
                ForgetColumn();
            return false;
        }
        case TextEditOp::CaretLineStart: SetBoth(LastLineFeedAtOrBefore(lo - 1) + 1); return false;
        case TextEditOp::CaretLineEnd:
        {
            const size_t k = View().find(u'\n', static_cast<size_t>(hi));
            SetBoth(k == std::u16string_view::npos ? n : static_cast<int32_t>(k));
            return false;
        }
        case TextEditOp::CaretTextStart: SetBoth(0); return false;
        case TextEditOp::CaretTextEnd: SetBoth(n); return false;
        case TextEditOp::CaretRowStart: SetBoth(RowStart(lo)); return false;
        case TextEditOp::CaretRowEnd: SetBoth(RowEnd(hi)); return false;
        case TextEditOp::CaretWordBack:
            SetCaret(lo);
            SetCaret(PrevWordStart(m_Caret));
            m_Anchor = m_Caret;
            return false;
        case TextEditOp::CaretWordForward:
            SetCaret(hi);
            SetBoth(NextWordEnd(m_Caret));
            ForgetColumn();
            return false;
        case TextEditOp::CaretParagraphForward:
            SetCaret(hi);
            if (m_Caret < n)
                SetBoth(LineBreakAfter(m_Caret + 1));
            return false;
        case TextEditOp::CaretParagraphBack:
            SetCaret(lo);
            SetBoth(m_Caret > 1 ? LastLineFeedAtOrBefore(m_Caret - 2) + 1 : 0);
            return false;
        case TextEditOp::CaretBoundaryForward:
            ForgetColumn();
            if (m_Caret != m_Anchor)
                return Execute(TextEditOp::CaretRight);
            SetBoth(NextBoundary(m_Caret));
            return false;
        case TextEditOp::CaretBoundaryBack:
            ForgetColumn();
            if (m_Caret != m_Anchor)
                return Execute(TextEditOp::CaretLeft);
            SetBoth(PrevBoundary(m_Caret));
            return false;

        case TextEditOp::ExtendLeft:
            if (justSelectedWord && m_Anchor < m_Caret)
                std::swap(m_Caret, m_Anchor);
            justSelectedWord = false;
            SetCaret(m_Caret - 1);
            return false;
        case TextEditOp::ExtendRight:
            if (justSelectedWord && m_Caret < m_Anchor)
                std::swap(m_Caret, m_Anchor);
            justSelectedWord = false;
            SetCaret(m_Caret + 1);
            return false;
        case TextEditOp::ExtendUp:
            RefreshPixelPositions();
            caretPixel.y -= 1.0f;
            SetCaret(IndexAt(caretPixel));
            return false;
        case TextEditOp::ExtendDown:
            RefreshPixelPositions();
            RequireStyle(style);
            caretPixel.y += style->get_lineHeight() + 5.0f;
            SetCaret(IndexAt(caretPixel));
            return false;
        case TextEditOp::ExtendTextStart: SetCaret(0); return false;
        case TextEditOp::ExtendTextEnd: SetCaret(n); return false;
        case TextEditOp::ExtendRowStartFromEitherEnd:
            ForgetColumn();
            if (m_Caret >= m_Anchor)
            {
                const int32_t old = m_Caret;
                SetCaret(RowStart(m_Anchor));
                m_Anchor = old;
            }
            else
                SetCaret(RowStart(m_Caret));
            return false;
        case TextEditOp::ExtendRowEndFromEitherEnd:
            ForgetColumn();
            if (m_Anchor >= m_Caret)
            {
                const int32_t old = m_Caret;
                SetCaret(RowEnd(m_Anchor));
                m_Anchor = old;
            }
            else
                SetCaret(RowEnd(m_Caret));
            return false;
        case TextEditOp::ExtendRowStart:
            ForgetColumn();
            SetCaret(RowStart(m_Caret));
            return false;
        case TextEditOp::ExtendRowEnd:
            ForgetColumn();
            SetCaret(RowEnd(m_Caret));
            return false;
        case TextEditOp::ExtendWordBack:
        {
            ForgetColumn();
            const int32_t a = m_Anchor, c = m_Caret;
            m_Anchor = m_Caret;
            Execute(TextEditOp::CaretWordBack);
            m_Anchor = a;
            if (a < c)
                SetCaret(std::max(m_Caret, m_Anchor));
            return false;
        }
        case TextEditOp::ExtendWordForward:
        {
            ForgetColumn();
            const int32_t a = m_Anchor, c = m_Caret;
            m_Anchor = m_Caret;
            Execute(TextEditOp::CaretWordForward);
            m_Anchor = a;
            if (c < a)
                SetCaret(std::min(m_Caret, m_Anchor));
            return false;
        }
        case TextEditOp::ExtendBoundaryBack:
            ForgetColumn();
            SetCaret(PrevBoundary(m_Caret));
            return false;
        case TextEditOp::ExtendBoundaryForward:
            ForgetColumn();
            SetCaret(NextBoundary(m_Caret));
            return false;
        case TextEditOp::ExtendParagraphBack:
            ForgetColumn();
            if (m_Caret < 2)
            {
                SetBoth(0);
                return false;
            }
            {
                const int32_t old = m_Caret;
                SetCaret(LastLineFeedAtOrBefore(m_Caret - 2) + 1);
                if (m_Anchor < old && m_Caret < m_Anchor)
                    SetCaret(m_Anchor);
            }
            return false;
        case TextEditOp::ExtendParagraphForward:
            ForgetColumn();
            if (m_Caret >= n)
                return false;
            {
                const int32_t old = m_Caret;
                SetCaret(LineBreakAfter(m_Caret + 1));
                if (old < m_Anchor && m_Anchor < m_Caret)
                    SetCaret(m_Anchor);
            }
            return false;

        case TextEditOp::DeleteForward:
            if (m_Caret != m_Anchor)
                return DeleteSelectionText();
            if (m_Caret >= n)
                return false;
            RemoveRange(m_Caret, m_Caret + 1);
            return true;
        case TextEditOp::DeleteBack:
            if (m_Caret != m_Anchor)
                return DeleteSelectionText();
            if (m_Caret <= 0)
                return false;
            RemoveRange(m_Caret - 1, m_Caret);
            SetBoth(m_Caret - 1);
            ForgetColumn();
            return true;
        case TextEditOp::DeleteBoundaryBack:
        {
            if (m_Caret != m_Anchor)
                return DeleteSelectionText();
            const int32_t b = PrevBoundary(m_Caret);
            if (b == m_Caret)
                return false;
            RemoveRange(b, m_Caret);
            SetBoth(b);
            return true;
        }
        case TextEditOp::DeleteBoundaryForward:
        {
            if (m_Caret != m_Anchor)
                return DeleteSelectionText();
            const int32_t b = NextBoundary(m_Caret);
            if (m_Caret >= n)
                return false;
            RemoveRange(m_Caret, b);
            return true;
        }
        case TextEditOp::DeleteToLineStart:
        {
            if (m_Caret != m_Anchor)
                return DeleteSelectionText();
            const int32_t b = LastLineFeedAtOrBefore(m_Caret - 1) + 1;
            if (b == m_Caret)
                return false;
            RemoveRange(b, m_Caret);
            SetBoth(b);
            return true;
        }
        case TextEditOp::Cut: return Cut();
        case TextEditOp::Copy: Copy(); return false;
        case TextEditOp::Paste: return Paste();
        case TextEditOp::SelectAll: SelectAll(); return false;
        case TextEditOp::SelectNone: SelectNone(); return false;
        default:
            Debug::Log(System::String::Concat("Text editing operation not implemented: "_s,
                                              System::String::FromUTF8(std::to_string(operation))));
            return false;
    }
}

// ---- The key table ---------------------------------------------------------------------------

void TextEditor::MapKey(Ref<KeyTable> table, Ref<System::String> key, int32_t operation)
{
    table->set_Item(Event::KeyboardEvent(key), operation);
}

void TextEditor::FillKeyTable(Ref<KeyTable> table, bool firstFamilyList)
{
    for (const Binding& b : kCommonBindings)
        MapKey(table, System::String::FromUTF8(b.key), b.operation);
    if (firstFamilyList)
        for (const Binding& b : kFirstFamilyBindings)
            MapKey(table, System::String::FromUTF8(b.key), b.operation);
    else
        for (const Binding& b : kOtherFamilyBindings)
            MapKey(table, System::String::FromUTF8(b.key), b.operation);
}

Ref<TextEditor::KeyTable> TextEditor::GetKeyTable()
{
    if (S().s_KeyTable.object() == nullptr)
    {
        Ref<KeyTable> table = KeyTable::New();
        FillKeyTable(table, static_cast<int32_t>(SystemInfo::get_operatingSystemFamily()) == 1);
        S().s_KeyTable = table;
    }
    return S().s_KeyTable;
}

bool TextEditor::HandleKey(Ref<Event> e)
{
    Ref<KeyTable> table = GetKeyTable();
    const int32_t modifiers = e->get_modifiers();
    // Caps lock does not change what a key does.
    e->set_modifiers(modifiers & ~32);
    int32_t operation = 0;
    if (table->TryGetValue(e, operation))
    {
        Execute(operation);
        e->set_modifiers(modifiers);
        return true;
    }
    e->set_modifiers(modifiers);
    return false;
}

// ---- Focus and pointer -----------------------------------------------------------------------

void TextEditor::CheckFocus()
{
    const int32_t keyboard = GUIUtility::get_keyboardControl();
    if (hasFocus && controlId != keyboard)
    {
        hasFocus = false;
        scroll = Vector2(0, 0);
    }
    if (!hasFocus && controlId == keyboard)
        OnFocusGained();
}

void TextEditor::OnFocusGained()
{
    if (isMultiline)
    {
        m_Anchor = 0;
        SetCaret(0);
    }
    else
        SelectAll();
    hasFocus = true;
}

void TextEditor::OnFocusLost()
{
    hasFocus = false;
    scroll = Vector2(0, 0);
}

void TextEditor::PlaceCaretAt(Vector2 point)
{
    SetAnchor(IndexAt(Vector2(point.x + scroll.x, point.y + scroll.y)));
    Ref<Event> current = Event::get_current();
    if (current.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("Event.current"_s));
    if (!current->get_shift())
        SetCaret(m_Anchor);
    CheckFocus();
}

void TextEditor::DragTo(Vector2 point)
{
    int32_t i = IndexAt(Vector2(point.x + scroll.x, point.y + scroll.y));
    const int32_t n = Length();
    if (!dragWholeUnits)
    {
        SetCaret(i);
        return;
    }
    if (dragUnit == 0)
    {
        if (i >= dragOrigin)
        {
            if (i >= n)
                i = n - 1;
            SetCaret(RunEnd(i, +1));
            SetAnchor(RunEnd(dragOrigin - 1, -1));
        }
        else
        {
            SetCaret(RunEnd(i, -1));
            SetAnchor(RunEnd(dragOrigin, +1));
        }
        return;
    }
    if (i >= dragOrigin)
    {
        SetCaret(i < n ? LineBreakAfter(i) : n);
        SetAnchor(LastLineFeedAtOrBefore(std::max(0, dragOrigin - 2)) + 1);
    }
    else
    {
        SetCaret(i > 0 ? LastLineFeedAtOrBefore(std::max(0, i - 2)) + 1 : 0);
        SetAnchor(LastLineFeedAtOrBefore(dragOrigin));
    }
}

void TextEditor::BeginDragSelect(bool wholeUnits)
{
    dragWholeUnits = wholeUnits;
    dragOrigin = m_Caret;
}

void TextEditor::SetDragUnit(uint8_t unit)
{
    dragUnit = unit;
}

void TextEditor::SelectWordAtCaret()
{
    ForgetColumn();
    m_Anchor = m_Caret;
    const int32_t n = Length();
    if (n == 0)
        return;
    if (m_Caret >= n)
        SetCaret(n - 1);
    if (m_Anchor >= n)
        --m_Anchor;
    if (m_Caret < m_Anchor)
    {
        SetCaret(RunEnd(m_Caret, -1));
        m_Anchor = RunEnd(m_Anchor, +1);
    }
    else
    {
        SetCaret(RunEnd(m_Caret, +1));
        m_Anchor = RunEnd(m_Anchor, -1);
    }
    justSelectedWord = true;
}

void TextEditor::SelectParagraphAtCaret()
{
    ForgetColumn();
    if (m_Caret < Length())
        SetCaret(LineBreakAfter(m_Caret) + 1);
    if (m_Anchor != 0)
        m_Anchor = LastLineFeedAtOrBefore(m_Anchor - 1) + 1;
}

// ---- Pixels, scrolling and drawing -----------------------------------------------------------

void TextEditor::RefreshPixelPositions()
{
    if (!keepPixelPositions)
    {
        caretPixel = PixelOf(m_Caret);
        anchorPixel = PixelOf(m_Anchor);
    }
    keepPixelPositions = false;
}

void TextEditor::UpdateScroll()
{
    RequireStyle(style);
    const float width = m_Rect.get_width(), height = m_Rect.get_height();
    caretPixel = style->GetCursorPixelPosition(Rect(0, 0, width, height), content, m_Caret);
    Ref<RectOffset> padding = style->get_padding();
    const Rect inner = padding->Remove(m_Rect);
    const Vector2 size = style->CalcSize(content);
    const float textHeight = style->CalcHeight(content, width);
    const float left = static_cast<float>(padding->get_left());
    const float top = static_cast<float>(padding->get_top());
    const float bottom = static_cast<float>(padding->get_bottom());
    if (size.x < width)
        scroll.x = 0.0f;
    else if (revealCaret)
    {
        if (caretPixel.x + 1.0f > scroll.x + inner.get_width())
            scroll.x = caretPixel.x - inner.get_width();
        if (caretPixel.x < scroll.x + left)
            scroll.x = caretPixel.x - left;
    }
    if (textHeight < inner.get_height())
        scroll.y = 0.0f;
    else if (revealCaret)
    {
        const float h = style->get_lineHeight();
        if (caretPixel.y + h > scroll.y + inner.get_height() + top)
            scroll.y = caretPixel.y - inner.get_height() - top + h;
        if (caretPixel.y < scroll.y + top)
            scroll.y = caretPixel.y - top;
    }
    if (scroll.y > 0.0f && textHeight - scroll.y < inner.get_height())
        scroll.y = textHeight - inner.get_height() - top - bottom;
    scroll.y = std::max(scroll.y, 0.0f);
    revealCaret = false;
}

void TextEditor::UpdateScrollIfNeeded(Ref<Event> e)
{
    const int32_t type = e->get_type();
    if (type != EventType::Repaint && type != EventType::Layout)
        UpdateScroll();
}

void TextEditor::DrawWithComposition(Ref<System::String> text)
{
    RequireStyle(style);
    if (text.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("text"_s));
    Ref<System::String> kept = content->get_text();
    int32_t position = m_Caret;
    Ref<System::String> composition = Input::get_compositionString();
    const int32_t compositionLength = composition.object() != nullptr ? composition->get_Length() : 0;
    if (compositionLength > 0)
    {
        const int32_t n = text->get_Length();
        const int32_t head = std::min(std::max(m_Caret, 0), n);
        const int32_t tail = std::min(std::max(m_Anchor, 0), n);
        content->set_text(System::String::Concat(text->Substring(0, head), composition, text->Substring(tail)));
        position += compositionLength;
    }
    else
        content->set_text(text);
    caretPixel = style->GetCursorPixelPosition(Rect(0, 0, m_Rect.get_width(), m_Rect.get_height()), content, position);
    const Vector2 offset = style->get_contentOffset();
    style->set_contentOffset(Vector2(offset.x - scroll.x, offset.y - scroll.y));
    style->set_Internal_clipOffset(scroll);
    Input::set_compositionCursorPos(Vector2(caretPixel.x + m_Rect.get_x() - scroll.x,
                                            caretPixel.y + m_Rect.get_y() + style->get_lineHeight() - scroll.y));
    if (compositionLength > 0)
        style->DrawWithTextSelection(m_Rect, content, controlId, m_Caret, m_Caret + compositionLength, true);
    else
        style->DrawWithTextSelection(m_Rect, content, controlId, m_Caret, m_Anchor);
    if (altCaret != -1)
        style->DrawCursor(m_Rect, content, controlId, altCaret);
    style->set_contentOffset(offset);
    style->set_Internal_clipOffset(Vector2(0, 0));
    content->set_text(kept);
}

void TextEditor::StoreBackup()
{
    backupText = get_text();
    backupCaret = m_Caret;
    backupAnchor = m_Anchor;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TextEditor, "QuellinEngine", SCRIPT_FIELD(screenKeyboard), SCRIPT_FIELD(controlId),
               SCRIPT_FIELD(style), SCRIPT_FIELD(isMultiline), SCRIPT_FIELD(keepPixelPositions),
               SCRIPT_FIELD(isPassword), SCRIPT_FIELD(hasFocus), SCRIPT_FIELD(scroll), SCRIPT_FIELD(content),
               SCRIPT_PRIVATE_FIELD(m_Rect), SCRIPT_PRIVATE_FIELD(m_Caret), SCRIPT_PRIVATE_FIELD(m_Anchor),
               SCRIPT_FIELD(revealCaret), SCRIPT_FIELD(caretPixel), SCRIPT_FIELD(anchorPixel),
               SCRIPT_FIELD(dragWholeUnits), SCRIPT_FIELD(dragOrigin), SCRIPT_FIELD(dragUnit),
               SCRIPT_FIELD(justSelectedWord), SCRIPT_FIELD(altCaret), SCRIPT_FIELD(backupText),
               SCRIPT_FIELD(backupCaret), SCRIPT_FIELD(backupAnchor), SCRIPT_STATIC_FIELD(s_KeyTable), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(rect), SCRIPT_PROPERTY(caret), SCRIPT_PROPERTY(anchor),
               SCRIPT_PROPERTY(HasSelection), SCRIPT_PROPERTY(SelectedText), SCRIPT_METHOD(SetRect),
               SCRIPT_METHOD(HandleKey), SCRIPT_METHOD(Execute), SCRIPT_METHOD(ReplaceSelectedText),
               SCRIPT_METHOD(InsertCharacter), SCRIPT_METHOD(DeleteSelectionText), SCRIPT_METHOD(Copy),
               SCRIPT_METHOD(Cut), SCRIPT_METHOD(Paste), SCRIPT_METHOD(SelectAll), SCRIPT_METHOD(SelectNone),
               SCRIPT_METHOD(ForgetColumn), SCRIPT_METHOD(MoveCaretToTextStart), SCRIPT_METHOD(CheckFocus),
               SCRIPT_METHOD(OnFocusGained), SCRIPT_METHOD(OnFocusLost), SCRIPT_METHOD(PlaceCaretAt),
               SCRIPT_METHOD(DragTo), SCRIPT_METHOD(BeginDragSelect), SCRIPT_METHOD(SetDragUnit),
               SCRIPT_METHOD(SelectWordAtCaret), SCRIPT_METHOD(SelectParagraphAtCaret),
               SCRIPT_METHOD(RefreshPixelPositions), SCRIPT_METHOD(UpdateScroll), SCRIPT_METHOD(UpdateScrollIfNeeded),
               SCRIPT_METHOD(DrawWithComposition), SCRIPT_METHOD(StoreBackup), SCRIPT_METHOD(FlattenLineBreaks),
               SCRIPT_METHOD(ClassOf), SCRIPT_METHOD(IsWordChar));
