#include "Runtime/CloudServices/DataProducer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/CloudServices/CloudClock.h"
#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace QuellinEngine::CloudWebService
{
namespace
{
std::atomic<uint16_t> s_BlockCounter{0};

constexpr uint64_t kIdentifierScale = 100000;
constexpr uint32_t kBlockFileFlags = 10;

// Creates the file when missing, marks it and replaces its content. In a folder made just now
// the file is new: writing creates it, and it is marked after.
bool WriteBlockFile(const std::string& path, const std::string& content, bool freshFolder = false)
{
    if (freshFolder)
    {
        if (!WriteBytesToFile(content.data(), content.size(), path))
            return false;
        SetFileFlags(path, kBlockFileFlags, kBlockFileFlags);
        return true;
    }
    if (!CreateFileIfMissing(path))
        return false;
    SetFileFlags(path, kBlockFileFlags, kBlockFileFlags);
    return WriteBytesToFile(content.data(), content.size(), path);
}

// The whole file; false when it is missing, empty or unreadable.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    if (!FileExists(path))
        return false;
    return ReadStringFromFile(&out, path) && !out.empty();
}

// Overwrites the first byte with a line feed (the file is created when missing), so that a
// stale events or header file no longer reads as JSON.
void SpoilFirstByte(const std::string& path)
{
    FileAccessor file;
    if (file.Open(ResolvePath(path).c_str(), FileOpenMode::ReadWrite))
    {
        uint64_t written = 0;
        file.WriteAt(0, 1, "\n", &written);
    }
    file.Close();
}
} // namespace

// ---- DataBlock ------------------------------------------------------------------------------

DataBlock::~DataBlock()
{
    ReleaseEvents();
}

uint16_t DataBlock::GetBlockCounter()
{
    return s_BlockCounter.load();
}

void DataBlock::SetBlockCounter(uint16_t value)
{
    s_BlockCounter.store(value);
}

uint64_t DataBlock::DecodeIdentifier(const std::string& name)
{
    uint64_t value = 0;
    for (char c : name)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::string DataBlock::MakeName(uint64_t identifier, const std::string& headerText)
{
    uint64_t first = 0x12345678;
    uint64_t second = 0x12345678;
    SpookyHash::Hash128(headerText.data(), headerText.size(), &first, &second);
    return FormatString("%" PRIu64 ".%08x", identifier, static_cast<uint32_t>(first));
}

std::string DataBlock::FolderPath(const std::string& name) const
{
    return m_Folder + "/" + name;
}

void DataBlock::AssignIdentifier()
{
    m_CreationTime = GetCloudServiceTime();
    m_Counter = s_BlockCounter.fetch_add(1);
    m_Identifier = static_cast<uint64_t>(m_CreationTime) * kIdentifierScale + m_Counter;
}

void DataBlock::AddEvent(EventRecord* record)
{
    record->Retain();
    m_Events.push_back(record);
    if (record->priority & kCloudEventCloseBlock)
        ++m_PriorityCount;
    if (m_Identifier == 0)
        AssignIdentifier();
    m_Dirty = true;
}

bool DataBlock::Write()
{
    if (m_Name.empty())
    {
        if (m_Identifier == 0)
            AssignIdentifier();
        m_Name = MakeName(m_Identifier, m_HeaderText);
    }
    const std::string folder = FolderPath(m_Name);
    const bool fresh = !m_Written;
    if (!CreateDirectoryIfMissing(folder))
        return false;
    std::string events;
    for (const EventRecord* record : m_Events)
    {
        if (record->priority != 0)
            events += FormatString("(%u)", record->priority);
        events += record->text;
        events += '\n';
    }
    const bool wroteEvents = WriteBlockFile(folder + "/e", events, fresh) && !m_Events.empty();
    const bool wroteHeader = WriteBlockFile(folder + "/s", m_HeaderText, fresh);
    if (!m_ModeText.empty())
        WriteBlockFile(folder + "/g", m_ModeText, fresh);
    m_Written = true;
    if (wroteEvents || wroteHeader)
        m_Dirty = false;
    return wroteEvents || wroteHeader;
}

void DataBlock::AddLine(const char* text, size_t length)
{
    if (length == 0)
        return;
    EventRecord* record = EventRecord::Create();
    if (text[0] == '(')
    {
        const char* close = static_cast<const char*>(std::memchr(text, ')', length));
        unsigned flags = 0;
        if (close != nullptr && close > text + 1 && std::sscanf(text, "(%u)", &flags) == 1)
        {
            bool digits = true;
            for (const char* c = text + 1; c < close; ++c)
                digits = digits && *c >= '0' && *c <= '9';
            if (digits)
            {
                record->priority = flags;
                record->text.assign(close + 1, text + length - (close + 1));
                m_Events.push_back(record);
                if (flags & kCloudEventCloseBlock)
                    ++m_PriorityCount;
                return;
            }
        }
    }
    record->text.assign(text, length);
    m_Events.push_back(record);
}

bool DataBlock::ReadEvents(const std::string& path, char* buffer, uint32_t bufferSize)
{
    ReleaseEvents();
    FileAccessor file;
    if (bufferSize == 0 || !file.Open(ResolvePath(path).c_str(), FileOpenMode::Read))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
    {
        file.Close();
        return false;
    }
    std::string carry;
    bool overlong = false;
    bool warned = false;
    uint64_t position = 0;
    bool ok = true;
    while (position < size)
    {
        const uint64_t want = std::min<uint64_t>(bufferSize, size - position);
        uint64_t got = 0;
        if (!file.Read(want, buffer, &got) || got == 0)
        {
            ok = false;
            break;
        }
        position += got;
        size_t start = 0;
        while (start < got)
        {
            const char* lineFeed = static_cast<const char*>(std::memchr(buffer + start, '\n', got - start));
            const size_t end = lineFeed != nullptr ? static_cast<size_t>(lineFeed - buffer) : got;
            const size_t piece = end - start;
            if (!overlong && carry.size() + piece > kMaxLineLength)
            {
                // Archived files come from outside: a line this long is not one of ours.
                overlong = true;
                carry.clear();
                if (!warned)
                    LogWarningMessage(FormatString("Dropping an archived event line longer than %u bytes in '%s'",
                                                   static_cast<unsigned>(kMaxLineLength), path.c_str()));
                warned = true;
            }
            if (!overlong)
                carry.append(buffer + start, piece);
            if (lineFeed == nullptr)
                break;
            if (!overlong)
                AddLine(carry.data(), carry.size());
            carry.clear();
            overlong = false;
            start = end + 1;
        }
    }
    file.Close();
    // A last line without its line feed was cut short: it is dropped.
    return ok;
}

bool DataBlock::Load(const std::string& name, char* buffer, uint32_t bufferSize)
{
    if (!IsBlockFolderName(name))
        return false;
    m_Identifier = DecodeIdentifier(name);
    m_CreationTime = static_cast<uint32_t>(m_Identifier / kIdentifierScale);
    m_Counter = static_cast<uint16_t>(m_Identifier % kIdentifierScale);
    m_Name = name;
    m_Written = true;
    const std::string folder = FolderPath(name);
    const bool events = ReadEvents(folder + "/e", buffer, bufferSize);
    const bool header = ReadWholeFile(folder + "/s", m_HeaderText);
    ReadWholeFile(folder + "/g", m_ModeText);
    if (events || header)
    {
        m_Dirty = false;
        return true;
    }
    return false;
}

bool DataBlock::IsBlockFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool DataBlock::DeleteFolder(const std::string& name)
{
    folderLocked = eventsDeleted = eventsLocked = headerDeleted = headerLocked = false;
    // Only a folder directly under the archive folder is ever deleted.
    if (!IsBlockFolderName(name))
        return false;
    const std::string folder = FolderPath(name);
    auto attempt = [&folder] {
        DeletePathIfExists(folder, true);
        return !DirectoryExists(folder);
    };
    if (attempt() || attempt())
        return true;
    if (!DirectoryExists(folder))
        return true;
    folderLocked = IsPathLocked(folder);
    auto fileDiagnosis = [](const std::string& path, bool& deleted, bool& locked) {
        if (!FileExists(path) || DeletePathIfExists(path, false))
        {
            deleted = true;
            locked = false;
            return;
        }
        locked = IsPathLocked(path);
        SpoilFirstByte(path);
        deleted = DeletePathIfExists(path, false);
    };
    fileDiagnosis(folder + "/e", eventsDeleted, eventsLocked);
    fileDiagnosis(folder + "/s", headerDeleted, headerLocked);
    return attempt();
}

bool DataBlock::HasDeleteMarker(const std::string& name) const
{
    return FileExists(FolderPath(name) + "/d");
}

bool DataBlock::CreateDeleteMarker(const std::string& name) const
{
    return WriteBlockFile(FolderPath(name) + "/d", std::string());
}

void DataBlock::RemoveFirst(size_t count)
{
    const size_t n = std::min(count, m_Events.size());
    if (m_Events.empty())
        return;
    for (size_t i = 0; i < n; ++i)
    {
        if (m_Events[i]->priority & kCloudEventCloseBlock)
            --m_PriorityCount;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(n));
    m_Dirty = true;
}

void DataBlock::ReleaseEvents()
{
    for (EventRecord* record : m_Events)
        record->Release();
    m_Events.clear();
    m_PriorityCount = 0;
}

void DataBlock::Reset()
{
    m_Name.clear();
    m_ModeText.clear();
    m_HeaderText.clear();
    ReleaseEvents();
    m_Dirty = false;
    m_Taken = false;
    m_Written = false;
    SetTimerArmed(false);
    SetFlushRequested(false);
    m_Identifier = 0;
    m_CreationTime = 0;
    m_Counter = 0;
    SetInUse(false);
}

// ---- DataProducer ---------------------------------------------------------------------------

DataProducer::~DataProducer()
{
    Shutdown();
}

bool DataProducer::Init(const std::string& archiveFolder, CloudJobScheduler* scheduler)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (GetState() != kNotInitialized)
        return false;
    m_Current.store(kNoBlock);
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].SetSlotIndex(static_cast<uint16_t>(i));
        m_Blocks[i].SetOwner(this);
        m_Blocks[i].SetFolder(archiveFolder);
    }
    m_Scheduler = scheduler;
    m_State.store(kStopped);
    return true;
}

bool DataProducer::Shutdown()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (GetState() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized);
    return true;
}

bool DataProducer::Start(const std::string& headerText, uint32_t maxEventsPerBlock, uint32_t flushSeconds)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const int32_t state = GetState();
    if (state == kNotInitialized)
        return false;
    if (state == kCollecting)
        return true;
    m_HeaderText = headerText;
    m_MaxEventsPerBlock = maxEventsPerBlock;
    m_FlushSeconds = flushSeconds;
    m_TimerArmed.store(0);
    m_ArmedStamp.store(0);
    m_LastSeenStamp = 0;
    m_State.store(kCollecting);
    return true;
}

bool DataProducer::Pause(bool flushNow)
{
    if (GetState() != kCollecting)
        return false;
    m_State.store(kPaused);
    if (flushNow)
        m_Scheduler->ScheduleJob(&DataProducer::FlushJob, this);
    return true;
}

bool DataProducer::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!IsCollecting())
        return false;
    m_State.store(kStopped);
    m_TimerArmed.store(0);
    if (m_Pending.load() == 0)
        if (DataBlock* block = CurrentBlock())
            CloseAtOnce(*block);
    return true;
}

bool DataProducer::FlushCurrent()
{
    if (GetState() == kNotInitialized)
        return false;
    return m_Scheduler->ScheduleJob(&DataProducer::FlushJob, this);
}

bool DataProducer::QueueEvent(EventRecord* record)
{
    if (!IsCollecting() || record == nullptr)
        return false;
    m_Pending.fetch_add(1);
    record->owner = this;
    record->Retain();
    if (!m_Scheduler->ScheduleJob(&DataProducer::AddEventJob, record))
    {
        record->Release();
        m_Pending.fetch_sub(1);
        return false;
    }
    return true;
}

DataBlock* DataProducer::CurrentBlock()
{
    const int32_t index = m_Current.load();
    return index < kBlockCount ? &m_Blocks[index] : nullptr;
}

DataBlock* DataProducer::AcquireBlock()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        DataBlock& block = m_Blocks[i];
        if (block.IsInUse())
            continue;
        block.SetInUse(true);
        block.SetHeaderText(m_HeaderText);
        m_Current.store(i);
        return &block;
    }
    m_Current.store(kNoBlock);
    return nullptr;
}

void DataProducer::CloseAtOnce(DataBlock& block)
{
    m_TimerArmed.store(0);
    CloseBlock(block);
}

void DataProducer::CloseBlock(DataBlock& block)
{
    if (CurrentBlock() == &block)
        m_Current.store(kNoBlock);
    block.SetTimerArmed(false);
    block.SetFlushRequested(false);
    if (block.IsDirty())
        block.Write();
    if (m_Listener != nullptr && IsCollecting())
        m_Listener->OnBlockReady(block);
    if (!block.IsTaken())
        block.Reset();
}

void DataProducer::AddEventJob(void* userData)
{
    EventRecord* record = static_cast<EventRecord*>(userData);
    DataProducer* producer = record->owner;
    producer->AddEvent(record);
    record->Release();
    producer->m_Pending.fetch_sub(1);
}

void DataProducer::AddEvent(EventRecord* record)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DataBlock* block = CurrentBlock();
    if (block == nullptr && (block = AcquireBlock()) == nullptr)
        return;

    std::string mode;
    if (record->kind == kDispatchFormat2)
        mode = "2";
    else if (record->kind == kDispatchOwnAddress)
        mode = FormatString("%u|%s", 3u, record->address.c_str());
    if (!mode.empty() || !block->GetModeText().empty())
    {
        if (block->GetEventCount() == 0)
            block->SetModeText(mode);
        else if (mode != block->GetModeText() || record->kind == kDispatchOwnAddress)
        {
            CloseAtOnce(*block);
            if ((block = AcquireBlock()) == nullptr)
                return;
            block->SetModeText(mode);
        }
    }

    block->AddEvent(record);
    bool full = block->GetEventCount() >= m_MaxEventsPerBlock;
    if (IsCollecting())
    {
        if (record->priority & kCloudEventCloseBlock)
            full = true;
        else if (record->priority & kCloudEventWriteBlock)
        {
            block->Write();
            if (block->GetEventCount() == 1 && m_Listener != nullptr)
                m_Listener->OnBlockStarted(*block);
        }
        if (!block->IsTimerArmed() && !full)
        {
            m_ArmedStamp.store((static_cast<uint64_t>(block->GetSlotIndex()) << 32) | block->GetCreationTime());
            block->SetTimerArmed(true);
            block->SetFlushRequested(false);
            m_TimerArmed.store(1);
        }
        if (full)
            CloseAtOnce(*block);
    }
    else if (full || m_Pending.load() == 1)
        CloseAtOnce(*block);
}

void DataProducer::FlushJob(void* userData)
{
    DataProducer* producer = static_cast<DataProducer*>(userData);
    std::lock_guard<std::recursive_mutex> guard(producer->m_Lock);
    if (DataBlock* block = producer->CurrentBlock())
        producer->CloseAtOnce(*block);
}

void DataProducer::TimerCloseJob(void* userData)
{
    DataBlock* block = static_cast<DataBlock*>(userData);
    DataProducer* producer = block->GetOwner();
    std::lock_guard<std::recursive_mutex> guard(producer->m_Lock);
    if (block->IsTimerArmed() && block->IsFlushRequested() && producer->IsCollecting())
        producer->CloseBlock(*block);
}

void DataProducer::CheckTimer()
{
    if (GetState() != kCollecting || m_TimerArmed.load() == 0)
        return;
    const uint32_t now = GetCloudServiceTime();
    const uint64_t armed = m_ArmedStamp.load();
    if (armed != m_LastSeenStamp)
    {
        m_LastSeenStamp = armed;
        m_TimeFirstSeen = now;
    }
    if (static_cast<int64_t>(now) - static_cast<int64_t>(m_TimeFirstSeen) >= static_cast<int64_t>(m_FlushSeconds))
    {
        m_TimerArmed.store(0);
        const int32_t slot = static_cast<int32_t>(m_LastSeenStamp >> 32);
        if (slot < kBlockCount)
        {
            m_Blocks[slot].SetFlushRequested(true);
            m_Scheduler->ScheduleJob(&DataProducer::TimerCloseJob, &m_Blocks[slot]);
        }
    }
}
} // namespace QuellinEngine::CloudWebService
