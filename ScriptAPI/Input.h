#pragma once
// QuellinEngine.Input: this frame's input state of the native input manager (keys, virtual
// axes and buttons, the mouse, touches, typed text and input-method composition).
//
//     if (Input::GetKeyDown(KeyCode::Space)) Fire();        // only in the frame the key went down
//     turret += Input::GetAxis("Horizontal"_s) * speed * Time::get_deltaTime();
//     for (const Touch& touch : *Input::get_touches()) ...
//
// Key codes outside 0-569, unknown key names, mouse buttons outside 0-6 and touch indices outside
// the touch count raise ArgumentException; unknown axis names read 0 and unknown buttons false.
#include <cstdint>

#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Touch.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// Input-method composition: Auto leaves it to the input manager (its default), On turns
// composition on (text fields that take other scripts' input), Off turns it off.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};
SCRIPT_ENUM(IMECompositionMode, "QuellinEngine", Auto, On, Off);

class Input : public System::Object
{
    SCRIPT_CLASS(Input, System::Object);

public:
    static bool GetKey(Ref<System::String> name) { return GetKeyString(name); }
    // Inline, so that a query costs one load of the resolved native function at its call site.
    static bool GetKey(KeyCode key)
    {
        static GetKeyIntFunction* const function = ResolveGetKeyInt();
        return function(int32_t(key));
    }
    static bool GetKeyDown(Ref<System::String> name) { return GetKeyDownString(name); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(int32_t(key)); }
    static bool GetKeyUp(KeyCode key) { return GetKeyUpInt(int32_t(key)); }
    static float GetAxis(Ref<System::String> axisName)
    {
        static GetAxisFunction* const function = ResolveGetAxis();
        return function(axisName.get());
    }
    static float GetAxisRaw(Ref<System::String> axisName);
    static bool GetButton(Ref<System::String> buttonName);
    static bool GetButtonDown(Ref<System::String> buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);

    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static Ref<System::String> get_inputString();

    static int32_t get_touchCount();
    static bool get_touchSupported();
    static Touch GetTouch(int32_t index);
    // touchCount read once, then GetTouch of every index in order.
    static Ref<scriptrt::Array<Touch>> get_touches();

    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode value);
    static Ref<System::String> get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);

private:
    using GetKeyIntFunction = bool(int32_t);
    using GetAxisFunction = float(System::String*);
    // The native functions of the inline queries (a miss raises MissingMethodException; the next
    // query tries again).
    static GetKeyIntFunction* ResolveGetKeyInt();
    static GetAxisFunction* ResolveGetAxis();
    static bool GetKeyString(Ref<System::String> name);
    static bool GetKeyUpInt(int32_t key);
    static bool GetKeyDownInt(int32_t key);
    static bool GetKeyDownString(Ref<System::String> name);
    static void INTERNAL_CALL_GetTouch(int32_t index, Touch* value);
    static void INTERNAL_get_mousePosition(Vector3* value);
    static void INTERNAL_get_mouseScrollDelta(Vector2* value);
    static void INTERNAL_get_compositionCursorPos(Vector2* value);
    static void INTERNAL_set_compositionCursorPos(Vector2* value);
};
} // namespace QuellinEngine
