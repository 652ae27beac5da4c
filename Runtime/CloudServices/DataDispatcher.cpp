#include "Runtime/CloudServices/DataDispatcher.h"

#include <cstring>
#include <algorithm>

#include "Runtime/CloudServices/CloudClock.h"
#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/BytesToHexString.h"

namespace QuellinEngine::CloudWebService
{
namespace
{
constexpr uint32_t kDefaultRetrySeconds = 60;
constexpr uint32_t kIdentifierScale = 100000;

uint32_t LeadingDecimal(const std::string& text)
{
    uint64_t value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 0xFFFFFFFFull; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return static_cast<uint32_t>(value);
}

std::string Decimal(uint64_t value)
{
    return FormatString("%lu", static_cast<unsigned long>(value));
}

std::string DataBlockIdentifier(const std::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    uint8_t bytes[16];
    std::memcpy(bytes, hash, sizeof(bytes));
    return BytesToHexString(bytes).c_str();
}

// The sub-folders of the archive folder (hidden ones too), by name: block names are creation
// times of one width, so this is the order the blocks were made in.
std::vector<std::string> ListBlockFolders(const std::string& folder)
{
    std::vector<std::string> folders;
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return folders;
    dynamic_array<FileEntryInfo> entries(kMemCloudService);
    if (!fileSystem->Enumerate(ResolvePath(folder).c_str(), entries, false,
                               kEnumerateSkipHiddenFiles | kEnumerateSkipVisibleFiles))
        return folders;
    folders.reserve(entries.size());
    for (const FileEntryInfo& entry : entries)
        if (entry.isDirectory)
            folders.emplace_back(entry.path);
    std::sort(folders.begin(), folders.end());
    return folders;
}
} // namespace

DataDispatcher::DataDispatcher() : m_Downloader(this)
{
}

DataDispatcher::~DataDispatcher()
{
    Shutdown();
}

bool DataDispatcher::Init(const std::string& archiveFolder, char* buffer, uint32_t bufferSize,
                          CloudJobScheduler* scheduler, IRestClient* client)
{
    if (GetState() != kNotInitialized)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_Client = client;
    m_CurrentBlock.store(nullptr);
    m_Scratch.Reset();
    m_Scratch.SetFolder(archiveFolder);
    m_WritingName.clear();
    m_Ready.store(true);
    m_AwaitingAddress.store(false);
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Downloader);
    m_State.store(kStopped);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (GetState() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized);
    if (m_Client != nullptr)
        m_Client->SetDownloader(nullptr);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* config)
{
    const int32_t state = GetState();
    if (state == kNotInitialized || config == nullptr)
        return false;
    if (state == kRunning)
    {
        // A new configuration may name the address a waiting block needs.
        if (m_AwaitingAddress.exchange(false) && m_CurrentBlock.load() == nullptr)
            m_Scheduler->ScheduleJob(&DataDispatcher::DispatchNextJob, this);
        return true;
    }
    m_Config = config;
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    m_AwaitingAddress.store(false);
    m_State.store(kRunning);
    if (m_CurrentBlock.load() == nullptr)
        m_Scheduler->ScheduleJob(&DataDispatcher::DispatchNextJob, this);
    return true;
}

bool DataDispatcher::Stop()
{
    int32_t running = kRunning;
    return m_State.compare_exchange_strong(running, kStopped);
}

void DataDispatcher::ScheduleDispatch()
{
    if (GetState() != kNotInitialized)
        m_Scheduler->ScheduleJob(&DataDispatcher::DispatchNextJob, this);
}

void DataDispatcher::ResetRetry()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_RetryIndex = 0;
    if (m_Waiting)
    {
        const std::vector<uint32_t>& intervals = m_Config->retryIntervals;
        m_WaitSeconds = intervals.empty() ? kDefaultRetrySeconds : intervals[0];
    }
}

bool DataDispatcher::IsWaiting()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Waiting;
}

uint32_t DataDispatcher::GetWaitSeconds()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Waiting ? m_WaitSeconds : 0;
}

uint64_t DataDispatcher::GetRetryIndex()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_RetryIndex;
}

std::map<std::string, uint32_t> DataDispatcher::GetFailedDeletions()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_FailedDeletions;
}

void DataDispatcher::WaitFor(uint32_t seconds)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Waiting = true;
    m_WaitStart = GetCloudServiceTime();
    m_WaitSeconds = seconds;
}

void DataDispatcher::Update()
{
    const int32_t state = GetState();
    if (state == kNotInitialized)
        return;
    // Polled while stopped too: a post in flight when the dispatcher stopped still ends, and its
    // block is written back.
    if (m_Client->NeedsPolling())
        m_Client->Poll();
    if (state != kRunning)
        return;
    bool resume = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Waiting && static_cast<int64_t>(GetCloudServiceTime()) - static_cast<int64_t>(m_WaitStart) >=
                             static_cast<int64_t>(m_WaitSeconds))
        {
            m_Waiting = false;
            resume = true;
        }
    }
    if (resume)
        m_Scheduler->ScheduleJob(&DataDispatcher::ResumeJob, this);
}

void DataDispatcher::OnBlockStarted(DataBlock& block)
{
    m_WritingName = block.GetName();
}

void DataDispatcher::OnBlockReady(DataBlock& block)
{
    m_WritingName.clear();
    if (m_Ready.load() && GetState() == kRunning && !m_AwaitingAddress.load())
        StartBlock(block);
}

void DataDispatcher::OnDownloadDone(RestDownloader& downloader)
{
    const int32_t state = GetState();
    if (state == kNotInitialized)
        return;
    const int32_t status = m_Client->GetResponseCode();
    const bool clientError = status >= 400 && status <= 499;
    if (downloader.HasFailed() && !clientError && state == kRunning)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        const std::vector<uint32_t>& intervals = m_Config->retryIntervals;
        if (m_RetryIndex + 1 < intervals.size())
            ++m_RetryIndex;
        m_Waiting = true;
        m_WaitStart = GetCloudServiceTime();
        m_WaitSeconds = intervals.empty() ? kDefaultRetrySeconds : intervals[m_RetryIndex];
        return;
    }
    m_Delivered.store(!downloader.HasFailed() || clientError);
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Waiting = false;
        m_RetryIndex = 0;
    }
    m_Scheduler->ScheduleJob(&DataDispatcher::PostCompletedJob, this);
}

void DataDispatcher::DispatchNextJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->DispatchNext();
}

void DataDispatcher::PostCompletedJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->PostCompleted();
}

void DataDispatcher::ResumeJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->Resume();
}

void DataDispatcher::DispatchNext()
{
    while (m_CurrentBlock.load() == nullptr)
    {
        if (GetState() == kRunning && !m_AwaitingAddress.load())
        {
            if (DataBlock* block = FindNextArchivedBlock())
            {
                StartBlock(*block);
                continue;
            }
        }
        m_Ready.store(true);
        m_ContinuousRequests = 0;
        return;
    }
}

DataBlock* DataDispatcher::FindNextArchivedBlock()
{
    const uint32_t now = GetCloudServiceTime();
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<std::string> folders = ListBlockFolders(m_ArchiveFolder);
        if (folders.empty())
            return nullptr;
        for (const std::string& path : folders)
        {
            if (GetState() != kRunning)
                return nullptr;
            const std::string name = GetLastPathNameComponent(path);
            if (name == m_WritingName)
                return nullptr;
            bool known = false;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                known = m_FailedDeletions.count(name) != 0;
            }
            if (!known)
            {
                const uint32_t created = static_cast<uint32_t>(DataBlock::DecodeIdentifier(name) / kIdentifierScale);
                const uint32_t expiry = m_Config->expirySeconds;
                if (created != 0 && created <= now && expiry != 0 && now - created >= expiry)
                    ++m_ExpiredDropped;
                else
                {
                    m_Scratch.Reset();
                    if (!m_Scratch.HasDeleteMarker(name) && m_Scratch.Load(name, m_Buffer, m_BufferSize))
                        return &m_Scratch;
                    m_Scratch.Reset();
                }
            }
            const bool deleted = m_Scratch.DeleteFolder(name);
            std::lock_guard<std::mutex> guard(m_Lock);
            if (deleted)
                m_FailedDeletions.erase(name);
            else
                ++m_FailedDeletions[name];
        }
    }
    return nullptr;
}

void DataDispatcher::ResetBlock(DataBlock& block)
{
    if (&block == &m_Scratch)
    {
        m_Scratch.Reset();
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(block.GetOwner()->GetLock());
    block.Reset();
}

void DataDispatcher::LeaveBlockArchived(DataBlock& block)
{
    // Its folder stays as it is; the slot is free again.
    ResetBlock(block);
    m_CurrentBlock.store(nullptr);
    m_Ready.store(true);
    m_AwaitingAddress.store(true);
}

void DataDispatcher::StartBlock(DataBlock& block)
{
    if (GetState() != kRunning)
        return;
    m_Ready.store(false);
    block.SetInUse(true);
    block.SetTaken(true);
    m_CurrentBlock.store(&block);
    const int64_t posted = PostNextBatch(block);
    if (posted > 0)
        return;
    if (posted < 0)
    {
        LeaveBlockArchived(block);
        return;
    }
    if (!block.GetName().empty())
        block.DeleteFolder(block.GetName());
    ResetBlock(block);
    m_CurrentBlock.store(nullptr);
    m_Ready.store(true);
}

int64_t DataDispatcher::PostNextBatch(DataBlock& block)
{
    const DispatchConfig& config = *m_Config;
    const size_t count = block.GetEventCount();
    size_t inRequest = count;
    if (config.maxEventsPerRequest != 0 && config.maxEventsPerRequest < inRequest)
        inRequest = config.maxEventsPerRequest;
    if (inRequest == 0)
        return 0;
    const std::string& modeText = block.GetModeText();
    const uint32_t mode = modeText.empty() ? config.format : LeadingDecimal(modeText);
    const std::vector<EventRecord*>& events = block.GetEvents();
    std::string address;
    if (mode == 3)
    {
        const size_t bar = modeText.find('|');
        address = bar != std::string::npos && bar + 1 < modeText.size() ? modeText.substr(bar + 1) : modeText;
        m_Body = events[0]->text;
        inRequest = 1;
    }
    else if (mode == 1)
    {
        address = config.format1Address;
        std::string body = "{";
        if (!block.GetHeaderText().empty())
            body += "\"" + config.headerName + "\":" + block.GetHeaderText() + ",";
        body += "\"" + config.eventsName + "\":[";
        bool first = true;
        for (size_t i = 0; i < inRequest; ++i)
        {
            if (events[i]->text.empty())
                continue;
            if (!first)
                body += ',';
            body += events[i]->text;
            first = false;
        }
        body += "]}";
        m_Body = std::move(body);
    }
    else
    {
        address = config.format2Address;
        std::string body;
        if (!block.GetHeaderText().empty())
            body += "{\"" + config.commonName + "\":" + block.GetHeaderText() + "}\n";
        for (size_t i = 0; i < inRequest; ++i)
            if (!events[i]->text.empty())
                body += events[i]->text + "\n";
        m_Body = std::move(body);
    }
    // Nothing is ever posted to an empty address: the block waits on disk for a configuration.
    if (address.empty())
        return -1;
    m_EventsInRequest = inRequest;
    PrepareRequest(address);
    ++m_ContinuousRequests;
    if (config.continuousRequestLimit != 0 && m_ContinuousRequests > config.continuousRequestLimit &&
        config.pauseSeconds != 0)
    {
        WaitFor(config.pauseSeconds);
        m_ContinuousRequests = 1;
        return static_cast<int64_t>(inRequest);
    }
    SendPrepared();
    return static_cast<int64_t>(inRequest);
}

void DataDispatcher::PrepareRequest(const std::string& address)
{
    m_Address = address;
    m_DataRetryCount = 0;
    m_Client->SetURL(address);
    m_Client->SetRequestHeader("event_count", Decimal(m_EventsInRequest));
    m_Client->SetPostData(m_Body.data(), static_cast<uint32_t>(m_Body.size()));
    m_Client->SetRequestHeader("data_block_id", DataBlockIdentifier(m_Body));
    m_Client->SetRequestHeader("expired_session_dropped", Decimal(m_ExpiredDropped));
    m_ExpiredDropped = 0;
}

void DataDispatcher::SendPrepared()
{
    ++m_DataRetryCount;
    m_Client->SetRequestHeader("data_retry_count", Decimal(m_DataRetryCount));
    m_Client->SetRequestHeader("continuous_request", Decimal(m_ContinuousRequests));
    if (m_Client->Send())
        return;
    // A request that cannot even be built is retried like a transport failure.
    std::lock_guard<std::mutex> guard(m_Lock);
    const std::vector<uint32_t>& intervals = m_Config->retryIntervals;
    if (m_RetryIndex + 1 < intervals.size())
        ++m_RetryIndex;
    m_Waiting = true;
    m_WaitStart = GetCloudServiceTime();
    m_WaitSeconds = intervals.empty() ? kDefaultRetrySeconds : intervals[m_RetryIndex];
}

void DataDispatcher::PostCompleted()
{
    DataBlock* block = m_CurrentBlock.load();
    if (block != nullptr && m_Delivered.load())
        block->RemoveFirst(m_EventsInRequest);
    if (GetState() != kRunning)
    {
        if (block != nullptr)
        {
            if (block->GetEventCount() == 0)
            {
                if (!block->GetName().empty())
                    block->DeleteFolder(block->GetName());
            }
            else
                block->Write();
            ResetBlock(*block);
        }
        m_CurrentBlock.store(nullptr);
        m_Ready.store(true);
        return;
    }
    if (block != nullptr)
    {
        const int64_t posted = PostNextBatch(*block);
        if (posted > 0)
            return;
        if (posted < 0)
        {
            // The rest of the block waits on disk.
            block->Write();
            LeaveBlockArchived(*block);
            return;
        }
        if (FinishBlock(*block))
            return;
    }
    DispatchNext();
}

bool DataDispatcher::FinishBlock(DataBlock& block)
{
    const std::string name = block.GetName();
    if (name.empty() || block.DeleteFolder(name))
    {
        ResetBlock(block);
        m_CurrentBlock.store(nullptr);
        m_Ready.store(true);
        return false;
    }
    block.CreateDeleteMarker(name);
    ReportDeleteFailure(block);
    return true;
}

void DataDispatcher::ReportDeleteFailure(DataBlock& block)
{
    const DispatchConfig& config = *m_Config;
    const std::string name = block.GetName();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_FailedDeletions[name] = 1;
    }
    std::string body = "{";
    if (!block.GetHeaderText().empty())
        body += "\"" + config.headerName + "\":" + block.GetHeaderText() + ",";
    body += "\"" + config.eventsName + "\":";
    body += FormatString("[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"%s\","
                         "\"folder\":\"%s\",\"files\":[{\"name\":\"e\",\"result\":%d,\"locked\":%d},"
                         "{\"name\":\"s\",\"result\":%d,\"locked\":%d}]}}]}",
                         m_ArchiveFolder.c_str(), name.c_str(), block.eventsDeleted ? 1 : 0, block.eventsLocked ? 1 : 0,
                         block.headerDeleted ? 1 : 0, block.headerLocked ? 1 : 0);
    m_Body = std::move(body);
    m_EventsInRequest = 1;
    ResetBlock(block);
    m_CurrentBlock.store(nullptr);
    m_Ready.store(true);
    PrepareRequest(m_Address);
    SendPrepared();
}

void DataDispatcher::Resume()
{
    if (GetState() != kRunning)
        return;
    DataBlock* block = m_CurrentBlock.load();
    if (block == nullptr)
    {
        // A failed delete-failed report is not sent again; the search goes on.
        DispatchNext();
        return;
    }
    const uint32_t now = GetCloudServiceTime();
    const uint32_t created = block->GetCreationTime();
    const uint32_t expiry = m_Config->expirySeconds;
    if (created == 0 || created > now || expiry == 0 || now - created < expiry)
    {
        SendPrepared();
        return;
    }
    ++m_ExpiredDropped;
    if (!FinishBlock(*block))
        DispatchNext();
}
} // namespace QuellinEngine::CloudWebService
