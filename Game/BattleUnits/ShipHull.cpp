#include "Game/BattleUnits/ShipHull.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Time.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RaycastHit.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using System::String;
using ViewList = System::Collections::Generic::List<Ref<IBattleView>>;

namespace
{

constexpr int32_t kPowerUpSelection = 4;
} // namespace

// ---- Order arithmetic ----

float ShipHull::ClampHeading(float heading, int32_t turningArc)
{
    const float half = float(turningArc) * 0.5f;
    if (heading >= 180.0f)
        return std::clamp(heading, 360.0f - half, 360.0f);
    return std::clamp(heading, 0.0f, half);
}

int32_t ShipHull::TurnFor(float heading, int32_t turningArc)
{
    if (turningArc < 1)
        return 0;
    const int32_t half = turningArc / 2;
    if (heading > 180.0f)
        return -int32_t(std::clamp(360.0f - heading, 0.0f, float(half)));
    return int32_t(std::clamp(heading, 0.0f, float(half)));
}

float ShipHull::MoveDistance(float power, int32_t maxSpeed, int32_t depth)
{
    const float d = power * float(maxSpeed);
    return depth == 2 ? d * 0.5f : d;
}

float ShipHull::MoveSeconds(float distance)
{
    return std::clamp(2.0f * std::fabs(distance), kMinMoveDuration, kMaxMoveDuration);
}

float ShipHull::DepthOffset(int32_t level)
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<scriptrt::Array<float>> offsets = central == nullptr ? nullptr : central->battleFactors3;
    if (offsets == nullptr || level < 0 || level >= offsets->get_Length())
        return 0.0f;
    return (*offsets)[level];
}

void ShipHull::PowerForSpeed(float speed, int32_t maxSpeed, int32_t depth, float& power, float& slider)
{
    const float m = float(maxSpeed);
    if (m <= 0.0f)
    {
        power = 0.0f;
        slider = 0.25f;
        return;
    }
    if (speed >= 0.0f)
    {
        const float limit = depth == 2 ? m * 0.5f : m;
        power = std::min(limit, speed) / m;
        slider = power * 0.75f + 0.25f;
    }
    else
    {
        const float floor = depth == 2 ? m * -0.25f : m * -0.5f;
        power = std::max(floor, speed) / m;
        slider = power * 0.5f + 0.25f;
    }
}

int32_t ShipHull::NextDepthRequest(int32_t depth, int32_t request)
{
    switch (depth)
    {
        case 0:
            if (request == 0)
                return 1;
            if (request == 1)
                return 0;
            break;
        case 1:
            if (request == 1)
                return 0;
            if (request == 0)
                return 2;
            if (request == 2)
                return 1;
            break;
        case 2:
            if (request == 2)
                return 1;
            if (request == 1)
                return 2;
            break;
        default: break;
    }
    return request;
}

Ref<String> ShipHull::EngineSound()
{
    return "ShipEngine"_s;
}

Ref<String> ShipHull::GroundingSound()
{
    return "ShipGrounding"_s;
}

int32_t ShipHull::CollisionDamage(float power, int32_t maxHealth)
{
    return int32_t(std::trunc(power * float(maxHealth / 4)));
}

Ref<System::Collections::Generic::List<int32_t>> ShipHull::PartsInReach(Ref<scriptrt::Array<Ref<Transform>>> parts,
                                                                        int32_t damage, Vector3 hitPoint)
{
    Ref<System::Collections::Generic::List<int32_t>> found = System::Collections::Generic::List<int32_t>::New();
    // A hit below 1 has no box to reach into: it passes nothing on.
    if (damage < 1 || parts == nullptr)
        return found;
    const float half = float(damage) * 0.5f;
    for (int32_t i = 0; i < parts->get_Length(); ++i)
    {
        Ref<Transform> part = (*parts)[i];
        if (part == nullptr)
            continue;
        const Vector3 p = part->get_position();
        if (std::fabs(p.x - hitPoint.x) <= half && std::fabs(p.y - hitPoint.y) <= half &&
            std::fabs(p.z - hitPoint.z) <= half)
            found->Add(i);
    }
    return found;
}

// ---- Set-up and selection ----

void ShipHull::ctor()
{
    BattleUnit::ctor();
    rockDuration = 2.0f;
    pendingHits = System::Collections::Generic::List<DamagePackage>::New();
    explosionPoints = System::Collections::Generic::List<Vector3>::New();
    explosionTimes = System::Collections::Generic::List<float>::New();
}

void ShipHull::Init()
{
    depth = data != nullptr && data->typeId == kSubmarineType ? 1 : 0;
    BattleUnit::Init();
    outOfAreaWarned = false;
    hasCollided = false;
    StartRocking();
    Ref<Transform> wakeChild = get_transform()->Find("Wake"_s);
    wake = wakeChild == nullptr ? nullptr : wakeChild->GetComponentInChildren<QuellinEngine::ParticleSystem>();
}

void ShipHull::StartRocking()
{
    // Set up once: a second start-up must not lean the model further.
    if (modelTransform == nullptr || rockTween != nullptr)
        return;
    const int32_t a = QuellinEngine::Random::Range(0, 2);
    const int32_t c = QuellinEngine::Random::Range(0, 2);
    const int32_t r1 = QuellinEngine::Random::Range(1, 3);
    const int32_t r2 = QuellinEngine::Random::Range(1, 3);
    modelTransform->Rotate(float(r1 * (2 * a - 1)), 0.0f, float(r2 * (2 * c - 1)));
    const int32_t r3 = QuellinEngine::Random::Range(1, 3);
    const int32_t r4 = QuellinEngine::Random::Range(1, 3);
    rockTween = Tweening::Tweens::LocalRotateAdd(
                    modelTransform, Vector3{float(r3 * (1 - 2 * a)), 0.0f, float(r4 * (1 - 2 * c))}, rockDuration)
                    ->SetEase(Tweening::Ease::InOutQuad)
                    ->SetLoops(-1, Tweening::LoopType::Yoyo);
}

void ShipHull::PlayRocking()
{
    if (rockTween != nullptr)
        rockTween->Play();
}

void ShipHull::PauseRocking()
{
    if (rockTween != nullptr)
        rockTween->Pause();
}

void ShipHull::SetWake(bool on)
{
    if (wake != nullptr)
        wake->set_enableEmission(on);
}

bool ShipHull::LocalTurn()
{
    Ref<BattleManager> manager = Manager();
    return manager != nullptr && manager->interactive;
}

void ShipHull::FillOrderKinds(BattleUnit& unit, const Ref<WeaponBase>& engine)
{
    if (unit.selection.orderKinds == nullptr)
        unit.selection.orderKinds = System::Collections::Generic::List<int32_t>::New();
    unit.selection.orderKinds->Clear();
    Ref<BattleManager> manager = Manager();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    bool offer = manager != nullptr && manager->order.kind != kPowerUpSelection && unit.state == kNormal;
    // One unit acts per turn when turns go unit by unit: only that one is offered orders.
    if (offer && central != nullptr && central->turnsByUnit)
        offer = manager->activeUnit != nullptr && manager->activeUnit == unit.get_gameObject();
    if (!offer)
        return;
    if (!unit.hasMoved && (engine == nullptr || engine->IsIntact()))
        unit.selection.orderKinds->Add(OrderPackage::kShipMove);
    const int32_t launches = unit.data == nullptr ? 0 : unit.data->maxAircraftLaunches;
    if (unit.depth != 2 && (!unit.weaponsBlocked || unit.aircraftLaunches < launches))
        unit.selection.orderKinds->Add(OrderPackage::kTurretAim);
}

void ShipHull::Select(bool select)
{
    FillOrderKinds(*this, enginePart);
    BattleUnit::Select(select);
}

void ShipHull::PrepareMoveOrder()
{
    BattleUnit::PrepareMoveOrder();
    PauseRocking();
}

Ref<GameObject> ShipHull::SelectWeapon(int32_t index)
{
    Ref<GameObject> chosen = BattleUnit::SelectWeapon(index);
    PauseRocking();
    return chosen;
}

void ShipHull::OnOrderCancelled()
{
    BattleUnit::OnOrderCancelled();
    if (!hasCollided)
        PlayRocking();
}

// ---- The manager's messages ----

void ShipHull::OnOrderChanged(OrderPackage order)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    float heading = order.heading;
    if (order.kind == OrderPackage::kShipMove)
        heading = ClampHeading(heading, data->turningArc);
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetHeadingDisplay(heading); });
    manager->order.heading = heading;
}

void ShipHull::OnPowerChanged()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    const float speed = MoveDistance(manager->order.power, data->maxSpeed, depth);
    manager->order.speed = speed;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetPowerDisplay(speed); });
}

void ShipHull::OnSpeedOrder()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    float power = 0, slider = 0;
    PowerForSpeed(manager->order.speed, data->maxSpeed, depth, power, slider);
    manager->order.power = power;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetPowerSlider(slider); });
}

bool ShipHull::WayBlocked(BattleUnit& unit, bool astern, const float* heights, int32_t count)
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    const int32_t mask = central == nullptr ? ~0 : UnitLayerMask() | (1 << (((central->layer4 % 32) + 32) % 32));
    const float height = unit.tapCollider == nullptr ? 0.0f : unit.tapCollider->get_height();
    const float reach = height * 0.5f + kRayReach;
    Ref<Transform> self = unit.get_transform();
    Vector3 direction = self->get_forward();
    if (astern)
        direction = direction * -1.0f;
    const Vector3 position = self->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        QuellinEngine::RaycastHit hit;
        if (!QuellinEngine::Physics::Raycast(Vector3{position.x, heights[i], position.z}, direction, hit, reach, mask))
            continue;
        // The first ray that hits decides.
        Ref<QuellinEngine::Collider> collider = hit.get_collider();
        if (collider == nullptr)
            return false;
        Ref<GameObject> object = collider->get_gameObject();
        const bool tagged = object->CompareTag("Unit"_s) || object->CompareTag("Obstacle"_s);
        return tagged && collider->get_transform()->get_root() != self;
    }
    return false;
}

void ShipHull::RefuseMove(BattleUnit& unit)
{
    Ref<BattleManager> manager = Manager();
    if (manager != nullptr && manager->interactive)
        ForEachView(manager->views, [](const Ref<IBattleView>& v) { v->ShowUnitMessage("WayBlocked"_s); });
    if (unit.OwnerIsComputer())
    {
        if (BattleUnit::S().opponent != nullptr)
            BattleUnit::S().opponent->ResumeAfterDelay();
    }
    else if (manager != nullptr)
        manager->ClearSelection();
}

int32_t ShipHull::CheckArea(BattleUnit& unit, bool& warned)
{
    Vector2 area;
    if (!TryGetBattleArea(area))
        return 0;
    const Vector3 p = unit.get_transform()->get_position();
    if (warned)
    {
        if (std::fabs(p.x) > area.x + kLeaveMargin || std::fabs(p.z) > area.y + kLeaveMargin)
            return 2;
        warned = false;
        return 0;
    }
    if (std::fabs(p.x) <= area.x && std::fabs(p.z) <= area.y)
        return 0;
    warned = true;
    Ref<PlayerRecord> owner = unit.Owner();
    if (owner != nullptr && owner->kind == PlayerRecord::kHuman)
    {
        Ref<GameObject> self = unit.get_gameObject();
        ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->ShowAreaWarning(self, true); });
    }
    return 1;
}

void ShipHull::TakeOutOfBattle(BattleUnit& unit)
{
    Ref<BattleManager> manager = Manager();
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    Ref<PlayerRecord> owner = unit.Owner();
    Ref<String> term = owner != nullptr && owner->kind == PlayerRecord::kHuman ? "OwnShipLeftArea"_s : "ShipLeftArea"_s;
    ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(term); });
    if (manager != nullptr && manager->selectedObject != nullptr && manager->selectedObject == unit.get_gameObject())
    {
        ObjectSelectionPackage empty{};
        manager->OnObjectSelected(empty);
        ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowSelection(empty); });
    }
    HashTween::Stop(unit.get_gameObject());
    unit.state = kLeftBattle;
}

void ShipHull::ExecuteOrder(OrderPackage order)
{
    if (!hasCollided)
        PlayRocking();
    if (order.kind != OrderPackage::kShipMove)
    {
        BattleUnit::ExecuteOrder(order);
        return;
    }
    Ref<BattleManager> manager = Manager();
    if (data == nullptr)
        return;
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    const float d = MoveDistance(order.power, data->maxSpeed, depth);
    const int32_t turn = TurnFor(order.heading, data->turningArc);
    static constexpr float kRayHeights[] = {0.0f, 5.0f, 10.0f};
    if (WayBlocked(*this, d < 0, kRayHeights, 3))
    {
        RefuseMove(*this);
        return;
    }
    const Vector3 position = cachedTransform->get_position();
    ForEachView(views, [&](const Ref<IBattleView>& v) { v->MoveCameraTo(position); });
    moveDuration = MoveSeconds(d) * T().moveDurationFactor;
    Ref<GameObject> self = get_gameObject();
    HashTween::LaunchPreset(self, HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, 0, d * T().rangeFactor}),
                                                   "duration"_s, scriptrt::Box(moveDuration), "onstep"_s,
                                                   "TrackCamera"_s, "onend"_s, "OnMoveFinished"_s}));
    SetDepth(order.extraValue);
    if (hasCollided)
    {
        hasCollided = false;
        PlayRocking();
    }
    if (turn != 0)
    {
        const float rate = std::fabs(d * T().rangeFactor) / moveDuration;
        HashTween::TurnOffset(self, HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, float(turn), 0}), "rate"_s,
                                                     scriptrt::Box(rate), "onend"_s, "OnTurnFinished"_s}));
    }
    ForEachView(views, [](const Ref<IBattleView>& v) { v->PlaySound(EngineSound()); });
    if (manager != nullptr)
        manager->SetInputLocked(true);
    isMoving = true;
}

void ShipHull::SetDepth(int32_t level)
{
    if (depth == 0)
        SetWake(true);
    if (level == depth || level < 0 || level > 2)
        return;
    depth = level;
    if (modelTransform != nullptr)
        Tweening::Tweens::LocalMove(modelTransform, Vector3{0, DepthOffset(level), 0}, kDiveSeconds)
            ->SetEase(Tweening::Ease::InOutQuad);
}

void ShipHull::CycleDepthRequest()
{
    if (data == nullptr || !data->canDive)
    {
        QuellinEngine::Debug::LogWarning("ShipHull: this ship cannot dive"_s, Ref<QuellinEngine::Object>(this));
        return;
    }
    if (Ref<BattleManager> manager = Manager())
        manager->requestedDepth = NextDepthRequest(depth, manager->requestedDepth);
}

void ShipHull::TrackCamera()
{
    const Vector3 position = cachedTransform->get_position();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->TrackUnit(position); });
}

bool ShipHull::TryGetBattleArea(Vector2& halfExtents)
{
    bool known = false;
    ForEachView(Views(), [&](const Ref<IBattleView>& v) {
        if (!known)
            known = v->TryGetBattleArea(halfExtents);
    });
    if (known)
        return true;
    halfExtents = T().fallbackArea;
    return halfExtents.x > 0.0f && halfExtents.y > 0.0f;
}

void ShipHull::OnMoveFinished()
{
    Ref<BattleManager> manager = Manager();
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    ForEachView(views, [](const Ref<IBattleView>& v) { v->FadeSound(EngineSound()); });
    hasMoved = true;
    isMoving = false;
    // The cached sight was taken where the move began: look again from here.
    if (revealSource != nullptr)
        revealSource->RefreshSight();
    ForEachView(views, [](const Ref<IBattleView>& v) { v->SetCameraMode(0); });
    if (manager != nullptr)
    {
        manager->order.heading = 0;
        manager->order.power = 0;
        manager->order.speed = 0;
        manager->RefreshSelectionHud();
    }
    if (LocalTurn())
        Select(true);
    SetWake(false);
    if (manager != nullptr)
        manager->HideEnemyUnits();

    if (CheckArea(*this, outOfAreaWarned) == 2)
        LeaveBattleArea();
    if (state != kLeftBattle && OwnerIsComputer() && S().opponent != nullptr)
        S().opponent->ResumeAfterDelay();
    if (manager != nullptr)
        manager->SetInputLocked(false);
}

void ShipHull::LeaveBattleArea()
{
    TakeOutOfBattle(*this);
    if (OwnerIsComputer() && BattleUnit::S().opponent != nullptr)
        BattleUnit::S().opponent->ResumeAfterDelay();
    Remove();
    if (Ref<BattleManager> manager = Manager())
        manager->CheckBattleEnd();
}

// ---- Collisions, part damage and sinking ----

void ShipHull::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->inputLocked || manager->gameOver || state == kDestroyed ||
        state == kLeftBattle || other == nullptr || data == nullptr)
        return;
    // A scripted scene's trigger volumes (zones, hazards) sit on their own layer: ships sail through.
    const int32_t zoneLayer =
        QuellinEngine::LayerMask::NameToLayer(String::FromUTF16(GameNames::State::Effects::ZoneLayer));
    if (zoneLayer >= 0 && other->get_gameObject()->get_layer() == zoneLayer)
        return;
    QuellinEngine::Debug::Log(String::Concat("Ship collision with "_s, other->get_gameObject()->get_name()));
    DamagePackage hit{};
    hit.damage = CollisionDamage(manager->order.power, data->maxHealth);
    hit.targetKind = 0;
    hit.showHitEffect = true;
    hit.showDamageText = true;
    hit.damageKind = 0;
    Ref<ViewList> views = manager->views;
    bool stop = true;
    if (other->get_gameObject()->CompareTag("Obstacle"_s))
    {
        if (!isMoving)
            return;
        hit.hitPoint = tapCollider == nullptr
                           ? cachedTransform->get_position()
                           : tapCollider->ClosestPointOnBounds(other->get_transform()->get_position());
        hit.damageObject = get_gameObject();
        BattleManager::ApplyDamage(hit);
        ForEachView(views, [](const Ref<IBattleView>& v) { v->PlaySound(GroundingSound()); });
    }
    else
    {
        if (depth == 2)
            return;
        Ref<Transform> root = other->get_transform()->get_root();
        Ref<BattleUnit> unit = root->GetComponent<BattleUnit>();
        if (unit != nullptr && unit->depth == 2)
            return;
        stop = unit == nullptr || unit->depth != 1;
        hit.hitPoint = other->ClosestPointOnBounds(cachedTransform->get_position());
        hit.damageObject = root->get_gameObject();
        pendingHits->Add(hit);
    }
    if (manager->selectedObject != nullptr && manager->selectedObject == get_gameObject())
    {
        ForEachView(views, [](const Ref<IBattleView>& v) { v->ShakeCamera(kCollisionShake); });
        if (stop)
        {
            HashTween::Stop(get_gameObject());
            Invoke("OnMoveFinished"_s, T().collisionPause);
        }
    }
    hasCollided = true;
    PauseRocking();
}

void ShipHull::Update()
{
    BattleUnit::Update();
    if (pendingHits->get_Count() > 0)
    {
        // Sent a frame after the collision, so both ships' triggers have seen it first.
        Ref<System::Collections::Generic::List<DamagePackage>> due = pendingHits;
        pendingHits = System::Collections::Generic::List<DamagePackage>::New();
        for (int32_t i = 0; i < due->get_Count(); ++i)
            BattleManager::ApplyDamage(due->get_Item(i));
    }
    const float now = QuellinEngine::Time::get_time();
    for (int32_t i = explosionTimes->get_Count() - 1; i >= 0; --i)
    {
        if (explosionTimes->get_Item(i) > now)
            continue;
        const Vector3 at = explosionPoints->get_Item(i);
        explosionTimes->RemoveAt(i);
        explosionPoints->RemoveAt(i);
        if (explosionPrefab != nullptr)
            Pooling::Pools::Spawn(explosionPrefab, at, QuellinEngine::Quaternion::get_identity());
    }
}

void ShipHull::OnDamaged(int32_t damage, Vector3 hitPoint)
{
    DamagePart(*this, damage, hitPoint, 1, true);
}

void ShipHull::DamagePart(BattleUnit& unit, int32_t damage, Vector3 hitPoint, int32_t commandTurns, bool showLoss)
{
    Ref<System::Collections::Generic::List<int32_t>> candidates = PartsInReach(unit.partTransforms, damage, hitPoint);
    if (candidates->get_Count() == 0 || unit.data == nullptr)
        return;
    const int32_t pick = candidates->get_Item(QuellinEngine::Random::Range(0, candidates->get_Count()));
    Ref<Transform> part = (*unit.partTransforms)[pick];
    DamagePackage hit{};
    hit.damage = damage;
    hit.damageObject = part->get_gameObject();
    hit.targetKind = 1;
    hit.showHitEffect = true;
    hit.showDamageText = true;
    hit.damageKind = 0;
    BattleManager::ApplyDamage(hit);
    Ref<WeaponBase> component = part->GetComponent<WeaponBase>();
    if (component == nullptr || component->data == nullptr)
        return;
    const bool destroyed = component->data->condition == WeaponData::kDestroyed;
    switch (component->data->nameCode)
    {
        case 1: // engine
            unit.data->maxSpeed = destroyed ? 0 : unit.data->maxSpeed / 2;
            break;
        case 3: // steering
            if (destroyed)
                unit.data->turningArc = 0;
            break;
        case 2: // command
            if (destroyed)
            {
                unit.state = kCommandLost;
                unit.outOfActionTurns += commandTurns;
                if (unit.statusDisplay)
                    unit.statusDisplay->SetStatusTerm("Status_CommandLost"_s);
                if (showLoss)
                {
                    Ref<GameObject> self = unit.get_gameObject();
                    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->ShowUnitText(self, "CommandLost"_s); });
                }
            }
            break;
        default: break;
    }
}

void ShipHull::Sink()
{
    Ref<BattleManager> manager = Manager();
    if (hasCollided && manager != nullptr && data != nullptr && data->owner != manager->currentPlayer &&
        manager->interactive)
    {
        if (Ref<AchievementManager> achievements = AchievementManager::get_Instance())
            achievements->ReportProgress(kRammingSinkProgress, 1, true);
    }
    const int32_t parts = partTransforms == nullptr ? 0 : partTransforms->get_Length();
    if (explosionPrefab != nullptr)
    {
        const int32_t n = QuellinEngine::Random::Range(1, maxExplosions + 1);
        const float now = QuellinEngine::Time::get_time();
        for (int32_t i = 0; i < n; ++i)
        {
            Vector3 at = cachedTransform->get_position();
            if (parts > 0)
            {
                Ref<Transform> part = (*partTransforms)[QuellinEngine::Random::Range(0, parts)];
                if (part != nullptr)
                    at = part->get_position();
            }
            explosionPoints->Add(at);
            explosionTimes->Add(now + QuellinEngine::Random::Range(0.0f, kExplosionSpread));
        }
    }
    const Vector3 p = cachedTransform->get_position();
    // The sinking's fire and smoke stand on the water where the hull went down, not on the hull.
    if (sinkingEffect != nullptr)
        QuellinEngine::Object::Instantiate(sinkingEffect, Vector3{p.x, 0.0f, p.z},
                                           QuellinEngine::Quaternion::get_identity());
    Tweening::Tweens::Move(cachedTransform, Vector3{p.x, p.y - kSinkDepth, p.z}, kSinkSeconds)
        ->SetEase(Tweening::Ease::InQuart)
        ->OnComplete(Ref<Tweening::TweenCallback>(scriptrt::Bind<&ShipHull::FinishSinking>(this)));
    const float sign = float(2 * QuellinEngine::Random::Range(0, 2) - 1);
    const Vector3 e = cachedTransform->get_localEulerAngles();
    const float a = QuellinEngine::Random::Range(20.0f, 45.0f);
    const float b = QuellinEngine::Random::Range(20.0f, 80.0f);
    Tweening::Tweens::Rotate(cachedTransform, Vector3{e.x + sign * a, e.y, e.z + sign * b}, kSinkSeconds)
        ->SetEase(Tweening::Ease::InQuart);
    if (wreckMarker != nullptr && wreckMarker->get_name()->Equals("WreckMarker"_s))
        QuellinEngine::Object::Destroy(wreckMarker);
}

} // namespace Game

SCRIPT_REFLECT(Game::ShipHull, "Game", SCRIPT_FIELD(isMoving), SCRIPT_FIELD(outOfAreaWarned), SCRIPT_FIELD(hasCollided),
               SCRIPT_FIELD(enginePart), SCRIPT_FIELD(wreckMarker), SCRIPT_FIELD(sinkingEffect),
               SCRIPT_FIELD(rockDuration), SCRIPT_FIELD(wake), SCRIPT_FIELD(moveDuration), SCRIPT_FIELD(rockTween),
               SCRIPT_FIELD(linkMode), SCRIPT_FIELD(linkedObject), SCRIPT_FIELD(stopped), SCRIPT_FIELD(immobile),
               SCRIPT_METHOD(Init), SCRIPT_METHOD(Select), SCRIPT_METHOD(PrepareMoveOrder), SCRIPT_METHOD(SelectWeapon),
               SCRIPT_METHOD(OnOrderCancelled), SCRIPT_METHOD(OnOrderChanged), SCRIPT_METHOD(OnPowerChanged),
               SCRIPT_METHOD(OnSpeedOrder), SCRIPT_METHOD(ExecuteOrder), SCRIPT_METHOD(SetDepth),
               SCRIPT_METHOD(CycleDepthRequest), SCRIPT_METHOD(TrackCamera), SCRIPT_METHOD(OnMoveFinished),
               SCRIPT_METHOD(OnTurnFinished), SCRIPT_METHOD(LeaveBattleArea), SCRIPT_METHOD(OnTriggerEnter),
               SCRIPT_METHOD(OnRelayedTrigger), SCRIPT_METHOD(OnDamaged), SCRIPT_METHOD(Sink), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(FinishSinking), SCRIPT_PRIVATE_FIELD(pendingHits, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(explosionPoints, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(explosionTimes, SCRIPT_NONSERIALIZED));
