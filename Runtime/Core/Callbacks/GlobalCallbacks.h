#pragma once
// GlobalCallbacks: the engine-wide callback arrays through which modules hear about
// start-up stages, scene loads, graphics-device changes, shut-down and log messages
// without knowing each other. The owner of an event invokes its array; subscribers register.
//
//     GetGlobalCallbacks().didUnloadUnusedAssets.Register(&PhysicsManager::RecreateSceneIfEmpty);
//     GetGlobalCallbacks().sceneUnloaded.Invoke(sceneHandle);
//
// The 62 members keep a fixed order (members 36-45 are the array rendererTypeVisible, 52-61 the
// array rendererTypeShadowCasters).

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogType.h"

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class BaseRenderer;
class Camera;
class CullResults;
class GenericSlowGarbageCollector;
class LoadedObjectLists;
class Matrix4x4f;
struct CullingList;

// (message, listener stack trace, log type, called on the main thread)
typedef CallbackArray<const char*, const char*, LogType, bool> LogCallbackArray;

struct GlobalCallbacks
{
    enum
    {
        kRendererTypeCount = 10
    };

    constexpr GlobalCallbacks() = default;

    CallbackArray<> didDestroySceneObjects;  // 0: scene loader, after a scene's objects are destroyed
    CallbackArray<> didUnloadScene;          // 1
    CallbackArray<int32_t> sceneUnloaded;    // 2: (scene handle)
    CallbackArray<> didUnloadUnusedAssets;   // 3
    CallbackArray<> beforePreloadOperations; // 4: preload thread, each time it wakes
    CallbackArray<int32_t, LoadedObjectLists&, int32_t>
        sceneLoadedBeforeAwake; // 5: (scene handle, loaded objects, load mode)
    CallbackArray<int32_t, LoadedObjectLists&, int32_t>
        sceneLoadedAfterAwake;                                           // 6: (scene handle, loaded objects, load mode)
    CallbackArray<GenericSlowGarbageCollector&> collectUnusedAssetRoots; // 7: batch deletion marks extra roots
    CallbackArray<> resetForSceneLoad;                                   // 8
    CallbackArray<> reserved9;                                           // 9
    CallbackArray<> initializedEngineNoGraphics;                         // 10
    CallbackArray<> initializedGfxDevice;                                // 11
    CallbackArray<> initializedEngineGraphics;                           // 12
    CallbackArray<> didInitializeGraphics;                               // 13: end of the graphics start-up
    CallbackArray<> graphicsTierChanged;                                 // 14
    CallbackArray<> beforeDestroyRemainingObjects;                       // 15: player shut-down
    CallbackArray<> destroyingRemainingObjects;                          // 16: right after 15
    CallbackArray<> beforeGfxDeviceCreation;                             // 17: just before the main device
    CallbackArray<> reserved18;                                          // 18
    CallbackArray<> reserved19;                                          // 19
    CallbackArray<> reserved20;                                          // 20
    CallbackArray<> reserved21;                                          // 21
    CallbackArray<> audioConfigurationChanged;                           // 22: before scripts are told
    CallbackArray<int32_t, uint64_t, uint64_t> sessionStateChanged;      // 23: (state, session id, elapsed ms)
    CallbackArray<bool> applicationPause;                                // 24: (paused)
    CallbackArray<> reserved25;                                          // 25
    CallbackArray<> playerQuit;                                          // 26: start of player shut-down
    CallbackArray<> reserved27;                                          // 27
    CallbackArray<> reserved28;                                          // 28
    CallbackArray<> reserved29;                                          // 29
    CallbackArray<> reserved30;                                          // 30
    CallbackArray<> exitPlayMode;                                        // 31: end of the player's life
    CallbackArray<> beforeFirstSceneLoad;                                // 32
    CallbackArray<Camera&> beforeCameraRender;                           // 33: Camera::Render
    CallbackArray<Camera&> beforeStandaloneRender;                       // 34: Camera::StandaloneRender
    // After the scene's culling: what the cull found visible in each list, before any of it is drawn.
    CallbackArray<const CullResults&> afterSceneCulling; // 35
    // 36-45: (visible renderers, count, camera, world-to-camera matrix), indexed by renderer type
    CallbackArray<BaseRenderer* const*, int32_t, Camera&, const Matrix4x4f&> rendererTypeVisible[kRendererTypeCount];
    LogCallbackArray logMessage;                        // 46: every log entry
    CallbackArray<int32_t, int32_t> activeSceneChanged; // 47: (previous scene, new scene)
    CallbackArray<> lightCulling;                       // 48
    CallbackArray<> lightProbesChanged;                 // 49
    CallbackArray<int32_t> gfxDeviceEvent;              // 50: (event type)
    // 51: a shadowed light's casters are culled (its five caster index lists, the scene's five
    // renderer lists they index), before its shadow map's caster queue is built.
    CallbackArray<const dynamic_array<int32_t>*, const CullingList*> shadowCasters;
    // 52-61: the casters of one renderer type that a light's map will draw (casters, count, the
    // camera, the light's world-to-local matrix), indexed by renderer type: a kind that makes its
    // geometry per camera makes it for casters the camera does not see.
    CallbackArray<BaseRenderer* const*, int32_t, Camera&, const Matrix4x4f&>
        rendererTypeShadowCasters[kRendererTypeCount];
};

GlobalCallbacks& GetGlobalCallbacks();
