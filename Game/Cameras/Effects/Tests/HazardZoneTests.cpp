// The hazard zone: only the active unit rolls, where the effect lands for a roll, the damage
// range, travel between rolls, and the bobbing floating objects.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/Effects/HazardZone.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace EffectsTest
{
using Game::HazardZone;
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using QuellinEngine::Vector3;

// Keeps every damage package the manager relays.
class DamageView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(DamageView, System::Object);

public:
    static std::vector<Game::DamagePackage>& Hits()
    {
        static std::vector<Game::DamagePackage> hits;
        return hits;
    }
    void DamageRelayed(Game::DamagePackage package) override
    {
        package.damageObject = nullptr; // the test reads values only; no reference outside the heap
        Hits().push_back(package);
    }
};

class HazardZone_ : public EffectsScene
{
protected:
    void SetUp() override
    {
        EffectsScene::SetUp();
        DamageView::Hits().clear();
        manager->AddView(Ref<Game::IBattleView>(DamageView::New()));
        splash = Make("Splash");
        splash->SetActive(false);
        zone = Make("Zone")->AddComponent<HazardZone>();
        zone->effectPrefab = splash;
    }
    void TearDown() override
    {
        DamageView::Hits().clear();
        zone = nullptr;
        splash = nullptr;
        EffectsScene::TearDown();
    }
    // A seed whose first integer draw in -5..4 is `r`.
    static int32_t SeedFor(int32_t r)
    {
        for (int32_t seed = 1;; ++seed)
        {
            Random::set_seed(seed);
            if (Random::Range(-5, 5) == r)
                return seed;
        }
    }
    Ref<QuellinEngine::Collider> HullOf(const Ref<Game::BattleUnit>& unit)
    {
        return unit->GetComponent<QuellinEngine::Collider>();
    }

    static inline Ref<GameObject> splash;
    static inline Ref<HazardZone> zone;
};

TEST_F(HazardZone_, OnlyTheActiveUnitRollsAndTravelIsMeasuredFromEntry)
{
    Ref<Game::BattleUnit> active = Unit("Active", 0, Vector3{0, 0, 0});
    Ref<Game::BattleUnit> other = Unit("Other", 1, Vector3{0, 0, 0});
    active->data->health = other->data->health = 1000000;
    manager->activeUnit = active->get_gameObject();
    Frame();

    // Far past the travel distance, many times: the other unit never rolls.
    zone->OnTriggerEnter(HullOf(other));
    for (int i = 1; i <= 40; ++i)
    {
        other->get_transform()->set_position(Vector3{float(i) * 50.0f, 0, 0});
        zone->OnTriggerStay(HullOf(other));
    }
    EXPECT_TRUE(DamageView::Hits().empty());
    EXPECT_EQ(zone->lastPosition.x, 0.0f);

    // The active unit: entering sets the start; a re-entry starts the distance again, so 50 units
    // in two legs of 25 with a re-entry between them never roll.
    auto moveTo = [&](float x) { active->get_transform()->set_position(Vector3{x, 0, 0}); };
    moveTo(100);
    zone->OnTriggerEnter(HullOf(active));
    EXPECT_EQ(zone->lastPosition.x, 100.0f);
    moveTo(125);
    zone->OnTriggerStay(HullOf(active));
    EXPECT_EQ(zone->lastPosition.x, 100.0f) << "25 units (625) is short of 1200";
    zone->OnTriggerEnter(HullOf(active));
    moveTo(150);
    zone->OnTriggerStay(HullOf(active));
    EXPECT_EQ(zone->lastPosition.x, 125.0f);
    EXPECT_TRUE(DamageView::Hits().empty());

    // 35 units (1225) from the last start is enough: a roll, and the start moves there.
    moveTo(160);
    zone->OnTriggerStay(HullOf(active));
    EXPECT_EQ(zone->lastPosition.x, 160.0f);
}

TEST_F(HazardZone_, TheRollPlacesTheEffectAndTheDamage)
{
    Ref<GameObject> target = Make("Target");
    struct Case
    {
        int32_t r;
        bool hit;
        Vector3 at;
    };
    const Vector3 unit{10, 0, -40};
    for (const Case& c : {Case{-1, false, {}}, Case{0, true, unit}, Case{4, true, unit + Vector3{20, -8, 20}}})
    {
        SCOPED_TRACE(c.r);
        DamageView::Hits().clear();
        const int32_t freeBefore = Pooling::Pools::FreeCount(splash);
        Random::set_seed(SeedFor(c.r));
        zone->Roll(unit, target);
        ASSERT_EQ(DamageView::Hits().size(), c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        const Game::DamagePackage hit = DamageView::Hits()[0];
        EXPECT_EQ(hit.hitPoint.x, c.at.x);
        EXPECT_EQ(hit.hitPoint.y, c.at.y);
        EXPECT_EQ(hit.hitPoint.z, c.at.z);
        EXPECT_EQ(hit.targetKind, 0);
        EXPECT_TRUE(hit.showHitEffect);
        EXPECT_TRUE(hit.showDamageText);
        EXPECT_EQ(Pooling::Pools::FreeCount(splash), 0) << freeBefore;
    }
}

TEST_F(HazardZone_, DamageStaysWithinTenToNineteenOverManyRolls)
{
    Ref<GameObject> target = Make("Target");
    zone->effectPrefab = nullptr; // the damage comes without an effect; one warning says so
    LogRecorder log;
    Random::set_seed(7);
    int32_t low = 100, high = 0, hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        DamageView::Hits().clear();
        zone->Roll(Vector3{0, 0, 0}, target);
        for (const Game::DamagePackage& hit : DamageView::Hits())
        {
            low = std::min(low, hit.damage);
            high = std::max(high, hit.damage);
            ++hits;
        }
    }
    EXPECT_GT(hits, 400);
    EXPECT_LT(hits, 600);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 19);
    EXPECT_EQ(log.Count(kLogTypeWarning, "no effect prefab"), 1u);
}

TEST_F(HazardZone_, FloatingObjectsStartDeepAndYoyo)
{
    zone->get_gameObject()->SetActive(false);
    zone->floatingObjects = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(4);
    for (int i = 0; i < 3; ++i)
    {
        Ref<GameObject> mine = Make("Mine", Vector3{float(i) * 5.0f, 0, 7});
        mine->get_transform()->SetParent(zone->get_transform(), true);
        (*zone->floatingObjects)[i] = mine->get_transform();
    }
    LogRecorder log;
    zone->get_gameObject()->SetActive(true);
    Frame(); // Start
    EXPECT_EQ(log.Count(kLogTypeWarning, "empty entry"), 1u);
    float start[3];
    for (int i = 0; i < 3; ++i)
    {
        const Vector3 local = (*zone->floatingObjects)[i]->get_localPosition();
        start[i] = local.y;
        EXPECT_GE(local.y, -13.0f);
        EXPECT_LE(local.y, -5.0f);
        EXPECT_EQ(local.x, float(i) * 5.0f);
        EXPECT_EQ(local.z, 7.0f);
    }
    // Delay up to 3 s and a leg up to 2.5 s: within 11 s each has gone up and come back down.
    float highest[3] = {-100, -100, -100}, lastLow[3] = {100, 100, 100};
    bool cameBack[3] = {};
    for (int step = 0; step < 550; ++step)
    {
        Frame();
        for (int i = 0; i < 3; ++i)
        {
            const float y = (*zone->floatingObjects)[i]->get_localPosition().y;
            EXPECT_GE(y, start[i] - 1e-3f);
            EXPECT_LE(y, start[i] + 6.0f + 1e-3f);
            highest[i] = std::max(highest[i], y);
            if (highest[i] > start[i] + 3.9f && y < start[i] + 0.1f)
                cameBack[i] = true;
            lastLow[i] = std::min(lastLow[i], y);
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(highest[i], start[i] + 3.9f) << i;
        EXPECT_TRUE(cameBack[i]) << i;
    }
}
} // namespace EffectsTest

SCRIPT_REFLECT(EffectsTest::DamageView, "EffectsTest", SCRIPT_IMPLEMENTS(Game::IBattleView));
