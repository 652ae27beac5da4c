#pragma once
// The plug-ins a peer carries: NAT punch-through and NAT type detection, which this kit cannot
// do and say so cleanly, and the host-table client that speaks to a master server.

#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
// Punch-through needs a facilitator service this kit does not have: every attempt fails at the
// next receive with message 73 and the "this peer initiated" bit set.
class NatPunchthroughClient : public Plugin
{
public:
    bool OpenNAT(const PeerGuid& target, const Address& facilitator);
};

// NAT type detection needs an outside tester: it never starts.
class NatTypeDetectionClient : public Plugin
{
public:
    bool DetectNATType(const Address& tester)
    {
        (void)tester;
        return false;
    }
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
