#include "Kits/SystemShell/UIKit/TextInput.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "Kits/SystemShell/Foundation/Utf8.h"

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/Screen.h"

namespace plat
{
namespace
{
bool IsAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

Value FrameInfo(const Rect& frame)
{
    Value::Dictionary entries;
    entries[kKeyboardFrameEndUserInfoKey] =
        Value::array({Value::numberWithDouble(frame.x), Value::numberWithDouble(frame.y),
                      Value::numberWithDouble(frame.width), Value::numberWithDouble(frame.height)});
    return Value::dictionary(std::move(entries));
}
} // namespace

std::vector<std::u16string> ComposedCharacterSequences(const std::string& utf8)
{
    std::vector<std::u16string> sequences;
    if (!IsValidUtf8(utf8))
        return sequences;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return sequences;
    breaks->setText(text);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        sequences.emplace_back(reinterpret_cast<const char16_t*>(text.getBuffer()) + start,
                               static_cast<size_t>(end - start));
    return sequences;
}

std::string Capitalize(const std::string& before, const std::string& typed, int64_t mode)
{
    if (mode == 0)
        return typed;
    std::string out;
    out.reserve(typed.size());
    // What precedes each character: the text so far, then what was typed before it.
    auto previous = [&](size_t back) -> char {
        const size_t total = before.size() + out.size();
        if (back > total)
            return '\0';
        const size_t at = total - back;
        return at < before.size() ? before[at] : out[at - before.size()];
    };
    for (char c : typed)
    {
        bool upper = false;
        if (IsAsciiLower(c))
        {
            if (mode == 3)
                upper = true;
            else
            {
                // Skip the blanks before the letter; what comes before them decides.
                size_t back = 1;
                bool sawBlank = false;
                char p = previous(back);
                while (p == ' ' || p == '\n' || p == '\t')
                {
                    sawBlank = true;
                    p = previous(++back);
                }
                if (p == '\0')
                    upper = true; // the text's first letter
                else if (mode == 1)
                    upper = sawBlank;
                else if (mode == 2)
                    upper = sawBlank && (p == '.' || p == '!' || p == '?');
            }
        }
        out.push_back(upper ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

// ---- Controls -----------------------------------------------------------------------------------------

bool TextControl::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (shouldBeginEditing && !shouldBeginEditing())
        return false;
    SystemKeyboard::shared().take(this);
    return true;
}

bool TextControl::resignFirstResponder()
{
    if (!isFirstResponder())
        return false;
    SystemKeyboard::shared().release(this);
    return true;
}

bool TextControl::isFirstResponder() const
{
    return SystemKeyboard::shared().firstResponder() == this;
}

bool TextControl::replaceSelection(const std::string& replacement)
{
    const bool all = m_AllSelected;
    m_AllSelected = false;
    if (shouldChange && !shouldChange(replacement))
        return false;
    m_Text = all ? replacement : m_Text + replacement;
    return true;
}

bool Toolbar::tapSystemItem(int32_t systemItem)
{
    for (const BarButtonItem& item : m_Items)
        if (item.systemItem == systemItem)
        {
            if (item.action)
                item.action();
            return true;
        }
    return false;
}

// ---- Keyboard -------------------------------------------------------------------------------------------

SystemKeyboard& SystemKeyboard::shared()
{
    static SystemKeyboard s_Keyboard;
    return s_Keyboard;
}

double SystemKeyboard::heightFor(bool pad, bool landscape)
{
    if (pad)
        return landscape ? 352 : 264;
    return landscape ? 162 : 216;
}

Rect SystemKeyboard::computeFrame() const
{
    const Rect screen = Screen::mainScreen()->bounds();
    const double height = heightFor(Device::isIPadGeneration(Device::generation()), screen.width > screen.height);
    return Rect{0, screen.height - height, screen.width, height};
}

void SystemKeyboard::take(TextControl* control)
{
    TextControl* previous = m_FirstResponder;
    m_FirstResponder = control;
    if (previous != nullptr && m_Shown)
        return; // already up: it goes on editing the new control
    const uint64_t generation = ++m_ShowGeneration;
    RunLoop::main().performAfterDelay(0, [this, generation] {
        if (generation == m_ShowGeneration && m_FirstResponder != nullptr && !m_Rotating)
            show();
    });
}

void SystemKeyboard::release(TextControl* control)
{
    if (m_FirstResponder != control)
        return;
    m_FirstResponder = nullptr;
    ++m_ShowGeneration;
    if (m_Shown)
        hideNow();
}

void SystemKeyboard::show()
{
    m_Frame = computeFrame();
    m_Shown = true;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const Value info = FrameInfo(m_Frame);
    center.post(kKeyboardDidShowNotification, nullptr, info);
    center.post(kKeyboardDidChangeFrameNotification, nullptr, info);
}

void SystemKeyboard::hideNow()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const Rect screen = Screen::mainScreen()->bounds();
    // Off screen: the frame's top at the screen's bottom.
    const Value info = FrameInfo(Rect{0, screen.height, m_Frame.width, m_Frame.height});
    center.post(kKeyboardWillHideNotification, nullptr, info);
    m_Shown = false;
    center.post(kKeyboardDidHideNotification, nullptr, info);
}

bool SystemKeyboard::typeText(const std::string& text)
{
    if (m_FirstResponder == nullptr)
        return false;
    const std::string& before = m_FirstResponder->text();
    return m_FirstResponder->replaceSelection(
        Capitalize(before, text, m_FirstResponder->traits().autocapitalizationType));
}

bool SystemKeyboard::paste(const std::string& text)
{
    return m_FirstResponder != nullptr && m_FirstResponder->replaceSelection(text);
}

void SystemKeyboard::pressReturn()
{
    if (m_FirstResponder == nullptr)
        return;
    if (auto* field = dynamic_cast<TextField*>(m_FirstResponder))
    {
        if (field->shouldReturn)
            field->shouldReturn();
        return;
    }
    m_FirstResponder->replaceSelection("\n");
}

void SystemKeyboard::interfaceWillRotate()
{
    m_Rotating = true;
    if (m_Shown)
        hideNow();
}

void SystemKeyboard::interfaceDidRotate()
{
    m_Rotating = false;
    if (m_FirstResponder == nullptr)
        return;
    const uint64_t generation = ++m_ShowGeneration;
    RunLoop::main().performAfterDelay(0, [this, generation] {
        if (generation == m_ShowGeneration && m_FirstResponder != nullptr && !m_Rotating)
            show();
    });
}

void SystemKeyboard::reset()
{
    m_FirstResponder = nullptr;
    m_Shown = false;
    m_Rotating = false;
    m_Frame = Rect{};
    ++m_ShowGeneration;
}
} // namespace plat
