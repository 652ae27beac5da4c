#pragma once
// GroundUnitHull: the battle unit of units that move over land. It answers the ship hull's
// messages under the same names (heading, power and speed orders, "ExecuteOrder", the depth
// button, "OnMoveFinished", the trigger message) and shares its order arithmetic and its checks,
// with these differences: it never dives and does not rock; two obstacle rays (world heights 0
// and 5) instead of three; obstacles it touches do nothing; collision hits are sent at once; a
// lost command part costs two turns; a computer unit carries on before the area check; leaving
// the area hands the turn on; and a destroyed unit stays where it is (its Sink does nothing).
// It stands on the active terrain: placed on its surface at start and kept there every frame
// while it moves (the move tween only pushes it along its own axis; LateUpdate, after the tween,
// sets its height to the surface under it). Without an active terrain it keeps the height its
// prefab gives it. Its move effect emits only while it moves.
//
//     Ref<GroundUnitHull> tank = object->AddComponent<GroundUnitHull>();
//     tank->SendMessage("ExecuteOrder"_s, Box(moveOrder));
//
// Main thread only.
#include "Game/BattleUnits/ShipHull.h"
#include "ScriptAPI/ParticleSystem.h"

namespace Game
{
class GroundUnitHull : public BattleUnit
{
    SCRIPT_CLASS(GroundUnitHull, BattleUnit);

public:
    Ref<WeaponBase> enginePart;
    Ref<QuellinEngine::ParticleSystem> moveEffect; // emits while the unit moves; may be null
    float moveDuration;
    bool outOfAreaWarned;
    bool hasCollided;
    bool isMoving;

    void Init() override;
    void LateUpdate() { TerrainTick(); }
    void TerrainTick();
    void KeepOnTerrain();
    // The surface height under a point of the active terrain (its object's height plus the
    // sampled height); false without an active terrain.
    static bool SurfaceHeight(QuellinEngine::Vector3 at, float& height);
    void Select(bool select) override;

    void OnOrderChanged(OrderPackage order);
    void OnPowerChanged();
    void OnSpeedOrder();
    void ExecuteOrder(OrderPackage order) override;
    void CycleDepthRequest();
    void TrackCamera();
    void OnMoveFinished();
    void OnTurnFinished() {}
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
    void OnRelayedTrigger(Ref<QuellinEngine::Collider> other) { OnTriggerEnter(other); }
    void OnDamaged(int32_t damage, Vector3 hitPoint) override;
    // A destroyed ground unit stays in the scene.
    void Sink() {}

private:
    void SetMoveEffect(bool on);
};
} // namespace Game
