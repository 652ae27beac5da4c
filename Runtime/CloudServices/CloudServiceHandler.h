#pragma once
// CloudServiceHandler: one cloud service (analytics, ...). It owns the service's folders under
// the persistent data folder (root/Quellin/<project>/<type name>, the event archive in
// "ArchivedEvents"), its job scheduler, the event archive and its uploader with their REST
// client, and a queue of file downloads. The connect client is its user and listener.
//
//     CloudServiceHandler* handler = GetCloudWebServicesManager()->GetOrCreateHandler(kCloudServiceAnalytics);
//     handler->Retain();
//     handler->Initialize(projectId, 0);
//     handler->StartArchive(headerJson, 20, 2);
//     handler->StartDispatcher(config, {{"X-Session", id}});
//     handler->QueueEvent(record);
//     handler->DownloadFile("config", configAddress, &headers);    // OnFileDownloaded later
//     handler->Release();
//
// File names given to SaveFile, ReadFile and DownloadFile are relative names inside the service
// folder; a name that would leave it (absolute, "..", "." or empty parts, back-slashes) is refused.
// Main thread, except ReadFileAsync's answer, which arrives on the scheduler's worker.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/CloudServices/RestClient.h"

class CloudWebServicesManager;

namespace QuellinEngine::CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
    kCloudServiceTypeCount = 3,
};

// "UnknownType", "Analytics", "Editor"; null for other values.
const char* GetCloudServiceTypeName(int32_t type);

// The root folders (tests replace them; null restores the application's folders).
typedef std::string CloudFolderFunction();
void SetCloudServiceFolderFunctions(CloudFolderFunction* persistentDataPath, CloudFolderFunction* temporaryCachePath);
// The persistent data folder the services use (the tests' replacement when installed); may be empty.
std::string GetCloudPersistentDataPath();

// Whether a name stays inside the folder it is joined to.
bool IsSafeRelativeFileName(const std::string& name);

class ICloudServiceHandlerListener
{
public:
    // failure: why a body that came could not be written whole (the file is then removed);
    // empty when it was written, or when the server sent none (the status says why).
    virtual void OnFileDownloaded(const std::string& name, const std::string& entityTag, bool changed, int32_t status,
                                  const std::string& failure) = 0;
    virtual void OnFileRead(const std::string& name, const std::string& content, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

class CloudServiceHandler
{
public:
    enum InitializeFlags : uint32_t
    {
        kClearArchive = 1,
        kClearServiceFolder = 2,
    };
    static constexpr uint32_t kReadBufferSize = 2048;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    CloudServiceHandler(CloudWebServicesManager* manager, CloudServiceType type);
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    bool Initialize(const std::string& projectId, uint32_t flags);
    bool Shutdown();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release shuts the handler down and destroys it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }

    bool StartArchive(const std::string& headerText, uint32_t maxEventsPerBlock, uint32_t flushSeconds);
    bool PauseArchive(bool flushNow);
    bool StopArchive();
    bool StartDispatcher(const DispatchConfig& config, const std::map<std::string, std::string>& extraHeaders);
    bool StopDispatcher();
    bool ResetRetry();
    bool QueueEvent(EventRecord* record);
    bool Flush();

    bool DownloadFile(const std::string& name, const std::string& url, const WWWRestHeaderMap* headers = nullptr);
    bool SaveFile(const std::string& name, const void* data, size_t size);
    bool ReadFile(const std::string& name, std::string& output);
    bool ReadFileAsync(const std::string& name);

    // The per-frame step; true asks the manager to take the handler off its update list.
    bool Update();

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire) != 0; }
    CloudServiceType GetType() const { return m_Type; }
    const std::string& GetTypeName() const { return m_TypeName; }
    const std::string& GetProjectId() const { return m_ProjectId; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    size_t GetDownloadCount() const { return m_Downloads.size(); }
    DataProducer& GetArchive() { return m_Archive; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetClient() { return m_Client; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    // The manager forgets the handler before destroying itself.
    void DetachFromManager() { m_Manager = nullptr; }

private:
    typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> FileDownload;
    struct ReadRequest;
    static void ReadFileJob(void* request);

    ~CloudServiceHandler();
    void DownloadStep();
    void StartDownload(FileDownload& download);
    void DestroyDownloads();

    CloudServiceType m_Type;
    std::string m_ProjectId;
    std::string m_TypeName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    DispatchConfig m_Config;
    CloudJobScheduler m_Scheduler;
    // Declared before the uploader, which lets go of it when it is destroyed.
    WWWRestClient m_Client;
    DataProducer m_Archive;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<int32_t> m_Initialized{0};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<FileDownload*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
    CloudWebServicesManager* m_Manager;
};
} // namespace QuellinEngine::CloudWebService
