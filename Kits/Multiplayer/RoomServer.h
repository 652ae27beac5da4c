#pragma once
// The room server: a lobby of rooms over ENet. Peers say hello with the application identifier,
// list the visible rooms, create and join them, keep room and player properties, and relay remote
// calls by target, keeping the calls marked so for players who join later. It trusts no peer: a
// malformed, oversized or out-of-order message disconnects that peer alone.
//
// It runs on a thread of its own (Start/Stop) in tests and in the program quellin-roomserver.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mp
{
struct RoomServerSettings
{
    std::string applicationId = "Quellin";
    // Clients beyond this many are disconnected with the server-full cause.
    size_t maxClients = 256;
    // A peer that answers nothing for this long is dropped (and leaves its room).
    uint32_t peerTimeoutMs = 10000;
};

class RoomServer
{
public:
    explicit RoomServer(RoomServerSettings settings = {});
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds bindAddress:port (port 0: one the system picks) and serves on a thread of its own.
    // False with the reason when the address cannot be bound or the server already runs.
    bool Start(const std::string& bindAddress, uint16_t port, std::string* error = nullptr);
    // Disconnects every peer (cause: the server disconnected them), then ends the thread.
    void Stop();
    bool Running() const { return m_Running.load(); }
    // The port bound, once started.
    uint16_t Port() const { return m_Port; }

    // One line per notable happening (a refused peer, a room made or removed); by default none.
    void SetLog(std::function<void(const std::string&)> log);

    // Counts for tests and the program's status, read under the server's lock.
    size_t RoomCount() const;
    size_t PeerCount() const;

    struct State;

private:
    void Serve();

    RoomServerSettings m_Settings;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_StopRequested{false};
    uint16_t m_Port = 0;
    std::thread m_Thread;
    State* m_State = nullptr;
};

// The server's reading and handling of its peers' messages without its thread or its socket:
// peers, named by number, connect, send bytes and leave as the test or fuzz target says. Nothing
// is sent anywhere (the peers are not connected to anything), so only the server's own state is
// there to check.
class RoomServerHarness
{
public:
    explicit RoomServerHarness(RoomServerSettings settings = {});
    ~RoomServerHarness();
    RoomServerHarness(const RoomServerHarness&) = delete;
    RoomServerHarness& operator=(const RoomServerHarness&) = delete;

    // Each does nothing for a peer number already in that state (connected, or gone).
    void Connect(size_t peer);
    void Receive(size_t peer, const uint8_t* data, size_t size);
    void Disconnect(size_t peer);

    void SetLog(std::function<void(const std::string&)> log);
    size_t RoomCount() const;
    size_t PeerCount() const;
    // Empty when every room has members, every member's room holds it once under its own actor,
    // the master and the kept calls' sum are the room's, and no peer is in a room and the lobby at
    // once; else the first thing that is not so.
    std::string CheckConsistency() const;

private:
    RoomServerSettings m_Settings;
    RoomServer::State* m_State = nullptr;
    std::vector<void*> m_Peers; // ENet peer records standing for the connections, by number
};
} // namespace mp
