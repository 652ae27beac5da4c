#include "Game/DataBinding/ObservableList.h"

#include "scriptrt/Reflect.h"

namespace Game
{
GAME_GENERIC_DEFINITION(ObservableListDefinition, "ObservableList`1", System::Object)
GAME_GENERIC_DEFINITION(KeyedMessengerDefinition, "KeyedMessenger`2", System::Object)
} // namespace Game

SCRIPT_REFLECT(Game::IObservableList, "Game", SCRIPT_METHOD(ItemsAsObjects));
