#include "Game/BattleUnits/ShipFactory.h"

#include <algorithm>
#include <cmath>

#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "Game/Foundation/GenericHelpers.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/ShipNameData.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Random;
using QuellinEngine::Vector2;
using System::String;
using System::Collections::Generic::List;

namespace
{
// The factory's fixed texts.
Ref<String> ShipCaptainText()
{
    return "Captain"_s;
}
Ref<String> SpecialCaptainText()
{
    return "Commander"_s;
}
Ref<String> DefaultCaptainText()
{
    return "Reserve captain"_s;
}
Ref<String> RepeatedNameSuffix()
{
    return " II"_s;
}
Ref<String> Kind3Name()
{
    return "Coastal battery"_s;
}
Ref<String> Kind4Name()
{
    return "Island fortress"_s;
}
Ref<String> Kind5Name()
{
    return "Airfield"_s;
}
Ref<String> AircraftName()
{
    return "Aircraft"_s;
}
Ref<String> DefaultSceneName()
{
    return "Training"_s;
}
Ref<String> NoLevelText()
{
    return "No level "_s;
}
Ref<String> NoLevelText2()
{
    return " in the mission table for this game mode."_s;
}
Ref<String> UnknownTypeText()
{
    return "No ship type "_s;
}
Ref<String> UnknownTypeText2()
{
    return ": ship types run from 1 to 7."_s;
}

Ref<String> PartName(int32_t partKind)
{
    switch (partKind)
    {
        case 1: return "Engine"_s;
        case 2: return "Rudder"_s;
        case 3: return "Radar"_s;
        case 4: return "Magazine"_s;
        case 5: return "Bridge"_s;
        case 6: return "Hangar"_s;
        default: return nullptr;
    }
}

constexpr int32_t kHeavyGunLock = 800;
constexpr int32_t kRapidFireLock = 801;
constexpr int32_t kTorpedoBomberLock = 802;
constexpr int32_t kKind5Aircraft[] = {1, 2, 3, 4};

Ref<String> RowKey(int32_t type)
{
    return String::Concat(String::FromUTF16(GameNames::KeyPrefix), scriptrt::ToStringOf(int64_t(type)));
}

ShipFactory::IntArray IntsOf(Ref<List<int32_t>> list)
{
    if (list == nullptr)
        return scriptrt::Array<int32_t>::New(0);
    return list->ToArray();
}

ShipFactory::IntArray Ints(std::initializer_list<int32_t> values)
{
    auto array = scriptrt::Array<int32_t>::New(int64_t(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        (*array)[i++] = v;
    return array;
}

// Element i = (x[i], y[i]); as long as the shorter list.
Ref<scriptrt::Array<Vector2>> PointsOf(Ref<List<float>> x, Ref<List<float>> y)
{
    const int32_t count = (x == nullptr || y == nullptr) ? 0 : std::min(x->get_Count(), y->get_Count());
    auto points = scriptrt::Array<Vector2>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*points)[i] = Vector2(x->get_Item(i), y->get_Item(i));
    return points;
}

Ref<ShipExtraData> NewCaptain(Ref<String> name, int32_t level)
{
    Ref<ShipExtraData> captain = ShipExtraData::New();
    captain->name = name;
    captain->cost = level;
    captain->items = List<int32_t>::New();
    return captain;
}

Ref<ShipData> NewSpecialUnit(int32_t kind)
{
    Ref<ShipData> unit = ShipData::New();
    unit->kind = kind;
    unit->isVisible = true;
    unit->hasExtraData = true;
    return unit;
}

Ref<AppBootstrap> CentralState()
{
    return AppBootstrap::get_Instance();
}
} // namespace

void ShipFactory::ctor()
{
    usedNames = List<Ref<String>>::New();
    fleetBudgetCap = 600;
    minPurchaseBudget = 100;
}

ShipFactory::IntList ShipFactory::BuildOfferedTypes(bool flag2, bool offersType5)
{
    IntList types = List<int32_t>::New();
    types->Add(1);
    if (!flag2)
    {
        types->Add(4);
        types->Add(6);
        types->Add(7);
        if (offersType5)
            types->Add(5);
    }
    types->Add(3);
    types->Add(2);
    return types;
}

void ShipFactory::Awake()
{
    // The central state has no switch for the carrier yet, so it is not on offer.
    offeredTypes = BuildOfferedTypes(PlatformFlags::get_Instance()->IsFlag2(), false);
    maxScoreValue = 0;
    minScoreValue = 10000;
    for (int32_t i = 0; i < offeredTypes->get_Count(); ++i)
    {
        Ref<ShipData> ship = CreateShipData(offeredTypes->get_Item(i), false, 1);
        minScoreValue = std::min(minScoreValue, ship->scoreValue);
        maxScoreValue = std::max(maxScoreValue, ship->scoreValue);
    }
    // The probe ships never sail: their names stay free. Names they held would make the next
    // fleet's draws depend on the unseeded draws made here.
    usedNames->Clear();
}

bool ShipFactory::IsUnlocked(int32_t id)
{
    Ref<AchievementManager> manager = AchievementManager::get_Instance();
    if (manager == nullptr || manager->Achievements.object() == nullptr)
        return false;
    return manager->IsUnlocked(AchievementId(id));
}

Ref<String> ShipFactory::DrawName(int32_t nation, int32_t typeId)
{
    Ref<scriptrt::Array<Ref<ShipNameData>>> names = CentralState()->shipNames;
    if (names == nullptr || names->get_Length() == 0)
        return nullptr;
    Ref<List<Ref<ShipNameData>>> matching = List<Ref<ShipNameData>>::New();
    for (int32_t i = 0; i < names->get_Length(); ++i)
    {
        Ref<ShipNameData> entry = (*names)[i];
        if (entry != nullptr && int32_t(entry->nation) == nation && int32_t(entry->shipTypeId) == typeId)
            matching->Add(entry);
    }
    // No name for this nation and type: the ship keeps its table name.
    if (matching->get_Count() == 0)
        return nullptr;
    Ref<String> name;
    for (int32_t draw = 0; draw < kNameDraws; ++draw)
    {
        name = ListUtility::RandomElement<Ref<ShipNameData>>(matching)->shipName;
        if (!usedNames->Contains(name))
            return name;
    }
    return String::Concat(name, RepeatedNameSuffix());
}

Ref<ShipData> ShipFactory::CreateShipData(int32_t typeId, bool randomizeWeapons, int32_t nation)
{
    if (typeId < kFirstShipType || typeId > kLastShipType)
    {
        Debug::LogError(String::Concat(UnknownTypeText(), scriptrt::ToStringOf(int64_t(typeId)), UnknownTypeText2()));
        return nullptr;
    }
    Ref<ShipData> ship = ShipData::New();
    ship->kind = ShipData::kShip;
    ship->isVisible = true;
    ship->typeId = typeId;
    ship->hasExtraData = true;
    ship->extra = NewCaptain(ShipCaptainText(), 0);

    Ref<ShipRow> row = ShipTable::get_Instance()->GetTypedRow(typeId - 1);
    if (row == nullptr)
        return nullptr;
    ship->name = row->Name != nullptr ? row->Name->Trim() : nullptr;
    ship->prefersMarkedSlot = row->MarkedSlot;
    ship->canDive = row->CanDive;
    ship->detectsDeep = row->DetectsDeep;
    ship->maxHealth = row->HullPoints;
    ship->maxSpeed = row->Speed;
    ship->turningArc = row->TurningArc;
    ship->scoreValue = row->Score;
    ship->revealRadius = float(row->RevealRadius);
    ship->maxAircraftLaunches = row->AirLaunches;
    ship->mountClasses = IntsOf(row->MountClasses);
    ship->mountAngles = IntsOf(row->MountAngles);
    ship->mountIconPositions = PointsOf(row->MountIconX, row->MountIconY);
    ship->weaponTypes = IntsOf(row->Weapons);
    ship->targetClass = row->TargetClass;

    const bool heavyGuns = IsUnlocked(kHeavyGunLock);
    const bool rapidFire = IsUnlocked(kRapidFireLock);
    for (int32_t& weapon : *ship->weaponTypes)
    {
        if (weapon == 3 && !heavyGuns)
            weapon = 2;
        else if (weapon == 15 && !rapidFire)
            weapon = 1;
    }
    if (row->Aircraft != nullptr && row->Aircraft->get_Count() > 0)
    {
        ship->aircraftTypes = IntsOf(row->Aircraft);
        const bool torpedoBombers = IsUnlocked(kTorpedoBomberLock);
        for (int32_t& aircraft : *ship->aircraftTypes)
            if (aircraft == 4 && !torpedoBombers)
                aircraft = 3;
        ship->aircraftIconPositions = PointsOf(row->AirIconX, row->AirIconY);
    }
    ship->health = ship->maxHealth;
    ship->initialMaxSpeed = ship->maxSpeed;
    ship->initialTurningArc = ship->turningArc;

    if (Ref<String> drawn = DrawName(nation, typeId); drawn != nullptr)
    {
        ship->name = drawn;
        usedNames->Add(drawn);
    }
    if (randomizeWeapons)
        ship->weaponTypes = RandomizeWeapons(ship, ship->mountClasses, ship->mountAngles);
    return ship;
}

ShipFactory::IntArray ShipFactory::RandomizeWeapons(Ref<ShipData> ship, IntArray mountClasses, IntArray mountAngles)
{
    const int32_t count = mountClasses == nullptr ? 0 : int32_t(mountClasses->get_Length());
    IntArray result = scriptrt::Array<int32_t>::New(count);
    const bool isShip = ship != nullptr && ship->kind == ShipData::kShip;
    const bool submarine = isShip && ship->typeId == 6;
    const bool carrier = isShip && ship->typeId == 5;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t r = Random::Range(0, 10);
        const int32_t c = (*mountClasses)[i];
        const int32_t a = (mountAngles != nullptr && i < mountAngles->get_Length()) ? (*mountAngles)[i] : 0;
        int32_t type = 0;
        switch (c)
        {
            case 0:
                if (submarine)
                    type = 8;
                else if (r >= 7)
                    type = IsUnlocked(kRapidFireLock) ? 15 : 1;
                else if (r >= 5)
                    type = 1;
                else if (r >= 2)
                    type = carrier ? 1 : 4;
                else
                    type = a != 0 ? 5 : 1;
                break;
            case 1:
                if (r >= 6)
                    type = 2;
                else if (r >= 4)
                    type = IsUnlocked(kRapidFireLock) ? 15 : 1;
                else if (r == 3)
                    type = 1;
                else if (r >= 1)
                    type = carrier ? 1 : 4;
                else
                    type = a != 0 ? 5 : 2;
                break;
            case 2: type = (r >= 4 && IsUnlocked(kHeavyGunLock)) ? 3 : 2; break;
            case 3: type = 7; break;
            case 4: type = 9; break;
            case 5: type = 8; break;
            default: type = 0; break;
        }
        (*result)[i] = type;
    }
    return result;
}

ShipFactory::ShipList ShipFactory::CreateFleet(Ref<PlayerRecord> player, IntList typeIds, int32_t captainBudget,
                                               int32_t maxPoints)
{
    ShipList fleet = List<Ref<ShipData>>::New();
    IntList pool = List<int32_t>::New();
    if (typeIds != nullptr)
        for (int32_t i = 0; i < typeIds->get_Count(); ++i)
            pool->Add(typeIds->get_Item(i));
    int32_t remaining = std::min(player->money, maxPoints);
    if (minScoreValue <= 0 || remaining < minScoreValue)
        return fleet;
    const int32_t rounds = int32_t(std::floor(float(remaining) / float(minScoreValue)));
    int32_t spent = 0;
    const int32_t nation = player->faction;
    for (int32_t round = 0; round < rounds; ++round)
    {
        while (remaining >= minScoreValue && pool->get_Count() > 0)
        {
            const int32_t index = Random::Range(0, pool->get_Count());
            const int32_t typeId = pool->get_Item(index);
            Ref<ShipData> ship = CreateShipData(typeId, true, nation);
            if (ship == nullptr || remaining < ship->scoreValue)
            {
                pool->RemoveAt(index);
                continue;
            }
            ship->hasExtraData = true;
            ship->extra = PickCaptain(nation, captainBudget);
            captainBudget -= int32_t(ship->extra->cost);
            spent += ship->scoreValue;
            remaining -= ship->scoreValue;
            fleet->Add(ship);
            break;
        }
        if (remaining == 0)
            break;
    }
    player->money -= spent;
    return fleet;
}

Ref<ShipExtraData> ShipFactory::PickCaptain(int32_t nation, int32_t levelBudget)
{
    Ref<scriptrt::Array<Ref<ShipExtraData>>> pool = CentralState()->captainPool;
    if (pool != nullptr && pool->get_Length() > 0)
    {
        Ref<List<Ref<ShipExtraData>>> fitting = List<Ref<ShipExtraData>>::New();
        for (int32_t i = 0; i < pool->get_Length(); ++i)
        {
            Ref<ShipExtraData> captain = (*pool)[i];
            if (captain != nullptr && int32_t(captain->nation) == nation && int32_t(captain->cost) <= levelBudget)
                fitting->Add(captain);
        }
        if (Ref<ShipExtraData> drawn = ListUtility::RandomElement<Ref<ShipExtraData>>(fitting); drawn != nullptr)
        {
            drawn->items = List<int32_t>::New();
            return drawn;
        }
    }
    Ref<ShipExtraData> fallback = NewCaptain(DefaultCaptainText(), 0);
    fallback->available = true;
    fallback->nation = Faction(nation);
    return fallback;
}

Ref<ShipExtraData> ShipFactory::PickCaptainForNation(int32_t nation)
{
    Ref<ShipExtraData> captain = ShipExtraData::New();
    Ref<scriptrt::Array<Ref<ShipExtraData>>> pool = CentralState()->captainPool;
    if (pool != nullptr && pool->get_Length() > 0)
    {
        Ref<List<Ref<ShipExtraData>>> ofNation = List<Ref<ShipExtraData>>::New();
        for (int32_t i = 0; i < pool->get_Length(); ++i)
            if (Ref<ShipExtraData> c = (*pool)[i]; c != nullptr && int32_t(c->nation) == nation)
                ofNation->Add(c);
        if (Ref<ShipExtraData> drawn = ListUtility::RandomElement<Ref<ShipExtraData>>(ofNation); drawn != nullptr)
            captain = drawn;
    }
    captain->items = List<int32_t>::New();
    return captain;
}

Ref<ShipData> ShipFactory::CreateKind3Unit(bool randomizeWeapons)
{
    Ref<ShipData> unit = NewSpecialUnit(3);
    unit->extra = NewCaptain(SpecialCaptainText(), Random::Range(0, 50));
    unit->name = Kind3Name();
    unit->maxHealth = 50;
    unit->scoreValue = 50;
    unit->revealRadius = 3000.0f;
    unit->mountClasses = Ints({2});
    unit->mountAngles = Ints({0});
    unit->mountIconPositions = scriptrt::Array<Vector2>::New(1);
    unit->weaponTypes = Ints({6});
    if (randomizeWeapons)
        unit->weaponTypes = RandomizeWeapons(unit, unit->mountClasses, unit->mountAngles);
    unit->health = unit->maxHealth;
    return unit;
}

Ref<ShipData> ShipFactory::CreateKind4Unit(int32_t variant, bool, int32_t)
{
    Ref<ShipData> unit = NewSpecialUnit(4);
    unit->extra = NewCaptain(ShipCaptainText(), 0);
    unit->variant = variant;
    if (variant == 1)
    {
        unit->name = Kind4Name();
        unit->maxHealth = 50;
        unit->scoreValue = 500;
        unit->revealRadius = 2000.0f;
        unit->maxSpeed = unit->initialMaxSpeed = 200;
        unit->turningArc = unit->initialTurningArc = 270;
        unit->mountClasses = Ints({0});
        unit->mountAngles = Ints({0});
        unit->mountIconPositions = scriptrt::Array<Vector2>::New(1);
        unit->weaponTypes = Ints({11});
    }
    unit->health = unit->maxHealth;
    return unit;
}

Ref<ShipData> ShipFactory::CreateKind5Unit()
{
    Ref<ShipData> unit = NewSpecialUnit(5);
    unit->extra = NewCaptain(SpecialCaptainText(), Random::Range(0, 50));
    unit->name = Kind5Name();
    unit->maxHealth = 300;
    unit->scoreValue = 300;
    unit->maxAircraftLaunches = 1;
    unit->revealRadius = 3000.0f;
    unit->aircraftIconPositions = scriptrt::Array<Vector2>::New(4);
    const Vector2 icons[] = {{-140, 340}, {-140, 200}, {-140, 0}, {-140, -200}};
    for (int32_t i = 0; i < 4; ++i)
        (*unit->aircraftIconPositions)[i] = icons[i];
    unit->aircraftTypes = Ints({kKind5Aircraft[0], kKind5Aircraft[1], kKind5Aircraft[2], kKind5Aircraft[3]});
    unit->health = unit->maxHealth;
    return unit;
}

Ref<WeaponData> ShipFactory::CreatePartData(int32_t partKind, int32_t shipMaxHealth)
{
    Ref<WeaponData> part = WeaponData::New();
    part->nameCode = partKind;
    part->condition = WeaponData::kIntact;
    const int32_t b = shipMaxHealth / 10;
    switch (partKind)
    {
        case 1: part->maxHealth = b + 20; break;
        case 2: part->maxHealth = std::max(20, b); break;
        case 3: part->maxHealth = std::max(15, b); break;
        case 4:
            part->maxHealth = b + 35;
            part->destructionDamage = 50;
            break;
        case 5: part->maxHealth = 100; break;
        case 6: part->maxHealth = 30; break;
        default: part->maxHealth = 0; break;
    }
    part->displayName = PartName(partKind);
    part->health = part->maxHealth;
    return part;
}

Ref<WeaponData> ShipFactory::CreateWeaponData(int32_t weaponType)
{
    if (weaponType == 0)
        return nullptr;
    Ref<WeaponRow> row = WeaponTable::get_Instance()->GetTypedRow(RowKey(weaponType));
    if (row == nullptr)
        return nullptr;
    Ref<WeaponData> weapon = TurretWeaponData::New();
    weapon->nameCode = 0;
    weapon->condition = WeaponData::kIntact;
    weapon->kind = weaponType;
    weapon->displayName = scriptrt::Box(WeaponKind(weaponType))->ToString();
    weapon->health = weapon->maxHealth = row->Health;
    weapon->extraFlag1 = row->Piercing;
    weapon->damage = row->Damage;
    weapon->autoFire = row->AutoFire;
    weapon->blastRadius = row->BlastRadius;
    weapon->range = row->Range;
    weapon->shotsPerTurn = row->ShotsPerTurn;
    weapon->reloadTurns = row->ReloadTurns;
    weapon->barrels = row->Barrels;
    weapon->sizeClass = row->SizeClass;
    weapon->firingArc = row->FiringArc;
    weapon->extraFlag2 = row->Guided;
    weapon->shellKind = row->Payload;
    weapon->shellSpeed = row->ProjectileSpeed;
    return weapon;
}

Ref<AircraftData> ShipFactory::CreateAircraftData(int32_t aircraftType)
{
    Ref<AircraftRow> row = AircraftTable::get_Instance()->GetTypedRow(RowKey(aircraftType));
    if (row == nullptr)
        return nullptr;
    Ref<AircraftData> aircraft = AircraftData::New();
    aircraft->nameCode = AircraftData::kAircraftNameCode;
    aircraft->condition = WeaponData::kIntact;
    aircraft->kind = aircraftType;
    aircraft->displayName = AircraftName();
    aircraft->health = aircraft->maxHealth = row->Health;
    aircraft->bombDamage = row->Damage;
    aircraft->blastRadius = float(row->BlastRadius);
    aircraft->payloadKind = row->Payload;
    aircraft->attackRadius = row->AttackRadius;
    aircraft->approachOffset = row->ApproachOffset;
    aircraft->dropInterval = row->DropInterval;
    aircraft->dropCount = row->DropCount;
    aircraft->torpedoRange = row->TorpedoRange;
    aircraft->torpedoMinDistance = row->TorpedoMinDistance;
    aircraft->cruiseAltitude = row->CruiseAltitude;
    aircraft->torpedoEvadeChance = row->EvadeChance;
    aircraft->cameraHeight = row->CameraHeight;
    aircraft->torpedoSpeed = row->ProjectileSpeed;
    return aircraft;
}

Ref<TerritoryData> ShipFactory::CreateTerritoryData(int32_t territoryId, int32_t mapIndex)
{
    constexpr int32_t kMaps = 4;
    if (territoryTables == nullptr)
        territoryTables = scriptrt::Array<Ref<System::String>>::New(kMaps);
    Ref<System::String> table;
    if (mapIndex >= 0 && mapIndex < kMaps)
    {
        table = (*territoryTables)[mapIndex];
        if (table == nullptr)
        {
            Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(
                System::String::FromUTF8("campaign/map" + std::to_string(mapIndex)));
            if (asset != nullptr)
                (*territoryTables)[mapIndex] = table = asset->get_text();
        }
    }
    Ref<TerritoryData> data;
    if (table != nullptr)
    {
        Ref<scriptrt::Array<Ref<System::String>>> rows = table->Split(u"\n", true);
        const std::string prefix = std::to_string(territoryId) + ",";
        for (int32_t r = 1; r < rows->get_Length() && data == nullptr; ++r) // row 0 is the header
            if ((*rows)[r]->ToUTF8().rfind(prefix, 0) == 0)
                data = TerritoryData::FromRow((*rows)[r]);
    }
    if (data == nullptr)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF8("Campaign map " + std::to_string(mapIndex) +
                                                                " has no territory " + std::to_string(territoryId)));
        data = TerritoryData::New();
        data->id = territoryId;
        data->neighbours = scriptrt::Array<int32_t>::New(0);
        data->defenceKinds = scriptrt::Array<int32_t>::New(0);
        data->shipSlots = TerritoryData::NewSlotTable(3, 0);
        data->displayName = data->secondText = data->sceneName = System::String::Empty();
    }
    data->side = CentralState()->CampaignSideFor(mapIndex);
    return data;
}

Ref<ShipExtraData> ShipFactory::NewCampaignCaptain(int32_t faction, int32_t level)
{
    Ref<ShipExtraData> captain = ShipExtraData::New();
    Ref<ShipExtraData> named = PickCaptainForNation(faction);
    captain->nation = Faction(faction);
    captain->name = named != nullptr ? named->name : System::String::Empty();
    captain->available = true;
    captain->cost = level;
    captain->items = List<int32_t>::New();
    return captain;
}

Ref<LevelRecord> ShipFactory::CreateLevelRecord(int32_t levelIndex, int32_t mode)
{
    Ref<LevelRecord> level = LevelRecord::New();
    level->levelIndex = levelIndex;
    level->column7 = false;
    level->sceneName = DefaultSceneName();
    const int32_t group = uint32_t(mode) <= 1u ? 1 : 2;
    Ref<List<Ref<MissionRow>>> rows = MissionTable::get_Instance()->rows;
    Ref<MissionRow> row;
    for (int32_t i = 0; i < rows->get_Count() && row == nullptr; ++i)
        if (Ref<MissionRow> candidate = rows->get_Item(i); candidate->Mode == group && candidate->Number == levelIndex)
            row = candidate;
    if (row == nullptr)
    {
        Debug::LogError(String::Concat(NoLevelText(), scriptrt::ToStringOf(int64_t(levelIndex)), NoLevelText2()));
        return level;
    }
    level->column2 = row->Difficulty;
    level->levelKey = row->MissionName;
    level->column3 = row->RoundLimit;
    level->column4 = row->PointsBudget;
    level->column10 = row->Initiative;
    level->sceneName = row->Map;
    level->column5 = IntsOf(row->Objectives);
    level->column7 = row->Night;
    level->kind3Count = row->Escorts;
    level->modeGroup = row->Mode;
    const int32_t kind3 = std::max(0, row->Escorts);
    const int32_t kind5 = std::max(0, row->Convoys);
    level->extraUnitKinds = scriptrt::Array<int32_t>::New(kind3 + kind5);
    for (int32_t i = 0; i < kind3 + kind5; ++i)
        (*level->extraUnitKinds)[i] = i < kind3 ? 3 : 5;

    constexpr int32_t kGroups = 3, kCells = 12;
    level->unitGrid = scriptrt::Array2<int32_t>::New(kGroups, kCells);
    const Ref<List<int32_t>> counts[] = {row->Transports,  row->Destroyers, row->Cruisers,    row->Submarines,
                                         row->Battleships, row->Carriers,   row->TorpedoBoats};
    const int32_t unitTypes[] = {7, 1, 2, 6, 3, 5, 4};
    for (int32_t g = 0; g < kGroups; ++g)
    {
        int32_t cell = 0;
        for (int32_t k = 0; k < 7; ++k)
        {
            const int32_t n = (counts[k] != nullptr && g < counts[k]->get_Count()) ? counts[k]->get_Item(g) : 0;
            // A row whose counts exceed the twelve places fills them and drops the rest.
            for (int32_t j = 0; j < n && cell < kCells; ++j)
                level->unitGrid->at(g, cell++) = unitTypes[k];
        }
    }
    return level;
}

Ref<ShipData> ShipFactory::RebuildShipData(Ref<ShipData> old)
{
    Ref<ShipData> fresh;
    switch (old->kind)
    {
        case 2:
        {
            int32_t nation = 0;
            Ref<List<Ref<PlayerRecord>>> players = CentralState()->players;
            if (players != nullptr && old->owner >= 0 && old->owner < players->get_Count())
                nation = players->get_Item(old->owner)->faction;
            fresh = CreateShipData(old->typeId, false, nation);
            break;
        }
        case 3: fresh = CreateKind3Unit(false); break;
        case 4: fresh = CreateKind4Unit(old->variant, false, 0); break;
        case 5: fresh = CreateKind5Unit(); break;
        default: break;
    }
    if (fresh == nullptr)
        fresh = ShipData::New();
    if (fresh->weaponTypes != nullptr && old->weaponTypes != nullptr)
    {
        const int32_t have = int32_t(old->weaponTypes->get_Length());
        const int32_t room = int32_t(fresh->weaponTypes->get_Length());
        if (have > room)
            Debug::LogError(String::Concat(old->name, ": the saved ship has more weapons than its type has mounts; "
                                                      "the extra weapons are dropped."_s));
        for (int32_t i = 0; i < std::min(have, room); ++i)
            (*fresh->weaponTypes)[i] = (*old->weaponTypes)[i];
    }
    fresh->name = old->name;
    fresh->extra = old->extra;
    fresh->addedBySideId = old->addedBySideId;
    fresh->refitted = old->refitted;
    fresh->owner = old->owner;
    fresh->unitId = old->unitId;
    fresh->rangeGrid = old->rangeGrid;
    fresh->health = std::min(old->health, fresh->maxHealth);
    return fresh;
}

ShipFactory::IntArray ShipFactory::FillWithOnes(IntArray values)
{
    if (values != nullptr)
        for (int32_t& v : *values)
            v = 1;
    return values;
}
} // namespace Game

SCRIPT_REFLECT(Game::ShipFactory, "Game", SCRIPT_FIELD(usedNames), SCRIPT_FIELD(offeredTypes),
               SCRIPT_FIELD(maxScoreValue), SCRIPT_FIELD(minScoreValue), SCRIPT_FIELD(territoryTables),
               SCRIPT_METHOD(CreateShipData), SCRIPT_METHOD(CreateFleet), SCRIPT_METHOD(PickCaptain),
               SCRIPT_METHOD(PickCaptainForNation), SCRIPT_METHOD(CreateKind3Unit), SCRIPT_METHOD(CreateKind4Unit),
               SCRIPT_METHOD(CreateKind5Unit), SCRIPT_METHOD(RandomizeWeapons), SCRIPT_METHOD(CreatePartData),
               SCRIPT_METHOD(CreateWeaponData), SCRIPT_METHOD(CreateAircraftData), SCRIPT_METHOD(CreateLevelRecord),
               SCRIPT_METHOD(CreateTerritoryData), SCRIPT_METHOD(NewCampaignCaptain), SCRIPT_METHOD(RebuildShipData),
               SCRIPT_METHOD(FillWithOnes), SCRIPT_FIELD(fleetBudgetCap), SCRIPT_FIELD(minPurchaseBudget));
