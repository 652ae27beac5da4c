// Native halves of QuellinEngine.SceneManagement.Scene and SceneManager: a scene is known to script
// by its integer handle, looked up in the runtime scene manager on every call (a stale handle
// simply finds nothing).
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Bindings/SceneEventsForScripts.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
QuellinScene* FindScene(int32_t handle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    return scenes != nullptr ? scenes->GetSceneByHandle(handle) : nullptr;
}

ScriptingStringPtr Scene_GetNameInternal(int32_t handle)
{
    QuellinScene* scene = FindScene(handle);
    if (scene == nullptr)
        return nullptr;
    const char* name = scene->GetName();
    return ScriptingStringNewLength(name, std::strlen(name));
}

int32_t Scene_GetBuildIndexInternal(int32_t handle)
{
    QuellinScene* scene = FindScene(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

void SceneManager_GetActiveScene(int32_t* sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    QuellinScene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    *sceneHandle = active != nullptr ? active->GetHandle() : 0;
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                bool additive, bool mustCompleteNextFrame)
{
    const EngineString name = ScriptingStringArgument(sceneName);
    LoadSceneOperation* operation =
        LoadSceneAsyncNameIndexInternal(name.c_str(), buildIndex, additive, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr; // refused; the loader logged why
    // The script handle takes over the caller's reference; its class releases it when collected.
    ScriptingClassPtr handleClass = GetCommonScriptingClasses().asyncOperation;
    ScriptingObjectPtr handle = handleClass != nullptr ? ScriptingObjectNew(handleClass) : nullptr;
    if (handle == nullptr)
    {
        // The load goes on; only the script loses its handle to it.
        LogErrorMessage("SceneManager.LoadSceneAsync: the script class QuellinEngine.AsyncOperation is not "
                        "loaded; the load continues without a handle.");
        operation->Release();
        return nullptr;
    }
    ScriptingObjectSetRecordPtr(handle, operation);
    return handle;
}

// ---- Scene events to scripts ----
// Each argument is a scene handle or the load mode, passed by address as value parameters are.
void CallSceneManager(ScriptingMethodPtr method, int32_t first, int32_t second, int32_t argumentCount)
{
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddInt(first);
    if (argumentCount > 1)
        call.Arguments().AddInt(second);
    ScriptingExceptionPtr exception = nullptr; // a handler's exception is logged by the call
    call.Invoke(&exception, false);
}

bool ScriptsCanHearSceneEvents()
{
    return IsScriptingRuntimeInitialized();
}

void ForwardSceneLoaded(int32_t sceneHandle, LoadedObjectLists&, int32_t loadMode)
{
    if (ScriptsCanHearSceneEvents())
        CallSceneManager(GetCommonScriptingClasses().sceneManager_Internal_SceneLoaded, sceneHandle, loadMode, 2);
}

void ForwardSceneUnloaded(int32_t sceneHandle)
{
    if (ScriptsCanHearSceneEvents())
        CallSceneManager(GetCommonScriptingClasses().sceneManager_Internal_SceneUnloaded, sceneHandle, 0, 1);
}

void ForwardActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    if (ScriptsCanHearSceneEvents())
        CallSceneManager(GetCommonScriptingClasses().sceneManager_Internal_ActiveSceneChanged, previousHandle,
                         newHandle, 2);
}
} // namespace

void InstallSceneEventsForScripts(bool install)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (install)
    {
        callbacks.sceneLoadedAfterAwake.Register(&ForwardSceneLoaded);
        callbacks.sceneUnloaded.Register(&ForwardSceneUnloaded);
        callbacks.activeSceneChanged.Register(&ForwardActiveSceneChanged);
    }
    else
    {
        callbacks.sceneLoadedAfterAwake.Unregister(&ForwardSceneLoaded);
        callbacks.sceneUnloaded.Unregister(&ForwardSceneUnloaded);
        callbacks.activeSceneChanged.Unregister(&ForwardActiveSceneChanged);
    }
}

void RegisterSceneManagerInternalCalls()
{
    RegisterInternalCall("QuellinEngine.SceneManagement.Scene::GetNameInternal", &Scene_GetNameInternal);
    RegisterInternalCall("QuellinEngine.SceneManagement.Scene::GetBuildIndexInternal", &Scene_GetBuildIndexInternal);
    RegisterInternalCall("QuellinEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                         &SceneManager_GetActiveScene);
    RegisterInternalCall("QuellinEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                         &SceneManager_LoadSceneAsyncNameIndexInternal);
}
