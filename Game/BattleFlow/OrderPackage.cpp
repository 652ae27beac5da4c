#include "Game/BattleFlow/OrderPackage.h"

#include "scriptrt/Reflect.h"

namespace Game
{
OrderPackage OrderPackage::Zeroed(int32_t shells)
{
    OrderPackage order{};
    order.shellOffsets = scriptrt::Array<QuellinEngine::Vector2>::New(shells < 0 ? 0 : shells);
    return order;
}
} // namespace Game

SCRIPT_REFLECT(Game::OrderPackage, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(heading), SCRIPT_FIELD(power),
               SCRIPT_FIELD(elevation), SCRIPT_FIELD(targetPosition), SCRIPT_FIELD(viewPosition),
               SCRIPT_FIELD(aimPoint), SCRIPT_FIELD(extraFlag), SCRIPT_FIELD(targetIndex), SCRIPT_FIELD(shellOffsets),
               SCRIPT_FIELD(extraValue), SCRIPT_FIELD(speed), SCRIPT_FIELD(distance), SCRIPT_SERIALIZABLE);
