// Internal calls of QuellinEngine.CodeBehaviour (invokes by name, coroutines, the GUI-layout
// flag) and QuellinEngine.Coroutine (the handle's release).
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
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

// The name of an invoke call (Invoke, InvokeRepeating, CancelInvoke, IsInvoking), kept converted
// per thread: a script schedules and cancels the same few names turn after turn, and converting
// one to UTF-8 cost as much as the queue's own work. A slot is found by the string object's
// address and trusted only when the characters match too (a collected string's address may come
// back with other text). These calls run no script code, so the slot stays theirs while they use
// it; the coroutine calls, which do, convert as before.
class InvokeName
{
public:
    explicit InvokeName(ScriptingStringPtr string)
    {
        const int32_t units = ScriptingStringLength(&string);
        if (string == nullptr || units > kSlotNameUnits)
        {
            m_Converted = ScriptingStringToEngineString(string);
            m_Name = m_Converted.c_str();
            return;
        }
        const char16_t* chars = ScriptingStringChars(&string);
        thread_local Slot slots[kSlots];
        Slot& slot = slots[(reinterpret_cast<uintptr_t>(string) >> 4) % kSlots];
        if (slot.string != string || slot.units != units || !ScriptingStringUnitsEqual(slot.chars, chars, units))
        {
            int32_t length = 0;
            if (units > 0)
                ConvertUTF16ToUTF8(chars, units, slot.name, int32_t(sizeof(slot.name) - 1), &length);
            slot.name[length] = '\0';
            slot.string = string;
            slot.units = units;
            if (units > 0)
                std::memcpy(slot.chars, chars, sizeof(char16_t) * size_t(units));
        }
        m_Name = slot.name;
    }
    InvokeName(const InvokeName&) = delete;
    InvokeName& operator=(const InvokeName&) = delete;

    const char* c_str() const { return m_Name; }

private:
    static constexpr size_t kSlots = 8;
    static constexpr int32_t kSlotNameUnits = 63;
    struct Slot
    {
        const void* string = nullptr; // null: unused
        int32_t units = 0;
        char16_t chars[kSlotNameUnits];
        char name[4 * kSlotNameUnits + 1];
    };

    EngineString m_Converted;
    const char* m_Name = nullptr;
};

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
    InvokeDelayed(behaviour, InvokeName(methodName).c_str(), time, repeatRate);
}

void CodeBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    InvokeDelayed(BehaviourOrRaise(self), InvokeName(methodName).c_str(), time, 0.0f);
}

void CodeBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CancelInvokeByName(BehaviourOrRaise(self), InvokeName(methodName).c_str());
}

bool CodeBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    return IsInvokingByName(BehaviourOrRaise(self), InvokeName(methodName).c_str());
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
