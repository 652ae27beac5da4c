// The ship hull: the arithmetic of its orders (turning arc, speed, power and throttle, the depth
// button), then in a battle scene with the real manager: the orders a ship is offered, a move run
// by its tweens to its one completion, a move refused at an obstacle, and the edge of the area.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/ParticleSystem.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/Collider.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::DamagePackage;
using Game::OrderPackage;
using Game::ShipHull;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

TEST(ShipHullOrders, TheTurnStaysWithinTheIntegerHalfOfTheArc)
{
    struct Case
    {
        int32_t arc;
        float heading;
        int32_t turn;
    };
    const Case cases[] = {
        {90, 30, 30},   {90, 60, 45},  {90, 300, -45},
        {90, 350, -10}, {90, 180, 45}, // only headings above 180 turn to the other side
        {90, 0, 0},     {45, 60, 22},  {45, 330, -22},
        {0, 60, 0},     {0, 300, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShipHull::TurnFor(c.heading, c.arc), c.turn) << c.arc << " " << c.heading;
}

TEST(ShipHullOrders, TheHeadingDisplayKeepsTheFloatHalfArc)
{
    struct Case
    {
        int32_t arc;
        float heading;
        float shown;
    };
    const Case cases[] = {
        {90, 60, 45}, {90, 300, 315}, {90, 180, 315}, // 180 and above count as the other side
        {90, 20, 20}, {90, 340, 340}, {45, 60, 22.5f}, {45, 300, 337.5f}, {0, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ShipHull::ClampHeading(c.heading, c.arc), c.shown) << c.arc << " " << c.heading;
}

TEST(ShipHullOrders, DistanceAndDurationFollowThePower)
{
    struct Case
    {
        float power;
        int32_t depth;
        float distance, seconds;
    };
    const Case cases[] = {
        {1.0f, 0, 40, 80},   {0.2f, 0, 8, 50},  // the lower bound
        {-0.5f, 0, -20, 50}, {1.0f, 2, 20, 50}, // deep: half speed
        {1.0f, 1, 40, 80},
    };
    for (const Case& c : cases)
    {
        const float d = ShipHull::MoveDistance(c.power, 40, c.depth);
        EXPECT_FLOAT_EQ(d, c.distance) << c.power << " at " << c.depth;
        EXPECT_FLOAT_EQ(ShipHull::MoveSeconds(d), c.seconds) << c.power << " at " << c.depth;
    }
    EXPECT_FLOAT_EQ(ShipHull::MoveSeconds(150), 200); // the upper bound
}

TEST(ShipHullOrders, SpeedMapsToPowerAndThrottle)
{
    struct Case
    {
        float speed;
        int32_t depth;
        float power, slider;
    };
    const Case cases[] = {
        {0, 0, 0, 0.25f},      {40, 0, 1, 1},
        {20, 0, 0.5f, 0.625f}, {-20, 0, -0.5f, 0},
        {-40, 0, -0.5f, 0},                              // full astern is the slider's 0
        {40, 2, 0.5f, 0.625f}, {-40, 2, -0.25f, 0.125f}, // deep: capped both ways
    };
    for (const Case& c : cases)
    {
        float power = -9, slider = -9;
        ShipHull::PowerForSpeed(c.speed, 40, c.depth, power, slider);
        EXPECT_FLOAT_EQ(power, c.power) << c.speed << " at " << c.depth;
        EXPECT_FLOAT_EQ(slider, c.slider) << c.speed << " at " << c.depth;
    }
}

TEST(ShipHullOrders, TheDepthButtonCyclesFromTheShipsDepth)
{
    struct Case
    {
        int32_t depth, request, next;
    };
    const Case cases[] = {
        {0, 0, 1}, {0, 1, 0}, {0, 2, 2}, // a request of 2 at the surface stays
        {1, 1, 0}, {1, 0, 2}, {1, 2, 1}, {2, 2, 1}, {2, 1, 2}, {2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShipHull::NextDepthRequest(c.depth, c.request), c.next) << c.depth << "/" << c.request;
}

class ShipHulls : public UnitScene
{
protected:
    Ref<ShipHull> AddShip(int32_t owner, const char* name, Vector3 at = Vector3{})
    {
        Ref<ShipHull> ship = AddBattleUnit<ShipHull>(owner, name, 1);
        ship->data->maxSpeed = 40;
        ship->data->turningArc = 90;
        ship->get_transform()->set_position(at);
        return ship;
    }
    OrderPackage Move(float power, float heading)
    {
        OrderPackage order = OrderPackage::Zeroed(0);
        order.kind = OrderPackage::kShipMove;
        order.power = power;
        order.heading = heading;
        return order;
    }
    int32_t Count(const std::vector<std::string>& calls, const std::string& call)
    {
        return int32_t(std::count(calls.begin(), calls.end(), call));
    }
};

// Counts its move completions.
class CountingShip : public ShipHull
{
    SCRIPT_CLASS(CountingShip, ShipHull);

public:
    int32_t finished;
    void OnMoveFinished()
    {
        ++finished;
        ShipHull::OnMoveFinished();
    }
};

TEST_F(ShipHulls, TheShipIsOfferedOnlyTheOrdersItCanCarryOut)
{
    Ref<ShipHull> ship = AddShip(0, "Offered");
    manager->activeUnit = ship->get_gameObject();
    struct Case
    {
        bool moved;
        int32_t depth;
        bool engineIntact;
        bool blocked;
        std::vector<int32_t> kinds;
    };
    const std::vector<Case> cases = {
        {false, 0, true, false, {2, 3}}, {true, 0, true, false, {3}}, {false, 2, true, false, {2}},
        {false, 0, false, false, {3}},   {false, 0, true, true, {2}},
    };
    Ref<GameObject> engineObject = Make("Engine");
    Ref<Game::WeaponBase> engine = engineObject->AddComponent<Game::WeaponBase>();
    engine->data = Game::WeaponData::New();
    ship->enginePart = engine;
    for (const Case& c : cases)
    {
        ship->hasMoved = c.moved;
        ship->depth = c.depth;
        ship->weaponsBlocked = c.blocked;
        engine->data->condition = c.engineIntact ? Game::WeaponData::kIntact : Game::WeaponData::kDestroyed;
        ship->Select(true);
        std::vector<int32_t> kinds;
        for (int32_t k : *ship->selection.orderKinds)
            kinds.push_back(k);
        EXPECT_EQ(kinds, c.kinds) << c.moved << c.depth << c.engineIntact << c.blocked;
    }
    // Only the unit whose turn it is takes orders when turns go unit by unit.
    manager->activeUnit = nullptr;
    ship->Select(true);
    EXPECT_EQ(ship->selection.orderKinds->get_Count(), 0);
}

TEST_F(ShipHulls, AMoveRunsItsTweensAndFinishesOnce)
{
    Ref<CountingShip> ship = AddBattleUnit<CountingShip>(0, "Mover", 1);
    ship->data->maxSpeed = 40;
    ship->data->turningArc = 90;
    manager->interactive = true;
    ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1.0f, 30)));
    EXPECT_TRUE(ship->isMoving);
    EXPECT_TRUE(manager->inputLocked);
    EXPECT_FLOAT_EQ(ship->moveDuration, 4.0f);
    Run(5.0);
    EXPECT_EQ(ship->finished, 1);
    EXPECT_FALSE(ship->isMoving);
    EXPECT_TRUE(ship->hasMoved);
    EXPECT_FALSE(manager->inputLocked);
    const Vector3 p = ship->get_transform()->get_position();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 40, 2.0);
    EXPECT_NEAR(ship->get_transform()->get_eulerAngles().y, 30, 0.5);
    Run(2.0);
    EXPECT_EQ(ship->finished, 1);
}

// The wake is the first particle system under the "Wake" child; it emits while a surfaced ship
// moves and stops when the move ends. A ship below the surface leaves no wake.
TEST_F(ShipHulls, TheWakeEmitsOnlyWhileASurfacedShipMoves)
{
    for (int32_t depth : {0, 1})
    {
        SCOPED_TRACE(depth);
        Ref<ShipHull> ship = AddShip(0, depth == 0 ? "Cruiser" : "Submarine", Vector3{float(depth) * 500, 0, 0});
        Ref<QuellinEngine::GameObject> wake = QuellinEngine::GameObject::New("Wake"_s);
        wake->get_transform()->SetParent(ship->get_transform(), false);
        Ref<QuellinEngine::GameObject> foam = QuellinEngine::GameObject::New("Foam"_s);
        foam->get_transform()->SetParent(wake->get_transform(), false);
        Ref<QuellinEngine::ParticleSystem> system = foam->AddComponent<QuellinEngine::ParticleSystem>();
        system->set_enableEmission(false);
        ship->Init();
        ASSERT_EQ(ship->wake.get(), system.get());
        auto emitting = [&] {
            return static_cast<::ParticleSystem*>(system->GetCachedPtr())->GetEmissionModule().GetEnabled();
        };
        ship->depth = depth;
        manager->interactive = true;
        OrderPackage order = Move(1.0f, 0);
        order.extraValue = depth;
        ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(order));
        ASSERT_TRUE(ship->isMoving);
        Run(1.0);
        EXPECT_EQ(emitting(), depth == 0);
        Run(4.0);
        EXPECT_FALSE(ship->isMoving);
        EXPECT_FALSE(emitting());
        ship->get_gameObject()->SetActive(false);
    }
}

// The central state's layers a move's rays meet.
struct AppBootstrapLayers
{
    int32_t obstacle, unit, shown, hidden;
};

TEST_F(ShipHulls, AMoveAtAnObstacleOrASeenUnitIsRefused)
{
    // What lies ahead, on which layer: an obstacle on the blocking layer and a unit on the unit
    // layer or the shown-unit layer (where the battle puts every seen unit) stop the move; a
    // hidden unit is not in the way.
    struct Case
    {
        const char* tag;
        int32_t AppBootstrapLayers::*layer;
        bool refused;
    };
    const Case cases[] = {
        {"Obstacle", &AppBootstrapLayers::obstacle, true},
        {"Unit", &AppBootstrapLayers::unit, true},
        {"Unit", &AppBootstrapLayers::shown, true},
        {"Unit", &AppBootstrapLayers::hidden, false},
    };
    const AppBootstrapLayers layers{state->layer4, state->layer1, state->layer2, state->layer3};
    manager->interactive = true;
    float x = 0;
    for (const Case& c : cases)
    {
        // Each case in a lane of its own, well apart from the others.
        x += 200;
        Ref<ShipHull> ship = AddShip(0, "Blocked", Vector3{x, 0, 0});
        Ref<GameObject> ahead = Make("Ahead");
        ahead->set_layer(layers.*c.layer);
        ahead->set_tag(System::String::FromUTF8(c.tag));
        ahead->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(12);
        ahead->get_transform()->set_position(Vector3{x, 0, 15});
        Run(0.1); // the collider joins the physics scene
        TakeCalls();

        ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1.0f, 0)));
        EXPECT_EQ(ship->isMoving, !c.refused) << c.tag << " on " << layers.*c.layer;
        EXPECT_EQ(Count(TakeCalls(), "ShowUnitMessage(WayBlocked)"), c.refused ? 1 : 0);
        if (c.refused)
        {
            Run(1.0);
            EXPECT_NEAR(ship->get_transform()->get_position().z, 0, 1e-3);
            // Astern the way is free.
            ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(-0.5f, 0)));
            EXPECT_TRUE(ship->isMoving);
        }
        Game::HashTween::Stop(ship->get_gameObject());
        ship->isMoving = false;
        manager->SetInputLocked(false);
    }
}

TEST_F(ShipHulls, TheEdgeOfTheAreaWarnsFirstAndThenTakesTheShipOut)
{
    unitView->hasArea = true;
    unitView->area = QuellinEngine::Vector2{500, 400};
    struct Case
    {
        float secondX;
        bool warnedAfter;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {500 + 350, true, Game::BattleUnit::kLeftBattle},
        {500 + 200, false, Game::BattleUnit::kNormal}, // back within reach: the warning clears
    };
    for (const Case& c : cases)
    {
        Ref<ShipHull> ship = AddShip(0, "Edge", Vector3{500 + 10, 0, 0});
        TakeCalls();
        ship->OnMoveFinished();
        EXPECT_TRUE(ship->outOfAreaWarned);
        EXPECT_EQ(Count(TakeCalls(), "ShowAreaWarning(Edge,1)"), 1);
        ship->get_transform()->set_position(Vector3{c.secondX, 0, 0});
        ship->OnMoveFinished();
        EXPECT_EQ(ship->outOfAreaWarned, c.warnedAfter) << c.secondX;
        EXPECT_EQ(ship->state, c.stateAfter) << c.secondX;
        EXPECT_EQ(ship->get_gameObject()->get_activeSelf(), c.stateAfter != Game::BattleUnit::kLeftBattle);
        ship->get_gameObject()->SetActive(false);
    }
}

TEST_F(ShipHulls, HeadingAndPowerMessagesShapeTheManagersOrder)
{
    Ref<ShipHull> ship = AddShip(0, "Helm");
    OrderPackage order = Move(0, 60);
    ship->OnOrderChanged(order);
    EXPECT_FLOAT_EQ(manager->order.heading, 45);
    order.kind = OrderPackage::kTurretAim; // only move orders are kept inside the arc
    ship->OnOrderChanged(order);
    EXPECT_FLOAT_EQ(manager->order.heading, 60);

    manager->order.power = 1;
    ship->depth = 2;
    ship->OnPowerChanged();
    EXPECT_FLOAT_EQ(manager->order.speed, 20);
    ship->OnSpeedOrder();
    EXPECT_FLOAT_EQ(manager->order.power, 0.5f);
}
TEST(ShipHullCollisions, TheHitScalesWithPowerAndAQuarterOfTheHealth)
{
    struct Case
    {
        float power;
        int32_t maxHealth, damage;
    };
    const Case cases[] = {{0.5f, 100, 12}, {0.5f, 103, 12}, {1.0f, 100, 25}, {0.0f, 100, 0}, {-0.5f, 100, -12}};
    for (const Case& c : cases)
        EXPECT_EQ(ShipHull::CollisionDamage(c.power, c.maxHealth), c.damage) << c.power << " " << c.maxHealth;
}

TEST_F(ShipHulls, AHitReachesThePartsWithinHalfItsSizeAlongEveryAxis)
{
    Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> parts = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(3);
    const Vector3 places[] = {{5, 0, 0}, {0, 6, 0}, {-2, 2, 7}};
    for (int32_t i = 0; i < 3; ++i)
    {
        (*parts)[i] = Make("Part")->get_transform();
        (*parts)[i]->set_position(places[i]);
    }
    struct Case
    {
        int32_t damage;
        std::vector<int32_t> reached;
    };
    const std::vector<Case> cases = {
        {10, {0}}, {12, {0, 1}}, {14, {0, 1, 2}}, {9, {}}, {0, {}}, {-20, {}}, // nothing below 1
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> reached;
        for (int32_t k : *ShipHull::PartsInReach(parts, c.damage, Vector3{}))
            reached.push_back(k);
        EXPECT_EQ(reached, c.reached) << c.damage;
    }
}

TEST_F(ShipHulls, EngineHitsHalveTheTopSpeedAndItsLossStopsTheShip)
{
    Ref<ShipHull> ship = AddShip(0, "Engined");
    Ref<GameObject> engineObject = Make("Engine");
    engineObject->get_transform()->SetParent(ship->get_transform(), false);
    Ref<Game::WeaponBase> engine = engineObject->AddComponent<Game::WeaponBase>();
    engine->data = Game::ShipFactory::CreatePartData(1, 100); // 30 health
    ship->Init();
    ASSERT_EQ(ship->partTransforms->get_Length(), 2); // the gun and the engine
    Ref<Game::WeaponBase> registered = engineObject->GetComponent<Game::WeaponBase>();

    DamagePackage hit{};
    hit.damageObject = ship->get_gameObject();
    hit.hitPoint = engineObject->get_transform()->get_position();
    hit.damage = 4;
    // Only the engine within reach, so the random pick has one candidate.
    (*ship->weapons)[0]->get_transform()->set_position(Vector3{0, 0, 50});
    for (int32_t expected : {20, 10})
    {
        Game::BattleManager::ApplyDamage(hit);
        EXPECT_EQ(ship->data->maxSpeed, expected);
    }
    EXPECT_EQ(registered->data->health, 22);
    hit.damage = 30;
    Game::BattleManager::ApplyDamage(hit);
    EXPECT_EQ(registered->data->condition, Game::WeaponData::kDestroyed);
    EXPECT_EQ(ship->data->maxSpeed, 0);
    EXPECT_EQ(ship->data->health, 100 - 4 - 4 - 30);
}

TEST_F(ShipHulls, LosingTheCommandPartPutsTheShipOutOfAction)
{
    Ref<ShipHull> ship = AddShip(0, "Commanded");
    Ref<GameObject> bridge = Make("Bridge");
    bridge->get_transform()->SetParent(ship->get_transform(), false);
    bridge->AddComponent<Game::WeaponBase>()->data = Game::ShipFactory::CreatePartData(2, 100);
    Ref<GameObject> rudder = Make("Rudder");
    rudder->get_transform()->SetParent(ship->get_transform(), false);
    rudder->AddComponent<Game::WeaponBase>()->data = Game::ShipFactory::CreatePartData(3, 100);
    (*ship->weapons)[0]->get_transform()->set_position(Vector3{0, 0, 50});
    rudder->get_transform()->set_position(Vector3{0, 0, -50});
    ship->Init();

    DamagePackage hit{};
    hit.damageObject = ship->get_gameObject();
    hit.damage = 20; // the bridge has max(20, 100 / 10) = 20
    Game::BattleManager::ApplyDamage(hit);
    EXPECT_EQ(ship->state, Game::BattleUnit::kCommandLost);
    EXPECT_EQ(ship->outOfActionTurns, 1);

    hit.hitPoint = Vector3{0, 0, -50};
    hit.damage = 15; // the rudder has max(15, 10) = 15
    Game::BattleManager::ApplyDamage(hit);
    EXPECT_EQ(ship->data->turningArc, 0);
}

TEST_F(ShipHulls, RammingHitsTheOtherShipAFrameLaterAndStopsTheSelectedOne)
{
    Ref<ShipHull> rammer = AddShip(0, "Rammer");
    Ref<ShipHull> rammed = AddShip(1, "Rammed", Vector3{0, 0, 30});
    manager->SetSelectedObject(rammer->get_gameObject());
    manager->order.power = 1;
    rammer->isMoving = true;
    rammer->OnTriggerEnter(rammed->tapCollider);
    rammed->OnTriggerEnter(rammer->tapCollider);
    EXPECT_EQ(rammed->data->health, 100); // not yet
    EXPECT_TRUE(rammer->hasCollided);
    EXPECT_TRUE(rammed->hasCollided);
    Frame();
    EXPECT_EQ(rammed->data->health, 75);
    EXPECT_EQ(rammer->data->health, 75);
    Run(1.1); // the collision pause ends the selected ship's move
    EXPECT_TRUE(rammer->hasMoved);
    EXPECT_FALSE(rammed->hasMoved);

    // A ship deep down neither gives nor takes collision hits.
    rammed->depth = 2;
    rammer->OnTriggerEnter(rammed->tapCollider);
    Frame();
    EXPECT_EQ(rammed->data->health, 75);
}

TEST_F(ShipHulls, AnObstacleHurtsOnlyAMovingShip)
{
    Ref<ShipHull> ship = AddShip(0, "Grounded");
    Ref<GameObject> reef = Make("Reef");
    reef->set_tag("Obstacle"_s);
    Ref<QuellinEngine::CapsuleCollider> rock = reef->AddComponent<QuellinEngine::CapsuleCollider>();
    manager->order.power = 1;
    ship->OnTriggerEnter(rock);
    EXPECT_EQ(ship->data->health, 100);
    EXPECT_FALSE(ship->hasCollided);
    ship->isMoving = true;
    ship->OnTriggerEnter(rock);
    EXPECT_EQ(ship->data->health, 75);
    EXPECT_TRUE(ship->hasCollided);
}

TEST_F(ShipHulls, ASunkShipExplodesAndIsRemovedSevenSecondsAfterTheKillingHit)
{
    Ref<ShipHull> ship = AddShip(1, "Wreck");
    Ref<GameObject> blast = Make("Blast");
    blast->SetActive(false);
    ship->explosionPrefab = blast;
    ship->maxExplosions = 1;
    DamagePackage hit{};
    hit.damageObject = ship->get_gameObject();
    hit.damage = 100;
    Game::BattleManager::ApplyDamage(hit);
    Run(6.9);
    EXPECT_TRUE(ship->get_gameObject()->get_activeSelf());
    EXPECT_LT(ship->get_transform()->get_position().y, -30);
    Run(0.2);
    EXPECT_FALSE(ship->get_gameObject()->get_activeSelf());
    int32_t explosions = 0;
    for (const Ref<Pooling::PooledInstance>& copy :
         *QuellinEngine::Object::FindObjectsOfType<Pooling::PooledInstance>())
        if (copy->prefabId == blast->GetInstanceID())
            ++explosions;
    EXPECT_EQ(explosions, 1);
}
TEST_F(ShipHulls, TheModelRocksUntilAnOrderIsBuiltAndDivesToItsDepth)
{
    Ref<GameObject> object = Make("Rocker");
    Ref<GameObject> model = Make("Model");
    model->get_transform()->SetParent(object->get_transform(), false);
    Ref<ShipHull> ship = object->AddComponent<ShipHull>();
    ship->modelTransform = model->get_transform();
    ship->data = Game::ShipData::New();
    ship->data->maxSpeed = 40;
    ship->data->turningArc = 90;
    ship->Init();
    ASSERT_NE(ship->rockTween, nullptr);
    EXPECT_TRUE(ship->rockTween->IsPlaying());
    auto lean = [&] {
        float x = model->get_transform()->get_localEulerAngles().x;
        return x > 180 ? x - 360 : x;
    };
    const float start = lean();
    EXPECT_GE(std::fabs(start), 0.99f);
    EXPECT_LE(std::fabs(start), 2.01f);
    ship->Init(); // a second start-up leans no further
    EXPECT_NEAR(lean(), start, 1e-3);

    ship->PrepareMoveOrder();
    EXPECT_FALSE(ship->rockTween->IsPlaying());
    ship->OnOrderCancelled();
    EXPECT_TRUE(ship->rockTween->IsPlaying());
    ship->hasCollided = true;
    ship->PrepareMoveOrder();
    ship->OnOrderCancelled(); // a collision keeps it still
    EXPECT_FALSE(ship->rockTween->IsPlaying());

    ship->SetDepth(2);
    EXPECT_EQ(ship->depth, 2);
    Run(1.1);
    EXPECT_NEAR(model->get_transform()->get_localPosition().y, -11.0f, 1e-3); // the central state's deep offset
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::CountingShip, "UnitTest", SCRIPT_FIELD(finished), SCRIPT_METHOD(OnMoveFinished));
