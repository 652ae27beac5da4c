#pragma once
// Behaviours that move, turn or push effect objects and the bodies around them (degrees, scaled
// game seconds, world units):
//
// AutoRotate: spins its object about its own up axis (or forward axis) at `speed` degrees per
// second while `rotate`; `baseScale` is the unscaled size a marker appearance scales from.
// RandomStartRotation: a random world orientation at start, per axis within the bounds.
// Sway: moves its object along its own right and/or up axis by sin(frequency * t) * amplitude
// every frame (a displacement per frame, so the speed follows the sine), with the amplitude and
// frequency drawn at start.
// ReturningEffect: starts `startOffset` away from where it was placed and flies back at `speed`;
// on arrival (within `arrivalDistance`) it is destroyed or left in place, and may spawn
// `impactPrefab`. Its particle systems emit at `speed` / 10 times their authored rate while it
// flies; on arrival they get their rate back, or with `stopEmissionOnArrival` stop emitting and
// the object goes once its last particles have lived out their time.
// RadialImpulseBurst: `delay` seconds after start, pushes every rigid body whose collider
// overlapped the sphere of `radius` at start away from the centre (shifted by a random whole
// offset of -3..2 per axis) through BodyPush.
//
//     BodyPush::PushFrom(body, ForceMode::Impulse, 10, centre, 10, Vector3{});
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class AutoRotate : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AutoRotate, QuellinEngine::CodeBehaviour);

public:
    bool rotate;
    bool aroundForward;
    float speed; // degrees per second; default 15
    QuellinEngine::Vector3 baseScale;

    void ctor()
    {
        speed = 15.0f;
        baseScale = QuellinEngine::Vector3{1, 1, 1};
    }
    void Reset();
    void Update();
};

class RandomStartRotation : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RandomStartRotation, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector3 minAngles; // degrees; default (0, 0, 0)
    QuellinEngine::Vector3 maxAngles; // degrees; default (0, 360, 0)

    void ctor() { maxAngles = QuellinEngine::Vector3{0, 360, 0}; }
    void Start();
};

class Sway : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Sway, QuellinEngine::CodeBehaviour);

public:
    float amplitudeMin, amplitudeMax;
    float frequencyMin, frequencyMax; // radians per second of game time
    bool swayRight;
    bool swayUp;
    float amplitude, frequency; // drawn at start

    void Start();
    void Update();
};

class ReturningEffect : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ReturningEffect, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector3 origin;      // set at start: where the object was placed
    QuellinEngine::Vector3 startOffset; // world space
    float speed;                        // units per second; default 10
    Ref<QuellinEngine::GameObject> impactPrefab;
    bool destroyOnArrival;
    bool stopEmissionOnArrival;
    float distance;
    float arrivalDistance; // default 2
    // Found when it sets off.
    Ref<scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>> particleSystems;

    void ctor()
    {
        speed = 10.0f;
        arrivalDistance = 2.0f;
    }
    void Start();
    Ref<System::Collections::IEnumerator> Travel();
};

class RadialImpulseBurst : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RadialImpulseBurst, QuellinEngine::CodeBehaviour);

public:
    float radius; // default 10
    float force;  // default 10
    float delay;  // seconds; default 0.2
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> colliders;

    void ctor()
    {
        radius = 10.0f;
        force = 10.0f;
        delay = 0.2f;
    }
    void Start();
    Ref<System::Collections::IEnumerator> Burst();
};

class BodyPush : public System::Object
{
    SCRIPT_CLASS(BodyPush, System::Object);

public:
    // Adds (body position - (centre + offset)) * (force / 5) to `body` in `mode` when the body is
    // within `radius` of `centre`: a body at the rim is pushed harder than one near the centre.
    static void PushFrom(Ref<QuellinEngine::Rigidbody> body, QuellinEngine::ForceMode mode, float force,
                         QuellinEngine::Vector3 centre, float radius, QuellinEngine::Vector3 offset);
    // The continuous-force forms, without and with an offset.
    static void PushFrom(Ref<QuellinEngine::Rigidbody> body, float force, QuellinEngine::Vector3 centre, float radius)
    {
        PushFrom(body, QuellinEngine::ForceMode::Force, force, centre, radius, QuellinEngine::Vector3{});
    }
    static void PushFrom(Ref<QuellinEngine::Rigidbody> body, float force, QuellinEngine::Vector3 centre, float radius,
                         QuellinEngine::Vector3 offset)
    {
        PushFrom(body, QuellinEngine::ForceMode::Force, force, centre, radius, offset);
    }
};
} // namespace Game
