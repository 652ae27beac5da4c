#pragma once
// NetworkManager: the legacy high-level networking, global manager 13. It owns a peer of the
// networking kit, knows whether this process is a server, a client or neither, keeps the
// connected players, turns the kit's packets into engine actions and script messages, sends
// the state of synchronised network views at the send rate, and keeps the remote procedure
// call buffer, the view-identifier batches and the connection indices.
//
//     NetworkManager& net = *GetNetworkManager();
//     net.InitializeServer(8, 25000, false);       // or net.Connect("127.0.0.1", 25000, "")
//     ...                                          // the player loop's network phase calls
//     net.NetworkUpdate();                         // once a frame while the world plays
//
// Every packet is outside input: counts and lengths are checked against the bits left before
// anything is allocated, a read that fails ends that message with its error, and relay targets
// that are not players are dropped. Main thread only.

#include "Kits/NetworkingKit/BitStream.h"
#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Plugins.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Networking/BitSet.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Component;
class GameObject;
class NetworkView;
class StatePacker;
class ConnectionTester;
class PingTime;
struct MessageIdentifier;

// What a script call or a state pass is told about its origin.
struct NetworkMessageInfo
{
    double timeStamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

// What the script layer gives the networking, installed by the engine start-up (the networking
// sits below the scripting bridge). Each entry may be null: the networking then treats scripts
// as absent.
struct NetworkScriptBridge
{
    // Whether the component is a script behaviour.
    bool (*isScript)(Component& component) = nullptr;
    // Runs the named call on the first script of the game object that takes it (the walk, the
    // argument decoding and its errors are the bridge's); the stream is at the arguments.
    void (*callRPCOnScripts)(GameObject& gameObject, const char* name, netkit::BitStream& arguments,
                             const NetworkMessageInfo& info) = nullptr;
    // The script's "OnSerializeNetworkView" over the packer; answers whether it ran.
    bool (*serializeScriptState)(Component& script, StatePacker& packer, const NetworkMessageInfo& info) = nullptr;
    // "OnNetworkInstantiate" on every script of the hierarchy, depth first.
    void (*callOnNetworkInstantiate)(GameObject& root, const NetworkMessageInfo& info) = nullptr;
};
void SetNetworkScriptBridge(const NetworkScriptBridge* bridge);
const NetworkScriptBridge* GetNetworkScriptBridge();

// An asset key compared as four 32-bit words.
struct NetworkPrefabGUID : SerializedGUID
{
    bool operator<(const NetworkPrefabGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }
};

class NetworkManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    // The engine's own message identifiers.
    enum : uint8_t
    {
        kStateUpdate = 127,
        kInitialState = 128,
        kRequestCompleteInit = 129,
        kRemoveRPCs = 130,
        kClientInit = 131,
        kProxyClientInit = 132,
        kProxyInitHeader = 133,
        kRelayHeader = 134,
        kProxyMessage = 135,
        kProxyServerInit = 136,
        kConnectionTestRequest = 253,
        kConnectionTestAnswer = 254,
    };
    static constexpr int kProxiedServer = -2;

    struct PlayerRecord
    {
        int32_t playerIndex = 0;
        int32_t initIndex = 0;
        netkit::Address address;
        uint32_t maySendGroups = 0xFFFFFFFFu;    // receive-group mask
        uint32_t mayReceiveGroups = 0xFFFFFFFFu; // send-group mask
        bool isDisconnected = false;
        bool relayed = false;
        std::string guid;
    };

    struct BufferedRPC
    {
        std::string name;
        NetworkViewID viewID;
        int32_t senderIndex = -1;
        int32_t group = 0;
        std::unique_ptr<netkit::BitStream> arguments;
    };

    NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void AuxiliaryHook() override { OnApplicationQuit(); }
    void FrameHook() override { NetworkUpdate(); }

    // ---- The frame and the packets ----------------------------------------------------------
    void NetworkUpdate();
    void ProcessPacket(uint8_t messageId);
    // One packet as the frame handles it: to the packet filter or the message table. The
    // packet stays the caller's.
    void HandlePacket(netkit::Packet& packet);
    // Only when the input manager reports the quit (the engine start-up installs that query).
    void OnApplicationQuit();
    void Disconnect(int timeoutMs, bool resetParameters = true);

    // ---- Starting -----------------------------------------------------------------------------
    // 0 on success, else the kit's failure: -1 the peer could not start.
    int32_t InitializeServer(int connections, uint16_t listenPort, bool useNat, const std::string& bindAddress = "");
    // 0, -2 (proxy connect failed), -3 (connect failed), -1 (the peer could not start).
    int32_t Connect(const std::string& host, uint16_t port, const std::string& password,
                    const std::string& bindAddress = "");
    int32_t ConnectToServer(const std::string& host, uint16_t port, const std::string& password);
    // A client reaching a server by its GUID (as a host list gives it): through the facilitator
    // both punch through to each other, then the client connects. 0, -1 (the peer could not
    // start) or -3 (an unreadable GUID, or the facilitator cannot be reached); the outcome
    // arrives as the usual messages, "OnFailedToConnect" with 69 or 73 when the punch fails.
    int32_t ConnectByGUID(const std::string& guid, const std::string& password, const std::string& bindAddress = "");
    // The facilitator servers that use NAT (InitializeServer) and ConnectByGUID go through.
    bool SetFacilitatorAddress(const std::string& host, uint16_t port);
    const netkit::Address& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetIncomingPassword(const std::string& password);
    void SetLevelPrefix(int32_t prefix) { m_LevelPrefix = prefix; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetSendingEnabled(int group, bool enabled);
    void SetSendingEnabled(int playerIndex, int group, bool enabled);
    void SetReceivingEnabled(int playerIndex, int group, bool enabled);
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetMaximumConnections(int connections);

    // ---- Players ------------------------------------------------------------------------------
    int32_t GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    int32_t GetPlayerIndex(const netkit::Address& address) const;
    PlayerRecord* FindPlayerRecord(const netkit::Address& address);
    PlayerRecord* FindPlayerRecordByIndex(int32_t playerIndex);
    bool MaySendToPlayer(const netkit::Address& address, int group);
    std::string GetIPAddress(int32_t playerIndex) const;
    int32_t GetPort(int32_t playerIndex) const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    int32_t GetLocalPort() const;
    std::string GetGUID(int32_t playerIndex) const;
    std::string GetLocalGUID() const;
    const netkit::Address& GetServerAddress() const { return m_ServerAddress; }
    netkit::Peer& GetPeer() { return *m_Peer; }

    // ---- Remote procedure calls ------------------------------------------------------------
    void RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, int group, uint64_t timeStamp,
                           const netkit::Address& sender, const netkit::BitStream& args);
    void BroadcastRPC(const char* name, const netkit::BitStream* args, int priority, const netkit::Address& except,
                      const uint64_t* timeStamp, int group);
    void RelayRPCToPlayer(const char* name, const netkit::BitStream* args, int playerIndex);
    void AddRPCToBuffer(const char* name, int senderIndex, const NetworkViewID& viewID, int group,
                        const netkit::BitStream& args);
    void SendBufferedRPCs(const PlayerRecord& record);
    void RemoveRPCs(int playerIndex, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetBufferedRPCs() const { return m_BufferedRPCs; }
    // A script method's name, made callable from the other peers.
    void RegisterScriptRPCName(const char* name);
    // The same for every network manager, now and made later (script classes are cached before
    // the manager may exist).
    static void NoteScriptRPCName(const char* name);
    // Sends a call made here to its receivers (mode & 3: 0 server, 1 others, 2 all, 3 one player
    // `target`; 4 adds buffering); a call that includes this peer also runs here.
    bool SendRPC(NetworkView& view, const char* name, int mode, int target, const netkit::BitStream& arguments);

    // ---- View identifiers, instantiation ------------------------------------------------------
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    NetworkViewID AllocateViewID();
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& id);
    int32_t AllocateConnectionIndex();
    const ConnectionBitSet& GetUsedInitIndices() const { return m_UsedInitIndices; }
    int32_t FindOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    void RegisterPrefab(const NetworkPrefabGUID& guid, GameObject* prefab);
    // The prefab's views get new identifiers here and on every peer; null when the prefab is not
    // registered or this peer is not connected.
    Object* Instantiate(GameObject& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromRPC(netkit::BitStream& args, const netkit::Address& sender, uint64_t timeStamp);
    void Destroy(const NetworkViewID& viewID);

    // ---- Views ----------------------------------------------------------------------------------
    void AddSyncedView(NetworkView* view);
    void AddUnsyncedView(NetworkView* view);
    void RemoveFromManagerLists(NetworkView* view);
    void AddToAllViews(NetworkView* view);
    void RemoveFromAllViews(NetworkView* view);
    const std::vector<NetworkView*>& GetSyncedViews() const { return m_SyncedViews; }
    const std::vector<NetworkView*>& GetUnsyncedViews() const { return m_UnsyncedViews; }
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    NetworkView* FindView(const NetworkViewID& id) const;

    // ---- State ------------------------------------------------------------------------------
    void SendStateUpdate(NetworkView& view, const netkit::Address& target, bool broadcast);
    void ReceiveStateUpdate(const netkit::Address& sender);
    bool IsUsingProxy() const { return m_UseProxy; }
    // The relay proxy for servers and clients that cannot reach each other directly: set before
    // InitializeServer or Connect. A host that does not resolve leaves the address as it was.
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool SetProxyAddress(const std::string& host, uint16_t port);
    const netkit::Address& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // The relay port the proxy granted this server; 0 before that.
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // ---- Diagnostics and the script messages --------------------------------------------------
    void NetworkError(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void NetworkLogVerbose(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Where the script messages go; null restores delivery to every active game object.
    using MessageSink = std::function<void(const MessageIdentifier& message, bool hasArgument, int32_t argument)>;
    void SetMessageSink(MessageSink sink) { m_MessageSink = std::move(sink); }
    // Whether the application is quitting (the input manager's flags), installed from above.
    static void SetQuitQuery(bool (*query)());

    // ---- Connection test and ping (ConnectionTester.h) ------------------------------------
    int32_t TestConnection(bool forceNatType, bool forceTest);
    void SetConnectionTesterAddress(const netkit::Address& address) { m_ConnTesterAddress = address; }
    const netkit::Address& GetConnectionTesterAddress() const { return m_ConnTesterAddress; }
    void QueuePing(PingTime* ping);
    bool IsPingThreadIdle() const;
    void WaitForPingWorker();
    int32_t GetConnectionTestStatus() const { return m_ConnTestStatus; }

    // Packets the master server interface takes before the message table sees them.
    using PacketFilter = std::function<bool(const netkit::Packet& packet, uint8_t messageId)>;
    void SetPacketFilter(PacketFilter filter) { m_PacketFilter = std::move(filter); }
    bool IsNATPunchActive() const { return m_NATPunchActive; }
    int32_t GetMaximumConnections() const { return m_MaxConnections; }
    void ChangeFacilitator(const netkit::Address& facilitator);
    void SetMasterServerRedirect(const netkit::Address& address) { m_MasterServerRedirect = address; }

private:
    // Leaves any session and starts the peer as a client bound to `bindAddress`, keeping the
    // password for the server's hand-shake; false (logged) when the peer cannot start.
    bool StartClientPeer(const std::string& password, const std::string& bindAddress);
    void SendMessageToEveryone(const MessageIdentifier& message);
    void SendMessageToEveryone(const MessageIdentifier& message, int32_t argument);
    void HandleConnectionAccepted(const netkit::Address& from);
    void HandleClientInit(const netkit::Address& relayedAddress);
    void HandleInitFromServer();
    void HandleDisconnection(uint8_t id, const netkit::Address& from);
    void ClientDisconnected(const netkit::Address& address);
    void DisconnectedFromServer(int32_t id);
    void HandleProxyMessage();
    void HandleProxyServerInit();
    void HandleRemoveRPCsMessage();
    void ApplyReceivedState(NetworkView& view, netkit::BitStream& stream, const NetworkMessageInfo& info,
                            uint8_t messageType);
    bool SendTo(const netkit::BitStream& stream, int reliability, const PlayerRecord& record);
    void RegisterBuiltInRPCs();
    void StartPingWorker();
    bool PlayerIndexIsServer(int32_t playerIndex) const;
    void LogAt(int minimumLevel, bool error, const Object* context, const char* format, va_list args);

    // The built-in calls.
    void NetworkInstantiateRPC(netkit::RPCParameters* p);
    void ReceiveViewIDBatchRPC(netkit::RPCParameters* p);
    void RequestViewIDBatchRPC(netkit::RPCParameters* p);
    void NetworkDestroyRPC(netkit::RPCParameters* p);
    void ReceiveScriptRPC(netkit::RPCParameters* p);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_ViewIDsPerNewPlayer = 100;
    int32_t m_MaxConnections = 0;
    netkit::Peer* m_Peer = nullptr;
    netkit::Packet* m_Packet = nullptr;
    int32_t m_LevelPrefix = 0;
    netkit::BitStream m_BitStream;
    netkit::Address m_ServerAddress;
    std::string m_ServerPassword;
    netkit::PeerGuid m_NATTargetGUID;
    std::vector<BufferedRPC> m_BufferedRPCs;
    std::vector<NetworkView*> m_SyncedViews, m_UnsyncedViews, m_AllViews;
    std::vector<PlayerRecord> m_Players;
    int32_t m_DebugLevel = 0;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingGroups = 0;
    bool m_NATPunchActive = false;
    netkit::NatPunchthroughClient m_NATPunchClient;
    netkit::Address m_FacilitatorAddress;
    bool m_PongPending = false;
    double m_PongWaitStart = 0;
    netkit::Address m_MasterServerRedirect;
    netkit::Address m_OldFacilitatorAddress;
    ConnectionBitSet m_UsedInitIndices;
    ConnectionTester* m_ConnTester = nullptr;
    int32_t m_ConnTestStatus = -1;
    netkit::Address m_ConnTesterAddress;
    struct PingWorker;
    std::unique_ptr<PingWorker> m_PingWorker;
    std::deque<PingTime*> m_PingQueue;
    netkit::Address m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::map<NetworkPrefabGUID, PPtr<GameObject>> m_AssetToPrefab;
    std::map<int32_t, NetworkPrefabGUID> m_PrefabToAsset;
    MessageSink m_MessageSink;
    PacketFilter m_PacketFilter;
    std::vector<std::string> m_ScriptRPCNames;
};

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel", 4);
    transfer.Transfer(m_Sendrate, "m_Sendrate", 4);
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

NetworkManager* GetNetworkManager();
void RegisterClass_NetworkManager();
