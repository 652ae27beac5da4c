#pragma once
// ObjectPool: pre-creates inactive copies of prefabs when its scene starts and hands them out in
// rotation, so that often-spawned objects need no creation during play. One pool is meant to exist
// per scene; the operations are static and work on the pool that woke last. Copies are keyed by
// the prefab's instance identifier, so one pool holds copies of many prefabs.
//
//     // in the scene: prefabs = {shell, splash}, counts = {12, 6}
//     Ref<GameObject> shell = ObjectPool::GetNext(shellPrefab, true);   // active copy
//     ObjectPool::Preload(flarePrefab, 4);                               // more copies later
//     ObjectPool::Unload(flarePrefab);                                   // destroys them
//
// The rotation does not ask whether a copy is still in use: after the last copy the first one is
// handed out again. Every copy's PoolMarker components (inactive ones included) are marked pooled.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace Game
{
using scriptrt::Ref;

// Marks an object as owned by the pool.
class PoolMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PoolMarker, QuellinEngine::CodeBehaviour);

public:
    bool pooled;
};

class ObjectPool : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectPool, QuellinEngine::CodeBehaviour);

public:
    using CopyList = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
    struct Statics
    {
        Ref<ObjectPool> current; // the pool that woke last
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // Serialized in the scene.
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> prefabs;
    Ref<scriptrt::Array<int32_t>> counts; // copies per prefab, same index
    bool hideCopies;                      // copies hidden from the editor's hierarchy

    void ctor();
    // Adds `count` inactive copies to the prefab's pool (none for zero or less: the pool exists).
    static void Preload(Ref<QuellinEngine::GameObject> prefab, int32_t count);
    // The next copy in rotation, activated when `activate`; null with an error without a pool.
    static Ref<QuellinEngine::GameObject> GetNext(Ref<QuellinEngine::GameObject> prefab, bool activate);
    // Destroys all copies of the prefab and forgets its pool; a warning without a pool.
    static void Unload(Ref<QuellinEngine::GameObject> prefab);
    static bool IsReady();

    void Awake();
    void Start();

private:
    bool ready;
    Ref<System::Collections::Generic::Dictionary<int32_t, Ref<CopyList>>> pools;
    Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>> cursors;
};
} // namespace Game
