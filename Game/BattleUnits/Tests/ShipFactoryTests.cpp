// The ship factory over the project's real tables: the types on offer, ships of every type against
// the ship table, the achievement locks, name draws, random weapons, fleets within a budget,
// captains, special units, parts, weapons, levels and rebuilt ships.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/ShipNameData.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using QuellinEngine::Random;
using scriptrt::Ref;
using IntVector = std::vector<int32_t>; // plain numbers only
using System::String;
using System::Collections::Generic::List;

IntVector Vec(Ref<List<int32_t>> list)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        v.push_back(list->get_Item(i));
    return v;
}

IntVector Vec(Ref<scriptrt::Array<int32_t>> array)
{
    if (array == nullptr)
        return {};
    return std::vector<int32_t>(array->begin(), array->end());
}

Ref<List<int32_t>> ListOf(std::initializer_list<int32_t> values)
{
    Ref<List<int32_t>> list = List<int32_t>::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}

std::string Utf8(Ref<String> s)
{
    return s == nullptr ? std::string("<null>") : s->ToUTF8();
}

// Each test starts with no name list, no captain pool, fresh used names and every lock closed.
class ShipFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        factory = ShipFactory::get_Instance();
        ASSERT_NE(factory, nullptr);
        factory->usedNames->Clear();
        state = AppBootstrap::get_Instance();
        savedNames = state->shipNames;
        savedCaptains = state->captainPool;
        state->shipNames = nullptr;
        state->captainPool = nullptr;
        manager = AchievementManager::get_Instance();
        manager->LoadDefinitions();
        Random::set_seed(1234);
    }
    void TearDown() override
    {
        state->shipNames = savedNames;
        state->captainPool = savedCaptains;
        manager->LoadDefinitions();
    }
    void Unlock(int32_t id) { manager->GetAchievement(AchievementId(id))->Unlocked = true; }
    void UseNames(int32_t nation, int32_t type, std::initializer_list<const char*> names)
    {
        auto list = scriptrt::Array<Ref<ShipNameData>>::New(int64_t(names.size()));
        int32_t i = 0;
        for (const char* n : names)
        {
            Ref<ShipNameData> entry = ShipNameData::New();
            entry->nation = Faction(nation);
            entry->shipTypeId = ShipType(type);
            entry->shipName = String::FromUTF8(n);
            (*list)[i++] = entry;
        }
        state->shipNames = list;
    }
    Ref<ShipExtraData> Captain(int32_t nation, int32_t cost, const char* name)
    {
        Ref<ShipExtraData> c = ShipExtraData::New();
        c->nation = Faction(nation);
        c->cost = cost;
        c->name = String::FromUTF8(name);
        return c;
    }

    Ref<ShipFactory> factory;
    Ref<AppBootstrap> state;
    Ref<AchievementManager> manager;
    Ref<scriptrt::Array<Ref<ShipNameData>>> savedNames;
    Ref<scriptrt::Array<Ref<ShipExtraData>>> savedCaptains;
};

TEST_F(ShipFactoryTest, AwakeOffersTypesAndTheirScoreBounds)
{
    EXPECT_EQ(Vec(factory->offeredTypes), (std::vector<int32_t>{1, 4, 6, 7, 3, 2}));
    EXPECT_EQ(Vec(ShipFactory::BuildOfferedTypes(false, true)), (std::vector<int32_t>{1, 4, 6, 7, 5, 3, 2}));
    EXPECT_EQ(Vec(ShipFactory::BuildOfferedTypes(true, true)), (std::vector<int32_t>{1, 3, 2}));
    int32_t lo = 10000, hi = 0;
    for (int32_t type : {1, 4, 6, 7, 3, 2})
    {
        const int32_t score = ShipTable::get_Instance()->GetTypedRow(type - 1)->Score;
        lo = std::min(lo, score);
        hi = std::max(hi, score);
    }
    EXPECT_EQ(factory->minScoreValue, lo);
    EXPECT_EQ(factory->maxScoreValue, hi);
}

// The score probe of Awake builds one ship per type: their names must stay free, or the first
// seeded fleet would draw around names that unseeded draws chose.
TEST_F(ShipFactoryTest, AwakeLeavesEveryNameFree)
{
    UseNames(1, 2, {"Arden", "Birch"});
    factory->usedNames->Clear();
    factory->Awake();
    EXPECT_EQ(factory->usedNames->get_Count(), 0);
}

TEST_F(ShipFactoryTest, EveryTypeFollowsItsTableRow)
{
    for (int32_t type = 1; type <= 7; ++type)
    {
        SCOPED_TRACE(type);
        Ref<ShipRow> row = ShipTable::get_Instance()->GetTypedRow(type - 1);
        Ref<ShipData> ship = factory->CreateShipData(type, false, 1);
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->kind, 2);
        EXPECT_TRUE(ship->isVisible && ship->hasExtraData);
        EXPECT_EQ(ship->typeId, type);
        EXPECT_EQ(Utf8(ship->name), Utf8(row->Name->Trim()));
        EXPECT_EQ(ship->prefersMarkedSlot, row->MarkedSlot);
        EXPECT_EQ(ship->canDive, row->CanDive);
        EXPECT_EQ(ship->detectsDeep, row->DetectsDeep);
        EXPECT_EQ(ship->maxHealth, row->HullPoints);
        EXPECT_EQ(ship->health, row->HullPoints);
        EXPECT_EQ(ship->maxSpeed, row->Speed);
        EXPECT_EQ(ship->initialMaxSpeed, row->Speed);
        EXPECT_EQ(ship->turningArc, row->TurningArc);
        EXPECT_EQ(ship->initialTurningArc, row->TurningArc);
        EXPECT_EQ(ship->scoreValue, row->Score);
        EXPECT_EQ(ship->revealRadius, float(row->RevealRadius));
        EXPECT_EQ(ship->maxAircraftLaunches, row->AirLaunches);
        EXPECT_EQ(Vec(ship->mountClasses), Vec(row->MountClasses));
        EXPECT_EQ(Vec(ship->mountAngles), Vec(row->MountAngles));
        EXPECT_EQ(ship->targetClass, row->TargetClass);
        ASSERT_EQ(ship->weaponTypes->get_Length(), row->Weapons->get_Count());
        for (int32_t i = 0; i < row->Weapons->get_Count(); ++i)
        {
            const int32_t w = row->Weapons->get_Item(i);
            EXPECT_EQ((*ship->weaponTypes)[i], w == 3 ? 2 : (w == 15 ? 1 : w)); // locks closed
        }
        ASSERT_EQ(ship->mountIconPositions->get_Length(), row->MountClasses->get_Count());
        if (row->MountIconX->get_Count() > 0)
        {
            EXPECT_EQ((*ship->mountIconPositions)[0].x, row->MountIconX->get_Item(0));
        }
        EXPECT_EQ(ship->aircraftTypes == nullptr, row->Aircraft->get_Count() == 0);
        EXPECT_EQ(ship->aircraftIconPositions == nullptr, row->Aircraft->get_Count() == 0);
        EXPECT_EQ(Utf8(ship->extra->name), "Captain");
        EXPECT_EQ(int32_t(ship->extra->cost), 0);
        EXPECT_EQ(ship->extra->items->get_Count(), 0);
    }
}

TEST_F(ShipFactoryTest, AnUnknownTypeLogsOnceAndGivesNull)
{
    for (int32_t type : {0, 8, 99, -1})
    {
        LogRecorder log;
        EXPECT_EQ(factory->CreateShipData(type, true, 1), nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "No ship type"), 1u);
    }
}

TEST_F(ShipFactoryTest, LockedWeaponsAndAircraftGiveWayUntilUnlocked)
{
    Ref<ShipData> battleship = factory->CreateShipData(3, false, 1);
    EXPECT_EQ(Vec(battleship->weaponTypes), (std::vector<int32_t>{2, 2, 2, 13, 13, 6}));
    Ref<ShipData> carrier = factory->CreateShipData(5, false, 1);
    EXPECT_EQ(Vec(carrier->aircraftTypes), (std::vector<int32_t>{1, 3, 3, 2}));
    Unlock(800);
    Unlock(802);
    EXPECT_EQ(Vec(factory->CreateShipData(3, false, 1)->weaponTypes), (std::vector<int32_t>{3, 3, 3, 13, 13, 6}));
    EXPECT_EQ(Vec(factory->CreateShipData(5, false, 1)->aircraftTypes), (std::vector<int32_t>{1, 3, 4, 2}));
}

TEST_F(ShipFactoryTest, NamesDoNotRepeatUntilNineDrawsFail)
{
    // A single matching name: every ship draws it (the draw of one element takes no number).
    UseNames(2, 1, {"Arrow"});
    Ref<ShipData> first = factory->CreateShipData(1, false, 2);
    EXPECT_EQ(Utf8(first->name), "Arrow");
    Ref<ShipData> second = factory->CreateShipData(1, false, 2);
    EXPECT_EQ(Utf8(second->name), "Arrow II");
    EXPECT_TRUE(factory->usedNames->Contains(String::FromUTF8("Arrow II")));
    EXPECT_EQ(factory->usedNames->get_Count(), 2);
    // Another nation has no names: the table name stays and is not recorded.
    Ref<ShipData> other = factory->CreateShipData(1, false, 3);
    EXPECT_EQ(Utf8(other->name), "Destroyer");
    EXPECT_EQ(factory->usedNames->get_Count(), 2);
    EXPECT_FALSE(factory->usedNames->Contains(String::FromUTF8("Destroyer")));
}

// The expected weapon of one mount by class, draw and angle, with the ship type and the rapid-fire
// and heavy-gun locks.
int32_t Expected(int32_t c, int32_t r, int32_t a, int32_t type, bool rapid, bool heavy)
{
    switch (c)
    {
        case 0:
            if (type == 6)
                return 8;
            if (r >= 7)
                return rapid ? 15 : 1;
            if (r >= 5)
                return 1;
            if (r >= 2)
                return type == 5 ? 1 : 4;
            return a != 0 ? 5 : 1;
        case 1:
            if (r >= 6)
                return 2;
            if (r >= 4)
                return rapid ? 15 : 1;
            if (r == 3)
                return 1;
            if (r >= 1)
                return type == 5 ? 1 : 4;
            return a != 0 ? 5 : 2;
        case 2: return r >= 4 && heavy ? 3 : 2;
        case 3: return 7;
        case 4: return 9;
        case 5: return 8;
        default: return 0;
    }
}

TEST_F(ShipFactoryTest, RandomWeaponsByClassAndDraw)
{
    for (bool unlocked : {false, true})
    {
        if (unlocked)
        {
            Unlock(800);
            Unlock(801);
        }
        for (int32_t type : {1, 5, 6})
            for (int32_t c = -1; c <= 6; ++c)
                for (int32_t a : {0, 90})
                {
                    SCOPED_TRACE(testing::Message() << "type " << type << " class " << c << " angle " << a);
                    constexpr int32_t kMounts = 40;
                    auto classes = scriptrt::Array<int32_t>::New(kMounts);
                    auto angles = scriptrt::Array<int32_t>::New(kMounts);
                    for (int32_t i = 0; i < kMounts; ++i)
                    {
                        (*classes)[i] = c;
                        (*angles)[i] = a;
                    }
                    Ref<ShipData> ship = ShipData::New();
                    ship->kind = 2;
                    ship->typeId = type;
                    Random::set_seed(77 + c);
                    std::vector<int32_t> draws;
                    for (int32_t i = 0; i < kMounts; ++i)
                        draws.push_back(Random::Range(0, 10));
                    const int32_t after = Random::Range(0, 1000000);
                    Random::set_seed(77 + c);
                    auto weapons = ShipFactory::RandomizeWeapons(ship, classes, angles);
                    EXPECT_EQ(Random::Range(0, 1000000), after); // one draw per mount, no more
                    ASSERT_EQ(weapons->get_Length(), kMounts);
                    for (int32_t i = 0; i < kMounts; ++i)
                        ASSERT_EQ((*weapons)[i], Expected(c, draws[i], a, type, unlocked, unlocked))
                            << "r " << draws[i];
                }
    }
    EXPECT_EQ(ShipFactory::RandomizeWeapons(ShipData::New(), scriptrt::Array<int32_t>::New(0), nullptr)->get_Length(),
              0);
}

TEST_F(ShipFactoryTest, FleetsStayWithinTheBudget)
{
    Ref<PlayerRecord> player = PlayerRecord::New();
    player->faction = 1;
    // Below the cheapest ship: nothing, and the money stays.
    player->money = factory->minScoreValue - 1;
    EXPECT_EQ(factory->CreateFleet(player, factory->offeredTypes, 100, 600)->get_Count(), 0);
    EXPECT_EQ(player->money, factory->minScoreValue - 1);
    // Exactly one battleship's score with only battleships: one ship, then it stops.
    const int32_t battleship = ShipTable::get_Instance()->GetTypedRow(2)->Score;
    player->money = battleship;
    auto one = factory->CreateFleet(player, ListOf({3}), 100, 10000);
    ASSERT_EQ(one->get_Count(), 1);
    EXPECT_EQ(one->get_Item(0)->typeId, 3);
    EXPECT_EQ(player->money, 0);
    // Many seeds: never above the budget nor above floor(remaining / cheapest), money lowered by the spend.
    for (int32_t seed = 0; seed < 40; ++seed)
    {
        Random::set_seed(seed);
        player->money = 5000;
        const int32_t budget = 150 + seed * 37;
        auto fleet = factory->CreateFleet(player, factory->offeredTypes, 100, budget);
        int32_t spent = 0;
        for (int32_t i = 0; i < fleet->get_Count(); ++i)
        {
            spent += fleet->get_Item(i)->scoreValue;
            EXPECT_TRUE(fleet->get_Item(i)->hasExtraData);
            EXPECT_NE(fleet->get_Item(i)->extra, nullptr);
        }
        EXPECT_LE(spent, budget);
        EXPECT_LE(fleet->get_Count(), budget / factory->minScoreValue);
        EXPECT_EQ(player->money, 5000 - spent);
    }
}

TEST_F(ShipFactoryTest, CaptainsWithinTheLevelBudgetFromThePool)
{
    auto pool = scriptrt::Array<Ref<ShipExtraData>>::New(4);
    (*pool)[0] = Captain(1, 30, "Ames");
    (*pool)[1] = Captain(1, 90, "Berg");
    (*pool)[2] = Captain(2, 10, "Cole");
    (*pool)[3] = Captain(1, 20, "Dane"); // the last element is never drawn from a longer list
    state->captainPool = pool;
    for (int32_t i = 0; i < 20; ++i)
    {
        Ref<ShipExtraData> picked = ShipFactory::PickCaptain(1, 40);
        EXPECT_TRUE(picked == (*pool)[0] || picked == (*pool)[3]) << Utf8(picked->name);
        EXPECT_LE(int32_t(picked->cost), 40);
        EXPECT_NE(picked->items, nullptr);
    }
    // The pool object itself: a change through one ship shows in the pool.
    Ref<ShipExtraData> shared = ShipFactory::PickCaptain(2, 100);
    EXPECT_EQ(shared, (*pool)[2]);
    // None fits: a fresh default captain of the nation.
    Ref<ShipExtraData> fallback = ShipFactory::PickCaptain(1, 5);
    EXPECT_EQ(Utf8(fallback->name), "Reserve captain");
    EXPECT_EQ(int32_t(fallback->cost), 0);
    EXPECT_TRUE(fallback->available);
    EXPECT_EQ(int32_t(fallback->nation), 1);
    EXPECT_EQ(int32_t(ShipFactory::PickCaptainForNation(4)->cost), 50);
    EXPECT_EQ(ShipFactory::PickCaptainForNation(2), (*pool)[2]);
}

TEST_F(ShipFactoryTest, SpecialUnits)
{
    struct Case
    {
        Ref<ShipData> unit;
        int32_t kind, maxHealth, score, launches, speed, arc;
        float reveal;
        std::vector<int32_t> weapons;
        bool named;
    };
    Case cases[] = {
        {ShipFactory::CreateKind3Unit(false), 3, 50, 50, 0, 0, 0, 3000.0f, {6}, true},
        {ShipFactory::CreateKind4Unit(1, true, 3), 4, 50, 500, 0, 200, 270, 2000.0f, {11}, true},
        {ShipFactory::CreateKind4Unit(0, true, 3), 4, 0, 0, 0, 0, 0, 0.0f, {}, false},
        {ShipFactory::CreateKind5Unit(), 5, 300, 300, 1, 0, 0, 3000.0f, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.unit->kind, c.kind);
        EXPECT_TRUE(c.unit->isVisible && c.unit->hasExtraData);
        EXPECT_EQ(c.unit->maxHealth, c.maxHealth);
        EXPECT_EQ(c.unit->health, c.maxHealth);
        EXPECT_EQ(c.unit->scoreValue, c.score);
        EXPECT_EQ(c.unit->maxAircraftLaunches, c.launches);
        EXPECT_EQ(c.unit->maxSpeed, c.speed);
        EXPECT_EQ(c.unit->initialMaxSpeed, c.speed);
        EXPECT_EQ(c.unit->turningArc, c.arc);
        EXPECT_EQ(c.unit->revealRadius, c.reveal);
        EXPECT_EQ(Vec(c.unit->weaponTypes), c.weapons);
        EXPECT_EQ(c.unit->name != nullptr, c.named);
        EXPECT_EQ(c.unit->extra->items->get_Count(), 0);
        EXPECT_LT(int32_t(c.unit->extra->cost), 50);
    }
    EXPECT_EQ(cases[3].unit->aircraftTypes->get_Length(), 4);
    EXPECT_EQ((*cases[3].unit->aircraftIconPositions)[0].y, 340.0f);
    EXPECT_EQ(cases[1].unit->variant, 1);
}

TEST_F(ShipFactoryTest, PartsByKind)
{
    struct Case
    {
        int32_t kind, shipHealth, maxHealth, destruction;
    } cases[] = {{1, 900, 110, 0},  {2, 150, 20, 0},  {2, 350, 35, 0}, {3, 90, 15, 0}, {3, 900, 90, 0},
                 {4, 900, 125, 50}, {5, 900, 100, 0}, {6, 900, 30, 0}, {9, 900, 0, 0}};
    for (const Case& c : cases)
    {
        Ref<WeaponData> part = ShipFactory::CreatePartData(c.kind, c.shipHealth);
        EXPECT_EQ(part->maxHealth, c.maxHealth) << c.kind << " " << c.shipHealth;
        EXPECT_EQ(part->health, c.maxHealth);
        EXPECT_EQ(part->destructionDamage, c.destruction);
        EXPECT_EQ(part->nameCode, c.kind);
        EXPECT_EQ(part->condition, 1);
        EXPECT_EQ(part->displayName == nullptr, c.kind == 9);
    }
}

TEST_F(ShipFactoryTest, WeaponsFromTheWeaponTable)
{
    EXPECT_EQ(ShipFactory::CreateWeaponData(0), nullptr);
    Ref<WeaponData> gun = ShipFactory::CreateWeaponData(2);
    ASSERT_NE(gun, nullptr);
    Ref<WeaponRow> row = WeaponTable::get_Instance()->GetTypedRow(String::FromUTF8("Number2"));
    EXPECT_EQ(gun->GetClassInfo(), TurretWeaponData::Class());
    EXPECT_EQ(Utf8(gun->displayName), "MediumGun");
    EXPECT_EQ(gun->kind, 2);
    EXPECT_EQ(gun->condition, 1);
    EXPECT_EQ(gun->nameCode, 0);
    EXPECT_EQ(gun->health, row->Health);
    EXPECT_EQ(gun->maxHealth, row->Health);
    EXPECT_EQ(gun->damage, row->Damage);
    EXPECT_EQ(gun->range, row->Range);
    EXPECT_EQ(gun->barrels, row->Barrels);
    EXPECT_EQ(gun->firingArc, row->FiringArc);
    EXPECT_EQ(gun->shellSpeed, row->ProjectileSpeed);
    EXPECT_EQ(gun->sizeClass, row->SizeClass);
    LogRecorder log;
    EXPECT_EQ(ShipFactory::CreateWeaponData(99), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Number99"), 1u);
}

TEST_F(ShipFactoryTest, LevelsFromTheMissionTable)
{
    Ref<List<Ref<MissionRow>>> rows = MissionTable::get_Instance()->rows;
    Ref<MissionRow> first = rows->get_Item(0);
    Ref<LevelRecord> level = ShipFactory::CreateLevelRecord(first->Number, first->Mode == 1 ? 0 : 3);
    EXPECT_EQ(Utf8(level->levelKey), Utf8(first->MissionName));
    EXPECT_EQ(Utf8(level->sceneName), Utf8(first->Map));
    EXPECT_EQ(level->modeGroup, first->Mode);
    EXPECT_EQ(level->column10, first->Initiative);
    EXPECT_EQ(level->kind3Count, first->Escorts);
    EXPECT_EQ(level->extraUnitKinds->get_Length(), first->Escorts + first->Convoys);
    // Row 0 of the project's data: transports 0,0,1 destroyers 2,1,2 cruisers 1,0,0 submarines
    // 0,0,1 torpedo boats 0,3,1.
    const int32_t grid[3][12] = {{1, 1, 2}, {1, 4, 4, 4}, {7, 1, 1, 6, 4}};
    if (Utf8(first->MissionName) == "Harbour Watch")
    {
        for (int32_t g = 0; g < 3; ++g)
            for (int32_t c = 0; c < 12; ++c)
                EXPECT_EQ(level->unitGrid->at(g, c), grid[g][c]) << g << "," << c;
    }
    // Mode 3 (and any negative mode) reads the second group.
    for (int32_t mode : {2, 3, -1})
    {
        Ref<LevelRecord> versus = ShipFactory::CreateLevelRecord(first->Number, mode);
        EXPECT_TRUE(versus->modeGroup == 2 || versus->unitGrid == nullptr) << mode;
    }
    LogRecorder log;
    Ref<LevelRecord> missing = ShipFactory::CreateLevelRecord(999, 1);
    EXPECT_EQ(log.Count(kLogTypeError, "No level 999"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(Utf8(missing->sceneName), "Training");
    EXPECT_EQ(missing->levelIndex, 999);
    EXPECT_EQ(missing->unitGrid, nullptr);
}

TEST_F(ShipFactoryTest, RebuildKeepsIdentityWeaponsAndCaptain)
{
    Ref<ShipData> old = factory->CreateShipData(2, true, 1);
    old->name = String::FromUTF8("Valour");
    old->owner = 0;
    old->unitId = 5;
    old->refitted = true;
    old->rangeGrid = true;
    old->addedBySideId = 3;
    old->health = 99999;
    old->maxSpeed = 3;
    (*old->weaponTypes)[0] = 14;
    Ref<ShipData> fresh = factory->RebuildShipData(old);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Utf8(fresh->name), "Valour");
    EXPECT_EQ(fresh->extra, old->extra);
    EXPECT_EQ(Vec(fresh->weaponTypes), Vec(old->weaponTypes));
    EXPECT_EQ(fresh->health, fresh->maxHealth);
    EXPECT_EQ(fresh->maxSpeed, fresh->initialMaxSpeed);
    EXPECT_TRUE(fresh->refitted && fresh->rangeGrid);
    EXPECT_EQ(fresh->unitId, 5);
    EXPECT_EQ(fresh->addedBySideId, 3);
    // A saved weapon list longer than the type's mounts: one error naming the ship, the rest copied.
    old->weaponTypes = scriptrt::Array<int32_t>::New(9);
    LogRecorder log;
    Ref<ShipData> clipped = factory->RebuildShipData(old);
    EXPECT_EQ(log.Count(kLogTypeError, "Valour"), 1u);
    EXPECT_EQ(clipped->weaponTypes->get_Length(), 5);
    // Unknown kinds rebuild as blank data.
    Ref<ShipData> blank = ShipData::New();
    blank->health = 7;
    EXPECT_EQ(factory->RebuildShipData(blank)->health, 0);
}

// One seeded fleet per faction, one line per ship: type, name, captain, weapons, score.
std::string SeededFleetListing(Ref<ShipFactory> factory)
{
    std::string text;
    for (int32_t faction = 1; faction <= 4; ++faction)
    {
        factory->usedNames->Clear();
        Random::set_seed(99 + faction);
        Ref<PlayerRecord> player = PlayerRecord::New();
        player->faction = faction;
        player->money = 600;
        auto fleet = factory->CreateFleet(player, factory->offeredTypes, 100, 600);
        for (int32_t i = 0; i < fleet->get_Count(); ++i)
        {
            Ref<ShipData> s = fleet->get_Item(i);
            text += std::to_string(faction) + " " + std::to_string(s->typeId) + " " + Utf8(s->name) + " / " +
                    Utf8(s->extra->name) + " /";
            for (int32_t w : *s->weaponTypes)
                text += " " + std::to_string(w);
            text += " / " + std::to_string(s->scoreValue) + "|";
        }
    }
    return text;
}

constexpr const char* kListingVariable = "QUELLIN_BATTLE_FLEET_LISTING";
constexpr const char* kListingMarker = "FLEET-LISTING:";

TEST_F(ShipFactoryTest, TheSameSeedGivesTheSameFleets)
{
    UseNames(1, 2, {"Arden", "Birch", "Cairn", "Dunmore"});
    const std::string first = SeededFleetListing(factory);
    EXPECT_NE(first.find("|"), std::string::npos);
    EXPECT_EQ(SeededFleetListing(factory), first);
}

// Run again in a process of its own, the listing must not change: no draw depends on addresses,
// hashing or anything else that differs between runs.
TEST_F(ShipFactoryTest, TheSameSeedGivesTheSameFleetsInAnotherProcess)
{
    UseNames(1, 2, {"Arden", "Birch", "Cairn", "Dunmore"});
    const std::string listing = SeededFleetListing(factory);
    if (std::getenv(kListingVariable) != nullptr)
    {
        std::printf("%s%s\n", kListingMarker, listing.c_str());
        return;
    }
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    // The child runs the one test whatever shard of a sharded run this process is.
    const std::string command = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS " + std::string(kListingVariable) +
                                "=1 '" + self +
                                "' --gtest_filter=ShipFactoryTest.TheSameSeedGivesTheSameFleetsInAnotherProcess "
                                "2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(pclose(child), 0);
    const size_t at = output.find(kListingMarker);
    ASSERT_NE(at, std::string::npos) << output;
    const size_t from = at + std::string(kListingMarker).size();
    EXPECT_EQ(output.substr(from, output.find('\n', from) - from), listing);
}
} // namespace
