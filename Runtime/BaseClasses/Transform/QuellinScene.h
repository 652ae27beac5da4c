#pragma once
// QuellinScene: a loaded scene as the transforms see it: an ordered list of its root transforms.
// Only the root list lives here so far; scene loading adds the rest of a scene around it.
//
//     QuellinScene* scene = QuellinScene::Create("Harbour");
//     GetRuntimeSceneManager()->PushScene(scene);        // new roots join the newest scene
//     QuellinScene::AddRootObject(*scene, *transform);    // at the end of the list
//     for (TransformRootLink* l = scene->FirstRoot(); l != scene->EndRoot(); l = l->next) ... l->owner
//     QuellinScene::Destroy(scene);                       // unlinks every root first
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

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

class QuellinScene
{
public:
    static QuellinScene* Create(const char* name);
    // Unlinks every root (their scene pointers are cleared), leaves the scene manager, frees.
    static void Destroy(QuellinScene* scene);

    // Links the transform at the end of the scene's roots unless its link is already in use; in
    // every case the transform's scene becomes this scene. Returns the scene.
    static QuellinScene* AddRootObject(QuellinScene& scene, Transform& transform);
    // Unlinks the transform from its scene's list when linked and clears its scene pointer.
    // The flag is not used.
    static void RemoveRootObject(Transform& transform, int32_t flag = 0);

    const char* GetName() const { return m_Name.c_str(); }
    int32_t GetRootCount() const;
    TransformRootLink* FirstRoot() { return m_Roots.next; }
    TransformRootLink* EndRoot() { return &m_Roots; }

private:
    explicit QuellinScene(const char* name);
    ~QuellinScene();

    EngineString m_Name;
    TransformRootLink m_Roots; // sentinel
};
