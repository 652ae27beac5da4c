#include "Runtime/Scripting/ScriptingLoadHooks.h"

#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TypeLoadOrderTable.h"

namespace
{
constexpr int32_t kCodeBehaviourClassID = 114;

bool IsCodeBehaviourHook(Object* object)
{
    return IsCodeBehaviourObject(object);
}

bool IsCodeScriptHook(Object* object)
{
    return IsCodeScriptObject(object);
}

// A reading thread touches managed memory (script fields, class binding): it attaches for the
// read unless it already is attached. The token says whether it attached here. An engine started
// without the script runtime reads no script fields: there is nothing to attach to.
void* AttachReadingThread()
{
    if (ScriptingThreadCurrent() != nullptr || !IsScriptingRuntimeInitialized())
        return nullptr;
    return ScriptingAttachThread(ScriptingDomainGet()) != nullptr ? reinterpret_cast<void*>(1) : nullptr;
}

void DetachReadingThread(void* token)
{
    if (token != nullptr)
        ScriptingDetachCurrentThread();
}

bool IsCodeScriptTypeHook(const RTTI* type)
{
    return type != nullptr && RTTI::IsDerivedFrom(type, TypeOf<CodeScript>());
}

BehaviourReadPreparation* s_PrepareBehaviourForRead = nullptr;

void PrepareBehaviourForReadHook(Object* behaviour, int32_t scriptInstanceID, Object* script)
{
    if (s_PrepareBehaviourForRead != nullptr)
        s_PrepareBehaviourForRead(behaviour, scriptInstanceID, script);
}

const PersistentManagerScriptingHooks kPersistentManagerHooks = {
    &IsCodeBehaviourHook, &IsCodeScriptHook,    &PrepareBehaviourForReadHook, nullptr, nullptr,
    &AttachReadingThread, &DetachReadingThread, &IsCodeScriptTypeHook,
};

const LoadedObjectScriptingHooks kLoadedObjectHooks = {
    &GetTypeLoadGroupOverride, &GetObjectAwakeOrder, nullptr, nullptr, &GetAwakeOrderOf,
};
} // namespace

void SetBehaviourReadPreparation(BehaviourReadPreparation* prepare)
{
    s_PrepareBehaviourForRead = prepare;
}

void InstallScriptingLoadHooks()
{
    PathNamePersistentManager::SetScriptingHooks(&kPersistentManagerHooks);
    LoadedObjectLists::SetScriptingHooks(&kLoadedObjectHooks);
}

void RemoveScriptingLoadHooks()
{
    PathNamePersistentManager::SetScriptingHooks(nullptr);
    LoadedObjectLists::SetScriptingHooks(nullptr);
}

bool IsCodeBehaviourObject(Object* object)
{
    if (object == nullptr)
        return false;
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr)
        return false;
    // The class record found once per registry state instead of through the class map on every
    // question: each script behaviour an activation wakes is asked about, to sort them. Per thread,
    // since loading threads ask too.
    thread_local uint64_t foundAt = 0;
    thread_local const RTTI* found = nullptr;
    const uint64_t generation = TypeManager::GetRegistryGeneration();
    if (foundAt != generation)
    {
        found = types->ClassIDToRTTI(kCodeBehaviourClassID);
        foundAt = generation;
    }
    return found != nullptr && RTTI::IsDerivedFrom(object->GetType(), found);
}

bool IsCodeScriptObject(Object* object)
{
    return object != nullptr && RTTI::IsDerivedFrom(object->GetType(), TypeOf<CodeScript>());
}
