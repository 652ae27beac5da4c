#include "ScriptAPI/Input.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Input::GetKeyIntFunction* Input::ResolveGetKeyInt()
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetKeyInt(System.Int32)", GetKeyIntFunction);
}

bool Input::GetKeyString(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetKeyString(System.String)", bool(System::String*))(name.get());
}

bool Input::GetKeyUpInt(int32_t key)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetKeyUpInt(System.Int32)", bool(int32_t))(key);
}

bool Input::GetKeyDownInt(int32_t key)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetKeyDownInt(System.Int32)", bool(int32_t))(key);
}

bool Input::GetKeyDownString(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetKeyDownString(System.String)", bool(System::String*))(name.get());
}

Input::GetAxisFunction* Input::ResolveGetAxis()
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetAxis(System.String)", GetAxisFunction);
}

float Input::GetAxisRaw(Ref<System::String> axisName)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetAxisRaw(System.String)", float(System::String*))(axisName.get());
}

bool Input::GetButton(Ref<System::String> buttonName)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetButton(System.String)", bool(System::String*))(buttonName.get());
}

bool Input::GetButtonDown(Ref<System::String> buttonName)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetButtonDown(System.String)", bool(System::String*))(buttonName.get());
}

bool Input::GetMouseButton(int32_t button)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetMouseButton(System.Int32)", bool(int32_t))(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetMouseButtonDown(System.Int32)", bool(int32_t))(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return SCRIPT_ICALL("QuellinEngine.Input::GetMouseButtonUp(System.Int32)", bool(int32_t))(button);
}

void Input::INTERNAL_get_mousePosition(Vector3* value)
{
    SCRIPT_ICALL("QuellinEngine.Input::INTERNAL_get_mousePosition(QuellinEngine.Vector3&)", void(Vector3*))(value);
}

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    INTERNAL_get_mousePosition(&value);
    return value;
}

void Input::INTERNAL_get_mouseScrollDelta(Vector2* value)
{
    SCRIPT_ICALL("QuellinEngine.Input::INTERNAL_get_mouseScrollDelta(QuellinEngine.Vector2&)", void(Vector2*))(value);
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value;
    INTERNAL_get_mouseScrollDelta(&value);
    return value;
}

bool Input::get_mousePresent()
{
    return SCRIPT_ICALL("QuellinEngine.Input::get_mousePresent()", bool())();
}

Ref<System::String> Input::get_inputString()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Input::get_inputString()", System::String * ())());
}

int32_t Input::get_touchCount()
{
    return SCRIPT_ICALL("QuellinEngine.Input::get_touchCount()", int32_t())();
}

bool Input::get_touchSupported()
{
    return SCRIPT_ICALL("QuellinEngine.Input::get_touchSupported()", bool())();
}

void Input::INTERNAL_CALL_GetTouch(int32_t index, Touch* value)
{
    SCRIPT_ICALL("QuellinEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,QuellinEngine.Touch&)",
                 void(int32_t, Touch*))
    (index, value);
}

Touch Input::GetTouch(int32_t index)
{
    Touch touch{};
    INTERNAL_CALL_GetTouch(index, &touch);
    return touch;
}

Ref<scriptrt::Array<Touch>> Input::get_touches()
{
    const int32_t count = get_touchCount();
    Ref<scriptrt::Array<Touch>> touches = scriptrt::Array<Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

IMECompositionMode Input::get_imeCompositionMode()
{
    return IMECompositionMode(SCRIPT_ICALL("QuellinEngine.Input::get_imeCompositionMode()", int32_t())());
}

void Input::set_imeCompositionMode(IMECompositionMode value)
{
    SCRIPT_ICALL("QuellinEngine.Input::set_imeCompositionMode(QuellinEngine.IMECompositionMode)", void(int32_t))
    (int32_t(value));
}

Ref<System::String> Input::get_compositionString()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Input::get_compositionString()", System::String * ())());
}

void Input::INTERNAL_get_compositionCursorPos(Vector2* value)
{
    SCRIPT_ICALL("QuellinEngine.Input::INTERNAL_get_compositionCursorPos(QuellinEngine.Vector2&)", void(Vector2*))
    (value);
}

void Input::INTERNAL_set_compositionCursorPos(Vector2* value)
{
    SCRIPT_ICALL("QuellinEngine.Input::INTERNAL_set_compositionCursorPos(QuellinEngine.Vector2&)", void(Vector2*))
    (value);
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 value;
    INTERNAL_get_compositionCursorPos(&value);
    return value;
}

void Input::set_compositionCursorPos(Vector2 value)
{
    INTERNAL_set_compositionCursorPos(&value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Input, "QuellinEngine", SCRIPT_METHOD_SIG(GetKey, bool(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetKey, bool(QuellinEngine::KeyCode)),
               SCRIPT_METHOD_SIG(GetKeyDown, bool(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetKeyDown, bool(QuellinEngine::KeyCode)), SCRIPT_METHOD(GetKeyUp),
               SCRIPT_METHOD(GetAxis), SCRIPT_METHOD(GetAxisRaw), SCRIPT_METHOD(GetButton),
               SCRIPT_METHOD(GetButtonDown), SCRIPT_METHOD(GetMouseButton), SCRIPT_METHOD(GetMouseButtonDown),
               SCRIPT_METHOD(GetMouseButtonUp), SCRIPT_PROPERTY(mousePosition), SCRIPT_PROPERTY(mouseScrollDelta),
               SCRIPT_PROPERTY(mousePresent), SCRIPT_PROPERTY(inputString), SCRIPT_PROPERTY(touchCount),
               SCRIPT_PROPERTY(touchSupported), SCRIPT_METHOD(GetTouch), SCRIPT_PROPERTY(touches),
               SCRIPT_PROPERTY(imeCompositionMode), SCRIPT_PROPERTY(compositionString),
               SCRIPT_PROPERTY(compositionCursorPos));
