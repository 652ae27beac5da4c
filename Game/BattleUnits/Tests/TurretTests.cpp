// Turrets: the arc clamp and arc test by mounting, range, line of sight, bearings, the power and
// distance orders, salvos (barrel offsets, the aimed shell, refusals) and reloading over turns.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/GC.h"

namespace UnitTest
{
using Game::Shell;
using Game::Turret;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

namespace
{
// The flying shells (active copies), in no particular order.
scriptrt::vector<Ref<Shell>> FlyingShells()
{
    scriptrt::vector<Ref<Shell>> out;
    auto shells = QuellinEngine::Object::FindObjectsOfType<Shell>();
    for (int32_t i = 0; shells != nullptr && i < shells->get_Length(); ++i)
        out.push_back((*shells)[i]);
    return out;
}
} // namespace

class TurretTest : public GunneryScene
{
protected:
    Ref<Turret> Lone(GunSpec spec)
    {
        Ref<Game::BattleUnit> ship = Ship(0, "Alpha", Vector3{0, 0, 0}, 0, {spec});
        return Gun(ship);
    }
    void SetUp() override
    {
        GunneryScene::SetUp();
        savedRange = Game::ShipHull::T().rangeFactor;
    }
    void TearDown() override
    {
        Game::ShipHull::T().rangeFactor = savedRange;
        GunneryScene::TearDown();
    }
    float savedRange = 1;
};

TEST_F(TurretTest, AimAtClampsTheBearingIntoTheMountingsArc)
{
    struct Case
    {
        int32_t mount;
        float arc, bearing, expected;
    };
    const Case cases[] = {
        {0, 60, 350, 350},   {0, 60, 10, 10},     {0, 60, 200, 330},   {0, 60, 100, 30},    // bow: 330..360 or 0..30
        {360, 90, 100, 100}, {360, 90, 20, 45},   {360, 90, 170, 135}, {360, 90, 200, 225}, // both beams by side
        {360, 90, 300, 300}, {360, 90, 350, 315}, {270, 90, 45, 315},  {270, 90, 100, 225}, // port: 45 reads as 360
        {90, 60, 300, 60},   {90, 60, 100, 100},  {180, 90, 100, 135}, {180, 90, 250, 225},
    };
    for (const Case& c : cases)
    {
        GunSpec spec;
        spec.mountAngle = c.mount;
        spec.firingArc = c.arc;
        Ref<Turret> gun = Lone(spec);
        SCOPED_TRACE(testing::Message() << "mount " << c.mount << " arc " << c.arc << " bearing " << c.bearing);
        EXPECT_FLOAT_EQ(gun->AimAt(c.bearing), c.expected);
        float yaw = gun->get_transform()->get_localEulerAngles().y;
        EXPECT_NEAR(std::fmod(yaw, 360.0f), std::fmod(c.expected, 360.0f), 1e-3f);
    }
}

TEST_F(TurretTest, IsInArcAllowsOneDegreeBeyondTheHalfArc)
{
    struct Case
    {
        int32_t mount;
        float arc, bearing;
        bool inside;
    };
    const Case cases[] = {
        {0, 60, 31, true},     {0, 60, 329, true},    {0, 60, 32, false},   {0, 60, 328, false},  {0, 60, 0, true},
        {90, 60, 59, true},    {90, 60, 121, true},   {90, 60, 58, false},  {180, 40, 159, true}, {180, 40, 158, false},
        {270, 60, 239, true},  {270, 60, 238, false}, {360, 90, 100, true}, {360, 90, 44, true},  {360, 90, 43, false},
        {360, 90, 200, false}, {360, 90, 224, true},  {360, 90, 316, true}, {45, 60, 45, false},
    };
    for (const Case& c : cases)
    {
        GunSpec spec;
        spec.mountAngle = c.mount;
        spec.firingArc = c.arc;
        Ref<Turret> gun = Lone(spec);
        EXPECT_EQ(gun->IsInArc(c.bearing), c.inside)
            << "mount " << c.mount << " arc " << c.arc << " bearing " << c.bearing;
    }
}

TEST_F(TurretTest, BearingsAreMeasuredFromTheShipsHeadingWithinAFullTurn)
{
    // A ship heading east (90); its turret at the bow.
    Ref<Game::BattleUnit> ship = Ship(0, "Alpha", Vector3{0, 0, 0}, 90, {GunSpec{}});
    Ref<Turret> gun = Gun(ship);
    const Vector3 at = gun->get_transform()->get_position();
    struct Case
    {
        Vector3 offset;
        float bearing;
    };
    const Case cases[] = {
        {{100, 0, 0}, 0}, {{0, 0, -100}, 90}, {{-100, 0, 0}, 180}, {{0, 0, 100}, 270}, {{100, 0, 1}, 359.43f}};
    for (const Case& c : cases)
    {
        Ref<GameObject> target = Make("Target");
        target->get_transform()->set_position(at + c.offset);
        const float b = Turret::BearingTo(gun->get_transform(), target->get_transform());
        EXPECT_GE(b, 0.0f);
        EXPECT_LT(b, 360.0f);
        EXPECT_NEAR(b, c.bearing, 0.05f) << c.offset.x << "," << c.offset.z;
    }
}

TEST_F(TurretTest, LineOfSightIsBlockedByAnIslandButNotByTheOwnShipOrTheTarget)
{
    Ref<Game::BattleUnit> alpha = Ship(0, "Alpha", Vector3{0, 0, 0}, 0, {GunSpec{}});
    Ref<Game::BattleUnit> bravo = Ship(1, "Bravo", Vector3{0, 0, 600}, 180, {});
    Ref<Game::BattleUnit> charlie = Ship(1, "Charlie", Vector3{600, 0, 0}, 0, {});
    Ref<Turret> gun = Gun(alpha);
    // From behind the own ship the line crosses its hull.
    gun->get_transform()->set_localPosition(Vector3{0, 3, -30});
    Island(Vector3{300, 0, 0}, 30);
    Frame();
    EXPECT_TRUE(gun->HasLineOfSight(bravo->get_transform()));
    EXPECT_FALSE(gun->HasLineOfSight(charlie->get_transform()));
    EXPECT_FALSE(gun->HasLineOfSight(nullptr));
}

TEST_F(TurretTest, PowerAndDistanceOrdersAreClampedAndStoredBack)
{
    GunSpec spec;
    spec.range = 2000;
    Ref<Turret> gun = Lone(spec);
    Aim(Ref<Game::BattleUnit>(gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>()), gun, 0, 1.4f);
    Game::ShipHull::T().rangeFactor = 1.5f;
    TakeCalls();
    manager->SetPower(1.4f); // -> "OnPowerChanged"
    EXPECT_FLOAT_EQ(manager->order.power, 1.0f);
    EXPECT_FLOAT_EQ(manager->order.distance, 3000.0f);
    EXPECT_EQ(Only(TakeCalls(), "SetPower"), std::vector<std::string>{"SetPowerDisplay(3000)"});

    struct Case
    {
        float distance, stored, power;
    };
    for (const Case& c : {Case{5000, 2000, 1}, Case{500, 500, 0.25f}, Case{-10, 0, 0}})
    {
        manager->SetDistance(c.distance); // -> "OnDistanceChanged": no range factor here
        EXPECT_FLOAT_EQ(manager->order.distance, c.stored);
        EXPECT_FLOAT_EQ(manager->order.power, c.power);
    }
    const std::vector<std::string> shown = Only(TakeCalls(), "SetPower");
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[2], "SetPowerDisplay(500)");
    EXPECT_EQ(shown[3], "SetPowerSlider(0.25)");

    manager->SetHeading(200); // -> "OnOrderChanged": clamped into the bow arc
    EXPECT_FLOAT_EQ(manager->order.heading, 330.0f);
    EXPECT_EQ(Only(TakeCalls(), "SetHeading"), std::vector<std::string>{"SetHeadingDisplay(330)"});
}

TEST_F(TurretTest, ASalvoSpawnsOneShellPerBarrelAndOnlyTheCentreShellIsAimed)
{
    for (int32_t barrels : {1, 2, 3})
    {
        SCOPED_TRACE(barrels);
        GunSpec spec;
        spec.barrels = barrels;
        Ref<Turret> gun = Lone(spec);
        Ref<Game::BattleUnit> ship = gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
        Aim(ship, gun, 0, 0.5f);
        TakeCalls();
        ship->ExecuteOrder(manager->order); // "Fire" through the unit
        scriptrt::vector<Ref<Shell>> shells = FlyingShells();
        ASSERT_EQ(int32_t(shells.size()), barrels);
        const Vector3 at = gun->get_transform()->get_position();
        const float expectedSide[3][3] = {{0, 0, 0}, {2, -2, 0}, {0, 2, -2}};
        for (const Ref<Shell>& s : shells)
        {
            const int32_t i = s->info.barrelIndex;
            EXPECT_EQ(s->info.playerShot, i == 0);
            EXPECT_NEAR(s->launchPosition.x - at.x, expectedSide[barrels - 1][i], 1e-3f);
            EXPECT_NEAR(s->launchPosition.z - at.z, Turret::kMuzzleDistance, 1e-3f);
            EXPECT_FLOAT_EQ(s->info.salvoSize, float(barrels));
            EXPECT_FLOAT_EQ(s->info.power, 0.5f);
            EXPECT_TRUE(s->info.useSpeedFactor);
        }
        EXPECT_TRUE(manager->inputLocked);
        EXPECT_TRUE(gun->firedThisTurn);
        const std::vector<std::string> calls = TakeCalls();
        EXPECT_EQ(Only(calls, "FollowShell").size(), 1u);
        EXPECT_EQ(Only(calls, "SetCameraInputLocked"), std::vector<std::string>{"SetCameraInputLocked(0)"});
        ASSERT_TRUE(RunUntil([&] { return FlyingShells().empty(); }, 5));
        Run(1.1);
        for (const Ref<Shell>& s : shells)
            QuellinEngine::Object::DestroyImmediate(s->get_gameObject());
        made->Remove(ship->get_gameObject());
        QuellinEngine::Object::DestroyImmediate(ship->get_gameObject());
    }
}

TEST_F(TurretTest, RefusedOrdersFireNothingAndUseNoShot)
{
    struct Case
    {
        const char* what;
        float power, rangeFactor, heading;
        bool selected, autoFire, destroyed;
        int32_t barrels;
    };
    const Case cases[] = {
        {"power 1 beyond the range once the range factor is above 1", 1, 1.2f, 0, true, true, false, 1},
        {"out of the arc", 0.5f, 1, 90, true, true, false, 1},
        {"a NaN power", std::nanf(""), 1, 0, true, true, false, 1},
        {"through the ship without autoFire", 0.5f, 1, 0, false, false, false, 1},
        {"destroyed", 0.5f, 1, 0, true, true, true, 1},
        {"no barrels", 0.5f, 1, 0, true, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GunSpec spec;
        spec.autoFire = c.autoFire;
        spec.barrels = c.barrels;
        spec.shotsPerTurn = 2;
        Ref<Turret> gun = Lone(spec);
        if (c.destroyed)
            gun->data->condition = Game::WeaponData::kDestroyed;
        Ref<Game::BattleUnit> ship = gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
        Aim(ship, c.selected ? gun : nullptr, c.heading, c.power);
        manager->aimMarker->set_position(Vector3{0, 0, 1000});
        Game::ShipHull::T().rangeFactor = c.rangeFactor;
        Game::OrderPackage order = manager->order;
        gun->Fire(order);
        EXPECT_TRUE(FlyingShells().empty());
        EXPECT_EQ(gun->shotsLeft, 2);
        EXPECT_FALSE(gun->firedThisTurn);
        Game::ShipHull::T().rangeFactor = 1;
    }
}

TEST_F(TurretTest, AnAutoFireTurretShootsAtTheAimMarker)
{
    GunSpec spec;
    spec.range = 2000;
    Ref<Turret> gun = Lone(spec);
    Ref<Game::BattleUnit> ship = gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
    Aim(ship, nullptr, 0, 0.1f);
    const Vector3 at = gun->get_transform()->get_position();
    manager->aimMarker->set_position(at + Vector3{100, 0, 1000});
    gun->Fire(manager->order);
    scriptrt::vector<Ref<Shell>> shells = FlyingShells();
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_FALSE(shells[0]->info.playerShot);
    EXPECT_NEAR(shells[0]->info.power, std::sqrt(100.0f * 100 + 1000.0f * 1000) / 2000, 1e-4f);
    EXPECT_NEAR(gun->lastOrder.heading, std::atan2(100.0f, 1000.0f) * 180 / 3.14159265f, 1e-2f);
}

TEST_F(TurretTest, TwoShotsAndThreeTurnsOfReloadAreReadyAgainAtTheThirdTick)
{
    GunSpec spec;
    spec.shotsPerTurn = 2;
    spec.reloadTurns = 3;
    Ref<Turret> gun = Lone(spec);
    Ref<Game::BattleUnit> ship = gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
    Aim(ship, gun, 0, 0.2f);
    gun->Fire(manager->order);
    EXPECT_FALSE(gun->reloading);
    gun->Fire(manager->order);
    EXPECT_TRUE(gun->reloading);
    EXPECT_TRUE(gun->outOfAmmunition);
    EXPECT_EQ(gun->reloadTurnsLeft, 3);
    EXPECT_EQ(FlyingShells().size(), 2u);
    gun->Fire(manager->order); // reloading: nothing
    EXPECT_EQ(FlyingShells().size(), 2u);
    const bool readyAfter[] = {false, false, true};
    for (bool ready : readyAfter)
    {
        manager->units->get_Item(0)->BroadcastMessage(Game::BattleManager::Messages::NewTurn(), nullptr,
                                                      QuellinEngine::SendMessageOptions::DontRequireReceiver);
        EXPECT_EQ(!gun->reloading, ready);
    }
    EXPECT_EQ(gun->shotsLeft, 2);
    EXPECT_FALSE(gun->outOfAmmunition);
    EXPECT_FALSE(gun->firedThisTurn);
    // A turret with shots left is refilled by the next tick.
    gun->Fire(manager->order);
    EXPECT_EQ(gun->shotsLeft, 1);
    gun->ReloadTick();
    EXPECT_EQ(gun->shotsLeft, 2);
}
} // namespace UnitTest

namespace UnitTest
{
TEST_F(TurretTest, AShipSunkWhileItsShellsFlyLeavesThemToLandAndReturn)
{
    GunSpec spec;
    spec.barrels = 2;
    Ref<Turret> gun = Lone(spec);
    Ref<Game::BattleUnit> ship = gun->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
    Aim(ship, gun, 0, 0.3f);
    gun->Fire(manager->order);
    scriptrt::vector<Ref<Shell>> shells = FlyingShells();
    ASSERT_EQ(shells.size(), 2u);
    Run(0.2);
    made->Remove(ship->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(ship->get_gameObject());
    ASSERT_TRUE(RunUntil([&] { return FlyingShells().empty(); }, 5));
    for (const Ref<Shell>& s : shells)
        EXPECT_TRUE(s->exploded);
    EXPECT_EQ(Pooling::Pools::FreeCount(ShellPrefab()), 2);
    Run(1.5); // no salvo end to run for a turret that is gone
}
} // namespace UnitTest
