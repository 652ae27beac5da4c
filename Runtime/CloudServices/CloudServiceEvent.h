#pragma once
// CloudServiceEvent: the base of every cloud event (its name, priority flags and time stamp),
// and EventRecord, one event queued for the archive as its JSON line.
//
//     MyEvent event;                       // a subclass adding members after the base's "ts"
//     EventRecord* record = EventRecord::Create();
//     SerializeCloudServiceEvent(event, *record, 1, "appStart");   // {"type":"appStart.myEvent.v1","msg":{"ts":...}}
//     handler.QueueEvent(record);
//     record->Release();
//
// Priority flags: bit 0 closes the event's block at once, bit 1 writes it to disk at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class JsonWriteTransfer;

namespace QuellinEngine::CloudWebService
{
class DataProducer;

enum CloudEventPriority : uint32_t
{
    kCloudEventPlain = 0,
    kCloudEventCloseBlock = 1,
    kCloudEventWriteBlock = 2,
};

class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, uint32_t priority) : m_Name(name), m_Priority(priority) {}
    virtual ~CloudServiceEvent() {}
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    // Writes "ts"; subclasses add their members after calling this.
    virtual void Transfer(JsonWriteTransfer& transfer);

    const std::string& GetName() const { return m_Name; }
    uint32_t GetPriority() const { return m_Priority; }
    uint64_t GetTimeStamp() const { return m_TimeStamp; }
    // Milliseconds since the Unix epoch.
    void SetTimeStamp(uint64_t milliseconds) { m_TimeStamp = milliseconds; }

protected:
    std::string m_Name;
    uint32_t m_Priority;
    uint64_t m_TimeStamp = 0;
};

// How the uploader posts an event's block: 0 its configured format, 1, 2 (format 2), or 3 (one
// request per event to the record's address).
enum DispatchKind : uint32_t
{
    kDispatchConfigured = 0,
    kDispatchFormat1 = 1,
    kDispatchFormat2 = 2,
    kDispatchOwnAddress = 3,
};

// Reference counted (atomic, 1 at creation); the last release frees it.
struct EventRecord
{
    static EventRecord* Create();
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::string text;
    std::string address;
    uint32_t priority = 0;
    DataProducer* owner = nullptr;
    uint32_t kind = kDispatchConfigured;
    std::atomic<int32_t> refCount{1};
};

// The event as one JSON line in the record's text, with the event's priority. Version not 0:
// {"type":"prefix.name.vN","msg":{...}} (no prefix: "name.vN"); version 0: {"type":"name",...}.
void SerializeCloudServiceEvent(CloudServiceEvent& event, EventRecord& record, uint32_t version, const char* prefix);
} // namespace QuellinEngine::CloudWebService
