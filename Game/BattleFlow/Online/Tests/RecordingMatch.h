#pragma once
// A recording stand-in for the online match (the central state's `matchNetwork`): answers the
// battle's questions from its fields and notes each call ("match.StartBattleSync") in `Calls()`,
// or through `sink` when a test sets one (to keep them in order with its own trace). `Install`
// sets it and game mode 3; `Uninstall` puts the state back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Game/Records/AppBootstrap.h"
#include "Game/Records/IMatchNetwork.h"

namespace OnlineBattleTest
{
using scriptrt::Ref;

class RecordingMatch : public System::Object, public Game::IMatchNetwork
{
    SCRIPT_CLASS(RecordingMatch, System::Object);

public:
    bool connected;
    bool host;
    bool waiting; // what WaitingForPeer answers once StartBattleSync ran
    bool syncStarted;
    int32_t roomPlayers;
    int32_t resultSide;
    bool loadRequested; // the start flag, kept rather than noted
    bool resumes;       // what ResumeInMenu answers (the room is the match's own)
    void ctor();

    bool get_ConnectionLost() override { return false; }
    bool get_CanStartMatch() override { return true; }
    bool get_BattleLoadRequested() override { return loadRequested; }
    void set_BattleLoadRequested(bool value) override { loadRequested = value; }
    void Surrender() override;
    void LeaveToLobby() override;
    bool ResumeInMenu() override;
    bool get_ConnectedAndReady() override { return connected; }
    bool get_IsHost() override { return host; }
    bool get_WaitingForPeer() override { return syncStarted && waiting; }
    void StartBattleSync() override;
    void SendPickupLayout() override;
    int32_t get_RoomPlayerCount() override { return roomPlayers; }
    int32_t get_ResultSide() override { return resultSide; }
    void SendFleet(Ref<Game::PlayerRecord> entry) override;
    void JoinChallenge(Ref<System::String> matchKey) override;
    void RestartListLoading() override;
    void ContinueListLoading() override;
    void SendRoomFlag(bool on) override;
    void SendMatchOption(int32_t option) override;
    void SendMatchValue(int32_t value) override;
    void SendLevelName(Ref<System::String> levelName) override;

    // A connected host whose peer is ready at once, in the central state, in game mode 3.
    static Ref<RecordingMatch> Install();
    static void Uninstall();
    static std::vector<std::string>& Calls();
    // The calls noted since the last take, emptied.
    static std::vector<std::string> TakeCalls();
    static inline std::function<void(const std::string&)> sink;

private:
    static inline Ref<Game::IMatchNetwork> saved;
    static inline int32_t savedMode = 0;
};
} // namespace OnlineBattleTest
