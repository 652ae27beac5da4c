#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"

#include <string>

#include "Game/Records/PlayerRecord.h"
#include "scriptrt/Reflect.h"

namespace OnlineBattleTest
{
namespace
{
void Note(const std::string& call)
{
    if (RecordingMatch::sink)
        RecordingMatch::sink("match." + call);
    else
        RecordingMatch::Calls().push_back("match." + call);
}
} // namespace

std::vector<std::string>& RecordingMatch::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> RecordingMatch::TakeCalls()
{
    std::vector<std::string> out;
    out.swap(Calls());
    return out;
}

void RecordingMatch::ctor()
{
    connected = true;
    host = true;
    roomPlayers = 2;
    resultSide = -1;
}

void RecordingMatch::Surrender()
{
    Note("Surrender");
}
void RecordingMatch::LeaveToLobby()
{
    Note("LeaveToLobby");
}
bool RecordingMatch::ResumeInMenu()
{
    Note("ResumeInMenu");
    return resumes;
}
void RecordingMatch::StartBattleSync()
{
    syncStarted = true;
    Note("StartBattleSync");
}
void RecordingMatch::SendPickupLayout()
{
    Note("SendPickupLayout");
}
void RecordingMatch::SendFleet(Ref<Game::PlayerRecord> entry)
{
    const int32_t ships = entry == nullptr || entry->battleShips == nullptr ? -1 : entry->battleShips->get_Count();
    Note("SendFleet(" + std::to_string(entry == nullptr ? -1 : entry->index) + "," + std::to_string(ships) + ")");
}

void RecordingMatch::JoinChallenge(Ref<System::String> matchKey)
{
    Note("JoinChallenge(" + (matchKey == nullptr ? std::string("null") : matchKey->ToUTF8()) + ")");
}

void RecordingMatch::RestartListLoading()
{
    Note("RestartListLoading");
}
void RecordingMatch::ContinueListLoading()
{
    Note("ContinueListLoading");
}

void RecordingMatch::SendRoomFlag(bool on)
{
    Note(std::string("SendRoomFlag(") + (on ? "true" : "false") + ")");
}
void RecordingMatch::SendMatchOption(int32_t option)
{
    Note("SendMatchOption(" + std::to_string(option) + ")");
}
void RecordingMatch::SendMatchValue(int32_t value)
{
    Note("SendMatchValue(" + std::to_string(value) + ")");
}
void RecordingMatch::SendLevelName(Ref<System::String> levelName)
{
    Note("SendLevelName(" + (levelName == nullptr ? std::string("null") : levelName->ToUTF8()) + ")");
}

Ref<RecordingMatch> RecordingMatch::Install()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    saved = state->matchNetwork;
    savedMode = state->gameMode;
    Ref<RecordingMatch> match = RecordingMatch::New();
    state->matchNetwork = Ref<Game::IMatchNetwork>(match);
    state->gameMode = 3;
    return match;
}

void RecordingMatch::Uninstall()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->matchNetwork = saved;
    state->gameMode = savedMode;
    saved = nullptr;
    sink = nullptr;
    Calls().clear();
}
} // namespace OnlineBattleTest

SCRIPT_REFLECT(OnlineBattleTest::RecordingMatch, "OnlineBattleTest", SCRIPT_IMPLEMENTS(Game::IMatchNetwork),
               SCRIPT_FIELD(connected), SCRIPT_FIELD(host), SCRIPT_FIELD(waiting), SCRIPT_FIELD(syncStarted),
               SCRIPT_FIELD(roomPlayers), SCRIPT_FIELD(resultSide), SCRIPT_FIELD(loadRequested), SCRIPT_FIELD(resumes));
