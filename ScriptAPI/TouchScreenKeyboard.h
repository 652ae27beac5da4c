#pragma once
// QuellinEngine.TouchScreenKeyboard: the system's on-screen keyboard, opened for a text field
// and read while it is up.
//
//     Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open("name"_s, TouchScreenKeyboardType::Default);
//     if (keyboard->get_done()) name = keyboard->get_text();
//
// A keyboard owns its native keyboard until it is finalised. Once that is gone, text reads ""
// and active, done and wasCanceled read false; setting text or active does nothing.
#include <cstdint>

#include "ScriptAPI/Rect.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// 0 is the system's default keyboard; other codes pass to the native keyboard as they are.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    NintendoNetworkAccount = 8,
    Social = 9,
    Search = 10,
};
SCRIPT_ENUM(TouchScreenKeyboardType, "QuellinEngine", Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad,
            PhonePad, NamePhonePad, EmailAddress, NintendoNetworkAccount, Social, Search);

// What the native keyboard's constructor takes, in this field order: the type code and four
// flags, 1 for true and 0 for false.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    SCRIPT_STRUCT(TouchScreenKeyboard_InternalConstructorHelperArguments);
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

class TouchScreenKeyboard : public System::Object
{
    SCRIPT_CLASS(TouchScreenKeyboard, System::Object);

public:
    // The defaults of Open's optional parameters as the API records them, in parameter order
    // (keyboardType, autocorrection, multiline, secure, alert, textPlaceholder). The script
    // runtime keeps no parameter annotations, so the record is this table.
    static constexpr const char* kOpenDefaultArgumentTexts[6] = {
        "TouchScreenKeyboardType.Default", "true", "false", "false", "false", "\"\""};

    void ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, Ref<System::String> textPlaceholder);

    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert,
                                         Ref<System::String> textPlaceholder);

    // True for the platform codes 8, 11, 23, 26, 30 and 31.
    static bool get_isSupported() { return IsSupportedOn(PlatformCode()); }
    static bool IsSupportedOn(int32_t platform);

    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
    static bool get_hideInput();
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    int32_t get_targetDisplay();
    void set_targetDisplay(int32_t value);
    static Rect get_area();
    static bool get_visible();

    // Destroy, then the base finaliser, also when Destroy raises.
    void Finalize() override;

private:
    static int32_t PlatformCode();
    void TouchScreenKeyboard_InternalConstructorHelper(
        TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, Ref<System::String> text,
        Ref<System::String> textPlaceholder);
    void Destroy();
    static void INTERNAL_get_area(Rect* value);

    void* m_Ptr;
};
} // namespace QuellinEngine
