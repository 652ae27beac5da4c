// A gunnery battle with the real manager and recording views: a destroyer's two-barrel salvo at
// a cruiser 1,500 away flies, lands and takes the cruiser's health down; the end of the shot
// reaches the destroyer; its turret reloads over two rounds; a salvo at an island hits the
// obstacle. What the views saw matches a golden listing, and a seeded run repeats it exactly.
#include <sstream>

#include <gtest/gtest.h>

#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using QuellinEngine::Vector3;

// Notes the end-of-shot message and the hits an obstacle takes, in the views' record.
class GunneryProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GunneryProbe, QuellinEngine::CodeBehaviour);

public:
    void OnWeaponDone() { Calls().push_back(UnitScene::NameOf(get_gameObject()) + ".OnWeaponDone"); }
    void TakeDamage(Game::DamagePackage hit)
    {
        if (!get_gameObject()->CompareTag("Obstacle"_s))
            return;
        Calls().push_back(UnitScene::NameOf(get_gameObject()) + ".TakeDamage(" + std::to_string(hit.damage) + ")");
    }
};

class GunneryBattle : public GunneryScene
{
protected:
    // Selects the destroyer's turret, aims, fires through the manager and runs until the turn
    // has been handed back (or 10 s).
    void Salvo(float heading, float power)
    {
        manager->SetSelectedObject(destroyer->get_gameObject());
        manager->SelectTurret(0);
        manager->SetHeading(heading);
        manager->SetPower(power);
        Calls().push_back("-- fire");
        manager->FireSelectedWeapon();
        const size_t before = Calls().size();
        RunUntil(
            [&] {
                for (size_t i = before; i < Calls().size(); ++i)
                    if (Calls()[i] == "Destroyer.OnWeaponDone")
                        return true;
                return false;
            },
            10);
    }
    void Turn()
    {
        manager->NextTurn();
        Calls().push_back("-- turn: " + NameOf(manager->activeUnit));
        Run(2);
    }

    std::string Battle()
    {
        GunSpec twin;
        twin.barrels = 2;
        twin.range = 2000;
        twin.damage = 40;
        twin.blastRadius = 25;
        twin.reloadTurns = 2;
        destroyer = Ship(0, "Destroyer", Vector3{0, 0, 0}, 0, {twin});
        cruiser = Ship(1, "Cruiser", Vector3{0, 0, 1500}, 180, {GunSpec{}});
        destroyer->data->extra->cost = 9;
        (*manager->initiatives)[0] = 9;
        island = Island(Vector3{273.6f, 0, 751.8f}, 30); // 800 away on a bearing of 20
        for (const Ref<QuellinEngine::GameObject>& o : {destroyer->get_gameObject(), island})
            o->AddComponent<GunneryProbe>();
        manager->order.shellOffsets = scriptrt::Array<QuellinEngine::Vector2>::New(state->shellsPerSalvo);
        Run(0.1);
        TakeCalls();

        Turn(); // the destroyer, the higher initiative
        EXPECT_EQ(manager->activeUnit, destroyer->get_gameObject());
        manager->interactive = true;
        Salvo(0, 0.75f); // 1,500 ahead: the cruiser
        Ref<Game::Turret> gun = Gun(destroyer);
        EXPECT_LT(cruiser->data->health, 100);
        EXPECT_TRUE(gun->reloading);
        EXPECT_EQ(manager->selectedWeapon, nullptr);
        std::ostringstream seen;
        seen << "cruiser " << cruiser->data->health << ";";

        Turn(); // the cruiser
        Turn(); // a new round: one reload tick, the destroyer again
        EXPECT_EQ(manager->activeUnit, destroyer->get_gameObject());
        EXPECT_TRUE(gun->reloading);
        Calls().push_back(std::string("reloading ") + (gun->reloading ? "1" : "0"));
        Turn();
        Turn(); // the second tick: ready
        EXPECT_FALSE(gun->reloading);
        Calls().push_back(std::string("reloading ") + (gun->reloading ? "1" : "0"));

        manager->interactive = true;
        Salvo(20, 0.4f); // 800 on a bearing of 20: the island
        const int32_t cruiserAfter = cruiser->data->health;
        seen << "cruiser " << cruiserAfter << ";";
        for (const std::string& c : Calls())
            seen << c << "\n";
        return seen.str();
    }

    static inline Ref<Game::BattleUnit> destroyer, cruiser;
    static inline Ref<QuellinEngine::GameObject> island;

    void TearDown() override
    {
        destroyer = cruiser = nullptr;
        island = nullptr;
        GunneryScene::TearDown();
    }
};

TEST_F(GunneryBattle, ASalvoHitsTheCruiserTheTurretReloadsAndASalvoHitsTheIsland)
{
    QuellinEngine::Random::set_seed(86);
    const std::string seen = Battle();
    // Two blast hits on the cruiser (base 40: a half, divided by the roll, one less for the
    // shell beside the aimed one), the turret reloading through two rounds, and both shells of
    // the second salvo on the island, unrolled.
    const char* const golden = "cruiser 70;cruiser 70;"
                               R"(ShowSelection(Destroyer)
-- turn: Destroyer
SetPowerDisplay(0)
SetHeadingDisplay(0)
SetPowerDisplay(1500)
-- fire
FollowShell
SetCameraInputLocked(0)
ShowDamageText(Cruiser,16)
SetUnitHealth(1,0.84)
ShowDamageText(Cruiser,14)
SetUnitHealth(1,0.7)
ShowImpactMarker(30,1500)
ShowSelection(Destroyer)
Destroyer.OnWeaponDone
SetPowerSlider(0)
SetPowerDisplay(0)
SetHeadingDisplay(0)
ShowSelection(none)
ShowSelection(Cruiser)
opponent.BeginUnitTurn(Cruiser)
-- turn: Cruiser
SetPowerSlider(0)
SetPowerDisplay(0)
SetHeadingDisplay(0)
ShowSelection(none)
ShowSelection(Destroyer)
-- turn: Destroyer
reloading 1
SetPowerSlider(0)
SetPowerDisplay(0)
SetHeadingDisplay(0)
ShowSelection(none)
ShowSelection(Cruiser)
opponent.BeginUnitTurn(Cruiser)
-- turn: Cruiser
SetPowerSlider(0)
SetPowerDisplay(0)
SetHeadingDisplay(0)
ShowSelection(none)
ShowSelection(Destroyer)
-- turn: Destroyer
reloading 0
SetHeadingDisplay(0)
SetPowerDisplay(1500)
SetHeadingDisplay(20)
SetPowerDisplay(800)
-- fire
FollowShell
SetCameraInputLocked(0)
Island.TakeDamage(40)
ShowImpactMarker(20,800)
Island.TakeDamage(40)
ShowSelection(Destroyer)
Destroyer.OnWeaponDone
)";
    EXPECT_EQ(seen, golden);
}

TEST_F(GunneryBattle, ASeededBattleRepeatsByteForByte)
{
    QuellinEngine::Random::set_seed(1217);
    const std::string first = Battle();
    TearDown();
    SetUp();
    QuellinEngine::Random::set_seed(1217);
    const std::string second = Battle();
    EXPECT_EQ(first, second);
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::GunneryProbe, "UnitTest", SCRIPT_METHOD(OnWeaponDone), SCRIPT_METHOD(TakeDamage));
