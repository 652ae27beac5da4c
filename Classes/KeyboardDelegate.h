#pragma once
// KeyboardDelegate: the shell's side of the on-screen keyboard. One instance owns a single-line
// text field inside a toolbar (with Done and Cancel) and a multi-line text view with a Done/Cancel
// toolbar above the keyboard; a request picks one, shows the system keyboard for it, places the
// control just above the keyboard, reports the area both cover, and refuses emoji input.
//
//     KeyboardShowParam param{"Ship name", "", 0, 0, 0, false, false};
//     KeyboardDelegate::Instance().setKeyboardParams(param);   // active, not done
//     KeyboardDelegate::Instance().show();                      // the field takes the keyboard
//     ... plat::SystemKeyboard::shared().typeText("aurora");   // "Aurora" (sentence capitals)
//     KeyboardDelegate::Instance().textInputDone();            // done; inactive once hidden
//
// The engine reaches it through the ShellKeyboard* functions of the seam. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/TextInput.h"

// The request as the shell receives it (UIKit's keyboard values).
struct KeyboardShowParam
{
    const char* text; // may be null
    const char* placeholder;
    int64_t keyboardType;
    int64_t autocorrectionType;
    int64_t keyboardAppearance;
    bool multiline;
    bool secure;
};

class KeyboardDelegate
{
public:
    // Creates the instance at launch; called once it exists, it is an assertion failure.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate& Instance();
    static bool Exists();
    // Tests: the instance goes (a later Instance makes a new one).
    static void Destroy();
    // The interface rotates: a temporary hide of the keyboard does not end the request.
    static void StartReorientation();
    static void FinishReorientation();

    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void setKeyboardParams(const KeyboardShowParam& param);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    // k: the keyboard's frame in the main view's points; x, y its origin.
    void positionInput(const plat::Rect& k, double x, double y);
    // The keyboard's area, with the input control's frame while it shows (points).
    plat::Rect queryArea() const;

    // The opening text after a cancel, else the control's text.
    std::string getText() const;
    void setText(const std::string& text);
    bool active() const { return m_Active; }
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }

    // Toolbar actions and the text controls' delegate answers.
    void textInputDone();
    void textInputCancel();
    bool textFieldShouldReturn();
    bool textViewShouldBeginEditing();
    // A change is allowed only when its replacement holds no emoji.
    bool shouldChangeText(const std::string& replacement);

    // The system keyboard's notifications.
    void keyboardDidShow(const plat::Notification& notification);
    void keyboardWillHide(const plat::Notification& notification);
    void keyboardDidChangeFrame(const plat::Notification& notification);

    // The parts, for the shell and tests.
    plat::TextField& textField() { return *m_TextField; }
    plat::TextView& textView() { return *m_TextView; }
    plat::Toolbar& fieldToolbar() { return *m_FieldToolbar; }
    plat::Toolbar& viewToolbar() { return *m_ViewToolbar; }
    plat::View* editView() const { return m_EditView; }
    plat::TextControl* inputView() const { return m_InputView; }
    bool inputHidden() const { return m_InputHidden; }
    bool multiline() const { return m_Multiline; }
    int64_t keyboardType() const { return m_KeyboardType; }

private:
    std::shared_ptr<plat::Toolbar> createToolbarWithView(const std::shared_ptr<plat::View>& view);
    void setTextInputTraits(plat::TextControl& control, const KeyboardShowParam& param, int64_t capitalization);

    std::shared_ptr<plat::TextView> m_TextView;
    std::shared_ptr<plat::Toolbar> m_ViewToolbar;
    std::shared_ptr<plat::TextField> m_TextField;
    std::shared_ptr<plat::Toolbar> m_FieldToolbar;
    plat::TextControl* m_InputView = nullptr;
    plat::View* m_EditView = nullptr;
    plat::Rect m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
};

// The emoji test of the keyboard's text changes: any composed character sequence in the emoji
// planes (U+1D000-U+1F9FF), with a combining keycap, or starting with one of the symbols that
// show as emoji (the copyright sign, arrows, card suits, ...).
bool ContainsEmoji(const std::string& utf8);

// The shell's hide-input request flags (process-wide): requested, and changed since last applied.
bool KeyboardHideInputRequested();
