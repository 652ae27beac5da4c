#include "Tests/RenderScenes/Probes/HudBattleProbe.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipExtraData.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
using System::String;
namespace QE = QuellinEngine;

namespace
{
struct FixedShip
{
    const char* name;
    int32_t typeId; // row of the ship table: 1 destroyer, 2 cruiser, 3 battleship, 6 submarine
    int32_t initiative;
    int32_t health, maxHealth;
};

// The fleets in the order the set-up would list them; initiatives decide the list's order.
const FixedShip kFleets[2][4] = {
    {{"Swiftwater", 1, 35, 900, 900},
     {"Ardent", 2, 60, 1200, 1600},
     {"Bulwark", 3, 20, 3000, 3000},
     {"Shade", 6, 50, 700, 700}},
    {{"Kestrel", 1, 40, 450, 900},
     {"Meridian", 2, 55, 1600, 1600},
     {"Colossus", 3, 25, 2700, 3000},
     {"Undertow", 6, 45, 700, 700}},
};
} // namespace

void HudBattleProbe::Start()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->gameMode = 1;
    state->roundLimit = 12;
    state->turnsByUnit = true;
    state->turnTimeLimit = 0;
    state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
    const char* const names[2] = {"Aldren", "Calmora"};
    const int32_t factions[2] = {1, 3};
    const QE::Color colours[2] = {QE::Color(0.75f, 0.45f, 0.9f, 1), QE::Color(0.65f, 0.7f, 0.6f, 1)};
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
        player->name = String::FromUTF8(names[p]);
        player->faction = factions[p];
        player->colour = colours[p];
        state->players->Add(player);
    }

    Ref<Game::BattleManager> manager = QE::GameObject::New("BattleManager"_s)->AddComponent<Game::BattleManager>();
    manager->scores = scriptrt::Array<int32_t>::New(2);
    manager->damageTaken = scriptrt::Array<int32_t>::New(2);
    manager->focusUnitIndex = scriptrt::Array<int32_t>::New(2);
    manager->initiativeCeiling = 1000;
    int32_t id = 0;
    for (int32_t p = 0; p < 2; ++p)
        for (const FixedShip& ship : kFleets[p])
        {
            Ref<QE::GameObject> object = QE::GameObject::New(String::FromUTF8(ship.name));
            Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
            unit->data = Game::ShipData::New();
            unit->data->kind = Game::ShipData::kShip;
            unit->data->typeId = ship.typeId;
            unit->data->owner = p;
            unit->data->unitId = id++;
            unit->data->name = String::FromUTF8(ship.name);
            unit->data->health = ship.health;
            unit->data->maxHealth = ship.maxHealth;
            unit->data->extra = Game::ShipExtraData::New();
            unit->data->extra->cost = ship.initiative;
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
            manager->initiatives->Add(ship.initiative);
        }
    // The first turn: the highest initiative, Aldren's cruiser.
    manager->activeUnit = (*manager->units)[1];
    manager->initiativeCeiling = 60;

    // Waking, the HUD adds its view to the manager: the calls go through it as the battle's would.
    QE::Object::Instantiate(hudPrefab);
    Ref<Game::BattleHudController> hud = Game::BattleHudController::get_Instance();
    if (hud == nullptr || manager->views->get_Count() == 0)
        return;
    Ref<Game::IBattleView> view = (*manager->views)[manager->views->get_Count() - 1];
    view->BuildUnitList();
    // Unfolded, so that the list shows every entry in full.
    hud->FoldUnitList(false);
    view->RefreshUnitList();
    view->ShowCurrentScore(0, 0);
    view->ShowTurnBanner(1, "Ardent"_s, 1, state->roundLimit, factions[0]);
    if (String::Equals(openPanel, "options"_s))
    {
        state->speedFactor = 2;
        hud->ToggleOptionsWindow();
    }
    else if (String::Equals(openPanel, "rules"_s))
        hud->ShowRulesPanel(true);
    else if (String::Equals(openPanel, "concede"_s))
        hud->ShowTextPanel(true, "Msg_ConcedeBattle"_s);
    if (!gameOver)
        return;

    // The end: hits as the battle would have dealt them, then Aldren's side wins.
    const int32_t healthAtEnd[8] = {900, 1200, 2100, 700, 0, 1600, 0, 350};
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = (*state->players)[p];
        player->side = p;
        player->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    }
    for (int32_t i = 0; i < manager->unitComponents->get_Count(); ++i)
    {
        Ref<Game::ShipData> data = (*manager->unitComponents)[i]->data;
        data->health = healthAtEnd[i];
        data->scoreValue = 100 + 50 * (i % 4);
        (*state->players)[data->owner]->battleShips->Add(data);
        view->SetUnitHealth(data->unitId, data->GetHealthFraction());
    }
    (*manager->scores)[0] = 450;
    (*manager->scores)[1] = 100;
    view->HideTurnBanner();
    view->ShowGameOver(0, manager->scores);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::HudBattleProbe, "Probes", SCRIPT_FIELD(hudPrefab), SCRIPT_FIELD(gameOver),
               SCRIPT_FIELD(openPanel), SCRIPT_METHOD(Start));
