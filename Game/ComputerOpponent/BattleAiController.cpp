// The computer opponent. Sections: [Names and life] [Turn hand-over and callbacks] [State machine]
// [Launches] [Targets] [Power-ups] [Gunnery] [Manoeuvres] [Course planning] [The resume routine].
#include "Game/ComputerOpponent/BattleAiController.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/IBattleFog.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;
using QuellinEngine::RaycastHit;
using System::String;
namespace Tags = GameNames::State::Scene::Tags;

namespace
{
Ref<String> Text16(std::u16string_view text)
{
    return String::FromUTF16(text);
}

bool IsDeepKind(int32_t kind)
{
    return kind == 4 || kind == 7;
}

Ref<WeaponData> RecordOf(const Ref<Turret>& gun)
{
    return gun == nullptr ? nullptr : gun->Record();
}

bool Gone(const Ref<BattleUnit>& unit)
{
    return unit->state == BattleUnit::kDestroyed || unit->state == BattleUnit::kLeftBattle;
}

// The probe heights of the course planner's rays.
constexpr float kProbeHeights[] = {0.0f, 5.0f, -10.0f};
} // namespace

// ---- [Names and life] ----

Ref<String> BattleAiController::RetreatMarkerName()
{
    return "RetreatPoint"_s;
}

Ref<String> BattleAiController::SurrenderTerm()
{
    return "ComputerSurrenders"_s;
}

Ref<String> BattleAiController::WatchdogWarning()
{
    return "The computer's turn made no progress for 16 seconds and was ended: "_s;
}

void BattleAiController::Awake()
{
    S().Instance = this;
    targets = List<Ref<BattleUnit>>::New();
    targetScores = List<int32_t>::New();
    visitedWaypoints = List<Ref<GameObject>>::New();
    firstShot = true;
    BattleUnit::S().opponent = Ref<IUnitOpponent>(this);
}

void BattleAiController::OnDestroy()
{
    // Units must not call into a controller whose scene is gone.
    if (BattleUnit::S().opponent.get() == static_cast<IUnitOpponent*>(this))
        BattleUnit::S().opponent = nullptr;
}

void BattleAiController::ResetState()
{
    state = kIdle;
    shotCount = 0;
    aimStep = 0;
    stateTimer = 0;
    lastShotHit = false;
}

Ref<BattleManager> BattleAiController::Manager()
{
    return BattleManager::Existing();
}

Ref<PlayerRecord> BattleAiController::PlayerAt(int32_t index)
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (central->players == nullptr || index < 0 || index >= central->players->get_Count())
        return nullptr;
    return central->players->get_Item(index);
}

// ---- [Turn hand-over and callbacks] ----

void BattleAiController::BeginUnitTurn(ObjectSelectionPackage package)
{
    Ref<BattleManager> manager = Manager();
    Ref<BattleUnit> unit = scriptrt::As<BattleUnit>(package.unit);
    if (manager == nullptr || unit == nullptr || unit->data == nullptr || unit->data->owner != manager->currentPlayer)
        return;
    currentUnit = manager->selectedObject == nullptr ? nullptr : manager->selectedObject->GetComponent<BattleUnit>();
    if (currentUnit == nullptr || currentUnit->data == nullptr)
    {
        MissingUnit("BeginUnitTurn");
        return;
    }
    missingWarned = false;
    int32_t next = kFireGuns;
    if (currentUnit->data->kind == ShipData::kShip)
    {
        currentShip = scriptrt::As<ShipHull>(currentUnit);
        if (package.CanMove() && currentShip != nullptr)
            next = kMove;
        else
            next = package.CanFire() ? kFireGuns : kLaunch;
    }
    state = next;
    CollectTargets();
}

void BattleAiController::ResumeAfterDelay()
{
    StartCoroutine(ResumeAfterDelayRoutine());
}

Ref<System::Collections::IEnumerator> BattleAiController::ResumeAfterDelayRoutine()
{
    Ref<Game::ResumeAfterDelayRoutine> routine = Game::ResumeAfterDelayRoutine::New();
    routine->controller = this;
    return Ref<System::Collections::IEnumerator>(routine);
}

// ---- [State machine] ----

bool BattleAiController::MissingUnit(const char* where)
{
    // A unit that vanished mid-turn (removed from the scene): end the turn rather than stall.
    if (!missingWarned)
        Debug::LogWarning(String::Concat(String::FromUTF8(where), ": the computer's unit is missing; its turn ends"_s));
    missingWarned = true;
    state = kEndTurn;
    return true;
}

void BattleAiController::Update()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    if (manager->gameOver)
    {
        // The battle ended mid-turn (the human conceded): whatever step was next, nothing more
        // is ordered, and a pending resume must not wake the turn again.
        if (state != kIdle)
        {
            StopAllCoroutines();
            ResetState();
        }
        return;
    }
    const bool turnStarting = manager->turnTimerPaused;
    switch (state)
    {
        case kIdle:
        {
            Ref<PlayerRecord> player = PlayerAt(manager->currentPlayer);
            if (player == nullptr || player->kind != PlayerRecord::kComputer)
                stateTimer = 0;
            break;
        }
        case kPowerUps:
        {
            if (currentUnit == nullptr)
            {
                MissingUnit("power-ups");
                break;
            }
            Ref<PlayerRecord> player = PlayerAt(manager->currentPlayer);
            if (Gone(currentUnit))
                state = kEndTurn;
            else if (player == nullptr || player->powerUps == nullptr || player->powerUps->get_Count() == 0)
                state = kConcedeCheck;
            else
            {
                stateTimer = 0;
                UsePowerUps();
            }
            break;
        }
        case kMove:
        {
            if (turnStarting || !IBattleFog::Idle())
                return;
            if (currentUnit == nullptr || currentUnit->data == nullptr || currentShip == nullptr)
            {
                MissingUnit("move");
                break;
            }
            lastShotHit = false;
            stateTimer = 0;
            aimStep = 0;
            if (currentUnit->data->maxSpeed < 1 || currentShip->immobile)
                state = kFireGuns;
            else
                ChooseManoeuvre();
            break;
        }
        case kFireGuns:
            if (turnStarting)
                return;
            FireGunsStep();
            break;
        case kLaunch:
            if (turnStarting)
                return;
            LaunchStep();
            break;
        case kConcedeCheck: ConcedeCheck(); break;
        case kEndTurn:
            stateTimer = 0;
            state = kIdle;
            manager->NextTurn();
            break;
        default: break;
    }
    Watchdog();
}

void BattleAiController::Watchdog()
{
    stateTimer += QuellinEngine::Time::get_deltaTime();
    if (stateTimer < kWatchdogSeconds)
        return;
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->gameOver)
    {
        state = kIdle;
        stateTimer = 0;
        return;
    }
    if (currentUnit != nullptr && currentUnit->state == BattleUnit::kNormal && currentUnit->data != nullptr &&
        currentUnit->data->owner == manager->currentPlayer)
    {
        state = kEndTurn;
        Ref<String> name = currentShip == nullptr || currentShip->data == nullptr || currentShip->data->name == nullptr
                               ? "(no ship)"_s
                               : currentShip->data->name;
        Debug::LogWarning(String::Concat(WatchdogWarning(), name));
        return;
    }
    stateTimer = 0;
    state = kIdle;
}

void BattleAiController::FireGunsStep()
{
    if (currentUnit == nullptr || currentUnit->data == nullptr)
    {
        MissingUnit("fire");
        return;
    }
    if (Gone(currentUnit) || currentUnit->depth == 2)
    {
        state = kPowerUps;
        return;
    }
    if (currentUnit->weaponsBlocked)
    {
        state = kLaunch;
        return;
    }
    const int32_t count = currentUnit->WeaponCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Turret> gun = (*currentUnit->weapons)[i];
        Ref<WeaponData> record = RecordOf(gun);
        // A reloading turret refuses every order without calling back: it is passed over too.
        if (record == nullptr || record->condition == WeaponData::kDestroyed || gun->firedThisTurn || gun->reloading)
            continue;
        if (currentUnit->depth == 1 && !IsDeepKind(record->kind))
            continue;
        stateTimer = 0;
        state = kWaiting;
        AimAndFireGun(gun, i);
        return;
    }
    state = kLaunch;
}

void BattleAiController::LaunchStep()
{
    if (currentUnit == nullptr || currentUnit->data == nullptr)
    {
        MissingUnit("launch");
        return;
    }
    if (Gone(currentUnit))
    {
        state = kEndTurn;
        return;
    }
    if (currentUnit->aircraftLaunches >= currentUnit->data->maxAircraftLaunches)
    {
        state = kPowerUps;
        return;
    }
    // The unit's launch deck (the part every launch needs) is shot away: nothing can take off.
    Ref<WeaponBase> deck = currentUnit->launchPart;
    if (deck != nullptr && deck->data != nullptr && deck->data->condition == WeaponData::kDestroyed)
    {
        state = kPowerUps;
        return;
    }
    Ref<List<int32_t>> ready = List<int32_t>::New();
    for (int32_t l = 0; l < currentUnit->AircraftLauncherCount(); ++l)
    {
        Ref<AircraftLauncher> launcher = (*currentUnit->aircraftLaunchers)[l];
        if (launcher != nullptr && launcher->data != nullptr && launcher->data->condition != WeaponData::kDestroyed &&
            launcher->reloadTurns <= 0)
            ready->Add(l);
    }
    if (ready->get_Count() == 0)
    {
        state = kPowerUps;
        return;
    }
    const int32_t index = ready->get_Item(Random::Range(0, ready->get_Count()));
    state = kWaiting;
    stateTimer = 0;
    LaunchWeapon((*currentUnit->aircraftLaunchers)[index], index);
}

void BattleAiController::ConcedeCheck()
{
    Ref<BattleManager> manager = Manager();
    const int32_t current = manager->currentPlayer;
    bool noEnemyShips = true;
    bool noAntiAirGuns = true;
    bool onlyTransports = true;
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<GameObject> object = manager->units->get_Item(i);
        Ref<BattleUnit> unit = object == nullptr ? nullptr : object->GetComponent<BattleUnit>();
        if (unit == nullptr || unit->data == nullptr || Gone(unit))
            continue;
        const bool ship = unit->data->kind == ShipData::kShip;
        if (unit->data->owner != current)
        {
            if (ship)
                noEnemyShips = false;
            continue;
        }
        if (ship)
            for (int32_t g = 0; g < unit->WeaponCount(); ++g)
            {
                Ref<WeaponData> record = RecordOf((*unit->weapons)[g]);
                if (record != nullptr && record->condition == WeaponData::kIntact && record->kind != 8 &&
                    IsAntiAir(record))
                    noAntiAirGuns = false;
            }
        if (!ship || unit->data->typeId != int32_t(ShipType::Transport))
            onlyTransports = false;
    }
    if (!((noEnemyShips && noAntiAirGuns) || onlyTransports))
    {
        state = kEndTurn;
        return;
    }
    Ref<String> term = SurrenderTerm();
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(term); });
    state = kIdle;
    // The winner is the side of the first player not on the giving-up side, whichever side the
    // computer plays.
    int32_t winner = 0;
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    for (int32_t p = 0; central->players != nullptr && p < central->players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = central->players->get_Item(p);
        if (player != nullptr && player->side != manager->currentSide)
        {
            winner = player->side;
            break;
        }
    }
    manager->EndBattle(winner);
}

// ---- [Launches] ----

bool BattleAiController::InView(const Ref<BattleUnit>& unit)
{
    return !IsHideable(unit) ||
           (IBattleFog::UnitVisible(unit) && IBattleFog::PositionVisible(unit->get_transform()->get_position()));
}

bool BattleAiController::CarriesStrikeAircraft(const Ref<BattleUnit>& unit)
{
    Ref<scriptrt::Array<int32_t>> kinds = unit->data->aircraftTypes;
    if (unit->data->maxAircraftLaunches <= 0 || kinds == nullptr)
        return false;
    for (int32_t kind : *kinds)
        if (kind == 1 || kind == 3 || kind == 4)
            return true;
    return false;
}

void BattleAiController::RefuseLaunch(const Ref<AircraftLauncher>& launcher)
{
    // Nothing worth a flight: this launcher sits out the rest of the turn and the launch counts,
    // so state 5 moves on to the unit's other launchers or to the power-ups.
    launcher->reloadTurns = 1;
    ++currentUnit->aircraftLaunches;
    state = kLaunch;
}

void BattleAiController::LaunchWeapon(Ref<AircraftLauncher> launcher, int32_t index)
{
    Ref<BattleManager> manager = Manager();
    manager->SelectLauncher(index);
    if (manager->selectedWeapon == nullptr)
    {
        // The unit refused the launcher (its depth, a missing model): waiting for a flight that
        // never starts would only stall the turn until the watchdog.
        RefuseLaunch(launcher);
        return;
    }
    const int32_t kind = launcher->data->kind;
    const bool skipsSpecialUnits = kind == 4; // this kind never goes after kinds 3 and 5
    auto skippedKind = [&](const Ref<BattleUnit>& unit) {
        return skipsSpecialUnits && (unit->data->kind == 3 || unit->data->kind == 5);
    };
    auto eligible = [&](const Ref<BattleUnit>& unit) {
        return unit != nullptr && unit->data != nullptr && unit->state != BattleUnit::kDestroyed && InView(unit) &&
               unit->data->isVisible && !skippedKind(unit);
    };

    Vector3 launchPoint{};
    Ref<BattleUnit> target;
    bool aimedAtUnit = false;
    if (kind == 1 || kind == 3 || kind == 4)
    {
        bool found = false;
        Ref<BattleUnit> threat;
        for (int32_t i = 0; i < targets->get_Count(); ++i)
        {
            Ref<BattleUnit> entry = targets->get_Item(i);
            if (entry == nullptr || entry->data == nullptr || entry->state == BattleUnit::kDestroyed)
                continue;
            if (IsHideable(entry) && (!InView(entry) || !entry->data->isVisible))
                continue;
            if (skippedKind(entry))
                continue;
            found = true;
            if (CarriesStrikeAircraft(entry))
                threat = entry;
        }
        if (found)
        {
            if (threat != nullptr)
            {
                int32_t busy = 0;
                for (int32_t l = 0; l < currentUnit->AircraftLauncherCount(); ++l)
                {
                    Ref<AircraftLauncher> own = (*currentUnit->aircraftLaunchers)[l];
                    if (own != nullptr && own->launchMode == AircraftLauncher::kPatrol)
                        ++busy;
                }
                if (busy * 100 + Random::Range(0, 100) <= 40)
                {
                    // A carrier that threatens us: keep this flight over our own unit as a patrol.
                    manager->LauncherCommand2();
                    manager->order.kind = OrderPackage::kLauncher;
                    // The patrol is flown at once, which hands the turn back through the unit's
                    // callback instead of leaving the controller waiting for one that never comes.
                    manager->FireSelectedWeapon();
                    return;
                }
                // Otherwise strike the enemy unit farthest from the threat, when it is far enough
                // away that the threat's fighters cannot cover it.
                const Vector3 threatAt = threat->get_transform()->get_position();
                float farthest = 0;
                Ref<BattleUnit> far;
                Ref<List<Ref<BattleUnit>>> components = manager->unitComponents;
                for (int32_t i = 0; components != nullptr && i < components->get_Count(); ++i)
                {
                    Ref<BattleUnit> unit = components->get_Item(i);
                    if (!eligible(unit))
                        continue;
                    Ref<PlayerRecord> owner = PlayerAt(unit->data->owner);
                    if (owner != nullptr && owner->side == manager->currentSide)
                        continue;
                    const float d = Vector3::Distance(unit->get_transform()->get_position(), threatAt);
                    if (d > farthest)
                    {
                        farthest = d;
                        far = unit;
                    }
                }
                if (far != nullptr && farthest > AppBootstrap::get_Instance()->battleValue2)
                    target = far;
            }
            if (target == nullptr)
            {
                const int32_t preferredClass = kind == 3 ? 1 : kind == 4 ? 2 : -1;
                Ref<List<int32_t>> all = List<int32_t>::New();
                Ref<List<int32_t>> preferred = List<int32_t>::New();
                for (int32_t i = 0; i < targets->get_Count(); ++i)
                {
                    Ref<BattleUnit> entry = targets->get_Item(i);
                    if (!eligible(entry))
                        continue;
                    all->Add(i);
                    if (entry->data->targetClass == preferredClass)
                        preferred->Add(i);
                }
                target = PickBestTarget(preferred->get_Count() > 0 ? preferred : all);
            }
            if (target == nullptr)
            {
                RefuseLaunch(launcher);
                return;
            }
            launchPoint = target->get_transform()->get_position();
            aimedAtUnit = true;
        }
    }
    if (!aimedAtUnit)
    {
        // A flight to a point: over a target the side cannot see, or one below the surface.
        Ref<List<int32_t>> hidden = List<int32_t>::New();
        for (int32_t i = 0; i < targets->get_Count(); ++i)
        {
            Ref<BattleUnit> entry = targets->get_Item(i);
            if (entry == nullptr || entry->data == nullptr || entry->state == BattleUnit::kDestroyed)
                continue;
            if (!IBattleFog::PositionVisible(entry->get_transform()->get_position()) || entry->depth != 0)
                hidden->Add(i);
        }
        target = PickBestTarget(hidden);
        if (target == nullptr)
        {
            RefuseLaunch(launcher);
            return;
        }
        const Vector3 at = target->get_transform()->get_position();
        const float x = at.x + Random::Range(-1000.0f, 1000.0f);
        const float z = at.z + Random::Range(-1000.0f, 1000.0f);
        launchPoint = Vector3{x, 0, z};
    }

    float heading = target->get_transform()->get_localEulerAngles().y;
    if (kind == 4)
    {
        // Torpedo planes come in across the target's course, from a side drawn at random.
        const int32_t side = Random::Range(0, 2) * 2 - 1;
        heading += float(Random::Range(85, 95) * side);
        if (heading > 360)
            heading -= 360;
    }
    launchPoint.y = 0;
    manager->order.kind = OrderPackage::kLauncher;
    manager->order.targetPosition = launchPoint;
    manager->order.viewPosition = launchPoint;
    manager->order.heading = heading;
    manager->order.extraFlag = false;
    if (Ref<CameraController> camera = CameraController::get_Instance())
        camera->SetRootXZ(launchPoint);
    if (aimedAtUnit)
        manager->LauncherCommand1();
    else
        manager->LauncherCommand3();
    manager->FireSelectedWeapon();
}

// ---- [Targets] ----

bool BattleAiController::IsHideable(const Ref<BattleUnit>& unit)
{
    return unit != nullptr && unit->data != nullptr && unit->data->kind == ShipData::kShip &&
           unit->data->typeId == ShipHull::kSubmarineType;
}

void BattleAiController::CollectTargets()
{
    Ref<BattleManager> manager = Manager();
    targets->Clear();
    targetScores->Clear();
    if (manager == nullptr)
        return;
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<BattleUnit> own =
        manager->selectedObject == nullptr ? nullptr : manager->selectedObject->GetComponent<BattleUnit>();
    const bool ownIsSubmarine = own != nullptr && own->data != nullptr && own->data->kind == ShipData::kShip &&
                                own->data->typeId == ShipHull::kSubmarineType;
    // The components the set-up registered beside the objects (the same index); looked up only
    // where the list falls short.
    Ref<List<Ref<BattleUnit>>> components = manager->unitComponents;
    Ref<List<Ref<PlayerRecord>>> players = central->players;
    const int32_t playerCount = players == nullptr ? 0 : players->get_Count();
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<BattleUnit> target =
            components != nullptr && i < components->get_Count() ? components->get_Item(i) : nullptr;
        if (target == nullptr)
        {
            Ref<GameObject> object = manager->units->get_Item(i);
            target = object == nullptr ? nullptr : object->GetComponent<BattleUnit>();
        }
        // Units on inactive objects are passed over (and disabled units with them): one native
        // call instead of fetching the object.
        if (target == nullptr || target == own || target->data == nullptr || Gone(target) ||
            !target->get_isActiveAndEnabled())
            continue;
        Ref<ShipData> data = target->data;
        Ref<PlayerRecord> owner =
            data->owner >= 0 && data->owner < playerCount ? players->get_Item(data->owner) : nullptr;
        if (owner != nullptr && owner->side == manager->currentSide)
            continue;
        int32_t score = data->scoreValue;
        if (ownIsSubmarine)
        {
            if (data->kind == 3 || data->kind == 4 || data->kind == 5)
                continue;
            if (central->gameMode == 0 && data->kind == ShipData::kShip &&
                data->typeId == int32_t(ShipType::Transport) && central->currentPlayerIndex != manager->currentPlayer)
                score += Random::Range(10, 150);
        }
        if (data->maxHealth > 0 && float(data->health) / float(data->maxHealth) <= 0.2f)
            score += 100;
        if (data->kind == 3 && target->WeaponCount() > 0 && own != nullptr)
        {
            Ref<WeaponData> first = RecordOf((*target->weapons)[0]);
            if (first != nullptr && Vector3::Distance(target->get_transform()->get_position(),
                                                      own->get_transform()->get_position()) <= first->range)
                score += 50;
        }
        for (int32_t g = 0; g < target->WeaponCount(); ++g)
        {
            Ref<WeaponData> record = RecordOf((*target->weapons)[g]);
            if (record != nullptr && record->condition == WeaponData::kDestroyed)
                score -= record->maxHealth;
        }
        for (int32_t l = 0; l < target->AircraftLauncherCount(); ++l)
        {
            Ref<AircraftLauncher> launcher = (*target->aircraftLaunchers)[l];
            if (launcher != nullptr && launcher->data != nullptr && launcher->data->condition == WeaponData::kIntact)
                score += 20;
        }
        if (target->state != BattleUnit::kNormal)
            score -= 100;
        targets->Add(target);
        targetScores->Add(score);
    }
}

Ref<BattleUnit> BattleAiController::PickBestTarget(Ref<List<int32_t>> indices)
{
    Ref<BattleUnit> chosen;
    int32_t best = 0;
    for (int32_t k = 0; indices != nullptr && k < indices->get_Count(); ++k)
    {
        const int32_t i = indices->get_Item(k);
        if (i < 0 || i >= targets->get_Count())
            continue;
        Ref<BattleUnit> target = targets->get_Item(i);
        const int32_t score = targetScores->get_Item(i);
        if (score <= best || target == nullptr || target->state == BattleUnit::kDestroyed)
            continue;
        chosen = target;
        best = score;
    }
    return chosen;
}

float BattleAiController::ReckonedDistance(float distance, float y)
{
    return y > 0 ? distance * (std::max(0.0f, y / 400.0f) + 1.04f) : distance;
}

Ref<System::Collections::Generic::List<int32_t>> BattleAiController::TargetsInReach(Ref<Turret> gun)
{
    Ref<List<int32_t>> reach = List<int32_t>::New();
    Ref<WeaponData> record = RecordOf(gun);
    if (record == nullptr || record->condition == WeaponData::kDestroyed || gun->firedThisTurn)
        return reach;
    Ref<Transform> from = gun->get_transform();
    const Vector3 origin = from->get_position();
    for (int32_t i = 0; i < targets->get_Count(); ++i)
    {
        Ref<BattleUnit> target = targets->get_Item(i);
        if (target == nullptr)
            continue;
        const Vector3 at = target->get_transform()->get_position();
        if (IsHideable(target) && !(IBattleFog::UnitVisible(target) && !Gone(target) &&
                                    IBattleFog::PositionVisible(at) && target->data->isVisible))
            continue;
        if (at.y > 0 && !IsAntiAir(record))
            continue;
        if (!gun->IsInRange(ReckonedDistance(Vector3::Distance(at, origin), at.y)))
            continue;
        if (!gun->IsInArc(RelativeBearing(from, at)))
            continue;
        if (record->kind == 4 && !gun->HasLineOfSight(target->get_transform()))
            continue;
        reach->Add(i);
    }
    return reach;
}

// ---- [Power-ups] ----

bool BattleAiController::Eligible(const Ref<BattleUnit>& target)
{
    return target != nullptr && target->data != nullptr && target->state != BattleUnit::kDestroyed &&
           IBattleFog::PositionVisible(target->get_transform()->get_position()) && target->data->isVisible;
}

void BattleAiController::UsePowerUps()
{
    // Every power-up the computer player holds is spent in this frame, each by its kind: a strike
    // (1) at the best target, a drop (2) at the best ship, a unit power-up (3) on the best target,
    // and two own-unit ones: the strongest unit (4) and the weakest below half health (5). Other
    // kinds are kept. A fired strike waits for the units' callback.
    Ref<BattleManager> manager = Manager();
    Ref<PlayerRecord> player = PlayerAt(manager->currentPlayer);
    Ref<scriptrt::Array<Ref<QuellinEngine::CodeBehaviour>>> held = player->powerUps->ToArray();
    bool strikeFired = false;
    auto eligible = [&](bool shipsOnly) {
        Ref<List<int32_t>> indices = List<int32_t>::New();
        for (int32_t i = 0; i < targets->get_Count(); ++i)
            if (Eligible(targets->get_Item(i)) && (!shipsOnly || targets->get_Item(i)->data->kind == ShipData::kShip))
                indices->Add(i);
        return indices;
    };
    auto useOn = [&](const Ref<PowerUp>& powerUp, const Ref<BattleUnit>& unit) {
        manager->SetSpecialObject(powerUp);
        manager->SetSelectedObject(unit->get_gameObject());
        manager->FireSelectedWeapon();
        if (currentUnit != nullptr)
            manager->SetSelectedObject(currentUnit->get_gameObject());
    };
    for (const Ref<QuellinEngine::CodeBehaviour>& behaviour : *held)
    {
        Ref<PowerUp> powerUp = scriptrt::As<PowerUp>(behaviour);
        if (powerUp == nullptr)
            continue;
        const int32_t kind = powerUp->kind;
        if (kind == int32_t(PowerUpKind::AirStrike) || kind == int32_t(PowerUpKind::Minefield))
        {
            Ref<BattleUnit> target = PickBestTarget(eligible(kind == int32_t(PowerUpKind::Minefield)));
            if (target == nullptr)
                continue;
            const Vector3 at = target->get_transform()->get_position();
            manager->SetSpecialObject(powerUp);
            manager->SetTargetPosition(at);
            if (kind == int32_t(PowerUpKind::AirStrike))
                manager->order.heading = target->get_transform()->get_localEulerAngles().y;
            manager->order.viewPosition = at;
            manager->order.extraFlag = false;
            manager->FireSelectedWeapon();
            strikeFired = strikeFired || kind == int32_t(PowerUpKind::AirStrike);
            continue;
        }
        if (kind == int32_t(PowerUpKind::Sabotage))
        {
            Ref<BattleUnit> target = PickBestTarget(eligible(false));
            if (target != nullptr)
                useOn(powerUp, target);
            continue;
        }
        const bool strongest = kind == int32_t(PowerUpKind::Radar);
        if (!strongest && kind != int32_t(PowerUpKind::Repair))
            continue;
        Ref<BattleUnit> chosen;
        int32_t bound = strongest ? 0 : 100000;
        for (int32_t i = 0; manager->unitComponents != nullptr && i < manager->unitComponents->get_Count(); ++i)
        {
            Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
            if (unit == nullptr || unit->data == nullptr || unit->data->owner != manager->currentPlayer ||
                unit->state == BattleUnit::kDestroyed)
                continue;
            const int32_t health = unit->data->health;
            if (strongest ? health > bound : (health * 2 < unit->data->maxHealth && health < bound))
            {
                chosen = unit;
                bound = health;
            }
        }
        if (chosen != nullptr)
            useOn(powerUp, chosen);
    }
    state = strikeFired ? kWaiting : kConcedeCheck;
}

// ---- [Gunnery] ----

void BattleAiController::BearingErrorRange(float distance, float tableError, int32_t step, float& low, float& high)
{
    low = std::clamp(distance / -500.0f - tableError + float(step), -5.0f, -0.5f);
    high = std::clamp(distance / 500.0f + tableError - float(step), 0.5f, 5.0f);
}

void BattleAiController::DistanceErrorRange(float distance, float scale, float tableError, int32_t step, float& low,
                                            float& high)
{
    low = std::clamp(scale * distance / -50.0f - tableError + 5.0f * float(step), -500.0f, -30.0f);
    high = std::clamp(scale * distance / 50.0f + tableError - 5.0f * float(step), 30.0f, 500.0f);
}

float BattleAiController::FirstShotError(float error)
{
    if (error > -3.0f && error <= 0.0f)
        return error - 4.0f;
    if (error > 0.0f && error < 3.0f)
        return error + 4.0f;
    return error;
}

void BattleAiController::AimAndFireGun(Ref<Turret> gun, int32_t index)
{
    Ref<BattleManager> manager = Manager();
    Ref<WeaponData> record = RecordOf(gun);
    Ref<BattleUnit> target = record == nullptr ? nullptr : PickBestTarget(TargetsInReach(gun));
    auto skip = [&] {
        state = kFireGuns;
        if (gun != nullptr)
            gun->firedThisTurn = true;
    };
    if (target == nullptr)
    {
        skip();
        return;
    }
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<Transform> from = gun->get_transform();
    const Vector3 at = target->get_transform()->get_position();
    float distance = Vector3::Distance(at, from->get_position());
    float bearing = RelativeBearing(from, at);
    if (at.y > 0)
    {
        distance = ReckonedDistance(distance, at.y);
        if (at.y > 100)
            distance *= 1.1f;
    }
    const bool againstShip = target->data->kind == ShipData::kShip;
    const bool repeat = lastShotHit && currentUnit->lastTarget == target->get_gameObject();
    if (repeat)
    {
        distance += Random::Range(-50.0f, 50.0f);
        bearing += Random::Range(-0.4f, 0.4f);
    }
    else
    {
        const int32_t difficulty = std::clamp(central->difficulty, 0, 2);
        const float e0 = central->aiTable == nullptr ? 0.0f : central->aiTable->at(difficulty, 0);
        const float e1 = central->aiTable == nullptr ? 0.0f : central->aiTable->at(difficulty, 1);
        const bool ranging = central->aiOption != 0;
        float error;
        if (againstShip)
        {
            if (shotCount < 6 && ranging)
            {
                float low, high;
                BearingErrorRange(distance, e0, aimStep, low, high);
                error = Random::Range(low, high);
            }
            else
            {
                error = Random::Range(-e0, e0);
            }
        }
        else
        {
            error = Random::Range(-0.2f, 0.2f);
        }
        if (firstShot)
        {
            firstShot = false;
            error = FirstShotError(error);
        }
        bearing += error;
        float scale = 1.0f;
        if (shotCount == 0)
            scale = ranging ? 1.0f : 3.0f;
        else if (shotCount <= 5)
            scale = ranging || difficulty == 2 ? 1.0f : 3.0f;
        float low, high;
        DistanceErrorRange(distance, scale, e1, aimStep, low, high);
        float miss = againstShip ? Random::Range(low, high) : Random::Range(-10.0f, 10.0f);
        const float wild = Random::Range(-150.0f, 150.0f);
        if (wild < -130.0f || wild > 130.0f)
            miss = 2.0f * wild;
        distance += miss;
    }
    aimStep = std::min(aimStep + 1, 5);
    shotCount += 1;
    bool everyGun = false;
    if (IsDeepKind(record->kind))
    {
        distance = std::clamp(distance + 100.0f, 30.0f, record->range);
    }
    else
    {
        everyGun = repeat;
        distance = std::clamp(distance, 10.0f, record->range);
    }
    while (bearing >= 360.0f)
        bearing -= 360.0f;
    while (bearing < 0.0f)
        bearing += 360.0f;
    if (!(distance > 0 && gun->IsInRange(distance) && gun->IsInArc(bearing) && record->range > 0))
    {
        skip();
        return;
    }
    manager->SelectTurret(index);
    if (manager->selectedWeapon == nullptr)
    {
        skip();
        return;
    }
    state = kWaiting;
    manager->order.kind = OrderPackage::kTurretAim;
    manager->order.extraFlag = everyGun;
    manager->SetHeading(bearing);
    manager->SetPower(distance / record->range);
    manager->FireSelectedWeapon();
}

// ---- [Manoeuvres] ----

Ref<BattleUnit> BattleAiController::NearestAliveTarget(float& nearest)
{
    Ref<BattleUnit> found;
    nearest = kNoDistance;
    const Vector3 at = currentUnit->get_transform()->get_position();
    for (int32_t i = 0; i < targets->get_Count(); ++i)
    {
        Ref<BattleUnit> target = targets->get_Item(i);
        if (target == nullptr || Gone(target))
            continue;
        const float d = Vector3::Distance(target->get_transform()->get_position(), at);
        if (d < nearest)
        {
            nearest = d;
            found = target;
        }
    }
    return found;
}

void BattleAiController::PlaceRetreatMarker(const Ref<BattleUnit>& nearest)
{
    Ref<Transform> current = currentShip->linkedObject;
    Ref<GameObject> marker;
    if (current != nullptr && String::Equals(current->get_gameObject()->get_name(), RetreatMarkerName()))
        marker = current->get_gameObject();
    else
        marker = GameObject::New(RetreatMarkerName());
    Ref<Transform> t = marker->get_transform();
    t->set_position(currentUnit->get_transform()->get_position());
    t->LookAt(nearest->get_transform());
    t->Rotate(0, 180, 0);
    t->Translate(Vector3{0, 0, kRetreatDistance});
    QuellinEngine::AI::NavMeshHit hit;
    if (QuellinEngine::AI::NavMesh::SamplePosition(t->get_position(), hit, kNavSampleRadius,
                                                   QuellinEngine::AI::NavMesh::kAllAreas))
        t->set_position(hit.get_position());
    Vector3 p = t->get_position();
    Ref<CameraController> camera = CameraController::get_Instance();
    if (camera != nullptr)
    {
        const float bx = 0.95f * camera->freeBoundsX;
        const float bz = 0.95f * camera->freeBoundsZ;
        p.x = std::clamp(p.x, -bx, bx);
        p.z = std::clamp(p.z, -bz, bz);
        t->set_position(p);
    }
    currentShip->linkedObject = t;
}

int32_t BattleAiController::WantedDepth()
{
    if (!currentUnit->data->canDive)
        return 0;
    float h;
    NearestAliveTarget(h);
    bool hasDeep = false, hasSurface = false;
    float rangeDeep = 0, rangeSurface = 0;
    for (int32_t g = 0; g < currentUnit->WeaponCount(); ++g)
    {
        Ref<WeaponData> record = RecordOf((*currentUnit->weapons)[g]);
        if (record == nullptr || record->condition != WeaponData::kIntact)
            continue;
        if (IsDeepKind(record->kind))
        {
            hasDeep = true;
            rangeDeep = record->range;
        }
        else if (record->kind == 1 || record->kind == 2 || record->kind == 3 || record->kind == 8)
        {
            hasSurface = true;
            rangeSurface = record->range;
        }
    }
    if (hasDeep && h < rangeDeep)
        return 1;
    if (!hasDeep && hasSurface && h < rangeSurface)
        return 0;
    return 2;
}

void BattleAiController::ChooseManoeuvre()
{
    Ref<BattleManager> manager = Manager();
    Ref<ShipHull> ship = currentShip;
    Ref<ShipData> data = currentUnit->data;
    const Vector3 at = currentUnit->get_transform()->get_position();
    bool rechoose = true;
    if (data->routeObjectName != nullptr && data->routeObjectName->get_Length() > 0)
    {
        rechoose = false;
    }
    else if (ship->linkMode == kRetreat)
    {
        float d;
        if (Ref<BattleUnit> nearest = NearestAliveTarget(d))
            PlaceRetreatMarker(nearest);
        rechoose = false;
    }
    else if (ship->linkMode == kWaypoint)
    {
        rechoose = !(ship->linkedObject != nullptr && ship->linkedObject->get_gameObject()->get_activeInHierarchy() &&
                     ship->linkedObject->CompareTag(Text16(Tags::Waypoint)));
    }
    if (ship->linkedObject != nullptr && !ship->linkedObject->get_gameObject()->get_activeInHierarchy())
    {
        ship->linkedObject = nullptr;
        rechoose = true;
    }
    if (rechoose)
    {
        ship->linkMode = kWaypoint;
        bool taken = false;
        if (Random::Range(0, 10) > 5 && manager->waypoints != nullptr)
        {
            for (int32_t i = 0; i < manager->waypoints->get_Count() && !taken; ++i)
            {
                Ref<GameObject> waypoint = manager->waypoints->get_Item(i);
                // A destroyed waypoint counts as inactive.
                if (waypoint == nullptr || !waypoint->get_activeInHierarchy() || visitedWaypoints->Contains(waypoint))
                    continue;
                const Vector3 w = waypoint->get_transform()->get_position();
                if (!(Vector3::Distance(w, at) < 5.0f * float(data->maxSpeed)))
                    continue;
                const float b = RelativeBearing(ship->get_transform(), w);
                if (!(b < 90.0f || b > 270.0f))
                    continue;
                ship->linkedObject = waypoint->get_transform();
                visitedWaypoints->Add(waypoint);
                taken = true;
            }
        }
        if (!taken)
        {
            float d;
            Ref<BattleUnit> nearest = NearestAliveTarget(d);
            if (nearest != nullptr)
                ship->linkedObject = nearest->get_transform();
        }
    }
    const int32_t wanted = WantedDepth();
    if ((ship->linkMode == kWaypoint || ship->linkMode == kRetreat) && ship->linkedObject == nullptr)
        ship->linkMode = kHold;
    switch (ship->linkMode)
    {
        case kHold: state = kFireGuns; return;
        case kWander:
        {
            manager->order.power = Random::Range(0.5f, 1.0f);
            const int32_t t = data->turningArc;
            manager->order.heading = std::clamp(Random::Range(-30.0f, 30.0f), float(t / -2), float(t / 2));
            if (manager->order.heading < 0)
                manager->order.heading += 360.0f;
            break;
        }
        case kWaypoint:
        case kRetreat:
        {
            Ref<Transform> waypoint = ship->linkedObject;
            if (!waypoint->get_gameObject()->get_activeInHierarchy())
            {
                ship->linkMode = kWander;
                return;
            }
            if (waypoint->CompareTag(Text16(Tags::Unit)))
            {
                Ref<BattleUnit> unit = waypoint->get_gameObject()->GetComponent<BattleUnit>();
                if (!(unit != nullptr && unit->state == BattleUnit::kDestroyed) && !PlanCourse(waypoint, true))
                {
                    StopAndFire();
                    return;
                }
            }
            else if (!PlanCourse(waypoint, false))
            {
                StopAndFire();
                return;
            }
            break;
        }
        default: break;
    }
    IssueMove(wanted);
}

void BattleAiController::StopAndFire()
{
    Manager()->RefreshSelectionHud();
    if (currentShip != nullptr)
        currentShip->stopped = true;
    state = kFireGuns;
}

void BattleAiController::IssueMove(int32_t wanted)
{
    Ref<BattleManager> manager = Manager();
    // No way to go: a move of power 0 is refused by the manager without a callback.
    if (manager->order.power == 0)
    {
        StopAndFire();
        return;
    }
    state = kWaiting;
    manager->order.kind = OrderPackage::kShipMove;
    // The ship takes the order's depth as it is, so an unchanged depth is written too; a change
    // goes one step per order.
    const int32_t depth = currentUnit->depth;
    manager->order.extraValue = depth == wanted ? depth : (depth == 1 ? wanted : 1);
    manager->FireSelectedWeapon();
}

// ---- [Course planning] ----

float BattleAiController::ClampTurn(float bearing)
{
    const int32_t t = currentUnit == nullptr || currentUnit->data == nullptr ? 0 : currentUnit->data->turningArc;
    if (t == 0)
        return 0;
    if (bearing < 180.0f)
        return std::clamp(bearing, 0.0f, float(t) * 0.5f);
    return std::clamp(bearing, 360.0f - float(t) * 0.5f, 359.0f);
}

int32_t BattleAiController::Mask()
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    return (1 << (central->layer2 % 32)) + (1 << (central->layer8 % 32));
}

bool BattleAiController::Probe(Vector3 direction, float length, RaycastHit& hit)
{
    const Vector3 at = currentUnit->get_transform()->get_position();
    const int32_t mask = Mask();
    for (float y : kProbeHeights)
        if (QuellinEngine::Physics::Raycast(Vector3{at.x, y, at.z}, direction, hit, length, mask))
            return true;
    return false;
}

bool BattleAiController::BelongsToShip(const RaycastHit& hit)
{
    Ref<Transform> t = hit.get_transform();
    return t != nullptr && t->get_root() == currentUnit->get_transform();
}

bool BattleAiController::IsBlocker(const RaycastHit& hit)
{
    Ref<QuellinEngine::Collider> collider = hit.get_collider();
    if (collider == nullptr || BelongsToShip(hit))
        return false;
    return collider->CompareTag(Text16(Tags::Unit)) || collider->CompareTag(Text16(Tags::Obstacle));
}

bool BattleAiController::BackAway(float heading, float clearance)
{
    Ref<BattleManager> manager = Manager();
    const float range = float(currentUnit->data->maxSpeed);
    const Vector3 back = currentUnit->get_transform()->get_forward() * -1.0f;
    bool blocked = false;
    for (float power : {0.25f, 0.20f, 0.15f, 0.10f})
    {
        manager->order.power = power;
        RaycastHit hit;
        if (!Probe(back, clearance + range * power, hit))
        {
            manager->order.power = -power;
            manager->order.heading = 0;
            return true;
        }
        if (IsBlocker(hit))
            blocked = true;
    }
    if (blocked)
        return false;
    manager->order.heading = heading > 360.0f ? heading - 360.0f : heading;
    return true;
}

bool BattleAiController::PlanCourse(Ref<Transform> destination, bool approach)
{
    Ref<BattleManager> manager = Manager();
    Ref<Transform> self = currentUnit->get_transform();
    Ref<ShipData> data = currentUnit->data;
    const Vector3 at = self->get_position();
    const Vector3 goal = destination->get_position();
    const float u = Vector3::Distance(at, goal);
    if (approach && u < kApproachStop)
    {
        StopAndFire();
        return false;
    }
    const float range = float(data->maxSpeed);
    float power;
    if (approach)
        power = u < kApproachSlow ? 0.5f : Random::Range(0.7f, 1.0f);
    else
        power = data->maxSpeed < 1 ? 0.0f : std::clamp(u / range, 0.0f, 1.0f);
    manager->order.power = power;
    const bool broadside =
        approach && u < kBroadsideDistance && data->typeId != 5 && data->typeId != 6 && data->typeId != 7;
    Ref<QuellinEngine::CapsuleCollider> capsule = currentUnit->GetComponent<QuellinEngine::CapsuleCollider>();
    const float clearance = (capsule == nullptr ? 0.0f : capsule->get_height()) * 0.5f + 20.0f;
    const Vector3 forward = self->get_forward();

    RaycastHit hit;
    if (Probe(forward, clearance + 30.0f, hit) && IsBlocker(hit))
    {
        Ref<Transform> root = hit.get_transform() == nullptr ? nullptr : hit.get_transform()->get_root();
        Ref<BattleUnit> unit = root == nullptr ? nullptr : root->get_gameObject()->GetComponent<BattleUnit>();
        if (!(unit != nullptr && unit->depth == 2))
            return BackAway(0, clearance);
    }

    Vector3 route = goal;
    if (!broadside)
    {
        QuellinEngine::AI::NavMeshHit sample;
        Vector3 snapped = goal;
        if (QuellinEngine::AI::NavMesh::SamplePosition(goal, sample, kNavSampleRadius,
                                                       QuellinEngine::AI::NavMesh::kAllAreas))
            snapped = sample.get_position();
        Ref<QuellinEngine::AI::NavMeshPath> path = QuellinEngine::AI::NavMeshPath::New();
        QuellinEngine::AI::NavMesh::CalculatePath(at, snapped, QuellinEngine::AI::NavMesh::kAllAreas, path);
        Ref<scriptrt::Array<Vector3>> corners = path->get_corners();
        if (corners == nullptr || corners->get_Length() < 2)
            return false;
        const float reach = power * range * 0.25f;
        route = (*corners)[1];
        for (int32_t i = 1; i < corners->get_Length(); ++i)
            if (Vector3::Distance((*corners)[i], at) > reach)
            {
                route = (*corners)[i];
                break;
            }
    }
    float bearing = RelativeBearing(self, route);
    if (broadside)
        bearing += 90.0f;
    if (bearing > 360.0f)
        bearing -= 360.0f;
    if (bearing >= 90.0f && bearing <= 270.0f)
        power = std::min(0.25f, power);
    const float heading = ClampTurn(bearing);

    // Lower the power until the water ahead is clear.
    bool clear = false;
    for (int32_t i = 0; i < 10 && !clear; ++i)
    {
        power -= 0.05f * float(i);
        if (power <= 0)
        {
            manager->order.power = power;
            return BackAway(heading, clearance);
        }
        clear = !Probe(forward, clearance + range * power * 0.75f, hit) || BelongsToShip(hit);
    }
    // Then check a fan of gentler turns toward straight ahead.
    const Quaternion rotation = self->get_rotation();
    for (int32_t l = 0; l < 10; ++l)
    {
        power -= 0.05f * float(l);
        if (power <= 0)
        {
            manager->order.power = power;
            return false;
        }
        bool blocked = false;
        for (int32_t k = 0; k < 5 && !blocked; ++k)
        {
            float candidate;
            if (heading >= 180.0f)
            {
                const float b = (360.0f - heading) / 2.0f;
                candidate = std::min(359.0f, heading + b + float(k) * b / 5.0f);
            }
            else
            {
                candidate = std::max(0.0f, heading / 2.0f - float(k) * heading / 10.0f);
            }
            const float length = clearance + power * range;
            const Vector3 pointer = at + (rotation * Quaternion::Euler(0, candidate, 0)) * Vector3{0, 0, length};
            for (float y : kProbeHeights)
            {
                const Vector3 origin{at.x, y, at.z};
                if (QuellinEngine::Physics::Raycast(origin, pointer - origin, hit, length, Mask()))
                {
                    blocked = !BelongsToShip(hit);
                    break;
                }
            }
        }
        if (!blocked)
        {
            manager->order.power = power;
            manager->order.heading = heading > 360.0f ? heading - 360.0f : heading;
            return true;
        }
    }
    manager->order.power = power;
    return BackAway(heading, clearance);
}

// ---- [The resume routine] ----

bool ResumeAfterDelayRoutine::MoveNext()
{
    switch (step)
    {
        case 0:
            current = QuellinEngine::WaitForSeconds::New(BattleAiController::kResumeDelay);
            step = 1;
            return true;
        case 1:
            step = -1;
            current = nullptr;
            if (controller != nullptr)
                controller->state = BattleAiController::kFireGuns;
            return false;
        default: return false;
    }
}

void ResumeAfterDelayRoutine::Reset()
{
    scriptrt::Throw(System::NotSupportedException::New());
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleAiController, "Game", SCRIPT_FIELD(lastShotHit), SCRIPT_FIELD(shotCount),
               SCRIPT_FIELD(stateTimer), SCRIPT_FIELD(aimStep), SCRIPT_FIELD(currentUnit), SCRIPT_FIELD(currentShip),
               SCRIPT_FIELD(state), SCRIPT_FIELD(targets), SCRIPT_FIELD(targetScores), SCRIPT_FIELD(visitedWaypoints),
               SCRIPT_FIELD(firstShot), SCRIPT_PRIVATE_FIELD(missingWarned), SCRIPT_STATIC_FIELD(Instance),
               SCRIPT_IMPLEMENTS(Game::IUnitOpponent), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(ResetState), SCRIPT_METHOD(Update), SCRIPT_METHOD(BeginUnitTurn),
               SCRIPT_METHOD(ResumeAfterDelay), SCRIPT_METHOD(ResumeFiring), SCRIPT_METHOD(EndUnitActions),
               SCRIPT_METHOD(ResumeAfterDelayRoutine), SCRIPT_METHOD(CollectTargets), SCRIPT_METHOD(PickBestTarget),
               SCRIPT_METHOD(TargetsInReach), SCRIPT_METHOD(RelativeBearing), SCRIPT_METHOD(UsePowerUps),
               SCRIPT_METHOD(LaunchWeapon), SCRIPT_METHOD(AimAndFireGun), SCRIPT_METHOD(ChooseManoeuvre),
               SCRIPT_METHOD(PlanCourse), SCRIPT_METHOD(ClampTurn));
SCRIPT_REFLECT(Game::ResumeAfterDelayRoutine, "Game", SCRIPT_FIELD(controller), SCRIPT_PRIVATE_FIELD(step),
               SCRIPT_PRIVATE_FIELD(current), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator),
               SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(get_Current), SCRIPT_METHOD(Reset), SCRIPT_METHOD(Dispose));
