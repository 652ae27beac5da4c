#pragma once
// ShipTransferRecord and ShipTransfer: a fleet sent to the other player of an online match as one
// JSON array of records. Before sending, the sender gives its ships distinct random start slots;
// the receiver rebuilds every ship from its type with the ship factory (no random weapons,
// nation 1) and copies the carried fields over.
//
//     ShipTransfer::AssignStartSlots(fleet, state->maxShipsPerTerritory);
//     Ref<String> text = ShipTransfer::WriteFleet(fleet, true);          // with aircraft types
//     auto received = ShipTransfer::ReadFleet(text, senderIndex, true);
//
// A received text is untrusted: a ship that cannot be read or does not fit its type (unknown type,
// more weapons or aircraft than mounts, a negative or repeated start slot) logs one error naming
// it and is left out; the other ships stay. A text that is no JSON array logs one error.
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class ShipTransferRecord : public System::Object
{
    SCRIPT_CLASS(ShipTransferRecord, System::Object);

public:
    int32_t typeId;
    Ref<System::String> name;
    Ref<scriptrt::Array<int32_t>> weaponTypes;
    Ref<scriptrt::Array<int32_t>> aircraftTypes; // empty without aircraft; null in the second exchange
    Ref<System::String> captainName;
    int32_t captainLevel;
    Ref<scriptrt::Array<int32_t>> captainPowerUps;
    int32_t startSlot;

    void ctor() {}
};

class ShipTransfer : public System::Object
{
    SCRIPT_CLASS(ShipTransfer, System::Object);

public:
    using ShipList = Ref<System::Collections::Generic::List<Ref<ShipData>>>;

    // Ship i swaps slot i with a random slot in [i, maxShips) and takes slot i. Ships past
    // `maxShips` get -1 and one error.
    static void AssignStartSlots(ShipList fleet, int32_t maxShips);
    // The fleet as a JSON array; `withAircraft` false leaves every aircraftTypes null.
    static Ref<System::String> WriteFleet(ShipList fleet, bool withAircraft);
    // The received fleet of player `owner`; aircraft types are restored when `withAircraft`.
    static ShipList ReadFleet(Ref<System::String> text, int32_t owner, bool withAircraft);
    // The same, all or nothing: any ship that cannot be read, or a text that is no complete JSON
    // array, refuses the whole fleet with one error naming the first problem (null).
    static ShipList ReadWholeFleet(Ref<System::String> text, int32_t owner, bool withAircraft);
};
} // namespace Game
