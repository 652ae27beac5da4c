#pragma once
// Effect lifetimes that effect prefabs carry:
//
// ParticleAutoDestroy: a one-shot particle effect removes its object once it has played (its
// system's duration plus its start lifetime, so the last particles live out their time); a looping
// effect stays. `DestroyAfterPlay` does the same for any effect object, looping or not.
//
// EffectSequence: plays its `prefabs` one after another as one composite effect. Step i waits
// `delays`[i], spawns prefab i at the sequence's position plus `offsets`[i] (world axes, the
// prefab's own rotation) under the sequence, and after another `delays`[i] moves on. After the last
// step the sequence waits that step's duration and destroys itself unless the step loops. A step
// whose instance has no particle system ends the sequence where it is. Missing delays and offsets
// count as 0 (warned once per sequence).
//
//     Ref<EffectSequence> blast = Object::Instantiate(explosionSequencePrefab, hitPoint, rotation);
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class ParticleAutoDestroy : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleAutoDestroy, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::ParticleSystem> particles;

    void Start();
    // Destroys `effect` after its particle system's duration + start lifetime, looping or not.
    static void DestroyAfterPlay(Ref<QuellinEngine::GameObject> effect);
};

class EffectSequence : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EffectSequence, QuellinEngine::CodeBehaviour);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    Ref<List<Ref<QuellinEngine::GameObject>>> prefabs;
    Ref<List<float>> delays;
    Ref<List<QuellinEngine::Vector3>> offsets;
    bool destroyPrevious;
    Ref<QuellinEngine::GameObject> currentEffect; // the last effect spawned
    float currentDuration;                        // its particle system's duration
    bool currentLoops;                            // its particle system loops
    int32_t index;                                // the step being played (stored: the first step)

    void ctor();
    void Start();
    // Waits, spawns step `index` and hands over to the advance routine.
    Ref<System::Collections::IEnumerator> CreateStepRoutine(int32_t index);
    // Waits `wait` seconds, then starts the next step or ends the sequence.
    Ref<System::Collections::IEnumerator> CreateAdvanceRoutine(float wait);

    float DelayAt(int32_t step);
    QuellinEngine::Vector3 OffsetAt(int32_t step);

private:
    bool warnedShortLists = false;
};

// A developer's free camera: W/S/A/D fly it in its own space, the arrows pitch it (own space)
// and turn it about the world's up axis.
class DebugFlyCamera : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DebugFlyCamera, QuellinEngine::CodeBehaviour);

public:
    float moveSpeed; // units per second
    float turnSpeed; // degrees per second

    void ctor()
    {
        moveSpeed = 200.0f;
        turnSpeed = 40.0f;
    }
    void Update();
};
} // namespace Game
