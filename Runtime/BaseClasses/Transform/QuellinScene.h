#pragma once
// QuellinScene: one scene of the running game: which scene of the build it is (path, name,
// shared-assets file, build index), where it is in its life (unloaded, loading, loaded,
// unloading), its four per-scene managers and its root transforms in the order they joined.
// Scenes are shared with load operations on the preload thread, so they are reference counted;
// the scene manager's list holds one reference.
//
//     QuellinScene* scene = GetRuntimeSceneManager()->CreateScene("Assets/Harbour.quellin", "", 2);
//     QuellinScene::AddRootObject(*scene, *transform);    // at the end of the list
//     for (TransformRootLink* l = scene->FirstRoot(); l != scene->EndRoot(); l = l->next) ... l->owner
//     scene->Release();                                   // the last one unlinks the roots, frees
//
// Main thread only, except the reference count.

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class Object;
class Transform;

// Membership of a root transform in its scene's list (a circular list with a sentinel head).
// previous and next are null while the link is not in use.
struct TransformRootLink
{
    TransformRootLink* previous = nullptr;
    TransformRootLink* next = nullptr;
    Transform* owner = nullptr;

    bool IsInUse() const { return next != nullptr; }
};

class QuellinScene : public ThreadSharedObject
{
public:
    enum State
    {
        kUnloaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kSceneManagerCount = 4;
    static constexpr int kFirstSceneManagerIndex = 24; // slot 0 is manager table index 24

    // A new scene (one reference, state unloaded, no managers, fresh handle) that no list holds.
    static QuellinScene* Create(const char* path, const char* sharedAssetsPath = "", int32_t buildIndex = -1);
    // Drops one reference; the last one unlinks every root (their scene pointers are cleared)
    // and frees the scene.
    void Release() { ThreadSharedObject::Release(kMemSceneManager); }

    // Links the transform at the end of the scene's roots unless its link is already in use; in
    // every case the transform's scene becomes this scene. Returns the scene.
    static QuellinScene* AddRootObject(QuellinScene& scene, Transform& transform);
    // Unlinks the transform from its scene's list when linked and clears its scene pointer.
    // The flag is not used.
    static void RemoveRootObject(Transform& transform, int32_t flag = 0);
    // The scene's manager of table index 24-27, or null (other indices, no scene, gone).
    static Object* GetSceneSetting(const QuellinScene* scene, int managerIndex);

    int32_t GetHandle() const { return m_Handle; }
    const char* GetPath() const { return m_Path.c_str(); }
    // The path's last component without its extension.
    const char* GetName() const { return m_Name.c_str(); }
    const char* GetSharedAssetsPath() const { return m_SharedAssetsPath.c_str(); }
    const uint8_t* GetGUID() const { return m_GUID; }
    void SetGUID(const uint8_t* guid);
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetSceneManagerID(int slot) const { return m_Managers[slot]; }
    void SetSceneManagerID(int slot, int32_t instanceID) { m_Managers[slot] = instanceID; }

    int32_t GetRootCount() const;
    TransformRootLink* FirstRoot() { return m_Roots.next; }
    TransformRootLink* EndRoot() { return &m_Roots; }
    // Moves every root of `source` to the end of this scene's list, in their order.
    void TakeRootsOf(QuellinScene& source);

private:
    QuellinScene(const char* path, const char* sharedAssetsPath, int32_t buildIndex);
    ~QuellinScene() override;

    int32_t m_Handle;
    EngineString m_Path;
    EngineString m_Name;
    EngineString m_SharedAssetsPath;
    uint8_t m_GUID[16] = {};
    int32_t m_BuildIndex;
    int32_t m_State = kUnloaded;
    int32_t m_Managers[kSceneManagerCount] = {0, 0, 0, 0};
    TransformRootLink m_Roots; // sentinel
};
