#include "Runtime/Networking/NetworkManager.h"

#include "Kits/NetworkingKit/TextCompressor.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Serialize/SerializeTransfer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

IMPLEMENT_OBJECT_CLASS(NetworkManager, 149, "")
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

using netkit::Address;
using netkit::BitStream;
using netkit::kUnassignedAddress;

namespace
{
const NetworkScriptBridge* s_Bridge = nullptr;
std::vector<std::string>& NotedRPCNames()
{
    static std::vector<std::string> names;
    return names;
}
bool (*s_QuitQuery)() = nullptr;

constexpr unsigned kConnectAttempts = 12;
constexpr unsigned kConnectInterval = 500;
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kTesterPort = 10737;
constexpr uint16_t kProxyPort = 10746;
// The largest number of view identifiers an instantiation may carry: each costs at least 16
// bits, so a packet never asks for more than its bits allow anyway.
constexpr int32_t kMaxInstantiateViewIDs = 4096;
// A relayed password: the limit a peer's own hand-shake has.
constexpr unsigned kPasswordTextLimit = 256;

double RealTime()
{
    return static_cast<double>(netkit::TimeMs()) / 1000.0;
}

Address LoopbackAt(uint16_t port)
{
    Address a;
    a.SetBinaryAddress("127.0.0.1");
    a.port = port;
    return a;
}

BitStream ArgumentsOf(const netkit::RPCParameters* p)
{
    BitStream args(p->input, (p->numberOfBitsOfData + 7) / 8);
    args.SetBitCount(p->numberOfBitsOfData);
    return args;
}
} // namespace

void SetNetworkScriptBridge(const NetworkScriptBridge* bridge)
{
    s_Bridge = bridge;
}

const NetworkScriptBridge* GetNetworkScriptBridge()
{
    return s_Bridge;
}

NetworkManager* GetNetworkManager()
{
    return static_cast<NetworkManager*>(GetGlobalManager(ManagerContext::kNetworkManager));
}

void NetworkManager::SetQuitQuery(bool (*query)())
{
    s_QuitQuery = query;
}

// ---- Construction and clean-up ----------------------------------------------------------------

NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_ViewIDAllocator.Reset(50, 100, 0, -1);
    m_Peer = netkit::PeerFactory::GetPeerInterface();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    RegisterBuiltInRPCs();
    for (const std::string& name : NotedRPCNames())
        RegisterScriptRPCName(name.c_str());
    m_Peer->SetOccasionalPing(true);
    m_NATPunchActive = false;
    m_ViewIDsPerNewPlayer = 100;
    Disconnect(0, true);
    m_ConnTester = nullptr;
    m_ConnTestStatus = -1;
    m_FacilitatorAddress = LoopbackAt(kFacilitatorPort);
    m_ConnTesterAddress = LoopbackAt(kTesterPort);
    m_ProxyAddress = LoopbackAt(kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

NetworkManager::~NetworkManager()
{
    if (m_Peer != nullptr)
        netkit::PeerFactory::DestroyPeerInterface(m_Peer);
    m_Peer = nullptr;
}

void NetworkManager::RegisterBuiltInRPCs()
{
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate",
                                          [this](netkit::RPCParameters* p) { NetworkInstantiateRPC(p); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch",
                                          [this](netkit::RPCParameters* p) { ReceiveViewIDBatchRPC(p); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch",
                                          [this](netkit::RPCParameters* p) { RequestViewIDBatchRPC(p); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy",
                                          [this](netkit::RPCParameters* p) { NetworkDestroyRPC(p); });
}

void NetworkManager::CleanupBeforeDestroy()
{
    if (m_ConnTester != nullptr)
    {
        delete m_ConnTester;
        m_ConnTester = nullptr;
    }
    WaitForPingWorker();
    if (m_Peer != nullptr)
        netkit::PeerFactory::DestroyPeerInterface(m_Peer);
    m_Peer = nullptr;
    while (!m_PingQueue.empty())
    {
        m_PingQueue.back()->Release();
        m_PingQueue.pop_back();
    }
    // The views stay alive; they only leave the lists.
    m_SyncedViews.clear();
    m_UnsyncedViews.clear();
    m_AllViews.clear();
    Super::CleanupBeforeDestroy();
}

void NetworkManager::ResetToDefaults()
{
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

void NetworkManager::RegisterPrefab(const NetworkPrefabGUID& guid, GameObject* prefab)
{
    m_AssetToPrefab[guid] = PPtr<GameObject>(prefab);
    if (prefab != nullptr)
        m_PrefabToAsset[prefab->GetInstanceID()] = guid;
}

// ---- Logging and messages ------------------------------------------------------------------------

void NetworkManager::LogAt(int minimumLevel, bool error, const Object* context, const char* format, va_list args)
{
    if (m_DebugLevel < minimumLevel)
        return;
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    LogMessage(text, 0, "", 0, error ? kLogModeError : kLogModeLog, context != nullptr ? context->GetInstanceID() : 0);
}

void NetworkManager::NetworkError(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogAt(0, true, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogAt(1, false, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkLogVerbose(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogAt(2, false, context, format, args);
    va_end(args);
}

void NetworkManager::SendMessageToEveryone(const MessageIdentifier& message)
{
    if (m_MessageSink)
    {
        m_MessageSink(message, false, 0);
        return;
    }
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}

void NetworkManager::SendMessageToEveryone(const MessageIdentifier& message, int32_t argument)
{
    if (m_MessageSink)
    {
        m_MessageSink(message, true, argument);
        return;
    }
    MessageData data;
    data.SetInt(argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// ---- Starting and stopping -----------------------------------------------------------------------

int32_t NetworkManager::InitializeServer(int connections, uint16_t listenPort, bool useNat,
                                         const std::string& bindAddress)
{
    Disconnect(100, false);
    netkit::SocketDescriptor socket;
    socket.port = listenPort;
    socket.hostAddress = bindAddress;
    const unsigned slots = connections > 0 ? static_cast<unsigned>(connections) : 1u;
    if (!m_Peer->Startup(slots + 2, 1, socket))
    {
        LogErrorMessage("Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    m_MaxConnections = connections;
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections > 0 ? connections : 0));
    m_PeerType = kServer;
    m_HighestPlayerID = 0;
    m_PlayerID = 0;
    m_SendingGroups = 0xFFFFFFFFu;
    m_ViewIDAllocator.Reset(50, m_ViewIDsPerNewPlayer, 0, 0);
    if (m_UseProxy)
    {
        // The proxy answers the server init (sent once the connection is accepted) with a relay port.
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size()), 0, kConnectAttempts, kConnectInterval, 0))
            LogErrorMessage(std::string("Failed to connect to proxy server at ") + m_ProxyAddress.ToString() + "\n");
        else
            NetworkLog(this, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
    }
    if (useNat)
    {
        // Attached afresh: nothing of an earlier session's attempts carries over.
        m_Peer->DetachPlugin(&m_NATPunchClient);
        m_Peer->AttachPlugin(&m_NATPunchClient);
        m_NATPunchActive = true;
        m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, nullptr, 0);
    }
    NetworkLog(this, "Running as server. Player ID is 0.");
    SendMessageToEveryone(kOnServerInitialized, m_PlayerID);
    return 0;
}

bool NetworkManager::StartClientPeer(const std::string& password, const std::string& bindAddress)
{
    Disconnect(100, false);
    netkit::SocketDescriptor socket;
    socket.hostAddress = bindAddress;
    if (!m_Peer->Startup(4, 1, socket))
    {
        LogErrorMessage("Failed to initialize network interface.");
        return false;
    }
    m_ServerPassword = password;
    return true;
}

int32_t NetworkManager::Connect(const std::string& host, uint16_t port, const std::string& password,
                                const std::string& bindAddress)
{
    if (!StartClientPeer(password, bindAddress))
        return -1;
    return ConnectToServer(host, port, password);
}

int32_t NetworkManager::ConnectByGUID(const std::string& guid, const std::string& password,
                                      const std::string& bindAddress)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(guid.c_str(), &end, 10);
    if (guid.empty() || guid[0] < '0' || guid[0] > '9' || *end != '\0' || errno == ERANGE)
    {
        NetworkError(this, "Cannot connect to '%s': not a GUID", guid.c_str());
        return -3;
    }
    if (!StartClientPeer(password, bindAddress))
        return -1;
    m_NATTargetGUID.g = value;
    m_Peer->DetachPlugin(&m_NATPunchClient);
    m_Peer->AttachPlugin(&m_NATPunchClient);
    m_NATPunchActive = true;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, nullptr, 0, 0,
                         kConnectAttempts, kConnectInterval, 0))
    {
        LogErrorMessage(std::string("Failed to connect to NAT facilitator at ") + m_FacilitatorAddress.ToString());
        m_Peer->DetachPlugin(&m_NATPunchClient);
        m_NATPunchActive = false;
        return -3;
    }
    NetworkLog(this, "Connecting to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
    return 0;
}

namespace
{
// A service's host name or dotted address with its port; `out` is left as it was when the name
// does not resolve.
bool ResolveServiceAddress(const std::string& host, uint16_t port, Address& out)
{
    Address address;
    const std::string dotted = netkit::DomainNameToIP(host);
    if (dotted.empty() || !address.SetBinaryAddress(dotted))
        return false;
    address.port = port;
    out = address;
    return true;
}
} // namespace

bool NetworkManager::SetFacilitatorAddress(const std::string& host, uint16_t port)
{
    if (ResolveServiceAddress(host, port, m_FacilitatorAddress))
        return true;
    NetworkError(this, "Cannot resolve the facilitator address %s", host.c_str());
    return false;
}

bool NetworkManager::SetProxyAddress(const std::string& host, uint16_t port)
{
    if (ResolveServiceAddress(host, port, m_ProxyAddress))
        return true;
    NetworkError(this, "Cannot resolve the proxy address %s", host.c_str());
    return false;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // The password itself is never logged.
    m_Peer->SetIncomingPassword(password.data(), static_cast<int>(password.size()));
}

void NetworkManager::SetMaximumConnections(int connections)
{
    m_MaxConnections = connections;
    if (m_PeerType == kServer)
        m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections > 0 ? connections : 0));
}

int32_t NetworkManager::ConnectToServer(const std::string& host, uint16_t port, const std::string& password)
{
    if (m_NATPunchActive)
    {
        m_Peer->DetachPlugin(&m_NATPunchClient);
        m_NATPunchActive = false;
    }
    if (m_UseProxy)
    {
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size()), 0, kConnectAttempts, kConnectInterval, 0))
        {
            const std::string proxy = m_ProxyAddress.ToString();
            LogErrorMessage(std::string("Failed to connect to proxy server at ") + proxy + "\n");
            return -2;
        }
        NetworkLog(this, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        m_ServerAddress = kUnassignedAddress;
        m_ServerAddress.SetBinaryAddress(netkit::DomainNameToIP(host));
        m_ServerAddress.port = port;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host, port, password.data(), static_cast<int>(password.size()), 0, kConnectAttempts,
                              kConnectInterval, 0))
    {
        LogErrorMessage("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
        return -3;
    }
    NetworkLog(this, "Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::Disconnect(int timeoutMs, bool resetParameters)
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0u, 0, netkit::kPriorityLow);
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendMessageToEveryone(kOnDisconnectedFromServer, netkit::kMsgDisconnectionNotification);
    if (resetParameters)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("", 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_LevelPrefix = 0;
    m_BufferedRPCs.clear();
    m_ServerAddress = kUnassignedAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0;
    m_PongPending = false;
    m_UsedInitIndices.Clear();
    for (NetworkView* view : m_AllViews)
    {
        view->ClearInitialStateSent();
        view->ClearOwnerAddressWord();
    }
}

void NetworkManager::OnApplicationQuit()
{
    if (s_QuitQuery == nullptr || !s_QuitQuery())
        return;
    Disconnect(100, true);
    m_ViewIDsPerNewPlayer = 100;
    if (m_NATPunchActive)
    {
        m_Peer->DetachPlugin(&m_NATPunchClient);
        m_NATPunchActive = false;
    }
    m_FacilitatorAddress = LoopbackAt(kFacilitatorPort);
    m_ConnTesterAddress = LoopbackAt(kTesterPort);
    delete m_ConnTester;
    m_ConnTester = nullptr;
    m_ConnTestStatus = -1;
    WaitForPingWorker();
    m_ProxyAddress = LoopbackAt(kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// ---- The frame -------------------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->ReceiveIgnoreRPC();

    if (m_PongPending && std::difftime(std::time(nullptr), static_cast<time_t>(m_PongWaitStart)) > 5.0)
    {
        m_PongPending = false;
        NetworkError(this, "Unable to connect internally to NAT target(s), no response.");
        SendMessageToEveryone(kOnFailedToConnect, -5);
    }
    if (m_ConnTester != nullptr)
        m_ConnTestStatus = m_ConnTester->Update();
    StartPingWorker();

    while (m_Packet != nullptr)
    {
        netkit::Packet* packet = m_Packet;
        HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
        m_Packet = nullptr;
        if (!m_MessageQueueRunning)
            break;
        m_Packet = m_Peer->ReceiveIgnoreRPC();
    }
    m_Packet = nullptr;
    if (!m_Peer->IsActive())
        return;

    const double now = RealTime();
    const double interval = m_Sendrate > 0.0f ? 1.0 / m_Sendrate : INFINITY;
    if (now > m_LastSendTime + interval && !m_Players.empty())
    {
        const Address own = m_Peer->GetInternalID(kUnassignedAddress, 0);
        // A copy: sending may not change the list, but a view may be destroyed by its log hooks.
        const std::vector<NetworkView*> views = m_SyncedViews;
        for (NetworkView* view : views)
        {
            if ((m_SendingGroups & (1u << (view->GetGroup() & 31))) == 0)
                continue;
            if (m_PeerType == kServer)
                SendStateUpdate(*view, view->GetOwnerAddress(), true);
            else if (m_PeerType == kClient && view->GetOwnerAddress() == own)
                SendStateUpdate(*view, m_ServerAddress, false);
        }
        m_LastSendTime = now;
    }
    netkit::Sleep(0);
}

void NetworkManager::HandlePacket(netkit::Packet& packet)
{
    netkit::Packet* outer = m_Packet;
    m_Packet = &packet;
    uint8_t id = packet.length > 0 ? packet.data[0] : 0;
    // A time-stamped message names itself after the stamp.
    if (id == netkit::kMsgTimestamp && packet.length >= 10)
        id = packet.data[9];
    if (packet.length > 0 && !(m_PacketFilter && m_PacketFilter(packet, id)))
        ProcessPacket(id);
    m_Packet = outer;
}

void NetworkManager::ProcessPacket(uint8_t id)
{
    const Address from = m_Packet->systemAddress;
    const std::string fromText = from.ToString();
    switch (id)
    {
        case netkit::kMsgInternalPing: break;
        case netkit::kMsgRpc:
            if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data, m_Packet->length, from))
                NetworkError(this, "%s", error);
            break;
        case netkit::kMsgConnectionRequestAccepted: HandleConnectionAccepted(from); break;
        case netkit::kMsgConnectionAttemptFailed:
            LogErrorMessage("The connection request to " + fromText +
                            " failed. Are you sure the server can be connected to?");
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgAlreadyConnected:
            NetworkError(
                this,
                "Failed to connect to %s because this system is already connected. This can occur when the "
                "network connection is disconnected too quickly for the remote system to receive the disconnect "
                "notification, for example when using Network.Disconnect(0).",
                fromText.c_str());
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgNewIncomingConnection:
            if (from == m_ConnTesterAddress)
            {
                if (m_ConnTester != nullptr)
                {
                    m_ConnTester->ReachedByTester();
                    m_ConnTestStatus = 2;
                }
            }
            else if (m_PeerType == kServer)
                NetworkLog(this, "New connection established (%s)", fromText.c_str());
            else
            {
                m_Peer->CloseConnection(from, true, 0, netkit::kPriorityLow);
                NetworkError(this, "New incoming connection but not a server.");
            }
            break;
        case netkit::kMsgNoFreeIncomingConnections:
            LogErrorMessage("The system we attempted to connect to is not accepting new connections.");
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgDisconnectionNotification:
        case netkit::kMsgConnectionLost: HandleDisconnection(id, from); break;
        case netkit::kMsgRsaPublicKeyMismatch:
            // Never produced by this kit (it has no keys); kept for a kit that does.
            LogErrorMessage(
                "We preset an RSA public key which does not match what the system we connected to is using.");
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgConnectionBanned:
            // Never produced by this kit (it has no ban list).
            LogErrorMessage("We are banned from the system we attempted to connect to.");
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgInvalidPassword:
            // Through an accepted proxy connection the refusal is the server's, not the proxy's.
            if (from == m_ProxyAddress && !m_Peer->IsConnected(from))
                LogErrorMessage(
                    "The proxy server is using a password and has refused our connection because we did not "
                    "set it correctly.");
            else
                LogErrorMessage(
                    "The remote system is using a password and has refused our connection because we did not "
                    "set the correct password.");
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        case netkit::kMsgModifiedPacket:
            // Never produced by this kit (ENet checks its own framing).
            LogErrorMessage("A packet has been tampered with in transit.");
            break;
        case netkit::kMsgPong:
            NetworkLog(this, "Received pong from %s", fromText.c_str());
            if (m_PongPending)
            {
                m_PongPending = false;
                ConnectToServer(from.ToString(false), from.port, m_ServerPassword);
            }
            break;
        case netkit::kMsgNatTargetNotConnected:
        case netkit::kMsgNatTargetConnectionLost:
        {
            BitStream in(m_Packet->data, m_Packet->length);
            in.IgnoreBits(8);
            netkit::PeerGuid target;
            in.Read(target.g);
            if (id == netkit::kMsgNatTargetNotConnected)
                NetworkError(this, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                             fromText.c_str());
            else
                NetworkError(this, "Connection to target %s lost\n", target.ToString().c_str());
            SendMessageToEveryone(kOnFailedToConnect, id);
            break;
        }
        case netkit::kMsgNatPunchthroughFailed:
        {
            BitStream in(m_Packet->data, m_Packet->length);
            in.IgnoreBits(8);
            bool initiated = false;
            in.ReadBit(initiated);
            if (initiated)
            {
                NetworkError(this, "Initiating NAT punchthrough attempt to target %s failed\n",
                             m_Packet->guid.ToString().c_str());
                SendMessageToEveryone(kOnFailedToConnect, id);
            }
            else
                NetworkError(this, "Receiving NAT punchthrough attempt from target %s failed\n",
                             m_Packet->guid.ToString().c_str());
            break;
        }
        case netkit::kMsgNatPunchthroughSucceeded:
            if (m_Packet->length > 1 && m_Packet->data[1] != 0)
            {
                NetworkLog(this, "Successfully performed NAT punchthrough to %s\n", fromText.c_str());
                m_ServerAddress = from;
                if (!m_Peer->Connect(fromText, from.port, m_ServerPassword.data(),
                                     static_cast<int>(m_ServerPassword.size()), 0, kConnectAttempts, kConnectInterval,
                                     0))
                    LogErrorMessage(
                        "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                        "many existing connections.");
            }
            else
                NetworkLog(this, "Successfully accepted NAT punchthrough connection from %s\n", fromText.c_str());
            break;
        case kStateUpdate:
        case kInitialState:
            m_BitStream.SetData(m_Packet->data, m_Packet->length);
            ReceiveStateUpdate(from);
            break;
        case kRequestCompleteInit: HandleInitFromServer(); break;
        case kRemoveRPCs: HandleRemoveRPCsMessage(); break;
        case kClientInit:
            if (m_PeerType == kServer)
                HandleClientInit(kUnassignedAddress);
            else
                NetworkError(this, "Unhandled message %d from %s", id, fromText.c_str());
            break;
        case kProxyMessage: HandleProxyMessage(); break;
        case kProxyServerInit: HandleProxyServerInit(); break;
        case kConnectionTestAnswer:
            // Answers of the tester come through the tester's own peer; one here is stray.
        default: NetworkError(this, "Unhandled message %d from %s", id, fromText.c_str()); break;
    }
}

// ---- Hand-shakes ---------------------------------------------------------------------------------

void NetworkManager::HandleConnectionAccepted(const Address& from)
{
    const std::string fromText = from.ToString();
    if (m_NATPunchActive && from == m_FacilitatorAddress && m_PeerType != kServer)
    {
        NetworkLog(this, "Connected to facilitator at %s\n", fromText.c_str());
        std::string facilitator = fromText.substr(0, 32);
        NetworkLog(this, "Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(),
                   facilitator.c_str());
        m_NATPunchClient.OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (from == m_FacilitatorAddress && m_PeerType == kServer)
    {
        NetworkLog(this, "Connected to facilitator at %s\n", fromText.c_str());
        return;
    }
    if (from == m_ProxyAddress && m_PeerType == kServer)
    {
        if (!m_UseProxy)
        {
            LogErrorMessage("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_BitStream.Reset();
        m_BitStream.Write(kProxyServerInit);
        m_BitStream.Write(int32_t(1));
        if (!m_Peer->Send(&m_BitStream, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ProxyAddress, false))
            LogErrorMessage("Failed to send server init to proxy server.");
        NetworkLog(this, "Sending init req. to proxy server at %s", fromText.c_str());
        return;
    }
    m_BitStream.Reset();
    Address destination = from;
    if (m_UseProxy)
    {
        m_BitStream.Write(kProxyClientInit);
        m_BitStream.Write(int32_t(1));
        m_BitStream.Write(netkit::InvertedAddressWord(m_ServerAddress));
        m_BitStream.Write(m_ServerAddress.port);
        m_BitStream.Write(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            // The proxy's wire form carries the password in the clear; used only with the proxy.
            m_BitStream.Write(static_cast<uint64_t>(m_ServerPassword.size()));
            m_BitStream.WriteBytes(reinterpret_cast<const uint8_t*>(m_ServerPassword.data()), m_ServerPassword.size());
        }
        m_BitStream.Write(m_NATPunchActive);
        m_BitStream.Write(int32_t(1));
        NetworkLog(this, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        destination = m_ProxyAddress;
    }
    else
    {
        m_BitStream.Write(kClientInit);
        m_BitStream.Write(int32_t(1));
        m_ServerAddress = from;
    }
    if (!m_Peer->Send(&m_BitStream, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, destination, false))
        LogErrorMessage("Failed to send client init to server.");
    NetworkLog(this, "Connected to %s\n", fromText.c_str());
}

void NetworkManager::HandleClientInit(const Address& relayedAddress)
{
    const Address from = m_Packet->systemAddress;
    int32_t version = 0;
    if (relayedAddress == kUnassignedAddress)
    {
        BitStream in(m_Packet->data, m_Packet->length);
        in.IgnoreBits(8);
        if (!in.Read(version))
        {
            NetworkError(this, "Malformed client init from %s", from.ToString().c_str());
            return;
        }
    }
    else
    {
        m_BitStream.Read(version);
        // A proxied client never meets this peer's own password check: the proxy passes on the
        // password it was given, and a wrong or missing one is refused here.
        const std::string& expected = m_Peer->IncomingPassword();
        if (!expected.empty())
        {
            bool given = false;
            std::string password;
            if (!m_BitStream.ReadBit(given) || !given ||
                !netkit::TextCompressor::DecodeString(password, kPasswordTextLimit, m_BitStream) ||
                !netkit::EqualInConstantTime(password, expected))
            {
                NetworkLog(this, "Refused proxied client %s: wrong password", relayedAddress.ToString().c_str());
                BitStream refusal;
                refusal.Write(kRelayHeader);
                refusal.Write(netkit::InvertedAddressWord(relayedAddress));
                refusal.Write(relayedAddress.port);
                refusal.Write(uint8_t(netkit::kMsgInvalidPassword));
                m_Peer->Send(&refusal, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, from, false);
                return;
            }
        }
    }
    const int32_t index = ++m_HighestPlayerID;
    NetworkLogVerbose(this, "Network protocol version %d connected", version);

    PlayerRecord record;
    record.playerIndex = index;
    record.initIndex = AllocateConnectionIndex();
    record.guid = m_Packet->guid.ToString();
    BitStream reply;
    if (relayedAddress != kUnassignedAddress)
    {
        record.address = relayedAddress;
        record.relayed = true;
        NetworkLog(this, "Registering new proxied client %s", relayedAddress.ToString().c_str());
        reply.Write(kRelayHeader);
        reply.Write(netkit::InvertedAddressWord(relayedAddress));
        reply.Write(relayedAddress.port);
    }
    else
        record.address = from;
    m_Players.push_back(record);

    const uint32_t batchSize = m_ViewIDAllocator.BatchSize();
    const uint32_t batches = batchSize == 0 ? 1u : (static_cast<uint32_t>(m_ViewIDsPerNewPlayer) - 1u) / batchSize + 1u;
    reply.Write(kRequestCompleteInit);
    reply.Write(int32_t(1));
    reply.Write(m_PlayerID);
    reply.Write(index);
    reply.Write(batchSize);
    reply.Write(batches);
    for (uint32_t i = 0; i < batches; ++i)
        reply.Write(m_ViewIDAllocator.AllocateBatch(index));
    NetworkLogVerbose(this, "Allocated %d batches of size %d for player %d", int(batches), int(batchSize), index);
    if (m_Peer->Send(&reply, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, from, false))
        NetworkLog(this, "Sent initalization to player %d", index);
    else
        LogErrorMessage("Failed to send initialization message to new client");
    SendBufferedRPCs(m_Players.back());
    SendMessageToEveryone(kOnPlayerConnected, index);
}

void NetworkManager::HandleInitFromServer()
{
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    int32_t ignored = 0, serverIndex = 0, ownIndex = 0;
    uint32_t batchSize = 0, count = 0;
    if (!m_BitStream.Read(ignored) || !m_BitStream.Read(serverIndex) || !m_BitStream.Read(ownIndex) ||
        !m_BitStream.Read(batchSize) || !m_BitStream.Read(count) ||
        static_cast<uint64_t>(count) * 32 > m_BitStream.BitsLeft())
    {
        NetworkError(this, "Malformed initialization from the server %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = ownIndex;
    m_ViewIDAllocator.Reset(batchSize, m_ViewIDsPerNewPlayer, serverIndex, m_PlayerID);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.Read(batch);
        m_ViewIDAllocator.FeedAvailableBatch(batch);
    }
    PlayerRecord server;
    server.playerIndex = serverIndex;
    server.initIndex = 0;
    server.address = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendMessageToEveryone(kOnConnectedToServer);
    NetworkLog(this, "Set player ID to %d\n", m_PlayerID);
}

void NetworkManager::HandleDisconnection(uint8_t id, const Address& from)
{
    if (((from == m_MasterServerRedirect || from == m_OldFacilitatorAddress) && m_PeerType == kServer) ||
        from == m_ConnTesterAddress)
        return;
    if (from == m_FacilitatorAddress && m_PeerType == kServer)
    {
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, nullptr, 0, 0,
                            kConnectAttempts, kConnectInterval, 0))
            LogInfoMessage("Connection lost to NAT facilitator, reconnecting.\n");
        else
            LogErrorMessage("Failed to reconnect to NAT facilitator at " + m_FacilitatorAddress.ToString() + "\n");
        return;
    }
    if (from != m_ProxyAddress)
    {
        if (m_PeerType == kServer)
        {
            NetworkLog(this, "A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(from),
                       from.ToString().c_str());
            ClientDisconnected(from);
        }
        else
        {
            LogInfoMessage("The server has disconnected from the client. Most likely the server has shut down.");
            DisconnectedFromServer(id);
        }
        return;
    }
    NetworkLogVerbose(this, "Lost connection to proxy server at %s", from.ToString().c_str());
    if (m_PeerType == kClient)
        SendMessageToEveryone(kOnDisconnectedFromServer, id);
}

void NetworkManager::ClientDisconnected(const Address& address)
{
    const int32_t index = GetPlayerIndex(address);
    if (index == -1)
    {
        LogErrorMessage("A client which was not in the connected player list disconnected. ???");
        return;
    }
    if (PlayerRecord* record = FindPlayerRecord(address))
        record->isDisconnected = true;
    SendMessageToEveryone(kOnPlayerDisconnected, index);
    for (size_t i = 0; i < m_Players.size();)
    {
        if (m_Players[i].address == address)
        {
            const uint32_t init = static_cast<uint32_t>(m_Players[i].initIndex);
            if (init < m_UsedInitIndices.Count())
                m_UsedInitIndices.Set(init, false);
            m_Players.erase(m_Players.begin() + static_cast<long>(i));
        }
        else
            ++i;
    }
}

void NetworkManager::DisconnectedFromServer(int32_t id)
{
    SendMessageToEveryone(kOnDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// ---- The proxy ---------------------------------------------------------------------------------------

void NetworkManager::HandleProxyMessage()
{
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    uint32_t word = 0;
    uint16_t port = 0;
    if (!m_BitStream.Read(word) || !m_BitStream.Read(port) || m_Packet->length < 8)
    {
        NetworkError(this, "Malformed relayed message from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    const Address client = netkit::AddressFromInvertedWord(word, port);
    m_ProxyAddress = m_Packet->systemAddress;
    size_t offset = 7;
    uint8_t relayed = m_Packet->data[7];
    if (relayed == netkit::kMsgTimestamp && m_Packet->length > 16)
    {
        offset = 16;
        relayed = m_Packet->data[16];
    }
    (void)offset;
    switch (relayed)
    {
        case netkit::kMsgRpc:
            if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data + 7, m_Packet->length - 7, client))
                NetworkError(this, "Error receiving proxy RPC: %s", error);
            break;
        case netkit::kMsgDisconnectionNotification:
            NetworkLog(this, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                       GetPlayerIndex(client), client.ToString().c_str());
            ClientDisconnected(client);
            break;
        case kStateUpdate:
        case kInitialState:
            NetworkLogVerbose(this, "State update from client %s, through proxy", client.ToString().c_str());
            ReceiveStateUpdate(client);
            break;
        case kClientInit:
        {
            m_BitStream.IgnoreBits(8);
            int32_t proxyVersion = 0;
            if (!m_BitStream.Read(proxyVersion))
                return;
            NetworkLogVerbose(this, "Proxy version %d", proxyVersion);
            HandleClientInit(client);
            break;
        }
        default:
            NetworkError(this, "Unhandled relayed message %d from %s", relayed,
                         m_Packet->systemAddress.ToString().c_str());
            break;
    }
}

void NetworkManager::HandleProxyServerInit()
{
    BitStream in(m_Packet->data, m_Packet->length);
    in.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!in.Read(version) || !in.Read(port))
    {
        NetworkError(this, "Malformed proxy answer from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    NetworkLogVerbose(this, "Proxy version %d", version);
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLogVerbose(this, "Successfully initialized relay service from proxy server. Using port %u.", port);
        SendMessageToEveryone(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLogVerbose(this, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendMessageToEveryone(kOnServerInitialized, -1);
    }
}

// ---- Players ---------------------------------------------------------------------------------------

int32_t NetworkManager::GetPlayerIndex(const Address& address) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.address == address)
            return record.playerIndex;
    return -1;
}

NetworkManager::PlayerRecord* NetworkManager::FindPlayerRecord(const Address& address)
{
    for (PlayerRecord& record : m_Players)
        if (record.address == address)
            return &record;
    return nullptr;
}

NetworkManager::PlayerRecord* NetworkManager::FindPlayerRecordByIndex(int32_t playerIndex)
{
    for (PlayerRecord& record : m_Players)
        if (record.playerIndex == playerIndex)
            return &record;
    return nullptr;
}

bool NetworkManager::MaySendToPlayer(const Address& address, int group)
{
    PlayerRecord* record = FindPlayerRecord(address);
    if (record == nullptr)
    {
        NetworkLog(this, "NetworkPlayer instance not found for address %s, probably not connected",
                   address.ToString().c_str());
        return false;
    }
    return (record->mayReceiveGroups & (1u << (group & 31))) != 0;
}

std::string NetworkManager::GetIPAddress(int32_t playerIndex) const
{
    if (playerIndex == kProxiedServer && m_PeerType == kServer && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    for (const PlayerRecord& record : m_Players)
        if (record.playerIndex == playerIndex)
            return record.address == kUnassignedAddress ? std::string() : record.address.ToString(false);
    return std::string();
}

int32_t NetworkManager::GetPort(int32_t playerIndex) const
{
    if (playerIndex == kProxiedServer && m_PeerType == kServer && m_UseProxy)
        return m_RelayPort;
    for (const PlayerRecord& record : m_Players)
        if (record.playerIndex == playerIndex)
            return record.address.port;
    return 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(kUnassignedAddress).ToString(false);
}

int32_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(kUnassignedAddress).port;
}

int32_t NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID(kUnassignedAddress, 0).port : 0;
}

std::string NetworkManager::GetGUID(int32_t playerIndex) const
{
    if (playerIndex == kProxiedServer && m_PeerType == kServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const PlayerRecord& record : m_Players)
        if (record.playerIndex == playerIndex)
            return record.guid;
    return "0";
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetGuidFromSystemAddress(kUnassignedAddress).ToString();
}

void NetworkManager::SetSendingEnabled(int group, bool enabled)
{
    const uint32_t bit = 1u << (group & 31);
    m_SendingGroups = enabled ? (m_SendingGroups | bit) : (m_SendingGroups & ~bit);
}

void NetworkManager::SetSendingEnabled(int playerIndex, int group, bool enabled)
{
    if (PlayerRecord* record = FindPlayerRecordByIndex(playerIndex))
    {
        const uint32_t bit = 1u << (group & 31);
        record->mayReceiveGroups = enabled ? (record->mayReceiveGroups | bit) : (record->mayReceiveGroups & ~bit);
    }
}

void NetworkManager::SetReceivingEnabled(int playerIndex, int group, bool enabled)
{
    if (PlayerRecord* record = FindPlayerRecordByIndex(playerIndex))
    {
        const uint32_t bit = 1u << (group & 31);
        record->maySendGroups = enabled ? (record->maySendGroups | bit) : (record->maySendGroups & ~bit);
    }
}

// ---- Remote procedure calls ----------------------------------------------------------------------

void NetworkManager::RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, int group,
                                       uint64_t timeStamp, const Address& sender, const BitStream& args)
{
    NetworkLogVerbose(this, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, &args, netkit::kPriorityHigh, sender, &timeStamp, group);
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, GetPlayerIndex(sender), viewID, group, args);
}

void NetworkManager::BroadcastRPC(const char* name, const BitStream* args, int priority, const Address& except,
                                  const uint64_t* timeStamp, int group)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        const PlayerRecord record = m_Players[i];
        if (record.address == except || record.isDisconnected || !MaySendToPlayer(record.address, group))
            continue;
        if (record.relayed)
        {
            if (!m_Peer->RelayedRPC(name, args, priority, netkit::kReliableOrdered, 0, m_ProxyAddress, record.address,
                                    timeStamp))
                NetworkError(this, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, args, priority, netkit::kReliableOrdered, 0, record.address, false, timeStamp))
            NetworkError(this, "Couldn't send RPC function '%s'\n", name);
    }
}

void NetworkManager::RelayRPCToPlayer(const char* name, const BitStream* args, int playerIndex)
{
    PlayerRecord* record = FindPlayerRecordByIndex(playerIndex);
    if (record == nullptr)
    {
        NetworkError(this, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerIndex);
        return;
    }
    const uint64_t now = netkit::TimeMs();
    bool sent;
    if (record->relayed)
    {
        NetworkLogVerbose(this, "Server sending proxied relay specific target RPC '%s' to %s", name,
                          record->address.ToString().c_str());
        sent = m_Peer->RelayedRPC(name, args, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ProxyAddress,
                                  record->address, &now);
    }
    else
        sent =
            m_Peer->RPC(name, args, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, record->address, false, &now);
    if (!sent)
        NetworkError(this, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPCToBuffer(const char* name, int senderIndex, const NetworkViewID& viewID, int group,
                                    const BitStream& args)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.senderIndex = senderIndex;
    entry.group = group;
    entry.arguments = std::make_unique<BitStream>();
    entry.arguments->WriteBitsFrom(args.Data(), args.BitCount());
    m_BufferedRPCs.push_back(std::move(entry));
    NetworkLog(this, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const PlayerRecord& record)
{
    const uint64_t now = netkit::TimeMs();
    for (const BufferedRPC& call : m_BufferedRPCs)
    {
        if (record.relayed)
        {
            if (!m_Peer->RelayedRPC(call.name.c_str(), call.arguments.get(), netkit::kPriorityHigh,
                                    netkit::kReliableOrdered, 0, m_ProxyAddress, record.address, &now))
                LogErrorMessage("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(call.name.c_str(), call.arguments.get(), netkit::kPriorityHigh, netkit::kReliableOrdered,
                              0, record.address, false, &now))
            LogErrorMessage("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int playerIndex, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        m_BitStream.Reset();
        m_BitStream.Write(kRemoveRPCs);
        m_BitStream.Write(int32_t(playerIndex));
        WriteCompressedViewID(viewID, m_BitStream);
        m_BitStream.Write(groupMask);
        if (!m_Peer->Send(&m_BitStream, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ServerAddress, false))
            NetworkError(this, "Failed to send remove RPCs command to network");
        else
            NetworkLog(this, "Sent remove RPCs player command to server");
        return;
    }
    int removed = 0;
    for (size_t i = 0; i < m_BufferedRPCs.size();)
    {
        const BufferedRPC& call = m_BufferedRPCs[i];
        const bool groupMatch = (groupMask & (1u << (call.group & 31))) != 0;
        const bool viewMatch = viewID.IsUnassigned() || call.viewID == viewID;
        const bool playerMatch = playerIndex == -1 || call.senderIndex == playerIndex;
        if (groupMatch && viewMatch && playerMatch)
        {
            NetworkLog(this, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call.name.c_str(),
                       call.viewID.ToString().c_str(), call.senderIndex, call.group);
            m_BufferedRPCs.erase(m_BufferedRPCs.begin() + static_cast<long>(i));
            ++removed;
        }
        else
            ++i;
    }
    NetworkLog(this, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCsMessage()
{
    if (m_PeerType != kServer)
    {
        NetworkError(this, "Unhandled message %d from %s", kRemoveRPCs, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    if (!m_BitStream.Read(player) || !ReadCompressedViewID(viewID, m_BitStream) || !m_BitStream.Read(mask))
    {
        NetworkError(this, "Malformed remove RPCs command from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(player, viewID, mask);
}

void NetworkManager::RegisterScriptRPCName(const char* name)
{
    if (name == nullptr || *name == '\0' || std::strncmp(name, "__RPC", 5) == 0)
        return;
    m_Peer->RegisterAsRemoteProcedureCall(name, [this](netkit::RPCParameters* p) { ReceiveScriptRPC(p); });
}

void NetworkManager::NoteScriptRPCName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    std::vector<std::string>& names = NotedRPCNames();
    for (const std::string& known : names)
        if (known == name)
            return;
    names.push_back(name);
    if (NetworkManager* net = GetNetworkManager())
        net->RegisterScriptRPCName(name);
}

bool NetworkManager::SendRPC(NetworkView& view, const char* name, int mode, int target, const BitStream& arguments)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError(&view, "Can't send RPC function since no connection was started.");
        return false;
    }
    BitStream payload;
    WriteCompressedViewID(view.GetViewID(), payload);
    payload.WriteBits(static_cast<uint64_t>(mode & 7), 3);
    const int receivers = mode & 3;
    const uint64_t now = netkit::TimeMs();
    bool runHere = false;
    if (receivers == 3)
    {
        if (target == m_PlayerID)
        {
            payload.WriteBit(false);
            payload.WriteBitsFrom(arguments.Data(), arguments.BitCount());
            runHere = true;
        }
        else if (m_PeerType == kClient && PlayerIndexIsServer(target) == false)
        {
            // A client reaches another client through the server, which relays the call.
            payload.WriteBit(true);
            payload.Write(int32_t(target));
            payload.WriteBitsFrom(arguments.Data(), arguments.BitCount());
            if (!m_Peer->RPC(name, &payload, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ServerAddress, false,
                             &now))
                NetworkError(&view, "Couldn't send RPC function '%s'\n", name);
        }
        else
        {
            payload.WriteBit(false);
            payload.WriteBitsFrom(arguments.Data(), arguments.BitCount());
            if (m_PeerType == kClient)
                m_Peer->RPC(name, &payload, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ServerAddress, false,
                            &now);
            else
                RelayRPCToPlayer(name, &payload, target);
        }
    }
    else
    {
        payload.WriteBitsFrom(arguments.Data(), arguments.BitCount());
        if (m_PeerType == kServer)
        {
            if (receivers == 1 || receivers == 2)
                BroadcastRPC(name, &payload, netkit::kPriorityHigh, kUnassignedAddress, &now, view.GetGroup());
            if ((mode & 4) != 0)
                AddRPCToBuffer(name, m_PlayerID, view.GetViewID(), view.GetGroup(), payload);
            runHere = receivers == 0 || receivers == 2;
        }
        else
        {
            if (!m_Peer->RPC(name, &payload, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ServerAddress, false,
                             &now))
                NetworkError(&view, "Couldn't send RPC function '%s'\n", name);
            runHere = receivers == 2;
        }
    }
    if (runHere && s_Bridge != nullptr && s_Bridge->callRPCOnScripts != nullptr && view.GetGameObjectPtr() != nullptr)
    {
        BitStream local;
        local.WriteBitsFrom(arguments.Data(), arguments.BitCount());
        NetworkMessageInfo info;
        info.timeStamp = static_cast<double>(now) / 1000.0;
        info.sender = m_PlayerID;
        info.viewID = view.GetViewID();
        s_Bridge->callRPCOnScripts(view.GetGameObject(), name, local, info);
    }
    return true;
}

bool NetworkManager::PlayerIndexIsServer(int32_t playerIndex) const
{
    return playerIndex == m_ViewIDAllocator.ServerIndex();
}

void NetworkManager::ReceiveScriptRPC(netkit::RPCParameters* p)
{
    BitStream payload = ArgumentsOf(p);
    NetworkViewID viewID;
    uint64_t mode = 0;
    if (!ReadCompressedViewID(viewID, payload) || !payload.ReadBits(mode, 3))
    {
        NetworkError(this, "Malformed RPC '%s' from %s", p->functionName, p->sender.ToString().c_str());
        return;
    }
    NetworkLogVerbose(this, "Received RPC '%s'- mode %d - sender %s", p->functionName, int(mode & 3),
                      p->sender.ToString().c_str());
    if ((mode & 3) == 3)
    {
        bool relay = false;
        if (!payload.ReadBit(relay))
        {
            NetworkError(this, "Malformed RPC '%s' from %s", p->functionName, p->sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            if (!payload.Read(target) || m_PeerType != kServer)
            {
                NetworkError(this, "Malformed RPC '%s' from %s", p->functionName, p->sender.ToString().c_str());
                return;
            }
            NetworkLogVerbose(this, "Relaying RPC '%s' to player %d", p->functionName, target);
            BitStream relayed;
            WriteCompressedViewID(viewID, relayed);
            relayed.WriteBits(mode, 3);
            relayed.WriteBit(false);
            const size_t rest = payload.BitsLeft();
            std::vector<uint8_t> staging((rest + 7) / 8);
            payload.ReadBitsTo(staging.data(), rest);
            relayed.WriteBitsFrom(staging.data(), rest);
            // A target that is not a player is reported and dropped there.
            RelayRPCToPlayer(p->functionName, &relayed, target);
            return;
        }
    }
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(this, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                     p->functionName, viewID.ToString().c_str());
        return;
    }
    PlayerRecord* record = FindPlayerRecord(p->sender);
    if (record == nullptr || (record->maySendGroups & (1u << (view->GetGroup() & 31))) == 0)
    {
        NetworkLog(this, "RPC %s is ignored since the group of the network view is disabled.", p->functionName);
        return;
    }
    RelayAndBufferRPC(p->functionName, static_cast<int>(mode), viewID, view->GetGroup(), p->remoteTimestamp, p->sender,
                      ArgumentsOf(p));
    if (s_Bridge != nullptr && s_Bridge->callRPCOnScripts != nullptr && view->GetGameObjectPtr() != nullptr)
    {
        NetworkMessageInfo info;
        info.timeStamp = static_cast<double>(p->remoteTimestamp) / 1000.0;
        info.sender = GetPlayerIndex(p->sender);
        info.viewID = viewID;
        s_Bridge->callRPCOnScripts(view->GetGameObject(), p->functionName, payload, info);
    }
}

// ---- Built-in calls ------------------------------------------------------------------------------

void NetworkManager::NetworkInstantiateRPC(netkit::RPCParameters* p)
{
    BitStream args = ArgumentsOf(p);
    int32_t group = 0;
    if (!args.Read(group))
    {
        NetworkError(this, "Malformed Network.Instantiate from %s", p->sender.ToString().c_str());
        return;
    }
    PlayerRecord* record = FindPlayerRecord(p->sender);
    if (record == nullptr || (record->maySendGroups & (1u << (group & 31))) == 0)
    {
        NetworkLog(this, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    args.ResetReadPointer();
    InstantiateFromRPC(args, p->sender, p->remoteTimestamp);
    args.ResetReadPointer();
    RelayAndBufferRPC(p->functionName, 6, NetworkViewID(), group, p->remoteTimestamp, p->sender, args);
}

void NetworkManager::ReceiveViewIDBatchRPC(netkit::RPCParameters* p)
{
    BitStream args = ArgumentsOf(p);
    uint32_t batch = 0;
    if (!args.Read(batch) || p->sender != m_ServerAddress)
    {
        NetworkError(this, "Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.FeedAvailableBatch(batch);
    m_ViewIDAllocator.RequestAnswered();
}

void NetworkManager::RequestViewIDBatchRPC(netkit::RPCParameters* p)
{
    const int32_t index = GetPlayerIndex(p->sender);
    if (index == -1 || m_PeerType != kServer)
    {
        NetworkError(this, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = m_ViewIDAllocator.AllocateBatch(index);
    BitStream out;
    out.Write(batch);
    if (m_Peer->RPC("__RPCReceiveViewIDBatch", &out, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p->sender,
                    false, nullptr))
        NetworkLogVerbose(this, "Sent batch %d of size %d to %d\n", int(batch), int(m_ViewIDAllocator.BatchSize()),
                          index);
    else
        NetworkError(this, "Failed to send RPC batch to client!");
}

void NetworkManager::NetworkDestroyRPC(netkit::RPCParameters* p)
{
    BitStream args = ArgumentsOf(p);
    NetworkViewID viewID;
    if (!ReadCompressedViewID(viewID, args))
    {
        NetworkError(this, "Malformed Network.Destroy from %s", p->sender.ToString().c_str());
        return;
    }
    NetworkLogVerbose(this, "Network destroying view ID '%s'", viewID.ToString().c_str());
    int group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            DestroyGameObjectHierarchy(*go);
    }
    else
        NetworkError(this,
                     "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    if (m_PeerType == kServer)
    {
        args.ResetReadPointer();
        BroadcastRPC("__RPCNetworkDestroy", &args, netkit::kPriorityHigh, p->sender, nullptr, group);
    }
}

namespace
{
// Hands identifiers to the views of a hierarchy depth first (a game object's components in
// order, then its children); a view met when none are left ends that branch with -1.
void AssignViewIDs(Transform& transform, const std::vector<NetworkViewID>& ids, size_t& next, int32_t& remaining)
{
    GameObject& go = transform.GetGameObject();
    for (int32_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<NetworkView>())
            continue;
        if (remaining <= 0)
        {
            remaining = -1;
            return;
        }
        static_cast<NetworkView&>(component).SetViewID(ids[next++]);
        --remaining;
    }
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        AssignViewIDs(transform.GetChild(c), ids, next, remaining);
        if (remaining < 0)
            return;
    }
}

void CountViews(Transform& transform, int32_t& count)
{
    GameObject& go = transform.GetGameObject();
    for (int32_t i = 0; i < go.GetComponentCount(); ++i)
        if (go.GetComponentAtIndex(i).IsDerivedFrom<NetworkView>())
            ++count;
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
        CountViews(transform.GetChild(c), count);
}
} // namespace

Object* NetworkManager::InstantiateFromRPC(BitStream& args, const Address& sender, uint64_t timeStamp)
{
    int32_t group = 0;
    NetworkPrefabGUID guid;
    uint8_t componentIndex = 0;
    Vector3f position = {0, 0, 0};
    Quaternionf rotation = {0, 0, 0, 1};
    int32_t count = 0;
    StatePacker packer(args, nullptr, nullptr, 0, true);
    int value = 0;
    packer.Serialize(value);
    group = value;
    for (int i = 0; i < 4; ++i)
    {
        packer.Serialize(value);
        guid.data[i] = static_cast<uint32_t>(value);
    }
    char index = 0;
    packer.Serialize(index);
    componentIndex = static_cast<uint8_t>(index);
    packer.Serialize(position, -1.0f);
    packer.Serialize(rotation, -1.0f);
    packer.Serialize(value);
    count = value;
    // Each identifier costs 16 bits at least: a count the packet cannot hold is refused before
    // anything is allocated.
    if (!packer.IsOk() || count < 0 || count > kMaxInstantiateViewIDs ||
        static_cast<uint64_t>(count) * 16 > args.BitsLeft())
    {
        NetworkError(this, "Malformed Network.Instantiate from %s", sender.ToString().c_str());
        return nullptr;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    if (!packer.IsOk())
    {
        NetworkError(this, "Malformed Network.Instantiate from %s", sender.ToString().c_str());
        return nullptr;
    }
    (void)group;
    auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(this, "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                           "the project");
        return nullptr;
    }
    GameObject* prefab = found->second.Resolve();
    if (prefab == nullptr)
    {
        NetworkError(this, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != 255)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(this, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(componentIndex);
    }
    Object* clone = CloneObjectAtPose(*source, position, rotation);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = static_cast<Transform*>(GetTransformOf(clone));
    if (transform != nullptr)
    {
        size_t next = 0;
        int32_t remaining = count;
        AssignViewIDs(*transform, ids, next, remaining);
        if (remaining != 0)
            NetworkError(this, "Network.Instantiate received non-matching number of view id's as contained in prefab");
        if (s_Bridge != nullptr && s_Bridge->callOnNetworkInstantiate != nullptr)
        {
            NetworkMessageInfo info;
            info.timeStamp = static_cast<double>(timeStamp) / 1000.0;
            info.sender = GetPlayerIndex(sender);
            s_Bridge->callOnNetworkInstantiate(transform->GetGameObject(), info);
        }
    }
    return clone;
}

Object* NetworkManager::Instantiate(GameObject& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    int group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError(&prefab, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    auto asset = m_PrefabToAsset.find(prefab.GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError(&prefab, "The prefab '%s' is not registered for network instantiation.", prefab.GetName());
        return nullptr;
    }
    Transform* root = prefab.QueryComponent<Transform>();
    int32_t count = 0;
    if (root != nullptr)
        CountViews(*root, count);
    std::vector<NetworkViewID> ids;
    for (int32_t i = 0; i < count; ++i)
    {
        const NetworkViewID id = AllocateViewID();
        if (id.IsUnassigned())
        {
            NetworkError(&prefab, "Failed Network.Instantiate because no view identifiers are left.");
            return nullptr;
        }
        ids.push_back(id);
    }
    BitStream args;
    StatePacker packer(args, nullptr, nullptr, 0, false);
    int value = group;
    packer.Serialize(value);
    for (int i = 0; i < 4; ++i)
    {
        value = static_cast<int>(asset->second.data[i]);
        packer.Serialize(value);
    }
    char index = static_cast<char>(255);
    packer.Serialize(index);
    Vector3f p = position;
    Quaternionf r = rotation;
    packer.Serialize(p, -1.0f);
    packer.Serialize(r, -1.0f);
    value = count;
    packer.Serialize(value);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);

    const uint64_t now = netkit::TimeMs();
    if (m_PeerType == kServer)
    {
        BroadcastRPC("__RPCNetworkInstantiate", &args, netkit::kPriorityHigh, kUnassignedAddress, &now, group);
        AddRPCToBuffer("__RPCNetworkInstantiate", m_PlayerID, NetworkViewID(), group, args);
    }
    else if (!m_Peer->RPC("__RPCNetworkInstantiate", &args, netkit::kPriorityHigh, netkit::kReliableOrdered, 0,
                          m_ServerAddress, false, &now))
        NetworkError(&prefab, "Couldn't send RPC function '%s'\n", "__RPCNetworkInstantiate");
    args.ResetReadPointer();
    Address self = m_Peer->GetInternalID(kUnassignedAddress, 0);
    // Here the sender is this peer: the record lookups answer -1, as for any local call.
    return InstantiateFromRPC(args, self, now);
}

void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    BitStream args;
    WriteCompressedViewID(viewID, args);
    int group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            DestroyGameObjectHierarchy(*go);
    }
    if (m_PeerType == kServer)
        BroadcastRPC("__RPCNetworkDestroy", &args, netkit::kPriorityHigh, kUnassignedAddress, nullptr, group);
    else if (m_PeerType == kClient)
        m_Peer->RPC("__RPCNetworkDestroy", &args, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_ServerAddress,
                    false, nullptr);
}

// ---- View identifiers and connection indices ---------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    const NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    if (m_PeerType == kClient && m_ViewIDAllocator.ShouldRequestBatch())
    {
        if (m_Peer->RPC("__RPCRequestViewIDBatch", nullptr, netkit::kPriorityHigh, netkit::kReliableOrdered, 0,
                        m_ServerAddress, false, nullptr))
            m_ViewIDAllocator.AddOutstandingRequest();
    }
    if (id.IsUnassigned())
        NetworkError(this, "Failed to allocate view ID: none is left. More are on their way from the server.");
    return id;
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (NetworkView* view : m_AllViews)
        if (view->GetViewID().type == NetworkViewID::kScene && view->GetViewID().id > highest)
            highest = view->GetViewID().id;
    return NetworkViewID::Scene(highest + 1, 0);
}

NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& id)
{
    bool valid = id.id != 0 && id.type == NetworkViewID::kScene;
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkView* other : *list)
            if (valid && other != view && other->GetViewID() == id)
                valid = false;
    if (valid)
        return id;
    LogInfoMessage("Fixing invalid scene view ID " + id.ToString());
    return AllocateSceneViewID();
}

int32_t NetworkManager::AllocateConnectionIndex()
{
    const uint32_t index = m_UsedInitIndices.FirstClear();
    if (index == m_UsedInitIndices.Count())
    {
        m_UsedInitIndices.Resize(index + 1, true);
        for (NetworkView* view : m_AllViews)
            view->SetScope(index, true);
        return static_cast<int32_t>(index);
    }
    m_UsedInitIndices.Set(index, true);
    for (NetworkView* view : m_AllViews)
    {
        view->SetInitialStateSent(index, false);
        view->SetScope(index, true);
    }
    return static_cast<int32_t>(index);
}

// ---- Views ---------------------------------------------------------------------------------------

namespace
{
void Remove(std::vector<NetworkView*>& list, NetworkView* view)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == view)
        {
            list.erase(list.begin() + static_cast<long>(i));
            return;
        }
}
} // namespace

void NetworkManager::AddSyncedView(NetworkView* view)
{
    RemoveFromManagerLists(view);
    m_SyncedViews.push_back(view);
}

void NetworkManager::AddUnsyncedView(NetworkView* view)
{
    RemoveFromManagerLists(view);
    m_UnsyncedViews.push_back(view);
}

void NetworkManager::RemoveFromManagerLists(NetworkView* view)
{
    Remove(m_SyncedViews, view);
    Remove(m_UnsyncedViews, view);
}

void NetworkManager::AddToAllViews(NetworkView* view)
{
    Remove(m_AllViews, view);
    m_AllViews.push_back(view);
}

void NetworkManager::RemoveFromAllViews(NetworkView* view)
{
    Remove(m_AllViews, view);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    LogErrorMessage("View ID " + id.ToString() + " not found during lookup. Strange behaviour may occur");
    return nullptr;
}

// ---- State -----------------------------------------------------------------------------------------

bool NetworkManager::SendTo(const BitStream& stream, int reliability, const PlayerRecord& record)
{
    if (!record.relayed)
        return m_Peer->Send(&stream, netkit::kPriorityHigh, reliability, 0, record.address, false);
    BitStream wrapped;
    wrapped.Write(kRelayHeader);
    wrapped.Write(netkit::InvertedAddressWord(record.address));
    wrapped.Write(record.address.port);
    wrapped.WriteBitsFrom(stream.Data(), stream.BitCount());
    return m_Peer->Send(&wrapped, netkit::kPriorityHigh, reliability, 0, m_ProxyAddress, false);
}

void NetworkManager::SendStateUpdate(NetworkView& view, const Address& target, bool broadcast)
{
    std::vector<const PlayerRecord*> updates, initials;
    for (const PlayerRecord& record : m_Players)
    {
        bool eligible = m_PeerType == kClient;
        if (!eligible && MaySendToPlayer(record.address, view.GetGroup()))
            eligible = broadcast ? record.address != target : record.address == target;
        if (!eligible || !view.IsInScope(static_cast<uint32_t>(record.initIndex)))
            continue;
        const uint32_t index = static_cast<uint32_t>(record.initIndex);
        if (view.HasInitialStateSent(index))
            updates.push_back(&record);
        else
        {
            initials.push_back(&record);
            view.SetInitialStateSent(index, true);
        }
    }
    const bool delta = view.GetStateSynchronization() == NetworkView::kReliableDeltaCompressed;
    const char* broadcastText = broadcast ? "on" : "off";
    if (!updates.empty())
    {
        BitStream stream;
        std::vector<uint8_t> newState;
        const std::vector<uint8_t>& previous = view.LastSentState();
        const bool changed = view.PackState(stream, previous.data(), static_cast<int>(previous.size()),
                                            delta ? &newState : nullptr, kStateUpdate);
        if (changed)
        {
            const int reliability = delta ? netkit::kReliableOrdered : netkit::kUnreliableSequenced;
            for (const PlayerRecord* record : updates)
                if (!SendTo(stream, reliability, *record))
                    NetworkError(&view, record->relayed ? "Failed to send relayed state update"
                                                        : "Failed to send state update");
            NetworkLogVerbose(&view, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                              view.GetViewID().ToString().c_str());
            view.LastSentState() = std::move(newState);
        }
    }
    if (!initials.empty())
    {
        BitStream stream;
        std::vector<uint8_t> newState;
        view.PackState(stream, nullptr, 0, delta ? &newState : nullptr, kInitialState);
        for (const PlayerRecord* record : initials)
            if (!SendTo(stream, netkit::kReliableOrdered, *record))
                NetworkError(&view, record->relayed ? "Failed to send relayed initial update"
                                                    : "Failed to send initial update");
        NetworkLogVerbose(&view, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                          view.GetViewID().ToString().c_str());
        view.LastSentState() = std::move(newState);
    }
}

void NetworkManager::ReceiveStateUpdate(const Address& sender)
{
    NetworkMessageInfo info;
    uint8_t type = 0;
    if (!m_BitStream.Read(type))
        return;
    if (type == netkit::kMsgTimestamp)
    {
        uint64_t stamp = 0;
        if (m_BitStream.Read(stamp))
            info.timeStamp = static_cast<double>(stamp) / 1000.0;
        if (!m_BitStream.Read(type))
            return;
    }
    NetworkViewID viewID;
    if (!ReadCompressedViewID(viewID, m_BitStream))
    {
        NetworkError(this, "Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    info.sender = GetPlayerIndex(sender);
    info.viewID = viewID;
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(this, "Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    PlayerRecord* record = FindPlayerRecord(sender);
    if (record == nullptr || (record->maySendGroups & (1u << (view->GetGroup() & 31))) == 0)
    {
        NetworkLog(this, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kClient)
    {
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const Address expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            NetworkError(view,
                         "State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    if (type != kStateUpdate && type != kInitialState)
    {
        NetworkError(this, "Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    ApplyReceivedState(*view, m_BitStream, info, type);
}

void NetworkManager::ApplyReceivedState(NetworkView& view, BitStream& stream, const NetworkMessageInfo& info,
                                        uint8_t type)
{
    const bool delta = view.GetStateSynchronization() == NetworkView::kReliableDeltaCompressed;
    if (type == kInitialState)
    {
        view.SetReceivedInitialState(true);
        view.LastReceivedState().clear();
    }
    else if (!view.HasReceivedInitialState() && delta)
    {
        NetworkError(&view,
                     "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                     "message.\n",
                     view.GetViewID().ToString().c_str());
        return;
    }
    std::vector<uint8_t> newState;
    const std::vector<uint8_t>& previous = view.LastReceivedState();
    StatePacker packer(stream, delta ? &newState : nullptr, previous.data(), static_cast<int>(previous.size()), true);
    view.UnpackState(packer, info);
    NetworkLogVerbose(&view, "Received state update for view ID %s\n", view.GetViewID().ToString().c_str());
    view.LastReceivedState() = std::move(newState);
}

void NetworkManager::ChangeFacilitator(const Address& facilitator)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, netkit::kPriorityLow);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = facilitator;
    if (m_Peer->IsConnected(m_OldFacilitatorAddress, false, false) &&
        !m_Peer->Connect(facilitator.ToString(false), facilitator.port, nullptr, 0, 0, kConnectAttempts,
                         kConnectInterval, 0))
        LogErrorMessage("Internal problem connecting to new facilitator address");
}
