#pragma once
// RuntimeInitializeOnLoadManager: the global manager (table index 19, class 300) listing the
// static script methods the build runs once when the game starts, before the first scene's
// objects awake (the before phase) or after (the after phase). In each phase the engine's methods
// run first, then the game's, each list in stored order.
//
//     // Start-up (the class hooks): the two scene-loaded callbacks are registered.
//     // Loading the first scene (load mode 2, or 4) invokes them:
//     GetGlobalCallbacks().sceneLoadedBeforeAwake.Invoke(scene, loadedObjects, 2);
//
// Methods are found and called through the scripting bridge, which the engine start-up reaches
// through SetRuntimeInitializeScriptingHooks; a class or method that cannot be found is skipped
// without a message, an exception is logged by the bridge and the next method runs. Indices that
// point outside their lists are skipped. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Strings/EngineString.h"

class LoadedObjectLists;

// The scripting bridge's side of a call.
struct RuntimeInitializeScriptingHooks
{
    // The method (any parameter count) of the class; null when the class or the method is missing.
    const void* (*findStaticMethod)(const char* assembly, const char* nameSpace, const char* className,
                                    const char* methodName) = nullptr;
    // Calls the method with no arguments and no target (an exception is logged by the bridge).
    void (*invokeStaticMethod)(const void* method) = nullptr;
};
void SetRuntimeInitializeScriptingHooks(const RuntimeInitializeScriptingHooks& hooks);
const RuntimeInitializeScriptingHooks& GetRuntimeInitializeScriptingHooks();

// A class that owns listed methods.
struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    EngineString m_ClassName;
    int32_t m_NumOfMethods = 0; // not read at run time
    int32_t m_MethodIndex = 0;  // not read at run time
    bool m_IsQuellinClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 24; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsQuellinClass, "m_IsQuellinClass");
        transfer.Align();
    }
};

// A listed static method.
struct RuntimeInitializeMethodInfo
{
    int32_t m_ClassIndex = 0;
    EngineString m_MethodName;
    int32_t m_OrderNumber = 0; // not read at run time: the lists give the order

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 12; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Phase
    {
        kBeforeSceneAwake = 0,
        kAfterSceneAwake = 1,
    };

    RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // The class hooks: register and remove the two scene-loaded callbacks.
    static void InitializeClass();
    static void CleanupClass();
    static void OnSceneLoadedBeforeAwake(int32_t scene, LoadedObjectLists& objects, int32_t loadMode);
    static void OnSceneLoadedAfterAwake(int32_t scene, LoadedObjectLists& objects, int32_t loadMode);

    // The engine's list of the phase, then the game's.
    void ExecuteMethods(Phase phase);
    // Runs the listed methods in list order (the list is a copy: a method may change the manager).
    void ExecuteMethodList(std::vector<int32_t> methodIndices);

    std::vector<EngineString> m_AssemblyNames;
    std::vector<EngineString> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeQuellinMethodExecutionOrders;
    std::vector<int32_t> m_AfterQuellinMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};

// The manager at table index 19; null when the table has none.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

void RegisterClass_RuntimeInitializeOnLoadManager();
