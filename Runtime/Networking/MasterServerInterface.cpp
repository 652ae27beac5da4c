#include "Runtime/Networking/MasterServerInterface.h"

#include "Kits/NetworkingKit/TextCompressor.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Serialize/SerializeTransfer.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_OBJECT_CLASS(MasterServerInterface, 155, "")
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

using netkit::Address;
using netkit::BitStream;

namespace
{
constexpr uint8_t kMsgHostIdentifier = 200;
constexpr uint8_t kMsgRedirect = 201;
constexpr uint8_t kMsgServerText = 202;
const char* const kColumnNames[8] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const netkit::CellType kColumnTypes[8] = {netkit::kCellNumeric, netkit::kCellText,    netkit::kCellNumeric,
                                          netkit::kCellNumeric, netkit::kCellNumeric, netkit::kCellBinary,
                                          netkit::kCellNumeric, netkit::kCellText};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    NetworkManager* net = GetNetworkManager();
    if (net != nullptr && net->GetDebugLevel() < 1)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogInfoMessage(text);
}
} // namespace

MasterServerInterface* GetMasterServerInterface()
{
    return static_cast<MasterServerInterface*>(GetGlobalManager(ManagerContext::kMasterServerInterface));
}

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_QueryPeer = netkit::PeerFactory::GetPeerInterface();
    m_RegistrationPlugin = new netkit::LightweightDatabaseClient;
    m_MasterServerAddress.SetBinaryAddress("127.0.0.1");
    m_MasterServerAddress.port = kDefaultPort;
    m_HostRow.resize(8);
    for (int i = 0; i < 8; ++i)
    {
        m_HostRow[i].columnName = kColumnNames[i];
        m_HostRow[i].columnType = kColumnTypes[i];
    }
    m_LastQueryTime = std::time(nullptr);
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_QueryPeer != nullptr)
        netkit::PeerFactory::DestroyPeerInterface(m_QueryPeer);
    delete m_RegistrationPlugin;
}

void MasterServerInterface::CleanupBeforeDestroy()
{
    // The registration plug-in dies with the interface: the game's peer must not keep it.
    if (NetworkManager* net = GetNetworkManager())
        net->GetPeer().DetachPlugin(m_RegistrationPlugin);
    if (m_FilteredManager != nullptr && m_FilteredManager == GetNetworkManager())
        m_FilteredManager->SetPacketFilter(nullptr);
    m_FilteredManager = nullptr;
    if (m_QueryPeer != nullptr)
        netkit::PeerFactory::DestroyPeerInterface(m_QueryPeer);
    m_QueryPeer = nullptr;
    Super::CleanupBeforeDestroy();
}

void MasterServerInterface::Send(const MessageIdentifier& message, int32_t argument)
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

void MasterServerInterface::SetMasterServerAddress(const std::string& host, uint16_t port)
{
    Address address;
    address.port = port;
    const std::string dotted = netkit::DomainNameToIP(host);
    if (!dotted.empty() && address.SetBinaryAddress(dotted))
        m_MasterServerAddress = address;
}

bool MasterServerInterface::ResolveMasterServerAddress()
{
    if (m_MasterServerAddress.binaryAddress != 0)
        return true;
    // The default host is this machine.
    if (!m_MasterServerAddress.SetBinaryAddress("127.0.0.1"))
    {
        LogErrorMessage(
            "Cannot resolve master server address, you must be connected to the internet before using it or "
            "set the address to something accessible to you.");
        return false;
    }
    return true;
}

void MasterServerInterface::InstallPacketFilter()
{
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr || net == m_FilteredManager)
        return;
    m_FilteredManager = net;
    net->SetPacketFilter([this](const netkit::Packet& packet, uint8_t) {
        if (packet.systemAddress != m_MasterServerAddress)
            return false;
        HandleMessage(packet);
        return true;
    });
}

bool MasterServerInterface::ConnectQueryPeer()
{
    if (!ResolveMasterServerAddress())
        return false;
    if (!m_QueryPeer->IsActive())
    {
        netkit::SocketDescriptor socket;
        if (!m_QueryPeer->Startup(1, 30, socket))
        {
            Send(kOnFailedToConnectToMasterServer, -2);
            return false;
        }
    }
    m_QueryPeer->AttachPlugin(&m_QueryPlugin);
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500,
                              0))
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->MaximumNumberOfPeers())
            LogErrorMessage("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            LogErrorMessage("Internal error while attempting to connect to master server.");
            Send(kOnFailedToConnectToMasterServer, -3);
        }
        return false;
    }
    return true;
}

bool MasterServerInterface::EnsureMasterServerConnection()
{
    if (!ResolveMasterServerAddress())
        return false;
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr)
        return false;
    InstallPacketFilter();
    netkit::Peer& peer = net->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress, false, false))
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        LogErrorMessage("Internal error while attempting to connect to master server\n");
        Send(kOnFailedToConnectToMasterServer, -5);
    }
    else
        Log("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
            m_MasterServerAddress.port);
    m_RegistrationPending = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_RegistrationPending || std::difftime(std::time(nullptr), m_LastUpdateTime) < 2.0)
        return;
    if (gameType.empty())
    {
        LogErrorMessage("Empty game type given during host registration, aborting");
        Send(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        LogErrorMessage("Empty game name given during host registration, aborting");
        Send(kOnMasterServerEvent, 1);
        return;
    }
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr || net->GetLocalPort() == 0)
    {
        LogErrorMessage("It's not possible to register a host until it is running.");
        Send(kOnMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    net->GetPeer().AttachPlugin(m_RegistrationPlugin);
    if (!EnsureMasterServerConnection())
        return;
    BuildHostRow();
    m_LastUpdateTime = std::time(nullptr);
    m_RegistrationPlugin->UpdateRow(m_GameType, "", 1, false, 0, m_HostRow, m_MasterServerAddress, false);
    if (net->GetDebugLevel() >= 2)
    {
        char text[1024];
        std::snprintf(text, sizeof(text),
                      "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, "
                      "%s, \"%s\"",
                      net->IsNATPunchActive() ? "" : "non-", m_GameName.c_str(),
                      static_cast<int>(m_HostRow[2].cell.number), static_cast<int>(m_HostRow[3].cell.number),
                      m_HostRow[4].cell.number != 0 ? "password protected" : "not password protected",
                      m_Comment.c_str());
        LogInfoMessage(text);
    }
    m_Registered = true;
}

bool MasterServerInterface::BuildHostRow()
{
    NetworkManager* net = GetNetworkManager();
    const std::vector<std::string> addresses = GetInternalIPv4Addresses();
    if (addresses.empty())
        LogErrorMessage("Could not retrieve internal IP address. Host registration failed.");
    std::vector<uint8_t> slots(addresses.size() * 16, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(slots.data() + i * 16, addresses[i].data(), std::min<size_t>(addresses[i].size(), 15));
    const int extra = m_DedicatedServer ? 0 : 1;
    const double nat = net != nullptr && net->IsNATPunchActive() ? 1.0 : 0.0;
    const double players = static_cast<double>((net != nullptr ? net->GetPlayers().size() : 0) + extra);
    const double limit = static_cast<double>((net != nullptr ? net->GetMaximumConnections() : 0) + extra);
    const double password = net != nullptr && !net->GetPeer().IncomingPassword().empty() ? 1.0 : 0.0;
    const double port = net != nullptr ? static_cast<double>(net->GetLocalPort()) : 0.0;
    std::vector<netkit::Cell> cells(8);
    cells[0].Set(nat);
    cells[1].Set(m_GameName);
    cells[2].Set(players);
    cells[3].Set(limit);
    cells[4].Set(password);
    cells[5].Set(slots.data(), slots.size());
    cells[6].Set(port);
    cells[7].Set(m_Comment);
    bool changed = false;
    for (int i = 0; i < 8; ++i)
        if (!(m_HostRow[i].cell == cells[i]))
            changed = true;
    if (!changed)
        return false;
    for (int i = 0; i < 8; ++i)
        m_HostRow[i].cell = cells[i];
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (m_UpdatePending)
    {
        Log("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!EnsureMasterServerConnection() || !BuildHostRow())
        return;
    m_LastUpdateTime = std::time(nullptr);
    m_RegistrationPlugin->UpdateRow(m_GameType, "", 1, m_HostIdentifier != -1, static_cast<uint32_t>(m_HostIdentifier),
                                    m_HostRow, m_MasterServerAddress, false);
    if (m_HostIdentifier == -1)
        Log("Sent new host update to master server");
    else
        Log("Sent host update to master server with identifier %d", m_HostIdentifier);
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* net = GetNetworkManager();
    if (net != nullptr && net->GetPeer().IsConnected(m_MasterServerAddress, false, false) && m_HostIdentifier != -1)
        m_RegistrationPlugin->RemoveRow(m_GameType, "", static_cast<uint32_t>(m_HostIdentifier), m_MasterServerAddress,
                                        false);
    if (net != nullptr && net->IsServer())
        net->GetPeer().DetachPlugin(m_RegistrationPlugin);
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastQueryTime = std::time(nullptr);
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        LogErrorMessage("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveMasterServerAddress())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress, false, false))
        m_QueryPlugin.QueryTable(m_GameType, "", m_MasterServerAddress, false);
    else
    {
        ConnectQueryPeer();
        m_QueryPending = true;
    }
}

void MasterServerInterface::NetworkUpdate()
{
    InstallPacketFilter();
    const time_t now = std::time(nullptr);
    if (m_UpdateRate > 0 && m_Registered && std::difftime(now, m_LastUpdateTime) > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_RegistrationPending)
        SendHostUpdate();
    if (m_QueryPeer->IsActive() && !m_Registered && !m_RegistrationPending &&
        std::difftime(now, m_LastQueryTime) > 20.0)
        m_QueryPeer->Shutdown(50, 0, netkit::kPriorityLow);
    while (m_QueryPeer->IsActive())
    {
        netkit::Packet* packet = m_QueryPeer->Receive();
        if (packet == nullptr)
            break;
        HandleMessage(*packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::HandleMessage(const netkit::Packet& packet)
{
    if (packet.length == 0)
        return;
    const std::string from = packet.systemAddress.ToString();
    NetworkManager* net = GetNetworkManager();
    switch (packet.data[0])
    {
        case netkit::kMsgConnectionRequestAccepted:
            Log("Connected to master server at %s", from.c_str());
            if (m_RegistrationPending)
            {
                m_RegistrationPending = false;
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                RegisterHost(type, name, comment);
            }
            if (m_QueryPending)
            {
                m_QueryPending = false;
                QueryHostList(m_GameType);
            }
            if (m_UpdatePending)
            {
                m_UpdatePending = false;
                SendHostUpdate();
            }
            break;
        case netkit::kMsgConnectionAttemptFailed:
            LogErrorMessage("Failed to connect to master server at " + from);
            Send(kOnFailedToConnectToMasterServer, 15);
            m_RegistrationPending = m_UpdatePending = m_Registered = false;
            break;
        case netkit::kMsgAlreadyConnected:
            LogErrorMessage(
                "Already connected to the master server, the server probably hasn't cleaned up because of an "
                "abrupt disconnection.");
            Send(kOnFailedToConnectToMasterServer, 16);
            m_QueryPending = false;
            break;
        case netkit::kMsgDisconnectionNotification:
            Log("Disconnected from master server");
            Send(kOnDisconnectedFromMasterServer, 19);
            m_QueryPending = false;
            break;
        case netkit::kMsgConnectionLost:
            if (net != nullptr && net->IsServer())
            {
                Log("Lost connection to master server, reconnecting and resending host info");
                m_RegistrationPending = m_UpdatePending = m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                LogErrorMessage("Connection with master server lost");
                Send(kOnDisconnectedFromMasterServer, 20);
                m_QueryPending = false;
            }
            break;
        case netkit::kMsgConnectionBanned:
            // Never produced by this kit's master server.
            LogErrorMessage("Temporarily banned from the master server");
            Send(kOnFailedToConnectToMasterServer, 22);
            break;
        case netkit::kMsgDatabaseQueryReply:
            HandleQueryReply(packet);
            Send(kOnMasterServerEvent, 4);
            break;
        case netkit::kMsgDatabaseUnknownTable: LogErrorMessage("Unkown game type"); break;
        case netkit::kMsgDatabaseIncorrectPassword: LogErrorMessage("Incorrect master server password"); break;
        case kMsgHostIdentifier:
        {
            BitStream in(packet.data, packet.length);
            in.IgnoreBits(8);
            uint32_t id = 0;
            if (!in.Read(id))
            {
                LogErrorMessage("Unknown message from master server (" + from + ") 200");
                break;
            }
            Log("Received identifier %u from master server", id);
            Send(kOnMasterServerEvent, 3);
            m_HostIdentifier = static_cast<int32_t>(id);
            break;
        }
        case kMsgRedirect: HandleRedirect(packet); break;
        case kMsgServerText:
        {
            BitStream in(packet.data, packet.length);
            in.IgnoreBits(8);
            uint32_t length = 0;
            if (!in.Read(length) || static_cast<uint64_t>(length) * 8 > in.BitsLeft())
                break;
            if (length > 0)
            {
                std::string text(length, '\0');
                in.ReadBytes(reinterpret_cast<uint8_t*>(&text[0]), length);
                LogInfoMessage("Message from master server: " + text);
            }
            break;
        }
        default:
        {
            char text[128];
            std::snprintf(text, sizeof(text), "Unknown message from master server (%s) %d", from.c_str(),
                          packet.data[0]);
            LogErrorMessage(text);
            break;
        }
    }
}

void MasterServerInterface::HandleQueryReply(const netkit::Packet& packet)
{
    Log("Incoming host list query response from master server.");
    m_HostList.clear();
    netkit::Table table;
    if (!netkit::ReadPacketStructure(packet.data, packet.length, table))
        return;
    for (const netkit::Table::Row& row : table.rows)
    {
        auto cell = [&](size_t i) -> const netkit::Cell* {
            return i < row.cells.size() && !row.cells[i].isEmpty ? &row.cells[i] : nullptr;
        };
        const netkit::Cell* name = cell(5);
        const netkit::Cell* ip = cell(9);
        const netkit::Cell* port = cell(10);
        const netkit::Cell* extra = cell(12);
        if (name == nullptr || ip == nullptr || ip->bytes.empty() || port == nullptr || port->number == 0 ||
            extra == nullptr)
        {
            LogInfoMessage("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.gameType = m_GameType;
        host.useNat = cell(4) != nullptr ? static_cast<int32_t>(cell(4)->number) : 0;
        host.gameName = name->text;
        host.connectedPlayers = cell(6) != nullptr ? static_cast<int32_t>(cell(6)->number) : 0;
        host.playerLimit = cell(7) != nullptr ? static_cast<int32_t>(cell(7)->number) : 0;
        host.passwordProtected = cell(8) != nullptr && cell(8)->number != 0;
        if (ip->bytes.size() % 16 != 0)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "Malformed data inside IP information packet. Size was %f",
                          static_cast<double>(ip->bytes.size()));
            LogInfoMessage(text);
        }
        else
            for (size_t at = 0; at < ip->bytes.size(); at += 16)
            {
                const char* slot = reinterpret_cast<const char*>(ip->bytes.data() + at);
                const std::string text(slot, strnlen(slot, 16));
                if (text.empty())
                    break;
                host.ip.push_back(text);
            }
        host.port = static_cast<int32_t>(port->number);
        host.comment = cell(11) != nullptr ? cell(11)->text : std::string();
        host.guid = extra->text;
        m_HostList.push_back(host);
    }
}

void MasterServerInterface::HandleRedirect(const netkit::Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    uint32_t masterWord = 0, facilitatorWord = 0;
    uint16_t masterPort = 0, facilitatorPort = 0;
    if (!in.Read(masterWord) || !in.Read(masterPort) || !in.Read(facilitatorWord) || !in.Read(facilitatorPort))
    {
        LogErrorMessage("Unknown message from master server (" + packet.systemAddress.ToString() + ") 201");
        return;
    }
    const Address master = netkit::AddressFromInvertedWord(masterWord, masterPort);
    const Address facilitator = netkit::AddressFromInvertedWord(facilitatorWord, facilitatorPort);
    NetworkManager* net = GetNetworkManager();
    if (net != nullptr)
        net->ChangeFacilitator(facilitator);
    const Address old = m_MasterServerAddress;
    m_MasterServerAddress = master;
    m_RegistrationPending = m_UpdatePending = m_Registered = false;
    if (net != nullptr && net->IsServer())
    {
        net->SetMasterServerRedirect(old);
        net->GetPeer().CloseConnection(old, true, 0, netkit::kPriorityLow);
        Log("Redirecting master server host updates to %s", master.ToString().c_str());
        Log("Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        Log("Redirecting master server host list queries to %s", master.ToString().c_str());
        Log("Changing facilitator location to %s", facilitator.ToString().c_str());
        m_QueryPeer->Shutdown(200, 0, netkit::kPriorityLow);
        m_QueryPeer->DetachPlugin(&m_QueryPlugin);
        m_QueryPending = false;
        QueryHostList(m_GameType);
    }
}

void MasterServerInterface::OnApplicationQuit()
{
    m_QueryPeer->Shutdown(100, 0, netkit::kPriorityLow);
    m_HostList.clear();
    m_MasterServerAddress.SetBinaryAddress("127.0.0.1");
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
    m_HostIdentifier = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}
