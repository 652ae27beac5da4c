#pragma once
// PooledEffect: on an effect prefab that the pool hands out (splashes, hits, flashes), returns
// the copy to its pool `lifetime` seconds (scaled time) after it was spawned, so effects that come
// and go all battle long are made once.
//
//     Pools::Spawn(splashPrefab, point, Quaternion::get_identity());   // back in the pool 2 s later
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class PooledEffect : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PooledEffect, QuellinEngine::CodeBehaviour);

public:
    float lifetime; // seconds; 2 unless the prefab says otherwise

    void ctor() { lifetime = 2.0f; }
    void OnEnable();
    void OnDisable();
    void ReturnToPool();
};
} // namespace Game
