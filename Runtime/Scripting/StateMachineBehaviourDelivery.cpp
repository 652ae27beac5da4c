#include "Runtime/Scripting/StateMachineBehaviourDelivery.h"

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// QuellinEngine.AnimatorStateInfo as script lays it out.
struct ScriptStateInfo
{
    int32_t shortNameHash, nameHash, fullPathHash;
    float normalizedTime, length, speed, speedMultiplier;
    int32_t tagHash, loop;
};

// QuellinEngine.Experimental.Director.AnimatorControllerPlayable: one Playable handle.
struct ScriptPlayable
{
    void* record;
    int32_t version;
};

CodeBehaviour* ScriptBehaviour(Object& object)
{
    CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(&object);
    return behaviour != nullptr && behaviour->HasInstance() && behaviour->GetClass() != nullptr ? behaviour : nullptr;
}

ScriptingMethodPtr MethodOf(CodeBehaviour& behaviour, const char* method)
{
    return ScriptMethodCache::Get().Find(behaviour.GetClass(), method, ScriptMethodCache::HashName(method));
}

bool CanReceive(Object& object)
{
    CodeBehaviour* behaviour = ScriptBehaviour(object);
    return behaviour != nullptr && behaviour->GetEnabled();
}

int32_t MethodParameterCount(Object& object, const char* method)
{
    CodeBehaviour* behaviour = ScriptBehaviour(object);
    ScriptingMethodPtr found = behaviour != nullptr ? MethodOf(*behaviour, method) : nullptr;
    return found != nullptr ? int32_t(ScriptingMethodGetParamCount(found)) : -1;
}

// Adds the handle when given, calls, and answers whether no exception came back.
bool Run(ScriptingCall& call, CodeBehaviour& behaviour, const PlayableHandle* handle)
{
    ScriptPlayable playable{handle != nullptr ? handle->record : nullptr, handle != nullptr ? handle->version : 0};
    if (handle != nullptr)
        call.Arguments().AddStruct(&playable);
    call.instanceID = behaviour.GetInstanceID();
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    SetExecutionRestrictions(restrictions);
    return exception == nullptr;
}

bool InvokeState(Object& object, const char* method, Object* animator, const AnimatorStateInfoRecord& info,
                 int32_t layerIndex, const PlayableHandle* handle)
{
    CodeBehaviour* behaviour = ScriptBehaviour(object);
    ScriptingMethodPtr found = behaviour != nullptr ? MethodOf(*behaviour, method) : nullptr;
    if (found == nullptr)
        return false;
    ScriptStateInfo state{info.shortNameHash, info.nameHash,        info.fullPathHash, info.normalizedTime, info.length,
                          info.speed,         info.speedMultiplier, info.tagHash,      info.loop ? 1 : 0};
    ScriptingCall call(behaviour->GetInstance(), found);
    call.Arguments().AddObject(animator != nullptr ? ScriptingObjectFromInstanceID(animator->GetInstanceID())
                                                   : nullptr);
    call.Arguments().AddStruct(&state);
    call.Arguments().AddInt(layerIndex);
    return Run(call, *behaviour, handle);
}

bool InvokeStateMachine(Object& object, const char* method, Object* animator, uint32_t pathHash,
                        const PlayableHandle* handle)
{
    CodeBehaviour* behaviour = ScriptBehaviour(object);
    ScriptingMethodPtr found = behaviour != nullptr ? MethodOf(*behaviour, method) : nullptr;
    if (found == nullptr)
        return false;
    ScriptingCall call(behaviour->GetInstance(), found);
    call.Arguments().AddObject(animator != nullptr ? ScriptingObjectFromInstanceID(animator->GetInstanceID())
                                                   : nullptr);
    call.Arguments().AddInt(int32_t(pathHash));
    return Run(call, *behaviour, handle);
}

bool IsSharedBetweenAnimators(Object& object)
{
    CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(&object);
    const CodeScriptCache* cache = behaviour != nullptr ? behaviour->GetScriptCache() : nullptr;
    return cache != nullptr && cache->IsSharedBetweenAnimators();
}

bool IsScriptBehaviour(Object& object)
{
    return dynamic_cast<CodeBehaviour*>(&object) != nullptr;
}

const StateMachineBehaviourScriptHooks kHooks = {&CanReceive,         &MethodParameterCount,     &InvokeState,
                                                 &InvokeStateMachine, &IsSharedBetweenAnimators, &IsScriptBehaviour};
} // namespace

const StateMachineBehaviourScriptHooks& GetStateMachineBehaviourHooksForScripts()
{
    return kHooks;
}
