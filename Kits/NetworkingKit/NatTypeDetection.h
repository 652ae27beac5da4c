#pragma once
// The NAT type tester: a peer that clients connect to and ask, through their
// NatTypeDetectionClient (Plugins.h), how an address-translating router between them and the
// tester treats their traffic. It answers 108 [NatType] once it knows:
//
//   1. the address it sees the client at is the one the client is bound to: no NAT;
//   2. otherwise a probe datagram from another address of the tester reaches the client: full cone;
//   3. else a probe from another port of the tester's own address does: address-restricted;
//   4. else the client sends a datagram to that other port: when it comes from another port than
//      the connection's, the router made a new mapping for the new destination (symmetric),
//      otherwise port-restricted. Nothing at all within the wait: unknown.
//
//     netkit::NatTypeDetectionServer tester;
//     tester.Start("127.0.0.1", 0, "127.0.0.2");   // the second address sends the step-2 probe
//     for (;;) { tester.Update(); netkit::Sleep(1); }
//
// Between processes of one machine every client is reached as it is bound (step 1), so a test
// there can only tell "no NAT" from an unreachable tester; SimulateNat makes the tester answer as
// the path through a router of each class would (probes such a router drops are not sent, and a
// symmetric one's new mapping shows as another port). Main thread only.

#include "Kits/NetworkingKit/Peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
class NatTypeDetectionServer
{
public:
    static constexpr uint64_t kProbeWaitMs = 500;

    NatTypeDetectionServer() = default;
    ~NatTypeDetectionServer() { Stop(); }
    NatTypeDetectionServer(const NatTypeDetectionServer&) = delete;
    NatTypeDetectionServer& operator=(const NatTypeDetectionServer&) = delete;

    // `bindAddress` dotted IPv4 where clients connect (port 0: the system picks). `otherAddress`,
    // another address of this machine, sends the step-2 probe; empty (or not bindable) skips that
    // step, and a full-cone router then reads as address-restricted. False when the peer or the
    // second port of the first address cannot be opened.
    bool Start(const std::string& bindAddress, uint16_t port, const std::string& otherAddress,
               unsigned maxConnections = 64);
    void Stop();
    bool IsRunning() const { return m_Peer.IsActive(); }
    Address GetAddress() const;
    // How long each probe is waited for (kProbeWaitMs unless set).
    void SetProbeWait(uint64_t ms) { m_ProbeWaitMs = ms; }
    // Answer as if every client sat behind a router of this class (kNatNone to kNatSymmetric);
    // -1 (the default) answers for the real path.
    void SimulateNat(int natClass) { m_Simulated = natClass; }
    void Update();
    size_t TestsUnderWay() const { return m_Tests.size(); }

private:
    enum Stage
    {
        kProbeFromOtherAddress,
        kProbeFromOtherPort,
        kProbeToOtherPort,
    };
    struct Test
    {
        Address client;
        Stage stage = kProbeFromOtherAddress;
        uint64_t nonce = 0;
        uint64_t deadlineMs = 0;
    };

    void HandlePacket(const Packet& packet);
    void Begin(Test& test, Stage stage);
    void Finish(Address client, NatType type);
    // Sends a probe with the test's nonce from one of the extra sockets, unless the simulated
    // router would drop it.
    void Probe(int socket, const Test& test, bool dropped);
    void ReadProbes(int socket);
    Test* FindTest(const Address& client);

    Peer m_Peer;
    int m_OtherPortSocket = -1;
    int m_OtherAddressSocket = -1;
    uint16_t m_OtherPort = 0;
    uint64_t m_ProbeWaitMs = kProbeWaitMs;
    uint64_t m_NextNonce = 0;
    int m_Simulated = -1;
    std::vector<Test> m_Tests;
};
} // namespace netkit
