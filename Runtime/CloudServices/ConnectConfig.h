#pragma once
// The remote configuration: one JSON document per application whose root members are sections.
// Components subscribe to a section by name in a ConfigListenerMap; every read of the document
// (the cached "config" file, then each download) hands each present section to its subscribers.
// The "connect" section steers the connect client (ConfigValue with its session and grouping
// values); the "prefs" section fills the remote preferences that scripts read.
//
//     ConfigListenerMap* map = ConfigListenerMap::Create();
//     map->RegisterSectionCallback("connect", &ReadConnect, &client);
//     map->DispatchConfigSections(documentText);     // scheduler worker thread
//     map->Release();
//
// Section callbacks run on the thread that dispatches (the cloud scheduler's worker); the
// registrations run on the main thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/CallbackArray.h"

class JsonReadTransfer;

namespace QuellinEngine::Connect
{
// (section name, reader on the document root); the user-data form takes the user data first.
typedef CallbackArray<const char*, JsonReadTransfer&> ConfigSectionCallbacks;

class ConfigListenerMap
{
public:
    // Reference count 1.
    static ConfigListenerMap* Create();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys every list and the map.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // The section's list, created empty when the name is new.
    ConfigSectionCallbacks& GetListeners(const std::string& section);
    // False (with "Callback registration failed. Increase kMaxCallback." logged) when the list is full.
    bool RegisterSectionCallback(const std::string& section, ConfigSectionCallbacks::Function function);
    bool RegisterSectionCallback(const std::string& section, ConfigSectionCallbacks::FunctionWithUserData function,
                                 void* userData);
    void UnregisterSectionCallback(const std::string& section, ConfigSectionCallbacks::Function function);
    void UnregisterSectionCallback(const std::string& section, ConfigSectionCallbacks::FunctionWithUserData function,
                                   void* userData);

    // Parses the text (an unparsable text is an empty document) and calls, section by section in
    // name order, every callback of each section the root holds.
    void DispatchConfigSections(const std::string& text);

private:
    ConfigListenerMap() = default;
    ~ConfigListenerMap() = default;

    std::atomic<int32_t> m_RefCount{1};
    std::map<std::string, ConfigSectionCallbacks> m_Lists;
};

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
};

// The addresses this build knows; the events and configuration hosts are not built in (empty:
// nothing is downloaded or uploaded until a configuration or the test settings name them).
struct ConfigValue
{
    bool enabled = true;
    std::string eventsEndPoint;
    std::string eventsNewEndPoint;
    std::string configBaseAddress;
    int32_t protocolVersion = -1;
    uint32_t appRunningEventTimeoutInSec = 3600;
    SessionConfig session;
};

struct ConnectConfig
{
    bool listenerRegistered = false;
    ConfigValue value;
};

// The "connect" member of the document root into the value; nothing when it is absent or not an
// object, and each absent member keeps its value.
void ReadConnectSection(JsonReadTransfer& reader, ConfigValue& value);
// The retry rule: up to the first 20 elements, zeros dropped; an empty result keeps the list.
void ReadRetryList(JsonReadTransfer& reader, std::vector<int32_t>& list);

struct RemoteSettingValue
{
    enum Type : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    Type type = kInt;
    int32_t intValue = 0;
    double floatValue = 0.0;
    bool boolValue = false;
    std::string text;
};

// Called on the main thread after every read that refilled the store (the script side's
// RemoteSettings.CallOnUpdate); installed by the engine's start-up.
typedef void RemoteSettingsUpdateFunction();
void SetRemoteSettingsUpdateFunction(RemoteSettingsUpdateFunction* function);
// Queues one call of the update function on the main thread (the background queue's main-thread
// list); without a function nothing is queued.
void QueueRemoteSettingsUpdate();

class RemoteSettingsStore
{
public:
    // The "prefs" member of the root: entries replaced (first of equal names kept), one update
    // queued. Absent or not an object: nothing changes and nothing is queued.
    void ReadPrefsSection(JsonReadTransfer& reader);
    bool Get(const std::string& name, RemoteSettingValue& out) const;
    bool HasKey(const std::string& name) const;
    size_t GetCount() const;
    std::vector<std::string> GetKeys() const;

    bool registered = false;

private:
    mutable std::mutex m_Lock;
    std::map<std::string, RemoteSettingValue> m_Values;
};

// The store of the process's connect client (null before the client exists).
RemoteSettingsStore* GetRemoteSettingsStore();
} // namespace QuellinEngine::Connect
