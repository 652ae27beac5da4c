#pragma once
// MasterServerInterface: global manager 14. A running server announces itself to a master
// server as one row of the table named after its game type (over the network manager's own
// peer, so the master server sees the game's address); a client asks for the hosts of a game
// type over a small peer of its own. Results reach scripts as "OnMasterServerEvent",
// "OnFailedToConnectToMasterServer" and "OnDisconnectedFromMasterServer".
//
//     MasterServerInterface& ms = *GetMasterServerInterface();
//     ms.RegisterHost("Harbour", "First", "no comment");     // a server
//     ms.QueryHostList("Harbour");                           // a client; event 4 when listed
//
// Main thread only.

#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Plugins.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Networking/NetworkManager.h"

#include <ctime>
#include <string>
#include <vector>

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr uint16_t kDefaultPort = 23466;

    MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    void AuxiliaryHook() override { OnApplicationQuit(); }
    void FrameHook() override { NetworkUpdate(); }

    void NetworkUpdate();
    void OnApplicationQuit();
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void ClearHostList() { m_HostList.clear(); }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void HandleMessage(const netkit::Packet& packet);

    const netkit::Address& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const std::string& host, uint16_t port);
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    // Lets the periodic updates and re-registrations go at once (tests, a new session).
    void ForgetLastUpdate() { m_LastUpdateTime = 0; }
    void SetMessageSink(NetworkManager::MessageSink sink) { m_MessageSink = std::move(sink); }

    // Rebuilds the eight cells of this host's row; answers whether any changed.
    bool BuildHostRow();
    const std::vector<netkit::CellUpdate>& GetHostRow() const { return m_HostRow; }

private:
    bool ResolveMasterServerAddress();
    bool ConnectQueryPeer();
    bool EnsureMasterServerConnection();
    void InstallPacketFilter();
    void HandleQueryReply(const netkit::Packet& packet);
    void HandleRedirect(const netkit::Packet& packet);
    void Send(const MessageIdentifier& message, int32_t argument);

    netkit::Peer* m_QueryPeer = nullptr;
    netkit::LightweightDatabaseClient m_QueryPlugin;
    netkit::LightweightDatabaseClient* m_RegistrationPlugin = nullptr;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_HostIdentifier = -1;
    bool m_Registered = false;
    time_t m_LastUpdateTime = 0;
    netkit::Address m_MasterServerAddress;
    uint8_t m_Version[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    std::vector<netkit::CellUpdate> m_HostRow;
    bool m_DedicatedServer = false;
    time_t m_LastQueryTime = 0;
    NetworkManager* m_FilteredManager = nullptr;
    NetworkManager::MessageSink m_MessageSink;
};

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MasterServerInterface* GetMasterServerInterface();
void RegisterClass_MasterServerInterface();
