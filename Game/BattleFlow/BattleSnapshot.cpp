#include "Game/BattleFlow/BattleSnapshot.h"

#include <cmath>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/AirUnit.h"
#include "Game/BattleUnits/BattleObject.h"
#include "Game/BattleUnits/DropObject.h"
#include "Game/BattleUnits/GroundUnitHull.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Quaternion.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

// Index: [Helpers] [Manager state] [Units] [Battle objects] [Crates and power-ups] [Scores]
// [Air units] [Drop positions] [All nine]

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

// ---- [Helpers] ----

namespace
{
void Error(const std::string& text)
{
    QuellinEngine::Debug::LogError(String::FromUTF8("BattleSnapshot: " + text));
}

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string() : s->ToUTF8();
}

// The scene's manager; with none, one error line naming what is not restored.
Ref<BattleManager> ManagerFor(const char* what)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        Error(std::string("the scene has no battle manager; nothing is restored from ") + what);
    return manager;
}

// A part handed to a restore must exist: a stored snapshot may lack it.
template<class P>
bool Present(const Ref<P>& part, const char* what)
{
    if (part != nullptr)
        return true;
    std::string text = "the snapshot lacks ";
    text += what;
    Error(text + "; nothing is restored from it");
    return false;
}

template<class T>
int32_t Count(const Ref<List<T>>& list)
{
    return list == nullptr ? 0 : list->get_Count();
}

int32_t IndexIn(const Ref<List<Ref<GameObject>>>& list, const Ref<GameObject>& object)
{
    if (object == nullptr)
        return -1;
    for (int32_t i = 0; i < Count(list); ++i)
        if (list->get_Item(i) == object)
            return i;
    return -1;
}

Ref<List<Ref<PlayerRecord>>> Players()
{
    return AppBootstrap::get_Instance()->players;
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A stored rotation as a usable one: false for a non-finite or (near) zero quaternion; one whose
// length is off by more than a rounding error is normalised (a unit rotation is kept bit for bit).
bool UsableRotation(Quaternion& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const double lengthSquared = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    if (lengthSquared < 1e-6)
        return false;
    if (std::fabs(lengthSquared - 1.0) > 1e-3)
    {
        const double scale = 1.0 / std::sqrt(lengthSquared);
        q = Quaternion(float(q.x * scale), float(q.y * scale), float(q.z * scale), float(q.w * scale));
    }
    return true;
}

// Whether a unit record's values fit a unit: a state, a depth level, a finite position and a usable
// rotation (given back in `rotation`).
bool UsableRecord(const Ref<UnitSaveState>& r, Quaternion& rotation)
{
    return r->state >= BattleUnit::kNormal && r->depth >= 0 && r->depth <= 2 && Finite(r->position) &&
           UsableRotation(rotation);
}

// The first unit component whose data carries `identifier`.
Ref<BattleUnit> UnitWithIdentifier(const Ref<BattleManager>& manager, int32_t identifier)
{
    for (int32_t i = 0; i < Count(manager->unitComponents); ++i)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
        if (unit != nullptr && unit->data != nullptr && unit->data->unitId == identifier)
            return unit;
    }
    return nullptr;
}

// The hull flags the unit record carries: ships and ground units both have them.
bool* HullFlag(const Ref<BattleUnit>& unit, bool collided)
{
    if (Ref<ShipHull> ship = scriptrt::As<ShipHull>(unit))
        return collided ? &ship->hasCollided : &ship->outOfAreaWarned;
    if (Ref<GroundUnitHull> ground = scriptrt::As<GroundUnitHull>(unit))
        return collided ? &ground->hasCollided : &ground->outOfAreaWarned;
    return nullptr;
}

void WriteBack(const Ref<BattleUnit>& unit, const Ref<UnitSaveState>& r, Quaternion rotation);

Ref<BattleObject> AsBattleObject(const Ref<System::Object>& entry)
{
    if (Ref<BattleObject> object = scriptrt::As<BattleObject>(entry))
        return object;
    if (Ref<GameObject> object = scriptrt::As<GameObject>(entry))
        return object->GetComponent<BattleObject>();
    return nullptr;
}

Ref<PowerUp> CratePowerUp(const Ref<BattleManager>& manager, int32_t index)
{
    if (index < 0 || index >= Count(manager->crates))
        return nullptr;
    Ref<GameObject> crate = manager->crates->get_Item(index);
    return crate == nullptr ? nullptr : crate->GetComponent<PowerUp>();
}
} // namespace

// ---- [Manager state] ----

Ref<BattleManagerState> BattleSnapshot::CaptureManagerState()
{
    Ref<BattleManagerState> state = BattleManagerState::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return state;
    state->roundNumber = manager->roundNumber;
    state->currentPlayer = manager->currentPlayer;
    state->initiativeCeiling = manager->initiativeCeiling;
    state->activeUnitIndex = IndexIn(manager->units, manager->activeUnit);
    state->selectedIndex = IndexIn(manager->units, manager->selectedObject);
    return state;
}

void BattleSnapshot::RestoreManagerState(Ref<BattleManagerState> state)
{
    if (!Present(state, "the manager state"))
        return;
    Ref<BattleManager> manager = ManagerFor("the manager state");
    if (manager == nullptr)
        return;
    const int32_t units = Count(manager->units);
    Ref<List<Ref<PlayerRecord>>> players = Players();
    const int32_t playerCount = Count(players);
    Ref<PlayerRecord> player = state->currentPlayer >= 0 && state->currentPlayer < playerCount
                                   ? players->get_Item(state->currentPlayer)
                                   : nullptr;
    if (player == nullptr || state->activeUnitIndex < -1 || state->activeUnitIndex >= units ||
        state->selectedIndex < -1 || state->selectedIndex >= units)
    {
        Error("the manager state names player " + std::to_string(state->currentPlayer) + ", active unit " +
              std::to_string(state->activeUnitIndex) + " and selection " + std::to_string(state->selectedIndex) +
              " but the battle has " + std::to_string(playerCount) + " players and " + std::to_string(units) +
              " units; the record is skipped");
        return;
    }
    manager->initiativeCeiling = state->initiativeCeiling;
    manager->roundNumber = state->roundNumber;
    manager->currentPlayer = state->currentPlayer;
    manager->currentFaction = player->faction;
    manager->currentSide = player->side;
    if (state->selectedIndex != -1)
        manager->SetSelectedObject(manager->units->get_Item(state->selectedIndex));
    if (state->activeUnitIndex != -1)
        manager->activeUnit = manager->units->get_Item(state->activeUnitIndex);
}

// ---- [Units] ----

Ref<List<Ref<UnitSaveState>>> BattleSnapshot::CaptureUnits()
{
    Ref<List<Ref<UnitSaveState>>> records = List<Ref<UnitSaveState>>::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return records;
    const int32_t n = Count(manager->unitComponents);
    records->set_Capacity(n);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
        Ref<UnitSaveState> r = UnitSaveState::New();
        if (unit == nullptr || unit->data == nullptr)
        {
            Error("unit entry " + std::to_string(i) + " is missing; it is recorded as sunk");
            r->unitId = i;
            r->state = BattleUnit::kDestroyed;
            r->rotation = Quaternion::get_identity();
            records->Add(r);
            continue;
        }
        r->unitId = unit->data->unitId;
        r->state = unit->state;
        r->health = unit->data->health;
        r->maxSpeed = unit->data->maxSpeed;
        r->turningArc = unit->data->turningArc;
        Ref<QuellinEngine::Transform> t = unit->get_transform();
        r->position = t->get_position();
        r->rotation = t->get_rotation();
        r->depth = unit->depth;
        r->weaponsBlocked = unit->weaponsBlocked;
        r->hasMoved = unit->hasMoved;
        r->outOfActionTurns = unit->outOfActionTurns;
        r->aircraftLaunches = unit->aircraftLaunches;
        r->awaitingTurn = unit->awaitingTurn;
        r->markFlag = unit->markFlag;
        r->revealed = unit->revealed;
        r->savedHeading = unit->savedHeading;
        r->savedPower = unit->savedPower;
        r->savedSpeed = unit->savedSpeed;
        if (bool* collided = HullFlag(unit, true))
            r->hasCollided = *collided;
        if (bool* warned = HullFlag(unit, false))
            r->outOfAreaWarned = *warned;
        records->Add(r);
    }
    return records;
}

void BattleSnapshot::RestoreUnits(Ref<List<Ref<UnitSaveState>>> records)
{
    if (!Present(records, "the unit records"))
        return;
    Ref<BattleManager> manager = ManagerFor("the unit records");
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<UnitSaveState> r = records->get_Item(i);
        if (r == nullptr)
        {
            Error("unit record " + std::to_string(i) + " is empty; it is skipped");
            continue;
        }
        Ref<BattleUnit> unit = UnitWithIdentifier(manager, r->unitId);
        if (unit == nullptr)
        {
            Error("no unit has the identifier " + std::to_string(r->unitId) + "; its record is skipped");
            continue;
        }
        const bool outOfPlay = r->state == BattleUnit::kDestroyed || r->state == BattleUnit::kLeftBattle;
        Quaternion rotation = r->rotation;
        const bool usable = UsableRecord(r, rotation);
        if (!usable && !outOfPlay)
        {
            Error("the record of unit " + std::to_string(r->unitId) + " holds state " + std::to_string(r->state) +
                  ", depth " + std::to_string(r->depth) + " or a position or rotation no unit can take; it is skipped");
            continue;
        }
        if (usable)
            WriteBack(unit, r, rotation);
        if (outOfPlay)
        {
            // Out of play whatever else the record holds: a sunk unit has no hit points left, and
            // the unit leaves the scene. (It took the record's other values unseen, so the resumed
            // battle captures the same record again.)
            if (r->state == BattleUnit::kDestroyed)
                unit->data->health = 0;
            unit->state = r->state;
            unit->Deactivate();
        }
    }
}

namespace
{
// Every value of a unit record, onto its unit.
void WriteBack(const Ref<BattleUnit>& unit, const Ref<UnitSaveState>& r, Quaternion rotation)
{
    unit->data->health = r->health;
    unit->get_transform()->set_position(r->position);
    unit->get_transform()->set_rotation(rotation);
    unit->state = r->state;
    unit->data->maxSpeed = r->maxSpeed;
    unit->data->turningArc = r->turningArc;
    unit->depth = r->depth;
    unit->weaponsBlocked = r->weaponsBlocked;
    unit->hasMoved = r->hasMoved;
    unit->outOfActionTurns = r->outOfActionTurns;
    unit->aircraftLaunches = r->aircraftLaunches;
    unit->awaitingTurn = r->awaitingTurn;
    unit->markFlag = r->markFlag;
    unit->revealed = r->revealed;
    unit->savedHeading = r->savedHeading;
    unit->savedPower = r->savedPower;
    unit->savedSpeed = r->savedSpeed;
    if (bool* collided = HullFlag(unit, true))
        *collided = r->hasCollided;
    if (bool* warned = HullFlag(unit, false))
        *warned = r->outOfAreaWarned;
}
} // namespace

void BattleSnapshot::RestoreUnitsLate(Ref<List<Ref<UnitSaveState>>> records)
{
    if (!Present(records, "the unit records"))
        return;
    Ref<BattleManager> manager = ManagerFor("the unit records");
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<UnitSaveState> r = records->get_Item(i);
        if (r == nullptr || r->state == BattleUnit::kDestroyed)
            continue;
        Ref<BattleUnit> unit = UnitWithIdentifier(manager, r->unitId);
        if (unit == nullptr)
        {
            Error("no unit has the identifier " + std::to_string(r->unitId) + "; its late record is skipped");
            continue;
        }
        // A record the first stage refused (and named) is not half applied here.
        Quaternion rotation = r->rotation;
        Ref<ShipHull> ship = scriptrt::As<ShipHull>(unit);
        if (ship == nullptr || unit->data->kind != ShipData::kShip || !unit->data->canDive ||
            !UsableRecord(r, rotation))
            continue;
        // The first stage wrote the level; the dive operation moves only on a change of level, so
        // it starts from "no level" to take the model to the recorded depth.
        ship->depth = -1;
        ship->SetDepth(r->depth);
        if (manager->selectedUnit != nullptr && manager->selectedUnit == unit)
        {
            unit->isSelected = true;
            unit->selection.isSelected = true;
            unit->ShowPartStatus(true);
        }
    }
}

// ---- [Battle objects] ----

Ref<List<Ref<BattleObjectRecord>>> BattleSnapshot::CaptureBattleObjects()
{
    Ref<List<Ref<BattleObjectRecord>>> records = List<Ref<BattleObjectRecord>>::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return records;
    for (int32_t i = 0; i < Count(manager->battleObjects); ++i)
    {
        Ref<BattleObject> object = AsBattleObject(manager->battleObjects->get_Item(i));
        Ref<BattleObjectRecord> r = BattleObjectRecord::New();
        if (object == nullptr)
        {
            r->state = BattleObject::kDestroyed;
            records->Add(r);
            continue;
        }
        r->state = object->state;
        r->counter = object->counter;
        r->firstValue = object->firstValue;
        r->secondValue = object->secondValue;
        r->pairFirst = object->pairFirst;
        r->pairSecond = object->pairSecond;
        r->identifier = object->identifier;
        records->Add(r);
    }
    return records;
}

void BattleSnapshot::RestoreBattleObjects(Ref<List<Ref<BattleObjectRecord>>> records)
{
    if (!Present(records, "the battle-object records"))
        return;
    Ref<BattleManager> manager = ManagerFor("the battle-object records");
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<BattleObjectRecord> r = records->get_Item(i);
        // A record without identifier stands for an object that was already gone when captured.
        if (r == nullptr || r->identifier == nullptr || r->identifier->get_Length() == 0)
            continue;
        Ref<BattleObject> found;
        for (int32_t k = 0; found == nullptr && k < Count(manager->battleObjects); ++k)
        {
            Ref<BattleObject> object = AsBattleObject(manager->battleObjects->get_Item(k));
            if (object != nullptr && String::Equals(object->identifier, r->identifier))
                found = object;
        }
        if (found == nullptr)
        {
            Error("no battle object is named '" + Utf8(r->identifier) + "'; its record is skipped");
            continue;
        }
        found->state = r->state;
        found->counter = r->counter;
        if (found->kind == BattleObject::kPaired)
        {
            found->pairFirst = r->pairFirst;
            found->pairSecond = r->pairSecond;
        }
        else if (found->kind == BattleObject::kValued)
        {
            found->firstValue = r->firstValue;
            found->secondValue = r->secondValue;
            if (found->firstValue <= 0 && !found->dataKeepsObject)
                found->spent = true;
        }
        if (found->state == BattleObject::kDestroyed)
            found->DestroyObject();
    }
}

// ---- [Crates and power-ups] ----

Ref<List<Ref<PowerUpSnapshot>>> BattleSnapshot::CaptureCrateStates()
{
    Ref<List<Ref<PowerUpSnapshot>>> snapshots = List<Ref<PowerUpSnapshot>>::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return snapshots;
    for (int32_t i = 0; i < Count(manager->crates); ++i)
    {
        Ref<GameObject> crate = manager->crates->get_Item(i);
        if (crate == nullptr || crate->GetComponent<PowerUp>() == nullptr)
        {
            // Keeps the list aligned with the crate indices the other parts use.
            Error("crate " + std::to_string(i) + " is gone or has no power-up; an empty snapshot stands for it");
            snapshots->Add(PowerUpSnapshot::New());
            continue;
        }
        snapshots->Add(PowerUpSnapshot::FromObject(crate));
    }
    return snapshots;
}

Ref<List<Ref<CrateOwnerRecord>>> BattleSnapshot::CaptureCrateOwners()
{
    Ref<List<Ref<CrateOwnerRecord>>> records = List<Ref<CrateOwnerRecord>>::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return records;
    for (int32_t i = 0; i < Count(manager->crates); ++i)
    {
        Ref<CrateOwnerRecord> r = CrateOwnerRecord::New();
        r->index = i;
        if (Ref<PowerUp> powerUp = CratePowerUp(manager, i))
            r->owner = powerUp->collectedBy;
        records->Add(r);
    }
    return records;
}

void BattleSnapshot::RestoreCrateOwners(Ref<List<Ref<CrateOwnerRecord>>> records)
{
    if (!Present(records, "the crate owners"))
        return;
    Ref<BattleManager> manager = ManagerFor("the crate owners");
    if (manager == nullptr)
        return;
    const int32_t players = Count(Players());
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<CrateOwnerRecord> r = records->get_Item(i);
        if (r == nullptr)
        {
            Error("crate-owner record " + std::to_string(i) + " is empty; it is skipped");
            continue;
        }
        Ref<PowerUp> powerUp = CratePowerUp(manager, r->index);
        if (powerUp == nullptr || r->owner < -1 || r->owner >= players)
        {
            Error("the crate-owner record names crate " + std::to_string(r->index) + " and owner " +
                  std::to_string(r->owner) + " but the battle has " + std::to_string(Count(manager->crates)) +
                  " crates and " + std::to_string(players) + " players; it is skipped");
            continue;
        }
        if (powerUp->collectedBy != r->owner)
            powerUp->collectedBy = r->owner;
        if (r->owner != -1)
            powerUp->get_gameObject()->SetActive(false); // picked up
    }
}

Ref<List<Ref<PlayerUnitIndexes>>> BattleSnapshot::CaptureHeldPowerUps()
{
    Ref<List<Ref<PlayerUnitIndexes>>> records = List<Ref<PlayerUnitIndexes>>::New();
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<List<Ref<PlayerRecord>>> players = Players();
    if (manager == nullptr)
        return records;
    for (int32_t p = 0; p < Count(players); ++p)
    {
        Ref<PlayerRecord> player = players->get_Item(p);
        Ref<PlayerUnitIndexes> r = PlayerUnitIndexes::New();
        r->playerIndex = p;
        const int32_t held = player == nullptr ? 0 : Count(player->powerUps);
        scriptrt::vector<int32_t> indexes;
        for (int32_t k = 0; k < held; ++k)
        {
            Ref<QuellinEngine::CodeBehaviour> powerUp = player->powerUps->get_Item(k);
            const int32_t index = powerUp == nullptr ? -1 : IndexIn(manager->crates, powerUp->get_gameObject());
            if (index < 0)
                Error("a power-up held by player " + std::to_string(p) +
                      " is not among the crates; it is not captured");
            else
                indexes.push_back(index);
        }
        r->unitIndexes = scriptrt::Array<int32_t>::New(int32_t(indexes.size()));
        for (size_t k = 0; k < indexes.size(); ++k)
            (*r->unitIndexes)[int32_t(k)] = indexes[k];
        records->Add(r);
    }
    return records;
}

void BattleSnapshot::RestoreHeldPowerUps(Ref<List<Ref<PlayerUnitIndexes>>> records)
{
    if (!Present(records, "the held power-ups"))
        return;
    Ref<BattleManager> manager = ManagerFor("the held power-ups");
    if (manager == nullptr)
        return;
    Ref<List<Ref<PlayerRecord>>> players = Players();
    for (int32_t p = 0; p < records->get_Count(); ++p)
    {
        // The list position decides the player, not the record's own player index.
        Ref<PlayerUnitIndexes> r = records->get_Item(p);
        Ref<PlayerRecord> player = p < Count(players) ? players->get_Item(p) : nullptr;
        if (r == nullptr || player == nullptr)
        {
            Error("held power-ups for player " + std::to_string(p) + " but the battle has " +
                  std::to_string(Count(players)) + " players; the record is skipped");
            continue;
        }
        // The record is the player's whole list: the set-up already listed the carried power-ups,
        // which must not appear twice.
        if (player->powerUps == nullptr)
            player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        player->powerUps->Clear();
        const int32_t n = r->unitIndexes == nullptr ? 0 : r->unitIndexes->get_Length();
        for (int32_t j = 0; j < n; ++j)
        {
            const int32_t k = (*r->unitIndexes)[j];
            Ref<PowerUp> powerUp = CratePowerUp(manager, k);
            if (powerUp == nullptr)
            {
                Error("player " + std::to_string(p) + " holds crate " + std::to_string(k) + " but the battle has " +
                      std::to_string(Count(manager->crates)) + " crates; it is skipped");
                continue;
            }
            powerUp->collectedBy = p;
            powerUp->get_gameObject()->SetActive(false);
            player->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
        }
    }
}

// ---- [Scores] ----

Ref<scriptrt::Array<int32_t>> BattleSnapshot::CaptureScores()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<scriptrt::Array<int32_t>> source = manager == nullptr ? nullptr : manager->scores;
    const int32_t n = source == nullptr ? 0 : source->get_Length();
    Ref<scriptrt::Array<int32_t>> copy = scriptrt::Array<int32_t>::New(n);
    for (int32_t i = 0; i < n; ++i)
        (*copy)[i] = (*source)[i];
    return copy;
}

void BattleSnapshot::RestoreScores(Ref<scriptrt::Array<int32_t>> scores)
{
    if (!Present(scores, "the scores"))
        return;
    Ref<BattleManager> manager = ManagerFor("the scores");
    if (manager == nullptr)
        return;
    Ref<scriptrt::Array<int32_t>> fresh = scriptrt::Array<int32_t>::New(scores->get_Length());
    for (int32_t i = 0; i < scores->get_Length(); ++i)
        (*fresh)[i] = (*scores)[i];
    manager->scores = fresh;
}

// ---- [Air units] ----

Ref<List<Ref<AirUnitRecord>>> BattleSnapshot::CaptureAirUnits()
{
    Ref<List<Ref<AirUnitRecord>>> records = List<Ref<AirUnitRecord>>::New();
    Ref<scriptrt::Array<Ref<AirUnit>>> units = QuellinEngine::Object::FindObjectsOfType<AirUnit>();
    for (int32_t i = 0; units != nullptr && i < units->get_Length(); ++i)
    {
        Ref<AirUnit> unit = (*units)[i];
        Ref<AirUnitRecord> r = AirUnitRecord::New();
        r->position = unit->get_transform()->get_position();
        r->side = unit->side;
        r->roundsLeft = unit->roundsLeft;
        records->Add(r);
    }
    return records;
}

void BattleSnapshot::RestoreAirUnits(Ref<List<Ref<AirUnitRecord>>> records)
{
    if (!Present(records, "the air units") || records->get_Count() == 0)
        return;
    Ref<AirUnitLauncher> launcher = QuellinEngine::Object::FindObjectOfType<AirUnitLauncher>();
    if (launcher == nullptr)
    {
        Error("the scene has no air-unit launcher; " + std::to_string(records->get_Count()) +
              " air units are not restored");
        return;
    }
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<AirUnitRecord> r = records->get_Item(i);
        if (r == nullptr || !Finite(r->position))
        {
            Error("air-unit record " + std::to_string(i) + " is empty or has no usable position; it is skipped");
            continue;
        }
        Ref<AirUnit> unit = launcher->Instantiate(r->position);
        if (unit == nullptr)
            return; // the launcher logged its missing prefab
        unit->side = r->side;
        unit->roundsLeft = r->roundsLeft;
        unit->OnTeamChanged();
    }
}

// ---- [Drop positions] ----

Ref<List<Vector3>> BattleSnapshot::CaptureDropPositions()
{
    Ref<List<Vector3>> positions = List<Vector3>::New();
    Ref<scriptrt::Array<Ref<DropObject>>> drops = QuellinEngine::Object::FindObjectsOfType<DropObject>();
    for (int32_t i = 0; drops != nullptr && i < drops->get_Length(); ++i)
        positions->Add((*drops)[i]->get_transform()->get_position());
    return positions;
}

void BattleSnapshot::RestoreDropPositions(Ref<List<Vector3>> positions)
{
    if (!Present(positions, "the drop positions") || positions->get_Count() == 0)
        return;
    Ref<BattleManager> manager = ManagerFor("the drop positions");
    if (manager == nullptr)
        return;
    Ref<PowerUp> first = CratePowerUp(manager, 0);
    if (first == nullptr || first->dropPrefab == nullptr)
    {
        Error("no crate names a drop prefab; " + std::to_string(positions->get_Count()) +
              " drop positions are not restored");
        return;
    }
    for (int32_t i = 0; i < positions->get_Count(); ++i)
    {
        const Vector3 at = positions->get_Item(i);
        if (!Finite(at))
        {
            Error("drop position " + std::to_string(i) + " is not a usable position; it is skipped");
            continue;
        }
        // Placed active, whatever the state of the prefab object it is copied from.
        QuellinEngine::Object::Instantiate<GameObject>(first->dropPrefab, at, Quaternion::get_identity())
            ->SetActive(true);
    }
}

// ---- [All nine] ----

Ref<BattleSnapshotParts> BattleSnapshot::CaptureAll()
{
    Ref<BattleSnapshotParts> parts = BattleSnapshotParts::New();
    parts->managerState = CaptureManagerState();
    parts->units = CaptureUnits();
    parts->battleObjects = CaptureBattleObjects();
    parts->crateStates = CaptureCrateStates();
    parts->crateOwners = CaptureCrateOwners();
    parts->heldPowerUps = CaptureHeldPowerUps();
    parts->scores = CaptureScores();
    parts->airUnits = CaptureAirUnits();
    parts->dropPositions = CaptureDropPositions();
    return parts;
}

void BattleSnapshot::RestoreBattleState(Ref<BattleSnapshotParts> parts)
{
    if (!Present(parts, "its parts"))
        return;
    RestoreManagerState(parts->managerState);
    RestoreUnits(parts->units);
    RestoreCrateOwners(parts->crateOwners);
    RestoreHeldPowerUps(parts->heldPowerUps);
    RestoreScores(parts->scores);
    RestoreDropPositions(parts->dropPositions);
}

void BattleSnapshot::RestoreBattleStateLate(Ref<BattleSnapshotParts> parts)
{
    if (!Present(parts, "its parts"))
        return;
    RestoreUnitsLate(parts->units);
    RestoreBattleObjects(parts->battleObjects);
    RestoreAirUnits(parts->airUnits);
}

Ref<BattleSnapshotParts> BattleSnapshot::PartsFromJson(Ref<String> text)
{
    if (text == nullptr || text->get_Length() == 0)
    {
        Error("the snapshot text is empty; nothing is restored");
        return nullptr;
    }
    try
    {
        Ref<BattleSnapshotParts> parts = QuellinEngine::JsonUtility::FromJson<BattleSnapshotParts>(text);
        if (parts == nullptr)
            Error("the snapshot text holds no snapshot; nothing is restored");
        return parts;
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Error("the snapshot text is not readable (" + Utf8(e->get_Message()) + "); nothing is restored");
        return nullptr;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleManagerState, "Game", SCRIPT_FIELD(roundNumber), SCRIPT_FIELD(currentPlayer),
               SCRIPT_FIELD(initiativeCeiling), SCRIPT_FIELD(activeUnitIndex), SCRIPT_FIELD(selectedIndex),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::BattleObjectRecord, "Game", SCRIPT_FIELD(state), SCRIPT_FIELD(counter), SCRIPT_FIELD(firstValue),
               SCRIPT_FIELD(secondValue), SCRIPT_FIELD(pairFirst), SCRIPT_FIELD(pairSecond), SCRIPT_FIELD(identifier),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::CrateOwnerRecord, "Game", SCRIPT_FIELD(index), SCRIPT_FIELD(owner), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::AirUnitRecord, "Game", SCRIPT_FIELD(position), SCRIPT_FIELD(side), SCRIPT_FIELD(roundsLeft),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::BattleSnapshotParts, "Game", SCRIPT_FIELD(managerState), SCRIPT_FIELD(units),
               SCRIPT_FIELD(battleObjects), SCRIPT_FIELD(crateStates), SCRIPT_FIELD(crateOwners),
               SCRIPT_FIELD(heldPowerUps), SCRIPT_FIELD(scores), SCRIPT_FIELD(airUnits), SCRIPT_FIELD(dropPositions),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::BattleSnapshot, "Game", SCRIPT_METHOD(CaptureManagerState), SCRIPT_METHOD(RestoreManagerState),
               SCRIPT_METHOD(CaptureUnits), SCRIPT_METHOD(RestoreUnits), SCRIPT_METHOD(RestoreUnitsLate),
               SCRIPT_METHOD(CaptureBattleObjects), SCRIPT_METHOD(RestoreBattleObjects),
               SCRIPT_METHOD(CaptureCrateStates), SCRIPT_METHOD(CaptureCrateOwners), SCRIPT_METHOD(RestoreCrateOwners),
               SCRIPT_METHOD(CaptureHeldPowerUps), SCRIPT_METHOD(RestoreHeldPowerUps), SCRIPT_METHOD(CaptureScores),
               SCRIPT_METHOD(RestoreScores), SCRIPT_METHOD(CaptureAirUnits), SCRIPT_METHOD(RestoreAirUnits),
               SCRIPT_METHOD(CaptureDropPositions), SCRIPT_METHOD(RestoreDropPositions), SCRIPT_METHOD(CaptureAll),
               SCRIPT_METHOD(RestoreBattleState), SCRIPT_METHOD(RestoreBattleStateLate), SCRIPT_METHOD(PartsFromJson));
