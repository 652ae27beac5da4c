#include "Kits/NetworkingKit/Plugins.h"

#include "Kits/NetworkingKit/TextCompressor.h"

namespace netkit
{
bool NatPunchthroughClient::OpenNAT(const PeerGuid& target, const Address& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream failed;
    failed.Write(static_cast<uint8_t>(kMsgNatPunchthroughFailed));
    failed.Write(true);
    m_Peer->PushLocalPacket(failed.Data(), failed.ByteCount(), facilitator, target);
    return true;
}

namespace
{
void WritePassword(const std::string& password, BitStream& out)
{
    out.Write(!password.empty());
    if (!password.empty())
        TextCompressor::EncodeString(password, kTableNameLimit, out);
}
} // namespace

bool LightweightDatabaseClient::QueryTable(const std::string& table, const std::string& password, const Address& target,
                                           bool broadcast)
{
    if (m_Peer == nullptr || table.empty())
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgDatabaseQueryRequest));
    out.WriteBytes(protocolVersion, 3);
    TextCompressor::EncodeString(table, kTableNameLimit, out);
    WritePassword(password, out);
    out.Write(static_cast<uint8_t>(0)); // columns: all
    out.Write(static_cast<uint8_t>(0)); // filters: none
    out.Write(static_cast<uint8_t>(0)); // row identifiers: all
    return m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const std::string& table, const std::string& password, uint8_t updateMode,
                                          bool hasRowId, uint32_t rowId, const std::vector<CellUpdate>& cells,
                                          const Address& target, bool broadcast)
{
    if (m_Peer == nullptr || table.empty() || cells.size() > 255)
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgDatabaseUpdateRow));
    out.WriteBytes(protocolVersion, 3);
    TextCompressor::EncodeString(table, kTableNameLimit, out);
    WritePassword(password, out);
    out.Write(updateMode);
    out.Write(hasRowId);
    if (hasRowId)
        out.Write(rowId);
    out.Write(static_cast<uint8_t>(cells.size()));
    for (const CellUpdate& update : cells)
    {
        TextCompressor::EncodeString(update.columnName, kColumnNameLimit, out);
        out.Write(static_cast<uint8_t>(update.columnType));
        WriteCell(update.cell, update.columnType, out);
    }
    return m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, target, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const std::string& table, const std::string& password, uint32_t rowId,
                                          const Address& target, bool broadcast)
{
    if (m_Peer == nullptr || table.empty())
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgDatabaseRemoveRow));
    TextCompressor::EncodeString(table, kTableNameLimit, out);
    WritePassword(password, out);
    out.Write(rowId);
    return m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, target, broadcast);
}

bool ReadPacketStructure(const uint8_t* data, size_t length, Table& table)
{
    table = Table();
    if (data == nullptr || length < 1 || data[0] != kMsgDatabaseQueryReply)
        return false;
    BitStream in(data, length);
    in.IgnoreBits(8);
    return ReadTable(table, in);
}
} // namespace netkit
