#pragma once
// Small behaviours of battle objects:
//   SpecialBattleUnit - the battle unit of the special units (kinds 3, 4 and 5): fire and launch
//     orders only, and an effect left behind when it is removed.
//   CollisionTagRelay - on a child collider of a unit: passes triggers by units and obstacles on
//     to the unit's root as "OnRelayedTrigger"(collider), which the hulls answer like their own.
//   GroundLoopMover - moves its object down to height 0 over and over, one second each time.
//   DebugPause - logs a warning naming an object or a collision and pauses the engine.
//
//     unitObject->AddComponent<SpecialBattleUnit>()->removalEffect = smokePrefab;
//     childCollider->AddComponent<CollisionTagRelay>();
#include "Game/BattleUnits/BattleUnit.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Collision.h"

namespace Game
{
class SpecialBattleUnit : public BattleUnit
{
    SCRIPT_CLASS(SpecialBattleUnit, BattleUnit);

public:
    // Kinds 3 and 5 reveal a wide area around them.
    static constexpr float kWideRevealRadius = 50.0f;

    Ref<GameObject> removalEffect;

    void Init() override;
    void Select(bool select) override;
    void Remove() override;
};

class CollisionTagRelay : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CollisionTagRelay, QuellinEngine::CodeBehaviour);

public:
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
};

class GroundLoopMover : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GroundLoopMover, QuellinEngine::CodeBehaviour);

public:
    Ref<Tweening::Tween> loop;
    void Start();
};

class DebugPause : public System::Object
{
    SCRIPT_CLASS(DebugPause, System::Object);

public:
    static void BreakOn(Ref<QuellinEngine::Object> target);
    static void BreakOnCollision(Ref<QuellinEngine::Collision> collision);
};
} // namespace Game
