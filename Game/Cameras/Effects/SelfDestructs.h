#pragma once
// Two ways an effect object ends itself (scaled game time):
//
// DelayedSelfDestruct: destroys its object `delay` seconds after it starts.
// CountdownSelfDestruct: counts `lifetime` down by the frame time every frame and destroys its
// object once it is below 0 (a time scale of 0 never counts down).
//
//     flash->AddComponent<DelayedSelfDestruct>()->delay = 0.3f;
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class DelayedSelfDestruct : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DelayedSelfDestruct, QuellinEngine::CodeBehaviour);

public:
    float delay; // seconds from start to destruction

    void Start();
    Ref<System::Collections::IEnumerator> DestroyLater();
};

class CountdownSelfDestruct : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CountdownSelfDestruct, QuellinEngine::CodeBehaviour);

public:
    float lifetime; // seconds left; default 1

    void ctor() { lifetime = 1.0f; }
    void Update();
};
} // namespace Game

namespace Game
{
// ParticleAutoRelease: watches its object's particle system (children included) every 0.5 s and,
// once nothing is alive, destroys the object, or returns it to the object pool (`onlyDeactivate`
// and `returnToPool`), or only deactivates it (`onlyDeactivate` alone). The watch starts on every
// activation, so a pooled or reactivated effect is watched again. An object without a system of
// its own is watched through the systems under it; a pool's effect made without the pool (a copy
// in an effect sequence or the preview scene) is destroyed instead, since no pool would take it.
class ParticleAutoRelease : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleAutoRelease, QuellinEngine::CodeBehaviour);

public:
    bool onlyDeactivate;
    bool returnToPool;

    void OnEnable();
    Ref<System::Collections::IEnumerator> WatchParticles();
    // Whether a particle of the effect is alive or one of its systems still emits.
    bool AnyAlive();
};
} // namespace Game
