#pragma once
// The aircraft component and the small behaviours that ride on it.
//
// Aircraft: one plane model in the air. `IsFlying` holds from `Launch` (or from the object's
// activation with `launchOnEnable`) until `Stop`; while it flies the component measures the
// model's velocity from frame to frame, so a stop can say how fast and where the plane was going.
// `Stop(destroyed)` ends the flight, hides the model when the plane was destroyed and raises
// `StateChanged` with the flag, the velocity and the roll angle. The roll angle (degrees) turns the
// model about its own forward axis; setting it is the only thing that writes the model's rotation.
//
//     Ref<Aircraft> plane = bomber->GetComponent<Aircraft>();
//     plane->add_StateChanged(scriptrt::Bind<&Watcher::OnState>(watcher));
//     plane->Stop(false);                 // the fall effect on the same object takes over
//
// AircraftFallEffect: an aircraft that stops without being destroyed falls under gravity with a
// linear drag, its nose along the velocity, spinning faster and faster (at most a full turn a
// second) until the aircraft flies again. Without an aircraft on its object it logs one error at
// wake and does nothing.
//
// AircraftRollTest (key B: one full roll in 1 / `speed` seconds) and AircraftKeyTest (Space:
// launch a parked aircraft, or stop a flying one that also carries a fall effect) let a developer
// exercise an aircraft from the keyboard. PauseParticlesAfterDelay pauses its object's particle
// system, children included, `delay` seconds after it starts.
//
// Main thread; scaled frame time.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

// What an aircraft reports when it stops flying.
class AircraftStateEventArgs : public System::Object
{
    SCRIPT_CLASS(AircraftStateEventArgs, System::Object);

public:
    QuellinEngine::Vector3 velocity; // world units per second at the stop
    float angle;                     // the roll angle, degrees
    int32_t destroyed;               // 1 when the plane was destroyed

    void ctor(bool wasDestroyed, float vx, float vy, float vz, float rollAngle)
    {
        destroyed = wasDestroyed ? 1 : 0;
        velocity = QuellinEngine::Vector3{vx, vy, vz};
        angle = rollAngle;
    }
    bool get_Destroyed() { return destroyed != 0; }
};

SCRIPT_DELEGATE(AircraftStateHandler, "Game", void(Ref<System::Object>, Ref<AircraftStateEventArgs>));

class Aircraft : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Aircraft, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;

    Ref<QuellinEngine::Transform> model; // the model that flies, rolls and falls; the object's own transform when unset
    bool launchOnEnable;                 // a plane made active is airborne; default true
    bool flying;
    float rollAngle; // degrees about the model's forward axis
    Vector3 velocity;
    Vector3 lastPosition;
    bool measured; // `lastPosition` holds a position of this flight
    bool hidden;   // this component hid the model at a destroyed stop
    Ref<AircraftStateHandler> StateChanged;

    void ctor() { launchOnEnable = true; }
    void Awake();
    void OnEnable();
    // Measures the model's velocity while flying.
    void LateUpdate();

    bool get_IsFlying() { return flying; }
    float get_RollAngle() { return rollAngle; }
    void set_RollAngle(float degrees);
    Ref<QuellinEngine::Transform> get_Model() { return model; }
    Vector3 get_Velocity() { return velocity; }

    // Flies (again): the model is shown and the velocity is measured afresh.
    void Launch();
    // Stops flying; a destroyed plane's model is hidden. Raises StateChanged either way.
    void Stop(bool destroyed);

    void add_StateChanged(Ref<AircraftStateHandler> handler);
    void remove_StateChanged(Ref<AircraftStateHandler> handler);
};

class AircraftFallEffect : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftFallEffect, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    static constexpr float kMaxSpin = 360.0f; // degrees per second, either way

    float gravity;          // world units per second squared, downwards
    float drag;             // share of the velocity lost per second
    float spinAcceleration; // degrees per second squared
    Ref<Aircraft> aircraft;
    bool falling;
    Vector3 velocity;
    float roll; // degrees
    float spin; // degrees per second

    void ctor()
    {
        gravity = 10.0f;
        drag = 0.05f;
        spinAcceleration = 100.0f;
    }
    void Awake();
    void OnDestroy();
    void OnAircraftState(Ref<System::Object> sender, Ref<AircraftStateEventArgs> args);
    void Update();
    // One step of the fall over `dt` seconds: the velocity, the model's position and rotation.
    void FallStep(float dt);
};

class AircraftRollTest : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftRollTest, QuellinEngine::CodeBehaviour);

public:
    float speed; // full rolls per second
    Ref<Aircraft> aircraft;
    float progress; // 0..1 of the roll
    bool rolling;

    void ctor() { speed = 0.5f; }
    void Awake();
    void Update();
    void RollStep(float dt);
};

class AircraftKeyTest : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftKeyTest, QuellinEngine::CodeBehaviour);

public:
    Ref<Aircraft> aircraft;
    bool canStop; // a fall effect is there to take over a stopped plane

    void Start();
    void Update();
    // What Space does: stop a flying aircraft (not destroyed) when it may, launch a parked one.
    void Toggle();
};

class PauseParticlesAfterDelay : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PauseParticlesAfterDelay, QuellinEngine::CodeBehaviour);

public:
    float delay; // seconds

    void ctor() { delay = 1.0f; }
    void Start();
    // The delayed call: pauses the object's particle system and the ones below it.
    void PauseParticles();
};
} // namespace Game
