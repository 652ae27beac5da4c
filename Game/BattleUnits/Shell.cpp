#include "Game/BattleUnits/Shell.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/TunnelingGuard.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Collider;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;

namespace
{
bool Tagged(const Ref<Collider>& c, const Ref<String>& tag)
{
    return c != nullptr && c->CompareTag(tag);
}

Ref<String> UnitTag()
{
    return "Unit"_s;
}

Ref<String> ObstacleTag()
{
    return "Obstacle"_s;
}

bool Finite(float v)
{
    return std::isfinite(v);
}
} // namespace

Ref<String> Shell::TweenName()
{
    return "ShellFlight"_s;
}

Ref<String> Shell::EvadedTerm()
{
    return "ShotEvaded"_s;
}

Ref<String> Shell::TooCloseTerm()
{
    return "ShotTooClose"_s;
}

// ---- Arithmetic ----

float Shell::FlightSpeed(float distance, float shellSpeed, float rangeFactor, bool useSpeedFactor, float speedFactor)
{
    float speed = shellSpeed == 0 ? std::clamp(distance / 2, kMinSpeed * rangeFactor, kMaxSpeed * rangeFactor)
                                  : shellSpeed * rangeFactor;
    if (useSpeedFactor)
        speed *= speedFactor;
    return speed;
}

float Shell::MarkerRadius(float salvoSize, int32_t shellKind, float d)
{
    float radius = 0;
    if (salvoSize > 2)
        radius = std::max(40.0f, d / 30);
    else if (salvoSize == 2)
        radius = std::max(20.0f, d / 50);
    else if (salvoSize == 1)
        radius = std::max(10.0f, d / 80);
    if (shellKind == 3)
        radius = std::max(50.0f, d / 20);
    return radius;
}

float Shell::ApexRise(float d)
{
    return std::clamp(d * 30 / 500, kMinApex, kMaxApex);
}

int32_t Shell::HitDamage(int32_t damage, float roll, bool direct, int32_t shellKind, int32_t barrel)
{
    int32_t hit = direct ? int32_t(float(damage) / roll) : int32_t(float(damage) * 0.5f / roll);
    if (shellKind == 3)
        hit *= 2;
    return std::max(damage / 3, hit - barrel);
}

// ---- Flight ----

void Shell::Awake()
{
    cachedTransform = get_transform();
    barrelIndex = 0;
}

void Shell::Launch(ShellLaunchInfo launch)
{
    if (cachedTransform == nullptr)
        cachedTransform = get_transform();
    hitCollider = nullptr;
    exploded = false;
    if (explodeScheduled)
    {
        explodeScheduled = false;
        CancelInvoke("Explode"_s);
    }
    launchPosition = cachedTransform->get_position();
    if (Ref<TunnelingGuard> guard = GetComponent<TunnelingGuard>())
        guard->previousPosition = launchPosition;
    info = launch;
    barrelIndex = launch.barrelIndex;
    playerShot = launch.playerShot;
    onLanded = launch.onLanded;

    const float rangeFactor = ShipHull::T().rangeFactor;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    distance = launch.power * launch.range * rangeFactor;
    // Outside values (a NaN, a negative power) must not send the shell anywhere.
    if (!Finite(distance) || distance < 0)
        distance = 0;
    float speed = FlightSpeed(distance, launch.shellSpeed, rangeFactor, launch.useSpeedFactor, state->speedFactor);
    if (!Finite(speed) || speed <= 0)
        speed = FlightSpeed(distance, 0, rangeFactor, launch.useSpeedFactor, state->speedFactor);

    markerRadius = MarkerRadius(launch.salvoSize, launch.shellKind, distance);

    offsetX = offsetZ = 0;
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<scriptrt::Array<QuellinEngine::Vector2>> offsets = manager == nullptr ? nullptr : manager->order.shellOffsets;
    if (offsets != nullptr && barrelIndex >= 0 && offsets->get_Length() > barrelIndex)
    {
        const QuellinEngine::Vector2 o = (*offsets)[barrelIndex];
        if (Finite(o.x) && Finite(o.y))
        {
            offsetX = o.x / 2;
            offsetZ = o.y / 2;
        }
        if (!playerShot)
            ++barrelIndex; // one point less damage for the shells beside the aimed one
    }

    const Vector3 start = cachedTransform->get_position();
    Vector3 end = start + cachedTransform->get_forward() * distance + Vector3{offsetX, 0, offsetZ};
    Vector3 middle = (start + end) * 0.5f;
    Vector3 first = start;
    int32_t curve = kArcCurve;
    if (launch.shellKind == 2)
    {
        first.y = middle.y = end.y = kWaterLevelY;
        cachedTransform->set_position(first);
        curve = kWaterCurve;
    }
    else
    {
        middle.y += ApexRise(distance);
        end.y = 0;
    }

    if (playerShot && manager != nullptr)
    {
        Ref<GameObject> self = get_gameObject();
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->FollowShell(self); });
    }

    if (distance <= 0 || !Finite(speed) || speed <= 0)
    {
        // Nowhere to fly: the shell comes down where it is, on the next frame.
        explodeScheduled = true;
        Invoke("Explode"_s, 0.0f);
        return;
    }
    auto path = scriptrt::Array<Vector3>::New(3);
    (*path)[0] = first;
    (*path)[1] = middle;
    (*path)[2] = end;
    // The table is made for this flight alone: it becomes the tween's own, with no copy.
    HashTween::MoveToWithOwnTable(
        get_gameObject(),
        HashTween::HashForLaunch({"route"_s, path, "rate"_s, scriptrt::Box(speed), "facealong"_s, scriptrt::Box(true),
                                  "label"_s, TweenName(), "curve"_s, scriptrt::Box(HashTween::CurveKind(curve)),
                                  "onstep"_s, "TrackShell"_s, "onend"_s, "Explode"_s}));
}

void Shell::TrackShell()
{
    if (!playerShot)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    const Vector3 at = cachedTransform->get_position();
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->LookAtShell(at); });
}

bool Shell::ComputerFired()
{
    return ComputerFired(BattleManager::Existing(), AppBootstrap::get_Instance());
}

bool Shell::ComputerFired(const Ref<BattleManager>& manager, const Ref<AppBootstrap>& state)
{
    if (manager == nullptr || state->players == nullptr || manager->currentPlayer < 0 ||
        manager->currentPlayer >= state->players->get_Count())
        return false;
    Ref<PlayerRecord> player = state->players->get_Item(manager->currentPlayer);
    return player != nullptr && player->kind == PlayerRecord::kComputer;
}

namespace
{
// The unit that fired (the active unit) notes the ship its shot struck, for the computer's aim.
void NoteLastTarget(const Ref<BattleManager>& manager, const Ref<GameObject>& target)
{
    if (manager == nullptr || manager->activeUnit == nullptr)
        return;
    if (Ref<BattleUnit> unit = manager->activeUnit->GetComponent<BattleUnit>())
        unit->lastTarget = target;
}
} // namespace

void Shell::OnTriggerEnter(Ref<Collider> other)
{
    if (exploded || other == nullptr)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (Tagged(other, UnitTag()))
    {
        Ref<GameObject> root = other->get_transform()->get_root()->get_gameObject();
        if (manager != nullptr && manager->selectedObject != nullptr && root == manager->selectedObject)
            return; // leaving the firing ship
        if (ComputerFired() && AppBootstrap::get_Instance()->difficulty != 0)
        {
            if (Ref<IUnitOpponent> opponent = BattleUnit::S().opponent)
                opponent->set_lastShotHit(true);
            NoteLastTarget(manager, root);
        }
        hitCollider = other;
        Explode();
    }
    else if (Tagged(other, ObstacleTag()))
    {
        QuellinEngine::Debug::Log("Shell: hit an obstacle"_s);
        hitCollider = other;
        Explode();
    }
}

void Shell::Effect(const Ref<GameObject>& prefab)
{
    if (prefab != nullptr)
        Pooling::Pools::Spawn(prefab, cachedTransform->get_position(), Quaternion::get_identity());
}

void Shell::Explode()
{
    Ref<GameObject> self = get_gameObject();
    HashTween::Stop(self);
    if (exploded)
        return;
    exploded = true;
    if (explodeScheduled)
    {
        explodeScheduled = false;
        CancelInvoke("Explode"_s);
    }
    damageRoll = QuellinEngine::Random::Range(kMinRoll, kMaxRoll);

    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BattleManager> manager = BattleManager::Existing();
    const bool computer = ComputerFired(manager, state);
    float radius = info.blastRadius;
    if (computer)
        radius *= kComputerBlastFactor;
    else if (state->difficulty == 0)
        radius *= kEasyBlastFactor;
    if (!Finite(radius) || radius < 0)
        radius = 0;

    const Vector3 at = cachedTransform->get_position();
    const int32_t mask = BattleUnit::UnitLayerMask();
    auto blast = QuellinEngine::Physics::OverlapSphere(at, radius, mask);
    auto direct = QuellinEngine::Physics::OverlapSphere(at, kDirectHitRadius, mask);

    Ref<Collider> shipHit;
    bool directHit = false;
    Ref<Collider> obstacle;
    for (int32_t i = 0; direct != nullptr && i < direct->get_Length(); ++i)
    {
        const Ref<Collider>& c = (*direct)[i];
        if (Tagged(c, UnitTag()))
        {
            shipHit = c;
            directHit = true;
            break;
        }
        if (Tagged(c, ObstacleTag()))
            obstacle = c;
    }
    if (shipHit == nullptr && obstacle == nullptr && hitCollider != nullptr)
    {
        if (Tagged(hitCollider, UnitTag()))
        {
            shipHit = hitCollider;
            directHit = true;
        }
        else if (Tagged(hitCollider, ObstacleTag()))
            obstacle = hitCollider;
    }
    if (!directHit)
    {
        for (int32_t i = 0; blast != nullptr && i < blast->get_Length(); ++i)
            if (Tagged((*blast)[i], UnitTag()))
            {
                shipHit = (*blast)[i];
                obstacle = nullptr;
            }
    }

    if (shipHit != nullptr)
    {
        Ref<GameObject> target = shipHit->get_transform()->get_root()->get_gameObject();
        if (manager != nullptr && manager->selectedObject != nullptr && target == manager->selectedObject)
        {
            Effect(splashEffect); // its own ship takes no hit
        }
        else
        {
            int32_t damage = HitDamage(info.damage, damageRoll, directHit, info.shellKind, barrelIndex);
            if (computer)
            {
                if (Ref<IUnitOpponent> opponent = BattleUnit::S().opponent)
                {
                    opponent->set_lastShotHit(true);
                    opponent->set_shotCount(0);
                }
                NoteLastTarget(manager, target);
                const int32_t level = state->difficulty;
                if (state->difficultyFactors != nullptr && level >= 0 && level < state->difficultyFactors->get_Length())
                    damage = int32_t(float(damage) * (*state->difficultyFactors)[level]);
            }
            Ref<System::Collections::Generic::List<Ref<IBattleView>>> views =
                manager == nullptr ? nullptr : manager->views;
            if (QuellinEngine::Random::Range(0, 100) < info.evadeChance)
            {
                ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowUnitText(target, EvadedTerm()); });
            }
            else if (Vector3::Distance(launchPosition, at) <= info.minDistance)
            {
                ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowUnitText(target, TooCloseTerm()); });
            }
            else
            {
                DamagePackage hit{};
                hit.damage = damage;
                hit.hitPoint = at;
                hit.damageObject = target;
                hit.targetKind = 0;
                hit.showHitEffect = true;
                hit.showDamageText = true;
                hit.damageKind = info.shellKind;
                BattleManager::ApplyDamage(hit);
                if (directHit)
                    Effect(directHitEffect);
                else
                {
                    Effect(nearMissEffect);
                    Effect(splashEffect);
                }
            }
        }
    }
    else if (obstacle != nullptr)
    {
        Effect(obstacleHitEffect);
        DamagePackage hit{};
        hit.damage = info.damage;
        hit.hitPoint = at;
        hit.damageObject = obstacle->get_gameObject();
        hit.targetKind = 0;
        hit.showHitEffect = false;
        hit.showDamageText = false;
        hit.damageKind = info.shellKind;
        BattleManager::ApplyDamage(hit);
    }
    else
    {
        Effect(splashEffect);
    }
    Land();
}

void Shell::Land()
{
    if (Ref<System::Action> callback = onLanded)
    {
        onLanded = nullptr;
        info.onLanded = nullptr;
        callback->Invoke();
    }
    if (playerShot)
    {
        if (Ref<BattleManager> manager = BattleManager::Existing())
        {
            const Vector3 at = cachedTransform->get_position();
            const float radius = std::max(kMinMarkerRadius, markerRadius);
            const float d = distance;
            ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->ShowImpactMarker(at, radius, d); });
        }
    }
    if (Ref<TunnelingGuard> guard = GetComponent<TunnelingGuard>())
        guard->previousPosition = Vector3{};
    // Parked at the origin once out of play: moved while still active, its collider would be
    // moved through the physics scene (pairs refreshed) only to leave the scene at once.
    if (poolMarker == nullptr)
        poolMarker = GetComponent<Pooling::PooledInstance>();
    if (poolMarker != nullptr)
        Pooling::Pools::DespawnMarked(poolMarker);
    else
        Pooling::Pools::Despawn(get_gameObject()); // not a pooled copy: the pool says so
    cachedTransform->set_position(Vector3{});
}
} // namespace Game

SCRIPT_REFLECT(Game::ShellLaunchInfo, "Game", SCRIPT_FIELD(barrelIndex), SCRIPT_FIELD(power), SCRIPT_FIELD(range),
               SCRIPT_FIELD(minDistance), SCRIPT_FIELD(salvoSize), SCRIPT_FIELD(playerShot), SCRIPT_FIELD(shellKind),
               SCRIPT_FIELD(blastRadius), SCRIPT_FIELD(damage), SCRIPT_FIELD(evadeChance), SCRIPT_FIELD(shellSpeed),
               SCRIPT_FIELD(onLanded), SCRIPT_FIELD(useSpeedFactor));
SCRIPT_REFLECT(Game::Shell, "Game", SCRIPT_FIELD(directHitEffect), SCRIPT_FIELD(nearMissEffect),
               SCRIPT_FIELD(obstacleHitEffect), SCRIPT_FIELD(splashEffect), SCRIPT_FIELD(cachedTransform),
               SCRIPT_FIELD(offsetX), SCRIPT_FIELD(offsetZ), SCRIPT_FIELD(damageRoll), SCRIPT_FIELD(distance),
               SCRIPT_FIELD(hitCollider, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(barrelIndex), SCRIPT_FIELD(playerShot),
               SCRIPT_FIELD(markerRadius), SCRIPT_FIELD(exploded), SCRIPT_FIELD(info, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(launchPosition), SCRIPT_FIELD(onLanded, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(explodeScheduled, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(poolMarker, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Launch),
               SCRIPT_METHOD(TrackShell), SCRIPT_METHOD(OnTriggerEnter), SCRIPT_METHOD(Explode));
