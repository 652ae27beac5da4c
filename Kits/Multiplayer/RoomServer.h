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
} // namespace mp
