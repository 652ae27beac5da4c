#include "Runtime/Scripting/AnimationEventDelivery.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "scriptrt/Class.h"

namespace
{
template<class T>
void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The script object of the event, with the fields scripts read.
ScriptingObjectPtr ManagedEvent(const AnimationEvent& event, ScriptingClassPtr klass)
{
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    SetField(managed, klass, "m_Time", event.time);
    SetField(managed, klass, "m_FunctionName", ScriptingStringNew(event.functionName.c_str()));
    SetField(managed, klass, "m_StringParameter", ScriptingStringNew(event.data.c_str()));
    SetField(managed, klass, "m_ObjectReferenceParameter",
             ScriptingObjectFromInstanceID(event.objectReferenceParameter.GetInstanceID()));
    SetField(managed, klass, "m_FloatParameter", event.floatParameter);
    SetField(managed, klass, "m_IntParameter", event.intParameter);
    SetField(managed, klass, "m_MessageOptions", event.messageOptions);
    const int32_t source = event.stateSender != nullptr ? 1 : (event.animatorClipInfo != nullptr ? 2 : 0);
    SetField(managed, klass, "m_Source", source);
    // An Animator's event carries the state and the clip that fired it, in the script layouts.
    if (const auto* state = static_cast<const AnimatorStateInfoRecord*>(event.animatorStateInfo))
    {
        const int32_t words[9] = {state->shortNameHash, state->nameHash,    state->fullPathHash, 0, 0, 0, 0,
                                  state->tagHash,       state->loop ? 1 : 0};
        int32_t record[9];
        std::memcpy(record, words, sizeof(record));
        std::memcpy(&record[3], &state->normalizedTime, 4);
        std::memcpy(&record[4], &state->length, 4);
        std::memcpy(&record[5], &state->speed, 4);
        std::memcpy(&record[6], &state->speedMultiplier, 4);
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_AnimatorStateInfo"))
            std::memcpy(reinterpret_cast<char*>(managed) + ScriptingFieldGetOffset(field), record, sizeof(record));
    }
    if (const auto* clip = static_cast<const AnimatorClipInfoRecord*>(event.animatorClipInfo))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_AnimatorClipInfo"))
        {
            char* at = reinterpret_cast<char*>(managed) + ScriptingFieldGetOffset(field);
            std::memcpy(at, &clip->clipInstanceID, 4);
            std::memcpy(at + 4, &clip->weight, 4);
        }
    // The firing state's script object, made once and kept by a handle the state frees.
    ScriptingClassPtr stateClass = GetAnimationScriptingClasses().animationState;
    if (AnimationState* state = event.stateSender; state != nullptr && stateClass != nullptr)
    {
        if (state->GetScriptHandle() == 0)
            if (ScriptingObjectPtr created = ScriptingObjectNew(stateClass))
                state->SetScriptHandle(ScriptingGCHandleNew(created) + 1);
        if (state->GetScriptHandle() != 0)
            SetField(managed, klass, "m_StateSender", ScriptingGCHandleGetTarget(state->GetScriptHandle() - 1));
    }
    return managed;
}

enum class Argument
{
    kNone,
    kValue,
    kNullObject,
    kUnfit,
};

// The argument for the method's parameter, or why there is none.
Argument ArgumentFor(const AnimationEvent& event, ScriptingMethodPtr method, ScriptingObjectPtr& out)
{
    out = nullptr;
    const uint32_t count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return Argument::kNone;
    if (count > 1)
        return Argument::kUnfit;
    ScriptingTypePtr parameter = ScriptingMethodGetParamType(method, 0);
    const uint32_t code = ScriptingTypeGetTypeCode(parameter);
    ScriptingClassPtr klass = ScriptingTypeGetClassOrElementClass(parameter);
    if (code == scriptrt::kTypeR4)
    {
        out = ScriptingValueBox(klass, &event.floatParameter);
        return Argument::kValue;
    }
    if (code == scriptrt::kTypeI4)
    {
        out = ScriptingValueBox(klass, &event.intParameter);
        return Argument::kValue;
    }
    if (code == scriptrt::kTypeString)
    {
        out = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(event.data.c_str()));
        return Argument::kValue;
    }
    ScriptingClassPtr eventClass = GetAnimationScriptingClasses().animationEvent;
    if (klass != nullptr && klass == eventClass)
    {
        out = ManagedEvent(event, eventClass);
        return out != nullptr ? Argument::kValue : Argument::kUnfit;
    }
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    if (klass != nullptr && engineObject != nullptr &&
        (klass == engineObject || ScriptingClassIsSubclassOf(klass, engineObject)))
    {
        ScriptingObjectPtr wrapper = ScriptingObjectFromInstanceID(event.objectReferenceParameter.GetInstanceID());
        if (wrapper == nullptr)
            return Argument::kNullObject;
        ScriptingClassPtr wrapperClass = ScriptingObjectGetClass(wrapper);
        if (wrapperClass == klass || ScriptingClassIsSubclassOf(wrapperClass, klass))
        {
            out = wrapper;
            return Argument::kValue;
        }
    }
    if (klass != nullptr && ScriptingClassIsEnum(klass))
    {
        out = ScriptingValueBox(klass, &event.intParameter);
        return Argument::kValue;
    }
    return Argument::kUnfit;
}
} // namespace

void SendAnimationEventToScripts(AnimationEvent& event, Component& receiver)
{
    GameObject* owner = receiver.GetGameObjectPtr();
    if (owner == nullptr)
        return;
    const int32_t ownerID = owner->GetInstanceID();
    const char* name = event.functionName.c_str();
    const uint32_t hash = ScriptMethodCache::HashName(name);
    // The component list may change under a handler: read index and count again each step.
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i)
    {
        CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(&owner->GetComponentAtIndex(i));
        if (behaviour == nullptr || !behaviour->HasInstance() || behaviour->GetClass() == nullptr)
            continue;
        ScriptingMethodPtr method = ScriptMethodCache::Get().Find(behaviour->GetClass(), name, hash);
        if (method == nullptr)
            continue;
        ScriptingObjectPtr argument = nullptr;
        const Argument kind = ArgumentFor(event, method, argument);
        if (kind == Argument::kUnfit)
        {
            const std::string text = FormatString(
                "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and "
                "the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                name, behaviour->GetDebugName().c_str());
            LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, behaviour->GetInstanceID());
            continue;
        }
        const uint32_t restrictions =
            SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
        if (kind == Argument::kNullObject)
        {
            ScriptingCall call(behaviour->GetInstance(), method);
            call.instanceID = behaviour->GetInstanceID();
            call.Arguments().AddObject(nullptr);
            ScriptingExceptionPtr exception = nullptr; // logged by the call
            call.Invoke(&exception, false);
        }
        else
            InvokeMethodAndStartCoroutine(*behaviour, method, argument);
        SetExecutionRestrictions(restrictions);
        if (Object::IDToPointer(ownerID) != owner)
            return;
    }
}

namespace
{
// The enabled flag: a reserved attribute (0 is no name's hash used here) and bound value (no
// field offset shifted by one is all ones).
const uint32_t kEnabledAttribute = 0;
const uint64_t kEnabledValue = ~uint64_t(0);

// The names CreateBinding saw, by hash: BindToTarget gets only the hash.
std::unordered_map<uint32_t, std::string>& FieldNames()
{
    static std::unordered_map<uint32_t, std::string> names;
    return names;
}

// A bound field: its offset in the script object, shifted, with bit 0 set for a bool.
char* FieldAddress(const BoundCurve& curve)
{
    CodeBehaviour& behaviour = *static_cast<CodeBehaviour*>(curve.targetObject);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    return instance != nullptr ? reinterpret_cast<char*>(instance) + (curve.customValue >> 1) : nullptr;
}
} // namespace

bool CodeBehaviourPropertyBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                                 GenericBinding& out) const
{
    if (isObjectReference || attribute == nullptr || *attribute == 0)
        return false;
    if (std::strcmp(attribute, "m_Enabled") == 0)
    {
        out.attribute = kEnabledAttribute;
        return true;
    }
    out.attribute = AnimationAttributeHash(attribute);
    out.isPPtrCurve = 0;
    FieldNames()[out.attribute] = attribute;
    return true;
}

int32_t CodeBehaviourPropertyBinding::BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& out) const
{
    CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(target);
    if (behaviour != nullptr && binding.attribute == kEnabledAttribute)
    {
        out.customValue = kEnabledValue;
        out.targetObject = target;
        return kBoundBool;
    }
    auto name = FieldNames().find(binding.attribute);
    if (behaviour == nullptr || !behaviour->HasInstance() || behaviour->GetClass() == nullptr ||
        name == FieldNames().end())
        return kBoundNone;
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(behaviour->GetClass(), name->second.c_str());
    if (field == nullptr)
        return kBoundNone;
    const uint32_t code = ScriptingTypeGetTypeCode(ScriptingFieldGetType(field));
    if (code != scriptrt::kTypeR4 && code != scriptrt::kTypeBoolean)
        return kBoundNone;
    const bool isBool = code == scriptrt::kTypeBoolean;
    out.customValue = (uint64_t(ScriptingFieldGetOffset(field)) << 1) | (isBool ? 1u : 0u);
    out.targetObject = target;
    return isBool ? kBoundBool : kBoundFloat;
}

float CodeBehaviourPropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    if (curve.customValue == kEnabledValue)
        return static_cast<CodeBehaviour*>(curve.targetObject)->GetEnabled() ? 1.0f : 0.0f;
    const char* address = FieldAddress(curve);
    if (address == nullptr)
        return 0.0f;
    if ((curve.customValue & 1) != 0)
        return *reinterpret_cast<const bool*>(address) ? 1.0f : 0.0f;
    float value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

void CodeBehaviourPropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    if (curve.customValue == kEnabledValue)
    {
        CodeBehaviour& behaviour = *static_cast<CodeBehaviour*>(curve.targetObject);
        const bool enabled = value < -0.001f || value > 0.001f;
        if (behaviour.GetEnabled() != enabled)
            behaviour.SetEnabled(enabled);
        return;
    }
    char* address = FieldAddress(curve);
    if (address == nullptr)
        return;
    if ((curve.customValue & 1) != 0)
        *reinterpret_cast<bool*>(address) = value < -0.001f || value > 0.001f;
    else
        std::memcpy(address, &value, sizeof(value));
}

const CodeBehaviourPropertyBinding& GetCodeBehaviourPropertyBinding()
{
    static const CodeBehaviourPropertyBinding s_FieldBinding;
    return s_FieldBinding;
}

const AnimationScriptingHooks& GetAnimationScriptingHooksForScripts()
{
    static AnimationScriptingHooks hooks;
    hooks.sendEvent = &SendAnimationEventToScripts;
    hooks.behaviourScript = [](Component& behaviour) {
        const CodeBehaviour* script = dynamic_cast<CodeBehaviour*>(&behaviour);
        return script != nullptr ? script->GetScript().GetInstanceID() : 0;
    };
    hooks.scriptInstanceMemory = [](Component& component, void*& memory, int32_t& size, const void*& klass) {
        CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(&component);
        if (behaviour == nullptr || !behaviour->HasInstance() || behaviour->GetClass() == nullptr)
            return false;
        memory = reinterpret_cast<void*>(behaviour->GetInstance());
        size = static_cast<int32_t>(ScriptingClassGetInstanceSize(behaviour->GetClass()));
        klass = reinterpret_cast<const void*>(behaviour->GetClass());
        return true;
    };
    hooks.scriptFieldClassID = [](Component& component, const char* name, uint32_t& offset) -> int32_t {
        CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(&component);
        if (behaviour == nullptr || behaviour->GetClass() == nullptr)
            return -1;
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(behaviour->GetClass(), name);
        if (field == nullptr)
            return -1;
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (ScriptingTypeGetTypeCode(type) != scriptrt::kTypeClass)
            return -1;
        const RTTI* native = ScriptingClassToNativeClass(ScriptingTypeGetClassOrElementClass(type));
        if (native == nullptr)
            return -1;
        offset = static_cast<uint32_t>(ScriptingFieldGetOffset(field));
        return native->persistentTypeID;
    };
    hooks.readObjectField = [](const void* address) {
        return ScriptingObjectToInstanceID(ScriptingSlotLoad(static_cast<const ScriptingObjectPtr*>(address)));
    };
    hooks.writeObjectField = [](void* address, int32_t instanceID) {
        ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(address);
        if (ScriptingObjectToInstanceID(ScriptingSlotLoad(slot)) == instanceID)
            return false;
        ScriptingSlotStore(slot, instanceID != 0 ? ScriptingObjectFromInstanceID(instanceID) : nullptr);
        return true;
    };
    hooks.releaseStateHandle = [](uint32_t handle) { ScriptingGCHandleFree(handle); };
    return hooks;
}
