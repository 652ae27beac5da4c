// The player's loading support, apart from its start-up: the scene load and the asset unloading
// of every program that loads scenes call it, while the start-up (and the shell seam behind the
// screen manager it creates) belongs to the player alone.
#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// Hide flag 4: objects the engine keeps across loads.
const uint32_t kHideFlagDontUnload = 4;
} // namespace

// ---- Loading support ----------------------------------------------------------------------------

void ResetPlayerForSceneLoad()
{
    GetGlobalCallbacks().resetForSceneLoad.Invoke();
    GetRenderTextureTempManager().GarbageCollect(0);
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
    ClearLogOnceSet();
    if (IsScriptingRuntimeInitialized())
        ScriptingGCCollect();
    // The frame's render preparation: the new scene's renderers enter the scene now.
    PrepareFrameRendering();
    // The physics forgets the pairs of the scenes that went.
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->ResetSceneState();
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(DelayedCallManager::kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(quality->GetCurrentIndex(), false);
}

void CollectUnloadCandidates(dynamic_array<int32_t>& instanceIDs)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), gameObjects, true);
    for (Object* object : gameObjects)
        if (!(object->GetHideFlags() & kHideFlagDontUnload) != 0 && !object->IsPersistent())
            instanceIDs.push_back(object->GetInstanceID());
}

void ThreadSleepShort()
{
    Thread::Sleep(0.01);
}
