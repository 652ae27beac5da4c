// The weapon base on a unit in a battle scene: the hit that destroys it, the blow its destruction
// deals to the unit that carries it, hits after destruction, and the one lingering damage effect.
#include <gtest/gtest.h>

#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Transform.h"

namespace UnitTest
{
using Game::BattleUnit;
using Game::DamagePackage;
using Game::Turret;
using Game::WeaponData;
using QuellinEngine::GameObject;

namespace
{
DamagePackage HitOn(const Ref<Turret>& weapon, int32_t damage)
{
    DamagePackage hit{};
    hit.damage = damage;
    hit.damageObject = weapon->get_gameObject();
    hit.targetKind = 1;
    hit.showDamageText = true;
    return hit;
}
} // namespace

using WeaponBases = UnitScene;

TEST_F(WeaponBases, DamageEqualToHealthDestroysAndOneLessLeavesOne)
{
    struct Case
    {
        int32_t damage;
        int32_t health;
        int32_t condition;
        std::string call;
    };
    const Case cases[] = {
        {60, 0, WeaponData::kDestroyed, "ShowWeaponHitText(Ship,2,0,destroyed)"},
        {59, 1, WeaponData::kIntact, "ShowWeaponHitText(Ship,2,0,hit)"},
        {500, 0, WeaponData::kDestroyed, "ShowWeaponHitText(Ship,2,0,destroyed)"},
        {0, 60, WeaponData::kIntact, "ShowWeaponHitText(Ship,2,0,hit)"},
        {-20, 60, WeaponData::kIntact, "ShowWeaponHitText(Ship,2,0,hit)"}, // never heals
    };
    for (const Case& c : cases)
    {
        Ref<BattleUnit> ship = AddBattleUnit(0, "Ship");
        Ref<Turret> gun = (*ship->weapons)[0];
        TakeCalls();
        Game::BattleManager::ApplyDamage(HitOn(gun, c.damage));
        EXPECT_EQ(gun->data->health, c.health) << c.damage;
        EXPECT_EQ(gun->data->condition, c.condition) << c.damage;
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{c.call}) << c.damage;
        EXPECT_EQ(ship->data->health, 100) << "no destruction damage set";
        ship->get_gameObject()->SetActive(false);
    }
}

TEST_F(WeaponBases, DestructionHitsTheCarrierOnceAndLaterHitsDoNothing)
{
    Ref<BattleUnit> ship = AddBattleUnit(0, "Carrier");
    Ref<Turret> gun = (*ship->weapons)[0];
    gun->data->destructionDamage = 30;
    Ref<GameObject> flash = Make("Flash");
    gun->destructionEffect = flash;
    gun->get_transform()->set_position(QuellinEngine::Vector3{5, 0, 0});

    Game::BattleManager::ApplyDamage(HitOn(gun, 60));
    EXPECT_EQ(gun->data->condition, WeaponData::kDestroyed);
    EXPECT_EQ(ship->data->health, 70);
    EXPECT_EQ(Pooling::Pools::FreeCount(flash), 0);

    TakeCalls();
    Game::BattleManager::ApplyDamage(HitOn(gun, 60));
    EXPECT_EQ(ship->data->health, 70);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(WeaponBases, TheDamageEffectIsMadeOnce)
{
    Ref<BattleUnit> ship = AddBattleUnit(0, "Burning");
    Ref<Turret> gun = (*ship->weapons)[0];
    gun->ShowDamageEffect(); // no prefab: nothing
    EXPECT_EQ(gun->damageEffect, nullptr);

    gun->damageEffectPrefab = Make("Smoke");
    gun->ShowDamageEffect();
    Ref<GameObject> first = gun->damageEffect;
    ASSERT_NE(first, nullptr);
    gun->ShowDamageEffect();
    EXPECT_EQ(gun->damageEffect, first);
    EXPECT_EQ(gun->get_transform()->get_childCount(), 1);
    EXPECT_EQ(first->get_transform()->get_parent(), gun->get_transform());

    // A destroyed effect counts as none: the next call makes a new one.
    QuellinEngine::Object::DestroyImmediate(first);
    gun->ShowDamageEffect();
    EXPECT_NE(gun->damageEffect, nullptr);
}

TEST_F(WeaponBases, StoppingTheDamageEffectStopsItsActiveSystemsAndKeepsIt)
{
    Ref<BattleUnit> ship = AddBattleUnit(0, "Smouldering");
    Ref<Turret> gun = (*ship->weapons)[0];
    gun->StopDamageEffect(); // none yet: nothing
    Ref<GameObject> smoke = Make("Smoke");
    smoke->AddComponent<QuellinEngine::ParticleSystem>();
    Ref<GameObject> embers = Make("Embers"), sparks = Make("Sparks");
    for (const Ref<GameObject>& child : {embers, sparks})
    {
        child->get_transform()->SetParent(smoke->get_transform(), false);
        child->AddComponent<QuellinEngine::ParticleSystem>();
    }
    sparks->SetActive(false);
    gun->damageEffectPrefab = smoke;
    gun->ShowDamageEffect();
    Ref<GameObject> effect = gun->damageEffect;
    gun->StopDamageEffect();
    auto emitting = [](const Ref<GameObject>& o) {
        return static_cast<::ParticleSystem*>(o->GetComponent<QuellinEngine::ParticleSystem>()->GetCachedPtr())
            ->GetEmissionModule()
            .GetEnabled();
    };
    EXPECT_FALSE(emitting(effect));
    EXPECT_FALSE(emitting(effect->get_transform()->GetChild(0)->get_gameObject()));
    EXPECT_TRUE(emitting(effect->get_transform()->GetChild(1)->get_gameObject())) << "an inactive one is left";
    EXPECT_EQ(gun->damageEffect, effect) << "the instance stays";
}
} // namespace UnitTest
