#include "Game/Records/PlayerRecord.h"

#include "Generated/GameNames.h"
#include "scriptrt/Reflect.h"

namespace Game
{
scriptrt::Ref<scriptrt::Array<int32_t>> PlayerRecord::NewShipTypeStats()
{
    // The enumeration as the runtime lists it, so a type added to the contract is counted too.
    return scriptrt::Array<int32_t>::New(ScriptClassOf(static_cast<ShipType*>(nullptr))->enumValues.count);
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerRecord, "Game", SCRIPT_FIELD(index), SCRIPT_FIELD(label), SCRIPT_FIELD(slot),
               SCRIPT_FIELD(name), SCRIPT_FIELD(money), SCRIPT_FIELD(faction), SCRIPT_FIELD(side), SCRIPT_FIELD(kind),
               SCRIPT_FIELD(colour), SCRIPT_FIELD(scoutPoints), SCRIPT_FIELD(campaignScore),
               SCRIPT_FIELD(shipTypeStats), SCRIPT_FIELD(powerUps), SCRIPT_FIELD(battleShips), SCRIPT_FIELD(inBattle),
               SCRIPT_FIELD(attacker), SCRIPT_SERIALIZABLE);
