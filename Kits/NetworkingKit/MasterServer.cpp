#include "Kits/NetworkingKit/MasterServer.h"

#include "Kits/NetworkingKit/TextCompressor.h"

#include <algorithm>

namespace netkit
{
namespace
{
constexpr uint8_t kMsgHostIdentifier = 200;
constexpr uint8_t kMsgServerText = 202;
constexpr size_t kMaxRowsPerTable = 4096;
constexpr size_t kMaxTables = 1024;

bool ReadPassword(BitStream& in, std::string& password)
{
    bool present = false;
    if (!in.Read(present))
        return false;
    if (present)
        return TextCompressor::DecodeString(password, kTableNameLimit, in);
    password.clear();
    return true;
}
} // namespace

MasterServer::MasterServer() = default;

MasterServer::~MasterServer()
{
    Stop();
}

bool MasterServer::Start(const std::string& bindAddress, uint16_t port, unsigned maxConnections, std::string* error)
{
    SocketDescriptor socket;
    socket.port = port;
    socket.hostAddress = bindAddress;
    if (!m_Peer.Startup(maxConnections, 0, socket))
    {
        if (error != nullptr)
            *error = "cannot listen on " + bindAddress + ":" + std::to_string(port);
        return false;
    }
    m_Peer.SetMaximumIncomingConnections(maxConnections);
    return true;
}

void MasterServer::Stop()
{
    m_Peer.Shutdown(100);
    m_Tables.clear();
}

void MasterServer::Log(const std::string& line) const
{
    if (m_Log)
        m_Log(line);
}

size_t MasterServer::RowCount(const std::string& table) const
{
    auto it = m_Tables.find(table);
    return it == m_Tables.end() ? 0 : it->second.rows.size();
}

void MasterServer::Update()
{
    while (Packet* packet = m_Peer.ReceiveIgnoreRPC())
    {
        Handle(*packet);
        m_Peer.DeallocatePacket(packet);
    }
}

void MasterServer::Reply(const BitStream& out, const Address& to)
{
    m_Peer.Send(&out, kPriorityHigh, kReliableOrdered, 0, to, false);
}

void MasterServer::BroadcastMessage(const std::string& text)
{
    BitStream out;
    out.Write(kMsgServerText);
    out.Write(static_cast<uint32_t>(text.size()));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    m_Peer.Send(&out, kPriorityHigh, kReliableOrdered, 0, kUnassignedAddress, true);
}

void MasterServer::Handle(const Packet& packet)
{
    if (packet.length == 0)
        return;
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    switch (packet.data[0])
    {
        case kMsgNewIncomingConnection: Log("host connected from " + packet.systemAddress.ToString()); break;
        case kMsgDisconnectionNotification:
        case kMsgConnectionLost:
            Log("host left from " + packet.systemAddress.ToString());
            RemoveRowsOf(packet.systemAddress);
            break;
        case kMsgDatabaseQueryRequest: HandleQuery(packet, in); break;
        case kMsgDatabaseUpdateRow: HandleUpdate(packet, in); break;
        case kMsgDatabaseRemoveRow: HandleRemove(packet, in); break;
        default:
            // Anything else from a host is not for us.
            break;
    }
}

void MasterServer::HandleQuery(const Packet& packet, BitStream& in)
{
    uint8_t version[3];
    std::string tableName, password;
    uint8_t columns = 0, filters = 0, rowIds = 0;
    if (!in.ReadBytes(version, 3) || !TextCompressor::DecodeString(tableName, kTableNameLimit, in) ||
        !ReadPassword(in, password) || !in.Read(columns) || !in.Read(filters) || !in.Read(rowIds))
    {
        Log("malformed query from " + packet.systemAddress.ToString());
        return;
    }
    auto it = m_Tables.find(tableName);
    BitStream out;
    if (it == m_Tables.end())
    {
        out.Write(static_cast<uint8_t>(kMsgDatabaseUnknownTable));
        Reply(out, packet.systemAddress);
        return;
    }
    Table table;
    table.columns.push_back({"Row ID", kCellNumeric});
    table.columns.push_back({"System address", kCellText});
    table.columns.push_back({"System port", kCellNumeric});
    table.columns.push_back({"Last update", kCellNumeric});
    for (const Table::Column& column : it->second.columns)
        table.columns.push_back(column);
    table.columns.push_back({"GUID", kCellText});
    const uint64_t now = TimeMs();
    for (const Row& row : it->second.rows)
    {
        Table::Row out;
        out.rowId = row.rowId;
        out.cells.resize(table.columns.size());
        out.cells[0].Set(static_cast<double>(row.rowId));
        out.cells[1].Set(row.owner.ToString(false));
        out.cells[2].Set(static_cast<double>(row.owner.port));
        out.cells[3].Set(static_cast<double>(now - row.updatedMs) / 1000.0);
        for (size_t c = 0; c < row.cells.size(); ++c)
            out.cells[kLeadingColumns + c] = row.cells[c];
        out.cells.back().Set(row.guid.ToString());
        table.rows.push_back(std::move(out));
    }
    out.Write(static_cast<uint8_t>(kMsgDatabaseQueryReply));
    WriteTable(table, out);
    Reply(out, packet.systemAddress);
}

void MasterServer::HandleUpdate(const Packet& packet, BitStream& in)
{
    uint8_t version[3];
    std::string tableName, password;
    uint8_t mode = 0, cellCount = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    if (!in.ReadBytes(version, 3) || !TextCompressor::DecodeString(tableName, kTableNameLimit, in) ||
        tableName.empty() || !ReadPassword(in, password) || !in.Read(mode) || !in.Read(hasRowId) ||
        (hasRowId && !in.Read(rowId)) || !in.Read(cellCount))
    {
        Log("malformed host update from " + packet.systemAddress.ToString());
        return;
    }
    std::vector<CellUpdate> updates(cellCount);
    for (CellUpdate& update : updates)
    {
        uint8_t type = 0;
        if (!TextCompressor::DecodeString(update.columnName, kColumnNameLimit, in) || !in.Read(type) ||
            type > kCellBinary || !ReadCell(update.cell, static_cast<CellType>(type), in))
        {
            Log("malformed host update from " + packet.systemAddress.ToString());
            return;
        }
        update.columnType = static_cast<CellType>(type);
    }
    if (m_Tables.count(tableName) == 0 && m_Tables.size() >= kMaxTables)
        return;
    HostTable& table = m_Tables[tableName];
    if (table.columns.empty())
        for (const CellUpdate& update : updates)
            table.columns.push_back({update.columnName, update.columnType});
    Row* row = nullptr;
    if (hasRowId)
    {
        auto it = std::find_if(table.rows.begin(), table.rows.end(), [&](const Row& r) { return r.rowId == rowId; });
        // Only the host that owns a row may change it.
        if (it != table.rows.end() && it->owner == packet.systemAddress)
            row = &*it;
    }
    if (row == nullptr)
    {
        if (table.rows.size() >= kMaxRowsPerTable)
            return;
        table.rows.emplace_back();
        row = &table.rows.back();
        row->rowId = m_NextRowId++;
        row->owner = packet.systemAddress;
        row->cells.resize(table.columns.size());
    }
    row->guid = packet.guid;
    row->updatedMs = TimeMs();
    // Cells are matched by column name; a column of the wrong type or unknown to the table is
    // ignored.
    for (const CellUpdate& update : updates)
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].name == update.columnName && table.columns[c].type == update.columnType)
                row->cells[c] = update.cell;
    BitStream out;
    out.Write(kMsgHostIdentifier);
    out.Write(row->rowId);
    Reply(out, packet.systemAddress);
    Log("row " + std::to_string(row->rowId) + " of '" + tableName + "' from " + packet.systemAddress.ToString());
}

void MasterServer::HandleRemove(const Packet& packet, BitStream& in)
{
    std::string tableName, password;
    uint32_t rowId = 0;
    if (!TextCompressor::DecodeString(tableName, kTableNameLimit, in) || !ReadPassword(in, password) || !in.Read(rowId))
        return;
    auto it = m_Tables.find(tableName);
    if (it == m_Tables.end())
        return;
    auto& rows = it->second.rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& r) { return r.rowId == rowId && r.owner == packet.systemAddress; }),
               rows.end());
}

void MasterServer::RemoveRowsOf(const Address& owner)
{
    for (auto& entry : m_Tables)
    {
        auto& rows = entry.second.rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r.owner == owner; }),
                   rows.end());
    }
}
} // namespace netkit
