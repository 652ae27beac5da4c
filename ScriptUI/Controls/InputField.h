#pragma once
// QuellinEngine.UI.InputField ("UI/Input Field"): the text-entry control. It writes what is to be
// shown into its label (a Text) and draws only the caret and the selection highlight, on a caret
// object of its own beside the label. The content kind sets the line mode, typing mode, keyboard
// type and character filter together; a validator or the filter sees every typed, pasted or
// assigned character, and the character limit cuts what is longer.
//
// Where the engine has an on-screen keyboard the field opens it when editing begins and copies
// its text back every late update; elsewhere it edits in place from the queued key events, with
// selection, word moves, the clipboard and the input method's composition.
//
//     Ref<InputField> name = gameObject->AddComponent<InputField>();
//     name->set_label(label);
//     name->set_contentKind(InputContentKind::PersonName);
//     name->get_onEditEnd()->AddListener(scriptrt::Bind<&Profile::Rename>(profile));
//     name->set_text("john smith"_s);           // filtered: "John Smith", onValueChanged raised
//     name->ActivateEditing();                  // editing begins in the next late update
//
// Positions are UTF-16 units. While a composition is shown, the effective caret positions run
// past the text by the composition's length; every edit clamps them into the text first.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class CanvasRenderer;
class Event;
class Mesh;
class RectTransform;
namespace Events
{
class EventAction;
}
namespace EventSystems
{
class InputSource;
}
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Graphic;
class Text;
class VertexHelper;

enum class InputContentKind : int32_t
{
    Plain = 0,
    AutoCorrected = 1,
    WholeNumber = 2,
    DecimalNumber = 3,
    LettersDigits = 4,
    PersonName = 5,
    Email = 6,
    Hidden = 7,
    HiddenDigits = 8,
    Custom = 9,
};
SCRIPT_ENUM(InputContentKind, "QuellinEngine.UI", Plain, AutoCorrected, WholeNumber, DecimalNumber, LettersDigits,
            PersonName, Email, Hidden, HiddenDigits, Custom);

enum class InputLineMode : int32_t
{
    OneLine = 0,
    ManyLinesEnterEnds = 1,   // several lines; Enter ends editing
    ManyLinesEnterBreaks = 2, // several lines; Enter inserts a line break
};
SCRIPT_ENUM(InputLineMode, "QuellinEngine.UI", OneLine, ManyLinesEnterEnds, ManyLinesEnterBreaks);

enum class InputTypingMode : int32_t
{
    PlainTyping = 0,
    AutoCorrectTyping = 1, // the on-screen keyboard offers correction
    MaskedTyping = 2,      // shown as the asterisk character; the keyboard opens as a secure field
};
SCRIPT_ENUM(InputTypingMode, "QuellinEngine.UI", PlainTyping, AutoCorrectTyping, MaskedTyping);

enum class InputCharacterFilter : int32_t
{
    NoFilter = 0,
    IntegerChars = 1,
    DecimalChars = 2,
    LetterDigitChars = 3,
    NameChars = 4,
    EmailChars = 5,
};
SCRIPT_ENUM(InputCharacterFilter, "QuellinEngine.UI", NoFilter, IntegerChars, DecimalChars, LetterDigitChars, NameChars,
            EmailChars);

enum class KeyOutcome : int32_t
{
    KeepEditing = 0,
    StopEditing = 1,
};
SCRIPT_ENUM(KeyOutcome, "QuellinEngine.UI", KeepEditing, StopEditing);

// The current text, the insertion index and the character; 0 rejects the character.
SCRIPT_DELEGATE(CharacterValidator, "QuellinEngine.UI", char16_t(Ref<System::String>, int32_t, char16_t));

class InputFieldEditEndEvent : public Events::PersistentEvent1<Ref<System::String>>
{
    SCRIPT_CLASS(InputFieldEditEndEvent, Events::PersistentEvent1<Ref<System::String>>);
};

class InputFieldValueEvent : public Events::PersistentEvent1<Ref<System::String>>
{
    SCRIPT_CLASS(InputFieldValueEvent, Events::PersistentEvent1<Ref<System::String>>);
};

class InputField : public Selectable,
                   public EventSystems::IUpdateSelectedReceiver,
                   public EventSystems::IPointerClickReceiver,
                   public EventSystems::ISubmitReceiver,
                   public EventSystems::IBeginDragReceiver,
                   public EventSystems::IDragReceiver,
                   public EventSystems::IEndDragReceiver,
                   public ICanvasRebuildable,
                   public ILayoutSource
{
    SCRIPT_CLASS(InputField, Selectable);

public:
    // Appended to the field's object name to name its caret object.
    static constexpr const char16_t* kCaretSuffix = u" Input Caret";
    // The command name with which the platform asks for select-all.
    static constexpr const char16_t* kSelectAllCommand = u"SelectAll";
    // The characters a word step stops after.
    static constexpr char16_t kWordSeparators[6] = {u' ', u'.', u',', u';', u'\t', u'\n'};
    // What EmailChars accepts besides letters, digits, one at sign and single dots.
    static constexpr const char16_t* kEmailPunctuation = u"!#$%&'*+-/=?^_`{|}~";

    void ctor();

    // ---- Model ----
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value);
    Ref<Text> get_label() { return m_Label; }
    void set_label(Ref<Text> value);
    Ref<Graphic> get_placeholder() { return m_Placeholder; }
    void set_placeholder(Ref<Graphic> value);
    InputContentKind get_contentKind() { return m_ContentKind; }
    void set_contentKind(InputContentKind value);
    InputLineMode get_lineMode() { return m_LineMode; }
    void set_lineMode(InputLineMode value);
    InputTypingMode get_inputType() { return m_InputType; }
    void set_inputType(InputTypingMode value);
    TouchScreenKeyboardType get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(TouchScreenKeyboardType value);
    InputCharacterFilter get_validation() { return m_Validation; }
    void set_validation(InputCharacterFilter value);
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    // Negative values store 0 (unlimited).
    void set_characterLimit(int32_t value);
    bool get_hideMobileInput() { return m_HideMobileInput; }
    void set_hideMobileInput(bool value);
    bool get_readOnly() { return m_ReadOnly; }
    void set_readOnly(bool value) { m_ReadOnly = value; }
    float get_blinkRate() { return m_BlinkRate; }
    void set_blinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    // The caret colour when useCaretColor is on, else the label's colour.
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_useCaretColor() { return m_UseCaretColor; }
    void set_useCaretColor(bool value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    Ref<InputFieldEditEndEvent> get_onEditEnd() { return m_OnEditEnd; }
    void set_onEditEnd(Ref<InputFieldEditEndEvent> value);
    Ref<InputFieldValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<InputFieldValueEvent> value);
    // Obsolete: "onValueChange has been renamed to onValueChanged".
    Ref<InputFieldValueEvent> get_onValueChange() { return get_onValueChanged(); }
    void set_onValueChange(Ref<InputFieldValueEvent> value) { set_onValueChanged(value); }
    Ref<CharacterValidator> get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(Ref<CharacterValidator> value);

    bool get_isEditing() { return m_IsEditing; }
    // The last edit ended by cancel.
    bool get_cancelled() { return m_Cancelled; }
    bool get_isMultiLine() { return m_LineMode != InputLineMode::OneLine; }
    bool get_hasSelection() { return EffectiveAnchor() != EffectiveFocus(); }
    int32_t get_caretIndex() { return EffectiveFocus(); }
    void set_caretIndex(int32_t value);
    int32_t get_anchorIndex() { return EffectiveAnchor(); }
    // Ignored while a composition is shown.
    void set_anchorIndex(int32_t value);
    int32_t get_focusIndex() { return EffectiveFocus(); }
    void set_focusIndex(int32_t value);
    // The input method's text being composed: the current input source's, else the engine's.
    Ref<System::String> get_compositionText();
    // The characters the label shows: from windowStart up to, not including, windowEnd.
    int32_t get_windowStart() { return m_WindowStart; }
    int32_t get_windowEnd() { return m_WindowEnd; }
    bool get_caretShown() { return m_CaretShown; }
    bool get_activatePending() { return m_ActivatePending; }
    bool get_dragSelecting() { return m_DragSelecting; }
    Ref<RectTransform> get_caretTransform() { return m_CaretTransform; }
    Ref<CanvasRenderer> get_caretRenderer() { return m_CaretRenderer; }
    Ref<Mesh> get_caretMesh() { return m_CaretMesh; }
    Ref<TextGenerator> get_fitGenerator();

    void ApplyContentKind();
    // The kind becomes Custom unless it is Custom or one of `kept`.
    void MakeCustomUnless(InputContentKind keptA, InputContentKind keptB);
    void MakeCustom();
    char16_t FilterCharacter(Ref<System::String> t, int32_t p, char16_t c);
    int32_t EffectiveAnchor();
    int32_t EffectiveFocus();
    int32_t ClampIndex(int32_t index);
    void MarkCaretDirty();
    void NotifyChanged();
    void NotifyEditEnd();
    void NotifyChangedAndRefresh();

    // ---- Keyboard editing ----
    // No on-screen keyboard: typed characters reach the text from key events.
    virtual bool get_editsInPlace();
    void ReceiveUpdateSelected(Ref<EventSystems::UIEventInfo> eventInfo) override;
    // Handles one caller-supplied key event; the outcome is not acted on.
    void ProcessKeyEvent(Ref<Event> e);
    KeyOutcome HandleKey(Ref<Event> e);
    // 8 where the operating-system family is 1, else 2.
    static int32_t WordModifier();
    bool AcceptsCharacter(char16_t c);
    virtual void AppendText(Ref<System::String> s);
    virtual void AppendCharacter(char16_t c);
    void InsertCharacter(char16_t c);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    Ref<System::String> SelectedText();
    static Ref<System::String> get_clipboard();
    static void set_clipboard(Ref<System::String> value);
    void SelectEverything();
    void MoveToStart(bool shift);
    void MoveToEnd(bool shift);
    void StepLeft(bool shift, bool word);
    void StepRight(bool shift, bool word);
    void StepUp(bool shift, bool toFirst);
    void StepDown(bool shift, bool toLast);
    int32_t NextWordStart();
    int32_t PrevWordStart();
    // Line geometry of the last fitted layout (the whole shown string).
    int32_t LineOfIndex(int32_t p) { return LineOfIndex(get_fitGenerator(), p); }
    int32_t LineStartIndex(int32_t line) { return LineStartIndex(get_fitGenerator(), line); }
    int32_t LineEndIndex(int32_t line) { return LineEndIndex(get_fitGenerator(), line); }
    int32_t IndexOnLineAbove(int32_t p, bool toFirst);
    int32_t IndexOnLineBelow(int32_t p, bool toLast);
    static int32_t LineOfIndex(Ref<TextGenerator> layout, int32_t p);
    static int32_t LineStartIndex(Ref<TextGenerator> layout, int32_t line);
    static int32_t LineEndIndex(Ref<TextGenerator> layout, int32_t line);

    // ---- Rendering ----
    void RefreshLabel();
    void ForceRefresh() { RefreshLabel(); }
    void FitWindowToCaret(int32_t caret);
    void UpdateCaretMesh();
    void AlignCaretTransform();
    void BuildCaretMesh(Ref<Mesh> mesh);
    void BuildCaretQuad(Ref<VertexHelper> h, Vector2 roundingOffset);
    void BuildSelectionQuads(Ref<VertexHelper> h, Vector2 roundingOffset);
    void ShowCaret();
    void StartBlinking();
    Ref<System::Collections::IEnumerator> BlinkRoutine();

    void Rebuild(CanvasRebuildStage executing) override;
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool WasDestroyed() override { return Selectable::WasDestroyed(); }

    void MeasureHorizontal() override {}
    void MeasureVertical() override {}
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_priority() override { return 1; }

    void OnEnable() override;
    void OnDisable() override;

    // ---- Activation ----
    void ActivateEditing();
    void LateUpdate() { SyncTouchKeyboard(); }
    void SyncTouchKeyboard();
    void BeginEditing();
    void EndEditing();
    // Whether the on-screen keyboard hides its own input line (so the field draws a caret).
    virtual bool get_hidesKeyboardInput();
    static bool HidesKeyboardInputOn(int32_t platform, bool hideMobileInput);
    void ReceiveSelect(Ref<EventSystems::UIEventInfo> eventInfo) override;
    void ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo) override;
    void ReceiveDeselect(Ref<EventSystems::UIEventInfo> eventInfo) override;
    void ReceivePointerDown(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveBeginDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveEndDrag(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ApplyStateTransition(InteractionState state, bool instant) override;
    // Line and character under a point in the label's local space, in the label's own layout.
    int32_t LineAtPoint(Vector2 point, Ref<TextGenerator> layout);
    int32_t IndexAtPoint(Vector2 point);
    bool CanDragSelect(Ref<EventSystems::PointerEventInfo> eventInfo);
    Ref<System::Collections::IEnumerator> DragScrollRoutine(Ref<EventSystems::PointerEventInfo> eventInfo);
    // Obsolete: a screen point in the label's local space.
    Vector2 ScreenToLabelPoint(Vector2 screenPoint);

private:
    friend struct scriptrt::Reflect<InputField>;
    Ref<EventSystems::InputSource> CurrentInputSource();
    int32_t CompositionLength();
    void SetStored(int32_t& stored, int32_t value) { stored = ClampIndex(value); }
    char16_t Validate(Ref<System::String> t, int32_t p, char16_t c);
    bool HasFont();
    bool ScreenToLabelLocal(Ref<EventSystems::PointerEventInfo> eventInfo, Vector2& local);
    Ref<System::String> ShownWithComposition();

    // Serialized settings.
    Ref<Text> m_Label;
    Ref<Graphic> m_Placeholder;
    InputContentKind m_ContentKind;
    InputTypingMode m_InputType;
    char16_t m_AsteriskChar;
    TouchScreenKeyboardType m_KeyboardType;
    InputLineMode m_LineMode;
    bool m_HideMobileInput;
    InputCharacterFilter m_Validation;
    int32_t m_CharacterLimit;
    Ref<InputFieldEditEndEvent> m_OnEditEnd;
    Ref<InputFieldValueEvent> m_OnValueChanged;
    Ref<CharacterValidator> m_OnValidateInput;
    Color m_CaretColor;
    bool m_UseCaretColor;
    Color m_SelectionColor;
    Ref<System::String> m_Text;
    float m_BlinkRate;
    int32_t m_CaretWidth;
    bool m_ReadOnly;

    // Runtime state.
    Ref<TouchScreenKeyboard> m_TouchKeyboard;
    int32_t m_AnchorStored;
    int32_t m_FocusStored;
    Ref<RectTransform> m_CaretTransform;
    Ref<scriptrt::Array<UIVertex>> m_CaretQuad;
    Ref<TextGenerator> m_FitGenerator;
    Ref<CanvasRenderer> m_CaretRenderer;
    Ref<Mesh> m_CaretMesh;
    bool m_Refreshing;
    bool m_IsEditing;
    bool m_ActivatePending;
    bool m_DragSelecting;
    bool m_DragOutside;
    bool m_CaretShown;
    Ref<System::Collections::IEnumerator> m_BlinkRoutine;
    Ref<System::Collections::IEnumerator> m_DragRoutine;
    float m_BlinkStart;
    int32_t m_WindowStart;
    int32_t m_WindowEnd;
    Ref<System::String> m_TextBeforeEdit;
    bool m_Cancelled;
    bool m_FocusLookLatched;
    Ref<Event> m_EventScratch;
    // The two geometry-dirty listeners put on the label while enabled.
    Ref<Events::EventAction> m_CaretDirtyListener;
    Ref<Events::EventAction> m_RefreshListener;
};
} // namespace QuellinEngine::UI
