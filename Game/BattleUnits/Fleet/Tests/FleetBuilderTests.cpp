// The fleet builder over a small fleet-building scene: buying within the budget and the slot it
// lands in, removing with its refunds, the refit mode on the battle's own ships, the weapons a
// mount class takes, captain choice and training (clamp, refusals, the captain's own list, the
// take-back when the view is left unconfirmed), the type locks, the limits of mode 1 and names
// that are not numbers.
#include <gtest/gtest.h>

#include "Game/BattleUnits/Fleet/Tests/FleetFixture.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Object.h"
#include "ScriptUI/Controls/Toggle.h"

namespace FleetTest
{
using Game::FleetBuilder;
using Game::ShipData;
using Game::ShipExtraData;
using Game::WeaponData;
using QuellinEngine::GameObject;
template<class T>
using List = System::Collections::Generic::List<T>;

class FleetBuilderTest : public FleetScene
{
protected:
    // A captain of the builder's nation at `level` with the power-up kinds `items`.
    static Ref<ShipExtraData> Captain(int32_t level, std::vector<int32_t> items, int32_t nation = 1)
    {
        Ref<ShipExtraData> captain = ShipExtraData::New();
        captain->name = System::String::FromUTF8("Captain " + std::to_string(level));
        captain->cost = level;
        captain->nation = Game::Faction(nation);
        captain->available = true;
        captain->items = List<int32_t>::New();
        for (int32_t kind : items)
            captain->items->Add(kind);
        return captain;
    }
    static std::vector<int32_t> Items(const Ref<List<int32_t>>& list) // scriptrt-lint: allow (plain ints)
    {
        std::vector<int32_t> items;
        for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
            items.push_back(list->get_Item(i));
        return items;
    }
    static int32_t Price(int32_t kind) { return (*Game::AppBootstrap::get_Instance()->tableB)[kind]; }
    // A builder begun in mode 0 with `points`, with one ship of `type` bought and selected.
    void BeginWithShip(int32_t points, int32_t type)
    {
        MakeBuilder()->Begin(points, 1, FleetBuilder::kSetupMode);
        builder->AddShip(CatalogIndex(type));
        ASSERT_EQ(builder->selectedSlot, 0);
    }
    static Ref<GameObject> Button(const char* name) { return Named(name, nullptr); }
};

TEST_F(FleetBuilderTest, BuysWithinTheBudgetAndRefusesBeyondIt)
{
    const int32_t destroyer = Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1)->scoreValue;
    struct Case
    {
        int32_t points;
        bool bought;
        int32_t pointsAfter;
    };
    for (const Case& c :
         {Case{destroyer, true, 0}, Case{destroyer + 7, true, 7}, Case{destroyer - 1, false, destroyer - 1}})
    {
        SCOPED_TRACE(c.points);
        MakeBuilder()->Begin(c.points, 1, FleetBuilder::kSetupMode);
        TakePopups();
        builder->AddShip(CatalogIndex(1));
        EXPECT_EQ(builder->points, c.pointsAfter);
        EXPECT_EQ(builder->FilledSlotCount(), c.bought ? 1 : 0);
        EXPECT_EQ(panel->pointsText->get_text()->ToUTF8(), std::to_string(c.pointsAfter));
        std::vector<std::string> popups = TakePopups();
        if (c.bought)
        {
            EXPECT_TRUE(popups.empty());
            EXPECT_TRUE((*builder->slotModels)[0] != nullptr);
            EXPECT_EQ((*builder->slotModels)[0]->get_name()->ToUTF8(), "0");
        }
        else
            EXPECT_EQ(popups, std::vector<std::string>{"fleet_not_enough_points"});
        builder->Hide();
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderTest, AShipBoughtEndsSelectedWhereverItLands)
{
    // Slots 0-2 filled, then `freed` emptied: the next ship lands there and is the selected one.
    for (int32_t freed : {0, 1, 2})
        for (int32_t type : {1, 2, 3})
        {
            SCOPED_TRACE(std::to_string(freed) + "/" + std::to_string(type));
            MakeBuilder()->Begin(5000, 1, FleetBuilder::kSetupMode);
            for (int32_t i = 0; i < 3; ++i)
                builder->AddShip(CatalogIndex(1));
            builder->SelectFleetSlot(freed == 2 ? 0 : 2); // some other slot selected first
            builder->SelectFleetSlot(freed);
            builder->RemoveSelectedShip();
            builder->AddShip(CatalogIndex(type));
            EXPECT_EQ(builder->selectedSlot, freed);
            EXPECT_EQ((*builder->slots)[freed]->typeId, type);
            EXPECT_TRUE(panel->slotInfo->get_gameObject()->get_activeSelf());
            builder->Hide();
            QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
        }
}

TEST_F(FleetBuilderTest, RemovingRefundsTheShipAndItsCaptain)
{
    Ref<ShipExtraData> veteran = Captain(20, {});
    state->captainPool = scriptrt::Array<Ref<ShipExtraData>>::New(1);
    (*state->captainPool)[0] = veteran;
    struct Case
    {
        bool withVeteran;
        int32_t captainRefund;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 20}})
    {
        SCOPED_TRACE(c.withVeteran);
        BeginWithShip(1000, 2);
        const int32_t score = (*builder->slots)[0]->scoreValue;
        builder->OpenDetails();
        if (c.withVeteran)
        {
            // Sorted by level: the no-captain entry, the factory's captain is not offered, the veteran.
            builder->AssignCaptain(builder->captainChoices->get_Length() - 1);
            ASSERT_TRUE((*builder->slots)[0]->extra.object() == veteran.object());
        }
        builder->Close();
        builder->SelectFleetSlot(0);
        const int32_t points = builder->points, captainPoints = builder->captainPoints;
        builder->RemoveSelectedShip();
        EXPECT_EQ(builder->points, points + score);
        EXPECT_EQ(builder->captainPoints, captainPoints + c.captainRefund);
        EXPECT_EQ(builder->selectedSlot, -1);
        EXPECT_TRUE((*builder->slots)[0] == nullptr);
        EXPECT_TRUE(panel->slotCards->get_Item(0) == nullptr);
        builder->Hide();
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderTest, CaptainsOfferedSortedAndPaidFromTheCaptainPoints)
{
    Ref<ShipExtraData> cheap = Captain(0, {}), dear = Captain(400, {}), mid = Captain(30, {});
    Ref<ShipExtraData> foreign = Captain(5, {}, 2), taken = Captain(10, {});
    state->captainPool = scriptrt::Array<Ref<ShipExtraData>>::New(5);
    (*state->captainPool)[0] = dear;
    (*state->captainPool)[1] = cheap;
    (*state->captainPool)[2] = mid;
    (*state->captainPool)[3] = foreign;
    (*state->captainPool)[4] = taken;
    state->fleetDivisor = 10;
    MakeBuilder()->Begin(1000, 1, FleetBuilder::kSetupMode); // 100 captain points
    builder->AddShip(CatalogIndex(1));
    (*builder->slots)[0]->extra = taken; // another slot's captain is not offered
    builder->AddShip(CatalogIndex(1));
    builder->OpenDetails();
    ASSERT_EQ(builder->captainChoices->get_Length(), 4);
    EXPECT_EQ(int32_t((*builder->captainChoices)[0]->cost), 0); // the no-captain entry leads level 0
    EXPECT_TRUE((*builder->captainChoices)[1].object() == cheap.object());
    EXPECT_TRUE((*builder->captainChoices)[2].object() == mid.object());
    EXPECT_TRUE((*builder->captainChoices)[3].object() == dear.object());

    builder->AssignCaptain(3); // 400 > 100 + 0
    EXPECT_EQ(TakePopups(), std::vector<std::string>{"fleet_not_enough_captain_points"});
    builder->AssignCaptain(2);
    EXPECT_EQ(builder->captainPoints, 70);
    EXPECT_TRUE(panel->captainToggles->get_Item(2)->get_isOn());
    builder->AssignCaptain(1); // back to level 0: the 30 return
    EXPECT_EQ(builder->captainPoints, 100);
    EXPECT_EQ(panel->captainPointsText->get_text()->ToUTF8(), "100");
}

TEST_F(FleetBuilderTest, RefitModeWorksOnTheBattlesOwnShipsWithoutTheCatalog)
{
    Game::FleetEditing::S().battleSide = Ref<Game::IFleetBuilderSide>(side);
    Ref<ShipData> cruiser = Game::ShipFactory::get_Instance()->CreateShipData(2, false, 1);
    side->ships->Add(Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1));
    side->ships->Add(cruiser);
    MakeBuilder()->Begin(500, 1, FleetBuilder::kRefitMode);
    builder->LoadExistingFleet();
    EXPECT_FALSE(panel->cardPanel->get_activeSelf());
    EXPECT_EQ(panel->shipCards->get_Count(), 0);
    EXPECT_FALSE(panel->pointsPanel->get_activeSelf());
    builder->AddShip(0);
    EXPECT_EQ(builder->FilledSlotCount(), 2);
    EXPECT_EQ(builder->points, 500);
    ASSERT_TRUE((*builder->slots)[1].object() == cruiser.object());

    EXPECT_EQ(builder->selectedSlot, 1); // the last ship loaded
    builder->SelectFleetSlot(0);
    builder->SelectFleetSlot(1);
    EXPECT_FALSE(panel->sellButton->get_gameObject()->get_activeSelf());
    builder->OpenDetails();
    EXPECT_FALSE(panel->cardPanel->get_activeSelf());
    SetUnlocked(801, true);  // the last fitting weapon is the rapid-fire gun
    builder->SelectMount(0); // class 2: size classes 0-2
    const int32_t last = builder->fittingWeapons->get_Count() - 1;
    const int32_t kind = builder->fittingWeapons->get_Item(last)->kind;
    builder->AssignWeapon(last);
    EXPECT_EQ((*cruiser->weaponTypes)[0], kind);
    EXPECT_TRUE(cruiser->refitted);
    EXPECT_EQ(builder->points, 500); // a weapon change costs nothing
    builder->Close();
    EXPECT_FALSE(panel->cardPanel->get_activeSelf()); // stays hidden in mode 2
}

TEST_F(FleetBuilderTest, AMountClassListsTheWeaponsThatFitIt)
{
    MakeBuilder();
    struct Case
    {
        int32_t mountClass;
        bool (*fits)(const Ref<WeaponData>&);
    };
    const Case cases[] = {
        {5, [](const Ref<WeaponData>& w) { return w->kind == 8 || w->kind == 5; }},
        {4, [](const Ref<WeaponData>& w) { return w->sizeClass == 4; }},
        {3, [](const Ref<WeaponData>& w) { return w->kind == 7; }},
        {2, [](const Ref<WeaponData>& w) { return w->sizeClass <= 2; }},
        {0, [](const Ref<WeaponData>& w) { return w->sizeClass == 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mountClass);
        Ref<List<Ref<WeaponData>>> fitting = FleetBuilder::FittingWeapons(builder->weaponCatalog, c.mountClass);
        std::vector<int32_t> expected, got;
        for (int32_t i = 0; i < builder->weaponCatalog->get_Length(); ++i)
            if (c.fits((*builder->weaponCatalog)[i]))
                expected.push_back((*builder->weaponCatalog)[i]->kind);
        for (int32_t i = 0; i < fitting->get_Count(); ++i)
            got.push_back(fitting->get_Item(i)->kind);
        EXPECT_EQ(got, expected);
        if (c.mountClass == 5)
        {
            EXPECT_EQ(got, (std::vector<int32_t>{5, 8}));
        }
    }
}

TEST_F(FleetBuilderTest, TrainingLevelIsClampedByThePoints)
{
    state->trainingDivisor = 2;
    struct Case
    {
        int32_t points, asked, level, cost;
    };
    for (const Case& c : {Case{150, 500, 100, 50}, Case{30, 500, 60, 30}, Case{30, 41, 41, 20}, Case{30, -5, 0, 0}})
    {
        SCOPED_TRACE(std::to_string(c.points) + "/" + std::to_string(c.asked));
        MakeBuilder()->Begin(c.points, 1, FleetBuilder::kSetupMode);
        builder->trainingLevel = c.asked;
        builder->ChangeTrainingLevel();
        EXPECT_EQ(builder->trainingLevel, c.level);
        EXPECT_EQ(builder->trainingLevelCost, c.cost);
        EXPECT_EQ(panel->trainingLevelText->get_text()->ToUTF8(), std::to_string(c.level) + " %");
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderTest, TrainingWorksOnTheCaptainsOwnListAndConfirmGivesAFreshCopy)
{
    state->trainingDivisor = 2;
    BeginWithShip(1000, 1);
    Ref<ShipExtraData> captain = Captain(40, {1, 3});
    (*builder->slots)[0]->extra = captain;
    Ref<List<int32_t>> own = captain->items;
    const int32_t before = builder->points;
    builder->OpenTraining();
    EXPECT_EQ(builder->points, before + 20 + Price(1) + Price(3)); // refunded while the view is open
    EXPECT_TRUE(builder->trainingPowerUps.object() == own.object());
    EXPECT_TRUE(panel->trainingPanel->get_activeSelf());
    EXPECT_FALSE(panel->trainingHiddenObject->get_activeSelf());

    builder->ToggleTrainingPowerUp(Button("3"));
    builder->ToggleTrainingPowerUp(Button("2"));
    EXPECT_EQ(Items(own), (std::vector<int32_t>{1, 2}));
    builder->SetTrainingLevel(70);
    builder->ConfirmTraining();
    EXPECT_EQ(int32_t(captain->cost), 70);
    EXPECT_EQ(Items(captain->items), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(captain->items.object() == own.object());
    EXPECT_TRUE(Items(own).empty());
    EXPECT_EQ(builder->points, before + 20 + Price(1) + Price(3) - 35 - Price(1) - Price(2));
    EXPECT_FALSE(panel->trainingPanel->get_activeSelf());
}

TEST_F(FleetBuilderTest, APowerUpDearerThanThePointsIsRefused)
{
    const int32_t destroyer = Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1)->scoreValue;
    BeginWithShip(destroyer, 1); // 0 points left
    (*builder->slots)[0]->extra = Captain(0, {2});
    builder->OpenTraining();
    ASSERT_EQ(builder->points, Price(2)); // the ticked kind's refund is all there is
    ASSERT_GT(Price(6), Price(2));
    TakePopups();
    builder->ToggleTrainingPowerUp(Button("6"));
    EXPECT_EQ(TakePopups(), std::vector<std::string>{"fleet_not_enough_captain_points"});
    EXPECT_EQ(Items(builder->trainingPowerUps), std::vector<int32_t>{2});
    EXPECT_EQ(builder->trainingPowerUpCost, Price(2));
    // Unticking kind 2 would not pay for it either: the price is held against the points alone.
    builder->ToggleTrainingPowerUp(Button("2"));
    builder->ToggleTrainingPowerUp(Button("6"));
    EXPECT_TRUE(Items(builder->trainingPowerUps).empty());
    builder->ToggleTrainingPowerUp(Button("1")); // one the points cover
    EXPECT_EQ(Items(builder->trainingPowerUps), std::vector<int32_t>{1});
    EXPECT_EQ(panel->trainingCostText->get_text()->ToUTF8(), std::to_string(Price(1)));
}

TEST_F(FleetBuilderTest, LeavingTrainingUnconfirmedTakesTheRefundBack)
{
    state->trainingDivisor = 2;
    struct Case
    {
        const char* how;
        void (*leave)(FleetBuilder*);
    };
    const Case cases[] = {
        {"close", [](FleetBuilder* b) { b->Close(); }},
        {"hide", [](FleetBuilder* b) { b->Hide(); }},
        {"another slot", [](FleetBuilder* b) { b->SelectFleetSlot(1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        MakeBuilder()->Begin(2000, 1, FleetBuilder::kSetupMode);
        builder->AddShip(CatalogIndex(1));
        builder->AddShip(CatalogIndex(1));
        builder->SelectFleetSlot(0);
        Ref<ShipExtraData> captain = Captain(40, {2});
        (*builder->slots)[0]->extra = captain;
        if (std::string(c.how) == "close")
            builder->OpenDetails();
        const int32_t before = builder->points;
        builder->OpenTraining();
        builder->ToggleTrainingPowerUp(Button("2"));
        builder->ToggleTrainingPowerUp(Button("4"));
        c.leave(builder.get());
        EXPECT_EQ(builder->points, before);
        EXPECT_EQ(Items(captain->items), std::vector<int32_t>{2});
        EXPECT_EQ(int32_t(captain->cost), 40);
        EXPECT_FALSE(panel->trainingPanel->get_activeSelf());
        builder->Hide();
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderTest, LockedTypesShowTheirLockAndRefuse)
{
    MakeBuilder()->Begin(5000, 1, FleetBuilder::kSetupMode);
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t achievement;
        bool (FleetBuilder::*check)(int32_t);
    };
    const Case cases[] = {
        {"ship", 4, 702, &FleetBuilder::IsShipTypeUnlocked},
        {"ship", 5, 701, &FleetBuilder::IsShipTypeUnlocked},
        {"ship", 6, 700, &FleetBuilder::IsShipTypeUnlocked},
        {"weapon", 3, 800, &FleetBuilder::IsWeaponTypeUnlocked},
        {"weapon", 15, 801, &FleetBuilder::IsWeaponTypeUnlocked},
        {"aircraft", 4, 802, &FleetBuilder::IsAircraftTypeUnlocked},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.type));
        SetUnlocked(c.achievement, false);
        TakePopups();
        EXPECT_FALSE((builder.get()->*c.check)(c.type));
        std::vector<std::string> popups = TakePopups();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].rfind("Unlock it with the achievement: ", 0), 0u) << popups[0];
        SetUnlocked(c.achievement, true);
        EXPECT_TRUE((builder.get()->*c.check)(c.type));
        EXPECT_TRUE(TakePopups().empty());
    }
    for (int32_t open : {1, 2, 3, 7})
        EXPECT_TRUE(builder->IsShipTypeUnlocked(open));
    SetUnlocked(702, false);
    builder->AddShip(CatalogIndex(4));
    EXPECT_EQ(builder->FilledSlotCount(), 0);
}

TEST_F(FleetBuilderTest, FullFleetAndTheReinforcementLimits)
{
    Game::FleetEditing::S().battleSide = Ref<Game::IFleetBuilderSide>(side);
    struct Case
    {
        int32_t mode, inBattle, added, maxShips, cap, buys;
        const char* refusal;
    };
    const Case cases[] = {
        {0, 0, 0, 24, 6, 10, "fleet_full"},             // ten slots
        {1, 20, 0, 24, 6, 4, "fleet_full"},             // the side's ships count against the most per player
        {1, 0, 4, 24, 6, 2, "fleet_reinforcement_cap"}, // ships bought before count against the cap
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode * 100 + c.inBattle + c.added);
        side->ships->Clear();
        for (int32_t i = 0; i < c.inBattle; ++i)
            side->ships->Add(Game::ShipFactory::get_Instance()->CreateShipData(1, false, 1));
        side->added = c.added;
        state->maxShipsPerTerritory = c.maxShips;
        state->reinforcementCap = c.cap;
        Messages().clear();
        MakeBuilder()->Begin(100000, 1, c.mode);
        TakePopups();
        for (int32_t i = 0; i < c.buys + 1; ++i)
            builder->AddShip(CatalogIndex(1));
        EXPECT_EQ(builder->FilledSlotCount(), c.buys);
        std::vector<std::string> shown = c.mode == 0 ? TakePopups() : Messages();
        EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
        builder->Hide();
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

TEST_F(FleetBuilderTest, NamesThatAreNotNumbersAreLoggedAndIgnored)
{
    BeginWithShip(1000, 1);
    (*builder->slots)[0]->extra = Captain(0, {});
    builder->OpenTraining();
    for (const char* name : {"Slot", "", "1x", "-"})
    {
        SCOPED_TRACE(name);
        const size_t errors = log.Count(kLogTypeError, "");
        builder->SelectSlotObject(Button(name));
        builder->ToggleTrainingPowerUp(Button(name));
        EXPECT_EQ(log.Count(kLogTypeError, "") - errors, 2u);
        EXPECT_EQ(builder->selectedSlot, 0);
        EXPECT_TRUE(Items(builder->trainingPowerUps).empty());
    }
    EXPECT_EQ(log.Count(kLogTypeError, "slot whose name is not a slot number: Slot"), 1u);
}

TEST_F(FleetBuilderTest, TheOverviewAndDetailsStates)
{
    BeginWithShip(1000, 3);
    EXPECT_EQ(builder->state, FleetBuilder::kOverview);
    EXPECT_TRUE(builder->builderRoot->get_activeSelf());
    builder->OpenDetails();
    EXPECT_EQ(builder->state, FleetBuilder::kDetails);
    const int32_t mounts = (*builder->slots)[0]->weaponTypes->get_Length();
    EXPECT_EQ(panel->mountIcons->get_Count(), mounts);
    EXPECT_FALSE(panel->slotInfo->get_gameObject()->get_activeSelf());
    // A tap on a slot in the details goes back to the overview with nothing selected.
    builder->SelectFleetSlot(0);
    EXPECT_EQ(builder->state, FleetBuilder::kOverview);
    EXPECT_EQ(builder->selectedSlot, -1);
    EXPECT_EQ(panel->mountIcons->get_Count(), 0);
    EXPECT_TRUE(panel->cardPanel->get_activeSelf());
    // Tapping the selected slot again deselects it.
    builder->SelectFleetSlot(0);
    builder->SelectFleetSlot(0);
    EXPECT_EQ(builder->selectedSlot, -1);
    builder->Close();
    EXPECT_EQ(builder->state, FleetBuilder::kClosed);
    EXPECT_EQ(builder->FilledSlotCount(), 0);
    EXPECT_FALSE(panel->pointsPanel->get_activeSelf());
}
} // namespace FleetTest

namespace FleetTest
{
TEST_F(FleetBuilderTest, ATapSelectsOnlyASlotModel)
{
    MakeBuilder()->Begin(2000, 1, FleetBuilder::kSetupMode);
    builder->AddShip(CatalogIndex(1));
    builder->AddShip(CatalogIndex(1));
    ASSERT_EQ(builder->selectedSlot, 1);
    struct Case
    {
        const char* what;
        Ref<GameObject> picked;
        int32_t selected;
    };
    const Case cases[] = {
        {"an untagged object", Named("0", nullptr), 1},
        {"nothing", nullptr, 1},
        {"the model of slot 0", (*builder->slotModels)[0], 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<TouchControls::Gesture> tap = TouchControls::Gesture::New();
        tap->pickedObject = c.picked;
        builder->OnTap(tap);
        EXPECT_EQ(builder->selectedSlot, c.selected);
    }
}
} // namespace FleetTest

namespace FleetTest
{
TEST_F(FleetBuilderTest, AnIndexOutsideItsListWarnsAndChangesNothing)
{
    BeginWithShip(1000, 2);
    builder->OpenDetails();
    builder->SelectMount(0);
    Ref<ShipData> ship = (*builder->slots)[0];
    const int32_t points = builder->points, captainPoints = builder->captainPoints, weapon = (*ship->weaponTypes)[0];
    struct Case
    {
        const char* what;
        void (*act)(FleetBuilder*);
    };
    const Case cases[] = {
        {"ship card", [](FleetBuilder* b) { b->AddShip(b->shipCatalog->get_Length()); }},
        {"ship card -1", [](FleetBuilder* b) { b->AddShip(-1); }},
        {"weapon card", [](FleetBuilder* b) { b->AssignWeapon(b->fittingWeapons->get_Count()); }},
        {"captain", [](FleetBuilder* b) { b->AssignCaptain(b->captainChoices->get_Length()); }},
        {"aircraft card", [](FleetBuilder* b) { b->AssignAircraft(5); }},
        {"mount", [](FleetBuilder* b) { b->SelectMount(99); }},
        {"slot", [](FleetBuilder* b) { b->SelectFleetSlot(10); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t warnings = log.Count(kLogTypeWarning, "");
        c.act(builder.get());
        EXPECT_EQ(log.Count(kLogTypeWarning, "") - warnings, 1u);
        EXPECT_EQ(builder->points, points);
        EXPECT_EQ(builder->captainPoints, captainPoints);
        EXPECT_EQ((*ship->weaponTypes)[0], weapon);
        EXPECT_EQ(builder->FilledSlotCount(), 1);
        EXPECT_EQ(builder->state, FleetBuilder::kDetails);
    }
}
} // namespace FleetTest

#include <algorithm>
#include <cmath>

#include "Game/Cameras/CameraController.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Transform.h"

namespace FleetTest
{
// Where a point of the world is in the camera's view: x and y from -1 to 1 across the view (a
// 50-degree field at 16:9, the campaign map's camera), z its depth in front of the camera.
QuellinEngine::Vector3 InView(const Ref<QuellinEngine::Transform>& eye, QuellinEngine::Vector3 world)
{
    const QuellinEngine::Vector3 p = eye->InverseTransformPoint(world);
    const float half = std::tan(25.0f * 3.14159265f / 180.0f);
    return QuellinEngine::Vector3{p.x / (p.z * half * 16.0f / 9.0f), p.y / (p.z * half), p.z};
}

// The scene's camera rig: root, pivot and camera, as the builder finds it.
class FleetBuilderCameraTest : public FleetBuilderTest
{
protected:
    void SetUp() override
    {
        FleetBuilderTest::SetUp();
        Ref<GameObject> rig = Named("CameraRig", nullptr);
        rig->SetActive(false);
        camera = rig->AddComponent<Game::CameraController>();
        camera->rigRoot = rig->get_transform();
        // The flights are kept within these; in the preset view x runs from 0 only.
        camera->freeBoundsX = camera->freeBoundsZ = camera->lockedBoundsX = camera->lockedBoundsZ = 5000.0f;
        Ref<GameObject> pivot = Named("Pivot", rig);
        Named("Camera", pivot);
        rig->SetActive(true);
    }
    void TearDown() override
    {
        camera = nullptr;
        FleetBuilderTest::TearDown();
    }
    static inline Ref<Game::CameraController> camera;
    // A hull under every ship model and the campaign map's camera: far above the map (its home
    // distance 1150), looking down at 62 degrees.
    void UseTheMapsCamera()
    {
        for (int32_t type = 1; type <= 7; ++type)
        {
            Ref<GameObject> hull = GameObject::CreatePrimitive(QuellinEngine::PrimitiveType::Cube);
            hull->get_transform()->SetParent((*models->shipPrefabs)[type]->get_transform(), false);
            hull->get_transform()->set_localScale(QuellinEngine::Vector3{12, 10, 90});
        }
        camera->cameraTransform->set_localPosition(QuellinEngine::Vector3{0, 0, -1150});
        camera->savedCameraLocalPosition = camera->cameraTransform->get_localPosition();
        camera->pivotTransform->set_localEulerAngles(QuellinEngine::Vector3{62, 0, 0});
    }
    // The campaign map's bounds: x within 660, z within 440 (from 0 up on x in the preset view).
    void UseTheMapsBounds()
    {
        camera->freeBoundsX = camera->lockedBoundsX = 660.0f;
        camera->freeBoundsZ = camera->lockedBoundsZ = 440.0f;
    }
    // Every corner of the slot's hull lies in front of the camera and within its view, and the
    // hull spans a fair part of the view's height.
    void ExpectHullInView(int32_t slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        Ref<scriptrt::Array<Ref<QuellinEngine::MeshRenderer>>> renderers =
            (*builder->slotModels)[slot]->GetComponentsInChildren<QuellinEngine::MeshRenderer>(false);
        ASSERT_EQ(renderers->get_Length(), 1);
        Ref<QuellinEngine::Transform> hull = (*renderers)[0]->get_transform();
        float low = 2, high = -2;
        for (int corner = 0; corner < 8; ++corner)
        {
            const QuellinEngine::Vector3 local{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                               corner & 4 ? 0.5f : -0.5f};
            const QuellinEngine::Vector3 seen = InView(camera->cameraTransform, hull->TransformPoint(local));
            EXPECT_GT(seen.z, 0.0f) << "corner " << corner << " behind the camera";
            EXPECT_LE(std::fabs(seen.x), 1.0f) << "corner " << corner << " beside the view";
            EXPECT_LE(std::fabs(seen.y), 1.0f) << "corner " << corner << " above or below the view";
            low = std::min(low, seen.y);
            high = std::max(high, seen.y);
        }
        EXPECT_GT(high - low, 0.3f) << "the hull spans a fair part of the view's height";
    }
};

TEST_F(FleetBuilderCameraTest, TheCameraStandsAtTheFirstSlotAndMovesToTheSelectedShip)
{
    MakeBuilder()->get_transform()->set_position(QuellinEngine::Vector3{1000, 0, 0});
    (*builder->slotPositions)[0]->set_position(QuellinEngine::Vector3{30, 0, -40});
    builder->Begin(2000, 1, FleetBuilder::kSetupMode);
    EXPECT_FLOAT_EQ(camera->rigRoot->get_position().x, 30.0f);
    EXPECT_FLOAT_EQ(camera->rigRoot->get_position().z, -40.0f);
    EXPECT_FLOAT_EQ(camera->cameraTransform->get_localPosition().z, -250.0f);
    EXPECT_EQ(camera->mode, 5);

    builder->AddShip(CatalogIndex(1));
    builder->AddShip(CatalogIndex(1));
    const QuellinEngine::Vector3 second = (*builder->slotModels)[1]->get_transform()->get_position();
    Run(5.0); // the flight to the selected ship
    EXPECT_NEAR(camera->rigRoot->get_position().x, second.x, 0.5f);
    EXPECT_NEAR(camera->rigRoot->get_position().z, second.z, 0.5f);

    builder->OpenDetails();
    camera->SetMode(2);
    builder->Close(); // back to the preset view
    EXPECT_EQ(camera->mode, 5);
}

// The campaign map opens the builder for its shipyard (mode 1) under its own camera. The
// builder brings the camera down to the slots and only turns it to the preset view: once
// every move has ended each bought ship's hull lies whole in the camera's view and fills a fair
// part of it. (The preset view once flew the camera back to the map's distance, where the ships
// were specks among the territories.)
TEST_F(FleetBuilderCameraTest, TheShipyardsCameraComesDownToTheBoughtShipsAndStaysThere)
{
    UseTheMapsCamera();
    MakeBuilder()->Begin(5000, 1, FleetBuilder::kReinforcementMode);
    TakePopups();
    builder->AddShip(CatalogIndex(1));
    builder->AddShip(CatalogIndex(2));
    Run(5.0); // the rig's turn and the flight to the selected ship
    EXPECT_EQ(camera->mode, 5);
    EXPECT_FLOAT_EQ(camera->cameraTransform->get_localPosition().z, FleetBuilder::kCameraDepth);
    for (int32_t slot : {0, 1})
        ExpectHullInView(slot);
    builder->Hide();
}

// The map keeps the preset view's x from 0 up while the slots run from 0 toward negative x, so
// the camera once stopped at the first slot and lost the ships from the fourth on. Under the
// map's bounds every slot is reached, down the row and back up it, in the shipyard's buying, the
// fleet manager's refit and the menus' set-up; once the builder is hidden the map's bounds hold
// again.
TEST_F(FleetBuilderCameraTest, TheCameraReachesEverySlotUnderTheMapsBoundsAndGivesThemBack)
{
    UseTheMapsCamera();
    UseTheMapsBounds();
    state->maxShipsPerTerritory = 24;
    state->reinforcementCap = 10;
    constexpr int32_t kShips = 6;
    for (int32_t mode : {FleetBuilder::kReinforcementMode, FleetBuilder::kRefitMode, FleetBuilder::kSetupMode})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        MakeBuilder()->Begin(100000, 1, mode);
        TakePopups();
        if (mode == FleetBuilder::kRefitMode)
        {
            Ref<List<Ref<ShipData>>> fleet = List<Ref<ShipData>>::New();
            for (int32_t i = 0; i < kShips; ++i)
                fleet->Add(Game::ShipFactory::get_Instance()->CreateShipData(1 + i % 3, false, 1));
            builder->LoadFleet(fleet);
        }
        else
            for (int32_t i = 0; i < kShips; ++i)
            {
                builder->AddShip(CatalogIndex(1 + i % 3)); // each bought ship ends selected
                Run(5.0);
                ExpectHullInView(i);
            }
        ASSERT_EQ(builder->FilledSlotCount(), kShips);
        for (int32_t slot : {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0})
        {
            builder->SelectFleetSlot(slot);
            ASSERT_EQ(builder->selectedSlot, slot);
            Run(5.0);
            ExpectHullInView(slot);
        }
        builder->Hide();
        struct Case
        {
            int32_t mode;
            QuellinEngine::Vector3 in, out;
        };
        for (const Case& c : {Case{5, {-300, 0, 0}, {0, 0, 0}}, Case{5, {700, 0, -500}, {660, 0, -440}},
                              Case{0, {-800, 0, 0}, {-726, 0, 0}}})
        {
            camera->mode = c.mode;
            const QuellinEngine::Vector3 clamped = camera->ClampToBounds(c.in);
            EXPECT_NEAR(clamped.x, c.out.x, 1e-3f) << "after the builder, mode " << c.mode;
            EXPECT_NEAR(clamped.z, c.out.z, 1e-3f) << "after the builder, mode " << c.mode;
        }
        QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    }
}

// Done while the camera still flies to the selected ship: the map puts its camera back where it
// stood (RestoreMapView: SetView, then the map's mode), and the flight no longer carries it off to
// the slot afterwards.
TEST_F(FleetBuilderCameraTest, LeavingDuringAFlightToAShipPutsTheMapsCameraBackWhereItStood)
{
    UseTheMapsBounds();
    state->maxShipsPerTerritory = 24;
    state->reinforcementCap = 10;
    MakeBuilder()->Begin(100000, 1, FleetBuilder::kReinforcementMode);
    for (int32_t i = 0; i < 6; ++i)
        builder->AddShip(CatalogIndex(1));
    Run(0.1); // under way to the sixth slot
    camera->SetView(QuellinEngine::Vector3{300, 0, 200}, -1150);
    camera->SetMode(0);
    builder->Hide();
    Run(5.0);
    EXPECT_NEAR(camera->rigRoot->get_position().x, 300.0f, 1e-3f);
    EXPECT_NEAR(camera->rigRoot->get_position().z, 200.0f, 1e-3f);
}

// A builder that goes without being hidden (its scene is left, its opener destroys it) gives the
// map its bounds back all the same.
TEST_F(FleetBuilderCameraTest, ABuilderDestroyedOpenGivesTheMapItsBoundsBack)
{
    UseTheMapsBounds();
    MakeBuilder()->Begin(5000, 1, FleetBuilder::kReinforcementMode);
    camera->mode = 5;
    EXPECT_LT(camera->ClampToBounds(QuellinEngine::Vector3{-300, 0, 0}).x, -299.0f);
    QuellinEngine::Object::DestroyImmediate(builder->get_gameObject());
    builder = nullptr;
    EXPECT_FLOAT_EQ(camera->ClampToBounds(QuellinEngine::Vector3{-300, 0, 0}).x, 0.0f);
}
} // namespace FleetTest
