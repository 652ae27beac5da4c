#include "Runtime/Player/InputBindings.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
const int32_t kLastKeyCode = kKeyCodeCount - 1;
const int32_t kMouseButtonCount = 7;

// A name argument as zero-terminated UTF-8. Names of keys and axes are short: they are
// converted on the stack, longer ones on the heap. A name holding a zero character cannot be
// any key's or axis's name, however its text before the zero reads.
class NameArgument
{
public:
    explicit NameArgument(ScriptingStringPtr string)
    {
        ScriptingStringPtr slot = string;
        const int32_t count = ScriptingStringLength(&slot);
        const char16_t* units = ScriptingStringChars(&slot);
        if (count <= 0)
            return;
        if (count <= kInlineUnits)
        {
            // Key and axis names are ASCII: copied unit for unit, the encoder only for the rest.
            int32_t i = 0;
            for (; i < count && units[i] < 0x80; ++i)
            {
                m_Inline[i] = static_cast<char>(units[i]);
                m_HasZero |= units[i] == 0;
            }
            int32_t length = i;
            if (i < count)
            {
                int32_t rest = 0;
                ConvertUTF16ToUTF8(units + i, count - i, m_Inline + i, static_cast<int32_t>(sizeof(m_Inline)) - 1 - i,
                                   &rest);
                m_HasZero |= std::memchr(m_Inline + i, '\0', static_cast<size_t>(rest)) != nullptr;
                length += rest;
            }
            m_Inline[length] = '\0';
            m_Text = m_Inline;
            return;
        }
        int32_t length = 0;
        m_Heap.resize(static_cast<size_t>(count) * 3);
        ConvertUTF16ToUTF8(units, count, m_Heap.data(), static_cast<int32_t>(m_Heap.size()), &length);
        m_Heap.resize(static_cast<size_t>(length));
        m_Text = m_Heap.c_str();
        m_HasZero = std::memchr(m_Text, '\0', static_cast<size_t>(length)) != nullptr;
    }
    const char* Text() const { return m_Text; }
    // False for a name with a zero character in it: no key or axis has such a name.
    bool CanMatch() const { return !m_HasZero; }

private:
    static constexpr int32_t kInlineUnits = 64;
    char m_Inline[kInlineUnits * 3 + 1];
    std::string m_Heap;
    const char* m_Text = "";
    bool m_HasZero = false;
};

void CheckKeyCode(int32_t code)
{
    if (code < 0 || code > kLastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
}

int32_t KeyCodeOfName(ScriptingStringPtr name)
{
    const NameArgument text(name);
    const int32_t code = text.CanMatch() ? StringToKey(text.Text()) : kKeyCodeNone;
    if (code == kKeyCodeNone)
        RaiseArgumentException("Input Key named: %s is unknown", text.Text());
    return code;
}

void CheckMouseButton(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
}

bool Input_GetKeyInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKey(code);
}

bool Input_GetKeyString(ScriptingStringPtr name)
{
    const int32_t code = KeyCodeOfName(name);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKey(code);
}

bool Input_GetKeyUpInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyUp(code);
}

bool Input_GetKeyDownInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    const int32_t code = KeyCodeOfName(name);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

float Input_GetAxis(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return 0.0f;
    const NameArgument text(name);
    return text.CanMatch() ? input->GetAxis(text.Text()) : 0.0f;
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return 0.0f;
    const NameArgument text(name);
    return text.CanMatch() ? input->GetAxisRaw(text.Text()) : 0.0f;
}

bool Input_GetButton(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return false;
    const NameArgument text(name);
    return text.CanMatch() && input->GetButton(text.Text());
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return false;
    const NameArgument text(name);
    return text.CanMatch() && input->GetButtonDown(text.Text());
}

bool Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButton(button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButtonDown(button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButtonUp(button);
}

void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    const InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *out = Vector3f(position.x, position.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta(Vector2f* out)
{
    const InputManager* input = GetInputManager();
    *out = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

bool Input_get_mousePresent()
{
    return false;
}

ScriptingStringPtr Input_get_inputString()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return ScriptingStringNew("");
    const EngineString& text = input->GetInputString();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

bool Input_get_touchSupported()
{
    return true;
}

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return ScriptingStringNew("");
    const EngineString& text = input->GetCompositionString();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    const InputManager* input = GetInputManager();
    *out = input != nullptr ? input->GetCompositionCursorPosition() : Vector2f(0.0f, 0.0f);
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPosition(*position);
}
} // namespace

void RegisterInputInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Input::GetKeyInt", &Input_GetKeyInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyString", &Input_GetKeyString);
    RegisterInternalCall("QuellinEngine.Input::GetKeyUpInt", &Input_GetKeyUpInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyDownInt", &Input_GetKeyDownInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyDownString", &Input_GetKeyDownString);
    RegisterInternalCall("QuellinEngine.Input::GetAxis", &Input_GetAxis);
    RegisterInternalCall("QuellinEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("QuellinEngine.Input::GetButton", &Input_GetButton);
    RegisterInternalCall("QuellinEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_INTERNAL_get_mouseScrollDelta);
    RegisterInternalCall("QuellinEngine.Input::get_mousePresent", &Input_get_mousePresent);
    RegisterInternalCall("QuellinEngine.Input::get_inputString", &Input_get_inputString);
    RegisterInternalCall("QuellinEngine.Input::get_touchSupported", &Input_get_touchSupported);
    RegisterInternalCall("QuellinEngine.Input::get_imeCompositionMode", &Input_get_imeCompositionMode);
    RegisterInternalCall("QuellinEngine.Input::set_imeCompositionMode", &Input_set_imeCompositionMode);
    RegisterInternalCall("QuellinEngine.Input::get_compositionString", &Input_get_compositionString);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_compositionCursorPos",
                         &Input_INTERNAL_get_compositionCursorPos);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_set_compositionCursorPos",
                         &Input_INTERNAL_set_compositionCursorPos);
}
