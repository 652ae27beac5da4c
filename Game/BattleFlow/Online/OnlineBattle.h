#pragma once
// OnlineBattle: the battle's own steps of an online match (game mode 3), below the match's
// library. The battle reaches the match through the central state's `matchNetwork`
// (IMatchNetwork); the match reaches the battle's controls through `OnlineBattle::S().controls`
// once the battle scene's controls register there.
//
//     set-up:   if (OnlineBattle::PeerConnected())            // no peer: no wait, no pickups
//                   while (OnlineBattle::WaitingForPeer()) { OnlineBattle::LogPeerWait(); yield a frame; }
//     guest:    OnlineBattle::ApplyPickupLayout(records, prefab);  // the host's crates, in its order
//
// Only the host scatters new pickups; the guest takes the host's layout as it arrives, so both
// devices hold the same crates under the same indices (the relays name crates by index).
//
// What the peer sends is outside input: a layout record with a kind or owner outside their lists
// or a position that is not finite is refused on its own, with one warning for the whole layout;
// the valid records are placed. Main thread only.
#include <cstdint>
#include <string>

#include "Game/Records/IMatchNetwork.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace Game
{
using scriptrt::Ref;

// One record of the host's pickup layout: a crate in the host's crate order.
class PickupLayoutRecord : public System::Object
{
    SCRIPT_CLASS(PickupLayoutRecord, System::Object);

public:
    int32_t kind;
    QuellinEngine::Vector3 position;
    int32_t owner; // -1 nobody
    void ctor() { owner = -1; }
};

// The battle controls' operations that the peer's messages replay. The battle scene's controls
// register one (`OnlineBattle::S().controls`); without one the match falls back on the battle
// manager's own operations.
class IBattleControls : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBattleControls);

public:
    virtual void Fire() = 0;
    virtual void SelectTurret(int32_t index) = 0;
    virtual void SelectSecondary(int32_t index) = 0;
    virtual void SelectionAction(int32_t which) = 0;
    virtual void SelectUnit(int32_t unitIndex) = 0;
    virtual void Surrender() = 0;
    // The host's crates (the peer's power-up objects), replacing this device's.
    virtual void SpawnNetworkObjects(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records) = 0;
};

class OnlineBattle : public System::Object
{
    SCRIPT_CLASS(OnlineBattle, System::Object);

public:
    static constexpr int32_t kOnlineMode = 3;

    struct Statics
    {
        Ref<IBattleControls> controls;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // The running match in game mode 3; null in every other mode or without a match manager.
    static Ref<IMatchNetwork> Match();
    // Game mode 3 with a match whose client may send.
    static bool PeerConnected();
    // The match's peer has not yet said it is ready for this battle.
    static bool WaitingForPeer();
    // The wait's line, one a frame.
    static void LogPeerWait();
    // Whether this device scatters new pickups: always offline, online only the host.
    static bool PlacesOwnPickups();

    // Whether `record` can stand in this battle of `playerCount` players; `why` names the fault.
    static bool IsValidRecord(const Ref<PickupLayoutRecord>& record, int32_t playerCount, std::string& why);
    // Replaces the battle manager's crates (and the players' held power-ups) by the layout's valid
    // records, in order: each an instance of `prefab` (a bare power-up object without one), at its
    // position with its kind and owner; an owned one joins its owner's power-ups and is hidden.
    // The refused records make one warning. Returns the number placed.
    static int32_t ApplyPickupLayout(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records,
                                     Ref<QuellinEngine::GameObject> prefab);
};

// Whose turn it is, as the battle manager's local-turn rule reads it from the central state: the
// current player is a human of this device and, online, this device's player. False without a
// battle.
class PlayerTurnQuery : public System::Object
{
    SCRIPT_CLASS(PlayerTurnQuery, System::Object);

public:
    static bool IsCurrentPlayerLocalHuman();
};
} // namespace Game
