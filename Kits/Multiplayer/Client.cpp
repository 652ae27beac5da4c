#include "Kits/Multiplayer/Client.h"

#include "Kits/Multiplayer/Enet.h"

#include <algorithm>

namespace mp
{
using namespace Protocol;

const char* EventKindName(EventKind kind)
{
    switch (kind)
    {
        case EventKind::kConnected: return "connected";
        case EventKind::kReady: return "ready";
        case EventKind::kConnectFailed: return "connect failed";
        case EventKind::kConnectionLost: return "connection lost";
        case EventKind::kDisconnected: return "disconnected";
        case EventKind::kJoinedLobby: return "joined lobby";
        case EventKind::kLeftLobby: return "left lobby";
        case EventKind::kRoomListUpdated: return "room list updated";
        case EventKind::kJoinedRoom: return "joined room";
        case EventKind::kLeftRoom: return "left room";
        case EventKind::kCreateRoomFailed: return "create room failed";
        case EventKind::kJoinRoomFailed: return "join room failed";
        case EventKind::kJoinRandomFailed: return "join random failed";
        case EventKind::kOperationFailed: return "operation failed";
        case EventKind::kPlayerEntered: return "player entered";
        case EventKind::kPlayerLeft: return "player left";
        case EventKind::kMasterClientSwitched: return "master client switched";
        case EventKind::kPlayerPropertiesChanged: return "player properties changed";
        case EventKind::kRoomPropertiesChanged: return "room properties changed";
        case EventKind::kRemoteCall: return "remote call";
    }
    return "unknown";
}

namespace
{
Event MakeEvent(EventKind kind)
{
    Event event;
    event.kind = kind;
    return event;
}
} // namespace

Client::Client() = default;

Client::~Client()
{
    if (m_Peer != nullptr)
        enet_peer_disconnect_now(m_Peer, 0);
    Close();
}

void Client::Close()
{
    if (m_Host != nullptr)
        enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Peer = nullptr;
    if (m_EnetAcquired)
        detail::ReleaseEnet();
    m_EnetAcquired = false;
    m_Connected = false;
    m_Ready = false;
    m_InLobby = false;
    m_RoomList.clear();
    LeaveRoomState();
}

bool Client::Connect(const std::string& host, uint16_t port, const std::string& applicationId,
                     const std::string& gameVersion, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        m_LastError = reason;
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (m_Peer != nullptr)
        return fail(m_Connected ? "already connected" : "already connecting");
    if (!detail::AcquireEnet())
        return fail("ENet could not start");
    m_EnetAcquired = true;
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host(&address, host.c_str()) != 0)
    {
        Close();
        return fail("no address for \"" + host + "\"");
    }
    m_Host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (m_Host == nullptr)
    {
        Close();
        return fail("no local socket for the connection");
    }
    m_Peer = enet_host_connect(m_Host, &address, 1, 0);
    if (m_Peer == nullptr)
    {
        Close();
        return fail("the connection to " + host + ":" + std::to_string(port) + " could not start");
    }
    enet_peer_timeout(m_Peer, 0, 5000, 10000);
    m_ApplicationId = applicationId;
    m_GameVersion = gameVersion;
    m_DisconnectRequested = false;
    m_Held.clear();
    return true;
}

void Client::Disconnect()
{
    if (m_Peer == nullptr)
        return;
    m_DisconnectRequested = true;
    if (m_Connected)
        enet_peer_disconnect(m_Peer, 0);
    else
    {
        // Still connecting: nothing to say goodbye to.
        Arrival arrival;
        arrival.type = ENET_EVENT_TYPE_DISCONNECT;
        enet_peer_reset(m_Peer);
        m_Peer = nullptr;
        m_Held.push_back(std::move(arrival));
    }
}

void Client::PacketRelease::operator()(_ENetPacket* packet) const
{
    enet_packet_destroy(packet);
}

std::vector<Event> Client::Service(uint32_t waitMs)
{
    if (m_Host != nullptr && m_Peer != nullptr)
    {
        ENetEvent event;
        int result = enet_host_service(m_Host, &event, waitMs);
        while (result > 0)
        {
            Arrival arrival;
            arrival.type = event.type;
            arrival.data = event.data;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                arrival.packet.reset(event.packet);
            const bool ended = event.type == ENET_EVENT_TYPE_DISCONNECT;
            m_Held.push_back(std::move(arrival));
            if (ended)
            {
                m_Peer = nullptr;
                break;
            }
            result = enet_host_check_events(m_Host, &event);
        }
    }
    std::vector<Event> events;
    while (m_QueueRunning && !m_Held.empty())
    {
        Arrival arrival = std::move(m_Held.front());
        m_Held.pop_front();
        Apply(arrival, events);
    }
    return events;
}

void Client::Apply(Arrival& arrival, std::vector<Event>& events)
{
    switch (arrival.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            m_Connected = true;
            events.push_back(MakeEvent(EventKind::kConnected));
            Protocol::Hello hello;
            hello.applicationId = m_ApplicationId;
            hello.gameVersion = m_GameVersion;
            hello.playerName = m_PlayerName;
            Send(hello);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Event event;
            if (!m_Connected && !m_DisconnectRequested)
            {
                event.kind = EventKind::kConnectFailed;
                event.code = arrival.data != 0 ? int32_t(arrival.data) : int32_t(kCauseTimeout);
            }
            else if (m_DisconnectRequested)
                event.kind = EventKind::kDisconnected;
            else
            {
                event.kind = EventKind::kConnectionLost;
                event.code = arrival.data != 0 ? int32_t(arrival.data) : int32_t(kCauseTimeout);
            }
            if (m_Host != nullptr)
                enet_host_destroy(m_Host);
            m_Host = nullptr;
            m_Peer = nullptr;
            Close();
            events.push_back(std::move(event));
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            std::string error;
            std::optional<Message> message = Decode(arrival.packet->data, arrival.packet->dataLength, &error);
            if (!message)
            {
                // A server that speaks nonsense is left, as the server leaves such a client.
                Event lost = MakeEvent(EventKind::kConnectionLost);
                lost.code = kCauseRefusedMessage;
                lost.message = "a malformed message from the server: " + error;
                if (m_Peer != nullptr)
                    enet_peer_disconnect_now(m_Peer, kCauseRefusedMessage);
                m_Held.clear();
                Close();
                events.push_back(std::move(lost));
                return;
            }
            ApplyMessage(*message, events);
            return;
        }
        default: return;
    }
}

void Client::LeaveRoomState()
{
    m_InRoom = false;
    m_LocalActor = 0;
    m_MasterActor = 0;
    m_Players.clear();
    m_Room = RoomState();
}

const PlayerInfo* Client::FindPlayer(int32_t actor) const
{
    for (const PlayerInfo& player : m_Players)
        if (player.actor == actor)
            return &player;
    return nullptr;
}

void Client::ApplyMessage(Message& message, std::vector<Event>& events)
{
    if (std::get_if<Protocol::Welcome>(&message))
    {
        m_Ready = true;
        events.push_back(MakeEvent(EventKind::kReady));
        if (!m_PlayerProperties.Empty())
            Send(Protocol::SetPlayerProperties{m_PlayerProperties});
        if (m_JoinLobbyOnConnect)
            JoinLobby();
    }
    else if (auto* m = std::get_if<Protocol::Failure>(&message))
    {
        Event event;
        event.kind = m->operation == Op::kCreateRoom       ? EventKind::kCreateRoomFailed
                     : m->operation == Op::kJoinRoom       ? EventKind::kJoinRoomFailed
                     : m->operation == Op::kJoinRandomRoom ? EventKind::kJoinRandomFailed
                                                           : EventKind::kOperationFailed;
        event.operation = m->operation;
        event.code = m->code;
        event.message = m->message;
        events.push_back(std::move(event));
    }
    else if (std::get_if<Protocol::LobbyJoined>(&message))
    {
        m_InLobby = true;
        events.push_back(MakeEvent(EventKind::kJoinedLobby));
    }
    else if (std::get_if<Protocol::LobbyLeft>(&message))
    {
        m_InLobby = false;
        m_RoomList.clear();
        events.push_back(MakeEvent(EventKind::kLeftLobby));
    }
    else if (auto* m = std::get_if<Protocol::RoomList>(&message))
    {
        m_RoomList = std::move(m->rooms);
        events.push_back(MakeEvent(EventKind::kRoomListUpdated));
    }
    else if (auto* m = std::get_if<Protocol::JoinedRoom>(&message))
    {
        m_InRoom = true;
        m_InLobby = false;
        m_RoomList.clear();
        m_LocalActor = m->localActor;
        m_MasterActor = m->masterActor;
        m_Room = RoomState{m->name, m->open, m->visible, m->maxPlayers, m->properties, m->listedKeys};
        m_Players.clear();
        for (Protocol::PlayerRecord& p : m->players)
            m_Players.push_back(PlayerInfo{p.actor, p.name, p.properties, p.actor == m->localActor});
        Event event = MakeEvent(EventKind::kJoinedRoom);
        event.created = m->created;
        event.actor = m->localActor;
        events.push_back(std::move(event));
    }
    else if (std::get_if<Protocol::LeftRoom>(&message))
    {
        LeaveRoomState();
        events.push_back(MakeEvent(EventKind::kLeftRoom));
        if (m_JoinLobbyOnConnect)
            JoinLobby();
    }
    else if (auto* m = std::get_if<Protocol::PlayerEntered>(&message))
    {
        m_Players.push_back(PlayerInfo{m->player.actor, m->player.name, m->player.properties, false});
        Event event = MakeEvent(EventKind::kPlayerEntered);
        event.actor = m->player.actor;
        events.push_back(std::move(event));
    }
    else if (auto* m = std::get_if<Protocol::PlayerLeft>(&message))
    {
        m_Players.erase(std::remove_if(m_Players.begin(), m_Players.end(),
                                       [&](const PlayerInfo& p) { return p.actor == m->actor; }),
                        m_Players.end());
        Event event = MakeEvent(EventKind::kPlayerLeft);
        event.actor = m->actor;
        events.push_back(std::move(event));
    }
    else if (auto* m = std::get_if<Protocol::MasterClientSwitched>(&message))
    {
        m_MasterActor = m->actor;
        Event event = MakeEvent(EventKind::kMasterClientSwitched);
        event.actor = m->actor;
        events.push_back(std::move(event));
    }
    else if (auto* m = std::get_if<Protocol::RoomPropertiesChanged>(&message))
    {
        m_Room.properties.Merge(m->changes);
        Event event = MakeEvent(EventKind::kRoomPropertiesChanged);
        event.changes = m->changes;
        events.push_back(std::move(event));
    }
    else if (auto* m = std::get_if<Protocol::PlayerPropertiesChanged>(&message))
    {
        for (PlayerInfo& p : m_Players)
            if (p.actor == m->actor)
            {
                p.properties.Merge(m->changes);
                p.name = m->name;
            }
        Event event = MakeEvent(EventKind::kPlayerPropertiesChanged);
        event.actor = m->actor;
        event.changes = m->changes;
        events.push_back(std::move(event));
    }
    else if (auto* m = std::get_if<Protocol::RoomFlagsChanged>(&message))
    {
        m_Room.open = m->open;
        m_Room.visible = m->visible;
    }
    else if (auto* m = std::get_if<Protocol::RemoteCallReceived>(&message))
    {
        Event event = MakeEvent(EventKind::kRemoteCall);
        event.actor = m->senderActor;
        event.call = std::move(*m);
        events.push_back(std::move(event));
    }
    // A client-to-server operation coming back is ignored: the server never sends one.
}

bool Client::Send(const Message& message)
{
    if (m_Peer == nullptr || !m_Connected)
    {
        m_LastError = "not connected";
        return false;
    }
    std::string error;
    if (!EncodeInto(message, m_Encoded, &error))
    {
        m_LastError = std::string("\"") + OpName(OpOf(message)) + "\" not sent: " + error;
        return false;
    }
    return detail::SendBytes(m_Peer, m_Encoded);
}

void Client::SetPlayerName(const std::string& name)
{
    m_PlayerName = name;
    if (ConnectedAndReady())
        Send(Protocol::SetPlayerName{name});
}

bool Client::SetPlayerProperties(const Table& changes)
{
    Table merged = m_PlayerProperties;
    merged.Merge(changes);
    if (merged.Size() > kMaxProperties)
    {
        m_LastError = "a player holds at most " + std::to_string(kMaxProperties) + " properties";
        return false;
    }
    if (ConnectedAndReady() && !Send(Protocol::SetPlayerProperties{changes}))
        return false;
    m_PlayerProperties = std::move(merged);
    return true;
}

bool Client::JoinLobby()
{
    return m_Ready && Send(Protocol::JoinLobby{});
}

bool Client::LeaveLobby()
{
    return m_Ready && Send(Protocol::LeaveLobby{});
}

bool Client::CreateRoom(const std::string* name, const RoomOptions& options)
{
    Protocol::CreateRoom create;
    create.named = name != nullptr;
    if (name != nullptr)
        create.name = *name;
    create.visible = options.visible;
    create.open = options.open;
    create.maxPlayers = options.maxPlayers;
    create.properties = options.properties;
    create.listedKeys = options.listedKeys;
    return m_Ready && Send(create);
}

bool Client::JoinRoom(const std::string& name)
{
    return m_Ready && Send(Protocol::JoinRoom{name});
}

bool Client::JoinRandomRoom()
{
    return m_Ready && Send(Protocol::JoinRandomRoom{});
}

bool Client::LeaveRoom()
{
    return m_InRoom && Send(Protocol::LeaveRoom{});
}

bool Client::SetRoomProperties(const Table& changes)
{
    return m_InRoom && Send(Protocol::SetRoomProperties{changes});
}

bool Client::SetRoomFlags(bool open, bool visible)
{
    if (!m_InRoom || !Send(Protocol::SetRoomFlags{open, visible}))
        return false;
    // The master client's change is kept at once, as the server will answer it: a second change
    // before the answer starts from this one (the open flag and then the visible one keep both).
    if (IsMasterClient())
    {
        m_Room.open = open;
        m_Room.visible = visible;
    }
    return true;
}

bool Client::SendRemoteCall(int32_t viewId, const std::string& method, Target target, int32_t targetActor,
                            const std::vector<Value>& arguments)
{
    if (!m_InRoom)
    {
        m_LastError = "not in a room";
        return false;
    }
    // Filled in place of the last call: the argument values reuse the storage of its values.
    if (!std::holds_alternative<Protocol::RemoteCall>(m_CallMessage))
        m_CallMessage.emplace<Protocol::RemoteCall>();
    auto& call = std::get<Protocol::RemoteCall>(m_CallMessage);
    call.viewId = viewId;
    call.method = method;
    call.target = target;
    call.targetActor = targetActor;
    call.arguments = arguments;
    return Send(m_CallMessage);
}

bool Client::DropKeptCalls(int32_t viewId)
{
    return m_InRoom && Send(Protocol::DropKeptCalls{viewId});
}
} // namespace mp
