#include "Game/ComputerOpponent/Campaign/Tests/OpponentMap.h"

#include "ScriptAPI/PlayerPrefs.h"

namespace CampaignTest
{
void OpponentMap::SetUp()
{
    CampaignScene::SetUp();
    QuellinEngine::PlayerPrefs::DeleteKey(Game::AiTurnPlanner::PendingTypeKey());
    state->sceneCounter = 0;
    state->stepCounter = 0;
    state->computerBonus = 0;
    state->portCapacity = 5;
}

void OpponentMap::TearDown()
{
    planner = nullptr;
    opponent = nullptr;
    Game::CampaignAiController::S().Instance = nullptr;
    QuellinEngine::PlayerPrefs::DeleteKey(Game::AiTurnPlanner::PendingTypeKey());
    CampaignScene::TearDown();
}

void OpponentMap::Computer(int32_t money)
{
    state->territories = nullptr; // a new campaign each time
    state->currentPlayerIndex = 0;
    state->turnNumber = 0;
    Build();
    ClearShips();
    state->currentPlayerIndex = 1;
    P(1)->money = money;
    P(1)->scoutPoints = 0;
    for (int32_t i = 0; i < 6; ++i)
        T(i)->data->purchaseCount = 0;
}

Ref<Game::AiTurnPlanner> OpponentMap::Planner()
{
    planner = Game::AiTurnPlanner::New();
    planner->BeginTurn();
    planner->Step();
    return planner;
}

Ref<Game::CampaignAiController> OpponentMap::Opponent()
{
    Ref<QuellinEngine::GameObject> o = QuellinEngine::GameObject::New("Opponent"_s);
    opponent = o->AddComponent<Game::CampaignAiController>();
    planner = scriptrt::As<Game::AiTurnPlanner>(Game::AiTurnPlannerHolder::get_Current());
    return opponent;
}

Ref<Game::TerritoryNode> OpponentMap::N(int32_t id)
{
    for (int32_t i = 0; i < planner->nodes->get_Length(); ++i)
        if ((*planner->nodes)[i]->id == id)
            return (*planner->nodes)[i];
    return nullptr;
}

int32_t OpponentMap::Count(int32_t at, int32_t type)
{
    int32_t n = 0;
    for (int32_t i = 0; i < T(at)->ships->get_Count(); ++i)
        if (Ref<Game::ShipData> s = T(at)->ships->get_Item(i); s->movedThisTurn && (type == 0 || s->typeId == type))
            ++n;
    return n;
}
} // namespace CampaignTest
