// The small unit behaviours: the special units' orders, reveal radius and removal effect, the
// trigger relay of child colliders, the endless drop to height 0, and the debug pause's warnings.
#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/BattleUnits/UnitBehaviours.h"
#include "ScriptAPI/Collider.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::BattleUnit;
using Game::SpecialBattleUnit;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

using UnitBehaviours = UnitScene;

TEST_F(UnitBehaviours, SpecialUnitsRevealWideAndTakeFireOrdersWhileAWeaponIsReady)
{
    struct Case
    {
        int32_t kind;
        float radius;
    };
    for (const Case& c : {Case{3, 50}, Case{5, 50}, Case{4, 2}})
    {
        Ref<SpecialBattleUnit> unit = AddBattleUnit<SpecialBattleUnit>(0, "Fort", 0);
        unit->data->kind = c.kind;
        unit->Init();
        EXPECT_FLOAT_EQ(unit->innerRevealRadius, c.radius) << c.kind;
    }

    Ref<SpecialBattleUnit> fort = AddBattleUnit<SpecialBattleUnit>(0, "Battery", 2);
    fort->data->kind = 4;
    manager->SetSelectedObject(fort->get_gameObject());
    fort->Select(true);
    EXPECT_EQ(fort->selection.orderKinds->get_Count(), 1);
    EXPECT_TRUE(fort->selection.orderKinds->Contains(3));
    for (int32_t i = 0; i < 2; ++i)
        (*fort->weapons)[i]->outOfAmmunition = true;
    fort->Select(true);
    EXPECT_EQ(fort->selection.orderKinds->get_Count(), 0);
    (*fort->weapons)[1]->outOfAmmunition = false;
    fort->state = BattleUnit::kOutOfAction;
    fort->Select(true);
    EXPECT_EQ(fort->selection.orderKinds->get_Count(), 0);

    Ref<SpecialBattleUnit> unarmed = AddBattleUnit<SpecialBattleUnit>(0, "Depot", 0);
    manager->SetSelectedObject(unarmed->get_gameObject());
    unarmed->Select(true);
    EXPECT_TRUE(unarmed->selection.orderKinds->Contains(3));
}

TEST_F(UnitBehaviours, ARemovedSpecialUnitLeavesItsEffect)
{
    Ref<SpecialBattleUnit> unit = AddBattleUnit<SpecialBattleUnit>(1, "Bunker", 0);
    unit->data->kind = 3;
    unit->get_transform()->set_position(Vector3{30, 0, 40});
    Ref<GameObject> smoke = Make("RemovalSmoke");
    unit->removalEffect = smoke;
    Game::DamagePackage hit{};
    hit.damageObject = unit->get_gameObject();
    hit.damage = 100;
    Game::BattleManager::ApplyDamage(hit); // Sink by name after 1 s calls the override of Remove
    Run(1.1);
    EXPECT_FALSE(unit->get_gameObject()->get_activeSelf());
    int32_t copies = 0;
    for (const Ref<GameObject>& object : *QuellinEngine::Object::FindObjectsOfType<GameObject>())
        if (object != smoke && object->get_name()->Equals("RemovalSmoke(Clone)"_s))
        {
            ++copies;
            EXPECT_NEAR(object->get_transform()->get_position().z, 40, 1e-4);
            made->Add(object);
        }
    EXPECT_EQ(copies, 1);
}

TEST_F(UnitBehaviours, TheRelayPassesUnitAndObstacleTriggersToTheRoot)
{
    Ref<Game::ShipHull> ship = AddBattleUnit<Game::ShipHull>(0, "Relayed", 0);
    Ref<GameObject> bow = Make("Bow");
    bow->get_transform()->SetParent(ship->get_transform(), false);
    Ref<Game::CollisionTagRelay> relay = bow->AddComponent<Game::CollisionTagRelay>();
    Ref<Game::ShipHull> other = AddBattleUnit<Game::ShipHull>(1, "Other", 0);
    other->get_gameObject()->set_tag("Unit"_s);
    Ref<GameObject> buoy = Make("Buoy");
    Ref<QuellinEngine::CapsuleCollider> untagged = buoy->AddComponent<QuellinEngine::CapsuleCollider>();
    manager->order.power = 1;

    relay->OnTriggerEnter(untagged);
    EXPECT_FALSE(ship->hasCollided);
    relay->OnTriggerEnter(other->tapCollider);
    EXPECT_TRUE(ship->hasCollided);
    Frame();
    EXPECT_EQ(other->data->health, 75);
}

TEST_F(UnitBehaviours, TheLoopMoverDropsToTheGroundAgainAndAgain)
{
    Ref<GameObject> drop = Make("Drop");
    drop->get_transform()->set_position(Vector3{3, 10, 4});
    drop->AddComponent<Game::GroundLoopMover>();
    Run(0.96);
    EXPECT_LT(drop->get_transform()->get_position().y, 2.0f);
    Run(0.1);
    EXPECT_GT(drop->get_transform()->get_position().y, 6.0f); // started over from the top
    EXPECT_FLOAT_EQ(drop->get_transform()->get_position().x, 3);
}

TEST_F(UnitBehaviours, DebugPauseNamesWhatItStoppedOn)
{
    LogRecorder log;
    Game::DebugPause::BreakOn(Make("Suspect"));
    Game::DebugPause::BreakOnCollision(nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Paused on Suspect"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Paused on a collision with nothing"), 1u);
}
} // namespace UnitTest
