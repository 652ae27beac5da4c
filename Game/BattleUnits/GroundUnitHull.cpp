#include "Game/BattleUnits/GroundUnitHull.h"

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Terrain.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::String;
using ViewList = System::Collections::Generic::List<Ref<IBattleView>>;

void GroundUnitHull::Init()
{
    BattleUnit::Init();
    outOfAreaWarned = false;
    hasCollided = false;
    depth = 0;
    float surface = 0;
    const Vector3 p = cachedTransform->get_position();
    if (SurfaceHeight(p, surface))
        cachedTransform->set_position(Vector3{p.x, surface, p.z});
    SetMoveEffect(false);
}

bool GroundUnitHull::SurfaceHeight(Vector3 at, float& height)
{
    Ref<QuellinEngine::Terrain> land = QuellinEngine::Terrain::get_activeTerrain();
    if (land == nullptr)
        return false;
    height = land->get_transform()->get_position().y + land->SampleHeight(at);
    return true;
}

void GroundUnitHull::TerrainTick()
{
    if (isMoving)
        KeepOnTerrain();
}

void GroundUnitHull::KeepOnTerrain()
{
    float surface = 0;
    const Vector3 p = cachedTransform->get_position();
    if (SurfaceHeight(p, surface))
        cachedTransform->Translate(Vector3{0, surface - p.y, 0}, QuellinEngine::Space::Self);
}

void GroundUnitHull::SetMoveEffect(bool on)
{
    if (moveEffect != nullptr)
        moveEffect->set_enableEmission(on);
}

void GroundUnitHull::Select(bool select)
{
    ShipHull::FillOrderKinds(*this, enginePart);
    BattleUnit::Select(select);
}

void GroundUnitHull::OnOrderChanged(OrderPackage order)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    float heading = order.heading;
    if (order.kind == OrderPackage::kShipMove)
        heading = ShipHull::ClampHeading(heading, data->turningArc);
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetHeadingDisplay(heading); });
    manager->order.heading = heading;
}

void GroundUnitHull::OnPowerChanged()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    const float speed = ShipHull::MoveDistance(manager->order.power, data->maxSpeed, depth);
    manager->order.speed = speed;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetPowerDisplay(speed); });
}

void GroundUnitHull::OnSpeedOrder()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || data == nullptr)
        return;
    float power = 0, slider = 0;
    ShipHull::PowerForSpeed(manager->order.speed, data->maxSpeed, depth, power, slider);
    manager->order.power = power;
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetPowerSlider(slider); });
}

void GroundUnitHull::ExecuteOrder(OrderPackage order)
{
    if (order.kind != OrderPackage::kShipMove)
    {
        BattleUnit::ExecuteOrder(order);
        return;
    }
    if (data == nullptr)
        return;
    Ref<BattleManager> manager = Manager();
    const float d = ShipHull::MoveDistance(order.power, data->maxSpeed, depth);
    const int32_t turn = ShipHull::TurnFor(order.heading, data->turningArc);
    static constexpr float kRayHeights[] = {0.0f, 5.0f};
    if (ShipHull::WayBlocked(*this, d < 0, kRayHeights, 2))
    {
        ShipHull::RefuseMove(*this);
        return;
    }
    const Vector3 position = cachedTransform->get_position();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->MoveCameraTo(position); });
    moveDuration = ShipHull::MoveSeconds(d) * ShipHull::T().moveDurationFactor;
    const float range = ShipHull::T().rangeFactor;
    Ref<GameObject> self = get_gameObject();
    HashTween::LaunchPreset(self, HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, 0, d * range}), "duration"_s,
                                                   scriptrt::Box(moveDuration), "onstep"_s, "TrackCamera"_s, "onend"_s,
                                                   "OnMoveFinished"_s}));
    isMoving = true;
    SetMoveEffect(true);
    hasCollided = false;
    if (turn != 0)
    {
        const float rate = std::fabs(d * range) / moveDuration;
        HashTween::TurnOffset(self, HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, float(turn), 0}), "rate"_s,
                                                     scriptrt::Box(rate), "onend"_s, "OnTurnFinished"_s}));
    }
    if (manager != nullptr)
        manager->SetInputLocked(true);
}

void GroundUnitHull::CycleDepthRequest()
{
    if (data == nullptr || !data->canDive)
        QuellinEngine::Debug::LogWarning("ShipHull: this ship cannot dive"_s, Ref<QuellinEngine::Object>(this));
}

void GroundUnitHull::TrackCamera()
{
    const Vector3 position = cachedTransform->get_position();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->TrackUnit(position); });
}

void GroundUnitHull::OnMoveFinished()
{
    isMoving = false;
    Ref<BattleManager> manager = Manager();
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    ForEachView(views, [](const Ref<IBattleView>& v) { v->FadeSound(ShipHull::EngineSound()); });
    hasMoved = true;
    ForEachView(views, [](const Ref<IBattleView>& v) { v->SetCameraMode(0); });
    if (manager != nullptr)
        manager->RefreshSelectionHud();
    if (manager != nullptr && manager->interactive)
        Select(true);
    if (OwnerIsComputer() && S().opponent != nullptr)
        S().opponent->ResumeAfterDelay();
    SetMoveEffect(false);
    if (manager != nullptr)
        manager->HideEnemyUnits();
    if (ShipHull::CheckArea(*this, outOfAreaWarned) == 2)
    {
        ShipHull::TakeOutOfBattle(*this);
        Remove();
        if (manager != nullptr)
        {
            manager->CheckBattleEnd();
            if (!manager->gameOver)
                manager->NextTurn();
        }
    }
    if (manager != nullptr)
        manager->SetInputLocked(false);
}

void GroundUnitHull::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->gameOver || state == kDestroyed || state == kLeftBattle || other == nullptr ||
        data == nullptr)
        return;
    if (other->get_gameObject()->CompareTag("Obstacle"_s))
        return;
    QuellinEngine::Debug::Log(String::Concat("Ship collision with "_s, other->get_gameObject()->get_name()));
    DamagePackage hit{};
    hit.damage = ShipHull::CollisionDamage(manager->order.power, data->maxHealth);
    hit.targetKind = 0;
    hit.showHitEffect = true;
    hit.showDamageText = true;
    hit.damageKind = 0;
    Ref<QuellinEngine::Transform> root = other->get_transform()->get_root();
    Ref<BattleUnit> unit = root->GetComponent<BattleUnit>();
    if (unit != nullptr && unit->depth == 2)
        return;
    const bool stop = unit == nullptr || unit->depth != 1;
    hit.hitPoint = other->ClosestPointOnBounds(cachedTransform->get_position());
    hit.damageObject = root->get_gameObject();
    BattleManager::ApplyDamage(hit);
    if (manager->selectedObject != nullptr && manager->selectedObject == get_gameObject())
    {
        ForEachView(manager->views, [](const Ref<IBattleView>& v) { v->ShakeCamera(ShipHull::kCollisionShake); });
        if (stop)
        {
            HashTween::Stop(get_gameObject());
            Invoke("OnMoveFinished"_s, ShipHull::T().collisionPause);
        }
    }
    hasCollided = true;
}

void GroundUnitHull::OnDamaged(int32_t damage, Vector3 hitPoint)
{
    ShipHull::DamagePart(*this, damage, hitPoint, 2, false);
}
} // namespace Game

SCRIPT_REFLECT(Game::GroundUnitHull, "Game", SCRIPT_FIELD(enginePart), SCRIPT_FIELD(moveEffect),
               SCRIPT_FIELD(moveDuration), SCRIPT_FIELD(outOfAreaWarned), SCRIPT_FIELD(hasCollided),
               SCRIPT_FIELD(isMoving), SCRIPT_METHOD(Init), SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(TerrainTick),
               SCRIPT_METHOD(KeepOnTerrain), SCRIPT_METHOD(Select), SCRIPT_METHOD(OnOrderChanged),
               SCRIPT_METHOD(OnPowerChanged), SCRIPT_METHOD(OnSpeedOrder), SCRIPT_METHOD(ExecuteOrder),
               SCRIPT_METHOD(CycleDepthRequest), SCRIPT_METHOD(TrackCamera), SCRIPT_METHOD(OnMoveFinished),
               SCRIPT_METHOD(OnTurnFinished), SCRIPT_METHOD(OnTriggerEnter), SCRIPT_METHOD(OnRelayedTrigger),
               SCRIPT_METHOD(OnDamaged), SCRIPT_METHOD(Sink));
