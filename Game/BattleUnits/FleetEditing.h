#pragma once
// IFleetEditor: the fleet screens as their cards and icons see them. The fleet builder and the
// fleet menu register one editor (`FleetEditing::S().editor`) while their screen is up; a card
// tapped with none registered logs one warning and does nothing.
//
//     FleetEditing::S().editor = Ref<IFleetEditor>(fleetMenu);
//     FleetEditing::Editor()->SelectFleetSlot(2);      // a slot icon was clicked
//
// IFleetBuilderSide: the battle scene as the fleet builder sees it while it buys reinforcements
// (mode 1) or refits the ships in play (mode 2): the current side's ships and its message window.
// The scene that opens the builder in those modes registers one (`FleetEditing::S().battleSide`).
//
// IFleetScreens: the fleet screens as the campaign map opens them (the shipyard buys, the fleet
// manager refits). The fleet menu registers itself (`FleetEditing::S().screens`) while it exists;
// the campaign, built below the menus, reaches it only through this.
//
// `ExchangeCaptain` is the points rule every captain change follows: the ship may take `option`
// when the free points plus its current captain's cost cover the new cost; the free points then
// become free + old cost - new cost. Main thread.
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
class IFleetEditor : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IFleetEditor);

public:
    // The fleet builder: slot `slot` becomes the selected one and offers the types allowed for it.
    virtual void SelectFleetSlot(int32_t slot) = 0;
    // The fleet builder: the ship type of card `cardIndex` goes to the selected slot when allowed.
    virtual void AssignShipType(int32_t cardIndex) = 0;
    // The fleet menu: the captain at `index` of its list for the ship being edited (refused with a
    // message when the points do not cover it).
    virtual void SelectExtra(int32_t index) = 0;
};

class IFleetBuilderSide : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IFleetBuilderSide);

public:
    // Ships the current side has in the battle.
    virtual int32_t GetSideShipCount() = 0;
    // Ships the current side has added during the battle (reinforcements so far).
    virtual int32_t GetSideAddedShipCount() = 0;
    // Ship `index` (0 .. GetSideShipCount() - 1) of the current side: the battle's own record.
    virtual scriptrt::Ref<ShipData> GetSideShip(int32_t index) = 0;
    // Shows `text` (already localized) in the scene's message window.
    virtual void ShowMessage(scriptrt::Ref<System::String> text) = 0;
};

class IFleetScreens : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IFleetScreens);

public:
    // Opens the fleet editor: `mode` 1 buys ships with `budget` (the money), 2 manages the ships
    // loaded by LoadShips; `faction` is the side's nation.
    virtual void ShowShip(int32_t budget, int32_t faction, int32_t mode) = 0;
    // The ships of a territory become the editor's ship array (the list itself, not copies).
    virtual void LoadShips(scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<ShipData>>> ships) = 0;
    // Rebuilds the editor's objects for its state (back one screen).
    virtual void Refresh() = 0;
    // Hides the editor and resets the fleet builder.
    virtual void CloseEditor() = 0;
    // Activates or deactivates the fleet view's root object.
    virtual void SetFleetViewActive(bool active) = 0;
    // 2 while a sub-screen is up (leaving it needs no question).
    virtual int32_t GetState() = 0;
    // True in the buying mode (1).
    virtual bool IsPurchaseMode() = 0;
    // The money left.
    virtual int32_t GetPoints() = 0;
    // The ships bought since ShowShip, in order.
    virtual scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<ShipData>>> GetPurchasedShips() = 0;
    // The ship slots (null for an empty slot).
    virtual scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<ShipData>>> GetSlots() = 0;
};

class FleetEditing : public System::Object
{
    SCRIPT_CLASS(FleetEditing, System::Object);

public:
    struct Statics
    {
        scriptrt::Ref<IFleetEditor> editor;
        scriptrt::Ref<IFleetBuilderSide> battleSide;
        scriptrt::Ref<IFleetScreens> screens;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // The registered editor; null (with a warning naming `what`) when none is.
    static scriptrt::Ref<IFleetEditor> Editor(const char* what);
    // The free points after `ship` takes `option`, or -1 (nothing changed) when they do not cover it.
    static int32_t ExchangeCaptain(scriptrt::Ref<ShipData> ship, scriptrt::Ref<ShipExtraData> option,
                                   int32_t freePoints);
};
} // namespace Game
