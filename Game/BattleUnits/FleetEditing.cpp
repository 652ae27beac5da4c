#include "Game/BattleUnits/FleetEditing.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
scriptrt::Ref<IFleetEditor> FleetEditing::Editor(const char* what)
{
    if (S().editor == nullptr)
        QuellinEngine::Debug::LogWarning(
            System::String::Concat("No fleet screen is open to take the choice of "_s, System::String::FromUTF8(what)));
    return S().editor;
}

int32_t FleetEditing::ExchangeCaptain(scriptrt::Ref<ShipData> ship, scriptrt::Ref<ShipExtraData> option,
                                      int32_t freePoints)
{
    if (ship == nullptr || option == nullptr)
        return -1;
    const int32_t oldCost = ship->extra == nullptr ? 0 : int32_t(ship->extra->cost);
    const int32_t newCost = option->cost;
    if (freePoints + oldCost < newCost)
        return -1;
    ship->extra = option;
    return freePoints + oldCost - newCost;
}
} // namespace Game

SCRIPT_REFLECT(Game::IFleetEditor, "Game", SCRIPT_METHOD(SelectFleetSlot), SCRIPT_METHOD(AssignShipType),
               SCRIPT_METHOD(SelectExtra));
SCRIPT_REFLECT(Game::IFleetBuilderSide, "Game", SCRIPT_METHOD(GetSideShipCount), SCRIPT_METHOD(GetSideAddedShipCount),
               SCRIPT_METHOD(GetSideShip), SCRIPT_METHOD(ShowMessage));
SCRIPT_REFLECT(Game::IFleetScreens, "Game", SCRIPT_METHOD(ShowShip), SCRIPT_METHOD(LoadShips), SCRIPT_METHOD(Refresh),
               SCRIPT_METHOD(CloseEditor), SCRIPT_METHOD(SetFleetViewActive), SCRIPT_METHOD(GetState),
               SCRIPT_METHOD(IsPurchaseMode), SCRIPT_METHOD(GetPoints), SCRIPT_METHOD(GetPurchasedShips),
               SCRIPT_METHOD(GetSlots));
SCRIPT_REFLECT(Game::FleetEditing, "Game", SCRIPT_METHOD(ExchangeCaptain));
