#pragma once
// ScriptingCall: one call from native into script code, made on the caller's stack. A managed
// exception never unwinds into native code: it comes back through the out argument and, unless
// switched off, is logged against the instance identifier of the object the call was made for.
//
//     ScriptingCall call(behaviourObject, method);
//     call.instanceID = behaviour->GetInstanceID();
//     call.Arguments().AddFloat(deltaTime);
//     ScriptingExceptionPtr exception = nullptr;
//     ScriptingObjectPtr result = call.Invoke(&exception, false);   // null when it threw
//
// The calling thread must be attached to the script runtime.

#include <cstdint>

#include "Runtime/Scripting/ScriptingCallArgs.h"

class ScriptingCall
{
public:
    explicit ScriptingCall(ScriptingMethodPtr method); // a static method
    ScriptingCall(ScriptingObjectPtr target, ScriptingMethodPtr method);
    ScriptingCall(const ScriptingCall&) = delete;
    ScriptingCall& operator=(const ScriptingCall&) = delete;

    // A method of a value-type instance, given by the address of the unboxed value.
    static ScriptingCall ScriptingCallForObjectMethod(void* value, ScriptingMethodPtr method);
    // The method of that name (any parameter count) in the object's class; the object is the target.
    static ScriptingCall ScriptingCallByMethodName(ScriptingObjectPtr object, const char* methodName);
    // A static method by assembly, namespace, class and method name; null method (no log) on a miss.
    static ScriptingCall ScriptingCallByNames(const char* assembly, const char* nameSpace, const char* className,
                                              const char* methodName);
    static ScriptingCall ScriptingCallByClassAndName(ScriptingClassPtr klass, const char* methodName);

    ScriptingCallArgs& Arguments() { return m_Arguments; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }

    // Clears *exception, calls, and returns the result (null for void or when it threw).
    // With `convert`, the arguments are boxed values the runtime converts to the parameter types.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convert);
    // Calls nothing and returns null when the argument count differs from the method's
    // parameter count (the exception is left untouched); else Invoke without conversion.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr);
    // False when it threw or returned nothing; else the boolean result.
    bool InvokeBool(ScriptingExceptionPtr* exception, bool convert);
    // 0 when it threw or returned nothing; else the integer result.
    int32_t InvokeInt(ScriptingExceptionPtr* exception, bool convert);
    // Cuts the arguments down to the method's parameter count; returns that count.
    int32_t LimitArgCount();

    ScriptingObjectPtr target; // null for a static method
    void* valueTarget;         // used when target is null
    int32_t instanceID;        // the native object the call is made for (exception log)
    uint8_t logException;      // 0 suppresses the exception log

private:
    ScriptingCall(ScriptingObjectPtr target, void* valueTarget, ScriptingMethodPtr method);

    ScriptingCallArgs m_Arguments;
    ScriptingMethodPtr m_Method;
};
