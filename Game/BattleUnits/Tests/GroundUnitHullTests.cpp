// The ground unit hull where it differs from the ship hull: two low obstacle rays, collision hits
// in the same frame, obstacles that do nothing, two turns out for a lost command, a computer unit
// that carries on before it leaves the area, and a destroyed unit that stays.
#include <algorithm>

#include <gtest/gtest.h>

#include "Game/BattleUnits/GroundUnitHull.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "ScriptAPI/Collider.h"

namespace UnitTest
{
using Game::DamagePackage;
using Game::GroundUnitHull;
using Game::OrderPackage;
using Game::ShipHull;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class GroundUnits : public UnitScene
{
protected:
    template<class T = GroundUnitHull>
    Ref<T> AddLandUnit(int32_t owner, const char* name, Vector3 at = Vector3{})
    {
        Ref<T> unit = AddBattleUnit<T>(owner, name, 1);
        unit->data->kind = 3;
        unit->data->maxSpeed = 40;
        unit->data->turningArc = 90;
        unit->get_transform()->set_position(at);
        return unit;
    }
    Ref<GameObject> Obstacle(const char* tag, Vector3 at, float radius)
    {
        Ref<GameObject> rock = Make(tag);
        rock->set_layer(state->layer4);
        rock->set_tag(System::String::FromUTF8(tag));
        rock->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(radius);
        rock->get_transform()->set_position(at);
        return rock;
    }
    static OrderPackage Move(float power)
    {
        OrderPackage order = OrderPackage::Zeroed(0);
        order.kind = OrderPackage::kShipMove;
        order.power = power;
        return order;
    }
};

TEST_F(GroundUnits, OnlyObstaclesBelowHeightFiveBlockTheWay)
{
    // A span from 7 to 13 high: a ship's ray at 10 meets it, the unit's rays at 0 and 5 pass.
    Obstacle("Obstacle", Vector3{0, 10, 15}, 3);
    Ref<ShipHull> ship = AddBattleUnit<ShipHull>(0, "Ship", 1);
    ship->data->maxSpeed = 40;
    Ref<GroundUnitHull> unit = AddLandUnit(0, "Tank", Vector3{200, 0, 0});
    Obstacle("Obstacle", Vector3{200, 10, 15}, 3);
    manager->interactive = true;
    Run(0.1);

    ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1)));
    EXPECT_FALSE(ship->isMoving);
    unit->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1)));
    EXPECT_TRUE(unit->isMoving);
    Run(5);
    EXPECT_FALSE(unit->isMoving);
    EXPECT_TRUE(unit->hasMoved);
    EXPECT_NEAR(unit->get_transform()->get_position().z, 40, 2);
}

TEST_F(GroundUnits, CollisionHitsArriveInTheSameFrameAndObstaclesDoNothing)
{
    Ref<GroundUnitHull> unit = AddLandUnit(0, "Tank");
    Ref<GroundUnitHull> other = AddLandUnit(1, "Other", Vector3{0, 0, 15});
    manager->order.power = 1;
    unit->isMoving = true;
    unit->OnTriggerEnter(other->tapCollider);
    EXPECT_EQ(other->data->health, 75);
    EXPECT_TRUE(unit->hasCollided);

    Ref<GroundUnitHull> second = AddLandUnit(0, "Second", Vector3{50, 0, 0});
    second->isMoving = true;
    second->OnTriggerEnter(Obstacle("Obstacle", Vector3{50, 0, 5}, 3)->GetComponent<QuellinEngine::CapsuleCollider>());
    EXPECT_EQ(second->data->health, 100);
    EXPECT_FALSE(second->hasCollided);
}

TEST_F(GroundUnits, ALostCommandPartCostsTwoTurns)
{
    Ref<GroundUnitHull> unit = AddLandUnit(0, "Tank");
    Ref<GameObject> command = Make("Command");
    command->get_transform()->SetParent(unit->get_transform(), false);
    command->AddComponent<Game::WeaponBase>()->data = Game::ShipFactory::CreatePartData(2, 100);
    (*unit->weapons)[0]->get_transform()->set_position(Vector3{0, 0, 50});
    unit->Init();
    TakeCalls();
    DamagePackage hit{};
    hit.damageObject = unit->get_gameObject();
    hit.damage = 20;
    Game::BattleManager::ApplyDamage(hit);
    EXPECT_EQ(unit->state, Game::BattleUnit::kCommandLost);
    EXPECT_EQ(unit->outOfActionTurns, 2);
    for (const std::string& call : TakeCalls())
        EXPECT_EQ(call.find("CommandLost"), std::string::npos) << call;
}

TEST_F(GroundUnits, AComputerUnitLeavingTheAreaCarriesOnFirst)
{
    unitView->hasArea = true;
    unitView->area = QuellinEngine::Vector2{500, 500};
    Ref<GroundUnitHull> unit = AddLandUnit(1, "Raider", Vector3{900, 0, 0});
    unit->outOfAreaWarned = true;
    TakeCalls();
    unit->OnMoveFinished();
    EXPECT_EQ(unit->state, Game::BattleUnit::kLeftBattle);
    EXPECT_FALSE(unit->get_gameObject()->get_activeSelf());
    const std::vector<std::string> calls = TakeCalls();
    const auto resumed = std::find(calls.begin(), calls.end(), "opponent.ResumeAfterDelay");
    const auto left = std::find(calls.begin(), calls.end(), "ShowUnitMessage(ShipLeftArea)");
    ASSERT_NE(resumed, calls.end());
    ASSERT_NE(left, calls.end());
    EXPECT_LT(resumed - calls.begin(), left - calls.begin());
}

TEST_F(GroundUnits, ADestroyedUnitStaysInTheScene)
{
    Ref<GroundUnitHull> unit = AddLandUnit(1, "Wreck");
    DamagePackage hit{};
    hit.damageObject = unit->get_gameObject();
    hit.damage = 150;
    Game::BattleManager::ApplyDamage(hit);
    Run(3);
    EXPECT_EQ(unit->state, Game::BattleUnit::kDestroyed);
    EXPECT_TRUE(unit->get_gameObject()->get_activeSelf());
    unit->Repair(50);
    EXPECT_EQ(unit->data->health, 0);
}

TEST_F(GroundUnits, TheDepthButtonNeverChangesTheRequest)
{
    Ref<GroundUnitHull> unit = AddLandUnit(0, "Tank");
    unit->data->canDive = true;
    manager->requestedDepth = 0;
    unit->CycleDepthRequest();
    EXPECT_EQ(manager->requestedDepth, 0);
    EXPECT_EQ(unit->depth, 0);
}
} // namespace UnitTest
