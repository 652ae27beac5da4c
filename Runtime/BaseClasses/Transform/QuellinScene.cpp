#include "Runtime/BaseClasses/Transform/QuellinScene.h"

#include <new>

#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"

QuellinScene::QuellinScene(const char* name) : m_Name(name ? name : "")
{
    m_Roots.previous = &m_Roots;
    m_Roots.next = &m_Roots;
}

QuellinScene::~QuellinScene()
{
    while (m_Roots.next != &m_Roots)
        RemoveRootObject(*m_Roots.next->owner);
}

QuellinScene* QuellinScene::Create(const char* name)
{
    void* memory = LabeledNew(sizeof(QuellinScene), kMemDefault, alignof(QuellinScene), __FILE__, __LINE__);
    return new (memory) QuellinScene(name);
}

void QuellinScene::Destroy(QuellinScene* scene)
{
    if (scene == nullptr)
        return;
    if (RuntimeSceneManager* manager = GetRuntimeSceneManager())
        manager->RemoveScene(scene);
    scene->~QuellinScene();
    LabeledDelete(scene, kMemDefault);
}

QuellinScene* QuellinScene::AddRootObject(QuellinScene& scene, Transform& transform)
{
    TransformRootLink& link = transform.GetRootLinkInternal();
    if (!link.IsInUse())
    {
        link.owner = &transform;
        link.previous = scene.m_Roots.previous;
        link.next = &scene.m_Roots;
        scene.m_Roots.previous->next = &link;
        scene.m_Roots.previous = &link;
    }
    transform.SetSceneInternal(&scene);
    return &scene;
}

void QuellinScene::RemoveRootObject(Transform& transform, int32_t)
{
    TransformRootLink& link = transform.GetRootLinkInternal();
    if (link.IsInUse())
    {
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.previous = nullptr;
        link.next = nullptr;
    }
    transform.SetSceneInternal(nullptr);
}

int32_t QuellinScene::GetRootCount() const
{
    int32_t count = 0;
    for (const TransformRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}
