#pragma once
// The toolkit's small behaviours: the pieces of the sound package's demonstration scene (a ship
// that moves and fires, falling and spawned debris, projectiles, instruction labels, a receiver of
// the package's custom events, an object that comes back after it was switched off), a clean-up
// for finished particle effects, two behaviours that start one tween on their object, a panel
// with a web link, an empty behaviour and three marker attributes. Script namespace Game.Toolkit.
//
// The moving pieces use the unscaled frame time, so they keep moving when the game's time scale
// changes; the timed ones (spawner, reactivator) count game time.
//
//     Demo scene: DemoPlayerShip { projectilePrefab }, DebrisSpawner { prefab, spawningEnabled },
//                 DemoEventReceiver, DelayedReactivator { watched: the ship }
#include <cstdint>

#include "Kits/Packages/SoundGroups/CustomEvents.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collision.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Collections.h"

namespace Game::Toolkit
{
using scriptrt::Ref;

class EmptyBehaviour : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EmptyBehaviour, QuellinEngine::CodeBehaviour);

public:
    void Start() {}
    void Update() {}
};

class DemoStartMenu : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DemoStartMenu, QuellinEngine::CodeBehaviour);

public:
    void OnGUI();
    void Update() {}
};

// One label with its own text at (20, 40, 640, h): h 190, 200 and 260.
class InstructionLabelA : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InstructionLabelA, QuellinEngine::CodeBehaviour);

public:
    void OnGUI();
};
class InstructionLabelB : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InstructionLabelB, QuellinEngine::CodeBehaviour);

public:
    void OnGUI();
};
class InstructionLabelC : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InstructionLabelC, QuellinEngine::CodeBehaviour);

public:
    void OnGUI();
};

// Destroys its object once its particle system is no longer alive.
class ParticleAutoDestroy : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleAutoDestroy, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::ParticleSystem> particles;
    void Awake();
    void Update();
};

class FallingDebris : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FallingDebris, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kBottom = -5.0f;
    Ref<QuellinEngine::GameObject> spawnPrefab;
    Ref<QuellinEngine::Transform> ownTransform;
    float fallStep;  // per frame, fixed at awake
    float driftStep; // likewise
    void Awake();
    void Update();
    void SpawnAtPosition();
};

class DebrisSpawner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DebrisSpawner, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kMinPause = 0.3f;
    static constexpr float kMaxPause = 0.7f;
    static constexpr float kSpread = 6.0f;
    Ref<QuellinEngine::GameObject> prefab;
    bool spawningEnabled;
    Ref<QuellinEngine::Transform> ownTransform;
    float nextSpawnTime;
    void Awake();
    void Update();
};

class PlayerProjectile : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PlayerProjectile, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kSpeed = 10.0f;
    static constexpr float kTop = 7.0f;
    static Ref<System::String> TargetPrefix();
    Ref<QuellinEngine::Transform> ownTransform;
    void Awake();
    void Update();
    void OnCollisionEnter(Ref<QuellinEngine::Collision> collision);
    // The collision's decision for the object hit.
    void Hit(Ref<QuellinEngine::GameObject> other);
};

class DemoPlayerShip : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DemoPlayerShip, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kSpeed = 10.0f;
    static Ref<System::String> MoveStartSound();
    static Ref<System::String> MoveStopSound();
    static Ref<System::String> HorizontalAxis();
    Ref<QuellinEngine::GameObject> projectilePrefab;
    bool canFire;
    Ref<QuellinEngine::Transform> ownTransform;
    float lastMove;
    void ctor();
    void Awake();
    void Update();
    // One frame with this input: the axis value and whether the fire button went down.
    void Step(float axis, bool fireDown, float frameSeconds);
    void OnCollisionEnter(Ref<QuellinEngine::Collision> collision);
    void Hit(Ref<QuellinEngine::GameObject> other);
    void OnEnable() {}
    void OnDisable() {}
    void Start() {}
};

class DelayedReactivator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DelayedReactivator, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDelay = 1.0f;
    Ref<QuellinEngine::GameObject> watched;
    float reactivateAt;
    void Awake();
    void Update();
};

class DemoEventReceiver : public QuellinEngine::CodeBehaviour, public SoundGroups::ICustomEventReceiver
{
    SCRIPT_CLASS(DemoEventReceiver, QuellinEngine::CodeBehaviour);

public:
    Ref<System::Collections::Generic::List<Ref<System::String>>> eventNames;
    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update() {}
    void ReceiveEvent(Ref<System::String> eventName, QuellinEngine::Vector3 origin) override;
    bool SubscribesToEvent(Ref<System::String> eventName) override;
    Ref<System::Collections::Generic::List<Ref<SoundGroups::CustomEventRecord>>> GetAllEvents() override;
};

class TweenPresetOnStart : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TweenPresetOnStart, QuellinEngine::CodeBehaviour);

public:
    void Start();
};

class TweenEffectOnStart : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TweenEffectOnStart, QuellinEngine::CodeBehaviour);

public:
    void Start();
};

class ExternalLinkPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ExternalLinkPanel, QuellinEngine::CodeBehaviour);

public:
    static Ref<System::String> Address();
    void OnGUI();
};

class MarkerAttributeA : public System::Attribute
{
    SCRIPT_CLASS(MarkerAttributeA, System::Attribute);
};
class MarkerAttributeB : public System::Attribute
{
    SCRIPT_CLASS(MarkerAttributeB, System::Attribute);
};
class MarkerAttributeC : public System::Attribute
{
    SCRIPT_CLASS(MarkerAttributeC, System::Attribute);
};
} // namespace Game::Toolkit
