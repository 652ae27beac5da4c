#pragma once
// ShipHull: the battle unit of every ship. On top of the unit base it tells the battle manager
// which orders the ship can take, keeps an ordered heading inside the ship's turning arc, turns
// an ordered power into a speed and back, checks the way ahead for units and obstacles, moves and
// turns the ship by tween, dives and surfaces, rocks the model while idle and watches the edge of
// the battle area.
//
//     // the manager's messages while the player builds a move order:
//     ship->SendMessage("OnOrderChanged"_s, Box(order));  // heading, kept inside the arc
//     ship->SendMessage("OnPowerChanged"_s);              // the manager's power as a speed
//     ship->SendMessage("ExecuteOrder"_s, Box(order));    // move (kind 2), fire (3), launch (6)
//
// A move runs as a hash-table tween on the ship ("launch" preset, then "turn" by offset) and ends
// in OnMoveFinished; the model's rocking and diving are tweens of the tweening package on
// `modelTransform`. The numbers the game state does not hold yet (the move-duration factor, the
// range factor, the model's height per depth) are this class's statics. Main thread only.
#include <cstdint>

#include "Game/BattleUnits/BattleUnit.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Vector2.h"

namespace Game
{
class ShipHull : public BattleUnit
{
    SCRIPT_CLASS(ShipHull, BattleUnit);

public:
    static constexpr int32_t kSubmarineType = 6;
    // A ship warned at the edge leaves the battle when it ends its next move this far beyond it.
    static constexpr float kLeaveMargin = 300.0f;
    // Move durations (seconds, before the factor) are twice the distance, kept within these.
    static constexpr float kMinMoveDuration = 50.0f;
    static constexpr float kMaxMoveDuration = 200.0f;
    // The obstacle rays reach this far beyond half the capsule's height.
    static constexpr float kRayReach = 20.0f;
    static constexpr float kDiveSeconds = 1.0f;
    // Sinking: the ship goes this far down, and heels over, in this many seconds; its explosions
    // fall within the first stretch.
    static constexpr float kSinkDepth = 60.0f;
    static constexpr float kSinkSeconds = 4.0f;
    static constexpr float kExplosionSpread = 0.7f;
    static constexpr float kCollisionShake = 5.0f;
    // The achievement progress of a rammed ship sinking on the local turn.
    static constexpr int32_t kRammingSinkProgress = 8;

    struct Tuning
    {
        // Moves take 2.5-10 s: a computer player's turn (a move, then a salvo) stays within its
        // opponent's 16-second watchdog.
        float moveDurationFactor = 0.05f;
        float rangeFactor = 1.0f;
        // The battle area's half extents used when no view answers (0: no edge is watched).
        QuellinEngine::Vector2 fallbackArea{0.0f, 0.0f};
        float collisionPause = 1.0f; // seconds from a collision that stops a move to its end
    };
    static Tuning& T()
    {
        static Tuning s;
        return s;
    }

    // ---- Order arithmetic (pure) ----
    // The heading the order display allows: headings of 180 and above are kept within half the arc
    // below 360, the others within half the arc above 0.
    static float ClampHeading(float heading, int32_t turningArc);
    // The turn a move makes for `heading`: within the integer half of the arc, negative for
    // headings above 180; 0 with an arc below 1.
    static int32_t TurnFor(float heading, int32_t turningArc);
    // The distance of a move at `power`, halved at depth 2.
    static float MoveDistance(float power, int32_t maxSpeed, int32_t depth);
    // The seconds of a move over `distance` (either sign), before the game's duration factor.
    static float MoveSeconds(float distance);
    // The model's local height at a depth level: the central state's per-depth triple
    // `battleFactors3`; 0 when the state holds none for the level.
    static float DepthOffset(int32_t level);
    // The power and the throttle slider position for `speed` (slider 0 full astern, 0.25 stop,
    // 1 full ahead); at depth 2 at most half power ahead and a quarter astern.
    static void PowerForSpeed(float speed, int32_t maxSpeed, int32_t depth, float& power, float& slider);
    // The depth button: the next requested depth for a ship at `depth` that requests `request`.
    static int32_t NextDepthRequest(int32_t depth, int32_t request);

    // ---- Steps both hulls take (the ground unit hull uses them too) ----
    // Refills the selection's order kinds: move while not moved and the engine part is intact;
    // fire unless deep and while a weapon or a launch is left.
    static void FillOrderKinds(BattleUnit& unit, const Ref<WeaponBase>& engine);
    // Rays at the given world heights along the unit's heading (astern: backwards); the first ray
    // that hits decides: another unit or an obstacle blocks.
    static bool WayBlocked(BattleUnit& unit, bool astern, const float* heights, int32_t count);
    // A refused move: the message on the local turn, then the opponent carries on or the
    // selection is cleared.
    static void RefuseMove(BattleUnit& unit);
    // The area check at the end of a move: 0 nothing, 1 newly warned, 2 to leave the battle;
    // `warned` is updated.
    static int32_t CheckArea(BattleUnit& unit, bool& warned);
    // The left-the-area message, the selection cleared, the tweens stopped, state 4, removed.
    static void TakeOutOfBattle(BattleUnit& unit);
    // The part-damage step after a survived hit; a lost command part adds `commandTurns`.
    static void DamagePart(BattleUnit& unit, int32_t damage, Vector3 hitPoint, int32_t commandTurns, bool showLoss);

    // ---- State ----
    bool isMoving;
    bool outOfAreaWarned;
    bool hasCollided; // keeps the rocking paused
    Ref<WeaponBase> enginePart;
    Ref<GameObject> wreckMarker;
    // A composite effect (an effect sequence) left where the hull starts to sink; it removes itself.
    Ref<GameObject> sinkingEffect;
    float rockDuration;
    Ref<QuellinEngine::ParticleSystem> wake; // the first particle system under the "Wake" child
    float moveDuration;
    Ref<Tweening::Tween> rockTween;
    // Kept for the computer opponent's manoeuvres: its mode (0-4), the waypoint it steers for,
    // and whether the ship is stopped or cannot move at all (nothing here sets these).
    int32_t linkMode;
    Ref<Transform> linkedObject;
    bool stopped;
    bool immobile;

    void ctor();
    void Init() override;
    void Select(bool select) override;
    void PrepareMoveOrder() override;
    Ref<GameObject> SelectWeapon(int32_t index) override;
    void OnOrderCancelled() override;

    // ---- The manager's messages ----
    void OnOrderChanged(OrderPackage order); // the heading of a move order
    void OnPowerChanged();
    void OnSpeedOrder();
    void ExecuteOrder(OrderPackage order) override;

    void SetDepth(int32_t level);
    void CycleDepthRequest();
    void TrackCamera();
    void OnMoveFinished();
    void OnTurnFinished() {}
    void LeaveBattleArea();
    // The battle area's half extents (x, z); false when nobody knows it.
    static bool TryGetBattleArea(QuellinEngine::Vector2& halfExtents);

    // ---- Collisions, part damage and sinking ----
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
    // The same, from a child collider's relay (CollisionTagRelay).
    void OnRelayedTrigger(Ref<QuellinEngine::Collider> other) { OnTriggerEnter(other); }
    void OnDamaged(int32_t damage, Vector3 hitPoint) override;
    // Invoked by name after the ship was destroyed: explosions, then down it goes; removed at the end.
    void Sink();
    void Update() override;
    // The hit of a collision at `power` for a ship of `maxHealth`.
    static int32_t CollisionDamage(float power, int32_t maxHealth);
    // Indices of `parts` whose positions lie in the cube of edge `damage` around `hitPoint`.
    static Ref<System::Collections::Generic::List<int32_t>> PartsInReach(Ref<scriptrt::Array<Ref<Transform>>> parts,
                                                                         int32_t damage, Vector3 hitPoint);

    // The sound groups of the ship's engine and of running aground.
    static Ref<System::String> EngineSound();
    static Ref<System::String> GroundingSound();

protected:
    void StartRocking();
    void PlayRocking();
    void PauseRocking();
    void SetWake(bool on);
    bool LocalTurn();
    void FinishSinking() { Remove(); }

    // Hits to send next frame, and explosions waiting for their time.
    Ref<System::Collections::Generic::List<DamagePackage>> pendingHits;
    Ref<System::Collections::Generic::List<Vector3>> explosionPoints;
    Ref<System::Collections::Generic::List<float>> explosionTimes;
};
} // namespace Game
