#include "Runtime/Networking/ConnectionTester.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
bool ListSystemInterfaces(std::vector<InterfaceAddress>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        char text[16] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text)))
            item.address = text;
        out.push_back(item);
    }
    freeifaddrs(list);
    return true;
}

InterfaceLister s_Lister = &ListSystemInterfaces;
// Nothing leaves the machine unless configured: the default probe is the loopback address.
std::string s_Probe = "127.0.0.1";
} // namespace

void SetInterfaceLister(InterfaceLister lister)
{
    s_Lister = lister != nullptr ? lister : &ListSystemInterfaces;
}

void SetLocalAddressProbe(const std::string& dottedAddress)
{
    s_Probe = dottedAddress.empty() ? "127.0.0.1" : dottedAddress;
}

std::vector<std::string> GetInternalIPv4Addresses()
{
    std::vector<std::string> result;
    std::vector<InterfaceAddress> interfaces;
    if (!s_Lister(interfaces))
    {
        std::fprintf(stderr, "Error getting interface addresses\n");
        return result;
    }
    for (const InterfaceAddress& item : interfaces)
    {
        if (item.address.empty())
        {
            std::fprintf(stderr, "%s: inet_ntop failed!\n", item.name.c_str());
            continue;
        }
        if (item.address == "127.0.0.1")
            continue;
        if (result.size() >= 10)
            break;
        result.push_back(item.address);
    }
    return result;
}

std::string GetLocalIP()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error setting socket\n");
        return "0.0.0.0";
    }
    sockaddr_in target;
    std::memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    inet_pton(AF_INET, s_Probe.c_str(), &target.sin_addr);
    std::string result;
    // A UDP connect only chooses the route; no packet is sent.
    if (connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
        std::fprintf(stderr, "GetLocalIP: Error during connect\n");
    else
    {
        sockaddr_in own;
        socklen_t size = sizeof(own);
        char text[16] = {};
        if (getsockname(s, reinterpret_cast<sockaddr*>(&own), &size) != 0)
            std::fprintf(stderr, "GetLocalIP: Error using getsockname\n");
        else if (inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text)) != nullptr)
            result = text;
    }
    close(s);
    if (!result.empty())
        return result;
    const std::vector<std::string> addresses = GetInternalIPv4Addresses();
    return addresses.empty() ? "0.0.0.0" : addresses.front();
}

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    if (i < length)
        sum += static_cast<uint32_t>(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint8_t out[64], bool ipv6)
{
    std::memset(out, 0, 64);
    out[0] = ipv6 ? 128 : 8;
    for (int i = 8; i < 63; ++i)
        out[i] = 'X';
    if (!ipv6)
    {
        const uint16_t sum = InternetChecksum(out, 64);
        out[2] = static_cast<uint8_t>(sum >> 8);
        out[3] = static_cast<uint8_t>(sum);
    }
}

void PingThreadMain(PingTime* ping)
{
    ping->SetTime(-1);
    ping->SetDone(false);
    const std::string address = ping->GetIP();
    if (address.empty())
    {
        LogErrorMessage("No IP present in PingTime structure.");
        ping->Release();
        return;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
    {
        LogErrorMessage("Incorrectly formatted IP address.");
        ping->Release();
        return;
    }
    const bool ipv6 = result->ai_family == AF_INET6;
    if (ipv6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr))
    {
        LogErrorMessage("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        freeaddrinfo(result);
        ping->Release();
        return;
    }
    const int s = socket(result->ai_family, SOCK_DGRAM, ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    if (s < 0)
    {
        LogErrorMessage("Cannot open socket");
        freeaddrinfo(result);
        ping->Release();
        return;
    }
    int buffer = 61440;
    timeval timeout = {1, 0};
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer)) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
        LogErrorMessage("Ping: Error setting socket options");
    if (connect(s, result->ai_addr, result->ai_addrlen) != 0)
        std::fprintf(stderr, "Ping: Error during connect\n");
    freeaddrinfo(result);
    uint8_t request[64];
    BuildEchoRequest(request, ipv6);
    const uint64_t start = netkit::TimeMs();
    if (send(s, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request)))
    {
        std::fprintf(stderr, "Ping: Error sending ICMP packet\n");
        close(s);
        ping->Release();
        return;
    }
    uint8_t answer[64];
    const ssize_t got = recv(s, answer, sizeof(answer), 0);
    int32_t time = -1;
    if (got < 0)
        std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
    else if (got == 0)
    {
        LogInfoMessage("Ping: Nothing to receive");
        close(s);
        ping->Release();
        return;
    }
    else
        time = static_cast<int32_t>(netkit::TimeMs() - start);
    if (close(s) != 0)
        std::fprintf(stderr, "Ping: Error closing socket\n");
    ping->SetTime(time);
    ping->SetDone(true);
    ping->Release();
}

// ---- The tester ----------------------------------------------------------------------------------

ConnectionTester::ConnectionTester(NetworkManager& manager, const netkit::Address& tester)
    : m_Manager(manager), m_Tester(tester)
{
    m_Peer = netkit::PeerFactory::GetPeerInterface();
    m_NatType = new netkit::NatTypeDetectionClient;
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NatType);
    delete m_NatType;
    netkit::PeerFactory::DestroyPeerInterface(m_Peer);
}

bool ConnectionTester::Start(int32_t testMode)
{
    m_TestMode = testMode;
    m_Status = -1;
    m_StartTime = std::time(nullptr);
    if (!m_Peer->IsActive())
    {
        netkit::SocketDescriptor socket;
        if (!m_Peer->Startup(2, 1, socket))
        {
            m_TestMode = 0;
            m_Status = -2;
            return false;
        }
        m_Peer->AttachPlugin(m_NatType);
    }
    if (!m_Peer->Connect(m_Tester.ToString(false), m_Tester.port, nullptr, 0, 0, 12, 500, 0))
    {
        m_TestMode = 0;
        m_Status = -2;
        return false;
    }
    return true;
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_TestMode = 0;
    m_Peer->Shutdown(200, 0, netkit::kPriorityLow);
}

void ConnectionTester::ReachedByTester()
{
    m_Status = 2;
    m_TestMode = 0;
    m_Peer->Shutdown(200, 0, netkit::kPriorityLow);
}

int32_t ConnectionTester::Update()
{
    if (m_TestMode > 0 && std::difftime(std::time(nullptr), m_StartTime) > 60.0)
    {
        LogInfoMessage("Timeout during connection test");
        m_TestMode = 0;
        m_Status = -2;
        return -2;
    }
    if (!m_Peer->IsActive() || m_TestMode <= 0)
        return m_Status;
    const std::string tester = m_Tester.ToString();
    while (m_Peer->IsActive())
    {
        netkit::Packet* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        switch (id)
        {
            case netkit::kMsgConnectionRequestAccepted: RequestTest(); break;
            case netkit::kMsgAlreadyConnected:
                m_Manager.NetworkLog(nullptr,
                                     "Already connected to connection tester, attempting to trigger new test.");
                RequestTest();
                break;
            case netkit::kMsgConnectionAttemptFailed:
                m_Manager.NetworkLog(nullptr, "Failed to connect to connection tester at %s", tester.c_str());
                Finish(-2);
                break;
            case netkit::kMsgNoFreeIncomingConnections:
                m_Manager.NetworkError(nullptr,
                                       "The connection tester is not accepting new connections, test finished.");
                Finish(-2);
                break;
            case netkit::kMsgDisconnectionNotification:
                m_Manager.NetworkLog(nullptr, "Disconnected from connection tester.");
                Finish(-2);
                break;
            case netkit::kMsgConnectionLost:
                m_Manager.NetworkError(nullptr, "Lost connection to connection tester.");
                Finish(-2);
                break;
            case netkit::kMsgConnectionBanned:
                m_Manager.NetworkLog(nullptr, "The connection tester has banned this connection.");
                Finish(-2);
                break;
            case netkit::kMsgNatTypeDetectionResult:
            {
                static const int32_t kStatusOfClass[] = {2, 7, 8, 5, 6};
                const uint8_t natClass = packet->length > 1 ? packet->data[1] : 0xFF;
                if (natClass < 5)
                    Finish(kStatusOfClass[natClass]);
                else
                {
                    m_Manager.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
                    Finish(-2);
                }
                break;
            }
            case NetworkManager::kConnectionTestAnswer: Finish(3); break;
            default:
                m_Manager.NetworkLog(nullptr, "Received invalid message type %d from connection tester at %s", id,
                                     tester.c_str());
                break;
        }
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::RequestTest()
{
    if (m_TestMode == 1)
    {
        m_Manager.NetworkLog(nullptr, "Starting NAT connection test.");
        if (!m_NatType->DetectNATType(m_Tester))
        {
            // Not connected to the tester after all (or its peer is gone): no answer can come.
            m_Manager.NetworkError(nullptr, "NAT type detection could not reach the connection tester.");
            Finish(-2);
        }
        return;
    }
    netkit::BitStream request;
    request.Write(static_cast<uint8_t>(NetworkManager::kConnectionTestRequest));
    request.Write(static_cast<int32_t>(m_Manager.GetLocalPort()));
    m_Peer->Send(&request, netkit::kPriorityHigh, netkit::kReliable, 0, m_Tester, false);
    m_Manager.NetworkLog(nullptr, "Connection Tester requesting test on external IP and port %d",
                         m_Manager.GetLocalPort());
}

// ---- The manager's side ------------------------------------------------------------------------

int32_t NetworkManager::TestConnection(bool forceNatType, bool forceTest)
{
    if (m_ConnTester != nullptr && m_ConnTester->TestMode() > 0)
        return m_ConnTestStatus;
    if (m_ConnTester != nullptr && !forceTest && m_ConnTestStatus != -1)
        return m_ConnTestStatus;
    if (m_ConnTester == nullptr)
        m_ConnTester = new ConnectionTester(*this, m_ConnTesterAddress);
    m_ConnTestStatus = -1;
    if (!m_ConnTester->Start(forceNatType ? 1 : 2))
        m_ConnTestStatus = -2;
    return m_ConnTestStatus;
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    ping->Retain();
    m_PingQueue.push_back(ping);
}

bool NetworkManager::IsPingThreadIdle() const
{
    return m_PingWorker == nullptr || !m_PingWorker->running.load();
}

void NetworkManager::WaitForPingWorker()
{
    if (m_PingWorker != nullptr && m_PingWorker->thread.joinable())
        m_PingWorker->thread.join();
}

void NetworkManager::StartPingWorker()
{
    if (m_PingQueue.empty() || !IsPingThreadIdle())
        return;
    if (m_PingWorker == nullptr)
        m_PingWorker = std::make_unique<PingWorker>();
    WaitForPingWorker();
    PingTime* ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    m_PingWorker->running = true;
    PingWorker* worker = m_PingWorker.get();
    worker->thread = std::thread([worker, ping] {
        PingThreadMain(ping);
        worker->running = false;
    });
}
