#include "Runtime/Scripting/ScriptingCall.h"

#include <cstring>

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"

ScriptingCall::ScriptingCall(ScriptingObjectPtr target_, void* valueTarget_, ScriptingMethodPtr method)
    : target(target_), valueTarget(valueTarget_), instanceID(0), logException(1), m_Method(method)
{
}

ScriptingCall::ScriptingCall(ScriptingMethodPtr method) : ScriptingCall(nullptr, nullptr, method)
{
}

ScriptingCall::ScriptingCall(ScriptingObjectPtr target_, ScriptingMethodPtr method)
    : ScriptingCall(target_, nullptr, method)
{
}

ScriptingCall ScriptingCall::ScriptingCallForObjectMethod(void* value, ScriptingMethodPtr method)
{
    return ScriptingCall(nullptr, value, method);
}

ScriptingCall ScriptingCall::ScriptingCallByMethodName(ScriptingObjectPtr object, const char* methodName)
{
    ScriptingMethodPtr method =
        object ? ScriptingClassFindMethod(ScriptingObjectGetClass(object), methodName, -1) : nullptr;
    return ScriptingCall(object, nullptr, method);
}

ScriptingCall ScriptingCall::ScriptingCallByNames(const char* assembly, const char* nameSpace, const char* className,
                                                  const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, nameSpace, className);
    return ScriptingCall(nullptr, nullptr, klass ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr);
}

ScriptingCall ScriptingCall::ScriptingCallByClassAndName(ScriptingClassPtr klass, const char* methodName)
{
    return ScriptingCall(nullptr, nullptr, klass ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr);
}

ScriptingObjectPtr ScriptingCall::Invoke(ScriptingExceptionPtr* exception, bool convert)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception ? exception : &local;
    *out = nullptr;
    ScriptingObjectPtr callTarget = target ? target : reinterpret_cast<ScriptingObjectPtr>(valueTarget);
    ScriptingObjectPtr result =
        ScriptingInvokeMethod(m_Method, callTarget, m_Arguments.GetArguments(), m_Arguments.Count(), out, convert);
    if (*out == nullptr)
        return result;
    if (logException)
        LogScriptingException(*out, instanceID, nullptr);
    return nullptr;
}

ScriptingObjectPtr ScriptingCall::InvokeChecked(ScriptingExceptionPtr* exception)
{
    if (m_Method == nullptr || m_Arguments.Count() != int32_t(ScriptingMethodGetParamCount(m_Method)))
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    return Invoke(exception ? exception : &local, false);
}

bool ScriptingCall::InvokeBool(ScriptingExceptionPtr* exception, bool convert)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception ? exception : &local;
    ScriptingObjectPtr result = Invoke(out, convert);
    // A method without a result (or a null one) reads as false rather than through a null box.
    if (*out != nullptr || result == nullptr)
        return false;
    return *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ScriptingCall::InvokeInt(ScriptingExceptionPtr* exception, bool convert)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception ? exception : &local;
    ScriptingObjectPtr result = Invoke(out, convert);
    if (*out != nullptr || result == nullptr)
        return 0;
    int32_t value;
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    return value;
}

int32_t ScriptingCall::LimitArgCount()
{
    const int32_t parameters = m_Method ? int32_t(ScriptingMethodGetParamCount(m_Method)) : 0;
    m_Arguments.SetCount(parameters);
    return parameters;
}
