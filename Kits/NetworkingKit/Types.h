#pragma once
// The networking kit's small values: system addresses, peer identities, the kit clock and the
// message identifiers its peers produce.

#include <cstddef>
#include <cstdint>
#include <string>

namespace netkit
{
// Message identifiers: the first byte of a packet the kit hands out.
enum MessageId : uint8_t
{
    kMsgInternalPing = 1,
    kMsgRpc = 11,
    kMsgConnectionRequestAccepted = 14,
    kMsgConnectionAttemptFailed = 15,
    kMsgAlreadyConnected = 16,
    kMsgNewIncomingConnection = 17,
    kMsgNoFreeIncomingConnections = 18,
    kMsgDisconnectionNotification = 19,
    kMsgConnectionLost = 20,
    // 21 (public key mismatch), 22 (banned) and 26 (modified packet) belong to the protocol but
    // this kit never produces them: it has no keys, no ban list and ENet checks its own framing.
    kMsgRsaPublicKeyMismatch = 21,
    kMsgConnectionBanned = 22,
    kMsgInvalidPassword = 23,
    kMsgModifiedPacket = 26,
    kMsgTimestamp = 27,
    kMsgPong = 28,
    kMsgNatTargetNotConnected = 69,
    kMsgNatTargetConnectionLost = 71,
    kMsgNatPunchthroughFailed = 73,
    kMsgNatPunchthroughSucceeded = 74,
    kMsgDatabaseQueryRequest = 75,
    kMsgDatabaseUpdateRow = 76,
    kMsgDatabaseRemoveRow = 77,
    kMsgDatabaseQueryReply = 78,
    kMsgDatabaseUnknownTable = 79,
    kMsgDatabaseIncorrectPassword = 80,
    kMsgNatTypeDetectionResult = 108,
    kMsgRelayHeader = 134,
    // Punch-through between a peer and its facilitator (the kit's own):
    // [140][uint64 target GUID] asks to reach the target;
    // [141][uint64 other GUID][uint32 other's address word][uint16 port][uint8 1: you asked]
    // tells each side where the other is.
    kMsgNatOpenRequest = 140,
    kMsgNatConnectAt = 141,
    // NAT type detection between a peer's detection client and a detection server (the kit's
    // own, NatTypeDetection.h); the result is 108 with the NAT class (NatType):
    // [142][uint32 address word][uint16 port] asks for a test, with the address the client's
    // socket is bound to;
    // [143][uint64 nonce] says a probe datagram with that nonce reached the client;
    // [144][uint16 port][uint64 nonce] asks the client to send a probe datagram to that port of
    // the server's address;
    // [145][uint64 nonce] is how a probe datagram reaches a peer's plug-ins (made locally).
    kMsgNatTypeRequest = 142,
    kMsgNatTypeProbeSeen = 143,
    kMsgNatTypeSendProbe = 144,
    kMsgNatTypeProbe = 145,
};

// The NAT classes of a detection (message 108's second byte).
enum NatType : uint8_t
{
    kNatNone = 0,              // the address the tester sees is the one the client is bound to
    kNatFullCone = 1,          // anyone may send to the mapping
    kNatAddressRestricted = 2, // only an address the client sent to
    kNatPortRestricted = 3,    // only the address and port the client sent to
    kNatSymmetric = 4,         // a new mapping for each destination
    kNatUnknown = 5,           // no probe came through either way
};

// A probe datagram of the NAT type detection: the magic, then an 8-byte nonce. It travels
// outside any connection, so the kit's hosts recognise it before ENet reads the datagram.
inline constexpr uint8_t kNatProbeMagic[5] = {0xFF, 'Q', 'N', 'K', 'T'};
inline constexpr size_t kNatProbeSize = sizeof(kNatProbeMagic) + 8;

enum Priority : int
{
    kPriorityImmediate = 0,
    kPriorityHigh = 1,
    kPriorityMedium = 2,
    kPriorityLow = 3,
};

enum Reliability : int
{
    kUnreliable = 0,
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
};

// An IPv4 system address: the address in network byte order, the port, and the slot index the
// peer gave the connection.
struct Address
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    // Compares address and port only: the index is the local peer's bookkeeping.
    bool operator==(const Address& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const Address& other) const { return !(*this == other); }

    // Dotted text, with ":port" when `withPort`.
    std::string ToString(bool withPort = true) const;
    // Takes dotted text or "localhost"; anything else leaves the address unchanged and answers
    // false. No name lookup happens here.
    bool SetBinaryAddress(const std::string& text);
};

extern const Address kUnassignedAddress;

// The 32-bit address word as the relay header carries it: the four bytes in network order with
// every bit inverted.
uint32_t InvertedAddressWord(const Address& address);
Address AddressFromInvertedWord(uint32_t word, uint16_t port);

struct PeerGuid
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    bool operator==(const PeerGuid& other) const { return g == other.g; }
    bool operator!=(const PeerGuid& other) const { return g != other.g; }
    std::string ToString() const;
};

extern const PeerGuid kUnassignedGuid;

// Milliseconds of a monotonic clock shared by every process of the machine.
uint64_t TimeMs();
void Sleep(unsigned milliseconds);

// Resolves a host name to dotted IPv4 text; empty text when it cannot be resolved.
std::string DomainNameToIP(const std::string& host);

// Whether two passwords are equal, in a time that tells nothing of where they differ.
bool EqualInConstantTime(const std::string& a, const std::string& b);
} // namespace netkit
