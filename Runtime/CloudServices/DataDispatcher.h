#pragma once
// DataDispatcher: the uploader of a service's event archive. It takes the blocks the archive
// closes and the blocks earlier runs left on disk, posts their events in batches as JSON bodies
// through the service's REST client, removes what was delivered, retries failed posts with
// back-off, drops expired blocks, deletes finished block folders and reports a folder it cannot
// delete. Nothing is posted to an empty address: a block whose format has no address stays on
// disk until a configuration names one.
//
//     DispatchConfig config;
//     config.format1Address = "https://events.example.com/v1/events";
//     config.maxEventsPerRequest = 30;
//     dispatcher.Init(archiveFolder, buffer, 2048, &scheduler, &client);
//     dispatcher.Start(&config);                 // the configuration must outlive the dispatcher
//     ... each frame: dispatcher.Update();       // polls the client and the retry wait
//
// The work runs as jobs on the service's scheduler worker; Update and OnDownloadDone run on
// the main thread. Waits and expiry use the cloud clock (CloudClock.h).

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/CloudServices/RestClient.h"

namespace QuellinEngine::CloudWebService
{
class CloudJobScheduler;

struct DispatchConfig
{
    // Body format when a block has no mode text: 1, or any other value for format 2.
    uint32_t format = 1;
    // 0: no limit.
    uint32_t maxEventsPerRequest = 1;
    // Blocks older than this are dropped; 0: never.
    uint32_t expirySeconds = 2592000;
    // Requests in a row before a pause; 0: no limit.
    uint32_t continuousRequestLimit = 20;
    // 0: no pause.
    uint32_t pauseSeconds = 60;
    std::string headerName = "header";
    std::string commonName = "common";
    std::string eventsName = "events";
    std::string format1Address;
    std::string format2Address;
    // Back-off after failed posts, in seconds.
    std::vector<uint32_t> retryIntervals;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kRunning = 1,
        kStopped = 3,
    };

    DataDispatcher();
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Init(const std::string& archiveFolder, char* buffer, uint32_t bufferSize, CloudJobScheduler* scheduler,
              IRestClient* client);
    bool Shutdown();
    bool Start(const DispatchConfig* config);
    bool Stop();
    void ResetRetry();
    // Main thread, once a frame.
    void Update();
    // Schedules a search of the archive (the handler's flush).
    void ScheduleDispatch();

    void OnBlockStarted(DataBlock& block) override;
    void OnBlockReady(DataBlock& block) override;
    void OnDownloadDone(RestDownloader& downloader) override;

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool IsWaiting();
    uint32_t GetWaitSeconds();
    uint64_t GetRetryIndex();
    // Failures to delete each block folder that could not be deleted.
    std::map<std::string, uint32_t> GetFailedDeletions();
    RestDownloader& GetDownloader() { return m_Downloader; }

private:
    static void DispatchNextJob(void* dispatcher);
    static void PostCompletedJob(void* dispatcher);
    static void ResumeJob(void* dispatcher);

    void DispatchNext();
    DataBlock* FindNextArchivedBlock();
    void StartBlock(DataBlock& block);
    // The number of events in the prepared request; 0 when there is nothing to post, -1 when
    // the block's format has no address.
    int64_t PostNextBatch(DataBlock& block);
    void SendPrepared();
    void PostCompleted();
    void Resume();
    // True when the folder could not be deleted and the report went out.
    bool FinishBlock(DataBlock& block);
    void ReportDeleteFailure(DataBlock& block);
    void PrepareRequest(const std::string& address);
    // Gives the block back: the archive's block to its owner, the scratch block emptied.
    void ResetBlock(DataBlock& block);
    void LeaveBlockArchived(DataBlock& block);
    void WaitFor(uint32_t seconds);

    std::atomic<int32_t> m_State{kNotInitialized};
    const DispatchConfig* m_Config = nullptr;
    std::string m_ArchiveFolder;
    CloudJobScheduler* m_Scheduler = nullptr;
    std::string m_WritingName;
    std::atomic<bool> m_Ready{true};
    char* m_Buffer = nullptr;
    uint32_t m_BufferSize = 0;
    uint64_t m_EventsInRequest = 0;
    uint32_t m_DataRetryCount = 0;
    uint32_t m_ContinuousRequests = 0;
    uint32_t m_ExpiredDropped = 0;
    IRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    std::string m_Body;
    std::string m_Address;
    std::atomic<DataBlock*> m_CurrentBlock{nullptr};
    DataBlock m_Scratch;
    // Whether the last finished post delivered its events (success or a client error).
    std::atomic<bool> m_Delivered{false};
    // A block's format had no address: nothing is searched until Start is called again.
    std::atomic<bool> m_AwaitingAddress{false};

    std::mutex m_Lock; // the wait, the retry index and the failed deletions
    uint64_t m_RetryIndex = 0;
    bool m_Waiting = false;
    uint32_t m_WaitStart = 0;
    uint32_t m_WaitSeconds = 0;
    std::map<std::string, uint32_t> m_FailedDeletions;
};
} // namespace QuellinEngine::CloudWebService
