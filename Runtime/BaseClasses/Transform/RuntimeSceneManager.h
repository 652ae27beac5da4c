#pragma once
// RuntimeSceneManager: the scenes of the running game. It keeps every scene in creation order,
// the scenes whose load has not been activated yet, the stack of scenes being activated, the
// active scene (whose per-scene managers are the current ones) and the game objects that survive
// single-mode loads. It unloads scenes and merges them; the scene load operation (assets module)
// creates scenes here and drives their activation.
//
//     RuntimeSceneManager::Initialize();                 // engine start-up
//     GetRuntimeSceneManager()->ActivateFirstScene();    // the empty initial scene, active
//     QuellinScene* scene = GetRuntimeSceneManager()->CreateScene(path, sharedAssets, buildIndex);
//     GetRuntimeSceneManager()->UnloadScene(scene);
//     RuntimeSceneManager::Cleanup();                    // releases the scenes still listed, with their managers
//
// New root transforms join the scene being activated, else the active scene. Scene events go
// to the global callbacks (sceneUnloaded, activeSceneChanged). Main thread only.

#include <cstdint>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class QuellinScene;

// Gathers an object and everything it owns (its components, its children and theirs); the
// persistence layer installs it at start-up. Without it only the object itself is gathered.
typedef void (*SceneObjectIDCollector)(Object& object, std::set<int32_t>& collected);

class RuntimeSceneManager
{
public:
    static void Initialize();
    static void Cleanup();
    static void SetObjectIDCollector(SceneObjectIDCollector collector);

    virtual ~RuntimeSceneManager();
    // The scene of that handle among all scenes, or null.
    virtual QuellinScene* GetSceneByHandle(int32_t handle) const;
    // Moves the source's roots to the end of the destination's, then unloads the source.
    virtual bool MergeScenes(QuellinScene* source, QuellinScene* destination);

    // A new scene (state unloaded) at the end of the scenes list, which holds its reference.
    QuellinScene* CreateScene(const char* path, const char* sharedAssetsPath = "", int32_t buildIndex = -1);
    // The initial scene: empty path, default managers, loaded and active.
    QuellinScene* ActivateFirstScene();

    const dynamic_array<QuellinScene*>& GetScenes() const { return m_Scenes; }
    const dynamic_array<QuellinScene*>& GetLoadingScenes() const { return m_LoadingScenes; }
    int32_t GetSceneCount() const { return static_cast<int32_t>(m_Scenes.size()); }
    // Every scene whose state is not unloaded, in list order.
    void CollectLoadedScenes(dynamic_array<QuellinScene*>& scenes) const;

    // The active scene, else the scene being activated, else null.
    QuellinScene* GetActiveScene() const { return m_ActiveScene ? m_ActiveScene : GetTopScene(); }
    // The scene being activated (the top of the activating stack), or null.
    QuellinScene* GetTopScene() const { return m_ActivatingScenes.empty() ? nullptr : m_ActivatingScenes.back(); }
    // Refused unless the scene is loaded and not already active. Makes its managers current and
    // reports the change (previous handle or 0, new handle).
    bool SetActiveScene(QuellinScene* scene);

    // Refused for scenes not listed, loading or unloading, and (with a warning) for the last
    // loaded scene. Destroys the scene's roots and managers and releases it.
    bool UnloadScene(QuellinScene* scene);
    // Single-mode loads: every loaded scene is told unloaded, loses its managers and roots (the
    // root objects themselves were destroyed or are kept) and leaves the list; loading scenes stay.
    void UnloadScenesForReplacement();
    // Shut-down: the scenes whose loads were never activated are unloaded.
    void UnloadPendingScenes();

    // Scene managers of slots 24-27 among `objects` (the loaded managers' group); missing ones are
    // created with default values. Two of one kind are reported.
    void FindSceneManagers(QuellinScene* scene, Object* const* objects, size_t count);
    void MakeSceneManagersCurrent(QuellinScene* scene);

    // The load operation's side of a scene's life.
    void AddLoadingScene(QuellinScene* scene);
    void PushActivatingScene(QuellinScene* scene);
    void FinishActivation(QuellinScene* scene);

    // Don't-destroy-on-load list (game-object identifiers, in order of marking).
    void AddDontDestroyOnLoad(int32_t gameObjectID) { m_DontDestroyOnLoad.push_back(gameObjectID); }
    const dynamic_array<int32_t>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }
    void ClearDontDestroyOnLoad() { m_DontDestroyOnLoad.clear(); }
    // The marked objects and everything they own; entries whose object is gone leave the list.
    void CollectDontDestroyOnLoadObjects(std::set<int32_t>& collected);

private:
    RuntimeSceneManager();
    void UnloadSceneContents(QuellinScene* scene);
    // loadMissing: a manager not in memory is read back to be destroyed (false: it is skipped).
    void DestroySceneManagers(QuellinScene* scene, bool loadMissing = true);

    dynamic_array<QuellinScene*> m_Scenes;
    dynamic_array<QuellinScene*> m_LoadingScenes;
    QuellinScene* m_ActiveScene;
    dynamic_array<QuellinScene*> m_ActivatingScenes;
    dynamic_array<int32_t> m_DontDestroyOnLoad;
};

// Null outside Initialize … Cleanup.
RuntimeSceneManager* GetRuntimeSceneManager();

// Keeps a root game object (or the game object of a component on a root) through single-mode
// loads: it leaves its scene and joins the don't-destroy list. Children and other objects are
// refused with a warning.
bool DontDestroyOnLoad(Object* object);
