#pragma once
// The seeds of fuzz_room_server: scripts of peers in the target's step form (a lead byte of
// action and peer, a send's two length bytes and its message), each a small session: two players
// meeting in a room and playing, the lobby with its list and a random join, and a peer sending
// what the server refuses.
#include "Kits/Multiplayer/Protocol.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace RoomServerSeeds
{
class Script
{
public:
    Script& Connect(uint8_t peer) { return Lead(0, peer); }
    Script& Leave(uint8_t peer) { return Lead(3, peer); }
    Script& Send(uint8_t peer, const mp::Protocol::Message& message)
    {
        return Raw(peer, mp::Protocol::Encode(message));
    }
    Script& Raw(uint8_t peer, const std::vector<uint8_t>& bytes)
    {
        Lead(1, peer);
        bytes_.push_back(uint8_t(bytes.size() & 0xFF));
        bytes_.push_back(uint8_t(bytes.size() >> 8));
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Script& Greet(uint8_t peer, const char* name)
    {
        Connect(peer);
        return Send(peer, mp::Protocol::Hello{mp::Protocol::kVersion, "Quellin", "1.0", name});
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    Script& Lead(uint8_t action, uint8_t peer)
    {
        bytes_.push_back(uint8_t(action | peer << 2));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Scripts()
{
    using namespace mp::Protocol;
    mp::Table table;
    table.Set("map", mp::Value("OpenSea"));
    table.Set("seed", mp::Value(int32_t(7)));
    CreateRoom create;
    create.named = true;
    create.name = "bay";
    create.maxPlayers = 2;
    create.properties = table;
    create.listedKeys = {"map"};
    const std::vector<mp::Value> shot = {mp::Value(int32_t(3)), mp::Value(90.0f), mp::Value(0.5f),
                                         mp::Value(mp::Vector3{1, 0, 2}), mp::Value("{\"items\":[]}")};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> scripts;

    Script match;
    match.Greet(0, "host").Greet(1, "guest").Send(0, create).Send(1, JoinRoom{"bay"});
    match.Send(0, RemoteCall{1, "OnShot", Target::kOthers, 0, shot})
        .Send(1, RemoteCall{1, "OnNextTurn", Target::kOthers, 0, {}})
        .Send(0, RemoteCall{1, "OnChatLine", Target::kAllKept, 0, {mp::Value(int32_t(1)), mp::Value("ahoy")}})
        .Send(1, RemoteCall{1, "OnKick", Target::kPlayer, 1, {mp::Value(int32_t(1))}})
        .Send(0, SetRoomProperties{table})
        .Send(1, SetPlayerProperties{table})
        .Send(0, DropKeptCalls{1})
        .Send(1, LeaveRoom{})
        .Leave(0);
    scripts.emplace_back("match", match.Bytes());

    Script lobby;
    lobby.Greet(2, "watcher").Send(2, JoinLobby{}).Greet(3, "maker");
    CreateRoom unnamed;
    unnamed.properties = table;
    unnamed.listedKeys = {"map", "seed"};
    lobby.Send(3, unnamed).Send(3, SetRoomFlags{false, true}).Send(3, SetRoomFlags{true, false});
    lobby.Send(2, JoinRandomRoom{}).Send(3, SetRoomFlags{true, true}).Send(2, JoinRandomRoom{});
    lobby.Send(2, SetPlayerName{"renamed"}).Send(2, LeaveLobby{}).Leave(3).Leave(2);
    scripts.emplace_back("lobby", lobby.Bytes());

    Script hostile;
    hostile.Greet(4, "honest").Send(4, create).Greet(5, "hostile");
    hostile.Send(5, JoinRoom{"bay"}).Send(5, Hello{kVersion, "Quellin", "1.0", "again"});
    hostile.Greet(6, "flooder");
    for (int i = 0; i < 20; ++i)
        hostile.Send(6, JoinRoom{"absent"});
    hostile.Send(6, Welcome{}).Raw(6, {250, 1, 2}).Connect(7).Send(7, JoinLobby{});
    scripts.emplace_back("hostile", hostile.Bytes());
    return scripts;
}
} // namespace RoomServerSeeds
