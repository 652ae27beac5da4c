#include "Game/AppFlow/GameTypeSelectButton.h"

#include "Game/AppFlow/OnlineFlowController.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void GameTypeSelectButton::Select()
{
    if (Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance())
        flow->SelectGameType(gameType);
}
} // namespace Game

SCRIPT_REFLECT(Game::GameTypeSelectButton, "Game", SCRIPT_FIELD(gameType), SCRIPT_METHOD(Select));
