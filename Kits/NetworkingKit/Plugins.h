#pragma once
// The plug-ins a peer carries: NAT punch-through, NAT type detection and the host-table client
// that speaks to a master server.

#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
// Punch-through through a facilitator (NatFacilitator, Facilitator.h) that both peers are
// connected to: the facilitator tells each the other's address, and each sends unconnected
// pings to the other until a pong comes back, which opens the way through address-translating
// routers on both sides. Success arrives as 74 from the other's address (byte 1: this peer
// initiated), failure as 73 (one bit: this peer initiated) when no pong came within the
// attempt's time, as 69 when the target is not connected to the facilitator.
class NatPunchthroughClient : public Plugin
{
public:
    static constexpr uint64_t kAttemptMs = 5000;
    static constexpr uint64_t kPingIntervalMs = 100;

    // How long a request or a punch may take before it fails (kAttemptMs unless set).
    void SetAttemptTime(uint64_t ms) { m_AttemptMs = ms; }

    // False when no request could be sent (the failure still arrives as 73).
    bool OpenNAT(const PeerGuid& target, const Address& facilitator);
    void Update() override;
    bool OnReceive(const Packet& packet) override;
    void OnDetach(Peer* peer) override;

private:
    struct Attempt
    {
        PeerGuid guid;
        Address address;
        bool initiator = false;
        uint64_t nextPingMs = 0;
        uint64_t deadlineMs = 0;
    };
    struct Request
    {
        PeerGuid guid;
        Address facilitator;
        uint64_t deadlineMs = 0;
    };
    void Fail(const PeerGuid& guid, const Address& from, bool initiator);

    std::vector<Attempt> m_Attempts;
    std::vector<Request> m_Requests;
    uint64_t m_AttemptMs = kAttemptMs;
};

// NAT type detection against a tester (NatTypeDetectionServer, NatTypeDetection.h) that the peer
// is connected to: the request names the address this peer's socket is bound to; the tester then
// sends probe datagrams from another address and from another port of its own, which this client
// reports back, and at last asks for a datagram to another of its ports, whose source port shows
// a symmetric NAT. The answer arrives as 108 [NatType] from the tester, as an ordinary packet.
class NatTypeDetectionClient : public Plugin
{
public:
    // False when the plug-in is not attached to a started peer, or the peer is not connected to
    // the tester.
    bool DetectNATType(const Address& tester);
    void OnAttach(Peer* peer) override;
    void OnDetach(Peer* peer) override;
    bool OnReceive(const Packet& packet) override;

private:
    Address m_Tester = kUnassignedAddress;
};

// The client of a master server's host tables. Requests go through the peer it is attached to;
// replies (78-80, 200-202) come back as ordinary packets of that peer.
class LightweightDatabaseClient : public Plugin
{
public:
    uint8_t protocolVersion[3] = {2, 0, 0};

    bool QueryTable(const std::string& table, const std::string& password, const Address& target, bool broadcast);
    bool UpdateRow(const std::string& table, const std::string& password, uint8_t updateMode, bool hasRowId,
                   uint32_t rowId, const std::vector<CellUpdate>& cells, const Address& target, bool broadcast);
    bool RemoveRow(const std::string& table, const std::string& password, uint32_t rowId, const Address& target,
                   bool broadcast);
};

// Reads the table of a query reply (message 78), the identifier byte included. False, with the
// table emptied, when the bytes do not hold a whole, well-formed table.
bool ReadPacketStructure(const uint8_t* data, size_t length, Table& table);
} // namespace netkit
