// QuellinEngine.Animator: root motion flag, controller, layer weights, the current state and the
// parameters by name. Parameter failures never raise: the Animator reports the misspelt or
// mistyped name, and getters answer 0 or false.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// The script side's state record, field for field.
struct ScriptAnimatorStateInfo
{
    int32_t name, path, fullPath;
    float normalizedTime, length, speed, speedMultiplier;
    int32_t tag, loop;
};

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const EngineString text = ScriptingStringArgument(name);
    return Animator::ParameterIDFromScriptingString(text.c_str());
}

bool Animator_get_applyRootMotion(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Animator>(self).GetApplyRootMotion();
}
void Animator_set_applyRootMotion(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Animator>(self).SetApplyRootMotion(value);
}
float Animator_GetLayerWeight(ScriptingObjectPtr self, int32_t layer)
{
    return GetNativeOrRaise<Animator>(self).GetLayerWeight(layer);
}
void Animator_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight)
{
    GetNativeOrRaise<Animator>(self).SetLayerWeight(layer, weight);
}
ScriptAnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer)
{
    const AnimatorStateInfoRecord info = GetNativeOrRaise<Animator>(self).GetCurrentAnimatorStateInfo(layer);
    return {info.shortNameHash, info.nameHash,        info.fullPathHash, info.normalizedTime, info.length,
            info.speed,         info.speedMultiplier, info.tagHash,      info.loop ? 1 : 0};
}
ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    RuntimeAnimatorController* controller = GetNativeOrRaise<Animator>(self).GetController();
    return controller != nullptr ? GetOrCreateScriptingWrapper(controller) : nullptr;
}

// The parameter family: the name's identifier, the operation, and the report of a failure.
template<class Operation>
int32_t ByName(ScriptingObjectPtr self, ScriptingStringPtr name, Operation&& operation)
{
    Animator& animator = GetNativeOrRaise<Animator>(self);
    const EngineString text = name != nullptr ? ScriptingStringArgument(name) : EngineString();
    const int32_t id = name != nullptr ? Animator::ParameterIDFromScriptingString(text.c_str()) : 0;
    const int32_t result = operation(animator, id);
    if (result != 1)
        GetNativeOrRaise<Animator>(self).ReportParameterResult(result, text.c_str());
    return result;
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetFloat(id, value); });
}
float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float value = 0;
    ByName(self, name, [&](Animator& a, int32_t id) { return a.GetFloat(id, value); });
    return value;
}
void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetBool(id, value); });
}
bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    bool value = false;
    ByName(self, name, [&](Animator& a, int32_t id) { return a.GetBool(id, value); });
    return value;
}
void Animator_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetInteger(id, value); });
}
int32_t Animator_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    int32_t value = 0;
    ByName(self, name, [&](Animator& a, int32_t id) { return a.GetInteger(id, value); });
    return value;
}
void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.SetTrigger(id); });
}
void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ByName(self, name, [&](Animator& a, int32_t id) { return a.ResetTrigger(id); });
}
} // namespace

void RegisterAnimatorInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Animator::get_applyRootMotion", &Animator_get_applyRootMotion);
    RegisterInternalCall("QuellinEngine.Animator::set_applyRootMotion", &Animator_set_applyRootMotion);
    RegisterInternalCall("QuellinEngine.Animator::GetLayerWeight", &Animator_GetLayerWeight);
    RegisterInternalCall("QuellinEngine.Animator::SetLayerWeight", &Animator_SetLayerWeight);
    RegisterInternalCall("QuellinEngine.Animator::GetCurrentAnimatorStateInfo", &Animator_GetCurrentAnimatorStateInfo);
    RegisterInternalCall("QuellinEngine.Animator::get_runtimeAnimatorController",
                         &Animator_get_runtimeAnimatorController);
    RegisterInternalCall("QuellinEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("QuellinEngine.Animator::SetFloatString", &Animator_SetFloatString);
    RegisterInternalCall("QuellinEngine.Animator::GetFloatString", &Animator_GetFloatString);
    RegisterInternalCall("QuellinEngine.Animator::SetBoolString", &Animator_SetBoolString);
    RegisterInternalCall("QuellinEngine.Animator::GetBoolString", &Animator_GetBoolString);
    RegisterInternalCall("QuellinEngine.Animator::SetIntegerString", &Animator_SetIntegerString);
    RegisterInternalCall("QuellinEngine.Animator::GetIntegerString", &Animator_GetIntegerString);
    RegisterInternalCall("QuellinEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("QuellinEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
}
