#include "Runtime/Scripting/ScriptingLiveness.h"

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "scriptrt/Reachability.h"

struct ScriptingLivenessState
{
    scriptrt::ReachabilityWalk* walk = nullptr;
    ScriptingLivenessCallback* callback = nullptr;
    void* userData = nullptr;
};

namespace
{
void ForwardReport(System::Object* const* objects, uint32_t count, void* userData)
{
    // A ScriptingObjectPtr is the managed object's address.
    auto* state = static_cast<ScriptingLivenessState*>(userData);
    state->callback(reinterpret_cast<ScriptingObjectPtr const*>(objects), count, state->userData);
}
} // namespace

ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, uint32_t capacity,
                                               ScriptingLivenessCallback* callback, void* userData,
                                               ScriptingWorldCallback* onWorldStop,
                                               ScriptingWorldCallback* onWorldStart)
{
    ScriptingLivenessState* state = new ScriptingLivenessState();
    state->callback = callback;
    state->userData = userData;
    state->walk = scriptrt::ReachabilityBegin(filter, capacity, callback ? &ForwardReport : nullptr, state, onWorldStop,
                                              onWorldStart);
    if (state->walk == nullptr)
    {
        delete state;
        return nullptr;
    }
    return state;
}

void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ScriptingObjectPtr root)
{
    if (state != nullptr)
        scriptrt::ReachabilityFromRoot(state->walk, reinterpret_cast<System::Object*>(root));
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    if (state != nullptr)
        scriptrt::ReachabilityFromStatics(state->walk);
}

void ScriptingLivenessEnd(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    scriptrt::ReachabilityEnd(state->walk);
    delete state;
}

namespace
{
// One collection pass's link to the walk. The natives buffer is sized before the world stops:
// nothing is allocated while it is stopped.
struct CollectionPass
{
    ScriptingLivenessState* state = nullptr;
    UnusedAssetReport* report = nullptr;
    void* userData = nullptr;
    dynamic_array<Object*> natives = dynamic_array<Object*>(kMemGarbageCollector);
};

void Reached(ScriptingObjectPtr const* objects, uint32_t count, void* userData)
{
    auto* pass = static_cast<CollectionPass*>(userData);
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (Object* native = ScriptingObjectGetCachedPtr(objects[i])) // null once destroyed
            pass->natives[filled++] = native;
    pass->report(pass->natives.data(), filled, pass->userData);
}

void* BeginPass(uint32_t capacity, UnusedAssetReport* report, void* userData)
{
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    if (engineObject == nullptr || report == nullptr || capacity == 0)
        return nullptr;
    CollectionPass* pass = new CollectionPass();
    pass->report = report;
    pass->userData = userData;
    pass->natives.resize_uninitialized(capacity);
    pass->state = ScriptingLivenessBegin(engineObject, capacity, &Reached, pass, nullptr, nullptr);
    if (pass->state == nullptr)
    {
        delete pass;
        return nullptr;
    }
    return pass;
}

int32_t WalkBehaviour(void* passPointer, Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom<CodeBehaviour>())
        return 0;
    CodeBehaviour* behaviour = static_cast<CodeBehaviour*>(object);
    if (ScriptingObjectPtr instance = behaviour->GetInstance())
        ScriptingLivenessFromRoot(static_cast<CollectionPass*>(passPointer)->state, instance);
    return behaviour->GetScript().GetInstanceID();
}

void FromStatics(void* passPointer)
{
    ScriptingLivenessFromStatics(static_cast<CollectionPass*>(passPointer)->state);
}

void EndPass(void* passPointer)
{
    CollectionPass* pass = static_cast<CollectionPass*>(passPointer);
    ScriptingLivenessEnd(pass->state);
    delete pass;
}

void RunUnloadCallbacks(Object* object)
{
    if (object != nullptr && object->IsDerivedFrom<CodeBehaviour>())
        static_cast<CodeBehaviour*>(object)->PrepareForUnload();
}

const UnusedAssetScriptingHooks kHooks = {&BeginPass, &WalkBehaviour, &FromStatics, &EndPass, &RunUnloadCallbacks};
} // namespace

const UnusedAssetScriptingHooks& GetUnusedAssetScriptingHooksForScripts()
{
    return kHooks;
}
