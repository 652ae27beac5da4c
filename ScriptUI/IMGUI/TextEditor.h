#pragma once
// QuellinEngine.TextEditor: the editing state behind a GUI text field, kept per control ID in the
// GUI's state-object cache. It holds the text (in a GUIContent), a caret and an anchor (the
// selection lies between them), how far the text is scrolled in the field and the caret's pixel
// positions; it turns key events into editing operations through one key table shared by all
// editors, moves by characters, words, lines, wrapped rows and paragraphs, selects, deletes,
// copies, cuts and pastes through the system copy buffer, scrolls to keep the caret in view and
// draws the text with caret, selection and input-method composition. All geometry comes from
// the editor's style.
//
//     Ref<TextEditor> editor = TextEditor::New();
//     editor->set_text("abc def"_s);
//     editor->Execute(TextEditOp::CaretWordForward);            // caret 3
//     editor->HandleKey(Event::KeyboardEvent("#left"_s));       // selects "c"
//     editor->Copy();                                           // "c" in the copy buffer
//
// Indices are UTF-16 units, clamped after every move into [0, text length]. Main thread only.
#include <cstdint>

#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class Event;
class GUIContent;
class GUIStyle;
class TouchScreenKeyboard;

// The operation codes of Execute, the key table's values.
struct TextEditOp
{
    enum : int32_t
    {
        CaretLeft,
        CaretRight,
        CaretUp,
        CaretDown,
        CaretLineStart,
        CaretLineEnd,
        CaretTextStart,
        CaretTextEnd,
        CaretPageUp,
        CaretPageDown,
        CaretRowStart,
        CaretRowEnd,
        CaretWordBack,
        CaretWordForward,
        CaretParagraphForward,
        CaretParagraphBack,
        CaretBoundaryForward,
        CaretBoundaryBack,
        ExtendLeft,
        ExtendRight,
        ExtendUp,
        ExtendDown,
        ExtendTextStart,
        ExtendTextEnd,
        ExtendPageUp,
        ExtendPageDown,
        ExtendRowStartFromEitherEnd,
        ExtendRowEndFromEitherEnd,
        ExtendRowStart,
        ExtendRowEnd,
        ExtendWordBack,
        ExtendWordForward,
        ExtendBoundaryBack,
        ExtendBoundaryForward,
        ExtendParagraphBack,
        ExtendParagraphForward,
        DeleteForward,
        DeleteBack,
        DeleteBoundaryBack,
        DeleteBoundaryForward,
        DeleteToLineStart,
        Cut,
        Copy,
        Paste,
        SelectAll,
        SelectNone,
        Count
    };
};

class TextEditor : public System::Object
{
    SCRIPT_CLASS(TextEditor, System::Object);

public:
    using KeyTable = System::Collections::Generic::Dictionary<Ref<Event>, int32_t>;
    struct Statics
    {
        Ref<KeyTable> s_KeyTable;
    };
    static Statics& S();

    void ctor();

    Ref<System::String> get_text();
    // Clamps caret and anchor into the new text.
    void set_text(Ref<System::String> value);
    Rect get_rect() { return m_Rect; }
    // A different rectangle is stored and the scroll updated.
    void SetRect(Rect r);
    int32_t get_caret() { return m_Caret; }
    void set_caret(int32_t value) { SetCaret(value); }
    int32_t get_anchor() { return m_Anchor; }
    void set_anchor(int32_t value) { SetAnchor(value); }
    bool get_HasSelection() { return m_Caret != m_Anchor; }
    Ref<System::String> get_SelectedText();

    // The key table's operation for the event (caps lock ignored): true when there was one.
    bool HandleKey(Ref<Event> e);
    // Runs an operation code; true when the text changed. Page moves and unknown codes log.
    bool Execute(int32_t operation);
    void ReplaceSelectedText(Ref<System::String> replace);
    void InsertCharacter(char16_t c);
    bool DeleteSelectionText();
    void Copy();
    bool Cut();
    bool Paste();
    void SelectAll();
    void SelectNone();
    void ForgetColumn();
    void MoveCaretToTextStart();

    // Focus follows the GUI's keyboard control.
    void CheckFocus();
    void OnFocusGained();
    void OnFocusLost();

    // Pointer input, in the field's coordinates: a press puts the anchor (and without shift the
    // caret) at the point; a drag moves the caret, by whole words or paragraphs after a double
    // or triple click.
    void PlaceCaretAt(Vector2 point);
    void DragTo(Vector2 point);
    void BeginDragSelect(bool wholeUnits);
    // 0 words, anything else paragraphs.
    void SetDragUnit(uint8_t unit);
    void SelectWordAtCaret();
    void SelectParagraphAtCaret();

    void RefreshPixelPositions();
    // Scrolls so that the caret is in view when it moved, back to 0 where the text fits.
    void UpdateScroll();
    // UpdateScroll except for repaint and layout events.
    void UpdateScrollIfNeeded(Ref<Event> e);
    // The field's repaint: `text` with the input method's composition in place of the selection,
    // scrolled, with caret or selection.
    void DrawWithComposition(Ref<System::String> text);
    void StoreBackup();
    // Line breaks to spaces (a carriage return and line feed pair to one).
    static Ref<System::String> FlattenLineBreaks(Ref<System::String> s);

    // Character classes: 3 white space, 0 letters, digits and the apostrophe, 1 the rest.
    static int32_t ClassOf(char16_t c);
    static bool IsWordChar(char16_t c);
    int32_t NextWordEnd(int32_t index);
    int32_t PrevWordStart(int32_t index);
    int32_t NextBoundary(int32_t index);
    int32_t PrevBoundary(int32_t index);
    int32_t RunEnd(int32_t index, int32_t direction);
    int32_t LineBreakAfter(int32_t index);
    int32_t RowStart(int32_t index);
    int32_t RowEnd(int32_t index);

    // The key table: built on the first HandleKey with the list of this platform's operating
    // system family (1 takes the first list). Both lists are public for tests.
    static Ref<KeyTable> GetKeyTable();
    static void FillKeyTable(Ref<KeyTable> table, bool firstFamilyList);
    static void MapKey(Ref<KeyTable> table, Ref<System::String> key, int32_t operation);

    // The on-screen keyboard of touch devices (the text fields set and drop it).
    Ref<TouchScreenKeyboard> screenKeyboard;
    int32_t controlId;
    Ref<GUIStyle> style;
    bool isMultiline;
    // While set, a vertical move keeps the stored pixel positions; horizontal moves clear it.
    bool keepPixelPositions;
    // Copy and cut refuse to work.
    bool isPassword;
    bool hasFocus;
    Vector2 scroll;
    Ref<GUIContent> content;
    bool revealCaret;
    Vector2 caretPixel;
    Vector2 anchorPixel;
    bool dragWholeUnits;
    int32_t dragOrigin;
    uint8_t dragUnit;
    bool justSelectedWord;
    // An extra caret drawn at that index; -1 for none.
    int32_t altCaret;
    Ref<System::String> backupText;
    int32_t backupCaret;
    int32_t backupAnchor;

private:
    Rect m_Rect;
    int32_t m_Caret;
    int32_t m_Anchor;

    int32_t Length();
    std::u16string_view View();
    int32_t Clamp(int32_t index);
    void SetCaret(int32_t value);
    void SetAnchor(int32_t value);
    void SetBoth(int32_t value);
    Vector2 PixelOf(int32_t index);
    int32_t IndexAt(Vector2 point);
    // The last line feed at or before `index`; -1 when none.
    int32_t LastLineFeedAtOrBefore(int32_t index);
    void RemoveRange(int32_t start, int32_t end);
};
} // namespace QuellinEngine
