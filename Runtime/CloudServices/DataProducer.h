#pragma once
// The event archive. DataProducer collects queued events in four memory blocks and writes each
// block to disk as a folder under the archive folder when it closes (full, flush timer, priority
// event, pause with flush, flush or stop), so nothing is lost when the program stops or no
// server answers. Closed blocks are offered to the uploader (IDataProducerListener); blocks left
// on disk are found again by the uploader later.
//
//     DataProducer archive;
//     archive.Init(archiveFolder, &scheduler);
//     archive.SetListener(&dispatcher);
//     archive.Start(headerJson, 20, 2);          // 20 events per block, flush after 2 s
//     archive.QueueEvent(record);                 // the job runs on the scheduler's worker
//     ... each frame: archive.CheckTimer();
//     archive.Stop();
//
// On disk, one folder per block named "<identifier>.<hash>" (identifier = creation time in Unix
// seconds x 100000 + a 16-bit counter; hash of the header text, 8 hexadecimal digits) with the
// files "e" (one event per line, "(flags)" in front when the flags are not 0), "s" (the header
// text), "g" (the dispatch mode, when not empty) and "d" (a deletion failed before).
//
// All block work runs as jobs on the one scheduler worker; CheckTimer and Stop run on the main
// thread. The block work and Stop hold the archive's lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudServiceEvent.h"

namespace QuellinEngine::CloudWebService
{
class CloudJobScheduler;
class DataBlock;
class DataProducer;

class IDataProducerListener
{
public:
    // A priority-2 event wrote a block that is still being filled.
    virtual void OnBlockStarted(DataBlock& block) = 0;
    // The block was closed; the listener may take it (SetTaken) and then owns its reset.
    virtual void OnBlockReady(DataBlock& block) = 0;
    virtual ~IDataProducerListener() {}
};

class DataBlock
{
public:
    DataBlock() = default;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock();

    // Creates the folder when missing and writes "e", "s" and "g"; false when nothing could be
    // written (the block stays dirty).
    bool Write();
    // Reads the folder of that name under the archive folder through the buffer; true when the
    // events or the header could be read.
    bool Load(const std::string& name, char* buffer, uint32_t bufferSize);
    // Deletes the folder (with the diagnostics below); true when it is gone.
    bool DeleteFolder(const std::string& name);
    bool HasDeleteMarker(const std::string& name) const;
    bool CreateDeleteMarker(const std::string& name) const;
    void RemoveFirst(size_t count);
    void Reset();

    // Event handling of the archive.
    void AddEvent(EventRecord* record);
    void AssignIdentifier();

    void SetFolder(const std::string& folder) { m_Folder = folder; }
    const std::string& GetFolder() const { return m_Folder; }
    const std::string& GetName() const { return m_Name; }
    void SetOwner(DataProducer* owner) { m_Owner = owner; }
    DataProducer* GetOwner() const { return m_Owner; }
    const std::string& GetModeText() const { return m_ModeText; }
    void SetModeText(const std::string& text) { m_ModeText = text; }
    const std::string& GetHeaderText() const { return m_HeaderText; }
    void SetHeaderText(const std::string& text) { m_HeaderText = text; }
    const std::vector<EventRecord*>& GetEvents() const { return m_Events; }
    size_t GetEventCount() const { return m_Events.size(); }
    uint64_t GetPriorityCount() const { return m_PriorityCount; }
    uint64_t GetIdentifier() const { return m_Identifier; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetCounter() const { return m_Counter; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    void SetSlotIndex(uint16_t index) { m_SlotIndex = index; }

    bool IsInUse() const { return m_InUse.load(std::memory_order_acquire); }
    void SetInUse(bool value) { m_InUse.store(value, std::memory_order_release); }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool value) { m_Dirty = value; }
    bool IsTaken() const { return m_Taken; }
    void SetTaken(bool value) { m_Taken = value; }
    bool IsTimerArmed() const { return m_TimerArmed.load(std::memory_order_acquire); }
    void SetTimerArmed(bool value) { m_TimerArmed.store(value, std::memory_order_release); }
    bool IsFlushRequested() const { return m_FlushRequested.load(std::memory_order_acquire); }
    void SetFlushRequested(bool value) { m_FlushRequested.store(value, std::memory_order_release); }

    // The deletion diagnostics of the last DeleteFolder.
    bool folderLocked = false;
    bool eventsDeleted = false;
    bool eventsLocked = false;
    bool headerDeleted = false;
    bool headerLocked = false;

    // The process-wide block counter (16 bits, wraps).
    static uint16_t GetBlockCounter();
    static void SetBlockCounter(uint16_t value);
    // Identifier, creation time and counter of a folder name; 0 when it does not start with digits.
    static uint64_t DecodeIdentifier(const std::string& name);
    // A name that stays directly under the archive folder (no separator, not "." or "..").
    static bool IsBlockFolderName(const std::string& name);
    // The folder name of an identifier and a header text.
    static std::string MakeName(uint64_t identifier, const std::string& headerText);
    // The longest event line read back; longer lines are dropped.
    static constexpr size_t kMaxLineLength = 64 * 1024;

private:
    bool ReadEvents(const std::string& path, char* buffer, uint32_t bufferSize);
    void AddLine(const char* text, size_t length);
    void ReleaseEvents();
    std::string FolderPath(const std::string& name) const;

    std::string m_Folder;
    std::string m_Name;
    DataProducer* m_Owner = nullptr;
    std::string m_ModeText;
    std::string m_HeaderText;
    std::vector<EventRecord*> m_Events;
    uint64_t m_PriorityCount = 0;
    std::atomic<bool> m_InUse{false};
    bool m_Dirty = false;
    bool m_Taken = false;
    // The folder was written (or loaded) since the last reset.
    bool m_Written = false;
    std::atomic<bool> m_TimerArmed{false};
    std::atomic<bool> m_FlushRequested{false};
    uint64_t m_Identifier = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
};

class DataProducer
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kCollecting = 1,
        kPaused = 2,
        kStopped = 3,
    };
    static constexpr int32_t kBlockCount = 4;
    static constexpr int32_t kNoBlock = 4;

    DataProducer() = default;
    ~DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Init(const std::string& archiveFolder, CloudJobScheduler* scheduler);
    bool Shutdown();
    bool Start(const std::string& headerText, uint32_t maxEventsPerBlock, uint32_t flushSeconds);
    bool Pause(bool flushNow);
    bool Stop();
    bool FlushCurrent();
    // Retains the record; the add-event job releases it.
    bool QueueEvent(EventRecord* record);
    // Main thread, once a frame: the flush timer.
    void CheckTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetCurrentIndex() const { return m_Current.load(std::memory_order_acquire); }
    int32_t GetPendingCount() const { return m_Pending.load(std::memory_order_acquire); }
    DataBlock& GetBlock(int32_t index) { return m_Blocks[index]; }
    // The lock the block work holds; the uploader takes it when it resets a block it took.
    std::recursive_mutex& GetLock() { return m_Lock; }

private:
    static void AddEventJob(void* record);
    static void FlushJob(void* producer);
    static void TimerCloseJob(void* block);
    void AddEvent(EventRecord* record);
    DataBlock* AcquireBlock();
    void CloseAtOnce(DataBlock& block);
    void CloseBlock(DataBlock& block);
    DataBlock* CurrentBlock();
    bool IsCollecting() const
    {
        const int32_t state = GetState();
        return state == kCollecting || state == kPaused;
    }

    std::atomic<int32_t> m_State{kNotInitialized};
    uint32_t m_MaxEventsPerBlock = 0;
    uint32_t m_FlushSeconds = 0;
    std::string m_HeaderText;
    std::recursive_mutex m_Lock;
    CloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_Current{kNoBlock};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<int32_t> m_TimerArmed{0};
    std::atomic<uint64_t> m_ArmedStamp{0};
    uint64_t m_LastSeenStamp = 0;
    uint32_t m_TimeFirstSeen = 0;
};
} // namespace QuellinEngine::CloudWebService
