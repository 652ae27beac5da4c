// Air strikes with the real manager in the gunnery scene: a carrier's strike at a cruiser with
// two anti-aircraft guns (chosen, commanded and fired through the manager) loses planes, drops
// and damages the cruiser; a crate a ship touches repairs it by 50 when used; a power-up strike
// and a flyover fly. What the views and the effects saw matches a golden listing, and a seeded
// run repeats it exactly.
#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Tests/AirStrikeFixture.h"
#include "ScriptAPI/Random.h"

namespace UnitTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class AirStrikeBattle : public AirStrikeScene
{
protected:
    std::string Battle()
    {
        QuellinEngine::Random::set_seed(8911);
        manager->interactive = false;
        GunSpec flak;
        flak.kind = 5;
        flak.range = 600;
        flak.damage = 70;
        flak.firingArc = 360;
        Ref<Game::BattleUnit> carrier = FlakShip(0, "Carrier", Vector3{0, 0, -2000}, 0);
        Ref<Game::AircraftLauncher> hangar = Launcher(carrier, 1, 0);
        hangar->data->health = hangar->data->maxHealth = 120;
        carrier->Init();
        Ref<Game::BattleUnit> cruiser = FlakShip(1, "Cruiser", Vector3{0, 0, 0}, 0, {flak, flak});
        cruiser->data->health = cruiser->data->maxHealth = 400;
        Run(0.1);
        TakeCalls();
        std::vector<std::string> out;
        auto section = [&](const std::string& title) {
            for (const std::string& c : TakeCalls())
                out.push_back(c);
            out.push_back("-- " + title);
        };

        // The carrier's strike at the cruiser.
        manager->activeUnit = carrier->get_gameObject();
        manager->SetSelectedObject(carrier->get_gameObject());
        manager->selectedUnit = carrier;
        manager->SelectLauncher(0);
        manager->LauncherCommand1();
        manager->SetTargetPosition(Vector3{0, 0, 0});
        manager->SetHeading(0);
        manager->FireSelectedWeapon();
        section("strike launched: strength " + std::to_string(strikes->strength) + ", guns " +
                std::to_string(strikes->aaGunCount) + ", hits " + std::to_string(strikes->attackHits));
        RunFlight();
        section("strike over: cruiser " + std::to_string(cruiser->data->health) + ", hangar " +
                std::to_string(hangar->data->health) + ", launches " + std::to_string(carrier->aircraftLaunches));

        // A repair crate the carrier touches, used on it.
        carrier->data->health = 40;
        Ref<Game::PowerUp> crate = Make("Crate")->AddComponent<Game::PowerUp>();
        crate->kind = Game::PowerUp::kRepair;
        crate->OnTriggerEnter(carrier->GetComponent<QuellinEngine::Collider>());
        manager->UsePowerUp(0);
        manager->selectedObject = carrier->get_gameObject();
        manager->FireSelectedWeapon();
        section("repaired: carrier " + std::to_string(carrier->data->health));

        // A power-up strike and a flyover.
        for (int32_t kind : {Game::PowerUp::kAirStrike, Game::PowerUp::kFlyover})
        {
            Ref<Game::PowerUp> held = Make("Held")->AddComponent<Game::PowerUp>();
            held->kind = kind;
            manager->CollectPowerUp(held);
            manager->UsePowerUp(0);
            manager->SetTargetPosition(Vector3{0, 0, 0});
            manager->FireSelectedWeapon();
            section("power-up " + std::to_string(kind) + " flying: " + std::to_string(strikes->inFlight));
            RunFlight();
            section("power-up " + std::to_string(kind) + " over: cruiser " + std::to_string(cruiser->data->health));
        }
        std::string listing;
        for (const std::string& line : out)
            listing += line + "\n";
        return listing;
    }
};

// Planes fly their straight test paths at the cruising altitude (100 for the carrier's record, the
// table's for the power-ups' records); flak bursts around the lead plane; the carrier's squadron
// loses one plane on the way, the power-up's squadron (the table's kind 1) is wiped out.
const char* const kGolden = "-- strike launched: strength 34, guns 2, hits 1\n"
                            "Flak(83,100,-239)\n"
                            "Flak(-20,100,-250)\n"
                            "Flak(53,100,-98)\n"
                            "Flak(71,100,-30)\n"
                            "Splash(16,0,-85)\n"
                            "Flak(24,100,-90)\n"
                            "ShowDamageText(Cruiser,25)\n"
                            "SetUnitHealth(1,0.9375)\n"
                            "Explosion(34,25,-19)\n"
                            "PlaneExplosion(20,100,55)\n"
                            "Flak(41,100,76)\n"
                            "Flak(-81,100,250)\n"
                            "Flak(-40,100,297)\n"
                            "Flak(83,100,324)\n"
                            "Flak(60,100,378)\n"
                            "Carrier.OnAircraftOrderDone\n"
                            "-- strike over: cruiser 375, hangar 34, launches 1\n"
                            "SetPowerSlider(0)\n"
                            "SetPowerDisplay(0)\n"
                            "SetHeadingDisplay(0)\n"
                            "ShowUnitMessage(PowerUpUsed_Repair | Carrier)\n"
                            "SetUnitHealth(0,0.9)\n"
                            "-- repaired: carrier 90\n"
                            "SetPowerSlider(0)\n"
                            "SetPowerDisplay(0)\n"
                            "SetHeadingDisplay(0)\n"
                            "ShowUnitMessage(AirSquadronLost | )\n"
                            "-- power-up 1 flying: 1\n"
                            "Flak(-21,180,131)\n"
                            "Flak(36,180,320)\n"
                            "Flak(-10,180,430)\n"
                            "Flak(-27,180,421)\n"
                            "PlaneExplosion(-20,180,459)\n"
                            "Flak(77,180,455)\n"
                            "PlaneExplosion(20,180,519)\n"
                            "PlaneExplosion(0,180,571)\n"
                            "Flak(-46,180,574)\n"
                            "Flak(49,180,573)\n"
                            "Flak(-42,180,801)\n"
                            "Carrier.OnAircraftOrderDone\n"
                            "-- power-up 1 over: cruiser 375\n"
                            "SetPowerSlider(0)\n"
                            "SetPowerDisplay(0)\n"
                            "SetHeadingDisplay(0)\n"
                            "Marker(0,0,0)\n"
                            "-- power-up 6 flying: 1\n"
                            "Carrier.OnAircraftOrderDone\n"
                            "-- power-up 6 over: cruiser 375\n";

TEST_F(AirStrikeBattle, StrikesRepairAndFlyoverMatchTheGoldenListing)
{
    EXPECT_EQ(Battle(), kGolden);
}

TEST_F(AirStrikeBattle, ASeededRunRepeatsIt)
{
    EXPECT_EQ(Battle(), kGolden);
}
} // namespace UnitTest
