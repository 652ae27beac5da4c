// A battle of built ships with the real manager and a recording view: the model builder places a
// destroyer and two cruisers of two sides from the ship table's data; a move at full power runs
// its tweens to one completion; a move at an island is refused; ramming hurts both ships and
// their parts; scripted hits sink a cruiser that holds the turn, and the turn passes on. The
// whole run repeats exactly under the same seed.
#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::BattleUnit;
using Game::OrderPackage;
using Game::ShipData;
using Game::ShipHull;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

// A ship hull that counts its move completions.
class TallyShip : public ShipHull
{
    SCRIPT_CLASS(TallyShip, ShipHull);

public:
    int32_t moves;
    void OnMoveFinished()
    {
        ++moves;
        ShipHull::OnMoveFinished();
    }
};

class BattleOfShips : public UnitScene
{
protected:
    // A ship model: capsule trigger, hull, one turret mount per weapon of the type, an engine part
    // and a command part near the bow, a decoration child.
    Ref<GameObject> Model(const char* name, int32_t mounts)
    {
        Ref<GameObject> model = Make(name);
        model->set_tag("Unit"_s);
        model->set_layer(state->layer1);
        Ref<QuellinEngine::CapsuleCollider> capsule = model->AddComponent<QuellinEngine::CapsuleCollider>();
        capsule->set_radius(12);
        capsule->set_isTrigger(true);
        Ref<TallyShip> hull = model->AddComponent<TallyShip>();
        hull->turretMounts = scriptrt::Array<Ref<Transform>>::New(mounts);
        for (int32_t i = 0; i < mounts; ++i)
            (*hull->turretMounts)[i] = Child(model, "Mount", Vector3{0, 3, float(8 - 4 * i)});
        Child(model, "Engine", Vector3{0, 0, 6})->get_gameObject()->AddComponent<Game::WeaponBase>()->data =
            Game::ShipFactory::CreatePartData(1, 100);
        Child(model, "Bridge", Vector3{0, 0, 10})->get_gameObject()->AddComponent<Game::WeaponBase>()->data =
            Game::ShipFactory::CreatePartData(2, 100);
        Child(model, "Decoration", Vector3{});
        hull->maxExplosions = 1;
        model->SetActive(false); // a prefab: only its copies play
        return model;
    }
    static Ref<Transform> Child(const Ref<GameObject>& parent, const char* name, Vector3 at)
    {
        Ref<GameObject> child = GameObject::New(System::String::FromUTF8(name));
        child->get_transform()->SetParent(parent->get_transform(), false);
        child->get_transform()->set_localPosition(at);
        return child->get_transform();
    }

    Ref<TallyShip> Place(int32_t type, int32_t owner, Vector3 at, float heading, int32_t initiative, int32_t id)
    {
        Ref<ShipData> data = Game::ShipFactory::get_Instance()->CreateShipData(type, false, 1);
        data->owner = owner;
        data->extra = Game::ShipExtraData::New();
        data->extra->cost = initiative;
        data->isVisible = true;
        Ref<Transform> spawn = Make("Spawn")->get_transform();
        spawn->set_position(at);
        spawn->set_eulerAngles(Vector3{0, heading, 0});
        Ref<GameObject> ship = builder->BuildUnit(2, data, spawn, id);
        made->Add(ship);
        ship->SetActive(true);
        Ref<TallyShip> hull = ship->GetComponent<TallyShip>();
        hull->Init();
        Enlist(hull, initiative);
        return hull;
    }

    void Order(float power, float heading)
    {
        manager->order.kind = OrderPackage::kShipMove;
        manager->order.power = power;
        manager->order.heading = heading;
        manager->FireSelectedWeapon();
    }

    // The scenario; what it saw, as text, for the repeat check.
    std::string Battle()
    {
        builder = Make("Builder")->AddComponent<Game::ShipModelBuilder>();
        builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(8);
        for (int32_t type : {1, 2})
        {
            Ref<ShipData> sample = Game::ShipFactory::get_Instance()->CreateShipData(type, false, 1);
            (*builder->shipPrefabs)[type] =
                Model(type == 1 ? "Destroyer" : "Cruiser", sample->weaponTypes->get_Length());
        }
        builder->weaponPrefabs = scriptrt::Array<Ref<GameObject>>::New(16);
        for (int32_t t = 1; t < 16; ++t)
        {
            Ref<GameObject> weapon = Make("Weapon");
            weapon->AddComponent<Game::Turret>();
            (*builder->weaponPrefabs)[t] = weapon;
        }
        std::ostringstream seen;
        Ref<TallyShip> destroyer = Place(1, 0, Vector3{0, 0, 0}, 0, 9, 0);
        Ref<TallyShip> cruiser = Place(2, 1, Vector3{0, 0, 300}, 180, 5, 1);
        Ref<TallyShip> reserve = Place(2, 1, Vector3{400, 0, 300}, 180, 1, 2);
        EXPECT_GT(destroyer->WeaponCount(), 0);
        Run(0.1);

        // The destroyer's turn: a move at full power, run by its tweens to one completion.
        manager->NextTurn();
        EXPECT_EQ(manager->activeUnit, destroyer->get_gameObject());
        manager->interactive = true;
        manager->SetSelectedObject(destroyer->get_gameObject());
        const int32_t speed = destroyer->data->maxSpeed;
        Order(1, 20);
        EXPECT_TRUE(destroyer->isMoving);
        Run(ShipHull::MoveSeconds(float(speed)) * ShipHull::T().moveDurationFactor + 1);
        EXPECT_EQ(destroyer->moves, 1);
        EXPECT_TRUE(destroyer->hasMoved);
        const Vector3 after = destroyer->get_transform()->get_position();
        EXPECT_NEAR(std::sqrt(after.x * after.x + after.z * after.z), float(speed), 2.0f);
        seen << "moved to " << after.x << "," << after.z << ";";

        // The cruiser's turn (the computer's): an island ahead refuses the move and the opponent
        // is told to carry on.
        manager->NextTurn();
        EXPECT_EQ(manager->activeUnit, cruiser->get_gameObject());
        Ref<GameObject> island = Make("Island");
        island->set_tag("Obstacle"_s);
        island->set_layer(state->layer4);
        island->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(10);
        island->get_transform()->set_position(Vector3{0, 0, 280});
        Run(0.05);
        manager->SetSelectedObject(cruiser->get_gameObject());
        TakeCalls();
        Order(1, 0);
        EXPECT_FALSE(cruiser->isMoving);
        const std::vector<std::string> calls = TakeCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "opponent.ResumeAfterDelay"), calls.end());
        EXPECT_NEAR(cruiser->get_transform()->get_position().z, 300, 1e-3);
        QuellinEngine::Object::DestroyImmediate(island);

        // Ramming: both triggers fire, both ships and some of their parts are hurt a frame later.
        manager->SetSelectedObject(cruiser->get_gameObject());
        manager->order.power = 1;
        cruiser->isMoving = true;
        cruiser->get_transform()->set_position(after + Vector3{0, 0, 20});
        cruiser->OnTriggerEnter(destroyer->tapCollider);
        destroyer->OnTriggerEnter(cruiser->tapCollider);
        Frame();
        EXPECT_LT(destroyer->data->health, destroyer->data->maxHealth);
        EXPECT_LT(cruiser->data->health, cruiser->data->maxHealth);
        for (const Ref<TallyShip>& ship : {destroyer, cruiser})
        {
            int32_t partLoss = 0;
            for (int32_t i = 0; i < ship->partTransforms->get_Length(); ++i)
                if (Ref<Game::WeaponBase> part = ship->GetPart(i))
                    partLoss += part->data->maxHealth - part->data->health;
            EXPECT_GT(partLoss, 0);
            seen << "health " << ship->data->health << " parts " << partLoss << " speed " << ship->data->maxSpeed
                 << ";";
        }
        Run(1.2); // the collision pause ends the cruiser's stopped move

        // Scripted hits bring the cruiser, which holds the turn, to 0: it sinks and the turn passes.
        Game::DamagePackage hit{};
        hit.damageObject = cruiser->get_gameObject();
        hit.hitPoint = cruiser->get_transform()->get_position() + Vector3{200, 0, 0};
        hit.damage = cruiser->data->health / 2 + 1;
        Game::BattleManager::ApplyDamage(hit);
        EXPECT_NE(cruiser->state, BattleUnit::kDestroyed);
        Game::BattleManager::ApplyDamage(hit);
        EXPECT_EQ(cruiser->state, BattleUnit::kDestroyed);
        EXPECT_FALSE(manager->gameOver);
        Run(7.2);
        EXPECT_FALSE(cruiser->get_gameObject()->get_activeSelf());
        EXPECT_NE(manager->activeUnit, cruiser->get_gameObject());
        seen << "then " << NameOf(manager->activeUnit) << " score " << (*manager->scores)[0] << ";";
        EXPECT_TRUE(reserve->get_gameObject()->get_activeSelf());
        return seen.str();
    }

    static inline Ref<Game::ShipModelBuilder> builder;
};

TEST_F(BattleOfShips, BuiltShipsMoveRamSinkAndPassTheTurn)
{
    QuellinEngine::Random::set_seed(84);
    const std::string first = Battle();
    SCOPED_TRACE(first);
}

TEST_F(BattleOfShips, ASeededBattleRepeats)
{
    QuellinEngine::Random::set_seed(1234);
    const std::string first = Battle();
    TearDown();
    SetUp();
    QuellinEngine::Random::set_seed(1234);
    const std::string second = Battle();
    EXPECT_EQ(first, second);
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::TallyShip, "UnitTest", SCRIPT_FIELD(moves), SCRIPT_METHOD(OnMoveFinished));
