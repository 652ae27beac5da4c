#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"

#include <utility>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
RuntimeInitializeScriptingHooks s_Hooks;

// Load modes of the game's first scene (the start-up load and its equivalent); scene loads that
// scripts ask for run nothing.
bool RunsMethods(int32_t loadMode)
{
    return loadMode == 2 || loadMode == 4;
}

template<class T>
const T* At(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(RuntimeInitializeOnLoadManager, 300, "", false,
                            &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                            &RuntimeInitializeOnLoadManager::CleanupClass)

void SetRuntimeInitializeScriptingHooks(const RuntimeInitializeScriptingHooks& hooks)
{
    s_Hooks = hooks;
}

const RuntimeInitializeScriptingHooks& GetRuntimeInitializeScriptingHooks()
{
    return s_Hooks;
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetGlobalCallbacks().sceneLoadedBeforeAwake.Register(&OnSceneLoadedBeforeAwake);
    GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&OnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbacks().sceneLoadedBeforeAwake.Unregister(&OnSceneLoadedBeforeAwake);
    GetGlobalCallbacks().sceneLoadedAfterAwake.Unregister(&OnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake(int32_t scene, LoadedObjectLists& objects,
                                                              int32_t loadMode)
{
    if (!RunsMethods(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteMethods(kBeforeSceneAwake);
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedAfterAwake(int32_t scene, LoadedObjectLists& objects,
                                                             int32_t loadMode)
{
    if (!RunsMethods(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteMethods(kAfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(Phase phase)
{
    if (phase == kBeforeSceneAwake)
    {
        ExecuteMethodList(m_BeforeQuellinMethodExecutionOrders);
        ExecuteMethodList(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteMethodList(m_AfterQuellinMethodExecutionOrders);
        ExecuteMethodList(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteMethodList(std::vector<int32_t> methodIndices)
{
    if (s_Hooks.findStaticMethod == nullptr || s_Hooks.invokeStaticMethod == nullptr)
        return;
    for (int32_t index : methodIndices)
    {
        // The record comes from a file: an index outside its list names nothing to run.
        const RuntimeInitializeMethodInfo* method = At(m_ClassMethodInfos, index);
        if (method == nullptr)
            continue;
        const RuntimeInitializeClassInfo* klass = At(m_ClassInfos, method->m_ClassIndex);
        if (klass == nullptr)
            continue;
        const EngineString* assembly = At(m_AssemblyNames, klass->m_AssemblyNameIndex);
        const EngineString* nameSpace = At(m_NamespaceNames, klass->m_NamespaceIndex);
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        // Copies: the call may change the manager's lists.
        const EngineString className = klass->m_ClassName;
        const EngineString methodName = method->m_MethodName;
        const void* found =
            s_Hooks.findStaticMethod(assembly->c_str(), nameSpace->c_str(), className.c_str(), methodName.c_str());
        if (found != nullptr)
            s_Hooks.invokeStaticMethod(found);
    }
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeQuellinMethodExecutionOrders, "m_BeforeQuellinMethodExecutionOrders");
    transfer.Transfer(m_AfterQuellinMethodExecutionOrders, "m_AfterQuellinMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(
        GetGlobalManager(ManagerContext::kRuntimeInitializeOnLoadManager));
}

IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)
