#include "ScriptAPI/TouchScreenKeyboard.h"

#include "ScriptAPI/Application.h"
#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void TouchScreenKeyboard::ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, Ref<System::String> text,
    Ref<System::String> textPlaceholder)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                 "QuellinEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
                 void(TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments*, System::String*,
                      System::String*))
    (this, arguments, text.get(), textPlaceholder.get());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text)
{
    return Open(text, TouchScreenKeyboardType::Default, true, false, false, false, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType)
{
    return Open(text, keyboardType, true, false, false, false, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection)
{
    return Open(text, keyboardType, autocorrection, false, false, false, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure, bool alert)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, alert, System::String::Empty());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   Ref<System::String> textPlaceholder)
{
    return scriptrt::Make<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert,
                                               textPlaceholder);
}

int32_t TouchScreenKeyboard::PlatformCode()
{
    return Application::get_platform();
}

bool TouchScreenKeyboard::IsSupportedOn(int32_t platform)
{
    switch (platform)
    {
        // Platforms with a software keyboard that the system shows itself.
        case 18:
        case 19:
        case 20: return false;
        case 8:
        case 11:
        case 23:
        case 26:
        case 30:
        case 31: return true;
        default: return false;
    }
}

Ref<System::String> TouchScreenKeyboard::get_text()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_text()", System::String * (TouchScreenKeyboard*))(this));
}

void TouchScreenKeyboard::set_text(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::set_text(System.String)",
                 void(TouchScreenKeyboard*, System::String*))
    (this, value.get());
}

bool TouchScreenKeyboard::get_hideInput()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_hideInput()", bool())();
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void(bool))(value);
}

bool TouchScreenKeyboard::get_active()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_active()", bool(TouchScreenKeyboard*))(this);
}

void TouchScreenKeyboard::set_active(bool value)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::set_active(System.Boolean)", void(TouchScreenKeyboard*, bool))
    (this, value);
}

bool TouchScreenKeyboard::get_done()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_done()", bool(TouchScreenKeyboard*))(this);
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_wasCanceled()", bool(TouchScreenKeyboard*))(this);
}

int32_t TouchScreenKeyboard::get_targetDisplay()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_targetDisplay()", int32_t(TouchScreenKeyboard*))(this);
}

void TouchScreenKeyboard::set_targetDisplay(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::set_targetDisplay(System.Int32)",
                 void(TouchScreenKeyboard*, int32_t))
    (this, value);
}

void TouchScreenKeyboard::INTERNAL_get_area(Rect* value)
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::INTERNAL_get_area(QuellinEngine.Rect&)", void(Rect*))(value);
}

Rect TouchScreenKeyboard::get_area()
{
    Rect value;
    INTERNAL_get_area(&value);
    return value;
}

bool TouchScreenKeyboard::get_visible()
{
    return SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::get_visible()", bool())();
}

void TouchScreenKeyboard::Destroy()
{
    SCRIPT_ICALL("QuellinEngine.TouchScreenKeyboard::Destroy()", void(TouchScreenKeyboard*))(this);
}

void TouchScreenKeyboard::Finalize()
{
    BaseFinalizer base{this};
    Destroy();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, "QuellinEngine",
               SCRIPT_FIELD(keyboardType), SCRIPT_FIELD(autocorrection), SCRIPT_FIELD(multiline), SCRIPT_FIELD(secure),
               SCRIPT_FIELD(alert));
SCRIPT_REFLECT(QuellinEngine::TouchScreenKeyboard, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_METHOD_SIG(Open,
                                 scriptrt::Ref<QuellinEngine::TouchScreenKeyboard>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(Open, scriptrt::Ref<QuellinEngine::TouchScreenKeyboard>(
                                           scriptrt::Ref<System::String>, QuellinEngine::TouchScreenKeyboardType, bool,
                                           bool, bool, bool, scriptrt::Ref<System::String>)),
               SCRIPT_PROPERTY(isSupported), SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(hideInput), SCRIPT_PROPERTY(active),
               SCRIPT_PROPERTY(done), SCRIPT_PROPERTY(wasCanceled), SCRIPT_PROPERTY(targetDisplay),
               SCRIPT_PROPERTY(area), SCRIPT_PROPERTY(visible), SCRIPT_PRIVATE_METHOD(Destroy), SCRIPT_FINALIZER());
