#include "Kits/NetworkingKit/NatTypeDetection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace netkit
{
namespace
{
// A non-blocking datagram socket bound to the address (port 0: the system picks); -1 on failure.
int OpenDatagramSocket(const Address& address, uint16_t* boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address.binaryAddress;
    local.sin_port = htons(address.port);
    socklen_t size = sizeof(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
    {
        ::close(fd);
        return -1;
    }
    if (boundPort != nullptr)
        *boundPort = ntohs(local.sin_port);
    return fd;
}

void CloseSocket(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

bool NatTypeDetectionServer::Start(const std::string& bindAddress, uint16_t port, const std::string& otherAddress,
                                   unsigned maxConnections)
{
    Stop();
    Address first;
    if (!first.SetBinaryAddress(bindAddress.empty() ? std::string("127.0.0.1") : bindAddress))
        return false;
    SocketDescriptor socket;
    socket.port = port;
    socket.hostAddress = bindAddress;
    if (!m_Peer.Startup(maxConnections, 0, socket))
        return false;
    m_Peer.SetMaximumIncomingConnections(maxConnections);
    first.port = 0;
    m_OtherPortSocket = OpenDatagramSocket(first, &m_OtherPort);
    if (m_OtherPortSocket < 0)
    {
        Stop();
        return false;
    }
    Address second;
    if (!otherAddress.empty() && second.SetBinaryAddress(otherAddress) && second.binaryAddress != first.binaryAddress)
    {
        second.port = 0;
        m_OtherAddressSocket = OpenDatagramSocket(second, nullptr);
    }
    std::random_device device;
    m_NextNonce = (static_cast<uint64_t>(device()) << 32) ^ device();
    return true;
}

void NatTypeDetectionServer::Stop()
{
    m_Tests.clear();
    CloseSocket(m_OtherPortSocket);
    CloseSocket(m_OtherAddressSocket);
    if (m_Peer.IsActive())
        m_Peer.Shutdown(100);
}

Address NatTypeDetectionServer::GetAddress() const
{
    Address address = m_Peer.GetInternalID();
    address.port = m_Peer.LocalPort();
    return address;
}

NatTypeDetectionServer::Test* NatTypeDetectionServer::FindTest(const Address& client)
{
    for (Test& test : m_Tests)
        if (test.client == client)
            return &test;
    return nullptr;
}

void NatTypeDetectionServer::Finish(Address client, NatType type)
{
    const uint8_t result[2] = {kMsgNatTypeDetectionResult, type};
    m_Peer.Send(result, sizeof(result), kPriorityHigh, kReliableOrdered, 0, client, false);
    for (size_t i = 0; i < m_Tests.size(); ++i)
        if (m_Tests[i].client == client)
        {
            m_Tests.erase(m_Tests.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void NatTypeDetectionServer::Probe(int socket, const Test& test, bool dropped)
{
    if (dropped || socket < 0)
        return;
    uint8_t probe[kNatProbeSize];
    std::memcpy(probe, kNatProbeMagic, sizeof(kNatProbeMagic));
    std::memcpy(probe + sizeof(kNatProbeMagic), &test.nonce, 8);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = test.client.binaryAddress;
    to.sin_port = htons(test.client.port);
    ::sendto(socket, probe, sizeof(probe), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void NatTypeDetectionServer::Begin(Test& test, Stage stage)
{
    test.stage = stage;
    test.nonce = ++m_NextNonce; // a late probe of an earlier step never counts for this one
    test.deadlineMs = TimeMs() + m_ProbeWaitMs;
    switch (stage)
    {
        case kProbeFromOtherAddress:
            // Only a full-cone router lets a datagram from an address the client never wrote to.
            Probe(m_OtherAddressSocket, test, m_Simulated > kNatFullCone);
            break;
        case kProbeFromOtherPort: Probe(m_OtherPortSocket, test, m_Simulated > kNatAddressRestricted); break;
        case kProbeToOtherPort:
        {
            BitStream ask;
            ask.Write(static_cast<uint8_t>(kMsgNatTypeSendProbe));
            ask.Write(m_OtherPort);
            ask.WriteBytes(reinterpret_cast<const uint8_t*>(&test.nonce), 8);
            m_Peer.Send(&ask, kPriorityHigh, kReliableOrdered, 0, test.client, false);
            break;
        }
    }
}

void NatTypeDetectionServer::HandlePacket(const Packet& packet)
{
    if (packet.length == 0)
        return;
    switch (packet.data[0])
    {
        case kMsgNatTypeRequest:
        {
            BitStream in(packet.data, packet.length);
            in.IgnoreBits(8);
            Address bound;
            if (!in.Read(bound.binaryAddress) || !in.Read(bound.port))
                return; // a malformed request gets no answer
            if (m_Simulated == kNatNone || (m_Simulated < 0 && bound == packet.systemAddress))
            {
                Finish(packet.systemAddress, kNatNone);
                return;
            }
            Test* test = FindTest(packet.systemAddress);
            if (test == nullptr)
            {
                m_Tests.push_back(Test{});
                test = &m_Tests.back();
                test->client = packet.systemAddress;
            }
            Begin(*test, m_OtherAddressSocket >= 0 ? kProbeFromOtherAddress : kProbeFromOtherPort);
            return;
        }
        case kMsgNatTypeProbeSeen:
        {
            Test* test = FindTest(packet.systemAddress);
            uint64_t nonce = 0;
            if (test == nullptr || packet.length != 1 + 8)
                return;
            std::memcpy(&nonce, packet.data + 1, 8);
            if (nonce != test->nonce || test->stage == kProbeToOtherPort)
                return;
            Finish(packet.systemAddress, test->stage == kProbeFromOtherAddress ? kNatFullCone : kNatAddressRestricted);
            return;
        }
        case kMsgDisconnectionNotification:
        case kMsgConnectionLost:
            for (size_t i = 0; i < m_Tests.size(); ++i)
                if (m_Tests[i].client == packet.systemAddress)
                {
                    m_Tests.erase(m_Tests.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            return;
        default: return;
    }
}

void NatTypeDetectionServer::ReadProbes(int socket)
{
    if (socket < 0)
        return;
    for (;;)
    {
        uint8_t data[64];
        sockaddr_in from{};
        socklen_t size = sizeof(from);
        const ssize_t got = ::recvfrom(socket, data, sizeof(data), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0)
            return;
        if (static_cast<size_t>(got) != kNatProbeSize || std::memcmp(data, kNatProbeMagic, sizeof(kNatProbeMagic)) != 0)
            continue;
        uint64_t nonce = 0;
        std::memcpy(&nonce, data + sizeof(kNatProbeMagic), 8);
        for (const Test& test : m_Tests)
        {
            if (test.stage != kProbeToOtherPort || test.nonce != nonce ||
                test.client.binaryAddress != from.sin_addr.s_addr)
                continue;
            // A router that maps each destination anew sends this datagram from another port
            // than the connection's.
            const bool newMapping = m_Simulated == kNatSymmetric || ntohs(from.sin_port) != test.client.port;
            Finish(test.client, newMapping ? kNatSymmetric : kNatPortRestricted);
            break;
        }
    }
}

void NatTypeDetectionServer::Update()
{
    if (!m_Peer.IsActive())
        return;
    while (Packet* packet = m_Peer.Receive())
    {
        HandlePacket(*packet);
        m_Peer.DeallocatePacket(packet);
    }
    ReadProbes(m_OtherPortSocket);
    const uint64_t now = TimeMs();
    for (size_t i = 0; i < m_Tests.size();)
    {
        Test& test = m_Tests[i];
        if (now < test.deadlineMs)
        {
            ++i;
            continue;
        }
        if (test.stage == kProbeToOtherPort)
        {
            Finish(test.client, kNatUnknown); // erases it
            continue;
        }
        Begin(test, test.stage == kProbeFromOtherAddress ? kProbeFromOtherPort : kProbeToOtherPort);
        ++i;
    }
}
} // namespace netkit
