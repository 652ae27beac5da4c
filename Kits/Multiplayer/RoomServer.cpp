#include "Kits/Multiplayer/RoomServer.h"

#include "Kits/Multiplayer/Enet.h"
#include "Kits/Multiplayer/Protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace mp
{
using namespace Protocol;

namespace
{
struct Room;

struct Peer
{
    ENetPeer* enet = nullptr;
    std::string address;
    bool greeted = false;
    bool dropped = false; // disconnecting: nothing it sends counts any more
    std::string name;
    Table properties;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t actor = 0;
    // Room entries (create, join, join random) left in the peer's allowance, and when it last grew.
    double joinAllowance = 0;
    std::chrono::steady_clock::time_point joinAllowanceAt;
};

// Kept as sent: a late joiner gets the same bytes the members got.
struct KeptCall
{
    int32_t viewId = 0;
    std::vector<uint8_t> bytes;
};

struct Room
{
    std::string name;
    bool visible = true;
    bool open = true;
    uint8_t maxPlayers = kMaxPlayersPerRoom;
    Table properties;
    std::vector<std::string> listedKeys;
    std::vector<Peer*> members; // in join order
    int32_t nextActor = 1;
    int32_t masterActor = 0;
    int32_t creatorActor = 0;
    std::vector<KeptCall> kept;
    size_t keptBytes = 0;
};

// Incoming packets may be larger than a message (and are then refused), but not without bound.
constexpr size_t kMaxPacketBytes = 1024 * 1024;

// What one room keeps for later joiners: every joiner gets all of it, so a peer that sends kept
// calls without end would grow the server's memory and every join's answer without end.
constexpr size_t kMaxKeptCalls = 1024;
constexpr size_t kMaxKeptBytes = 1024 * 1024;

// Room entries a peer may make at once, and how many more it earns a second: a join's answer
// can be a whole message and the kept calls, so a peer joining and leaving in a loop would make
// the server send far more than it receives.
constexpr double kJoinBurst = 16;
constexpr double kJoinsPerSecond = 4;
} // namespace

struct RoomServer::State
{
    mutable std::mutex mutex;
    ENetHost* host = nullptr;
    std::map<ENetPeer*, std::unique_ptr<Peer>> peers;
    std::vector<std::unique_ptr<Room>> rooms; // in creation order
    bool listChanged = false;
    std::function<void(const std::string&)> log;
    std::mt19937_64 random{std::random_device{}()};
    const RoomServerSettings* settings = nullptr;

    void Log(const std::string& line)
    {
        if (log)
            log(line);
    }

    // Encoded into one buffer kept for the server's life: relaying allocates nothing per message.
    std::vector<uint8_t> encoded;
    // The size checks' trial encodings, which must not touch what is being sent.
    std::vector<uint8_t> scratch;

    bool EncodeFor(const Message& message, const Peer& peer)
    {
        std::string error;
        if (EncodeInto(message, encoded, &error))
            return true;
        // Only a room whose size passed a limit can get here (the inputs were checked).
        Log("not sent to " + peer.address + ": " + error);
        return false;
    }

    void Send(Peer& peer, const Message& message)
    {
        if (!peer.dropped && EncodeFor(message, peer))
            detail::SendBytes(peer.enet, encoded);
    }

    void Drop(Peer& peer, uint32_t cause, const std::string& reason)
    {
        if (peer.dropped)
            return;
        Log("disconnected " + peer.address + " (" + std::to_string(cause) + "): " + reason);
        LeaveCurrentRoom(peer);
        peer.inLobby = false;
        peer.dropped = true;
        enet_peer_disconnect(peer.enet, cause);
    }

    void Fail(Peer& peer, Op op, int32_t code, std::string message)
    {
        Send(peer, Failure{op, code, std::move(message)});
    }

    // A request no honest client makes this often or this large: answered like any failure, and
    // logged, since it is the server defending the other peers.
    void Refuse(Peer& peer, Op op, int32_t code, const std::string& reason)
    {
        Log("refused \"" + std::string(OpName(op)) + "\" from " + peer.address + ": " + reason);
        Fail(peer, op, code, reason);
    }

    Room* FindRoom(const std::string& name)
    {
        for (const std::unique_ptr<Room>& room : rooms)
            if (room->name == name)
                return room.get();
        return nullptr;
    }

    std::string NewRoomName()
    {
        // A version-4 GUID text: random enough that two servers' rooms never meet by name.
        for (;;)
        {
            uint64_t a = random(), b = random();
            a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
            b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
            char text[40];
            std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32),
                          unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFFF), unsigned(b >> 48),
                          static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
            if (FindRoom(text) == nullptr)
                return text;
        }
    }

    static PlayerRecord RecordOf(const Peer& peer) { return PlayerRecord{peer.actor, peer.name, peer.properties}; }

    // Encoded once, one packet shared by every receiver.
    void SendToMembers(Room& room, const Message& message, const Peer* except = nullptr)
    {
        for (Peer* member : room.members)
            if (member != except && !member->dropped)
            {
                if (EncodeFor(message, *member))
                    SendEncodedToMembers(room, except);
                return;
            }
    }
    void SendEncodedToMembers(Room& room, const Peer* except)
    {
        detail::SharedPacket packet(encoded);
        for (Peer* member : room.members)
            if (member != except && !member->dropped)
                packet.SendTo(member->enet);
    }

    bool TouchesListedKeys(const Room& room, const Table& changes) const
    {
        for (const Table::Entry& entry : changes.Entries())
            if (std::find(room.listedKeys.begin(), room.listedKeys.end(), entry.first) != room.listedKeys.end())
                return true;
        return false;
    }

    // The answer a joiner gets: the room and its players, the joiner last.
    static JoinedRoom JoinedFor(const Room& room, const PlayerRecord& joiner, bool created, int32_t masterActor)
    {
        JoinedRoom joined;
        joined.name = room.name;
        joined.created = created;
        joined.localActor = joiner.actor;
        joined.masterActor = masterActor;
        joined.open = room.open;
        joined.visible = room.visible;
        joined.maxPlayers = room.maxPlayers;
        joined.properties = room.properties;
        joined.listedKeys = room.listedKeys;
        for (const Peer* member : room.members)
            joined.players.push_back(RecordOf(*member));
        joined.players.push_back(joiner);
        return joined;
    }

    // Whether the room's next joiner (a player of the longest name and no properties) could still
    // be told what the room holds: a change that would pass the message limit there is refused, so
    // that no player of the room can make it one nobody joins. Empty when it fits.
    std::string RoomAnswerProblem(const Room& room)
    {
        PlayerRecord joiner;
        joiner.actor = room.nextActor;
        joiner.name.assign(kMaxNameBytes, 'n');
        std::string error;
        EncodeInto(JoinedFor(room, joiner, false, room.masterActor), scratch, &error);
        return error;
    }

    // Refused (nothing changed, the reason answered and logged) when the joiner's answer would
    // pass the message limit.
    bool Join(Peer& peer, Room& room, bool created, Op op)
    {
        const bool first = room.members.empty();
        PlayerRecord record = RecordOf(peer);
        record.actor = room.nextActor;
        std::string error;
        if (!EncodeInto(JoinedFor(room, record, created, first ? record.actor : room.masterActor), encoded, &error))
        {
            Refuse(peer, op, kInvalidOperation, "the room's answer would pass the message limit (" + error + ")");
            return false;
        }
        ++room.nextActor;
        peer.actor = record.actor;
        peer.room = &room;
        peer.inLobby = false;
        room.members.push_back(&peer);
        if (first)
            room.masterActor = peer.actor;
        if (created)
            room.creatorActor = peer.actor;
        if (!peer.dropped)
            detail::SendBytes(peer.enet, encoded);
        SendToMembers(room, PlayerEntered{std::move(record)}, &peer);
        for (const KeptCall& kept : room.kept)
            detail::SendBytes(peer.enet, kept.bytes);
        if (room.visible)
            listChanged = true;
        return true;
    }

    // A peer's room entries, whether they would succeed or not, are refused beyond its allowance,
    // which grows back with time.
    bool JoinAllowed(Peer& peer, Op op)
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - peer.joinAllowanceAt).count();
        peer.joinAllowance = std::min(kJoinBurst, peer.joinAllowance + seconds * kJoinsPerSecond);
        peer.joinAllowanceAt = now;
        if (peer.joinAllowance < 1)
        {
            Refuse(peer, op, kInvalidOperation,
                   "too many room joins: " + std::to_string(int(kJoinBurst)) + " at once, then " +
                       std::to_string(int(kJoinsPerSecond)) + " a second");
            return false;
        }
        peer.joinAllowance -= 1;
        return true;
    }

    void LeaveCurrentRoom(Peer& peer)
    {
        Room* room = peer.room;
        if (room == nullptr)
            return;
        room->members.erase(std::find(room->members.begin(), room->members.end(), &peer));
        peer.room = nullptr;
        const int32_t actor = peer.actor;
        peer.actor = 0;
        if (room->visible)
            listChanged = true;
        if (room->members.empty())
        {
            Log("room \"" + room->name + "\" removed: its last player left");
            rooms.erase(std::find_if(rooms.begin(), rooms.end(),
                                     [&](const std::unique_ptr<Room>& r) { return r.get() == room; }));
            return;
        }
        SendToMembers(*room, PlayerLeft{actor});
        if (room->masterActor == actor)
        {
            int32_t lowest = room->members.front()->actor;
            for (Peer* member : room->members)
                lowest = std::min(lowest, member->actor);
            room->masterActor = lowest;
            SendToMembers(*room, MasterClientSwitched{lowest});
        }
    }

    // The visible rooms in creation order, as many as one message holds: without the bound, rooms
    // whose listed properties together pass the limit would leave the whole lobby without a list.
    RoomList ListFor()
    {
        RoomList list;
        for (const std::unique_ptr<Room>& room : rooms)
            if (room->visible)
                list.rooms.push_back(RoomListing{room->name, uint8_t(room->members.size()), room->maxPlayers,
                                                 room->open, room->properties.Only(room->listedKeys)});
        if (EncodeInto(list, scratch))
            return list;
        // The message's operation byte and count, then each listing as it is written alone.
        size_t bytes = 3;
        RoomList one;
        one.rooms.resize(1);
        size_t fit = 0;
        for (; fit < list.rooms.size(); ++fit)
        {
            one.rooms[0] = list.rooms[fit];
            if (!EncodeInto(one, scratch) || bytes + scratch.size() - 3 > kMaxMessageBytes)
                break;
            bytes += scratch.size() - 3;
        }
        Log("the room list holds " + std::to_string(fit) + " of the " + std::to_string(list.rooms.size()) +
            " visible rooms: the others pass the message limit");
        list.rooms.resize(fit);
        return list;
    }

    void SendRoomListToLobby()
    {
        const RoomList list = ListFor();
        for (auto& [enet, peer] : peers)
            if (peer->inLobby && !peer->dropped)
                Send(*peer, list);
        listChanged = false;
    }

    bool RoomOpAllowed(Peer& peer, Op op)
    {
        if (peer.room == nullptr)
        {
            Fail(peer, op, kNotInRoom, "not in a room");
            return false;
        }
        if (peer.actor != peer.room->masterActor && peer.actor != peer.room->creatorActor)
        {
            Fail(peer, op, kNotAllowed, "only the master client or the room's creator changes the room");
            return false;
        }
        return true;
    }

    // Props merged into a table, refused (table unchanged) when it would pass the limit.
    static bool MergeBounded(Table& table, const Table& changes)
    {
        Table merged = table;
        merged.Merge(changes);
        if (merged.Size() > kMaxProperties)
            return false;
        table = std::move(merged);
        return true;
    }

    void Handle(Peer& peer, Message& message)
    {
        const Op op = OpOf(message);
        if (!peer.greeted)
        {
            Hello* hello = std::get_if<Hello>(&message);
            if (hello == nullptr)
                return Drop(peer, kCauseRefusedMessage, std::string("\"") + OpName(op) + "\" before hello");
            if (hello->version != kVersion)
                return Drop(peer, kCauseWrongApplication,
                            "protocol version " + std::to_string(hello->version) + ", the server speaks " +
                                std::to_string(kVersion));
            if (hello->applicationId != settings->applicationId)
                return Drop(peer, kCauseWrongApplication, "application \"" + hello->applicationId + "\"");
            peer.greeted = true;
            peer.name = hello->playerName;
            Send(peer, Welcome{});
            return;
        }
        std::visit([&](auto& m) { On(peer, m); }, message);
    }

    void On(Peer& peer, Hello&) { Drop(peer, kCauseRefusedMessage, "a second hello"); }
    void On(Peer& peer, JoinLobby&)
    {
        if (peer.room != nullptr)
            return Fail(peer, Op::kJoinLobby, kInvalidOperation, "in a room, not in the lobby");
        peer.inLobby = true;
        Send(peer, LobbyJoined{});
        Send(peer, ListFor());
    }
    void On(Peer& peer, LeaveLobby&)
    {
        peer.inLobby = false;
        Send(peer, LobbyLeft{});
    }
    void On(Peer& peer, CreateRoom& m)
    {
        if (peer.room != nullptr)
            return Fail(peer, Op::kCreateRoom, kInvalidOperation, "already in a room");
        if (!JoinAllowed(peer, Op::kCreateRoom))
            return;
        if (m.named && m.name.empty())
            return Fail(peer, Op::kCreateRoom, kInvalidOperation, "a room name must not be empty");
        if (m.named && FindRoom(m.name) != nullptr)
            return Fail(peer, Op::kCreateRoom, kRoomNameTaken, "a room named \"" + m.name + "\" exists");
        auto room = std::make_unique<Room>();
        room->name = m.named ? m.name : NewRoomName();
        room->visible = m.visible;
        room->open = m.open;
        room->maxPlayers =
            m.maxPlayers == 0 || m.maxPlayers > kMaxPlayersPerRoom ? uint8_t(kMaxPlayersPerRoom) : m.maxPlayers;
        room->properties.Merge(m.properties);
        room->listedKeys = m.listedKeys;
        Room& made = *room;
        rooms.push_back(std::move(room));
        if (!Join(peer, made, true, Op::kCreateRoom))
        {
            rooms.pop_back();
            return;
        }
        Log("room \"" + made.name + "\" created by " + peer.address);
    }
    void On(Peer& peer, JoinRoom& m)
    {
        if (peer.room != nullptr)
            return Fail(peer, Op::kJoinRoom, kInvalidOperation, "already in a room");
        if (!JoinAllowed(peer, Op::kJoinRoom))
            return;
        Room* room = FindRoom(m.name);
        if (room == nullptr)
            return Fail(peer, Op::kJoinRoom, kRoomAbsent, "no room named \"" + m.name + "\"");
        if (!room->open)
            return Fail(peer, Op::kJoinRoom, kRoomClosed, "room \"" + m.name + "\" is closed");
        if (room->members.size() >= room->maxPlayers)
            return Fail(peer, Op::kJoinRoom, kRoomFull, "room \"" + m.name + "\" is full");
        Join(peer, *room, false, Op::kJoinRoom);
    }
    void On(Peer& peer, JoinRandomRoom&)
    {
        if (peer.room != nullptr)
            return Fail(peer, Op::kJoinRandomRoom, kInvalidOperation, "already in a room");
        if (!JoinAllowed(peer, Op::kJoinRandomRoom))
            return;
        for (const std::unique_ptr<Room>& room : rooms)
            if (room->open && room->visible && room->members.size() < room->maxPlayers)
            {
                Join(peer, *room, false, Op::kJoinRandomRoom);
                return;
            }
        Fail(peer, Op::kJoinRandomRoom, kNoRandomMatch, "no open room with a free seat");
    }
    void On(Peer& peer, LeaveRoom&)
    {
        if (peer.room == nullptr)
            return Fail(peer, Op::kLeaveRoom, kNotInRoom, "not in a room");
        LeaveCurrentRoom(peer);
        Send(peer, LeftRoom{});
    }
    void On(Peer& peer, SetRoomProperties& m)
    {
        if (!RoomOpAllowed(peer, Op::kSetRoomProperties))
            return;
        Room& room = *peer.room;
        Table before = room.properties;
        if (!MergeBounded(room.properties, m.changes))
            return Fail(peer, Op::kSetRoomProperties, kInvalidOperation,
                        "a room holds at most " + std::to_string(kMaxProperties) + " properties");
        if (std::string problem = RoomAnswerProblem(room); !problem.empty())
        {
            room.properties = std::move(before);
            return Refuse(peer, Op::kSetRoomProperties, kInvalidOperation,
                          "the room's properties would not fit a joiner's answer (" + problem + ")");
        }
        SendToMembers(room, RoomPropertiesChanged{m.changes});
        if (room.visible && TouchesListedKeys(room, m.changes))
            listChanged = true;
    }
    void On(Peer& peer, SetRoomFlags& m)
    {
        if (!RoomOpAllowed(peer, Op::kSetRoomFlags))
            return;
        Room& room = *peer.room;
        if (room.visible || m.visible)
            listChanged = true;
        room.open = m.open;
        room.visible = m.visible;
        SendToMembers(room, RoomFlagsChanged{m.open, m.visible});
    }
    // A player's change in a room is refused when the members could not be told of it, or when the
    // room's next joiner could no longer be told who is in it.
    std::string PlayerChangeProblem(Peer& peer, const Table& changes)
    {
        if (peer.room == nullptr)
            return {};
        std::string error;
        if (!EncodeInto(PlayerPropertiesChanged{peer.actor, peer.name, changes}, scratch, &error))
            return error;
        return RoomAnswerProblem(*peer.room);
    }
    void On(Peer& peer, SetPlayerProperties& m)
    {
        Table before = peer.properties;
        if (!MergeBounded(peer.properties, m.changes))
            return Fail(peer, Op::kSetPlayerProperties, kInvalidOperation,
                        "a player holds at most " + std::to_string(kMaxProperties) + " properties");
        if (std::string problem = PlayerChangeProblem(peer, m.changes); !problem.empty())
        {
            peer.properties = std::move(before);
            return Refuse(peer, Op::kSetPlayerProperties, kInvalidOperation,
                          "the player's properties would not fit the room's messages (" + problem + ")");
        }
        if (peer.room != nullptr)
            SendToMembers(*peer.room, PlayerPropertiesChanged{peer.actor, peer.name, m.changes});
    }
    void On(Peer& peer, SetPlayerName& m)
    {
        std::string before = std::move(peer.name);
        peer.name = m.name;
        if (std::string problem = PlayerChangeProblem(peer, Table()); !problem.empty())
        {
            peer.name = std::move(before);
            return Refuse(peer, Op::kSetPlayerName, kInvalidOperation,
                          "the player's name would not fit the room's messages (" + problem + ")");
        }
        if (peer.room != nullptr)
            SendToMembers(*peer.room, PlayerPropertiesChanged{peer.actor, peer.name, Table()});
    }
    void On(Peer& peer, RemoteCall& m)
    {
        if (peer.room == nullptr)
            return Fail(peer, Op::kRemoteCall, kNotInRoom, "not in a room");
        Room& room = *peer.room;
        const Message call(RemoteCallReceived{peer.actor, m.viewId, std::move(m.method), std::move(m.arguments)});
        switch (m.target)
        {
            case Target::kAll:
            case Target::kOthers:
                // The sender runs its own copy of an all-call at once, without the round trip.
                SendToMembers(room, call, &peer);
                break;
            case Target::kAllKept:
            case Target::kOthersKept:
                // Kept even in a room of one, for those who join later, up to the room's bound:
                // beyond it the call is refused whole (relayed to nobody), so that what members
                // saw and what a later joiner gets stay the same.
                if (EncodeFor(call, peer))
                {
                    if (room.kept.size() >= kMaxKeptCalls || room.keptBytes + encoded.size() > kMaxKeptBytes)
                        return Refuse(peer, Op::kRemoteCall, kInvalidOperation,
                                      "the room keeps at most " + std::to_string(kMaxKeptCalls) + " calls of " +
                                          std::to_string(kMaxKeptBytes) + " bytes for later joiners");
                    SendEncodedToMembers(room, &peer);
                    room.kept.push_back(KeptCall{m.viewId, encoded});
                    room.keptBytes += encoded.size();
                }
                break;
            case Target::kMasterClient:
                for (Peer* member : room.members)
                    if (member->actor == room.masterActor)
                        Send(*member, call);
                break;
            case Target::kPlayer:
                // A call to someone no longer in the room goes nowhere.
                for (Peer* member : room.members)
                    if (member->actor == m.targetActor)
                        Send(*member, call);
                break;
        }
    }
    void On(Peer& peer, DropKeptCalls& m)
    {
        if (peer.room == nullptr)
            return Fail(peer, Op::kDropKeptCalls, kNotInRoom, "not in a room");
        Room& room = *peer.room;
        std::vector<KeptCall>& kept = room.kept;
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const KeptCall& k) { return k.viewId == m.viewId; }),
                   kept.end());
        room.keptBytes = 0;
        for (const KeptCall& k : kept)
            room.keptBytes += k.bytes.size();
    }
    // What only the server sends is out of order from a client.
    template<class T>
    void On(Peer& peer, T&)
    {
        Drop(peer, kCauseRefusedMessage, std::string("a client sent \"") + OpName(T::kOp) + "\"");
    }

    void OnEvent(ENetEvent& event)
    {
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
            {
                size_t live = 0;
                for (auto& [enet, peer] : peers)
                    live += peer->dropped ? 0 : 1;
                if (live >= settings->maxClients)
                {
                    Log("refused " + detail::AddressText(event.peer->address) + ": the server is full");
                    enet_peer_disconnect(event.peer, kCauseServerFull);
                    return;
                }
                auto peer = std::make_unique<Peer>();
                peer->enet = event.peer;
                peer->address = detail::AddressText(event.peer->address);
                peer->joinAllowance = kJoinBurst;
                peer->joinAllowanceAt = std::chrono::steady_clock::now();
                const uint32_t minimum = std::min<uint32_t>(settings->peerTimeoutMs, 5000);
                enet_peer_timeout(event.peer, 0, minimum, settings->peerTimeoutMs);
                peers[event.peer] = std::move(peer);
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE:
            {
                auto it = peers.find(event.peer);
                if (it != peers.end() && !it->second->dropped)
                {
                    std::string error;
                    std::optional<Message> message = Decode(event.packet->data, event.packet->dataLength, &error);
                    if (!message)
                        Drop(*it->second, kCauseRefusedMessage, "a malformed message: " + error);
                    else
                        Handle(*it->second, *message);
                }
                enet_packet_destroy(event.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
            {
                auto it = peers.find(event.peer);
                if (it == peers.end())
                    return;
                if (!it->second->dropped)
                {
                    Log(it->second->address + (event.data == 0 ? " timed out or left" : " left"));
                    LeaveCurrentRoom(*it->second);
                }
                peers.erase(it);
                return;
            }
            default: return;
        }
    }
};

RoomServer::RoomServer(RoomServerSettings settings) : m_Settings(std::move(settings)), m_State(new State)
{
    m_State->settings = &m_Settings;
}

RoomServer::~RoomServer()
{
    Stop();
    delete m_State;
}

void RoomServer::SetLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->log = std::move(log);
}

bool RoomServer::Start(const std::string& bindAddress, uint16_t port, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (m_Running.load())
        return fail("the server already runs");
    if (!detail::AcquireEnet())
        return fail("ENet could not start");
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0 &&
        enet_address_set_host(&address, bindAddress.c_str()) != 0)
    {
        detail::ReleaseEnet();
        return fail("no address \"" + bindAddress + "\"");
    }
    ENetHost* host = enet_host_create(&address, m_Settings.maxClients + 8, 1, 0, 0);
    if (host == nullptr)
    {
        detail::ReleaseEnet();
        return fail("cannot bind " + bindAddress + ":" + std::to_string(port));
    }
    host->maximumPacketSize = kMaxPacketBytes;
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    m_Port = bound.port;
    m_State->host = host;
    m_StopRequested = false;
    m_Running = true;
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void RoomServer::Serve()
{
    State& state = *m_State;
    while (!m_StopRequested.load())
    {
        ENetEvent event;
        int result = enet_host_service(state.host, &event, 5);
        std::lock_guard<std::mutex> lock(state.mutex);
        while (result > 0)
        {
            state.OnEvent(event);
            result = enet_host_check_events(state.host, &event);
        }
        if (state.listChanged)
            state.SendRoomListToLobby();
    }
    // Every peer is told the server disconnected it, then given a moment to hear it.
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        for (auto& [enet, peer] : state.peers)
            enet_peer_disconnect(enet, kCauseServerDisconnected);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.peers.empty())
            break;
        ENetEvent event;
        if (enet_host_service(state.host, &event, 5) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            state.peers.erase(event.peer);
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.peers.clear();
    state.rooms.clear();
    enet_host_destroy(state.host);
    state.host = nullptr;
}

void RoomServer::Stop()
{
    if (!m_Running.load())
        return;
    m_StopRequested = true;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Running = false;
    detail::ReleaseEnet();
}

size_t RoomServer::RoomCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->rooms.size();
}

size_t RoomServer::PeerCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    size_t live = 0;
    for (auto& [enet, peer] : m_State->peers)
        live += peer->dropped ? 0 : 1;
    return live;
}

RoomServerHarness::RoomServerHarness(RoomServerSettings settings)
    : m_Settings(std::move(settings)), m_State(new RoomServer::State)
{
    m_State->settings = &m_Settings;
}

RoomServerHarness::~RoomServerHarness()
{
    m_State->peers.clear();
    m_State->rooms.clear();
    delete m_State;
    for (void* peer : m_Peers)
        delete static_cast<ENetPeer*>(peer);
}

namespace
{
ENetPeer* HarnessPeer(std::vector<void*>& peers, size_t number)
{
    while (peers.size() <= number)
    {
        // Never connected: ENet sends nothing to it and its disconnect does nothing.
        auto* peer = new ENetPeer{};
        peer->state = ENET_PEER_STATE_DISCONNECTED;
        peer->address.host = 0x0100007f;
        peer->address.port = uint16_t(40000 + peers.size());
        peers.push_back(peer);
    }
    return static_cast<ENetPeer*>(peers[number]);
}
} // namespace

void RoomServerHarness::Connect(size_t number)
{
    ENetPeer* peer = HarnessPeer(m_Peers, number);
    if (m_State->peers.count(peer) != 0)
        return;
    ENetEvent event{};
    event.type = ENET_EVENT_TYPE_CONNECT;
    event.peer = peer;
    m_State->OnEvent(event);
}

void RoomServerHarness::Receive(size_t number, const uint8_t* data, size_t size)
{
    ENetPeer* peer = HarnessPeer(m_Peers, number);
    ENetEvent event{};
    event.type = ENET_EVENT_TYPE_RECEIVE;
    event.peer = peer;
    event.packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    m_State->OnEvent(event);
    if (m_State->listChanged)
        m_State->SendRoomListToLobby();
}

void RoomServerHarness::Disconnect(size_t number)
{
    ENetEvent event{};
    event.type = ENET_EVENT_TYPE_DISCONNECT;
    event.peer = HarnessPeer(m_Peers, number);
    m_State->OnEvent(event);
    if (m_State->listChanged)
        m_State->SendRoomListToLobby();
}

void RoomServerHarness::SetLog(std::function<void(const std::string&)> log)
{
    m_State->log = std::move(log);
}

size_t RoomServerHarness::RoomCount() const
{
    return m_State->rooms.size();
}

size_t RoomServerHarness::PeerCount() const
{
    size_t live = 0;
    for (auto& [enet, peer] : m_State->peers)
        live += peer->dropped ? 0 : 1;
    return live;
}

std::string RoomServerHarness::CheckConsistency() const
{
    for (const std::unique_ptr<Room>& room : m_State->rooms)
    {
        const std::string name = "room \"" + room->name + "\"";
        if (room->members.empty())
            return name + " has no members";
        if (room->members.size() > room->maxPlayers)
            return name + " holds more players than its seats";
        bool masterIn = false;
        for (const Peer* member : room->members)
        {
            if (member->room != room.get())
                return name + " lists a member of another room";
            if (std::count(room->members.begin(), room->members.end(), member) != 1)
                return name + " lists a member twice";
            if (member->actor <= 0 || member->actor >= room->nextActor)
                return name + " has a member of actor " + std::to_string(member->actor);
            masterIn = masterIn || member->actor == room->masterActor;
        }
        if (!masterIn)
            return name + "'s master client is not in it";
        size_t kept = 0;
        for (const KeptCall& call : room->kept)
            kept += call.bytes.size();
        if (kept != room->keptBytes || room->kept.size() > kMaxKeptCalls || kept > kMaxKeptBytes)
            return name + " keeps " + std::to_string(kept) + " bytes of calls, counted " +
                   std::to_string(room->keptBytes);
    }
    for (auto& entry : m_State->peers)
    {
        const Peer* peer = entry.second.get();
        if (peer->room != nullptr && peer->inLobby)
            return peer->address + " is in a room and the lobby";
        if (peer->room != nullptr &&
            std::find_if(m_State->rooms.begin(), m_State->rooms.end(),
                         [&](const std::unique_ptr<Room>& r) { return r.get() == peer->room; }) == m_State->rooms.end())
            return peer->address + " is in a room the server no longer has";
    }
    return {};
}
} // namespace mp
