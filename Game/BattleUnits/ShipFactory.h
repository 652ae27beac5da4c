#pragma once
// ShipFactory: builds the records battles run on from the design-data tables: the ship data of a
// ship type, the three special units, weapon and part records, levels, captains and whole fleets
// drawn at random within a points budget. It hands out ship names so that they do not repeat until
// `usedNames` is cleared. A persistent singleton; Awake builds the types on offer and their score
// bounds.
//
//     Ref<ShipFactory> factory = ShipFactory::get_Instance();
//     Ref<ShipData> cruiser = factory->CreateShipData(2, false, 1);
//     auto fleet = factory->CreateFleet(player, factory->offeredTypes, 100, 600);   // lowers the money
//
// Every draw uses the engine's generator, so the same `Random` seed gives the same ships, names,
// weapons and captains.
#include <cstdint>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/ShipExtraData.h"
#include "Game/Records/TerritoryData.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
// The weapon types (rows of the weapon table); their names give a weapon its display name.
enum class WeaponKind : int32_t
{
    None = 0,
    LightGun = 1,
    MediumGun = 2,
    HeavyGun = 3,
    SuperHeavyGun = 4,
    DualPurposeGun = 5,
    AntiAircraftCannon = 6,
    AntiAircraftAutocannon = 7,
    SubmarineTorpedoTube = 8,
    DeckTorpedoLauncher = 9,
    DepthChargeRack = 10,
    RocketLauncher = 11,
    MineLayer = 12,
    SecondaryBattery = 13,
    CoastalMortar = 14,
    RapidFireLightGun = 15,
};
SCRIPT_ENUM(WeaponKind, "Game", None, LightGun, MediumGun, HeavyGun, SuperHeavyGun, DualPurposeGun, AntiAircraftCannon,
            AntiAircraftAutocannon, SubmarineTorpedoTube, DeckTorpedoLauncher, DepthChargeRack, RocketLauncher,
            MineLayer, SecondaryBattery, CoastalMortar, RapidFireLightGun);

class ShipFactory : public PersistentSingleton<ShipFactory>
{
    SCRIPT_CLASS(ShipFactory, PersistentSingleton<ShipFactory>);

public:
    using IntArray = Ref<scriptrt::Array<int32_t>>;
    using IntList = Ref<System::Collections::Generic::List<int32_t>>;
    using ShipList = Ref<System::Collections::Generic::List<Ref<ShipData>>>;

    static constexpr int32_t kFirstShipType = 1;
    static constexpr int32_t kLastShipType = 7;
    static constexpr int32_t kNameDraws = 9;

    Ref<System::Collections::Generic::List<Ref<System::String>>> usedNames;
    IntList offeredTypes;
    int32_t maxScoreValue;
    int32_t minScoreValue;
    // The campaign computer's purchase budgets: the most one fleet may cost, and the least worth
    // buying at all.
    int32_t fleetBudgetCap;
    int32_t minPurchaseBudget;

    void ctor();
    void Awake();

    // The types on offer: 1; unless `flag2`: 4, 6, 7 and (with `offersType5`) 5; then 3 and 2.
    static IntList BuildOfferedTypes(bool flag2, bool offersType5);

    // A ship of the ship table, ids 1-7; another id logs one error and gives null.
    Ref<ShipData> CreateShipData(int32_t typeId, bool randomizeWeapons, int32_t nation);
    ShipList CreateFleet(Ref<PlayerRecord> player, IntList typeIds, int32_t captainBudget, int32_t maxPoints);

    static Ref<ShipExtraData> PickCaptain(int32_t nation, int32_t levelBudget);
    static Ref<ShipExtraData> PickCaptainForNation(int32_t nation);

    static Ref<ShipData> CreateKind3Unit(bool randomizeWeapons);
    static Ref<ShipData> CreateKind4Unit(int32_t variant, bool randomizeWeapons, int32_t nation);
    static Ref<ShipData> CreateKind5Unit();

    static IntArray RandomizeWeapons(Ref<ShipData> ship, IntArray mountClasses, IntArray mountAngles);
    static Ref<WeaponData> CreatePartData(int32_t partKind, int32_t shipMaxHealth);
    // Null for type 0 and for a type without a weapon-table row (the table logs the missing key).
    static Ref<WeaponData> CreateWeaponData(int32_t weaponType);
    // Null for a type without an aircraft-table row (the table logs the missing key).
    static Ref<AircraftData> CreateAircraftData(int32_t aircraftType);
    static Ref<LevelRecord> CreateLevelRecord(int32_t levelIndex, int32_t mode);
    // A new record of territory `territoryId` of campaign map `mapIndex`, from the map's table (the
    // text resource "campaign/map<index>", read once per map), its side that of the map. A map
    // without a table, or an id without a row, logs an error and gives the converted-save form
    // with that id and no neighbours.
    Ref<TerritoryData> CreateTerritoryData(int32_t territoryId, int32_t mapIndex);
    // A new captain of `faction` at `level` (its list empty), named from the captain pool.
    static Ref<ShipExtraData> NewCampaignCaptain(int32_t faction, int32_t level);
    // The campaign table texts read so far, by map index (null: not read yet).
    Ref<scriptrt::Array<Ref<System::String>>> territoryTables;
    Ref<ShipData> RebuildShipData(Ref<ShipData> old);
    static IntArray FillWithOnes(IntArray values);

    // Whether the achievement `id` is unlocked; false while the definitions are not loaded.
    static bool IsUnlocked(int32_t id);

private:
    Ref<System::String> DrawName(int32_t nation, int32_t typeId);
};
} // namespace Game
