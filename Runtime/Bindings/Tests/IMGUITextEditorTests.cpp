// The text editor behind the GUI's text fields: its boundary searches, each operation code on one
// three-line text, the key table of both platform lists, pointer selection and scrolling; the
// style's cursor, selection and composition geometry and the cursor's blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/TextEditor.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::Event;
using QuellinEngine::GUIUtility;
using QuellinEngine::Rect;
using QuellinEngine::TextEditOp;
using QuellinEngine::TextEditor;
using QuellinEngine::Vector2;
using scriptrt::Ref;
using ScriptStyle = QuellinEngine::GUIStyle;

Ref<System::String> U(const std::u16string& text)
{
    return System::String::FromUTF16(text);
}

std::u16string Text(const Ref<TextEditor>& editor)
{
    return std::u16string(editor->get_text()->View());
}

std::u16string CopyBuffer()
{
    return std::u16string(GUIUtility::get_systemCopyBuffer()->View());
}

// An editor with the keyboard focus (so CheckFocus leaves it alone) over a text, caret and
// anchor; a style with no font measures nothing.
class TextEditorTest : public OnGUITestFixture
{
protected:
    Ref<TextEditor> Make(const std::u16string& text, int32_t caret, int32_t anchor, bool multiline = true)
    {
        Ref<TextEditor> editor = TextEditor::New();
        editor->isMultiline = multiline;
        editor->controlId = 4711;
        editor->hasFocus = true;
        GUIUtility::set_keyboardControl(4711);
        editor->set_text(U(text));
        editor->set_caret(caret);
        editor->set_anchor(anchor);
        return editor;
    }
};

// The same with the test font in the editor's style and the text module running, so that pixel
// positions, rows and scrolling are real.
class TextEditorGeometry : public TextEditorTest
{
protected:
    void SetUp() override
    {
        TextEditorTest::SetUp();
        made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        if (GetTextRenderingInterface() == nullptr)
        {
            TextRendering::InitializeTextRenderingModule();
            startedText = true;
        }
        style = ScriptStyle::New();
        Native().m_Font = PPtr<Object>(made.font->GetInstanceID());
    }
    void TearDown() override
    {
        if (startedText)
            TextRendering::CleanupTextRenderingModule();
        if (made.font != nullptr)
            DestroyObjectChecked(made.font, true);
        if (made.texture != nullptr)
            DestroyObjectChecked(made.texture, true);
        TextEditorTest::TearDown();
    }
    GUIStyle& Native() { return *static_cast<GUIStyle*>(style->GetNativePointer()); }
    Ref<TextEditor> MakeWithFont(const std::u16string& text, int32_t caret, int32_t anchor, Rect rect,
                                 bool multiline = true)
    {
        Ref<TextEditor> editor = Make(text, caret, anchor, multiline);
        editor->style = style;
        editor->SetRect(rect);
        return editor;
    }

    TextTestFont made;
    bool startedText = false;
    Ref<ScriptStyle> style;
};

TEST_F(TextEditorTest, BoundarySearchesAndClassesAtTheirEdges)
{
    const struct
    {
        const char* name;
        std::u16string text;
        int32_t from;
        int32_t next, prev; // NextBoundary, PrevBoundary
    } cases[] = {
        {"word then space, from the word", u"abc def", 0, 4, 0},
        {"word then space, from the space", u"abc def", 3, 4, 0},
        {"a carriage return stays put going forward", u"ab\rcd", 2, 2, 0},
        {"a line feed is a boundary of its own", u"ab\ncd", 2, 3, 0},
        {"two spaces are skipped back to the word", u"abc  def", 5, 8, 0},
        {"from the end back to the last word", u"abc  def", 8, 8, 5},
        {"punctuation is a class of its own", u"ab,,cd", 2, 4, 0},
    };
    for (const auto& c : cases)
    {
        Ref<TextEditor> editor = Make(c.text, 0, 0);
        EXPECT_EQ(c.next, editor->NextBoundary(c.from)) << c.name;
        EXPECT_EQ(c.prev, editor->PrevBoundary(c.from)) << c.name;
    }
    EXPECT_EQ(3, TextEditor::ClassOf(u'\u0085'));
    EXPECT_EQ(0, TextEditor::ClassOf(u'\''));
    EXPECT_EQ(0, TextEditor::ClassOf(u'\u00e9'));
    EXPECT_EQ(1, TextEditor::ClassOf(u'-'));
    Ref<TextEditor> words = Make(u"-ab cd", 0, 0);
    EXPECT_EQ(1, words->PrevWordStart(1)); // over a non-word first character
    EXPECT_EQ(3, words->NextWordEnd(0));
    EXPECT_EQ(4, words->PrevWordStart(6));
}

// Each operation on "one two\nthree four\nfive" (23 characters, line feeds at 7 and 18), from the
// caret and anchor given, with the text, caret, anchor and result worked out by hand. Rows and
// vertical moves go through the font (TextEditorGeometry below); here the style measures nothing.
struct OperationCase
{
    int32_t operation;
    int32_t caret, anchor;
    std::u16string text; // empty: unchanged
    int32_t caretAfter, anchorAfter;
    bool result;
    std::u16string buffer; // the copy buffer afterwards; empty: as it was ("X\nY")
};

const std::u16string kThreeLines = u"one two\nthree four\nfive";

void RunOperations(const std::vector<OperationCase>& cases,
                   const std::function<Ref<TextEditor>(int32_t, int32_t)>& make)
{
    for (const OperationCase& c : cases)
    {
        GUIUtility::set_systemCopyBuffer(U(u"X\nY"));
        Ref<TextEditor> editor = make(c.caret, c.anchor);
        const bool result = editor->Execute(c.operation);
        const std::string name = "operation " + std::to_string(c.operation);
        EXPECT_EQ(c.result, result) << name;
        EXPECT_EQ(c.text.empty() ? kThreeLines : c.text, Text(editor)) << name;
        EXPECT_EQ(c.caretAfter, editor->get_caret()) << name;
        EXPECT_EQ(c.anchorAfter, editor->get_anchor()) << name;
        EXPECT_EQ(c.buffer.empty() ? u"X\nY" : c.buffer, CopyBuffer()) << name;
    }
}

TEST_F(TextEditorTest, EveryOperationOnAThreeLineText)
{
    const std::vector<OperationCase> cases = {
        {TextEditOp::CaretLeft, 10, 10, u"", 9, 9, false, u""},
        {TextEditOp::CaretRight, 10, 10, u"", 11, 11, false, u""},
        {TextEditOp::CaretLineStart, 12, 12, u"", 8, 8, false, u""},
        {TextEditOp::CaretLineEnd, 10, 10, u"", 18, 18, false, u""},
        {TextEditOp::CaretTextStart, 10, 10, u"", 0, 0, false, u""},
        {TextEditOp::CaretTextEnd, 10, 10, u"", 23, 23, false, u""},
        {TextEditOp::CaretPageUp, 10, 12, u"", 10, 12, false, u""},
        {TextEditOp::CaretPageDown, 10, 12, u"", 10, 12, false, u""},
        {TextEditOp::CaretWordBack, 10, 10, u"", 8, 8, false, u""},
        {TextEditOp::CaretWordForward, 10, 10, u"", 13, 13, false, u""},
        {TextEditOp::CaretParagraphForward, 10, 10, u"", 18, 18, false, u""},
        {TextEditOp::CaretParagraphBack, 10, 10, u"", 8, 8, false, u""},
        {TextEditOp::CaretBoundaryForward, 10, 10, u"", 14, 14, false, u""},
        {TextEditOp::CaretBoundaryBack, 10, 10, u"", 8, 8, false, u""},
        {TextEditOp::ExtendLeft, 10, 10, u"", 9, 10, false, u""},
        {TextEditOp::ExtendRight, 10, 10, u"", 11, 10, false, u""},
        {TextEditOp::ExtendTextStart, 10, 12, u"", 0, 12, false, u""},
        {TextEditOp::ExtendTextEnd, 10, 12, u"", 23, 12, false, u""},
        {TextEditOp::ExtendPageUp, 10, 12, u"", 10, 12, false, u""},
        {TextEditOp::ExtendPageDown, 10, 12, u"", 10, 12, false, u""},
        // The caret stops at the anchor it would pass.
        {TextEditOp::ExtendWordBack, 12, 10, u"", 10, 10, false, u""},
        {TextEditOp::ExtendWordForward, 10, 3, u"", 13, 3, false, u""},
        {TextEditOp::ExtendWordForward, 8, 10, u"", 10, 10, false, u""},
        {TextEditOp::ExtendBoundaryBack, 10, 10, u"", 8, 10, false, u""},
        {TextEditOp::ExtendBoundaryForward, 10, 10, u"", 14, 10, false, u""},
        {TextEditOp::ExtendParagraphBack, 12, 10, u"", 10, 10, false, u""},
        {TextEditOp::ExtendParagraphForward, 10, 10, u"", 18, 10, false, u""},
        {TextEditOp::DeleteForward, 10, 10, u"one two\nthee four\nfive", 10, 10, true, u""},
        {TextEditOp::DeleteBack, 10, 10, u"one two\ntree four\nfive", 9, 9, true, u""},
        {TextEditOp::DeleteBoundaryBack, 10, 10, u"one two\nree four\nfive", 8, 8, true, u""},
        {TextEditOp::DeleteBoundaryForward, 10, 10, u"one two\nthfour\nfive", 10, 10, true, u""},
        {TextEditOp::DeleteToLineStart, 10, 10, u"one two\nree four\nfive", 8, 8, true, u""},
        {TextEditOp::Cut, 10, 14, u"one two\nthfour\nfive", 10, 10, true, u"ree "},
        {TextEditOp::Copy, 14, 10, u"", 14, 10, false, u"ree "},
        {TextEditOp::Paste, 10, 14, u"one two\nthX\nYfour\nfive", 13, 13, true, u""},
        {TextEditOp::SelectAll, 10, 10, u"", 0, 23, false, u""},
        {TextEditOp::SelectNone, 10, 14, u"", 10, 10, false, u""},
    };
    LogRecorder log;
    RunOperations(cases, [&](int32_t caret, int32_t anchor) { return Make(kThreeLines, caret, anchor); });
    // The four page moves say so; so does a code past the last one.
    EXPECT_EQ(4u, log.Count("Text editing operation not implemented: "));
    Ref<TextEditor> editor = Make(kThreeLines, 10, 10);
    EXPECT_FALSE(editor->Execute(TextEditOp::Count));
    EXPECT_EQ(1u, log.Count("Text editing operation not implemented: 46"));
    EXPECT_EQ(kThreeLines, Text(editor));
}

TEST_F(TextEditorTest, EditsAndMovesAtTheirEdges)
{
    // Two characters: left collapses a selection to its start, right to its end.
    Ref<TextEditor> two = Make(u"ab", 1, 1);
    two->Execute(TextEditOp::CaretLeft);
    EXPECT_EQ(0, two->get_caret());
    EXPECT_EQ(0, two->get_anchor());
    two = Make(u"ab", 2, 0);
    two->Execute(TextEditOp::CaretLeft);
    EXPECT_EQ(0, two->get_caret());
    EXPECT_EQ(0, two->get_anchor());
    two = Make(u"ab", 2, 0);
    two->Execute(TextEditOp::CaretRight);
    EXPECT_EQ(2, two->get_caret());
    EXPECT_EQ(2, two->get_anchor());

    // Deleting at the ends changes nothing.
    EXPECT_FALSE(Make(u"ab", 0, 0)->Execute(TextEditOp::DeleteBack));
    EXPECT_FALSE(Make(u"ab", 2, 2)->Execute(TextEditOp::DeleteForward));
    EXPECT_FALSE(Make(u"ab", 0, 0)->Execute(TextEditOp::DeleteBoundaryBack));
    EXPECT_FALSE(Make(u"ab\n", 3, 3)->Execute(TextEditOp::DeleteToLineStart));

    // A single-line editor pastes line breaks as spaces, a pair as one.
    GUIUtility::set_systemCopyBuffer(U(u"a\r\nb\nc\rd"));
    Ref<TextEditor> line = Make(u"[]", 1, 1, false);
    EXPECT_TRUE(line->Paste());
    EXPECT_EQ(u"[a b c d]", Text(line));
    EXPECT_EQ(8, line->get_caret());
    // The empty buffer pastes nothing.
    GUIUtility::set_systemCopyBuffer(U(u""));
    EXPECT_FALSE(line->Paste());

    // A password editor neither copies nor cuts.
    GUIUtility::set_systemCopyBuffer(U(u"kept"));
    Ref<TextEditor> secret = Make(u"hunter2", 0, 7, false);
    secret->isPassword = true;
    secret->Copy();
    EXPECT_FALSE(secret->Cut());
    EXPECT_EQ(u"kept", CopyBuffer());
    EXPECT_EQ(u"hunter2", Text(secret));

    // A double click's word: [0, 5) of "hello world" from inside it.
    Ref<TextEditor> word = Make(u"hello world", 2, 2);
    word->SelectWordAtCaret();
    EXPECT_EQ(5, word->get_caret());
    EXPECT_EQ(0, word->get_anchor());
    EXPECT_TRUE(word->justSelectedWord);
    // The next extension starts from the word's far end.
    word->Execute(TextEditOp::ExtendLeft);
    EXPECT_FALSE(word->justSelectedWord);
    EXPECT_EQ(0, word->get_caret());
    EXPECT_EQ(5, word->get_anchor());
    // A triple click's paragraph: from the caret's line to after its line feed.
    Ref<TextEditor> paragraph = Make(kThreeLines, 10, 10);
    paragraph->SelectParagraphAtCaret();
    EXPECT_EQ(19, paragraph->get_caret());
    EXPECT_EQ(8, paragraph->get_anchor());
}

TEST_F(TextEditorTest, HandleKeyIgnoresCapsLockAndKeepsTheModifiers)
{
    Ref<TextEditor> editor = Make(u"abc", 1, 1);
    Ref<Event> key = Event::KeyboardEvent("right"_s);
    const int32_t modifiers = key->get_modifiers() | 32;
    key->set_modifiers(modifiers);
    EXPECT_TRUE(editor->HandleKey(key));
    EXPECT_EQ(2, editor->get_caret());
    EXPECT_EQ(modifiers, key->get_modifiers());
    Ref<Event> unbound = Event::KeyboardEvent("f5"_s);
    unbound->set_modifiers(unbound->get_modifiers() | 32);
    const int32_t before = unbound->get_modifiers();
    EXPECT_FALSE(editor->HandleKey(unbound));
    EXPECT_EQ(before, unbound->get_modifiers());
}

TEST_F(TextEditorTest, KeyTableBindsEveryKeyOfBothListsToItsCode)
{
    // This platform's family is not 1, so the table holds the second list: control-key editing.
    Ref<TextEditor> editor = Make(u"abc", 0, 3);
    EXPECT_TRUE(editor->HandleKey(Event::KeyboardEvent("^a"_s)));
    EXPECT_EQ(0, editor->get_caret());
    EXPECT_EQ(3, editor->get_anchor());

    const struct
    {
        bool firstList;
        std::vector<std::pair<const char*, int32_t>> bindings;
    } lists[] = {
        {true,
         {{"left", 0},     {"right", 1},   {"up", 2},       {"down", 3},       {"#left", 18},      {"#right", 19},
          {"#up", 20},     {"#down", 21},  {"delete", 36},  {"backspace", 37}, {"#backspace", 37}, {"^left", 10},
          {"^right", 11},  {"&left", 12},  {"&right", 13},  {"&up", 15},       {"&down", 14},      {"%left", 10},
          {"%right", 11},  {"%up", 6},     {"%down", 7},    {"#home", 22},     {"#end", 23},       {"#^left", 26},
          {"#^right", 27}, {"#^up", 34},   {"#^down", 35},  {"#&left", 30},    {"#&right", 31},    {"#&up", 34},
          {"#&down", 35},  {"#%left", 26}, {"#%right", 27}, {"#%up", 22},      {"#%down", 23},     {"%a", 44},
          {"%x", 41},      {"%c", 42},     {"%v", 43},      {"^d", 36},        {"^h", 37},         {"^b", 0},
          {"^f", 1},       {"^a", 4},      {"^e", 5},       {"&delete", 39},   {"&backspace", 38}, {"%backspace", 40}}},
        {false,
         {{"left", 0},    {"right", 1},  {"up", 2},      {"down", 3},       {"#left", 18},      {"#right", 19},
          {"#up", 20},    {"#down", 21}, {"delete", 36}, {"backspace", 37}, {"#backspace", 37}, {"home", 10},
          {"end", 11},    {"%left", 12}, {"%right", 13}, {"%up", 15},       {"%down", 14},      {"^left", 17},
          {"^right", 16}, {"^up", 15},   {"^down", 14},  {"#^left", 32},    {"#^right", 33},    {"#^up", 34},
          {"#^down", 35}, {"#home", 28}, {"#end", 29},   {"^delete", 39},   {"^backspace", 38}, {"%backspace", 40},
          {"^a", 44},     {"^x", 41},    {"^c", 42},     {"^v", 43},        {"#delete", 41},    {"^insert", 42},
          {"#insert", 43}}},
    };
    for (const auto& list : lists)
    {
        Ref<TextEditor::KeyTable> table = TextEditor::KeyTable::New();
        TextEditor::FillKeyTable(table, list.firstList);
        // No two key texts make the same event: one entry per binding.
        EXPECT_EQ(static_cast<int32_t>(list.bindings.size()), table->get_Count()) << list.firstList;
        for (const auto& [key, code] : list.bindings)
        {
            int32_t found = -1;
            EXPECT_TRUE(table->TryGetValue(Event::KeyboardEvent(System::String::FromUTF8(key)), found)) << key;
            EXPECT_EQ(code, found) << key << " in list " << list.firstList;
        }
    }
    // Binding a key again replaces its code.
    Ref<TextEditor::KeyTable> table = TextEditor::KeyTable::New();
    TextEditor::MapKey(table, "^k"_s, TextEditOp::Copy);
    TextEditor::MapKey(table, "^k"_s, TextEditOp::Paste);
    int32_t code = -1;
    EXPECT_TRUE(table->TryGetValue(Event::KeyboardEvent("^k"_s), code));
    EXPECT_EQ(TextEditOp::Paste, code);
    EXPECT_EQ(1, table->get_Count());
}

TEST_F(TextEditorTest, FocusFollowsTheKeyboardControl)
{
    Ref<TextEditor> line = Make(u"abc", 1, 1, false);
    line->hasFocus = false;
    line->CheckFocus(); // gaining focus selects a single line whole
    EXPECT_TRUE(line->hasFocus);
    EXPECT_EQ(0, line->get_caret());
    EXPECT_EQ(3, line->get_anchor());
    line->scroll = Vector2(5, 6);
    GUIUtility::set_keyboardControl(1);
    line->CheckFocus();
    EXPECT_FALSE(line->hasFocus);
    EXPECT_EQ(0.0f, line->scroll.x);

    Ref<TextEditor> area = Make(u"abc", 2, 1, true);
    area->hasFocus = false;
    area->CheckFocus(); // an area puts its caret at the start
    EXPECT_EQ(0, area->get_caret());
    EXPECT_EQ(0, area->get_anchor());
}

TEST_F(TextEditorGeometry, RowsAndVerticalMovesFollowTheLayout)
{
    const Rect wide(0, 0, 300, 100);
    const std::vector<OperationCase> cases = {
        {TextEditOp::CaretUp, 8, 2, u"", 0, 0, false, u""},      // from the larger index
        {TextEditOp::CaretDown, 12, 8, u"", 19, 19, false, u""}, // from the smaller
        {TextEditOp::CaretRowStart, 12, 12, u"", 8, 8, false, u""},
        {TextEditOp::CaretRowEnd, 10, 10, u"", 18, 18, false, u""},
        {TextEditOp::ExtendUp, 8, 8, u"", 0, 8, false, u""},
        {TextEditOp::ExtendDown, 8, 8, u"", 19, 8, false, u""},
        {TextEditOp::ExtendRowStartFromEitherEnd, 12, 10, u"", 8, 12, false, u""},
        {TextEditOp::ExtendRowEndFromEitherEnd, 10, 12, u"", 18, 10, false, u""},
        {TextEditOp::ExtendRowStart, 12, 12, u"", 8, 12, false, u""},
        {TextEditOp::ExtendRowEnd, 10, 10, u"", 18, 10, false, u""},
    };
    RunOperations(cases, [&](int32_t caret, int32_t anchor) { return MakeWithFont(kThreeLines, caret, anchor, wide); });
}

TEST_F(TextEditorGeometry, ScrollKeepsTheCaretInViewAndNarrowTextUnscrolled)
{
    // Narrow text: no horizontal scroll even when the caret is to be revealed.
    Ref<TextEditor> narrow = MakeWithFont(u"abc", 3, 3, Rect(0, 0, 200, 30), false);
    narrow->scroll = Vector2(40, 0);
    narrow->revealCaret = true;
    narrow->UpdateScroll();
    EXPECT_EQ(0.0f, narrow->scroll.x);
    EXPECT_FALSE(narrow->revealCaret);

    // A long line in a narrow field: the caret at the end is brought into view.
    const std::u16string longText(60, u'm');
    Ref<TextEditor> wide = MakeWithFont(longText, 0, 0, Rect(0, 0, 80, 30), false);
    wide->Execute(TextEditOp::CaretTextEnd);
    wide->UpdateScroll();
    const Vector2 end = style->GetCursorPixelPosition(Rect(0, 0, 80, 30), wide->content, 60);
    EXPECT_GT(wide->scroll.x, 0.0f);
    EXPECT_EQ(end.x - 80.0f, wide->scroll.x);
    // Back at the start it scrolls back.
    wide->Execute(TextEditOp::CaretTextStart);
    wide->UpdateScroll();
    EXPECT_EQ(0.0f, wide->scroll.x);
}

TEST_F(TextEditorGeometry, PointerPlacesAndDragsByWordsAndParagraphs)
{
    Ref<TextEditor> editor = MakeWithFont(kThreeLines, 0, 0, Rect(0, 0, 300, 100));
    QuellinEngine::Event::set_current(Event::New(0));
    const Vector2 three = style->GetCursorPixelPosition(Rect(0, 0, 300, 100), editor->content, 10);
    const Vector2 four = style->GetCursorPixelPosition(Rect(0, 0, 300, 100), editor->content, 15);
    const Vector2 one = style->GetCursorPixelPosition(Rect(0, 0, 300, 100), editor->content, 1);
    const float half = style->get_lineHeight() * 0.5f;
    editor->PlaceCaretAt(Vector2(three.x, three.y + half));
    EXPECT_EQ(10, editor->get_caret());
    EXPECT_EQ(10, editor->get_anchor());
    // Words: the drag's ends snap to whole words on both sides of the double-clicked one.
    editor->BeginDragSelect(true);
    editor->SetDragUnit(0);
    editor->DragTo(Vector2(four.x, four.y + half));
    EXPECT_EQ(18, editor->get_caret());
    EXPECT_EQ(8, editor->get_anchor());
    editor->DragTo(Vector2(one.x, one.y + half));
    EXPECT_EQ(0, editor->get_caret());
    EXPECT_EQ(13, editor->get_anchor());
    // Paragraphs: whole lines.
    editor->SetDragUnit(1);
    editor->DragTo(Vector2(four.x, four.y + half));
    EXPECT_EQ(18, editor->get_caret());
    EXPECT_EQ(8, editor->get_anchor());
    QuellinEngine::Event::set_current(Ref<Event>());
}

// ---- The style's cursor, selection and composition geometry; the cursor's blink --------------

TEST_F(TextEditorGeometry, SelectionRectanglesPerLineAndTheCursorAtTheEdge)
{
    GUIStyle& native = Native();
    const GUIContent content(kThreeLines);
    const Rectf rect(0, 0, 300, 100);
    const float h = native.GetLineHeight();
    std::vector<Rectf> rects;
    // Within one line: one rectangle, one unit wider than the span.
    native.GetSelectionRects(rect, content, 8, 13, rects);
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ(h, rects[0].height);
    // Over three lines: the first line's rest, the middle line, the last line's start.
    native.GetSelectionRects(rect, content, 2, 21, rects);
    ASSERT_EQ(3u, rects.size());
    EXPECT_EQ(300.0f - rects[0].x, rects[0].width);
    EXPECT_EQ(0.0f, rects[1].x);
    EXPECT_EQ(300.0f, rects[1].width);
    EXPECT_EQ(rects[0].y + h, rects[1].y);
    EXPECT_EQ(0.0f, rects[2].x);
    // Ending at a line start: no piece on the last line.
    native.GetSelectionRects(rect, content, 2, 19, rects);
    EXPECT_EQ(2u, rects.size());

    // A cursor after the last character at the right edge moves one unit in.
    const GUIContent line(u"mmmm");
    const Vector2f end = native.GetCursorPixelPosition(Rectf(0, 0, 300, 30), line, 4);
    native.GetSelectionRects(Rectf(0, 0, end.x, 30), line, 4, 4, rects);
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ(end.x - 1.0f, rects[0].x);
    EXPECT_EQ(1.0f, rects[0].width);
    native.GetSelectionRects(Rectf(0, 0, end.x, 30), line, 3, 3, rects);
    EXPECT_EQ(native.GetCursorPixelPosition(Rectf(0, 0, end.x, 30), line, 3).x, rects[0].x);
}

TEST_F(TextEditorGeometry, CompositionUnderlineOnePiecePerLine)
{
    GUIStyle& native = Native();
    const GUIContent content(kThreeLines);
    const Rectf rect(0, 0, 300, 400);
    std::vector<Rectf> rects;
    for (int32_t fontSize : {0, 100})
    {
        native.m_FontSize = fontSize;
        const float h = native.GetLineHeight();
        const float thickness = std::max(h * 0.03f, 1.0f);
        native.GetCompositionUnderlineRects(rect, content, 4, 12, rects);
        ASSERT_EQ(2u, rects.size()) << fontSize;
        const Vector2f p = native.GetCursorPixelPosition(rect, content, 4);
        const Vector2f q = native.GetCursorPixelPosition(rect, content, 12);
        EXPECT_EQ(thickness, rects[0].height) << fontSize;
        EXPECT_FLOAT_EQ(p.y + h * 0.95f - thickness, rects[0].y) << fontSize;
        EXPECT_EQ(p.x, rects[0].x);
        EXPECT_EQ(301.0f - p.x, rects[0].width);
        EXPECT_EQ(0.0f, rects[1].x);
        EXPECT_EQ(q.x + 1.0f, rects[1].width);
    }
    EXPECT_GT(std::max(native.GetLineHeight() * 0.03f, 1.0f), 1.0f);
}

class CursorBlink : public TextEditorTest
{
protected:
    void SetUp() override
    {
        TextEditorTest::SetUp();
        SetMonotonicClock(&clock);
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        skin = QuellinEngine::ScriptableObject::CreateInstance<QuellinEngine::GUISkin>();
        skin->MakeCurrent();
    }
    void TearDown() override
    {
        QuellinEngine::GUISkin::S().current = Ref<QuellinEngine::GUISkin>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        Object::Destroy(time);
        SetMonotonicClock(nullptr);
        TextEditorTest::TearDown();
    }
    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
    Ref<QuellinEngine::GUISkin> skin;
};

TEST_F(CursorBlink, ShownForASecondAfterAnInputAndHiddenForTheNext)
{
    clock.advanceBy(plat::Clock::secondsToTicks(10.0));
    SetLastInputTime(0, 10.0f);
    const struct
    {
        double after;
        bool shown;
    } cases[] = {{0.0, true}, {0.5, true}, {0.99, true}, {1.01, false}, {1.9, false}, {2.1, true}, {3.5, false}};
    double at = 0.0;
    for (const auto& c : cases)
    {
        clock.advanceBy(plat::Clock::secondsToTicks(c.after - at));
        at = c.after;
        EXPECT_EQ(c.shown ? 1.0f : 0.0f, ScriptStyle::CursorColorNow().a) << c.after;
    }
    // A flash speed of 0 keeps it shown.
    skin->get_settings()->m_CursorFlashSpeed = 0.0f;
    EXPECT_EQ(1.0f, ScriptStyle::CursorColorNow().a);
}
} // namespace
