#pragma once
// Pooling: spawns copies of prefabs and takes them back, so that effects, shells and flashes
// that come and go all battle long are made once and then reused.
//
//     Ref<GameObject> splash = Pools::Spawn(splashPrefab, point, Quaternion::get_identity());
//     ...
//     Pools::Despawn(splash);            // inactive, kept for the next Spawn of splashPrefab
//
// A spawned copy is active, stands at the given position and rotation and carries a
// PooledInstance marker naming its prefab. Despawn makes it inactive and keeps it; the next
// Spawn of the same prefab hands it out again (last despawned first). Despawning an object
// that no Spawn made, or one already despawned, logs one warning and changes nothing. Copies
// destroyed elsewhere are dropped when met. The pools live in one hidden holder object per
// scene and go with the scene. Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"

namespace Pooling
{
using scriptrt::Ref;

// On every copy a pool made: the prefab it came from and whether it is out (spawned).
class PooledInstance : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PooledInstance, QuellinEngine::CodeBehaviour);

public:
    int32_t prefabId;
    bool spawned;
};

class Pools : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Pools, QuellinEngine::CodeBehaviour);

public:
    using CopyList = System::Collections::Generic::List<Ref<PooledInstance>>; // the kept copies' markers
    struct Statics
    {
        Ref<Pools> holder;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // An active copy of `prefab` at `position` and `rotation`; null (with an error) without a prefab.
    static Ref<QuellinEngine::GameObject> Spawn(Ref<QuellinEngine::GameObject> prefab, QuellinEngine::Vector3 position,
                                                QuellinEngine::Quaternion rotation);
    // Makes a spawned copy inactive and keeps it for reuse.
    static void Despawn(Ref<QuellinEngine::GameObject> instance);
    // Despawn of the copy that carries `marker`, for a caller that keeps its copy's marker (a
    // pooled shell holds its own): the same checks and warning, without finding the marker again.
    static void DespawnMarked(Ref<PooledInstance> marker);
    // Makes `count` inactive copies ahead of play.
    static void Prewarm(Ref<QuellinEngine::GameObject> prefab, int32_t count);
    // Copies of `prefab` kept inactive now.
    static int32_t FreeCount(Ref<QuellinEngine::GameObject> prefab);

    void ctor();
    void OnDestroy();

private:
    static Ref<Pools> Holder();
    static void DespawnCopy(const Ref<QuellinEngine::GameObject>& instance, const Ref<PooledInstance>& marker);
    Ref<CopyList> FreeList(int32_t prefabId);
    Ref<PooledInstance> MakeCopy(Ref<QuellinEngine::GameObject> prefab, QuellinEngine::Vector3 position,
                                 QuellinEngine::Quaternion rotation);

    Ref<System::Collections::Generic::Dictionary<int32_t, Ref<CopyList>>> free;
};
} // namespace Pooling
