#include "Runtime/CloudServices/QuellinAnalytics.h"

#include <cstring>

#include <rapidjson/document.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/CloudServices/ConnectClock.h"
#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace QuellinEngine::Analytics
{
namespace
{
constexpr uint64_t kEventWindowMs = 3600000;
}

// ---- The custom event ---------------------------------------------------------------------------

void* UserCustomEvent::operator new(size_t size)
{
    return LabeledNew(size, kMemDefault, 16, __FILE__, __LINE__);
}

void UserCustomEvent::operator delete(void* memory)
{
    LabeledDelete(memory, kMemDefault);
}

UserCustomEvent::UserCustomEvent(const std::string& name) : CloudServiceEvent("custom", 0), m_EventName(name)
{
}

bool UserCustomEvent::Add(const char* name, const Value& value, size_t size)
{
    const std::string key = name != nullptr ? name : "";
    if (m_Parameters.count(key) != 0)
        return false;
    m_Parameters.emplace(key, value);
    m_Order.emplace(static_cast<int32_t>(m_Count), key);
    ++m_Count;
    m_TotalSize += key.size() + size;
    return true;
}

bool UserCustomEvent::AddInt(const char* name, int32_t value)
{
    Value entry;
    entry.kind = kInt;
    entry.intValue = value;
    return Add(name, entry, 4);
}

bool UserCustomEvent::AddUInt32(const char* name, uint32_t value)
{
    Value entry;
    entry.kind = kUInt32;
    entry.uintValue = value;
    return Add(name, entry, 4);
}

bool UserCustomEvent::AddInt64(const char* name, int64_t value)
{
    Value entry;
    entry.kind = kInt64;
    entry.int64Value = value;
    return Add(name, entry, 8);
}

bool UserCustomEvent::AddDouble(const char* name, double value)
{
    Value entry;
    entry.kind = kDouble;
    entry.doubleValue = value;
    return Add(name, entry, 8);
}

bool UserCustomEvent::AddBool(const char* name, bool value)
{
    Value entry;
    entry.kind = kBool;
    entry.boolValue = value;
    return Add(name, entry, 1);
}

bool UserCustomEvent::AddString(const char* name, const std::string& value)
{
    Value entry;
    entry.kind = kString;
    entry.text = value;
    return Add(name, entry, value.size());
}

const UserCustomEvent::Value* UserCustomEvent::Find(const std::string& name) const
{
    auto found = m_Parameters.find(name);
    return found != m_Parameters.end() ? &found->second : nullptr;
}

void UserCustomEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::Transfer(transfer);
    transfer.Transfer(m_EventName, "name");
    if (m_Count == 0 || !transfer.BeginTransfer("custom_params", kNoTransferFlags))
        return;
    for (const auto& [index, key] : m_Order)
    {
        Value& value = m_Parameters.at(key);
        const char* name = key.c_str();
        switch (value.kind)
        {
            case kInt: transfer.Transfer(value.intValue, name); break;
            case kUInt32: transfer.Transfer(value.uintValue, name); break;
            case kInt64: transfer.Transfer(value.int64Value, name); break;
            case kDouble: transfer.Transfer(value.doubleValue, name); break;
            case kBool: transfer.Transfer(value.boolValue, name); break;
            case kString: transfer.Transfer(value.text, name); break;
        }
    }
    transfer.EndTransfer();
}

void PerfEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::Transfer(transfer);
    transfer.Transfer(sceneName, "scene_name");
    transfer.Transfer(backgroundTime, "background_time");
    transfer.Transfer(integrateTime, "integrate_time");
    transfer.Transfer(timeSlicedIntegrateTime, "ts_integrate_time");
    transfer.Transfer(totalTime, "total_time");
}

// ---- The session ----------------------------------------------------------------------------------

BaseQuellinAnalytics::BaseQuellinAnalytics() : connectClient(&Connect::GetQuellinConnectClient())
{
}

void BaseQuellinAnalytics::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void* QuellinAnalytics::operator new(size_t size)
{
    return LabeledNew(size, kMemCloudService, 16, __FILE__, __LINE__);
}

void QuellinAnalytics::operator delete(void* memory)
{
    LabeledDelete(memory, kMemCloudService);
}

QuellinAnalytics::~QuellinAnalytics()
{
    Stop();
}

void QuellinAnalytics::Start()
{
    started = true;
    GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&OnSceneLoaded, this);
    GetSceneLoadTimingCallbacks().Register(&OnLoadingTime, this);
    if (listeners == nullptr && connectClient != nullptr)
    {
        listeners = connectClient->listeners;
        listeners->Retain();
    }
    if (!events.readerRegistered && listeners != nullptr)
        events.readerRegistered = listeners->RegisterSectionCallback("analytics", &OnConfig, this);
}

void QuellinAnalytics::Stop()
{
    if (!started)
        return;
    started = false;
    GetGlobalCallbacks().sceneLoadedAfterAwake.Unregister(&OnSceneLoaded, this);
    GetSceneLoadTimingCallbacks().Unregister(&OnLoadingTime, this);
    if (listeners != nullptr)
    {
        if (events.readerRegistered)
            listeners->UnregisterSectionCallback("analytics", &OnConfig, this);
        events.readerRegistered = false;
        listeners->Release();
        listeners = nullptr;
    }
}

void QuellinAnalytics::OnConfig(void* session, const char*, JsonReadTransfer& reader)
{
    static_cast<QuellinAnalytics*>(session)->ReadConfig(reader);
}

void QuellinAnalytics::ReadConfig(JsonReadTransfer& reader)
{
    const JsonValue* analytics = reader.GetMember("analytics");
    if (analytics == nullptr || !analytics->IsObject() ||
        !reader.BeginTransfer("analytics", "ConfigValue", kNoTransferFlags))
        return;
    reader.Transfer(events.enabled, "enabled");
    const JsonValue* eventsNode = reader.GetMember("events");
    if (eventsNode != nullptr && eventsNode->IsObject() &&
        reader.BeginTransfer("events", "EventsConfig", kNoTransferFlags))
    {
        const JsonValue* custom = reader.GetMember("custom_event");
        if (custom != nullptr && custom->IsObject() &&
            reader.BeginTransfer("custom_event", "CustomEventConfig", kNoTransferFlags))
        {
            reader.Transfer(events.maxEventPerHour, "max_event_per_hour");
            reader.Transfer(events.maxNumOfItems, "max_num_of_items");
            reader.Transfer(events.maxTotalItemsSize, "max_total_items_size");
            reader.EndTransfer();
        }
        reader.EndTransfer();
    }
    reader.EndTransfer();
}

Connect::QuellinConnectClient* QuellinAnalytics::Client()
{
    // A script handler may keep the session past the process's client (the static clean-up
    // ends the client first): the client is looked up, never kept.
    connectClient = Connect::GetQuellinConnectClientPtr();
    return connectClient;
}

void QuellinAnalytics::Queue(CloudWebService::CloudServiceEvent& event)
{
    if (Client() != nullptr)
        connectClient->SendEvent(event, connectClient->serviceName, connectClient->protocolVersion, 0);
}

void QuellinAnalytics::OnSceneLoaded(void* session, int32_t handle, LoadedObjectLists&, int32_t)
{
    QuellinAnalytics& self = *static_cast<QuellinAnalytics*>(session);
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    QuellinScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(handle) : nullptr;
    if (scene == nullptr || !self.IsEnabled())
        return;
    const std::string name = scene->GetName();
    if (name.empty())
        return;
    UserCustomEvent event("quellin.sceneLoad");
    event.AddString("level_name", name);
    event.AddInt("level_num", scene->GetBuildIndex());
    const BuildSettings* build = GetBuildSettingsPtr();
    event.AddUInt32("total_levels", build != nullptr ? static_cast<uint32_t>(build->GetSceneCount()) : 0u);
    self.Queue(event);
}

void QuellinAnalytics::OnLoadingTime(void* session, float background, float integrate, float timeSliced, float total,
                                     const char* name)
{
    QuellinAnalytics& self = *static_cast<QuellinAnalytics*>(session);
    if (!self.IsEnabled())
        return;
    PerfEvent event(name != nullptr ? name : "", background, integrate, timeSliced, total);
    self.Queue(event);
}

int32_t QuellinAnalytics::CheckLimits(const UserCustomEvent& event)
{
    if (event.GetParameterCount() > events.maxNumOfItems)
        return kAnalyticsResultTooManyItems;
    if (event.GetTotalSize() > events.maxTotalItemsSize)
        return kAnalyticsResultSizeLimitReached;
    if (Client() == nullptr)
        return kAnalyticsResultOk;
    Connect::PersistentValues& window = connectClient->GetPersistentValues();
    const uint64_t now = Connect::GetConnectWallClockMs();
    if (now >= window.customEventTime && now - window.customEventTime < kEventWindowMs)
    {
        if (uint64_t(window.customEventCount) + 1 > events.maxEventPerHour)
            return kAnalyticsResultTooManyRequests;
        ++window.customEventCount;
    }
    else
    {
        window.customEventTime = now;
        window.customEventCount = 1;
    }
    return kAnalyticsResultOk;
}

int32_t QuellinAnalytics::SendCustomEventName(const std::string& name)
{
    if (!IsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    UserCustomEvent event(name);
    const int32_t limits = CheckLimits(event);
    if (limits != kAnalyticsResultOk)
        return limits;
    Queue(event);
    return kAnalyticsResultOk;
}

int32_t QuellinAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    if (!IsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    const int32_t limits = CheckLimits(event);
    if (limits != kAnalyticsResultOk)
        return limits;
    Queue(event);
    return kAnalyticsResultOk;
}
} // namespace QuellinEngine::Analytics

// ---- The manager ------------------------------------------------------------------------------------

using QuellinEngine::Analytics::QuellinAnalytics;

template<class TransferFunction>
void QuellinAnalyticsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(QuellinAnalyticsManager, 303, "")
IMPLEMENT_OBJECT_SERIALIZE(QuellinAnalyticsManager)

QuellinAnalyticsManager::QuellinAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Registered = GetGlobalCallbacks().sessionStateChanged.Register(&OnSessionState, this);
}

QuellinAnalyticsManager::~QuellinAnalyticsManager()
{
    if (m_Registered)
        GetGlobalCallbacks().sessionStateChanged.Unregister(&OnSessionState, this);
    if (m_Session != nullptr)
        m_Session->Release();
    m_Session = nullptr;
}

void QuellinAnalyticsManager::OnSessionState(void* manager, int32_t state, uint64_t, uint64_t)
{
    QuellinAnalyticsManager& self = *static_cast<QuellinAnalyticsManager*>(manager);
    if (state == 1 && self.m_Session == nullptr)
        self.GetAnalytics();
}

QuellinAnalytics* QuellinAnalyticsManager::GetAnalytics()
{
    if (m_Session == nullptr)
    {
        m_Session = new QuellinAnalytics();
        m_Session->Start();
    }
    return m_Session;
}

QuellinAnalyticsManager* GetQuellinAnalyticsManagerPtr()
{
    return static_cast<QuellinAnalyticsManager*>(GetGlobalManager(ManagerContext::kQuellinAnalyticsManager));
}

QuellinAnalyticsManager& GetQuellinAnalyticsManager()
{
    return *GetQuellinAnalyticsManagerPtr();
}

namespace
{
void AnalyticsIgnoreScene()
{
}
void AnalyticsIgnoreUnload()
{
}
void AnalyticsIgnoreSceneHandle(int32_t)
{
}
} // namespace

void RegisterAnalyticsModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didDestroySceneObjects.Register(&AnalyticsIgnoreScene);
    callbacks.didUnloadScene.Register(&AnalyticsIgnoreUnload);
    callbacks.sceneUnloaded.Register(&AnalyticsIgnoreSceneHandle);
}
