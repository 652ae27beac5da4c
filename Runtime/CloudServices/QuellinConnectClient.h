#pragma once
// The connect client: the engine's one client of its cloud analytics service. It follows the
// session the connect service keeps, reads the cached remote configuration and downloads a
// fresh one, keeps the common header of every event block, turns session events and the
// analytics manager's events into queued records, and drives the "Analytics" service handler,
// which archives them and uploads them when an address is configured.
//
//     QuellinConnectClient& client = GetQuellinConnectClient();     // made on first use
//     AppStartEvent start;
//     client.SendEvent(start, client.serviceName, client.protocolVersion, kSendForced);
//
// States: None -> Initialized (handler set up) -> Started (configuration fetched) -> Running
// (events flow) <-> Paused, and Stopped after a quit. The notifications, the downloads' answers
// and the configuration's application run on the main thread; the cached file's reads on the
// cloud scheduler's worker.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/CloudServices/ConnectConfig.h"
#include "Runtime/CloudServices/ConnectEvents.h"

namespace QuellinEngine::Connect
{
enum ConnectState : int32_t
{
    kConnectNone = 0,
    kConnectInitialized = 1,
    kConnectStarted = 2,
    kConnectRunning = 3,
    kConnectPaused = 4,
    kConnectStopped = 5,
};

enum SendEventFlags : uint32_t
{
    kSendForced = 1,
};

class IAdsIdListener
{
public:
    virtual void OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled, const std::string& error) = 0;
    virtual ~IAdsIdListener() {}
};

struct CommonHeader
{
    std::string appId;
    std::string userId;
    uint64_t sessionId = 0;
    std::string sdkVersion;
    bool debugDevice = false;
    std::string platform;
    uint32_t platformId = 0;
    std::string localProjectId;
    std::string deviceId;

    // One JSON object in the key order the service expects.
    std::string ToJson() const;
};

class BaseQuellinConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    BaseQuellinConnectClient();
    ~BaseQuellinConnectClient() override;

    void OnFileDownloaded(const std::string& name, const std::string& entityTag, bool changed, int32_t status,
                          const std::string& failure) override;
    void OnFileRead(const std::string& name, const std::string& content, bool success) override;

    virtual CloudWebService::CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void EnterInitialized();
    virtual void EnterStarted();
    virtual void EnterRunning();
    virtual void SaveSessionProgress();
    virtual void EnterPaused();
    virtual void EnterStopped();
    virtual void SendAppRunningEvent();

    bool RequestStateChange(ConnectState requested);
    // The session-state notification (state, session identifier, elapsed milliseconds).
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMs);
    bool SetupFromSettings();
    void SetupIdentity(const std::string& projectId, const std::string& localId, uint32_t flags);
    void DownloadConfig();
    // Main thread.
    void ApplyConfig();
    // Queues the event (time stamp now); held until the client runs unless forced.
    bool SendEvent(CloudWebService::CloudServiceEvent& event, const char* servicePrefix, uint32_t version,
                   uint32_t flags);
    bool Shutdown();
    void CheckDeviceInfo(bool wasInstalled);
    void LoadPersistentValues();
    void SavePersistentValues();
    virtual void RequestAdvertisingId() {}

    ConnectState GetState() const { return static_cast<ConnectState>(state.load()); }
    size_t GetPendingCount();

    std::atomic<int32_t> state{kConnectNone};
    uint32_t protocolVersion = 0;
    const char* serviceName = "";
    std::string appId;
    std::string cloudProjectId;
    std::string localProjectId;
    uint64_t sessionId = 0;
    uint64_t elapsedMs = 0;
    uint64_t focusMs = 0;
    uint64_t playMs = 0;
    uint64_t userMs = 0;
    bool sessionChanged = false;
    bool persistentPathAvailable = false;
    bool configReceived = false;
    std::atomic<bool> cachedConfigRead{false};
    bool configEnabled = true;
    bool inTransition = false;
    std::string configUrlOverride;
    std::string eventUrlOverride;
    std::string eventNewUrlOverride;
    CloudWebService::DispatchConfig dispatchConfig;
    CloudWebService::CloudServiceHandler* handler = nullptr;
    std::mutex pendingLock;
    uint32_t initFlags = 0;
    DeviceInfoCache deviceInfoCache;
    CommonHeader header;
    ConfigListenerMap* listeners = nullptr;
    ConnectConfig config;
    BasePersistentValues* values = nullptr;
    std::vector<CloudWebService::EventRecord*> pendingEvents;

protected:
    void SetState(ConnectState next);
    static void ReadConnectSectionCallback(void* client, const char* section, JsonReadTransfer& reader);
    static void ApplyConfigOnMainThread(void* client);
    static void DownloadConfigOnMainThread(void* client);
};

class QuellinConnectClient : public BaseQuellinConnectClient, public IAdsIdListener
{
public:
    QuellinConnectClient();
    ~QuellinConnectClient() override;

    CloudWebService::CloudServiceHandler* CreateServiceHandler() override;
    void OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled, const std::string& error) override;
    void RequestAdvertisingId() override;

    PersistentValues& GetPersistentValues() { return m_Values; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }

private:
    static void SessionStateCallback(void* client, int32_t state, uint64_t sessionId, uint64_t elapsedMs);
    static void ReadPrefsCallback(void* client, const char* section, JsonReadTransfer& reader);

    PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_SessionCallbackRegistered = false;
};

// The process's client, made on first use; DestroyQuellinConnectClient ends it (the static
// clean-up, and tests between cases).
QuellinConnectClient& GetQuellinConnectClient();
QuellinConnectClient* GetQuellinConnectClientPtr();
void DestroyQuellinConnectClient();

// Adds the three do-nothing callbacks every optional module registers.
void RegisterConnectModule();
} // namespace QuellinEngine::Connect
