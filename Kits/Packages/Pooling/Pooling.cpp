#include "Kits/Packages/Pooling/Pooling.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Pooling
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

void Pools::ctor()
{
    free = System::Collections::Generic::Dictionary<int32_t, Ref<CopyList>>::New();
}

void Pools::OnDestroy()
{
    if (S().holder.object() == this)
        S().holder = nullptr;
}

Ref<Pools> Pools::Holder()
{
    // A holder of an unloaded scene compares equal to null, so a new scene gets a fresh one.
    if (S().holder == nullptr)
    {
        Ref<GameObject> object = GameObject::New("[Pools]"_s);
        S().holder = object->AddComponent<Pools>();
    }
    return S().holder;
}

Ref<Pools::CopyList> Pools::FreeList(int32_t prefabId)
{
    Ref<CopyList> list;
    if (!free->TryGetValue(prefabId, list))
    {
        list = CopyList::New();
        free->Add(prefabId, list);
    }
    return list;
}

Ref<PooledInstance> Pools::MakeCopy(Ref<GameObject> prefab, Vector3 position, Quaternion rotation)
{
    Ref<GameObject> copy = QuellinEngine::Object::Instantiate<GameObject>(prefab, position, rotation);
    Ref<PooledInstance> marker = copy->GetComponent<PooledInstance>();
    if (marker == nullptr)
        marker = copy->AddComponent<PooledInstance>();
    marker->prefabId = prefab->GetInstanceID();
    marker->spawned = true;
    return marker;
}

Ref<GameObject> Pools::Spawn(Ref<GameObject> prefab, Vector3 position, Quaternion rotation)
{
    if (prefab == nullptr)
    {
        Debug::LogError("Pools.Spawn: no prefab given"_s);
        return nullptr;
    }
    Ref<Pools> pools = Holder();
    Ref<CopyList> list = pools->FreeList(prefab->GetInstanceID());
    while (list->get_Count() > 0)
    {
        const int32_t last = list->get_Count() - 1;
        Ref<PooledInstance> marker = list->get_Item(last);
        list->RemoveAt(last);
        if (marker == nullptr)
            continue; // destroyed while it was kept
        Ref<GameObject> copy = marker->get_gameObject();
        copy->get_transform()->SetPositionAndRotation(position, rotation);
        marker->spawned = true;
        copy->SetActive(true);
        return copy;
    }
    // Prefabs are often kept inactive in the scene; a spawned copy is active all the same.
    Ref<GameObject> copy = pools->MakeCopy(prefab, position, rotation)->get_gameObject();
    copy->SetActive(true);
    return copy;
}

void Pools::Despawn(Ref<GameObject> instance)
{
    if (instance == nullptr)
    {
        Debug::LogWarning("Pools.Despawn: no object given"_s);
        return;
    }
    DespawnCopy(instance, instance->GetComponent<PooledInstance>());
}

void Pools::DespawnMarked(Ref<PooledInstance> marker)
{
    if (marker == nullptr)
    {
        Debug::LogWarning("Pools.Despawn: no object given"_s);
        return;
    }
    DespawnCopy(marker->get_gameObject(), marker);
}

void Pools::DespawnCopy(const Ref<GameObject>& instance, const Ref<PooledInstance>& marker)
{
    if (marker == nullptr || !marker->spawned)
    {
        Debug::LogWarning(System::String::Concat("Pools.Despawn: not a spawned pooled copy: "_s, instance->get_name()),
                          instance);
        return;
    }
    marker->spawned = false;
    instance->SetActive(false);
    Holder()->FreeList(marker->prefabId)->Add(marker);
}

void Pools::Prewarm(Ref<GameObject> prefab, int32_t count)
{
    if (prefab == nullptr)
        return;
    Ref<Pools> pools = Holder();
    Ref<CopyList> list = pools->FreeList(prefab->GetInstanceID());
    Ref<QuellinEngine::Transform> place = prefab->get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<PooledInstance> marker = pools->MakeCopy(prefab, place->get_position(), place->get_rotation());
        marker->spawned = false;
        marker->get_gameObject()->SetActive(false);
        list->Add(marker);
    }
}

int32_t Pools::FreeCount(Ref<GameObject> prefab)
{
    if (prefab == nullptr || S().holder == nullptr)
        return 0;
    Ref<CopyList> list;
    return S().holder->free->TryGetValue(prefab->GetInstanceID(), list) ? list->get_Count() : 0;
}
} // namespace Pooling

SCRIPT_REFLECT(Pooling::PooledInstance, "Pooling", SCRIPT_FIELD(prefabId), SCRIPT_FIELD(spawned));
SCRIPT_REFLECT(Pooling::Pools, "Pooling", SCRIPT_PRIVATE_FIELD(free, SCRIPT_NONSERIALIZED), SCRIPT_STATIC_FIELD(holder),
               SCRIPT_METHOD(Spawn), SCRIPT_METHOD(Despawn), SCRIPT_METHOD(DespawnMarked), SCRIPT_METHOD(Prewarm),
               SCRIPT_METHOD(FreeCount));
