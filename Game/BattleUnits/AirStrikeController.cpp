#include "Game/BattleUnits/AirStrikeController.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Aircraft.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Shell.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

// Index: [Names] [Looks and crashes] [Pools] [Strike launch] [Flyover] [Formation and flight]
// [End of a flight] [Bombing run and flak].

namespace Game
{
using QuellinEngine::Collider;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;
using ViewList = System::Collections::Generic::List<Ref<IBattleView>>;

namespace
{
constexpr int32_t kTwoPlayerMode = 2;
constexpr int32_t kAntiAircraftKind = 5;
constexpr int32_t kLongAntiAircraftKind = 15;
constexpr int32_t kPatrolMode = 2;
constexpr int32_t kFlakHeavyType = 4;

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Ref<ViewList> Views()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager == nullptr ? nullptr : manager->views;
}

Ref<String> UnitTag()
{
    return "Unit"_s;
}

Ref<String> ObstacleTag()
{
    return "Obstacle"_s;
}

Ref<GameObject> Spawn(const Ref<GameObject>& prefab, Vector3 at)
{
    if (prefab == nullptr)
        return nullptr;
    return Pooling::Pools::Spawn(prefab, at, Quaternion::get_identity());
}

int32_t Length(const Ref<scriptrt::Array<Ref<GameObject>>>& a)
{
    return a == nullptr ? 0 : a->get_Length();
}

// Whether every entry of a path set exists and carries an airplane path.
bool UsablePaths(const Ref<scriptrt::Array<Ref<GameObject>>>& set)
{
    if (Length(set) == 0)
        return false;
    for (int32_t i = 0; i < set->get_Length(); ++i)
        if ((*set)[i] == nullptr || (*set)[i]->GetComponent<AirplanePath>() == nullptr)
            return false;
    return true;
}
} // namespace

// ---- [Names] ----

Ref<String> AirStrikeController::ObjectName()
{
    return "AirStrikeController"_s;
}
Ref<String> AirStrikeController::ModelChildName()
{
    return "Model"_s;
}
Ref<String> AirStrikeController::SquadronLostTerm()
{
    return "AirSquadronLost"_s;
}
Ref<String> AirStrikeController::InterceptorsDownTerm()
{
    return "AirInterceptorsDown"_s;
}
Ref<String> AirStrikeController::AttackAbortedTerm()
{
    return "AirAttackAborted"_s;
}
Ref<String> AirStrikeController::NoTorpedoOverLandTerm()
{
    return "AirNoTorpedoOverLand"_s;
}
Ref<String> AirStrikeController::TorpedoShortRangeTerm()
{
    return "AirTorpedoShortRange"_s;
}
Ref<String> AirStrikeController::Separator()
{
    return " | "_s;
}
Ref<String> AirStrikeController::FlakSound()
{
    return "Flak"_s;
}
Ref<String> AirStrikeController::FlightSound()
{
    return "AirStrike"_s;
}
Ref<String> AirStrikeController::StrikeDoneMessage()
{
    return "OnAircraftOrderDone"_s;
}

Ref<AirStrikeController> AirStrikeController::Find()
{
    Ref<GameObject> object = GameObject::Find(ObjectName());
    return object == nullptr ? nullptr : object->GetComponent<AirStrikeController>();
}

int32_t AirStrikeController::UnitMask()
{
    return BattleUnit::UnitLayerMask();
}

int32_t AirStrikeController::BombMask()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t blocking = state == nullptr ? 0 : 1 << (((state->layer4 % 32) + 32) % 32);
    return UnitMask() | blocking;
}

// ---- [Looks and crashes] ----

Ref<Transform> AircraftVariants::Show(int32_t index)
{
    const int32_t n = variants == nullptr ? 0 : variants->get_Length();
    for (int32_t i = 0; i < n; ++i)
        if ((*variants)[i] != nullptr)
            (*variants)[i]->SetActive(false);
    if (index < 0 || index >= n || (*variants)[index] == nullptr)
        return nullptr;
    (*variants)[index]->SetActive(true);
    return (*variants)[index]->get_transform();
}

bool AircraftCrashRoutine::MoveNext()
{
    switch (state)
    {
        case 0:
            current = QuellinEngine::WaitForSeconds::New(delay);
            state = 1;
            return true;
        case 1:
            state = -1;
            current = nullptr;
            if (model != nullptr && model->get_activeSelf())
            {
                if (controller != nullptr)
                    Spawn(controller->planeExplosionPrefab, model->get_transform()->get_position());
                // A plane whose aircraft flies this model ends its flight as destroyed: the aircraft
                // hides the model, tells its listeners and shows the model again at its next launch.
                Ref<Aircraft> aircraft = model->GetComponentInParent<Aircraft>();
                if (aircraft != nullptr && aircraft->get_Model() == model->get_transform())
                    aircraft->Stop(true);
                else
                    model->SetActive(false);
            }
            return false;
        default: return false;
    }
}

void AircraftCrashRoutine::Reset()
{
    scriptrt::Throw(System::NotSupportedException::New());
}

Ref<AircraftCrashRoutine> AirStrikeController::CreateCrashRoutine(Ref<GameObject> model, float delay)
{
    Ref<AircraftCrashRoutine> routine = AircraftCrashRoutine::New();
    routine->model = model;
    routine->delay = delay;
    routine->controller = this;
    return routine;
}

// ---- [Pools] ----

void AirStrikeController::ctor()
{
    attackHits = true;
    flakRange = 400.0f;
}

void AirStrikeController::Awake()
{
    cachedTransform = get_transform();
    cameraTarget = cachedTransform;
    activeFlak = List<Ref<QuellinEngine::ParticleSystem>>::New();
    activePaths = List<Ref<AirplanePath>>::New();
    activeSmoke = List<Ref<GameObject>>::New();
    const int32_t kinds = aircraftObjects == nullptr ? 0 : aircraftObjects->get_Length();
    planePools = scriptrt::Array<Ref<List<Ref<GameObject>>>>::New(kinds);
    for (int32_t i = 0; i < kinds; ++i)
    {
        Ref<List<Ref<GameObject>>> pool = List<Ref<GameObject>>::New();
        (*planePools)[i] = pool;
        const AircraftObject& entry = (*aircraftObjects)[i];
        if (entry.aircraftModel == nullptr)
            continue;
        for (int32_t j = 0; j < entry.planeCount; ++j)
        {
            Ref<GameObject> plane = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(entry.aircraftModel));
            pool->Add(plane);
            plane->SetActive(false);
        }
    }
}

// ---- [Strike launch] ----

int32_t AirStrikeController::CurrentVariant()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BattleManager> manager = BattleManager::Existing();
    const int32_t player = manager == nullptr ? state->currentPlayerIndex : manager->currentPlayer;
    if (state->players == nullptr || player < 0 || player >= state->players->get_Count() ||
        state->players->get_Item(player) == nullptr)
        return 0;
    return state->players->get_Item(player)->faction;
}

bool AirStrikeController::CanFly(Ref<AircraftData> data, bool strike, int32_t variant)
{
    Ref<String> why;
    const int32_t kinds = aircraftObjects == nullptr ? 0 : aircraftObjects->get_Length();
    if (planePools == nullptr)
        why = "the controller has not been set up"_s;
    else if (data == nullptr)
        why = "no aircraft data"_s;
    else if (data->kind < 0 || data->kind >= kinds || data->kind >= planePools->get_Length())
        why = "no aircraft entry for kind "_s + data->kind;
    else
    {
        const AircraftObject& entry = (*aircraftObjects)[data->kind];
        Ref<List<Ref<GameObject>>> pool = (*planePools)[data->kind];
        if (entry.aircraftModel == nullptr || pool == nullptr || pool->get_Count() == 0)
            why = "no plane model for kind "_s + data->kind;
        else if (!UsablePaths(entry.pathPrefabs) ||
                 (strike && (!UsablePaths(abortPathPrefabs) || !UsablePaths(damagedPathPrefabs) ||
                             !UsablePaths(downedPathPrefabs))))
            why = "no flight paths for kind "_s + data->kind;
        else if (strike)
        {
            for (int32_t i = 0; i < pool->get_Count() && why == nullptr; ++i)
            {
                Ref<AircraftVariants> looks = pool->get_Item(i)->GetComponentInChildren<AircraftVariants>(true);
                if (looks == nullptr || looks->variants == nullptr || variant < 0 ||
                    variant >= looks->variants->get_Length() || (*looks->variants)[variant] == nullptr)
                    why = "no plane look "_s + variant + " for kind "_s + data->kind;
            }
        }
    }
    if (why == nullptr)
        return true;
    QuellinEngine::Debug::LogError(String::Concat("Air strike abandoned: "_s, why), get_gameObject());
    return false;
}

int32_t AirStrikeController::ResolveAirBattle(Vector3 target, int32_t roll, int32_t& contacts, int32_t& fighters)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    int32_t losses = 0;
    aaGunCount = 0;
    activeFlak->Clear();
    fightersDowned = 0;
    const float rangeFactor = ShipHull::T().rangeFactor;
    const int32_t currentTeam = manager == nullptr ? -1 : manager->currentSide;
    const Vector3 rootAt = cachedTransform->get_position();
    auto found = QuellinEngine::Physics::OverlapSphere(target, T().strikeRadius * rangeFactor, UnitMask());
    float kind5Range = -1.0f;
    for (int32_t c = 0; found != nullptr && c < found->get_Length(); ++c)
    {
        const Ref<Collider>& collider = (*found)[c];
        if (collider == nullptr || !collider->get_gameObject()->CompareTag(UnitTag()))
            continue;
        Ref<BattleUnit> unit = collider->get_transform()->get_root()->GetComponent<BattleUnit>();
        if (unit == nullptr || unit->data == nullptr || unit->state == BattleUnit::kDestroyed)
            continue;
        const int32_t owner = unit->data->owner;
        if (state->players != nullptr && owner >= 0 && owner < state->players->get_Count() &&
            state->players->get_Item(owner) != nullptr && state->players->get_Item(owner)->side == currentTeam)
            continue;
        Ref<Transform> unitTransform = unit->cachedTransform != nullptr ? unit->cachedTransform : unit->get_transform();
        const float distance = Vector3::Distance(unitTransform->get_position(), target) * rangeFactor;
        for (int32_t w = 0; unit->weapons != nullptr && w < unit->weapons->get_Length(); ++w)
        {
            Ref<Turret> gun = (*unit->weapons)[w];
            Ref<WeaponData> record = gun == nullptr ? nullptr : gun->Record();
            if (record == nullptr || record->condition != WeaponData::kIntact ||
                (record->kind != kAntiAircraftKind && record->kind != kLongAntiAircraftKind))
                continue;
            float reach = record->range;
            if (record->kind == kLongAntiAircraftKind)
            {
                if (kind5Range < 0)
                {
                    Ref<WeaponData> standard = ShipFactory::CreateWeaponData(kAntiAircraftKind);
                    kind5Range = standard == nullptr ? 0.0f : standard->range;
                }
                reach = kind5Range;
            }
            if (distance <= reach)
            {
                ++contacts;
                losses += std::max(0, Random::Range(-10, 10) + record->damage / 2);
                ++aaGunCount;
            }
        }
        if (distance < flakRange && unit->depth == 0)
        {
            for (int32_t e = 0; unit->effectSystems != nullptr && e < unit->effectSystems->get_Length(); ++e)
            {
                Ref<QuellinEngine::ParticleSystem> emitter = (*unit->effectSystems)[e];
                if (emitter == nullptr)
                    continue;
                emitter->set_startDelay(Random::Range(2.0f, 4.0f));
                emitter->set_enableEmission(true);
                Ref<String> sound = FlakSound();
                ForEachView(manager == nullptr ? nullptr : manager->views,
                            [&](const Ref<IBattleView>& v) { v->PlaySound(sound); });
                activeFlak->Add(emitter);
                ++contacts;
                losses += 1;
                if (unit->data->typeId == kFlakHeavyType)
                    losses += 2;
            }
        }
        for (int32_t l = 0; unit->aircraftLaunchers != nullptr && l < unit->aircraftLaunchers->get_Length(); ++l)
        {
            Ref<AircraftLauncher> patrol = (*unit->aircraftLaunchers)[l];
            if (patrol == nullptr || patrol->launchMode != kPatrolMode || patrol->data == nullptr ||
                patrol->data->condition != WeaponData::kIntact)
                continue;
            ++contacts;
            ++fighters;
            losses += Random::Range(20, std::max(25, patrol->data->health));
            if (fighters == 1)
            {
                DamagePackage hit{};
                hit.damage = roll;
                hit.hitPoint = rootAt;
                hit.damageObject = patrol->get_gameObject();
                hit.targetKind = 1;
                BattleManager::ApplyDamage(hit);
                if (patrol->data->health <= 0)
                    ++fightersDowned;
            }
        }
    }

    return losses;
}

void AirStrikeController::LaunchStrike(Ref<GameObject> launcher, Ref<AircraftData> data, OrderPackage order)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const Vector3 target = manager == nullptr ? Vector3::get_zero() : manager->order.targetPosition;
    const int32_t variant = CurrentVariant();
    if (inFlight)
        EndFlight();
    if (!Finite(target) || !CanFly(data, true, variant))
    {
        if (!Finite(target))
            QuellinEngine::Debug::LogError("Air strike abandoned: the target point is not a number"_s,
                                           get_gameObject());
        FinishStrike();
        return;
    }

    // 1-2: statistics and the flight's records.
    if (manager != nullptr && manager->interactive && state->gameMode != kTwoPlayerMode)
        if (Ref<AchievementManager> achievements = AchievementManager::get_Instance())
            achievements->set_AirLaunches(achievements->get_AirLaunches() + 1);
    currentAircraft = (*aircraftObjects)[data->kind];
    launchOrder = order;
    aircraftData = data;
    targetPoint = target;
    if (manager != nullptr)
    {
        manager->orderIssued = true;
        manager->SetInputLocked(true);
    }

    // 3-4: reset and the squadron's damage roll.
    dropsDone = 0;
    attackHits = true;
    strength = data->health;
    Ref<String> message = ""_s;
    const int32_t roll = Random::Range(10, std::max(20, strength - 20));

    // 5: the anti-aircraft battle around the target.
    int32_t contacts = 0, fighters = 0;
    const int32_t losses = ResolveAirBattle(target, roll, contacts, fighters);

    // 6: the outcome.
    if (contacts >= 1)
    {
        strength -= losses;
        if (launcher != nullptr)
        {
            DamagePackage hit{};
            hit.damage = losses;
            hit.damageObject = launcher;
            hit.targetKind = 1;
            BattleManager::ApplyDamage(hit);
        }
        if (strength <= 0)
            message = String::Concat(message, SquadronLostTerm(), Separator());
        if (fighters >= 1 && fightersDowned >= 1)
            message = String::Concat(message, InterceptorsDownTerm(), Separator());
        const float r = Random::Range(0.0f, 1.0f);
        if (r < 0.4f && losses > 2 * roll)
            attackHits = false;
        else if (r < 0.6f && strength <= 0)
            attackHits = false;
        else if (r < 0.2f && losses >= roll)
            attackHits = false;
    }

    // 7-9: placement, climbing over land.
    const float altitude = AltitudeOver(target, data->cruiseAltitude, kLandMargin, false);
    float heading = std::isfinite(order.heading) ? order.heading : 0.0f;
    if (data->kind == kLauncherHeadingKind && launcher != nullptr)
        heading = launcher->get_transform()->get_eulerAngles().y;
    cachedTransform->set_position(Vector3{target.x, altitude, target.z});
    cachedTransform->set_localEulerAngles(Vector3{0, heading, 0});
    cachedTransform->Translate(Vector3{0, 0, std::isfinite(data->approachOffset) ? data->approachOffset : 0.0f});
    startAltitude = AltitudeOver(cachedTransform->get_position(), data->cruiseAltitude, kLandMargin, false);
    if (altitude < startAltitude)
    {
        const Vector3 root = cachedTransform->get_position();
        cachedTransform->set_position(Vector3{root.x, startAltitude, root.z});
    }

    // 10: the camera.
    int32_t mode = data->kind == kLauncherHeadingKind ? 4 : 0;
    Vector3 focus = data->kind == 4 ? (cachedTransform->get_position() + target) * 0.5f : target;
    ForEachView(Views(), [&](const Ref<IBattleView>& v) {
        v->SetCameraMode(mode);
        v->MoveCameraTo(focus);
    });

    // 11-15: paths, smoke, losses on the way.
    float distance = kStrikeDistance;
    Ref<ObjectArray> paths;
    if (attackHits)
    {
        paths = strength >= 1 ? currentAircraft.pathPrefabs : damagedPathPrefabs;
        distance = strength >= 1 ? kStrikeDistance : kShortDistance;
    }
    else if (strength < 1)
    {
        paths = downedPathPrefabs;
        distance = kShortDistance;
    }
    else
    {
        paths = abortPathPrefabs;
        message = String::Concat(message, AttackAbortedTerm());
    }
    Ref<Transform> look = FormUp(paths, kStrikeSpeed, variant);
    const int32_t maximum = data->maxHealth;
    const int32_t planes = activePaths->get_Count();
    int32_t smokes = 0;
    bool heavilyHit = false;
    if (strength < int32_t(0.8f * float(maximum)) && strength > maximum / 2)
        smokes = 1;
    else if (!(strength > maximum / 2))
    {
        smokes = std::min(2, planes);
        heavilyHit = true;
    }
    for (int32_t i = 0; i < smokes && look != nullptr && damageSmokePrefab != nullptr; ++i)
    {
        Ref<GameObject> smoke = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(damageSmokePrefab));
        smoke->get_transform()->SetParent(look, false);
        smoke->get_transform()->set_localPosition(Vector3::get_zero());
        activeSmoke->Add(smoke);
    }
    const int32_t lost = strength <= 0 ? planes : (heavilyHit ? 1 : 0);
    for (int32_t i = 0; i < lost; ++i)
    {
        const float delay = Random::Range(2.5f, 5.0f);
        Ref<AirplanePath> path = activePaths->get_Item(planes - 1 - i);
        if (path != nullptr && path->mover != nullptr)
            StartCoroutine(CreateCrashRoutine(path->mover->get_gameObject(), delay));
    }
    if (planes > 0 && activePaths->get_Item(0)->mover != nullptr)
        cameraTarget = activePaths->get_Item(0)->mover;

    // 16-19: the flight.
    StartFlight(distance, kStrikeDelay, kStrikeSpeed, true);
    if (activeFlak->get_Count() > 0)
        AimFlak();
    if (message->get_Length() > 0)
        ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(message); });
    Ref<String> sound = FlightSound();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->PlaySound(sound); });
}

// ---- [Flyover] ----

void AirStrikeController::LaunchFlyover(Ref<GameObject>, Ref<AircraftData> data, OrderPackage order)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    const Vector3 target = manager == nullptr ? Vector3::get_zero() : manager->order.targetPosition;
    if (inFlight)
        EndFlight();
    if (!Finite(target) || !CanFly(data, false, 0))
    {
        if (!Finite(target))
            QuellinEngine::Debug::LogError("Flyover abandoned: the target point is not a number"_s, get_gameObject());
        FinishStrike();
        return;
    }
    if (manager != nullptr)
        manager->SetInputLocked(true);
    aircraftData = data;
    currentAircraft = (*aircraftObjects)[data->kind];
    targetPoint = target;
    const float altitude = AltitudeOver(target, data->cruiseAltitude, 0.0f, true);
    cachedTransform->set_position(Vector3{target.x, altitude, target.z});
    cachedTransform->set_localEulerAngles(Vector3{0, std::isfinite(order.heading) ? order.heading : 0.0f, 0});
    cachedTransform->Translate(Vector3{0, 0, kFlyoverApproach});
    ForEachView(Views(), [&](const Ref<IBattleView>& v) {
        v->SetCameraMode(0);
        v->MoveCameraTo(target);
    });
    if (flyoverMarkerPrefab != nullptr)
        QuellinEngine::Object::Instantiate(flyoverMarkerPrefab, target, Quaternion::get_identity());
    FormUp(currentAircraft.pathPrefabs, kFlyoverSpeed, -1);
    if (activePaths->get_Count() > 0 && activePaths->get_Item(0)->mover != nullptr)
        cameraTarget = activePaths->get_Item(0)->mover;
    StartFlight(kFlyoverDistance, 0.0f, kFlyoverSpeed, false);
    Ref<String> sound = FlightSound();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->PlaySound(sound); });
}

// ---- [Formation and flight] ----

Ref<Transform> AirStrikeController::FormUp(Ref<ObjectArray> paths, float pathSpeed, int32_t variant)
{
    Ref<List<Ref<GameObject>>> pool = (*planePools)[aircraftData->kind];
    // A formation larger than the pool flies the planes there are.
    const int32_t planes = std::min(std::max(0, currentAircraft.planeCount), pool->get_Count());
    const int32_t offsets =
        currentAircraft.formationOffsets == nullptr ? 0 : currentAircraft.formationOffsets->get_Length();
    const Vector3 rootAt = cachedTransform->get_position();
    Ref<Transform> look;
    for (int32_t i = 0; i < planes; ++i)
    {
        Ref<GameObject> plane = pool->get_Item(i);
        plane->SetActive(true);
        if (variant >= 0)
            if (Ref<AircraftVariants> looks = plane->GetComponentInChildren<AircraftVariants>(true))
                look = looks->Show(variant);
        Ref<Transform> planeTransform = plane->get_transform();
        planeTransform->set_position(rootAt +
                                     (i < offsets ? (*currentAircraft.formationOffsets)[i] : Vector3::get_zero()));
        planeTransform->set_rotation(cachedTransform->get_rotation());
        Ref<GameObject> prefab = (*paths)[Random::Range(0, paths->get_Length())];
        Ref<GameObject> instance = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab));
        instance->get_transform()->SetParent(planeTransform, false);
        Ref<AirplanePath> path = instance->GetComponent<AirplanePath>();
        // The copy's nodes are the node objects under it, in order.
        Ref<scriptrt::Array<Ref<AirplanePathNode>>> nodes = instance->GetComponentsInChildren<AirplanePathNode>(true);
        for (int32_t n = 0; n < nodes->get_Length(); ++n)
            (*nodes)[n]->path = path;
        path->nodes = nodes;
        path->playOnStart = false;
        activePaths->Add(path);
        Ref<Transform> model = planeTransform->Find(ModelChildName());
        path->mover = model != nullptr ? model : planeTransform;
        // A pooled plane's aircraft stopped as destroyed on an earlier flight flies again (the path
        // shows its mover as it starts).
        if (Ref<Aircraft> aircraft = plane->GetComponent<Aircraft>())
            aircraft->Launch();
        path->speed = pathSpeed;
        path->RecalculateTangents();
        path->StartAt(0);
    }
    return look;
}

void AirStrikeController::StartFlight(float distance, float delay, float speed, bool withUpdate)
{
    inFlight = true;
    Ref<GameObject> self = get_gameObject();
    HashTween::Stop(self);
    Ref<HashTween::Table> args =
        HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, 0, distance}), "duration"_s,
                         scriptrt::Box(distance / speed), "wait"_s, scriptrt::Box(delay), "curve"_s,
                         scriptrt::Box(HashTween::CurveKind::Linear), "onend"_s, "OnFlightComplete"_s});
    if (withUpdate)
        args->set_Item("onstep"_s, "OnFlightUpdate"_s);
    HashTween::LaunchPreset(self, args);
}

// ---- [End of a flight] ----

void AirStrikeController::EndFlight()
{
    inFlight = false;
    HashTween::Stop(get_gameObject());
    if (planePools != nullptr && aircraftData != nullptr && aircraftData->kind >= 0 &&
        aircraftData->kind < planePools->get_Length() && (*planePools)[aircraftData->kind] != nullptr)
    {
        Ref<List<Ref<GameObject>>> pool = (*planePools)[aircraftData->kind];
        for (int32_t i = 0; i < pool->get_Count(); ++i)
            if (pool->get_Item(i) != nullptr)
                pool->get_Item(i)->SetActive(false);
    }
    for (int32_t i = 0; i < activePaths->get_Count(); ++i)
        if (activePaths->get_Item(i) != nullptr)
            QuellinEngine::Object::Destroy(activePaths->get_Item(i)->get_gameObject());
    activePaths->Clear();
    for (int32_t i = 0; i < activeSmoke->get_Count(); ++i)
        if (activeSmoke->get_Item(i) != nullptr)
            QuellinEngine::Object::Destroy(activeSmoke->get_Item(i));
    activeSmoke->Clear();
    for (int32_t i = 0; i < activeFlak->get_Count(); ++i)
        if (Ref<QuellinEngine::ParticleSystem> emitter = activeFlak->get_Item(i))
            emitter->set_enableEmission(false);
    if (activeFlak->get_Count() > 0)
    {
        Ref<String> sound = FlakSound();
        ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->FadeSound(sound); });
    }
    activeFlak->Clear();
    // The flight's engines loop while it flies; they fall silent with it.
    Ref<String> flight = FlightSound();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->FadeSound(flight); });
    cameraTarget = cachedTransform;
}

void AirStrikeController::OnFlightComplete()
{
    if (!inFlight)
        return;
    EndFlight();
    FinishStrike();
}

void AirStrikeController::FinishStrike()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    manager->cameraDelayPending = false;
    Ref<BattleUnit> selected = manager->selectedUnit;
    if (selected != nullptr && !selected->IsOutOfPlay())
    {
        const Vector3 at = selected->get_transform()->get_position();
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
            v->SetCameraMode(0);
            v->MoveCameraTo(at);
        });
        selected->SendMessage(StrikeDoneMessage(), nullptr, QuellinEngine::SendMessageOptions::DontRequireReceiver);
    }
    else
    {
        manager->order.kind = OrderPackage::kNothing;
        if (manager->activeUnit != nullptr)
        {
            const Vector3 at = manager->activeUnit->get_transform()->get_position();
            ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
                v->SetCameraMode(0);
                v->MoveCameraTo(at);
            });
            manager->activeUnit->SendMessage(StrikeDoneMessage(), nullptr,
                                             QuellinEngine::SendMessageOptions::DontRequireReceiver);
        }
    }
    // Whoever received it, the action is over.
    manager->SetInputLocked(false);
}

// ---- [Bombing run and flak] ----

void AirStrikeController::OnFlightUpdate()
{
    AdvanceRun(QuellinEngine::Time::get_deltaTime());
}

void AirStrikeController::AdvanceRun(float dt)
{
    UpdateFlak(dt);
    AimFlak();
    if (!attackHits || aircraftData == nullptr)
        return;
    bombTimer += dt;
    float interval = aircraftData->dropInterval;
    const bool weak = strength <= aircraftData->maxHealth / 2;
    if (weak && (aircraftData->kind == 1 || aircraftData->kind == 3))
        interval *= 2.0f;
    if (bombTimer < interval || dropsDone >= aircraftData->dropCount)
        return;
    bombTimer = 0;
    const Vector3 root = cachedTransform->get_position();
    Ref<BattleManager> manager = BattleManager::Existing();
    const Vector3 target =
        inFlight ? targetPoint : (manager == nullptr ? Vector3::get_zero() : manager->order.targetPosition);
    const float dx0 = root.x - target.x, dz0 = root.z - target.z;
    if (!(std::sqrt(dx0 * dx0 + dz0 * dz0) <= aircraftData->attackRadius))
        return;
    const float s = strength > aircraftData->maxHealth / 2 ? 30.0f : 45.0f;
    const float dx = Random::Range(-s, s);
    const float dz = Random::Range(-s, s);
    const Vector3 point = DropPointOnSurface(Vector3{root.x + dx, 0.0f, root.z + dz});
    const int32_t damage = aircraftData->bombDamage + Random::Range(-5, 5);
    if (!aircraftData->DropsTorpedoes())
        BombImpact(damage, point);
    else if (point.y > 0)
    {
        Ref<String> term = NoTorpedoOverLandTerm();
        ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(term); });
    }
    else if (Ref<GameObject> torpedo = Spawn(torpedoPrefab, point))
    {
        Ref<Transform> t = torpedo->get_transform();
        t->set_rotation(cachedTransform->get_rotation());
        const float ratio =
            QuellinEngine::Mathf::Clamp(float(aircraftData->maxHealth) / float(strength) / 1.1f, 1.0f, 2.0f);
        t->Rotate(Vector3{0, Random::Range(-25.0f, 25.0f) * (std::isnan(ratio) ? 1.0f : ratio), 0});
        ShellLaunchInfo info{};
        info.barrelIndex = 0;
        info.power = 1;
        info.range = aircraftData->torpedoRange;
        info.minDistance = aircraftData->torpedoMinDistance;
        info.salvoSize = 1;
        info.playerShot = false;
        info.shellKind = aircraftData->payloadKind;
        info.blastRadius = aircraftData->blastRadius;
        info.damage = damage;
        info.evadeChance = aircraftData->torpedoEvadeChance;
        info.shellSpeed = aircraftData->torpedoSpeed;
        info.useSpeedFactor = false;
        if (startAltitude > aircraftData->cruiseAltitude)
        {
            info.range = aircraftData->torpedoRange / 3.0f;
            Ref<String> term = TorpedoShortRangeTerm();
            ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->ShowUnitText(torpedo, term); });
        }
        torpedo->SendMessage(BattleManager::Messages::ShellLaunch(), scriptrt::Box(info),
                             QuellinEngine::SendMessageOptions::DontRequireReceiver);
    }
    ++dropsDone;
}

float AirStrikeController::AltitudeOver(Vector3 at, float cruise, float margin, bool lastWins)
{
    float altitude = cruise;
    if (QuellinEngine::Terrain::get_activeTerrain() == nullptr)
        return altitude;
    Ref<scriptrt::Array<Ref<QuellinEngine::Terrain>>> all = QuellinEngine::Terrain::get_activeTerrains();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
    {
        Ref<QuellinEngine::Terrain> land = (*all)[i];
        if (land == nullptr)
            continue;
        const float y = land->get_transform()->get_position().y;
        const float h = land->SampleHeight(at);
        if (!(h > std::fabs(y)))
            continue;
        altitude = std::max(cruise, h + y + margin);
        if (!lastWins)
            break;
    }
    return altitude;
}

Vector3 AirStrikeController::DropPointOnSurface(Vector3 point)
{
    if (QuellinEngine::Terrain::get_activeTerrain() == nullptr)
        return point;
    Ref<scriptrt::Array<Ref<QuellinEngine::Terrain>>> all = QuellinEngine::Terrain::get_activeTerrains();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
    {
        Ref<QuellinEngine::Terrain> land = (*all)[i];
        if (land == nullptr)
            continue;
        const float y = land->get_transform()->get_position().y;
        const float h = land->SampleHeight(point);
        if (h > std::fabs(y))
        {
            point.y = std::max(0.0f, h + y);
            break;
        }
    }
    return point;
}

void AirStrikeController::UpdateFlak(float dt)
{
    if (cameraTarget == nullptr || aaGunCount < 1)
        return;
    flakTimer += dt;
    flakInterval = 1.5f / float(aaGunCount);
    if (flakTimer < flakInterval)
        return;
    flakTimer = 0;
    const float x = Random::Range(-100.0f, 100.0f);
    const float z = Random::Range(-100.0f, 100.0f);
    const Vector3 at = cameraTarget->get_position();
    Spawn(flakBurstPrefab, Vector3{at.x + x, at.y, at.z + z});
}

void AirStrikeController::AimFlak()
{
    if (cameraTarget == nullptr || activeFlak == nullptr)
        return;
    const Vector3 at = cameraTarget->get_position();
    for (int32_t i = 0; i < activeFlak->get_Count(); ++i)
        if (Ref<QuellinEngine::ParticleSystem> emitter = activeFlak->get_Item(i))
            emitter->get_transform()->LookAt(at, Vector3::get_up());
}

void AirStrikeController::BombImpact(int32_t damage, Vector3 point)
{
    const float radius = aircraftData == nullptr ? 0.0f : aircraftData->blastRadius;
    auto found =
        QuellinEngine::Physics::OverlapSphere(point, std::isfinite(radius) && radius > 0 ? radius : 0.0f, BombMask());
    float e = 0;
    bool hit = false;
    for (int32_t i = 0; found != nullptr && i < found->get_Length(); ++i)
    {
        const Ref<Collider>& collider = (*found)[i];
        if (collider == nullptr)
            continue;
        Ref<GameObject> object = collider->get_gameObject();
        if (object->CompareTag(UnitTag()))
        {
            DamagePackage package{};
            package.damage = damage;
            package.hitPoint = point;
            package.damageObject = collider->get_transform()->get_root()->get_gameObject();
            package.targetKind = 0;
            package.showHitEffect = true;
            package.showDamageText = true;
            BattleManager::ApplyDamage(package);
            e = std::max(20.0f, point.y);
            hit = true;
        }
        else if (object->CompareTag(ObstacleTag()))
        {
            e = point.y;
            hit = true;
        }
    }
    if (hit || point.y > 0)
        Spawn(bombExplosionPrefab, Vector3{point.x, (hit ? e : point.y) + 5.0f, point.z});
    else
        Spawn(splashPrefab, point);
}
} // namespace Game

SCRIPT_REFLECT(Game::AircraftVariants, "Game", SCRIPT_FIELD(variants), SCRIPT_METHOD(Show));
SCRIPT_REFLECT(Game::AircraftCrashRoutine, "Game", SCRIPT_FIELD(delay), SCRIPT_FIELD(model), SCRIPT_FIELD(controller),
               SCRIPT_PRIVATE_FIELD(state), SCRIPT_PRIVATE_FIELD(current),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerator), SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(get_Current),
               SCRIPT_METHOD(Reset));
SCRIPT_REFLECT(Game::AirStrikeController, "Game", SCRIPT_FIELD(bombExplosionPrefab), SCRIPT_FIELD(planeExplosionPrefab),
               SCRIPT_FIELD(flakBurstPrefab), SCRIPT_FIELD(splashPrefab), SCRIPT_FIELD(torpedoPrefab),
               SCRIPT_FIELD(damageSmokePrefab), SCRIPT_FIELD(flyoverMarkerPrefab), SCRIPT_FIELD(abortPathPrefabs),
               SCRIPT_FIELD(damagedPathPrefabs), SCRIPT_FIELD(downedPathPrefabs), SCRIPT_FIELD(aircraftObjects),
               SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(cameraTarget), SCRIPT_FIELD(aircraftData),
               SCRIPT_FIELD(launchOrder), SCRIPT_FIELD(currentAircraft), SCRIPT_FIELD(strength),
               SCRIPT_FIELD(attackHits), SCRIPT_FIELD(aaGunCount), SCRIPT_FIELD(fightersDowned),
               SCRIPT_FIELD(dropsDone), SCRIPT_FIELD(bombTimer), SCRIPT_FIELD(flakTimer), SCRIPT_FIELD(flakInterval),
               SCRIPT_FIELD(startAltitude), SCRIPT_FIELD(flakRange), SCRIPT_FIELD(inFlight), SCRIPT_FIELD(targetPoint),
               SCRIPT_FIELD(activeFlak), SCRIPT_FIELD(planePools), SCRIPT_FIELD(activePaths), SCRIPT_FIELD(activeSmoke),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(LaunchStrike), SCRIPT_METHOD(LaunchFlyover),
               SCRIPT_METHOD(OnFlightUpdate), SCRIPT_METHOD(OnFlightComplete), SCRIPT_METHOD(FinishStrike),
               SCRIPT_METHOD(UpdateFlak), SCRIPT_METHOD(AimFlak), SCRIPT_METHOD(BombImpact),
               SCRIPT_METHOD(CreateCrashRoutine));
