#include "Game/BattleFlow/Campaign/CampaignSeams.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ITurnPlanner, "Game", SCRIPT_METHOD(ResetCampaign), SCRIPT_METHOD(BeginTurn), SCRIPT_METHOD(Step));
SCRIPT_REFLECT(Game::AiTurnPlannerHolder, "Game", SCRIPT_PROPERTY(Current), SCRIPT_METHOD(CreateNew));
SCRIPT_REFLECT(Game::ICampaignPlayer, "Game", SCRIPT_PROPERTY(battlePending), SCRIPT_METHOD(ContinueTurn));
SCRIPT_REFLECT(Game::CampaignPlayerHolder, "Game", SCRIPT_PROPERTY(Current));
