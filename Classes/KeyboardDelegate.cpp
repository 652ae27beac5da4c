#include "Classes/KeyboardDelegate.h"

#include <cmath>

#include "Classes/QuellinAppController.h"
#include "Classes/QuellinView.h"
#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/Screen.h"

namespace
{
KeyboardDelegate* s_Instance = nullptr;
bool s_HideInputRequested = false;
bool s_HideInputChanged = false;

// First units that show as emoji on their own (closed ranges).
const char16_t kEmojiStarts[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsEmojiSequence(const std::u16string& sequence)
{
    if (sequence.empty())
        return false;
    const char16_t first = sequence[0];
    if (first >= 0xD800 && first <= 0xDBFF && sequence.size() > 1)
    {
        const char32_t code = 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(sequence[1]) - 0xDC00);
        if (code >= 0x1D000 && code <= 0x1F9FF)
            return true;
    }
    if (sequence.size() > 1 && sequence[1] == 0x20E3)
        return true;
    for (const auto& range : kEmojiStarts)
        if (first >= range[0] && first <= range[1])
            return true;
    return false;
}

// The keyboard's frame of a notification, in the main view's points (the main view fills the
// window, so window coordinates are the view's).
bool FrameOf(const plat::Notification& notification, plat::Rect& frame)
{
    const plat::Value* value = notification.userInfo.objectForKey(plat::kKeyboardFrameEndUserInfoKey);
    if (value == nullptr || !value->isArray() || value->count() != 4)
        return false;
    const auto& items = value->arrayValue();
    frame = plat::Rect{items[0].doubleValue(), items[1].doubleValue(), items[2].doubleValue(), items[3].doubleValue()};
    return true;
}

plat::View* MainView()
{
    QuellinAppController* controller = QuellinAppController::current();
    return controller != nullptr && controller->quellinView() ? controller->quellinView().get() : nullptr;
}

plat::Size MainViewSize()
{
    if (const plat::View* view = MainView())
        return view->bounds().size();
    return plat::Screen::mainScreen()->bounds().size();
}

bool HidesInputForType(int64_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 3 || type == 7;
}
} // namespace

bool ContainsEmoji(const std::string& utf8)
{
    for (const std::u16string& sequence : plat::ComposedCharacterSequences(utf8))
        if (IsEmojiSequence(sequence))
            return true;
    return false;
}

bool KeyboardHideInputRequested()
{
    return s_HideInputRequested;
}

// ---- Life ---------------------------------------------------------------------------------------------

void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
        ShellAssertionFailure("Classes/UI/Keyboard", __LINE__,
                              "[KeyboardDelegate Initialize] called after creating keyboard");
    s_Instance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new KeyboardDelegate();
    return *s_Instance;
}

bool KeyboardDelegate::Exists()
{
    return s_Instance != nullptr;
}

void KeyboardDelegate::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
    s_HideInputRequested = false;
    s_HideInputChanged = false;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Instance != nullptr && s_Instance->m_Active)
        s_Instance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Instance != nullptr)
        s_Instance->m_Rotating = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (s_Instance != nullptr)
        ShellAssertionFailure("Classes/UI/Keyboard", __LINE__, "You can have only one instance of KeyboardDelegate");
    m_TextView = std::make_shared<plat::TextView>(plat::Rect{0, 480, 480, 30});
    m_TextView->setFontSize(18);
    m_TextView->setHidden(true);
    m_TextView->shouldChange = [this](const std::string& replacement) { return shouldChangeText(replacement); };
    m_TextView->shouldBeginEditing = [this] { return textViewShouldBeginEditing(); };

    m_TextField = std::make_shared<plat::TextField>(plat::Rect{0, 0, 120, 30});
    m_TextField->setBorderStyle(3);
    m_TextField->setFontSize(20);
    m_TextField->setClearButtonMode(1);
    m_TextField->shouldChange = [this](const std::string& replacement) { return shouldChangeText(replacement); };
    m_TextField->shouldReturn = [this] { return textFieldShouldReturn(); };

    m_ViewToolbar = createToolbarWithView(nullptr);
    m_FieldToolbar = createToolbarWithView(m_TextField);

    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, plat::kKeyboardDidShowNotification, nullptr,
                       [this](const plat::Notification& n) { keyboardDidShow(n); });
    center.addObserver(this, plat::kKeyboardWillHideNotification, nullptr,
                       [this](const plat::Notification& n) { keyboardWillHide(n); });
    center.addObserver(this, plat::kKeyboardDidChangeFrameNotification, nullptr,
                       [this](const plat::Notification& n) { keyboardDidChangeFrame(n); });
    center.addObserver(this, plat::kTextFieldTextDidEndEditingNotification, nullptr,
                       [this](const plat::Notification&) { textInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    for (plat::TextControl* control :
         {static_cast<plat::TextControl*>(m_TextField.get()), static_cast<plat::TextControl*>(m_TextView.get())})
        if (control->isFirstResponder())
            plat::SystemKeyboard::shared().reset();
    if (m_FieldToolbar)
        m_FieldToolbar->removeFromSuperview();
    if (m_TextView)
        m_TextView->removeFromSuperview();
}

std::shared_ptr<plat::Toolbar> KeyboardDelegate::createToolbarWithView(const std::shared_ptr<plat::View>& view)
{
    auto toolbar = std::make_shared<plat::Toolbar>(plat::Rect{0, 160, 320, 40});
    // The engine never takes the toolbar's touches as game touches.
    QuellinSetViewTouchProcessing(toolbar.get(), 0);
    toolbar->setHidden(false);
    std::vector<plat::BarButtonItem> items;
    if (view)
        items.push_back(plat::BarButtonItem{-1, view, nullptr});
    items.push_back(plat::BarButtonItem{0, nullptr, [this] { textInputDone(); }});
    items.push_back(plat::BarButtonItem{1, nullptr, [this] { textInputCancel(); }});
    toolbar->setItems(std::move(items));
    if (view)
        toolbar->addSubview(view);
    return toolbar;
}

// ---- Requests -------------------------------------------------------------------------------------------

void KeyboardDelegate::setTextInputTraits(plat::TextControl& control, const KeyboardShowParam& param,
                                          int64_t capitalization)
{
    plat::TextInputTraits& traits = control.traits();
    traits.keyboardType = param.keyboardType;
    traits.autocorrectionType = param.autocorrectionType;
    traits.secureTextEntry = param.secure;
    traits.keyboardAppearance = param.keyboardAppearance;
    traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::setKeyboardParams(const KeyboardShowParam& param)
{
    if (m_Active)
        hide();
    m_InitialText = param.text != nullptr ? param.text : "";
    m_KeyboardType = param.keyboardType;
    // Addresses are typed as they are; everything else starts its sentences with a capital.
    const int64_t capitalization = (param.keyboardType == 3 || param.keyboardType == 7) ? 0 : 2;
    m_Multiline = param.multiline;
    if (m_Multiline)
    {
        m_TextView->setText(m_InitialText);
        setTextInputTraits(*m_TextView, param, capitalization);
    }
    else
    {
        m_TextField->setText(m_InitialText);
        setTextInputTraits(*m_TextField, param, capitalization);
        m_TextField->setPlaceholder(param.placeholder != nullptr ? param.placeholder : "");
    }
    m_InputView = m_Multiline ? static_cast<plat::TextControl*>(m_TextView.get()) : m_TextField.get();
    m_EditView = m_Multiline ? static_cast<plat::View*>(m_TextView.get()) : m_FieldToolbar.get();
    shouldHideInput(s_HideInputRequested);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    m_EditView->setHidden(true);
    if (plat::View* main = MainView())
    {
        std::shared_ptr<plat::View> edit = m_Multiline ? std::static_pointer_cast<plat::View>(m_TextView)
                                                       : std::static_pointer_cast<plat::View>(m_FieldToolbar);
        main->addSubview(edit);
    }
    m_InputView->becomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (m_InputView != nullptr)
        m_InputView->resignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->removeFromSuperview();
        m_EditView->setHidden(true);
    }
}

void KeyboardDelegate::systemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_EditView != nullptr && m_InputView != nullptr && m_InputView->isFirstResponder();
    if (m_EditView != nullptr)
        m_EditView->setHidden(true);
    m_Area = plat::Rect{};
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    m_InputHidden = hide && HidesInputForType(m_KeyboardType);
}

void KeyboardDelegate::updateInputHidden()
{
    if (s_HideInputChanged)
    {
        shouldHideInput(s_HideInputRequested);
        s_HideInputChanged = false;
    }
    m_TextField->traits().returnKeyType = m_InputHidden ? 9 : 0;
    if (m_EditView != nullptr)
        m_EditView->setHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->setHidden(m_InputHidden);
}

void KeyboardDelegate::positionInput(const plat::Rect& k, double x, double y)
{
    if (m_Multiline)
    {
        const double height = plat::Device::screenDensity() > 300.0f ? 75 : 100;
        m_TextView->setFrame(plat::Rect{0, y - height, k.width, height});
    }
    else
    {
        m_FieldToolbar->setFrame(plat::Rect{0, y - 40, k.width, 40});
        // Room for Done and Cancel beside the field.
        const plat::Rect field = m_TextField->frame();
        m_TextField->setFrame(plat::Rect{field.x, field.y, k.width - 154, field.height});
    }
    m_Area = plat::Rect{x, y, k.width, k.height};
    updateInputHidden();
}

plat::Rect KeyboardDelegate::queryArea() const
{
    if (m_EditView == nullptr || m_EditView->isHidden())
        return m_Area;
    const plat::Rect edit = m_EditView->frame();
    if (m_Area.width <= 0 && m_Area.height <= 0)
        return edit;
    const double left = std::min(m_Area.x, edit.x);
    const double top = std::min(m_Area.y, edit.y);
    const double right = std::max(m_Area.x + m_Area.width, edit.x + edit.width);
    const double bottom = std::max(m_Area.y + m_Area.height, edit.y + edit.height);
    return plat::Rect{left, top, right - left, bottom - top};
}

std::string KeyboardDelegate::getText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView->text() : m_TextField->text();
}

void KeyboardDelegate::setText(const std::string& text)
{
    plat::TextControl& control = m_Multiline ? static_cast<plat::TextControl&>(*m_TextView) : *m_TextField;
    control.setText(text);
}

// ---- Actions and delegate answers --------------------------------------------------------------------------

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    m_Canceled = true;
    hide();
}

bool KeyboardDelegate::textFieldShouldReturn()
{
    hide();
    return true;
}

bool KeyboardDelegate::textViewShouldBeginEditing()
{
    m_TextView->setInputAccessoryView(m_ViewToolbar);
    return true;
}

bool KeyboardDelegate::shouldChangeText(const std::string& replacement)
{
    return !ContainsEmoji(replacement);
}

void KeyboardDelegate::keyboardDidShow(const plat::Notification& notification)
{
    plat::Rect frame;
    if (m_InputView == nullptr || !FrameOf(notification, frame))
        return;
    positionInput(frame, frame.x, frame.y);
    m_Active = true;
}

void KeyboardDelegate::keyboardWillHide(const plat::Notification&)
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidChangeFrame(const plat::Notification& notification)
{
    plat::Rect frame;
    if (!FrameOf(notification, frame))
        return;
    m_Active = true;
    if (frame.y >= MainViewSize().height)
        systemHideKeyboard();
    else if (m_InputView != nullptr)
        positionInput(frame, frame.x, frame.y);
}

// ---- The engine's calls --------------------------------------------------------------------------------------

void ShellKeyboardSetParams(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const char* text, const char* placeholder)
{
    KeyboardShowParam param{text,          placeholder != nullptr ? placeholder : "",
                            keyboardType,  autocorrection ? 0 : 1,
                            alert ? 1 : 0, multiline,
                            secure};
    KeyboardDelegate::Instance().setKeyboardParams(param);
}

void ShellKeyboardShow()
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().hide();
}

void ShellKeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance().setText(text != nullptr ? text : "");
}

const char* ShellKeyboardGetText()
{
    static std::string s_Text;
    s_Text = KeyboardDelegate::Instance().getText();
    return s_Text.c_str();
}

bool ShellKeyboardIsActive()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active();
}

bool ShellKeyboardIsDone()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().done();
}

bool ShellKeyboardWasCanceled()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().canceled();
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    s_HideInputRequested = hidden;
    s_HideInputChanged = true;
    if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
        KeyboardDelegate::Instance().updateInputHidden();
}

bool ShellKeyboardIsInputHidden()
{
    return s_HideInputRequested;
}

void ShellKeyboardGetArea(float* x, float* y, float* width, float* height)
{
    plat::Rect area;
    if (KeyboardDelegate::Exists())
        area = KeyboardDelegate::Instance().queryArea();
    // Points to the main display's surface pixels.
    double sx = plat::Screen::mainScreen()->scale();
    double sy = sx;
    if (const plat::View* view = MainView())
    {
        const plat::Size pixels = view->layer().pixelSize();
        const plat::Rect bounds = view->bounds();
        if (bounds.width > 0 && bounds.height > 0)
        {
            sx = pixels.width / bounds.width;
            sy = pixels.height / bounds.height;
        }
    }
    if (x != nullptr)
        *x = 0.0f;
    if (y != nullptr)
        *y = static_cast<float>(area.y * sy);
    if (width != nullptr)
        *width = static_cast<float>(area.width * sx);
    if (height != nullptr)
        *height = static_cast<float>(area.height * sy);
}
