#pragma once
// A master server: tables of hosts by game type, kept over a peer of its own. A host's update
// (76) adds or replaces its row and is answered with the row's identifier (200); a query (75)
// is answered with the whole table (78) or "unknown table" (79); a remove (77) drops a row its
// sender owns; a host that disconnects loses its rows. Runs in-process (tests) or as
// quellin-masterserver.

#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Table.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace netkit
{
class MasterServer
{
public:
    static constexpr uint16_t kDefaultPort = 23466;
    // Columns of a reply: four of the server's own, the host's cells, then the host's identity.
    static constexpr size_t kLeadingColumns = 4;

    MasterServer();
    ~MasterServer();
    MasterServer(const MasterServer&) = delete;
    MasterServer& operator=(const MasterServer&) = delete;

    bool Start(const std::string& bindAddress, uint16_t port, unsigned maxConnections = 256,
               std::string* error = nullptr);
    void Stop();
    uint16_t Port() const { return m_Peer.LocalPort(); }
    // Handles every waiting packet.
    void Update();
    void SetLog(std::function<void(const std::string&)> log) { m_Log = std::move(log); }

    size_t RowCount(const std::string& table) const;
    // An answer sent to every connected host (202).
    void BroadcastMessage(const std::string& text);

private:
    struct Row
    {
        uint32_t rowId = 0;
        Address owner;
        PeerGuid guid;
        uint64_t updatedMs = 0;
        std::vector<Cell> cells;
    };
    struct HostTable
    {
        std::vector<Table::Column> columns;
        std::vector<Row> rows;
    };

    void Handle(const Packet& packet);
    void HandleQuery(const Packet& packet, BitStream& in);
    void HandleUpdate(const Packet& packet, BitStream& in);
    void HandleRemove(const Packet& packet, BitStream& in);
    void RemoveRowsOf(const Address& owner);
    void Reply(const BitStream& out, const Address& to);
    void Log(const std::string& line) const;

    Peer m_Peer;
    std::map<std::string, HostTable> m_Tables;
    uint32_t m_NextRowId = 1;
    std::function<void(const std::string&)> m_Log;
};
} // namespace netkit
