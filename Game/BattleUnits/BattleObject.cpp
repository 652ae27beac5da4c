#include "Game/BattleUnits/BattleObject.h"

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void BattleObject::DestroyObject()
{
    state = kDestroyed;
    get_gameObject()->SetActive(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleObject, "Game", SCRIPT_FIELD(state), SCRIPT_FIELD(counter), SCRIPT_FIELD(identifier),
               SCRIPT_FIELD(kind), SCRIPT_FIELD(firstValue), SCRIPT_FIELD(secondValue), SCRIPT_FIELD(pairFirst),
               SCRIPT_FIELD(pairSecond), SCRIPT_FIELD(spent), SCRIPT_FIELD(dataKeepsObject),
               SCRIPT_METHOD(DestroyObject));
