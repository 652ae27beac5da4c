#pragma once
// Text input of the interface: the single-line text field, the multi-line text view, toolbars
// with bar items, and the system keyboard that edits whichever control is first responder.
//
//     auto field = std::make_shared<plat::TextField>(plat::Rect{0, 0, 120, 30});
//     field->traits().autocapitalizationType = 2;      // first letter of each sentence
//     field->shouldChange = [](const std::string& replacement) { return !HasEmoji(replacement); };
//     field->becomeFirstResponder();                    // the keyboard shows at the next run-loop turn
//     plat::SystemKeyboard::shared().typeText("hello. world");   // field->text() == "Hello. World"
//
// The keyboard posts the system's notifications on the default centre: "UIKeyboardDidShow" one
// run-loop turn after a control takes it (and after a rotation), "UIKeyboardDidChangeFrame" with
// it, and "UIKeyboardWillHide" when the control lets it go or the interface starts to rotate. Their
// user info holds the keyboard's frame in screen points under kKeyboardFrameEndUserInfoKey (an
// array x, y, width, height). Its height is 216 (portrait) or 162 (landscape) points on a phone,
// 264 or 352 on a pad. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kits/SystemShell/UIKit/View.h"

namespace plat
{
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// What the keyboard offers and does for a control (UIKit's values).
struct TextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;     // 0 default, 1 no, 2 yes
    int64_t keyboardAppearance = 0;     // 0 default, 1 alert
    int64_t autocapitalizationType = 2; // 0 none, 1 words, 2 sentences, 3 all characters
    int64_t returnKeyType = 0;          // 0 default, 9 done
    bool secureTextEntry = false;
};

// A control that edits text with the system keyboard.
class TextControl : public View
{
public:
    using View::View;

    const std::string& text() const { return m_Text; }
    // Programmatic: no delegate is asked.
    void setText(const std::string& text) { m_Text = text; }
    TextInputTraits& traits() { return m_Traits; }
    const TextInputTraits& traits() const { return m_Traits; }
    double fontSize() const { return m_FontSize; }
    void setFontSize(double size) { m_FontSize = size; }
    const std::shared_ptr<View>& inputAccessoryView() const { return m_Accessory; }
    void setInputAccessoryView(std::shared_ptr<View> view) { m_Accessory = std::move(view); }

    // Takes the keyboard (false when the control refuses, see shouldBeginEditing).
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Replaces the selection (the whole text when selectAll preceded it, else the end) with the
    // text, when the delegate allows the change; whether it was made.
    bool replaceSelection(const std::string& replacement);
    // The next replacement replaces the whole text.
    void selectAll() { m_AllSelected = true; }

    // Delegate: a change's replacement text (true allows it); the start of editing.
    std::function<bool(const std::string& replacement)> shouldChange;
    std::function<bool()> shouldBeginEditing;

private:
    std::string m_Text;
    TextInputTraits m_Traits;
    double m_FontSize = 17;
    bool m_AllSelected = false;
    std::shared_ptr<View> m_Accessory;
};

class TextField : public TextControl
{
public:
    using TextControl::TextControl;
    const std::string& placeholder() const { return m_Placeholder; }
    void setPlaceholder(const std::string& placeholder) { m_Placeholder = placeholder; }
    int32_t borderStyle() const { return m_BorderStyle; }
    void setBorderStyle(int32_t style) { m_BorderStyle = style; }
    int32_t clearButtonMode() const { return m_ClearButtonMode; }
    void setClearButtonMode(int32_t mode) { m_ClearButtonMode = mode; }
    // The Return key: true lets the keyboard's default happen (nothing for a field).
    std::function<bool()> shouldReturn;

private:
    std::string m_Placeholder;
    int32_t m_BorderStyle = 0;
    int32_t m_ClearButtonMode = 0;
};

class TextView : public TextControl
{
public:
    using TextControl::TextControl;
};

// A button of a toolbar: a system item (0 Done, 1 Cancel) with an action, or a custom view.
struct BarButtonItem
{
    int32_t systemItem = -1;
    std::shared_ptr<View> customView;
    std::function<void()> action;
};

class Toolbar : public View
{
public:
    using View::View;
    const std::vector<BarButtonItem>& items() const { return m_Items; }
    void setItems(std::vector<BarButtonItem> items) { m_Items = std::move(items); }
    // Taps the item with that system item; false when there is none.
    bool tapSystemItem(int32_t systemItem);

private:
    std::vector<BarButtonItem> m_Items;
};

// The system's keyboard: edits the first-responder control.
class SystemKeyboard
{
public:
    static SystemKeyboard& shared();

    TextControl* firstResponder() const { return m_FirstResponder; }
    bool isShown() const { return m_Shown; }
    // The keyboard's frame in screen points while shown, else zero.
    Rect frame() const { return m_Shown ? m_Frame : Rect{}; }
    // Its height for the device and screen shape.
    static double heightFor(bool pad, bool landscape);

    // Typed text (UTF-8): the control's capitalisation applied, then one change.
    bool typeText(const std::string& text);
    // Pasted text: one change as it is.
    bool paste(const std::string& text);
    // The Return key: a field asks shouldReturn; a view inserts a line break.
    void pressReturn();
    // The interface turned: a shown keyboard hides, and shows again at the next run-loop turn in
    // the new screen shape.
    void interfaceWillRotate();
    void interfaceDidRotate();

    // Tests: back to no first responder, hidden.
    void reset();

private:
    friend class TextControl;
    void take(TextControl* control);
    void release(TextControl* control);
    void show();
    void hideNow();
    Rect computeFrame() const;

    TextControl* m_FirstResponder = nullptr;
    bool m_Shown = false;
    bool m_Rotating = false;
    Rect m_Frame;
    uint64_t m_ShowGeneration = 0; // a scheduled show is dropped when the keyboard changed since
};

// The text (UTF-8) split into composed character sequences (what a user sees as one character: a
// base with its combining marks, a surrogate pair, an emoji sequence), each in UTF-16; empty for
// text that is not UTF-8.
std::vector<std::u16string> ComposedCharacterSequences(const std::string& utf8);

// Applies the capitalisation mode to `typed`, which follows `before` in the text.
std::string Capitalize(const std::string& before, const std::string& typed, int64_t mode);
} // namespace plat
