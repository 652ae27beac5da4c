#include "Kits/NetworkingKit/Plugins.h"

#include "Kits/NetworkingKit/TextCompressor.h"

#include <cstring>

namespace netkit
{
void NatPunchthroughClient::Fail(const PeerGuid& guid, const Address& from, bool initiator)
{
    BitStream failed;
    failed.Write(static_cast<uint8_t>(kMsgNatPunchthroughFailed));
    failed.WriteBit(initiator);
    m_Peer->PushLocalPacket(failed.Data(), failed.ByteCount(), from, guid);
}

bool NatTypeDetectionClient::DetectNATType(const Address& tester)
{
    if (m_Peer == nullptr || !m_Peer->IsActive() || !m_Peer->IsConnected(tester))
        return false;
    const Address own = m_Peer->GetInternalID();
    BitStream request;
    request.Write(static_cast<uint8_t>(kMsgNatTypeRequest));
    request.Write(own.binaryAddress);
    request.Write(m_Peer->LocalPort());
    if (!m_Peer->Send(&request, kPriorityHigh, kReliableOrdered, 0, tester, false))
        return false;
    m_Tester = tester;
    return true;
}

void NatTypeDetectionClient::OnAttach(Peer* peer)
{
    Plugin::OnAttach(peer);
    peer->AcceptNatProbes(true);
}

void NatTypeDetectionClient::OnDetach(Peer* peer)
{
    if (peer != nullptr)
        peer->AcceptNatProbes(false);
    Plugin::OnDetach(peer);
    m_Tester = kUnassignedAddress;
}

bool NatTypeDetectionClient::OnReceive(const Packet& packet)
{
    if (m_Peer == nullptr || packet.length == 0)
        return false;
    const uint8_t id = packet.data[0];
    if (id == kMsgNatTypeProbe)
    {
        // A probe that reached this socket: the tester learns which of its probes came through.
        // Without a test under way (or a malformed one) it is only dropped.
        if (m_Tester != kUnassignedAddress && packet.length == 1 + 8)
        {
            BitStream seen;
            seen.Write(static_cast<uint8_t>(kMsgNatTypeProbeSeen));
            seen.WriteBytes(packet.data + 1, 8);
            m_Peer->Send(&seen, kPriorityHigh, kReliableOrdered, 0, m_Tester, false);
        }
        return true;
    }
    if (id == kMsgNatTypeSendProbe)
    {
        if (packet.systemAddress != m_Tester)
            return true; // only the tester of the test under way may ask
        BitStream in(packet.data, packet.length);
        in.IgnoreBits(8);
        uint16_t port = 0;
        uint8_t probe[kNatProbeSize];
        std::memcpy(probe, kNatProbeMagic, sizeof(kNatProbeMagic));
        if (!in.Read(port) || !in.ReadBytes(probe + sizeof(kNatProbeMagic), 8))
            return true;
        Address target = m_Tester;
        target.port = port;
        m_Peer->SendUnconnected(probe, sizeof(probe), target);
        return true;
    }
    if (id == kMsgNatTypeDetectionResult && packet.systemAddress == m_Tester)
        m_Tester = kUnassignedAddress; // the test is over; the result goes on to the peer's owner
    return false;
}

bool NatPunchthroughClient::OpenNAT(const PeerGuid& target, const Address& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.Write(static_cast<uint8_t>(kMsgNatOpenRequest));
    request.Write(target.g);
    if (!m_Peer->Send(&request, kPriorityHigh, kReliableOrdered, 0, facilitator, false))
    {
        Fail(target, facilitator, true);
        return false;
    }
    m_Requests.push_back({target, facilitator, TimeMs() + m_AttemptMs});
    return true;
}

void NatPunchthroughClient::Update()
{
    if (m_Peer == nullptr)
        return;
    const uint64_t now = TimeMs();
    for (size_t i = 0; i < m_Requests.size();)
    {
        if (now < m_Requests[i].deadlineMs)
        {
            ++i;
            continue;
        }
        const Request r = m_Requests[i];
        m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
        Fail(r.guid, r.facilitator, true);
    }
    for (size_t i = 0; i < m_Attempts.size();)
    {
        Attempt& a = m_Attempts[i];
        if (now >= a.deadlineMs)
        {
            const Attempt done = a;
            m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(i));
            Fail(done.guid, done.address, done.initiator);
            continue;
        }
        if (now >= a.nextPingMs)
        {
            m_Peer->Ping(a.address.ToString(false), a.address.port, false);
            a.nextPingMs = now + kPingIntervalMs;
        }
        ++i;
    }
}

bool NatPunchthroughClient::OnReceive(const Packet& packet)
{
    if (m_Peer == nullptr || packet.length == 0)
        return false;
    const uint8_t id = packet.data[0];
    if (id == kMsgNatConnectAt)
    {
        BitStream in(packet.data, packet.length);
        in.IgnoreBits(8);
        Attempt a;
        uint32_t word = 0;
        uint8_t initiator = 0;
        if (!in.Read(a.guid.g) || !in.Read(word) || !in.Read(a.address.port) || !in.Read(initiator))
            return true;
        a.address.binaryAddress = word;
        a.initiator = initiator != 0;
        const uint64_t now = TimeMs();
        a.nextPingMs = now;
        a.deadlineMs = now + m_AttemptMs;
        for (size_t i = 0; i < m_Requests.size(); ++i)
            if (m_Requests[i].guid == a.guid)
            {
                m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        m_Attempts.push_back(a);
        return true;
    }
    if (id == kMsgNatTargetNotConnected && packet.length >= 9)
    {
        BitStream in(packet.data, packet.length);
        in.IgnoreBits(8);
        PeerGuid guid;
        in.Read(guid.g);
        for (size_t i = 0; i < m_Requests.size(); ++i)
            if (m_Requests[i].guid == guid)
            {
                m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return false;
    }
    if (id == kMsgPong)
        for (size_t i = 0; i < m_Attempts.size(); ++i)
            if (m_Attempts[i].address == packet.systemAddress)
            {
                const Attempt done = m_Attempts[i];
                m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(i));
                const uint8_t succeeded[2] = {kMsgNatPunchthroughSucceeded, uint8_t(done.initiator ? 1 : 0)};
                m_Peer->PushLocalPacket(succeeded, sizeof(succeeded), done.address, done.guid);
                return true;
            }
    return false;
}

void NatPunchthroughClient::OnDetach(Peer* peer)
{
    m_Attempts.clear();
    m_Requests.clear();
    Plugin::OnDetach(peer);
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
