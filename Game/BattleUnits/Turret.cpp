#include "Game/BattleUnits/Turret.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Shell.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/TurretSalvoRoutine.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "scriptrt/Box.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;

void Turret::ctor()
{
    muzzleDistance = kMuzzleDistance;
}

void Turret::Start()
{
    SetReloading(false);
    turretData = data;
    const int32_t shots = turretData == nullptr ? 0 : turretData->shotsPerTurn;
    shotsLeft = shots;
    reloadTurnsLeft = 0;
    if (turretData != nullptr && turretData->kind == kLongMuzzleKind)
        muzzleDistance = kLongMuzzleDistance;
}

Ref<WeaponData> Turret::Record()
{
    return turretData != nullptr ? turretData : data;
}

bool Turret::IsSelected()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && manager->selectedWeapon != nullptr && manager->selectedWeapon == get_gameObject();
}

float Turret::RangeFactor()
{
    return ShipHull::T().rangeFactor;
}

void Turret::SetReloading(bool value)
{
    reloading = value;
    outOfAmmunition = value;
}

// ---- Aiming ----

float Turret::ClampBearing(float x)
{
    Ref<WeaponData> record = Record();
    if (record == nullptr)
        return x;
    const float arc = record->firingArc;
    const int32_t mount = record->mountAngle;
    float lo = float(mount) - arc / 2;
    if (lo < 0)
        lo += 360;
    float hi = float(mount) + arc / 2;
    if (hi > 360)
        hi -= 360;
    switch (mount)
    {
        case 0: // the bow arc wraps through 0
            if (x >= 180)
                hi = 360;
            else
                lo = 0;
            break;
        case 90:
            if (x >= 270)
                x = 0;
            break;
        case 270:
            if (x <= 90)
                x = 360;
            break;
        case 360: // both beams: the side the bearing points to
            if (x >= 180)
            {
                lo = 270 - arc / 2;
                hi = 270 + arc / 2;
            }
            else
            {
                lo = 90 - arc / 2;
                hi = 90 + arc / 2;
            }
            break;
        default: break;
    }
    // The engine's clamp: the lower limit first, so a wrapped pair (lo above hi) gives lo or hi.
    return x < lo ? lo : (x > hi ? hi : x);
}

float Turret::AimAt(float bearing)
{
    const float result = ClampBearing(bearing);
    get_transform()->set_localRotation(Quaternion::Euler(0.0f, result, 0.0f));
    return result;
}

bool Turret::IsInArc(float x)
{
    Ref<WeaponData> record = Record();
    if (record == nullptr)
        return false;
    const float h = record->firingArc / 2 + kArcTolerance;
    auto around = [&](float centre) { return centre - h <= x && x <= centre + h; };
    switch (record->mountAngle)
    {
        case 0: return x <= h || x >= 360 - h;
        case 90: return around(90);
        case 180: return around(180);
        case 270: return around(270);
        case 360: return x < 180 ? around(90) : around(270);
        default: return false;
    }
}

bool Turret::IsInRange(float distance)
{
    Ref<WeaponData> record = Record();
    return record != nullptr && record->range >= distance;
}

bool Turret::HasLineOfSight(Ref<Transform> target)
{
    if (target == nullptr)
        return false;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t mask = BattleUnit::UnitLayerMask() | (1 << (((state->layer4 % 32) + 32) % 32));
    QuellinEngine::RaycastHit hit;
    Ref<Transform> self = get_transform();
    if (!QuellinEngine::Physics::Linecast(self->get_position(), target->get_position(), hit, mask))
        return true;
    Ref<QuellinEngine::Collider> collider = hit.get_collider();
    if (collider == nullptr)
        return true;
    Ref<Transform> root = collider->get_transform()->get_root();
    if (root == target)
        return true;
    return root == self->get_root();
}

float Turret::BearingTo(Ref<Transform> turret, Ref<Transform> target)
{
    return BattleManager::GetRelativeBearing(turret, target->get_position());
}

// ---- Orders ----

void Turret::OnHeadingOrder(OrderPackage order)
{
    const float clamped = AimAt(order.heading);
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetHeadingDisplay(clamped); });
    manager->order.heading = clamped;
}

void Turret::OnPowerOrder(OrderPackage)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<WeaponData> record = Record();
    if (manager == nullptr || record == nullptr)
        return;
    const float power = std::clamp(manager->order.power, 0.0f, 1.0f);
    manager->order.power = power;
    const float distance = power * record->range * RangeFactor();
    manager->order.distance = distance;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetPowerDisplay(distance); });
}

void Turret::OnDistanceOrder(OrderPackage)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<WeaponData> record = Record();
    if (manager == nullptr || record == nullptr)
        return;
    const float clamped = std::clamp(manager->order.distance, 0.0f, std::max(record->range, 0.0f));
    manager->order.distance = clamped;
    // A turret without range has no power that reaches anything.
    const float power = record->range > 0 ? clamped / record->range : 0.0f;
    manager->order.power = power;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
        v->SetPowerDisplay(clamped);
        v->SetPowerSlider(power);
    });
}

void Turret::OnPowerChanged()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        OnPowerOrder(manager->order);
}

void Turret::OnAimChanged()
{
    OnPowerChanged();
}

void Turret::OnDistanceChanged()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        OnDistanceOrder(manager->order);
}

void Turret::Fire(OrderPackage order)
{
    Ref<WeaponData> record = Record();
    if (reloading || record == nullptr || record->condition == WeaponData::kDestroyed)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    // A salvo that could never land would hold the turn for good: refuse it before any shot is used.
    if (record->barrels < 1 || shellPrefab == nullptr || shellPrefab->GetComponent<Shell>() == nullptr)
    {
        Debug::LogError(String::Concat("Turret.Fire: the turret cannot fire (no barrels or no shell prefab): "_s,
                                       get_gameObject()->get_name()));
        return;
    }
    landedShells = 0;
    const bool selected = IsSelected();
    Ref<Transform> self = get_transform();
    float distance;
    if (selected)
    {
        distance = order.power * record->range * RangeFactor();
    }
    else
    {
        if (!record->autoFire || manager->aimMarker == nullptr)
            return;
        distance = Vector3::Distance(self->get_position(), manager->aimMarker->get_position());
        order.power = record->range > 0 ? distance / record->range : 0.0f;
        order.heading = BearingTo(self, manager->aimMarker);
    }
    if (!IsInRange(distance) || !IsInArc(order.heading))
        return;
    AimAt(order.heading);
    if (--shotsLeft <= 0)
    {
        reloadTurnsLeft = record->reloadTurns;
        SetReloading(true);
    }
    firedThisTurn = true;
    lastOrder = order;

    const int32_t barrels = record->barrels;
    const Vector3 at = self->get_position();
    const Quaternion facing = self->get_rotation();
    const float lift = record->kind == kLongMuzzleKind ? kRaisedMuzzle : 0.0f;
    Ref<System::Action> landed = scriptrt::Bind<&Turret::OnShellLanded>(this);
    for (int32_t i = 0; i < barrels; ++i)
    {
        Ref<GameObject> shell = Pooling::Pools::Spawn(shellPrefab, at, Quaternion::get_identity());
        if (shell == nullptr)
            continue;
        Ref<Transform> place = shell->get_transform();
        // Sideways first, while the shell still has no rotation: along the world x axis.
        float side = 0;
        if (barrels == 2)
            side = i == 0 ? kBarrelSpacing : -kBarrelSpacing;
        else if (barrels == 3)
            side = i == 1 ? kBarrelSpacing : (i == 2 ? -kBarrelSpacing : 0.0f);
        if (side != 0)
            place->Translate(Vector3{side, 0, 0});
        place->set_rotation(facing);
        place->Translate(Vector3{0, lift, muzzleDistance});

        ShellLaunchInfo info{};
        info.barrelIndex = i;
        info.power = order.power;
        info.range = record->range;
        info.minDistance = 0;
        info.salvoSize = float(barrels);
        info.playerShot = i == 0 && selected;
        info.shellKind = record->shellKind;
        info.blastRadius = record->blastRadius;
        info.damage = record->damage;
        info.evadeChance = 0;
        info.shellSpeed = record->shellSpeed;
        info.onLanded = landed;
        info.useSpeedFactor = true;
        shell->SendMessage(BattleManager::Messages::ShellLaunch(), scriptrt::Box(info),
                           SendMessageOptions::RequireReceiver);
        manager->SetInputLocked(true);
    }
    if (muzzleFlashPrefab != nullptr)
    {
        if (Ref<GameObject> flash = Pooling::Pools::Spawn(muzzleFlashPrefab, at, facing))
            flash->get_transform()->Translate(Vector3{0, 0, muzzleDistance});
    }
    ForEachView(manager->views, [](const Ref<IBattleView>& v) { v->SetCameraInputLocked(false); });
}

void Turret::ReloadTick()
{
    firedThisTurn = false;
    const int32_t before = reloadTurnsLeft--;
    if (before > 1)
        return;
    reloadTurnsLeft = 0;
    SetReloading(false);
    Ref<WeaponData> record = Record();
    shotsLeft = record == nullptr ? 0 : record->shotsPerTurn;
}

void Turret::OnNewCycle(bool)
{
    if (AppBootstrap::get_Instance()->turnsByUnit)
        ReloadTick();
}

void Turret::OnShellLanded()
{
    // A turret destroyed while its shells flew has no salvo to finish.
    Ref<Turret> self(this);
    if (self == nullptr)
        return;
    if (!IsSelected())
        return;
    Ref<WeaponData> record = Record();
    if (++landedShells < (record == nullptr ? 1 : record->barrels))
        return;
    landedShells = 0;
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->ClearTurret();
    // The routine runs on the turret while it can; a turret switched off meanwhile hands it to
    // the manager, so the turn is still handed on.
    Ref<System::Collections::IEnumerator> routine = AfterSalvo();
    if (get_isActiveAndEnabled())
        StartCoroutine(routine);
    else if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->StartCoroutine(routine);
}

Ref<System::Collections::IEnumerator> Turret::AfterSalvo()
{
    return TurretSalvoRoutine::New();
}
} // namespace Game

SCRIPT_REFLECT(Game::Turret, "Game", SCRIPT_FIELD(shellPrefab), SCRIPT_FIELD(muzzleFlashPrefab),
               SCRIPT_FIELD(reloading), SCRIPT_FIELD(muzzleDistance), SCRIPT_FIELD(turretData, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(lastOrder, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(shotsLeft), SCRIPT_FIELD(reloadTurnsLeft),
               SCRIPT_FIELD(landedShells), SCRIPT_FIELD(outOfAmmunition), SCRIPT_FIELD(firedThisTurn),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(AimAt), SCRIPT_METHOD(IsInArc),
               SCRIPT_METHOD(IsInRange), SCRIPT_METHOD(HasLineOfSight), SCRIPT_METHOD(BearingTo),
               SCRIPT_METHOD(OnHeadingOrder), SCRIPT_METHOD(OnPowerOrder), SCRIPT_METHOD(OnDistanceOrder),
               SCRIPT_METHOD(Fire), SCRIPT_METHOD(ReloadTick), SCRIPT_METHOD(OnShellLanded), SCRIPT_METHOD(AfterSalvo),
               SCRIPT_METHOD(OnOrderChanged), SCRIPT_METHOD(OnPowerChanged), SCRIPT_METHOD(OnAimChanged),
               SCRIPT_METHOD(OnDistanceChanged), SCRIPT_METHOD(OnNewTurn), SCRIPT_METHOD(OnNewCycle));
