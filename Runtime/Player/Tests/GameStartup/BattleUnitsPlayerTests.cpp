// A battle played end to end in a headless player on the project's data, with the real physics
// step and a virtual clock: two players with two ships each are placed on the OpenSea scene by its
// battle set-up and the ship prefabs. The ship holding the first turn moves at full power and its
// tweens carry it to one completion; the next ship is refused a move at an island; a third rams an
// enemy, whose triggers hurt both hulls and some of their parts; scripted hits then sink the ship
// holding the turn and the turn passes on. The units watch the edge of the area the camera rig
// answers. The whole run repeats exactly under one seed, twice in one process and in another one.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/WeaponBase.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BattleUnitsPlayerFixture
{
using scriptrt::Ref;

// Records the unit messages and the turn banners the battle shows.
class UnitView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(UnitView, System::Object);

public:
    int32_t banners;
    int32_t wayBlocked;

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> name, int32_t round, int32_t roundLimit,
                        int32_t faction) override
    {
        ++banners;
    }
    void ShowUnitMessage(Ref<System::String> term) override
    {
        if (term != nullptr && term->ToUTF8() == "WayBlocked")
            ++wayBlocked;
    }
};
} // namespace BattleUnitsPlayerFixture

SCRIPT_REFLECT(BattleUnitsPlayerFixture::UnitView, "BattleUnitsPlayerFixture", SCRIPT_FIELD(banners),
               SCRIPT_FIELD(wayBlocked), SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
namespace fs = std::filesystem;
using BattleUnitsPlayerFixture::UnitView;
using Game::BattleManager;
using Game::BattleUnit;
using Game::ShipHull;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int32_t kSeed = 5309;

void StartPlayer(const PlayerFolder& folder)
{
    LaunchOnVirtualClock(folder);
}

void RunFrames(int count, double seconds = 0.02)
{
    RunVirtualFrames(count, seconds);
}

// Runs 0.1 s frames until `done` holds or `limit` seconds have passed; the seconds it took.
double RunUntil(const std::function<bool()>& done, double limit)
{
    double elapsed = 0;
    while (!done() && elapsed < limit)
    {
        RunFrames(1, 0.1);
        elapsed += 0.1;
    }
    return elapsed;
}

std::string Round(Vector3 v)
{
    std::ostringstream out;
    out << std::lround(v.x) << "," << std::lround(v.y) << "," << std::lround(v.z);
    return out.str();
}

// A unit as the record names it: its index in the battle, its owner and its type.
std::string Named(const Ref<BattleUnit>& unit)
{
    std::ostringstream out;
    out << "unit " << unit->data->unitId << " of " << unit->data->owner << " type " << unit->data->typeId;
    return out.str();
}

int32_t PartLoss(const Ref<BattleUnit>& unit)
{
    int32_t loss = 0;
    for (int32_t i = 0; unit->partTransforms != nullptr && i < unit->partTransforms->get_Length(); ++i)
        if (Ref<Game::WeaponBase> part = unit->GetPart(i))
            loss += part->data->maxHealth - part->data->health;
    return loss;
}

// Two human players on this device with a destroyer and a cruiser each, so no opponent acts and
// sinking one ship never ends the battle. Fresh records every battle: the last one hurt its own.
// The factory remembers the names it handed out, so the names differ between battles of one
// process and the record below names units by owner, type and index instead.
void PrepareBattle()
{
    QuellinEngine::Random::set_seed(kSeed);
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    state->gameMode = 1;
    state->turnsByUnit = true;
    state->matchInfo->flagA = true;
    state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2);
    state->matchInfo->sideTexts = scriptrt::Array<Ref<System::String>>::New(2);
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<Game::PlayerRecord> player = state->players->get_Item(p);
        player->inBattle = true;
        player->kind = Game::PlayerRecord::kHuman;
        player->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
        for (int32_t type : {1, 2})
            player->battleShips->Add(factory->CreateShipData(type, false, 1));
    }
    QuellinEngine::Random::set_seed(kSeed + 1);
}

// The ship holding the turn, passing over units that are not ships (at most a round of them).
Ref<ShipHull> ShipOnTurn(Scenario& s, const Ref<BattleManager>& manager)
{
    for (int32_t tries = 0; tries < 12; ++tries)
    {
        if (manager->activeUnit != nullptr)
            if (Ref<ShipHull> ship = manager->activeUnit->GetComponent<ShipHull>())
                if (ship->data != nullptr && ship->data->kind == Game::ShipData::kShip)
                    return ship;
        manager->NextTurn();
        RunFrames(60); // the banner's pause
    }
    SCENARIO_CHECK(s, false);
    return nullptr;
}

// Puts `unit` at `at`, heading `heading`.
void Place(const Ref<BattleUnit>& unit, Vector3 at, float heading)
{
    unit->get_transform()->set_position(at);
    unit->get_transform()->set_eulerAngles(Vector3{0, heading, 0});
}

// Selects `ship` as a tap does (only a shown unit can be) and orders it straight ahead at `power`.
void OrderAhead(Scenario& s, const Ref<BattleManager>& manager, const Ref<ShipHull>& ship, float power)
{
    manager->interactive = true;
    manager->order.kind = Game::OrderPackage::kNothing;
    if (manager->selectedObject != ship->get_gameObject())
        manager->SelectUnit(ship->get_gameObject());
    SCENARIO_CHECK(s, manager->selectedObject == ship->get_gameObject());
    manager->order.kind = Game::OrderPackage::kShipMove;
    manager->order.power = power;
    manager->order.heading = 0;
    manager->FireSelectedWeapon();
}

std::string PlayBattle(Scenario& s)
{
    PrepareBattle();
    CaptureConsole();
    QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSea"_s);
    RunFrames(2);
    Ref<BattleManager> manager = BattleManager::Existing();
    SCENARIO_CHECK(s, manager != nullptr);
    if (manager == nullptr)
        return "";
    Ref<UnitView> view = UnitView::New();
    manager->AddView(Ref<Game::IBattleView>(view));
    RunFrames(60);
    SCENARIO_CHECK(s, view->banners == 1);
    std::ostringstream seen;

    // The content's layers are the central state's: units are authored on the unit layer and
    // shown on the shown-unit layer; islands lie on the blocking layer.
    using QuellinEngine::LayerMask;
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    SCENARIO_CHECK(s, LayerMask::NameToLayer("Units"_s) == state->layer1);
    SCENARIO_CHECK(s, LayerMask::NameToLayer("ShownUnits"_s) == state->layer2);
    SCENARIO_CHECK(s, LayerMask::NameToLayer("HiddenUnits"_s) == state->layer3);
    SCENARIO_CHECK(s, LayerMask::NameToLayer("Obstacles"_s) == state->layer4);
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
        SCENARIO_CHECK(s, manager->units->get_Item(i)->get_layer() == state->layer2);

    // The camera rig answers the battle area the units watch.
    QuellinEngine::Vector2 area{};
    SCENARIO_CHECK(s, ShipHull::TryGetBattleArea(area));
    SCENARIO_CHECK(s, area.x == 4000 && area.y == 4000);

    // A move at full power: the tweens carry the ship its distance ahead, to one completion,
    // across the edge of the area, which warns it.
    Ref<ShipHull> mover = ShipOnTurn(s, manager);
    if (mover == nullptr)
        return "";
    const float distance = ShipHull::MoveDistance(1, mover->data->maxSpeed, 0) * ShipHull::T().rangeFactor;
    const float startZ = area.y - distance * 0.5f;
    Place(mover, Vector3{-3000, 0, startZ}, 0);
    RunFrames(1);
    OrderAhead(s, manager, mover, 1);
    SCENARIO_CHECK(s, mover->isMoving);
    const double took = RunUntil([&] { return !mover->isMoving; }, 300);
    SCENARIO_CHECK(s, !mover->isMoving && mover->hasMoved);
    SCENARIO_CHECK(s, std::fabs(took - ShipHull::MoveSeconds(distance) * ShipHull::T().moveDurationFactor) < 1.0);
    const Vector3 moved = mover->get_transform()->get_position();
    SCENARIO_CHECK(s, std::fabs(moved.z - (startZ + distance)) < 0.5f && std::fabs(moved.x + 3000) < 0.5f);
    SCENARIO_CHECK(s, mover->outOfAreaWarned && mover->state == BattleUnit::kNormal);
    seen << "moved " << Named(mover) << " to " << Round(moved) << "\n";

    // The next ship is refused a move at an island just ahead: it stays, and says why.
    manager->NextTurn();
    RunFrames(60);
    Ref<ShipHull> blocked = ShipOnTurn(s, manager);
    if (blocked == nullptr)
        return "";
    Place(blocked, Vector3{3000, 0, -3000}, 0);
    Ref<GameObject> island = GameObject::New("Island"_s);
    island->set_tag("Obstacle"_s);
    island->set_layer(LayerMask::NameToLayer("Obstacles"_s));
    island->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(20);
    const float reach = blocked->tapCollider->get_height() * 0.5f + ShipHull::kRayReach;
    island->get_transform()->set_position(Vector3{3000, 0, -3000 + reach + 10});
    RunFrames(1);
    OrderAhead(s, manager, blocked, 1);
    SCENARIO_CHECK(s, !blocked->isMoving);
    SCENARIO_CHECK(s, view->wayBlocked == 1);
    RunFrames(10);
    SCENARIO_CHECK(s, std::fabs(blocked->get_transform()->get_position().z + 3000) < 1e-3f);
    seen << "refused " << Named(blocked) << "\n";
    QuellinEngine::Object::Destroy(island);

    // The next ship rams an enemy lying across its way, beyond the reach of its rays: both
    // triggers fire in the physics step, both hulls and some of their parts are hurt.
    manager->NextTurn();
    RunFrames(60);
    Ref<ShipHull> rammer = ShipOnTurn(s, manager);
    if (rammer == nullptr)
        return "";
    Ref<ShipHull> rammed;
    for (int32_t i = 0; i < manager->unitComponents->get_Count() && rammed == nullptr; ++i)
    {
        Ref<ShipHull> other = manager->unitComponents->get_Item(i)->GetComponent<ShipHull>();
        if (other != nullptr && other->data->owner != rammer->data->owner && other->data->kind == Game::ShipData::kShip)
            rammed = other;
    }
    SCENARIO_CHECK(s, rammed != nullptr);
    if (rammed == nullptr)
        return "";
    // A ship ignores collisions while the move's input lock holds (its first seconds): the ram is
    // sailed at the slow timing, so that it comes after the lock.
    const float quickFactor = ShipHull::T().moveDurationFactor;
    ShipHull::T().moveDurationFactor = 1.0f;
    Place(rammer, Vector3{0, 0, 3000}, 0);
    // First within the reach of the rays: a seen ship is in the way as an island is.
    const float reachOfRays = rammer->tapCollider->get_height() * 0.5f + ShipHull::kRayReach;
    Place(rammed, Vector3{0, 0, 3000 + reachOfRays - 10 + rammed->tapCollider->get_radius()}, 90);
    RunFrames(1);
    OrderAhead(s, manager, rammer, 1);
    SCENARIO_CHECK(s, !rammer->isMoving && view->wayBlocked == 2);
    const float ahead = reachOfRays + 10;
    Place(rammed, Vector3{0, 0, 3000 + ahead + rammed->tapCollider->get_radius()}, 90);
    RunFrames(1);
    const int32_t rammerHealth = rammer->data->health, rammedHealth = rammed->data->health;
    OrderAhead(s, manager, rammer, 1);
    SCENARIO_CHECK(s, rammer->isMoving);
    RunUntil([&] { return !rammer->isMoving; }, 300);
    SCENARIO_CHECK(s, rammer->hasCollided && rammed->hasCollided);
    SCENARIO_CHECK(s, rammer->data->health < rammerHealth && rammed->data->health < rammedHealth);
    SCENARIO_CHECK(s, PartLoss(rammer) > 0 && PartLoss(rammed) > 0);
    // The ram stopped the move short of its distance.
    SCENARIO_CHECK(s, rammer->get_transform()->get_position().z < 3000 + ahead + 20);
    ShipHull::T().moveDurationFactor = quickFactor;
    for (const Ref<ShipHull>& ship : {rammer, rammed})
        seen << "rammed " << Named(ship) << " health " << ship->data->health << " parts " << PartLoss(ship) << " at "
             << Round(ship->get_transform()->get_position()) << "\n";

    // Scripted hits bring the ship holding the turn to 0: it sinks and the turn passes on.
    manager->NextTurn();
    RunFrames(60);
    Ref<ShipHull> sunk = ShipOnTurn(s, manager);
    if (sunk == nullptr)
        return "";
    Game::DamagePackage hit{};
    hit.damageObject = sunk->get_gameObject();
    hit.hitPoint = sunk->get_transform()->get_position() + Vector3{300, 0, 0};
    hit.damage = sunk->data->health - 1;
    BattleManager::ApplyDamage(hit);
    SCENARIO_CHECK(s, sunk->state != BattleUnit::kDestroyed && sunk->data->health == 1);
    hit.damage = 1;
    BattleManager::ApplyDamage(hit);
    SCENARIO_CHECK(s, sunk->state == BattleUnit::kDestroyed);
    SCENARIO_CHECK(s, !manager->gameOver);
    RunUntil([&] { return !sunk->get_gameObject()->get_activeSelf(); }, 10);
    SCENARIO_CHECK(s, !sunk->get_gameObject()->get_activeSelf());
    RunFrames(60);
    SCENARIO_CHECK(s, manager->activeUnit != nullptr && manager->activeUnit != sunk->get_gameObject());
    SCENARIO_CHECK(s, CapturedConsole().find("Exception") == std::string::npos);
    seen << "sunk " << Named(sunk) << " then " << Named(manager->activeUnit->GetComponent<BattleUnit>()) << " scores "
         << (*manager->scores)[0] << "/" << (*manager->scores)[1] << "\n";
    return seen.str();
}

void RunAndWrite(const fs::path& out)
{
    RunScenario([out] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        StartPlayer(folder);
        RunFrames(3); // the boot scene's loaders
        const std::string first = PlayBattle(s);
        const std::string again = PlayBattle(s);
        SCENARIO_CHECK(s, !first.empty());
        SCENARIO_CHECK_TEXT(s, again, first);
        {
            // Finish ends the child at once: the file is closed before.
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            file << first;
        }
        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BattleUnitsPlayer, ShipsMoveAreRefusedRamAndSinkOnTheOpenSeaTheSameWayEveryTime)
{
    // The scenarios run in child processes that start this test again: a name they all compute.
    const fs::path folder =
        fs::temp_directory_path() /
        ("quellin-battle-units-" + std::to_string(std::hash<std::string>{}(QUELLIN_CONTENT_SOURCES)));
    fs::create_directories(folder);
    RunAndWrite(folder / "first.txt");
    RunAndWrite(folder / "second.txt");
    const std::string first = ReadAll(folder / "first.txt");
    EXPECT_NE(first.find("moved "), std::string::npos);
    EXPECT_NE(first.find("sunk "), std::string::npos);
    EXPECT_EQ(ReadAll(folder / "second.txt"), first);
    fs::remove_all(folder);
}
} // namespace
