#pragma once
// Shell: the pooled projectile of the guns (and of the aircraft's torpedoes). A launcher spawns it
// from the pool, facing the way it fires, and sends it a ShellLaunchInfo as the launch message
// ("Launch"). The shell plans a three-point path from its position along its facing (the
// distance is power x range x the range factor, the landing point moved by the order's offset
// for its barrel), flies it with a path tween, and explodes at the end of the path or when its
// trigger touches a ship or an obstacle, whichever comes first; one launch gives one explosion.
//
// The explosion settles one hit: a direct sphere (10 units) and a blast sphere around the shell
// on the unit layer decide between a direct hit on a ship, a blast hit on the last ship in the
// blast, an obstacle, or open water. A ship hit deals the base damage divided by a random roll in
// [1.0, 1.4] (halved for a blast hit, doubled for shell kind 3, lowered by the barrel index but
// never below a third of the base), scaled for the computer's shots by difficulty, unless it is
// evaded or came from too close. The shell then calls the launcher back (`onLanded`, once) and
// returns to the pool.
//
//     Ref<GameObject> shell = Pools::Spawn(shellPrefab, muzzle, facing);
//     ShellLaunchInfo info{}; info.power = 0.5f; info.range = 3000; info.damage = 30; ...
//     shell->SendMessage("Launch"_s, Box(info), SendMessageOptions::RequireReceiver);
//
// Bad launch values (NaN, zero or negative power, range or speed) give a shell that explodes
// where it is on the next frame. Main thread only.
#include <cstdint>

#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;
class AppBootstrap;
class BattleManager;

// What a launcher tells a shell; a plain value, boxed for the launch message.
struct ShellLaunchInfo
{
    SCRIPT_STRUCT(ShellLaunchInfo);
    int32_t barrelIndex; // the shell's place in its salvo
    float power;         // 0 .. 1
    float range;         // the weapon's range (world units)
    float minDistance;   // a ship hit after a flight this short or shorter does no damage
    float salvoSize;     // shells in the salvo
    bool playerShot;     // the aimed shell: the camera follows it and its impact is marked
    int32_t shellKind;   // 2 flies at water level, 3 doubles the damage and widens the marker
    float blastRadius;
    int32_t damage;               // base damage
    int32_t evadeChance;          // percent
    float shellSpeed;             // world units per second; 0: from the distance
    Ref<System::Action> onLanded; // invoked once, when the shell has exploded
    bool useSpeedFactor;          // the speed follows the player's shell-speed option
};

class Shell : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Shell, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Vector3 = QuellinEngine::Vector3;

    static constexpr float kDirectHitRadius = 10.0f;
    static constexpr float kMinRoll = 1.0f, kMaxRoll = 1.4f;
    // Blast radius factors: the computer's shots, and anyone's at the easiest difficulty.
    static constexpr float kComputerBlastFactor = 0.7f;
    static constexpr float kEasyBlastFactor = 1.5f;
    // Derived speeds stay within these (times the range factor), world units per second.
    static constexpr float kMinSpeed = 400.0f, kMaxSpeed = 1500.0f;
    // The apex rises distance x 30 / 500 above the line, within these.
    static constexpr float kMinApex = 30.0f, kMaxApex = 200.0f;
    // Shell kind 2 runs this far below the water line.
    static constexpr float kWaterLevelY = -1.5f;
    static constexpr float kMinMarkerRadius = 10.0f;
    // Easing curves of the flight: along the water, and over the arc.
    static constexpr int32_t kWaterCurve = 0; // linear
    static constexpr int32_t kArcCurve = 0;   // linear: the spline already makes the arc

    Ref<GameObject> directHitEffect;
    Ref<GameObject> nearMissEffect;
    Ref<GameObject> obstacleHitEffect;
    Ref<GameObject> splashEffect;
    Ref<QuellinEngine::Transform> cachedTransform;
    float offsetX, offsetZ; // landing offset of this shell (world x and z)
    float damageRoll;
    float distance; // planned flight distance
    Ref<QuellinEngine::Collider> hitCollider;
    int32_t barrelIndex;
    bool playerShot;
    float markerRadius;
    bool exploded;
    ShellLaunchInfo info;
    Vector3 launchPosition;
    Ref<System::Action> onLanded;

    // The fixed names: the launch message (BattleManager::Messages::ShellLaunch), the flight's
    // tween label, the two floating texts and the obstacle log line.
    static Ref<System::String> TweenName();
    static Ref<System::String> EvadedTerm();
    static Ref<System::String> TooCloseTerm();

    void Awake();
    void Launch(ShellLaunchInfo launch);
    void TrackShell();
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
    void Explode();

    // ---- The arithmetic, pure ----
    // The speed of a flight over `distance` for the launch values.
    static float FlightSpeed(float distance, float shellSpeed, float rangeFactor, bool useSpeedFactor,
                             float speedFactor);
    // The impact marker's radius for a salvo of `salvoSize` shells over `distance`.
    static float MarkerRadius(float salvoSize, int32_t shellKind, float distance);
    // How far the middle of the path rises above its ends.
    static float ApexRise(float distance);
    // The damage of a ship hit before the computer's factor: `direct` or by the blast.
    static int32_t HitDamage(int32_t damage, float roll, bool direct, int32_t shellKind, int32_t barrelIndex);

private:
    void Land();
    void Effect(const Ref<GameObject>& prefab);
    bool ComputerFired();
    static bool ComputerFired(const Ref<BattleManager>& manager, const Ref<AppBootstrap>& state);

    // Set while a delayed explosion (a launch with nowhere to fly) may still be pending, so a
    // launch or an explosion cancels it only then: most shells never schedule one.
    bool explodeScheduled;
    // The pool's marker on this copy, found at the first landing and kept: a pooled shell lands
    // again and again, and its marker stays until someone destroys it (then it is found anew).
    Ref<Pooling::PooledInstance> poolMarker;
};
} // namespace Game
