#include "Game/BattleUnits/PowerUp.h"

#include "scriptrt/Reflect.h"

namespace Game
{
void PowerUp::Activate()
{
    active = true;
}

void PowerUp::SetOrder(OrderPackage order)
{
    lastOrder = order;
}

void PowerUp::Execute(OrderPackage order)
{
    lastOrder = order;
    active = false;
}

void PowerUp::OnSelection(ObjectSelectionPackage)
{
}
} // namespace Game

SCRIPT_REFLECT(Game::PowerUp, "Game", SCRIPT_FIELD(collectedBy), SCRIPT_FIELD(kind), SCRIPT_FIELD(randomKind),
               SCRIPT_FIELD(active), SCRIPT_FIELD(lastOrder), SCRIPT_METHOD(Activate), SCRIPT_METHOD(SetOrder),
               SCRIPT_METHOD(Execute), SCRIPT_METHOD(OnSelection));
