#include "Runtime/CloudServices/CloudServiceHandler.h"

#include <algorithm>

#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace QuellinEngine::CloudWebService
{
namespace
{
std::atomic<CloudFolderFunction*> s_PersistentDataPath{nullptr};
std::atomic<CloudFolderFunction*> s_TemporaryCachePath{nullptr};

std::string CloudRootFolder()
{
    CloudFolderFunction* persistent = s_PersistentDataPath.load();
    std::string root = persistent != nullptr ? persistent() : Application::GetPersistentDataPath();
    if (!root.empty())
        return root;
    CloudFolderFunction* cache = s_TemporaryCachePath.load();
    return cache != nullptr ? cache() : Application::GetTemporaryCachePath();
}
} // namespace

const char* GetCloudServiceTypeName(int32_t type)
{
    switch (type)
    {
        case kCloudServiceUnknown: return "UnknownType";
        case kCloudServiceAnalytics: return "Analytics";
        case kCloudServiceEditor: return "Editor";
        default: return nullptr;
    }
}

void SetCloudServiceFolderFunctions(CloudFolderFunction* persistentDataPath, CloudFolderFunction* temporaryCachePath)
{
    s_PersistentDataPath.store(persistentDataPath);
    s_TemporaryCachePath.store(temporaryCachePath);
}

std::string GetCloudPersistentDataPath()
{
    CloudFolderFunction* persistent = s_PersistentDataPath.load();
    return persistent != nullptr ? persistent() : Application::GetPersistentDataPath();
}

bool IsSafeRelativeFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

struct CloudServiceHandler::ReadRequest
{
    std::string name;
    CloudServiceHandler* handler;
};

void* CloudServiceHandler::operator new(size_t size)
{
    return LabeledNew(size, kMemCloudService, 16, __FILE__, __LINE__);
}

void CloudServiceHandler::operator delete(void* memory)
{
    LabeledDelete(memory, kMemCloudService);
}

CloudServiceHandler::CloudServiceHandler(CloudWebServicesManager* manager, CloudServiceType type)
    : m_Type(type), m_Manager(manager)
{
    const char* name = GetCloudServiceTypeName(type);
    m_TypeName = name != nullptr ? name : "";
}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
    if (m_Manager != nullptr)
        m_Manager->ForgetHandler(this);
    DestroyDownloads();
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool CloudServiceHandler::Initialize(const std::string& projectId, uint32_t flags)
{
    if (IsInitialized())
        return false;
    // The project identifier names a folder: it must stay one folder.
    if (projectId.find('/') != std::string::npos || projectId.find('\\') != std::string::npos || projectId == "." ||
        projectId == "..")
        return false;
    // Without a data folder there is nowhere to keep the archive (and "/Quellin" is no place for it).
    const std::string root = CloudRootFolder();
    if (root.empty())
        return false;
    m_ProjectId = projectId;
    m_ServiceFolder =
        FormatString("%s%c%s%c%s%c%s", root.c_str(), '/', "Quellin", '/', projectId.c_str(), '/', m_TypeName.c_str());
    m_ArchiveFolder = m_ServiceFolder + "/" + "ArchivedEvents";
    if (flags & kClearServiceFolder)
        DeletePathIfExists(m_ServiceFolder, true);
    if (flags & kClearArchive)
        DeletePathIfExists(m_ArchiveFolder, true);
    if (!DirectoryExists(m_ArchiveFolder))
        CreateDirectoryRecursive(m_ArchiveFolder);
    m_Scheduler.Initialize();
    m_ReadBuffer = static_cast<char*>(LabeledMalloc(kReadBufferSize, 16, kMemCloudService, 0, __FILE__, __LINE__));
    m_Archive.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_Client);
    m_Archive.SetListener(&m_Dispatcher);
    if (m_Manager != nullptr)
        m_Manager->AddToUpdateList(this);
    m_Initialized.store(1);
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!IsInitialized())
        return false;
    m_Initialized.store(0);
    if (m_Manager != nullptr)
        m_Manager->RemoveFromUpdateList(this);
    m_Archive.Shutdown();
    m_Dispatcher.Shutdown();
    // Drains the worker: no job outlives the buffer or the handler.
    m_Scheduler.Shutdown();
    LabeledFree(m_ReadBuffer, kMemCloudService);
    m_ReadBuffer = nullptr;
    DestroyDownloads();
    return true;
}

void CloudServiceHandler::DestroyDownloads()
{
    for (FileDownload* download : m_Downloads)
    {
        download->GetClient().Cancel();
        delete download;
    }
    m_Downloads.clear();
}

bool CloudServiceHandler::StartArchive(const std::string& headerText, uint32_t maxEventsPerBlock, uint32_t flushSeconds)
{
    return IsInitialized() && m_Archive.Start(headerText, maxEventsPerBlock, flushSeconds);
}

bool CloudServiceHandler::PauseArchive(bool flushNow)
{
    return IsInitialized() && m_Archive.Pause(flushNow);
}

bool CloudServiceHandler::StopArchive()
{
    return IsInitialized() && m_Archive.Stop();
}

bool CloudServiceHandler::StartDispatcher(const DispatchConfig& config,
                                          const std::map<std::string, std::string>& extraHeaders)
{
    if (!IsInitialized())
        return false;
    m_Config = config;
    for (const auto& [name, value] : extraHeaders)
        m_Client.SetRequestHeader(name, value);
    return m_Dispatcher.Start(&m_Config);
}

bool CloudServiceHandler::StopDispatcher()
{
    return IsInitialized() && m_Dispatcher.Stop();
}

bool CloudServiceHandler::ResetRetry()
{
    if (!IsInitialized())
        return false;
    m_Dispatcher.ResetRetry();
    return true;
}

bool CloudServiceHandler::QueueEvent(EventRecord* record)
{
    return IsInitialized() && m_Archive.QueueEvent(record);
}

bool CloudServiceHandler::Flush()
{
    if (!IsInitialized())
        return false;
    m_Dispatcher.ScheduleDispatch();
    if (m_Archive.GetState() != DataProducer::kNotInitialized)
        m_Archive.FlushCurrent();
    return true;
}

void CloudServiceHandler::StartDownload(FileDownload& download)
{
    // A request that cannot be built ends at once, as a failed download.
    if (!download.GetClient().Start())
        download.OnFailure();
}

bool CloudServiceHandler::DownloadFile(const std::string& name, const std::string& url, const WWWRestHeaderMap* headers)
{
    if (!IsInitialized() || !IsSafeRelativeFileName(name))
        return false;
    FileDownload* download = new FileDownload();
    download->GetClient().SetURL(url);
    download->SetName(name);
    if (!download->PrepareTarget(m_ServiceFolder + "/" + name))
    {
        delete download;
        return false;
    }
    if (headers != nullptr)
        download->GetClient().GetRequestHeaders() = *headers;
    m_Downloads.push_back(download);
    if (m_Downloads.size() == 1)
        StartDownload(*download);
    return true;
}

void CloudServiceHandler::DownloadStep()
{
    if (m_Downloads.empty())
        return;
    FileDownload* download = m_Downloads.front();
    WWWRestClient& client = download->GetClient();
    client.Poll();
    if (!download->IsDone())
        return;
    bool changed = true;
    if (const std::string* tag = client.GetResponseHeader("ETag"))
    {
        download->SetETag(*tag);
        if (const std::string* sent = client.GetRequestHeader("If-None-Match"))
            changed = *sent != *tag;
    }
    download->SetChanged(changed);
    if (m_Listener != nullptr)
        m_Listener->OnFileDownloaded(download->GetName(), download->GetETag(), changed, client.GetResponseCode(),
                                     download->GetFailureReason());
    m_Downloads.erase(m_Downloads.begin());
    delete download;
    if (!m_Downloads.empty())
        StartDownload(*m_Downloads.front());
}

bool CloudServiceHandler::SaveFile(const std::string& name, const void* data, size_t size)
{
    if (!IsInitialized() || !IsSafeRelativeFileName(name))
        return false;
    RestFileDownloader writer(nullptr);
    if (!writer.SetFilePath(m_ServiceFolder + "/" + name))
        return false;
    // Ended as a download is, so that a write or a close that comes up short refuses the save
    // and removes the cut-short file.
    writer.OnData(data, size);
    writer.OnSuccess();
    return !writer.HasFailed();
}

bool CloudServiceHandler::ReadFile(const std::string& name, std::string& output)
{
    if (!IsInitialized() || !IsSafeRelativeFileName(name))
        return false;
    const std::string path = ResolvePath(m_ServiceFolder + "/" + name);
    if (!FileExists(path))
        return false;
    FileAccessor file;
    if (!file.Open(path.c_str(), FileOpenMode::Read))
        return false;
    const uint64_t size = file.Size();
    bool ok = false;
    if (size != 0)
    {
        output.resize(size);
        uint64_t got = 0;
        ok = file.ReadAt(0, size, output.data(), &got) && got == size;
    }
    file.Close();
    return ok;
}

bool CloudServiceHandler::ReadFileAsync(const std::string& name)
{
    if (!IsInitialized())
        return false;
    ReadRequest* request = new ReadRequest{name, this};
    if (!m_Scheduler.ScheduleJob(&CloudServiceHandler::ReadFileJob, request))
    {
        delete request;
        return false;
    }
    return true;
}

void CloudServiceHandler::ReadFileJob(void* userData)
{
    ReadRequest* request = static_cast<ReadRequest*>(userData);
    CloudServiceHandler* handler = request->handler;
    std::string content;
    const bool success = handler->ReadFile(request->name, content);
    if (handler->IsInitialized() && handler->m_Listener != nullptr)
        handler->m_Listener->OnFileRead(request->name, success ? content : std::string(), success);
    delete request;
}

bool CloudServiceHandler::Update()
{
    if (!IsInitialized() || m_Type == kCloudServiceEditor)
        return true;
    DownloadStep();
    m_Archive.CheckTimer();
    m_Dispatcher.Update();
    return false;
}
} // namespace QuellinEngine::CloudWebService
