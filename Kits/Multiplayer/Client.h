#pragma once
// The room client: one connection to a room server. Operations are sent at once; what the server
// answers, and every change it reports, comes back as events from Service(), on the thread that
// calls it, in the order it arrived. Not connected, the client answers as an offline master client
// of no room, with empty lists, and refuses to send.

#include "Kits/Multiplayer/Protocol.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPacket;
struct _ENetPeer;

namespace mp
{
struct RoomOptions
{
    bool visible = true;
    bool open = true;
    uint8_t maxPlayers = 0; // 0: the server's most
    Table properties;
    std::vector<std::string> listedKeys;
};

struct PlayerInfo
{
    int32_t actor = 0;
    std::string name;
    Table properties;
    bool isLocal = false;
};

struct RoomState
{
    std::string name;
    bool open = true;
    bool visible = true;
    uint8_t maxPlayers = 0;
    Table properties;
    std::vector<std::string> listedKeys;
};

enum class EventKind
{
    kConnected,      // the transport is up; hello sent
    kReady,          // the server accepted the hello: room operations may start
    kConnectFailed,  // cause
    kConnectionLost, // cause
    kDisconnected,   // after Disconnect()
    kJoinedLobby,
    kLeftLobby,
    kRoomListUpdated,
    kJoinedRoom, // created tells whether this client made the room
    kLeftRoom,
    kCreateRoomFailed, // code, message
    kJoinRoomFailed,
    kJoinRandomFailed,
    kOperationFailed,         // any other refused operation: operation, code, message
    kPlayerEntered,           // actor
    kPlayerLeft,              // actor
    kMasterClientSwitched,    // actor
    kPlayerPropertiesChanged, // actor, changes
    kRoomPropertiesChanged,   // changes
    kRemoteCall,              // call
};

struct Event
{
    EventKind kind = EventKind::kConnected;
    int32_t code = 0; // failure code or disconnect cause
    std::string message;
    Protocol::Op operation = Protocol::Op::kHello;
    int32_t actor = 0;
    bool created = false;
    Table changes;
    Protocol::RemoteCallReceived call;
};

const char* EventKindName(EventKind kind);

class Client
{
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Starts connecting; kConnected and kReady (or kConnectFailed) follow from Service(). False
    // with the reason when already connected or connecting, or when the host has no address.
    bool Connect(const std::string& host, uint16_t port, const std::string& applicationId,
                 const std::string& gameVersion, std::string* error = nullptr);
    void Disconnect();

    // Pumps the connection, waiting up to waitMs for the first happening, and hands out the events
    // since the last call. While the message queue is stopped, what arrives is kept in order and
    // none of it is applied or handed out.
    std::vector<Event> Service(uint32_t waitMs = 0);
    void SetMessageQueueRunning(bool running) { m_QueueRunning = running; }
    bool MessageQueueRunning() const { return m_QueueRunning; }
    // Join the lobby once ready, and again after leaving a room.
    void SetJoinLobbyOnConnect(bool join) { m_JoinLobbyOnConnect = join; }

    bool Connected() const { return m_Connected; }
    bool ConnectedAndReady() const { return m_Connected && m_Ready; }
    bool Connecting() const { return m_Peer != nullptr && !m_Connected; }
    bool InLobby() const { return m_InLobby; }
    bool InRoom() const { return m_InRoom; }
    bool IsMasterClient() const { return !m_InRoom ? !m_Connected : m_LocalActor == m_MasterActor; }
    int32_t LocalActor() const { return m_LocalActor; }
    int32_t MasterActor() const { return m_MasterActor; }
    // The room's players in join order; empty out of a room.
    const std::vector<PlayerInfo>& Players() const { return m_Players; }
    const PlayerInfo* FindPlayer(int32_t actor) const;
    const RoomState& Room() const { return m_Room; }
    const std::vector<Protocol::RoomListing>& RoomList() const { return m_RoomList; }

    const std::string& PlayerName() const { return m_PlayerName; }
    const Table& PlayerProperties() const { return m_PlayerProperties; }
    // Both are kept offline too and reach the server once connected.
    void SetPlayerName(const std::string& name);
    bool SetPlayerProperties(const Table& changes);

    // Each false when not ready (offline), or when the operation cannot go out (a name or table
    // over its limit); the server's refusals come as failure events.
    bool JoinLobby();
    bool LeaveLobby();
    bool CreateRoom(const std::string* name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom();
    bool LeaveRoom();
    bool SetRoomProperties(const Table& changes);
    bool SetRoomFlags(bool open, bool visible);
    bool SendRemoteCall(int32_t viewId, const std::string& method, Protocol::Target target, int32_t targetActor,
                        const std::vector<Value>& arguments);
    bool DropKeptCalls(int32_t viewId);

    // Why the last operation could not go out.
    const std::string& LastError() const { return m_LastError; }

private:
    struct PacketRelease
    {
        void operator()(_ENetPacket* packet) const;
    };
    // A received packet is held as ENet handed it over: no copy between the socket and decoding.
    struct Arrival
    {
        int type = 0; // ENet's event type
        uint32_t data = 0;
        std::unique_ptr<_ENetPacket, PacketRelease> packet;
    };

    bool Send(const Protocol::Message& message);
    void Apply(Arrival& arrival, std::vector<Event>& events);
    void ApplyMessage(Protocol::Message& message, std::vector<Event>& events);
    void LeaveRoomState();
    void Close();

    _ENetHost* m_Host = nullptr;
    _ENetPeer* m_Peer = nullptr;
    bool m_EnetAcquired = false;
    bool m_Connected = false;
    bool m_Ready = false;
    bool m_DisconnectRequested = false;
    bool m_QueueRunning = true;
    bool m_JoinLobbyOnConnect = false;
    bool m_InLobby = false;
    bool m_InRoom = false;
    int32_t m_LocalActor = 0;
    int32_t m_MasterActor = 0;
    std::string m_ApplicationId;
    std::string m_GameVersion;
    std::string m_PlayerName;
    Table m_PlayerProperties;
    std::vector<PlayerInfo> m_Players;
    RoomState m_Room;
    std::vector<Protocol::RoomListing> m_RoomList;
    std::deque<Arrival> m_Held;
    std::vector<uint8_t> m_Encoded; // reused by every send
    Protocol::Message m_CallMessage;
    std::string m_LastError;
};
} // namespace mp
