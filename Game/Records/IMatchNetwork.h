#pragma once
// IMatchNetwork: the running online match as the central state holds it (`AppBootstrap`'s
// `matchNetwork`), for the parts of the game that lie below the match's own library: the HUD's
// disconnect window, the room view's start rule, the battle's surrender. The match manager sets
// itself there when it wakes; offline there is none.
//
//     if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
//         hud->ShowDisconnected(match->get_ConnectionLost());
#include "scriptrt/Object.h"

namespace Game
{
class IMatchNetwork : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IMatchNetwork);

public:
    // The peer is not heard; the recovery runs.
    virtual bool get_ConnectionLost() = 0;
    // The host has the guest's gamer id: the match may start.
    virtual bool get_CanStartMatch() = 0;
    // The online flow is loading the battle level.
    virtual bool get_BattleLoadRequested() = 0;
    virtual void set_BattleLoadRequested(bool value) = 0;
    // Tells the peer that this device's player gives up (online battles only).
    virtual void Surrender() = 0;
    // The multiplayer client lost its connection outside a match: back to the online menu when a
    // room screen shows, and the backend's polling again.
    virtual void LeaveToLobby() = 0;
};
} // namespace Game
