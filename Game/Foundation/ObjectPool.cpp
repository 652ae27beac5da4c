#include "Game/Foundation/ObjectPool.h"

#include "Game/Foundation/GameTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;

namespace
{
constexpr int32_t kHideInHierarchy = 1;

// The script API has no hideFlags accessor yet; its internal call is there.
void SetHideFlags(const Ref<GameObject>& object, int32_t flags)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(System::Object*, int32_t))
    (object.object(), flags);
}

Ref<String> NoPoolText(const Ref<GameObject>& prefab, int32_t key)
{
    return String::Concat(String::Concat(GameTexts::NoPoolLead(), prefab->get_name(), GameTexts::NoPoolMiddle()),
                          scriptrt::ToStringOf(key), GameTexts::NoPoolTail());
}
} // namespace

void ObjectPool::ctor()
{
    pools = System::Collections::Generic::Dictionary<int32_t, Ref<CopyList>>::New();
    cursors = System::Collections::Generic::Dictionary<int32_t, int32_t>::New();
    prefabs = scriptrt::Array<Ref<GameObject>>::New(0);
    counts = scriptrt::Array<int32_t>::New(0);
}

void ObjectPool::Awake()
{
    if (S().current != nullptr)
        Debug::LogWarning(GameTexts::SecondPool());
    S().current = Ref<ObjectPool>(this);
}

void ObjectPool::Start()
{
    ready = false;
    for (int32_t i = 0; i < prefabs->get_Length(); ++i)
        Preload((*prefabs)[i], (*counts)[i]);
    ready = true;
}

void ObjectPool::Preload(Ref<GameObject> prefab, int32_t count)
{
    Ref<ObjectPool> pool = S().current;
    const int32_t key = prefab->GetInstanceID();
    if (!pool->pools->ContainsKey(key))
    {
        pool->pools->Add(key, CopyList::New());
        pool->cursors->Add(key, 0);
    }
    Ref<CopyList> list = pool->pools->get_Item(key);
    Ref<QuellinEngine::Transform> place = prefab->get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> copy =
            QuellinEngine::Object::Instantiate<GameObject>(prefab, place->get_position(), place->get_rotation());
        copy->SetActive(false);
        for (const Ref<PoolMarker>& marker : *copy->GetComponentsInChildren<PoolMarker>(true))
            marker->pooled = true;
        list->Add(copy);
        if (pool->hideCopies)
            SetHideFlags(copy, kHideInHierarchy);
    }
}

Ref<GameObject> ObjectPool::GetNext(Ref<GameObject> prefab, bool activate)
{
    Ref<ObjectPool> pool = S().current;
    const int32_t key = prefab->GetInstanceID();
    int32_t cursor = 0;
    if (!pool->cursors->TryGetValue(key, cursor))
    {
        Debug::LogError(NoPoolText(prefab, key));
        return nullptr;
    }
    Ref<CopyList> list = pool->pools->get_Item(key);
    const int32_t next = cursor + 1;
    pool->cursors->set_Item(key, next < list->get_Count() ? next : 0);
    Ref<GameObject> copy = list->get_Item(cursor);
    if (activate)
        copy->SetActive(true);
    return copy;
}

void ObjectPool::Unload(Ref<GameObject> prefab)
{
    Ref<ObjectPool> pool = S().current;
    const int32_t key = prefab->GetInstanceID();
    Ref<CopyList> list;
    if (!pool->pools->TryGetValue(key, list))
    {
        Debug::LogWarning(NoPoolText(prefab, key));
        return;
    }
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        Ref<GameObject> copy = list->get_Item(i);
        list->RemoveAt(i);
        QuellinEngine::Object::Destroy(copy);
    }
    pool->pools->Remove(key);
    pool->cursors->Remove(key);
}

bool ObjectPool::IsReady()
{
    return S().current->ready;
}
} // namespace Game

SCRIPT_REFLECT(Game::PoolMarker, "Game", SCRIPT_FIELD(pooled));
SCRIPT_REFLECT(Game::ObjectPool, "Game", SCRIPT_FIELD(prefabs), SCRIPT_FIELD(counts), SCRIPT_FIELD(hideCopies),
               SCRIPT_PRIVATE_FIELD(ready, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(pools, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(cursors, SCRIPT_NONSERIALIZED), SCRIPT_STATIC_FIELD(current),
               SCRIPT_METHOD(Preload), SCRIPT_METHOD(GetNext), SCRIPT_METHOD(Unload), SCRIPT_METHOD(IsReady));
