#include "Runtime/Player/TouchScreenKeyboard.h"

#include <string>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
bool s_ShowPending = false;
KeyboardShellLink s_Shell;
} // namespace

void SetKeyboardShellLink(const KeyboardShellLink& link)
{
    s_Shell = link;
}

TouchScreenKeyboard::TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType)
    , m_Autocorrection(autocorrection)
    , m_Multiline(multiline)
    , m_Secure(secure)
    , m_Alert(alert)
    , m_Placeholder(placeholder != nullptr ? placeholder : "")
{
    if (s_Shell.setParams != nullptr)
        s_Shell.setParams(keyboardType, autocorrection, multiline, secure, alert, text, m_Placeholder.c_str());
    s_ShowPending = true;
}

EngineString TouchScreenKeyboard::GetText() const
{
    const char* text = s_Shell.getText != nullptr ? s_Shell.getText() : nullptr;
    return EngineString(text != nullptr ? text : "");
}

void TouchScreenKeyboard::SetText(const char* text)
{
    if (s_Shell.setText != nullptr)
        s_Shell.setText(text != nullptr ? text : "");
}

void TouchScreenKeyboard::SetActive(bool active)
{
    void (*call)() = active ? s_Shell.show : s_Shell.hide;
    if (call != nullptr)
        call();
}

bool TouchScreenKeyboard::GetActive() const
{
    return s_Shell.isActive != nullptr && s_Shell.isActive();
}

bool TouchScreenKeyboard::GetDone() const
{
    return s_Shell.isDone != nullptr && s_Shell.isDone();
}

bool TouchScreenKeyboard::GetWasCanceled() const
{
    return s_Shell.wasCanceled != nullptr && s_Shell.wasCanceled();
}

bool TouchScreenKeyboard::GetHideInput()
{
    return s_Shell.isInputHidden != nullptr && s_Shell.isInputHidden();
}

void TouchScreenKeyboard::SetHideInput(bool hidden)
{
    if (s_Shell.setInputHidden != nullptr)
        s_Shell.setInputHidden(hidden);
}

Rectf TouchScreenKeyboard::GetArea()
{
    float x = 0, y = 0, width = 0, height = 0;
    if (s_Shell.getArea != nullptr)
        s_Shell.getArea(&x, &y, &width, &height);
    return Rectf{x, y, width, height};
}

bool TouchScreenKeyboard::GetVisible()
{
    return s_Shell.isActive != nullptr && s_Shell.isActive();
}

void TouchScreenKeyboard::HideKeyboard()
{
    s_ShowPending = false;
    if (s_Shell.hide != nullptr)
        s_Shell.hide();
}

bool TouchScreenKeyboard::IsShowPending()
{
    return s_ShowPending;
}

// The shell's tick, before the frame: the request made since the last tick comes up.
void QuellinUpdateKeyboard()
{
    if (!s_ShowPending)
        return;
    s_ShowPending = false;
    if (s_Shell.show != nullptr)
        s_Shell.show();
}

// ---- QuellinEngine.TouchScreenKeyboard --------------------------------------------------------------

namespace
{
// The record the script passes to the constructor: the type and four flags, non-zero for true.
struct ConstructorArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

TouchScreenKeyboard* KeyboardOf(ScriptingObjectPtr self)
{
    return static_cast<TouchScreenKeyboard*>(ScriptingObjectGetRecordPtr(self));
}

void TouchScreenKeyboard_Construct(ScriptingObjectPtr self, const ConstructorArguments* arguments,
                                   ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    const EngineString opening = ScriptingStringArgument(text);
    const EngineString grey = ScriptingStringArgument(placeholder);
    auto* keyboard = new TouchScreenKeyboard(opening.c_str(), static_cast<int32_t>(arguments->keyboardType),
                                             arguments->autocorrection != 0, arguments->multiline != 0,
                                             arguments->secure != 0, arguments->alert != 0, grey.c_str());
    delete KeyboardOf(self);
    ScriptingObjectSetRecordPtr(self, keyboard);
}

void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    if (TouchScreenKeyboard* keyboard = KeyboardOf(self))
    {
        ScriptingObjectSetRecordPtr(self, nullptr);
        delete keyboard;
    }
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return ScriptingStringNew("");
    const EngineString text = keyboard->GetText();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (TouchScreenKeyboard* keyboard = KeyboardOf(self))
        keyboard->SetText(ScriptingStringArgument(text).c_str());
}

bool TouchScreenKeyboard_get_hideInput()
{
    return TouchScreenKeyboard::GetHideInput();
}

void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    TouchScreenKeyboard::SetHideInput(hidden);
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->GetActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    if (TouchScreenKeyboard* keyboard = KeyboardOf(self))
        keyboard->SetActive(active);
}

bool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->GetDone();
}

bool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->GetWasCanceled();
}

int32_t TouchScreenKeyboard_get_targetDisplay(ScriptingObjectPtr)
{
    return 0;
}

void TouchScreenKeyboard_set_targetDisplay(ScriptingObjectPtr, int32_t)
{
}

void TouchScreenKeyboard_INTERNAL_get_area(Rectf* out)
{
    *out = TouchScreenKeyboard::GetArea();
}

bool TouchScreenKeyboard_get_visible()
{
    return TouchScreenKeyboard::GetVisible();
}
} // namespace

void RegisterTouchScreenKeyboardInternalCalls()
{
    const char* const k = "QuellinEngine.TouchScreenKeyboard::";
    auto name = [k](const char* method) { return std::string(k) + method; };
    RegisterInternalCall(name("TouchScreenKeyboard_InternalConstructorHelper").c_str(), &TouchScreenKeyboard_Construct);
    RegisterInternalCall(name("Destroy").c_str(), &TouchScreenKeyboard_Destroy);
    RegisterInternalCall(name("get_text").c_str(), &TouchScreenKeyboard_get_text);
    RegisterInternalCall(name("set_text").c_str(), &TouchScreenKeyboard_set_text);
    RegisterInternalCall(name("get_hideInput").c_str(), &TouchScreenKeyboard_get_hideInput);
    RegisterInternalCall(name("set_hideInput").c_str(), &TouchScreenKeyboard_set_hideInput);
    RegisterInternalCall(name("get_active").c_str(), &TouchScreenKeyboard_get_active);
    RegisterInternalCall(name("set_active").c_str(), &TouchScreenKeyboard_set_active);
    RegisterInternalCall(name("get_done").c_str(), &TouchScreenKeyboard_get_done);
    RegisterInternalCall(name("get_wasCanceled").c_str(), &TouchScreenKeyboard_get_wasCanceled);
    RegisterInternalCall(name("get_targetDisplay").c_str(), &TouchScreenKeyboard_get_targetDisplay);
    RegisterInternalCall(name("set_targetDisplay").c_str(), &TouchScreenKeyboard_set_targetDisplay);
    RegisterInternalCall(name("INTERNAL_get_area").c_str(), &TouchScreenKeyboard_INTERNAL_get_area);
    RegisterInternalCall(name("get_visible").c_str(), &TouchScreenKeyboard_get_visible);
}
