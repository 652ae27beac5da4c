#pragma once
// IMatchNetwork: the running online match as the central state holds it (`AppBootstrap`'s
// `matchNetwork`), for the parts of the game that lie below the match's own library: the HUD's
// disconnect window, the room view's start rule, the battle's surrender, the battle set-up's wait
// for the peer and its pickup layout, the fleet screen's fleet. The match manager sets itself there
// when it wakes; offline there is none.
//
//     if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
//         hud->ShowDisconnected(match->get_ConnectionLost());
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
class PlayerRecord;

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
    // The menu scene has started with the multiplayer client connected and ready (back from a
    // battle, say): in a room of the match's own the manager takes up its room phase there and
    // answers true, and the menu shows that room (screen 11). Outside one it answers false: a
    // room the host menu joined is the host menu's.
    virtual bool ResumeInMenu() = 0;

    // ---- The battle's steps ----
    // The multiplayer client may send.
    virtual bool get_ConnectedAndReady() = 0;
    // This device hosts the room (it scatters the pickups and sends their layout).
    virtual bool get_IsHost() = 0;
    // The peer has not yet said it is ready for this battle.
    virtual bool get_WaitingForPeer() = 0;
    // Says this device is ready for the battle and waits for the peer's word (`WaitingForPeer`).
    virtual void StartBattleSync() = 0;
    // Sends this battle's crates to the peer (the host only).
    virtual void SendPickupLayout() = 0;
    // The players in the match's room.
    virtual int32_t get_RoomPlayerCount() = 0;
    // The winning side the match holds for this device when the opponent is gone: the local
    // player's side; -1 when the match knows no local player.
    virtual int32_t get_ResultSide() = 0;
    // Sends `entry`'s fleet to the peer as transfer records.
    virtual void SendFleet(scriptrt::Ref<PlayerRecord> entry) = 0;
    // Joins the challenged match of `matchKey` (the challenge panel's accept).
    virtual void JoinChallenge(scriptrt::Ref<System::String> matchKey) = 0;
    // The online player list from its first page again, or its next page (to the player list).
    virtual void RestartListLoading() = 0;
    virtual void ContinueListLoading() = 0;

    // ---- The room's settings, sent by the host to the other device ----
    virtual void SendRoomFlag(bool on) = 0;
    virtual void SendMatchOption(int32_t option) = 0;
    virtual void SendMatchValue(int32_t value) = 0;
    virtual void SendLevelName(scriptrt::Ref<System::String> levelName) = 0;
};
} // namespace Game
