// The ship model builder in a battle scene: weapons on occupied mounts only, with their own
// records, angles and arcs; the decoration and effect objects; the unit id; and bad input (a kind
// without a model, data shorter than the model's mounts, a model without its decoration child).
#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::BattleUnit;
using Game::ShipData;
using Game::ShipModelBuilder;
using Game::Turret;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

class ModelBuilder : public UnitScene
{
protected:
    void SetUp() override
    {
        UnitScene::SetUp();
        builder = Make("Builder")->AddComponent<ShipModelBuilder>();
        // A destroyer model with three turret mounts, two effect roots and the decoration child.
        Ref<GameObject> model = Make("DestroyerModel");
        Ref<BattleUnit> unit = model->AddComponent<BattleUnit>();
        unit->turretMounts = scriptrt::Array<Ref<Transform>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*unit->turretMounts)[i] = Child(model, "Mount");
        unit->effectRoots = scriptrt::Array<Ref<Transform>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            (*unit->effectRoots)[i] = Child(model, "EffectRoot");
        Child(model, "Decoration");
        builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(3);
        (*builder->shipPrefabs)[2] = model;
        builder->weaponPrefabs = scriptrt::Array<Ref<GameObject>>::New(16);
        for (int32_t t = 1; t < 16; ++t)
        {
            Ref<GameObject> weapon = Make("Weapon");
            weapon->AddComponent<Turret>()->damageEffectPrefab = Make("Smoke");
            (*builder->weaponPrefabs)[t] = weapon;
        }
        builder->shipDecorationPrefab = Make("Flag");
        builder->effectPrefab = Make("Effect");
        spawn = Make("Spawn")->get_transform();
        spawn->set_position(Vector3{100, 0, -50});
    }

    static Ref<Transform> Child(const Ref<GameObject>& parent, const char* name)
    {
        Ref<GameObject> child = GameObject::New(System::String::FromUTF8(name));
        child->get_transform()->SetParent(parent->get_transform(), false);
        return child->get_transform();
    }

    // Destroyer data: weapon types, mount angles, one icon position per weapon.
    static Ref<ShipData> Data(std::vector<int32_t> types, std::vector<int32_t> angles)
    {
        Ref<ShipData> data = ShipData::New();
        data->kind = ShipData::kShip;
        data->typeId = 2;
        data->maxHealth = data->health = 300;
        data->weaponTypes = scriptrt::Array<int32_t>::New(int32_t(types.size()));
        data->mountAngles = scriptrt::Array<int32_t>::New(int32_t(angles.size()));
        data->mountIconPositions = scriptrt::Array<QuellinEngine::Vector2>::New(int32_t(types.size()));
        for (size_t i = 0; i < types.size(); ++i)
            (*data->weaponTypes)[int32_t(i)] = types[i];
        for (size_t i = 0; i < angles.size(); ++i)
            (*data->mountAngles)[int32_t(i)] = angles[i];
        return data;
    }

    Ref<GameObject> Build(const Ref<ShipData>& data, int32_t unitId)
    {
        Ref<GameObject> model = builder->BuildUnit(data->kind, data, spawn, unitId);
        if (model != nullptr)
            made->Add(model);
        return model;
    }

    static inline Ref<ShipModelBuilder> builder;
    static inline Ref<Transform> spawn;
};

TEST(ShipModelBuilderArcs, AWeaponWithoutATableArcTakesOneByItsMount)
{
    const std::pair<int32_t, float> cases[] = {{0, 220}, {180, 220}, {90, 170}, {270, 170}, {360, 90}, {45, 0}};
    for (const auto& [angle, arc] : cases)
        EXPECT_FLOAT_EQ(ShipModelBuilder::ArcForMount(angle), arc) << angle;
}

TEST_F(ModelBuilder, WeaponsGoOnOccupiedMountsWithTheirOwnRecords)
{
    Ref<ShipData> data = Data({2, 0, 1}, {0, 90, 180});
    Ref<GameObject> ship = Build(data, 4);
    ASSERT_NE(ship, nullptr);
    Ref<BattleUnit> unit = ship->GetComponent<BattleUnit>();
    EXPECT_EQ(unit->data, data);
    EXPECT_NEAR(ship->get_transform()->get_position().x, 100, 1e-4);
    EXPECT_EQ((*unit->turretMounts)[0]->get_childCount(), 1);
    EXPECT_EQ((*unit->turretMounts)[1]->get_childCount(), 0); // type 0: empty
    EXPECT_EQ((*unit->turretMounts)[2]->get_childCount(), 1);
    EXPECT_EQ((*unit->turretMounts)[0]->get_root(), ship->get_transform()); // the copy's own mounts

    Ref<Turret> bow = (*unit->turretMounts)[0]->GetChild(0)->GetComponent<Turret>();
    Ref<Turret> stern = (*unit->turretMounts)[2]->GetChild(0)->GetComponent<Turret>();
    ASSERT_NE(bow, nullptr);
    ASSERT_NE(stern, nullptr);
    EXPECT_EQ(bow->data->kind, 2);
    EXPECT_EQ(bow->data->mountIndex, 0);
    EXPECT_FLOAT_EQ(bow->data->firingArc, 170); // the table's arc stays, whatever the mount says
    EXPECT_EQ(stern->data->mountAngle, 180);
    EXPECT_EQ(stern->data->mountIndex, 2);
    EXPECT_NEAR(stern->get_transform()->get_localEulerAngles().y, 180, 1e-3);
    EXPECT_NE(bow->damageEffectPrefab, nullptr);

    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ((*unit->effectRoots)[i]->get_childCount(), 1);
    EXPECT_EQ(ship->get_transform()->Find("Decoration"_s)->get_childCount(), 1);
}

TEST_F(ModelBuilder, TwoBuildsGiveSeparateRecordsAndTheLastUnitId)
{
    Ref<ShipData> data = Data({2, 0, 1}, {0, 90, 180});
    Ref<GameObject> first = Build(data, 4);
    Ref<GameObject> second = Build(data, 9);
    Ref<Turret> a = (*first->GetComponent<BattleUnit>()->turretMounts)[0]->GetChild(0)->GetComponent<Turret>();
    Ref<Turret> b = (*second->GetComponent<BattleUnit>()->turretMounts)[0]->GetChild(0)->GetComponent<Turret>();
    EXPECT_NE(a->data, b->data);
    b->data->health -= 50;
    EXPECT_NE(a->data->health, b->data->health);
    EXPECT_EQ(data->unitId, 9);
}

TEST_F(ModelBuilder, SubmarinesShowNoLingeringDamageOnTheirWeapons)
{
    Ref<ShipData> data = Data({8, 8, 8}, {0, 0, 180});
    data->typeId = 6;
    builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(7);
    (*builder->shipPrefabs)[6] = Make("SubModel");
    Ref<BattleUnit> unit = (*builder->shipPrefabs)[6]->AddComponent<BattleUnit>();
    unit->turretMounts = scriptrt::Array<Ref<Transform>>::New(1);
    (*unit->turretMounts)[0] = Child((*builder->shipPrefabs)[6], "Mount");
    Child((*builder->shipPrefabs)[6], "Decoration");
    Ref<GameObject> sub = Build(data, 1);
    Ref<Turret> tube = (*sub->GetComponent<BattleUnit>()->turretMounts)[0]->GetChild(0)->GetComponent<Turret>();
    EXPECT_EQ(tube->damageEffectPrefab, nullptr);
}

TEST_F(ModelBuilder, BadInputIsLoggedOnceAndBuiltAsFarAsItFits)
{
    {
        LogRecorder log;
        Ref<ShipData> shortData = Data({1, 1}, {0, 90}); // the model has three mounts
        Ref<GameObject> ship = Build(shortData, 2);
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "ship type 2"), 1u);
        Ref<BattleUnit> unit = ship->GetComponent<BattleUnit>();
        EXPECT_EQ((*unit->turretMounts)[1]->get_childCount(), 1);
        EXPECT_EQ((*unit->turretMounts)[2]->get_childCount(), 0);
    }
    {
        LogRecorder log;
        Ref<ShipData> odd = Data({1}, {0});
        EXPECT_EQ(builder->BuildUnit(7, odd, spawn, 1), nullptr);
        EXPECT_EQ(builder->BuildUnit(0, odd, spawn, 1), nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "unit kind 7"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "unit kind 0"), 1u);
    }
    {
        LogRecorder log;
        QuellinEngine::Object::DestroyImmediate(
            (*builder->shipPrefabs)[2]->get_transform()->Find("Decoration"_s)->get_gameObject());
        Ref<GameObject> plain = Build(Data({1, 1, 1}, {0, 90, 180}), 3);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "no decoration child"), 1u);
        EXPECT_EQ((*plain->GetComponent<BattleUnit>()->turretMounts)[2]->get_childCount(), 1);
    }
}

TEST_F(ModelBuilder, ReplacingAWeaponPutsTheNewOneOnTheMount)
{
    Ref<ShipData> data = Data({2, 0, 1}, {0, 90, 180});
    Ref<GameObject> ship = Build(data, 4);
    Ref<Transform> mount = (*ship->GetComponent<BattleUnit>()->turretMounts)[0];
    (*data->weaponTypes)[0] = 3;
    builder->ReplaceWeapon(mount, data, 0);
    Frame(); // the old model goes at the end of the frame
    ASSERT_EQ(mount->get_childCount(), 1);
    EXPECT_EQ(mount->GetChild(0)->GetComponent<Turret>()->data->kind, 3);
}
} // namespace UnitTest
