#pragma once
// IFleetEditor: the fleet screens as their cards and icons see them. The fleet builder and the
// fleet menu register one editor (`FleetEditing::S().editor`) while their screen is up; a card
// tapped with none registered logs one warning and does nothing.
//
//     FleetEditing::S().editor = Ref<IFleetEditor>(fleetMenu);
//     FleetEditing::Editor()->SelectFleetSlot(2);      // a slot icon was clicked
//
// `ExchangeCaptain` is the points rule every captain change follows: the ship may take `option`
// when the free points plus its current captain's cost cover the new cost; the free points then
// become free + old cost - new cost. Main thread.
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "scriptrt/Object.h"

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

class FleetEditing : public System::Object
{
    SCRIPT_CLASS(FleetEditing, System::Object);

public:
    struct Statics
    {
        scriptrt::Ref<IFleetEditor> editor;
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
