// Internal calls of QuellinEngine.CodeBehaviour (invokes by name, coroutines, the GUI-layout
// flag) and QuellinEngine.Coroutine (the handle's release).
#include <string>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
const char kStartRefused[] = "Coroutines can only be started from a CodeBehaviour";
const char kStopRefused[] = "Coroutines can only be stopped on a CodeBehaviour";

CodeBehaviour& BehaviourOrRaise(ScriptingObjectPtr self)
{
    Object& object = GetNativeOrRaise<Object>(self);
    CodeBehaviour* behaviour = AsCodeBehaviour(&object);
    if (behaviour == nullptr)
        RaiseNullReferenceException("%s", "");
    return *behaviour;
}

// The coroutine calls that take an enumerator or a handle accept script behaviours only.
CodeBehaviour& CheckedBehaviour(ScriptingObjectPtr self, const char* refusal)
{
    Object& object = GetNativeOrRaise<Object>(self);
    CodeBehaviour* behaviour = object.GetInstanceID() != 0 ? AsCodeBehaviour(&object) : nullptr;
    if (behaviour == nullptr)
        RaiseArgumentException("%s", refusal);
    return *behaviour;
}

// Converted on the stack for the usual short names: Invoke and CancelInvoke run every turn.
EngineString NameOf(ScriptingStringPtr name)
{
    return ScriptingStringToEngineString(name);
}

void CodeBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelInvokeAll(BehaviourOrRaise(self));
}

bool CodeBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAll(BehaviourOrRaise(self));
}

void CodeBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    CodeBehaviour& behaviour = BehaviourOrRaise(self);
    if (!IsValidInvokeRepeatRate(repeatRate))
        RaiseQuellinException("%s", "Invoke repeat rate has to be larger than 0.00001F)");
    InvokeDelayed(behaviour, NameOf(methodName).c_str(), time, repeatRate);
}

void CodeBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    InvokeDelayed(BehaviourOrRaise(self), NameOf(methodName).c_str(), time, 0.0f);
}

void CodeBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CancelInvokeByName(BehaviourOrRaise(self), NameOf(methodName).c_str());
}

bool CodeBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    return IsInvokingByName(BehaviourOrRaise(self), NameOf(methodName).c_str());
}

ScriptingObjectPtr CodeBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return StartCoroutineWithEnumerator(CheckedBehaviour(self, kStartRefused), routine);
}

ScriptingObjectPtr CodeBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                ScriptingObjectPtr value)
{
    if (methodName == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    CodeBehaviour& behaviour = CheckedBehaviour(self, kStartRefused);
    return WrapCoroutine(StartCoroutineByName(behaviour, NameOf(methodName).c_str(), value));
}

void CodeBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    StopCoroutineByName(BehaviourOrRaise(self), NameOf(methodName).c_str());
}

void CodeBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    StopCoroutineByEnumerator(CheckedBehaviour(self, kStopRefused), routine);
}

void CodeBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    Coroutine* coroutine = CoroutineFromHandle(routine);
    if (coroutine == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    StopCoroutine(CheckedBehaviour(self, kStopRefused), coroutine);
}

void CodeBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    StopAllCoroutines(BehaviourOrRaise(self));
}

bool CodeBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return BehaviourOrRaise(self).GetUseGUILayout();
}

void CodeBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    BehaviourOrRaise(self).SetUseGUILayout(value);
}

void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    Coroutine::ReleaseFromHandle(CoroutineFromHandle(self));
}
} // namespace

void RegisterCodeBehaviourInternalCalls()
{
    RegisterInternalCall("QuellinEngine.CodeBehaviour::Internal_CancelInvokeAll",
                         &CodeBehaviour_Internal_CancelInvokeAll);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::Internal_IsInvokingAll", &CodeBehaviour_Internal_IsInvokingAll);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::Invoke", &CodeBehaviour_Invoke);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::InvokeRepeating", &CodeBehaviour_InvokeRepeating);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::CancelInvoke", &CodeBehaviour_CancelInvoke);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::IsInvoking", &CodeBehaviour_IsInvoking);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StartCoroutine_Auto_Internal",
                         &CodeBehaviour_StartCoroutine_Auto_Internal);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StartCoroutine", &CodeBehaviour_StartCoroutine);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StopCoroutine", &CodeBehaviour_StopCoroutine);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StopCoroutineViaEnumerator_Auto",
                         &CodeBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StopCoroutine_Auto", &CodeBehaviour_StopCoroutine_Auto);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::StopAllCoroutines", &CodeBehaviour_StopAllCoroutines);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::get_useGUILayout", &CodeBehaviour_get_useGUILayout);
    RegisterInternalCall("QuellinEngine.CodeBehaviour::set_useGUILayout", &CodeBehaviour_set_useGUILayout);
    RegisterInternalCall("QuellinEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
