#pragma once
// LoadSceneOperation: loads one scene. On the preload thread it reads what the scene's preload
// data names, the scene's shared-assets file and the scene's own file (its objects get fresh
// instance identifiers, so one scene can be loaded twice); the assets are integrated a few per
// frame like any load, while the scene's game objects, components and per-scene managers are held
// back and brought to life together at activation. A single-mode load replaces every loaded
// scene (keeping the don't-destroy-on-load objects), an additive one joins them, the first scene
// at start-up (mode 2) replaces the empty initial scene.
//
//     LoadSceneOperation* load = LoadSceneAsyncNameIndexInternal("Harbour", -1, false, false);
//     if (load) { load->SetAllowSceneActivation(false); ... load->Release(); }
//     QuellinScene* first = LoadSceneSync(path, "level0", "sharedassets0.assets", 0, kLoadSceneFirst);
//
// What the engine builds in other modules is reached through SceneLoadHooks (any entry may be
// null: that step is skipped).

#include <cstdint>

#include "Runtime/Assets/Loading/LoadOperation.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Strings/EngineString.h"

class QuellinScene;

enum LoadSceneMode
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadSceneFirst = 2, // the first scene at start-up
};

struct SceneLoadHooks
{
    // A single-mode load queues an unused-asset unload behind the scene.
    void (*queueUnloadUnusedAssets)();
    // Single activation, in this order around the destruction of the old scenes' objects.
    void (*hideOnScreenKeyboard)();
    void (*audioSceneChange)();
    // After the new scene is active (single and first-scene loads).
    void (*resetPlayerForSceneLoad)();
    void (*syncTimeToLevelLoad)();
};
void SetSceneLoadHooks(const SceneLoadHooks* hooks);
// Null when none are installed.
const SceneLoadHooks* GetSceneLoadHooks();

// Where a scene's objects are: filled by ResolveScene.
struct SceneInfo
{
    EngineString path;
    EngineString levelFile;
    EngineString sharedAssetsPath;
    int32_t buildIndex = -1;
};

// Build index -1 names the scene by name (a loaded asset bundle's scene first, then the build);
// any other index is a scene of the build. False when there is no such scene.
bool ResolveScene(const char* name, int32_t buildIndex, SceneInfo& info);

// Called with (perform ms, main-thread integration ms, time-sliced integration ms, total ms,
// the operation's name) when a scene load completes.
typedef CallbackArray<float, float, float, float, const char*> SceneLoadTimingCallbackArray;
SceneLoadTimingCallbackArray& GetSceneLoadTimingCallbacks();

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(QuellinScene* scene, const char* levelFile, int32_t mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void SetFinalTiming(float performMs, float integrateMainThreadMs, float integrateTimeSlicedMs,
                        float totalMs) override;
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    // Null once activated.
    QuellinScene* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }

    // The scene file could not be read whole: the scene is not opened (the open scenes stay).
    bool IsRefusedAsDamaged() const { return m_Damaged; }

private:
    void ActivateSingle();
    void ActivateScene();
    // A scene that is not opened (damaged, or loaded as the player quits): its objects go again
    // without waking, and so does the scene.
    void DiscardScene();

    QuellinScene* m_Scene;
    EngineString m_LevelFile;
    LoadedObjectLists m_LoadedObjects;
    int32_t m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_ActivationLatch = false;
    bool m_Damaged = false;
    bool m_MustCompleteNextFrame;
};

// Creates the scene (state loading) and queues its load; the caller holds the returned reference.
LoadSceneOperation* CreateLoadSceneOperation(const char* path, const char* levelFile, const char* sharedAssetsPath,
                                             const uint8_t* guid, int32_t buildIndex, int32_t mode,
                                             bool mustCompleteNextFrame);
// Loads and activates before returning; the new scene.
QuellinScene* LoadSceneSync(const char* path, const char* levelFile, const char* sharedAssetsPath, const uint8_t* guid,
                            int32_t buildIndex, int32_t mode);
// Start-up: the don't-destroy list emptied, the empty first scene made active, then the build's
// first scene ("level0", "sharedassets0.assets") loaded with mode 2 before returning. Null when
// there is no scene manager.
QuellinScene* LoadFirstScene();
// The script API's asynchronous load: by name (build index -1) or by build index. Null, with the
// error logged, when there is no such scene.
LoadSceneOperation* LoadSceneAsyncNameIndexInternal(const char* name, int32_t buildIndex, bool additive,
                                                    bool mustCompleteNextFrame);

// Destroys every game object of the loaded scenes that is neither persistent nor carries hide
// flag 4, then takes the scenes off the list; prints the time taken.
void DestroySceneObjects();
