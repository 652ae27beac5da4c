#include "Game/BattleFlow/GameSetupFlows.h"

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
template<class T>
using List = System::Collections::Generic::List<T>;

int32_t GameSetupFlows::OpponentFaction(int32_t faction)
{
    switch (faction)
    {
        case 1: return 3;
        case 2: return 4;
        case 3: return 1;
        case 4: return 2;
        default: return 3;
    }
}

Ref<PlayerRecord> GameSetupFlows::NewPlayer(int32_t index, int32_t kind, int32_t faction, int32_t side, int32_t money)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> player = PlayerRecord::New();
    player->index = index;
    player->label = System::String::Empty();
    player->slot = -1;
    player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
    player->inBattle = true;
    player->kind = kind;
    player->faction = faction;
    if (state->factionColours != nullptr && faction >= 0 && faction < state->factionColours->get_Length())
        player->colour = (*state->factionColours)[faction];
    player->name = scriptrt::Box(Faction(faction))->ToString();
    player->side = side;
    player->money = money;
    player->shipTypeStats = PlayerRecord::NewShipTypeStats();
    return player;
}

int32_t GameSetupFlows::FleetSize(int32_t fleetBudget, int32_t divisor)
{
    return divisor == 0 ? 0 : fleetBudget / divisor;
}

void GameSetupFlows::PrepareQuickBattle(int32_t difficulty, int32_t faction, int32_t fleetBudget)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    state->difficulty = difficulty;
    state->gameMode = 1;

    if (state->matchInfo == nullptr)
        state->matchInfo = MatchInfo::New();
    Ref<MatchInfo> match = state->matchInfo;
    match->sides = scriptrt::Array<int32_t>::New(2);
    (*match->sides)[0] = 0;
    (*match->sides)[1] = 1;
    match->mode = 1;
    match->kind = true;
    match->sidesEnabled = scriptrt::Array<bool>::New(2);

    if (state->players == nullptr)
        state->players = List<Ref<PlayerRecord>>::New();
    state->players->Clear();
    state->players->Add(NewPlayer(0, PlayerRecord::kHuman, faction, 0, fleetBudget));
    state->players->Add(NewPlayer(1, PlayerRecord::kComputer, OpponentFaction(faction), 1, fleetBudget));

    match->factions = scriptrt::Array<int32_t>::New(2);
    (*match->factions)[0] = state->players->get_Item(0)->faction;
    (*match->factions)[1] = state->players->get_Item(1)->faction;

    Ref<List<int32_t>> allowed = List<int32_t>::New();
    if (factory->offeredTypes != nullptr)
        for (int32_t i = 0; i < factory->offeredTypes->get_Count(); ++i)
            if (factory->offeredTypes->get_Item(i) != kTransportType)
                allowed->Add(factory->offeredTypes->get_Item(i));
    const int32_t size = FleetSize(fleetBudget, state->fleetSizeDivisor);
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = state->players->get_Item(p);
        player->battleShips = factory->CreateFleet(player, allowed, size, fleetBudget);
        if (player->battleShips->get_Count() == 1 && player->battleShips->get_Item(0) != nullptr &&
            player->battleShips->get_Item(0)->typeId == kCarrierType)
            allowed->Remove(kCarrierType);
    }
}

bool GameSetupFlows::QuickBattle(int32_t difficulty, int32_t faction, int32_t fleetBudget,
                                 Ref<System::String> sceneName)
{
    PrepareQuickBattle(difficulty, faction, fleetBudget);
    return LoadBattleScene(sceneName);
}

bool GameSetupFlows::LoadBattleScene(Ref<System::String> sceneName)
{
    return StartBattleSceneLoad(sceneName) != nullptr;
}

Ref<QuellinEngine::AsyncOperation> GameSetupFlows::StartBattleSceneLoad(Ref<System::String> sceneName)
{
    // Without a chosen scene there is nothing to load: the menu stays.
    if (System::String::IsNullOrEmpty(sceneName))
        return nullptr;
    using QuellinEngine::SceneManagement::SceneManager;
    return SceneManager::LoadSceneAsyncNameIndexInternal(sceneName, -1, false, true);
}
} // namespace Game

SCRIPT_REFLECT(Game::GameSetupFlows, "Game", SCRIPT_METHOD(OpponentFaction), SCRIPT_METHOD(NewPlayer),
               SCRIPT_METHOD(FleetSize), SCRIPT_METHOD(PrepareQuickBattle), SCRIPT_METHOD(QuickBattle),
               SCRIPT_METHOD(LoadBattleScene), SCRIPT_METHOD(StartBattleSceneLoad));
