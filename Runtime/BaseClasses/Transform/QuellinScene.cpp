#include "Runtime/BaseClasses/Transform/QuellinScene.h"

#include <cstring>
#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Transform.h"

namespace
{
EngineString NameOfPath(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* start = slash ? slash + 1 : path;
    const char* dot = std::strrchr(start, '.');
    return EngineString(start, dot ? static_cast<size_t>(dot - start) : std::strlen(start));
}
} // namespace

QuellinScene::QuellinScene(const char* path, const char* sharedAssetsPath, int32_t buildIndex)
    : m_Handle(Object::AllocateNextLowestInstanceID())
    , m_Path(path ? path : "")
    , m_Name(NameOfPath(path ? path : ""))
    , m_SharedAssetsPath(sharedAssetsPath ? sharedAssetsPath : "")
    , m_BuildIndex(buildIndex)
{
    m_Roots.previous = &m_Roots;
    m_Roots.next = &m_Roots;
}

QuellinScene::~QuellinScene()
{
    while (m_Roots.next != &m_Roots)
        RemoveRootObject(*m_Roots.next->owner);
}

QuellinScene* QuellinScene::Create(const char* path, const char* sharedAssetsPath, int32_t buildIndex)
{
    void* memory = LabeledNew(sizeof(QuellinScene), kMemSceneManager, 16, __FILE__, __LINE__);
    return new (memory) QuellinScene(path, sharedAssetsPath, buildIndex);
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

Object* QuellinScene::GetSceneSetting(const QuellinScene* scene, int managerIndex)
{
    if (scene == nullptr || managerIndex < kFirstSceneManagerIndex ||
        managerIndex >= kFirstSceneManagerIndex + kSceneManagerCount)
        return nullptr;
    const int32_t id = scene->m_Managers[managerIndex - kFirstSceneManagerIndex];
    return id == 0 ? nullptr : static_cast<Object*>(PPtr<Object>(id));
}

void QuellinScene::SetGUID(const uint8_t* guid)
{
    if (guid != nullptr)
        std::memcpy(m_GUID, guid, sizeof(m_GUID));
    else
        std::memset(m_GUID, 0, sizeof(m_GUID));
}

int32_t QuellinScene::GetRootCount() const
{
    int32_t count = 0;
    for (const TransformRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

void QuellinScene::TakeRootsOf(QuellinScene& source)
{
    if (&source == this)
        return;
    for (TransformRootLink* link = source.m_Roots.next; link != &source.m_Roots; link = link->next)
        link->owner->SetSceneInternal(this);
    if (source.m_Roots.next == &source.m_Roots)
        return;
    TransformRootLink* first = source.m_Roots.next;
    TransformRootLink* last = source.m_Roots.previous;
    first->previous = m_Roots.previous;
    m_Roots.previous->next = first;
    last->next = &m_Roots;
    m_Roots.previous = last;
    source.m_Roots.next = &source.m_Roots;
    source.m_Roots.previous = &source.m_Roots;
}
