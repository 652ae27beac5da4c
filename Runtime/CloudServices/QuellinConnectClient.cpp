#include "Runtime/CloudServices/QuellinConnectClient.h"

#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectClock.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

using QuellinEngine::CloudWebService::CloudServiceEvent;
using QuellinEngine::CloudWebService::CloudServiceHandler;
using QuellinEngine::CloudWebService::EventRecord;

namespace QuellinEngine::Connect
{
namespace
{
const char* const kValuesFile = "values";
const char* const kConfigFile = "config";
const char* const kValuesPreference = "quellin.analytics_values";

QuellinConnectClient* s_Client = nullptr;
bool s_CleanupRegistered = false;

void CleanupClient(void*)
{
    // The record stays: every later clean-up of the registry runs it again.
    DestroyQuellinConnectClient();
}

std::string CurrentUserId()
{
    QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr();
    return settings != nullptr ? GetCloudUserId(*settings) : std::string();
}

std::string ProductGuidText(const PlayerSettings& player)
{
    return GUIDToString(player.m_ProductGUID).c_str();
}
} // namespace

std::string CommonHeader::ToJson() const
{
    JsonWriteTransfer writer;
    std::string copy = appId;
    writer.Transfer(copy, "appid");
    copy = userId;
    writer.Transfer(copy, "userid");
    uint64_t session = sessionId;
    writer.Transfer(session, "sessionid");
    copy = platform;
    writer.Transfer(copy, "platform");
    uint32_t code = platformId;
    writer.Transfer(code, "platformid");
    copy = sdkVersion;
    writer.Transfer(copy, "sdk_ver");
    if (debugDevice)
    {
        bool debug = true;
        writer.Transfer(debug, "debug_device");
    }
    if (!localProjectId.empty())
    {
        copy = localProjectId;
        writer.Transfer(copy, "localprojectid");
    }
    if (!deviceId.empty())
    {
        copy = deviceId;
        writer.Transfer(copy, "deviceid");
    }
    std::string text;
    writer.OutputToString(text, false);
    return text;
}

BaseQuellinConnectClient::BaseQuellinConnectClient()
{
    listeners = ConfigListenerMap::Create();
}

BaseQuellinConnectClient::~BaseQuellinConnectClient()
{
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        for (EventRecord* record : pendingEvents)
            record->Release();
        pendingEvents.clear();
    }
    if (listeners != nullptr)
        listeners->Release();
}

void BaseQuellinConnectClient::SetState(ConnectState next)
{
    int32_t current = state.load();
    while (!state.compare_exchange_weak(current, next))
    {
    }
}

size_t BaseQuellinConnectClient::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(pendingLock);
    return pendingEvents.size();
}

bool BaseQuellinConnectClient::RequestStateChange(ConnectState requested)
{
    if (inTransition)
        return false;
    inTransition = true;
    const ConnectState current = GetState();
    ConnectState next = requested;
    // None has no handler: nothing returns a client to it.
    bool refused = requested == current || requested == kConnectNone;
    if (!refused)
    {
        switch (current)
        {
            case kConnectNone:
            case kConnectStopped: refused = requested != kConnectInitialized; break;
            case kConnectInitialized:
                if (requested == kConnectPaused)
                    refused = true;
                else if (requested == kConnectRunning)
                    next = kConnectStarted;
                break;
            case kConnectStarted:
                if (requested == kConnectRunning && !configEnabled)
                    next = kConnectPaused;
                break;
            case kConnectRunning: break;
            case kConnectPaused:
                if (requested == kConnectRunning && (!configReceived || sessionChanged))
                    next = kConnectStarted;
                break;
        }
        if (next == current)
            refused = true;
    }
    if (refused)
    {
        inTransition = false;
        return false;
    }
    switch (next)
    {
        case kConnectInitialized: EnterInitialized(); break;
        case kConnectStarted: EnterStarted(); break;
        case kConnectRunning: EnterRunning(); break;
        case kConnectPaused: EnterPaused(); break;
        case kConnectStopped: EnterStopped(); break;
        case kConnectNone: break;
    }
    inTransition = false;
    return true;
}

void BaseQuellinConnectClient::OnSessionStateChanged(int32_t sessionState, uint64_t id, uint64_t elapsed)
{
    sessionChanged = id != sessionId;
    sessionId = id;
    elapsedMs = elapsed;
    if (sessionState == 2)
    {
        RequestStateChange(kConnectPaused);
        return;
    }
    if (sessionState == 0)
    {
        Shutdown();
        return;
    }
    if (sessionState != 1 && sessionState != 3)
        return;
    const ConnectState current = GetState();
    if ((current == kConnectNone || current == kConnectStopped) && !SetupFromSettings())
        return;
    if (sessionState == 3 && !sessionChanged)
    {
        RequestStateChange(kConnectRunning);
        return;
    }
    if (RequestStateChange(kConnectRunning))
        RequestAdvertisingId();
}

bool BaseQuellinConnectClient::SetupFromSettings()
{
    QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr();
    if (settings == nullptr)
        return false;
    std::string configAddress;
    std::string eventAddress;
    if (settings->m_TestMode)
    {
        configAddress = settings->m_TestConfigUrl;
        eventAddress = settings->m_TestEventUrl;
    }
    else if (!IsInteractiveSession())
        return false;
    if (!configAddress.empty())
        configUrlOverride = configAddress;
    if (!eventAddress.empty())
        eventUrlOverride = eventAddress;
    const PlayerSettings* player = GetPlayerSettings();
    SetupIdentity(player != nullptr ? std::string(player->m_CloudProjectId.c_str()) : std::string(),
                  player != nullptr ? ProductGuidText(*player) : std::string(), 0);
    return true;
}

void BaseQuellinConnectClient::SetupIdentity(const std::string& projectId, const std::string& localId, uint32_t flags)
{
    appId = projectId.empty() ? FormatString("local.%s", localId.c_str()) : projectId;
    cloudProjectId = projectId;
    localProjectId = localId;
    initFlags = flags;
    RequestStateChange(kConnectInitialized);
}

void BaseQuellinConnectClient::ReadConnectSectionCallback(void* client, const char*, JsonReadTransfer& reader)
{
    ReadConnectSection(reader, static_cast<BaseQuellinConnectClient*>(client)->config.value);
}

void BaseQuellinConnectClient::EnterInitialized()
{
    SetState(kConnectInitialized);
    configReceived = false;
    header.appId = appId;
    header.userId = CurrentUserId();
    header.sdkVersion = FormatString("u%s", kConnectEngineVersion);
    header.platform = kConnectPlatformName;
    header.platformId = 8;
    header.localProjectId = localProjectId;
    header.deviceId = GetDeviceUniqueIdentifier();
    persistentPathAvailable = !CloudWebService::GetCloudPersistentDataPath().empty();
    if (handler == nullptr)
    {
        handler = CreateServiceHandler();
        if (handler != nullptr)
            handler->Retain();
    }
    if (!config.listenerRegistered)
        config.listenerRegistered = listeners->RegisterSectionCallback("connect", &ReadConnectSectionCallback, this);
    if (handler != nullptr)
    {
        handler->Initialize(appId, initFlags);
        handler->SetListener(this);
    }
}

void BaseQuellinConnectClient::EnterStarted()
{
    const ConnectState previous = GetState();
    SetState(kConnectStarted);
    if (previous == kConnectPaused && !configReceived)
        return;
    configReceived = false;
    if (cachedConfigRead.load())
        DownloadConfig();
    else if (handler != nullptr)
        handler->ReadFileAsync(kConfigFile);
}

void BaseQuellinConnectClient::OnFileRead(const std::string&, const std::string& content, bool success)
{
    if (GetState() == kConnectStopped)
        return;
    if (success)
        listeners->DispatchConfigSections(content);
    if (cachedConfigRead.load())
    {
        GetBackgroundJobQueue().QueueMainThreadCallback(&ApplyConfigOnMainThread, this);
        return;
    }
    cachedConfigRead.store(true);
    LoadPersistentValues();
    // The handler's download list belongs to the main thread.
    GetBackgroundJobQueue().QueueMainThreadCallback(&DownloadConfigOnMainThread, this);
}

void BaseQuellinConnectClient::DownloadConfigOnMainThread(void* client)
{
    if (client == GetQuellinConnectClientPtr() &&
        static_cast<BaseQuellinConnectClient*>(client)->GetState() != kConnectStopped)
        static_cast<BaseQuellinConnectClient*>(client)->DownloadConfig();
}

void BaseQuellinConnectClient::ApplyConfigOnMainThread(void* client)
{
    // The client may have gone between the read and this frame.
    if (client == GetQuellinConnectClientPtr())
        static_cast<BaseQuellinConnectClient*>(client)->ApplyConfig();
}

void BaseQuellinConnectClient::DownloadConfig()
{
    if (configUrlOverride.empty())
        configUrlOverride = config.value.configBaseAddress;
    if (handler == nullptr)
        return;
    // Without a configuration address nothing is fetched: the cached file stays in force.
    if (configUrlOverride.empty())
    {
        handler->ReadFileAsync(kConfigFile);
        return;
    }
    const std::string address = FormatString("%s/%s.json", configUrlOverride.c_str(), appId.c_str());
    CloudWebService::WWWRestHeaderMap headers;
    headers["platform"] = kConnectPlatformName;
    headers["userid"] = CurrentUserId();
    if (!values->configEtag.empty())
        headers["If-None-Match"] = values->configEtag;
    handler->DownloadFile(kConfigFile, address, &headers);
}

void BaseQuellinConnectClient::OnFileDownloaded(const std::string&, const std::string& entityTag, bool, int32_t,
                                                const std::string& failure)
{
    if (GetState() == kConnectStopped)
        return;
    // The tag of a file that was not written whole would be sent back as If-None-Match, and the
    // server's "not modified" would keep the file missing for good.
    if (!entityTag.empty() && failure.empty())
        values->configEtag = entityTag;
    if (handler != nullptr)
        handler->ReadFileAsync(kConfigFile);
}

void BaseQuellinConnectClient::ApplyConfig()
{
    configEnabled = config.value.enabled;
    if (!configEnabled)
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        for (EventRecord* record : pendingEvents)
            record->Release();
        pendingEvents.clear();
    }
    if (config.value.protocolVersion >= 0)
        protocolVersion = static_cast<uint32_t>(config.value.protocolVersion);
    configReceived = true;
    if (GetState() == kConnectStarted)
        RequestStateChange(kConnectRunning);
}

void BaseQuellinConnectClient::EnterRunning()
{
    SetState(kConnectRunning);
    const bool newSession = sessionChanged || sessionId != header.sessionId;
    if (newSession)
    {
        if (handler != nullptr)
            handler->ResetRetry();
        header.sessionId = sessionId;
    }
    const BuildSettings* build = GetBuildSettingsPtr();
    header.debugDevice = build != nullptr && build->m_IsDebugBuild;
    const GroupingConfig& grouping = config.value.session.grouping;
    if (handler != nullptr)
    {
        handler->StartArchive(header.ToJson(), grouping.maxNumInQueue, grouping.maxTimeoutInSec);
        std::map<std::string, std::string> headers;
        if (header.debugDevice)
            headers["debug_device"] = "true";
        dispatchConfig.format = protocolVersion != 0 ? 2 : 1;
        dispatchConfig.maxEventsPerRequest = grouping.maxNumInGroup;
        dispatchConfig.expirySeconds = grouping.archivedSessionExpiryTimeInSec;
        dispatchConfig.continuousRequestLimit = grouping.maxContinuousRequest;
        dispatchConfig.pauseSeconds = grouping.maxContinuousRequestTimeoutInSec;
        dispatchConfig.format1Address = !eventUrlOverride.empty() ? eventUrlOverride : config.value.eventsEndPoint;
        dispatchConfig.format2Address =
            !eventNewUrlOverride.empty() ? eventNewUrlOverride : config.value.eventsNewEndPoint;
        dispatchConfig.retryIntervals.clear();
        for (int32_t seconds : config.value.session.dispatchRetryInSec)
            dispatchConfig.retryIntervals.push_back(static_cast<uint32_t>(seconds));
        handler->StartDispatcher(dispatchConfig, headers);
    }
    const bool installed = values->appInstalled;
    if (newSession)
    {
        AppStartEvent start;
        SendEvent(start, serviceName, protocolVersion, kSendForced);
        if (!installed)
        {
            AppInstallEvent install;
            install.engineVersion = kConnectEngineVersion;
            install.appVersion = GatherDeviceDescription().appVersion;
            SendEvent(install, serviceName, protocolVersion, kSendForced);
            values->appInstalled = true;
        }
    }
    CheckDeviceInfo(installed);
    SavePersistentValues();
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        for (EventRecord* record : pendingEvents)
        {
            if (handler != nullptr)
                handler->QueueEvent(record);
            record->Release();
        }
        pendingEvents.clear();
    }
    sessionChanged = false;
}

void BaseQuellinConnectClient::CheckDeviceInfo(bool wasInstalled)
{
    DeviceInfoEvent event(GatherDeviceDescription());
    const uint32_t stored = values->appInfoHash;
    const DeviceDescription& device = event.device;
    const uint8_t debug = device.debugBuild ? 1 : 0;
    const bool same = deviceInfoCache.osVersion == device.osVersion &&
                      deviceInfoCache.appVersion == device.appVersion &&
                      deviceInfoCache.engineVersion == kConnectEngineVersion && deviceInfoCache.debugBuild == debug;
    deviceInfoCache.osVersion = device.osVersion;
    deviceInfoCache.appVersion = device.appVersion;
    deviceInfoCache.engineVersion = kConnectEngineVersion;
    deviceInfoCache.debugBuild = debug;
    uint32_t result = stored;
    if (!same && event.deviceInfoHash != stored)
    {
        event.FillDeviceDetails();
        result = event.deviceInfoHash;
    }
    if (result == stored)
        return;
    values->appInfoHash = result;
    bool updateSent = false;
    if (wasInstalled)
    {
        AppUpdateEvent update;
        if (values->engineVersion != kConnectEngineVersion)
            update.engineVersion = kConnectEngineVersion;
        if (values->appVersion != device.appVersion)
            update.appVersion = device.appVersion;
        if (!update.appVersion.empty() || !update.engineVersion.empty())
        {
            SendEvent(update, serviceName, protocolVersion, kSendForced);
            updateSent = true;
        }
    }
    SendEvent(event, serviceName, protocolVersion, kSendForced);
    if (updateSent || !wasInstalled)
    {
        values->engineVersion = kConnectEngineVersion;
        values->appVersion = device.appVersion;
    }
}

void BaseQuellinConnectClient::LoadPersistentValues()
{
    std::string text;
    if (persistentPathAvailable)
    {
        if (handler == nullptr || !handler->ReadFile(kValuesFile, text))
            return;
    }
    else
        text = GetPreferenceStore().GetString(kValuesPreference, "").c_str();
    ReadPersistentValuesText(*values, text);
}

void BaseQuellinConnectClient::SavePersistentValues()
{
    const std::string text = WritePersistentValuesText(*values);
    if (persistentPathAvailable)
    {
        if (handler != nullptr)
            handler->SaveFile(kValuesFile, text.data(), text.size());
    }
    else
        GetPreferenceStore().SetString(kValuesPreference, text.c_str());
}

void BaseQuellinConnectClient::SaveSessionProgress()
{
    SendAppRunningEvent();
    SavePersistentValues();
}

void BaseQuellinConnectClient::EnterPaused()
{
    SaveSessionProgress();
    SetState(kConnectPaused);
    if (handler != nullptr)
    {
        handler->Flush();
        handler->PauseArchive(true);
    }
}

void BaseQuellinConnectClient::EnterStopped()
{
    if (GetState() == kConnectRunning)
        SaveSessionProgress();
    AppStopEvent stop;
    SendEvent(stop, serviceName, protocolVersion, kSendForced);
    if (handler != nullptr)
        handler->Flush();
    SetState(kConnectStopped);
    if (handler != nullptr)
    {
        handler->StopArchive();
        handler->StopDispatcher();
    }
}

void BaseQuellinConnectClient::SendAppRunningEvent()
{
    const uint64_t seconds = elapsedMs / 1000;
    if (seconds == 0)
        return;
    AppRunningEvent running(static_cast<uint32_t>(seconds), static_cast<uint32_t>(focusMs / 1000),
                            static_cast<uint32_t>(playMs / 1000), static_cast<uint32_t>(userMs / 1000));
    running.localTimeOffset = GetLocalTimeOffsetMs();
    SendEvent(running, serviceName, protocolVersion, 0);
}

bool BaseQuellinConnectClient::SendEvent(CloudServiceEvent& event, const char* servicePrefix, uint32_t version,
                                         uint32_t flags)
{
    EventRecord* record = EventRecord::Create();
    event.SetTimeStamp(GetConnectWallClockMs());
    CloudWebService::SerializeCloudServiceEvent(event, *record, version, servicePrefix);
    record->kind = version == protocolVersion ? CloudWebService::kDispatchConfigured
                   : version != 0             ? CloudWebService::kDispatchFormat2
                                              : CloudWebService::kDispatchFormat1;
    if (handler != nullptr && ((flags & kSendForced) != 0 || GetState() == kConnectRunning))
    {
        const bool queued = handler->QueueEvent(record);
        record->Release();
        return queued;
    }
    std::lock_guard<std::mutex> lock(pendingLock);
    pendingEvents.push_back(record);
    return true;
}

bool BaseQuellinConnectClient::Shutdown()
{
    if (GetState() == kConnectNone || handler == nullptr || inTransition)
        return false;
    RequestStateChange(kConnectStopped);
    if (config.listenerRegistered)
    {
        listeners->UnregisterSectionCallback("connect", &ReadConnectSectionCallback, this);
        config.listenerRegistered = false;
    }
    handler->SetListener(nullptr);
    handler->Release();
    handler = nullptr;
    return true;
}

QuellinConnectClient::QuellinConnectClient()
{
    values = &m_Values;
    serviceName = "analytics";
    m_SessionCallbackRegistered =
        GetGlobalCallbacks().sessionStateChanged.Register(&QuellinConnectClient::SessionStateCallback, this);
    m_RemoteSettings.registered = listeners->RegisterSectionCallback("prefs", &ReadPrefsCallback, this);
}

QuellinConnectClient::~QuellinConnectClient()
{
    if (m_SessionCallbackRegistered)
        GetGlobalCallbacks().sessionStateChanged.Unregister(&QuellinConnectClient::SessionStateCallback, this);
    if (m_RemoteSettings.registered)
        listeners->UnregisterSectionCallback("prefs", &ReadPrefsCallback, this);
    Shutdown();
}

void QuellinConnectClient::SessionStateCallback(void* client, int32_t sessionState, uint64_t id, uint64_t elapsed)
{
    static_cast<QuellinConnectClient*>(client)->OnSessionStateChanged(sessionState, id, elapsed);
}

void QuellinConnectClient::ReadPrefsCallback(void* client, const char*, JsonReadTransfer& reader)
{
    static_cast<QuellinConnectClient*>(client)->m_RemoteSettings.ReadPrefsSection(reader);
}

CloudServiceHandler* QuellinConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetOrCreateHandler(CloudWebService::kCloudServiceAnalytics) : nullptr;
}

void QuellinConnectClient::RequestAdvertisingId()
{
    if (!IsAdsEnabled() || !IsInteractiveSession())
        return;
    std::string id;
    bool tracking = false;
    if (GetAdvertisingIdentifier(id, tracking))
        OnAdvertisingIdReceived(id, tracking, std::string());
}

void QuellinConnectClient::OnAdvertisingIdReceived(const std::string& id, bool trackingEnabled,
                                                   const std::string& error)
{
    if (!error.empty() || id.empty())
        return;
    DeviceInfoEvent event(id, trackingEnabled);
    SendEvent(event, serviceName, protocolVersion, 0);
}

QuellinConnectClient& GetQuellinConnectClient()
{
    if (s_Client == nullptr)
    {
        s_Client = new QuellinConnectClient();
        if (!s_CleanupRegistered)
        {
            s_CleanupRegistered = true;
            StaticInitCleanupRegistry::Register(nullptr, &CleanupClient, 0, nullptr);
        }
    }
    return *s_Client;
}

QuellinConnectClient* GetQuellinConnectClientPtr()
{
    return s_Client;
}

void DestroyQuellinConnectClient()
{
    QuellinConnectClient* client = s_Client;
    s_Client = nullptr;
    delete client;
}

RemoteSettingsStore* GetRemoteSettingsStore()
{
    return s_Client != nullptr ? &s_Client->GetRemoteSettings() : nullptr;
}

namespace
{
void ConnectIgnoreScene()
{
}
void ConnectIgnoreUnload()
{
}
void ConnectIgnoreSceneHandle(int32_t)
{
}
} // namespace

void RegisterConnectModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didDestroySceneObjects.Register(&ConnectIgnoreScene);
    callbacks.didUnloadScene.Register(&ConnectIgnoreUnload);
    callbacks.sceneUnloaded.Register(&ConnectIgnoreSceneHandle);
}
} // namespace QuellinEngine::Connect
