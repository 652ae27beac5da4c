#pragma once
// The analytics layer over the connect client: the analytics session (QuellinAnalytics), which
// reads its limits from the remote configuration's "analytics" section, sends the automatic
// scene-load and loading-time events and checks the scripts' custom events against the limits;
// the custom event with its typed parameters; and the global manager (index 21, class 303) that
// creates the session when the connect session starts.
//
//     UserCustomEvent* event = new UserCustomEvent("level_won");
//     event->AddInt("stars", 3);
//     int32_t result = GetQuellinAnalyticsManager().GetAnalytics()->SendCustomEvent(*event);  // 0: queued
//
// Main thread; reference counts are atomic (the script side releases from its finaliser).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/CloudServices/CloudServiceEvent.h"

class JsonReadTransfer;
class JsonWriteTransfer;
class LoadedObjectLists;

namespace QuellinEngine::Connect
{
class QuellinConnectClient;
class ConfigListenerMap;
} // namespace QuellinEngine::Connect

namespace QuellinEngine::Analytics
{
enum SendCustomEventResult : int32_t
{
    kAnalyticsResultOk = 0,
    kAnalyticsResultNotInitialized = 1,
    kAnalyticsResultAnalyticsDisabled = 2,
    kAnalyticsResultTooManyItems = 3,
    kAnalyticsResultSizeLimitReached = 4,
    kAnalyticsResultTooManyRequests = 5,
};

class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    enum Kind : int32_t
    {
        kInt = 0,
        kUInt32 = 1,
        kInt64 = 2,
        kDouble = 3,
        kBool = 4,
        kString = 5,
    };
    struct Value
    {
        Kind kind = kInt;
        union
        {
            int32_t intValue;
            uint32_t uintValue;
            int64_t int64Value;
            double doubleValue;
            bool boolValue;
        };
        std::string text;
        Value() : int64Value(0) {}
    };

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    explicit UserCustomEvent(const std::string& name);
    void Transfer(JsonWriteTransfer& transfer) override;

    // Each false, changing nothing, when the name is present already.
    bool AddInt(const char* name, int32_t value);
    bool AddUInt32(const char* name, uint32_t value);
    bool AddInt64(const char* name, int64_t value);
    bool AddDouble(const char* name, double value);
    bool AddBool(const char* name, bool value);
    bool AddString(const char* name, const std::string& value);

    const std::string& GetEventName() const { return m_EventName; }
    uint64_t GetParameterCount() const { return m_Count; }
    uint64_t GetTotalSize() const { return m_TotalSize; }
    const Value* Find(const std::string& name) const;

private:
    bool Add(const char* name, const Value& value, size_t size);

    std::string m_EventName;
    std::map<std::string, Value> m_Parameters;
    std::map<int32_t, std::string> m_Order;
    uint64_t m_Count = 0;
    uint64_t m_TotalSize = 0;
};

class PerfEvent : public CloudWebService::CloudServiceEvent
{
public:
    PerfEvent(const std::string& scene, double background, double integrate, double timeSliced, double total)
        : CloudServiceEvent("sceneLoadingTime", 0)
        , sceneName(scene)
        , backgroundTime(background)
        , integrateTime(integrate)
        , timeSlicedIntegrateTime(timeSliced)
        , totalTime(total)
    {
    }
    void Transfer(JsonWriteTransfer& transfer) override;

    std::string sceneName;
    double backgroundTime;
    double integrateTime;
    double timeSlicedIntegrateTime;
    double totalTime;
};

struct EventsConfig
{
    bool readerRegistered = false;
    bool enabled = true;
    uint32_t maxEventPerHour = 100;
    uint32_t maxNumOfItems = 10;
    uint32_t maxTotalItemsSize = 8000;
};

class BaseQuellinAnalytics
{
public:
    BaseQuellinAnalytics();
    virtual ~BaseQuellinAnalytics() {}
    virtual bool IsEnabled() = 0;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the session.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    Connect::QuellinConnectClient* connectClient;
    const char* serviceName = "analytics";

private:
    std::atomic<int32_t> m_RefCount{1};
};

class QuellinAnalytics : public BaseQuellinAnalytics
{
public:
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    QuellinAnalytics() = default;
    // Stops the session.
    ~QuellinAnalytics() override;
    bool IsEnabled() override { return events.enabled; }

    void Start();
    void Stop();
    int32_t SendCustomEventName(const std::string& name);
    int32_t SendCustomEvent(UserCustomEvent& event);
    // The configuration reader of the "analytics" section.
    void ReadConfig(JsonReadTransfer& reader);

    bool started = false;
    Connect::ConfigListenerMap* listeners = nullptr;
    EventsConfig events;

private:
    int32_t CheckLimits(const UserCustomEvent& event);
    Connect::QuellinConnectClient* Client();
    void Queue(CloudWebService::CloudServiceEvent& event);
    static void OnSceneLoaded(void* session, int32_t scene, LoadedObjectLists& objects, int32_t mode);
    static void OnLoadingTime(void* session, float background, float integrate, float timeSliced, float total,
                              const char* name);
    static void OnConfig(void* session, const char* section, JsonReadTransfer& reader);
};
} // namespace QuellinEngine::Analytics

class QuellinAnalyticsManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(QuellinAnalyticsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    QuellinAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~QuellinAnalyticsManager() override;

    // The session, created (and started) on first use.
    QuellinEngine::Analytics::QuellinAnalytics* GetAnalytics();
    QuellinEngine::Analytics::QuellinAnalytics* GetAnalyticsIfCreated() const { return m_Session; }

private:
    static void OnSessionState(void* manager, int32_t state, uint64_t sessionId, uint64_t elapsedMs);

    QuellinEngine::Analytics::QuellinAnalytics* m_Session = nullptr;
    bool m_Registered = false;
};

void RegisterClass_QuellinAnalyticsManager();
QuellinAnalyticsManager& GetQuellinAnalyticsManager();
QuellinAnalyticsManager* GetQuellinAnalyticsManagerPtr();
void RegisterAnalyticsModule();
