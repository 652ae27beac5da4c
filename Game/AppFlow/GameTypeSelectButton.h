#pragma once
// GameTypeSelectButton: a menu button that chooses one game type (the campaign map to play). The
// button's click calls Select; a locked type shows its pop-up through the flow controller.
//
//     GameTypeSelectButton (on the button's object, gameType set in the scene)
//     Button.onClick -> GameTypeSelectButton.Select
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class GameTypeSelectButton : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GameTypeSelectButton, QuellinEngine::CodeBehaviour);

public:
    int32_t gameType;

    // Asks the menu scene's flow controller (found, or created with none) to choose `gameType`.
    void Select();
};
} // namespace Game
