#include "Runtime/Assets/WebRequest/WWW.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/WebRequest/WebRequestModule.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
WebRequestShellLink& ShellLinkStorage()
{
    static WebRequestShellLink s_Link;
    return s_Link;
}

const WebRequestShellLink& Shell()
{
    return ShellLinkStorage();
}

double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The zero-terminated text at the start is one of the archive signatures.
bool StartsWithArchiveSignature(const uint8_t* bytes, uint64_t size)
{
    static const char* const kSignatures[] = {"QuellinFS", "QuellinWeb", "QuellinRaw", "QuellinArchive"};
    for (const char* signature : kSignatures)
    {
        size_t length = std::strlen(signature) + 1; // with its zero
        if (size >= length && std::memcmp(bytes, signature, length) == 0)
            return true;
    }
    return false;
}
} // namespace

void SetWebRequestShellLink(const WebRequestShellLink& link)
{
    ShellLinkStorage() = link;
}

const WebRequestShellLink& GetWebRequestShellLink()
{
    return ShellLinkStorage();
}

bool HasWebRequestShellLink()
{
    return Shell().createDelegate != nullptr;
}

void AddEngineVersionHeader(HeaderMap& headers, const char* url)
{
    if (url != nullptr && std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
        SetHeader(headers, kWWWVersionHeader, kWWWEngineVersion, true);
}

// ---- WWW --------------------------------------------------------------------------------------------

void* WWW::operator new(size_t size)
{
    return LabeledNew(size, kMemWebRequest, 16, __FILE__, __LINE__);
}

void WWW::operator delete(void* memory)
{
    LabeledDelete(memory, kMemWebRequest);
}

WWW::WWW(bool cached, const Hash128& cacheVersion, uint32_t crc)
    : m_Cached(cached), m_CacheVersion(cacheVersion), m_CRC(crc)
{
}

WWW::~WWW()
{
    if (m_BundleStream != nullptr)
        m_BundleStream->Release();
}

WWW* WWW::Create(const char* url, const void* postData, int64_t postLength, const HeaderMap& headers, bool cached,
                 const Hash128& cacheVersion, uint32_t crc)
{
    HeaderMap copy = headers;
    AddEngineVersionHeader(copy, url);
    return new iPhoneWWW(url != nullptr ? url : "", postData, postLength, copy, cached, cacheVersion, crc);
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace
{
void CancelAndReleaseJob(void* userData)
{
    WWW* www = static_cast<WWW*>(userData);
    www->Cancel();
    www->Release();
}
} // namespace

void WWW::ReleaseAsync(WWW* www, bool abort)
{
    if (www == nullptr)
        return;
    if (!abort)
    {
        www->Release();
        return;
    }
    if (JobQueue* queue = GetWebRequestJobQueue())
    {
        queue->ScheduleSingleJob(&CancelAndReleaseJob, www, queue->GetSentinelGroup(), queue->GetSentinelVersion(),
                                 JobQueue::kKindWorkers);
        return;
    }
    // No job queue (graphics never initialised): cancelling is quick, do it here.
    CancelAndReleaseJob(www);
}

bool WWW::IsDone()
{
    if (m_BundleStream != nullptr)
        return m_BundleStream->IsDone();
    return IsDownloadFinished();
}

std::optional<std::string> WWW::GetError()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (m_Error.empty())
    {
        if (m_BundleStream == nullptr || !m_BundleStream->HasFailed())
            return std::nullopt;
        m_Error = m_BundleStream->GetErrorText() + " URL: " + GetUrl();
    }
    return m_Error;
}

void WWW::SetError(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    m_Error = text;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaderText;
}

bool WWW::IsCached()
{
    if (m_BundleStream != nullptr)
        return m_BundleStream->IsCached();
    return m_Cached;
}

void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (m_BundleStream != nullptr)
        m_BundleStream->SetPriority(priority);
}

uint64_t WWW::GetStreamedBundleProgress()
{
    return m_BundleStream != nullptr ? m_BundleStream->GetProgressBytes() : 0;
}

std::vector<uint8_t> WWW::CopyData()
{
    LockPartialData();
    const uint8_t* data = GetData();
    uint64_t size = GetSize();
    std::vector<uint8_t> copy(data, data + (data != nullptr ? size : 0));
    UnlockPartialData();
    return copy;
}

void WWW::FeedStreamedAssetBundle(bool final)
{
    if (!m_StreamChecked)
    {
        m_StreamChecked = true;
        std::vector<uint8_t> head = CopyData();
        if (StartsWithArchiveSignature(head.data(), head.size()))
        {
            std::string cacheName;
            if (m_Cached)
                if (Cache* cache = GetCachingManager().GetCaches())
                    cacheName = GetCacheNameForURL(*cache, GetUrl().c_str(), m_CacheVersion);
            // The list holds the record's first reference; this download takes one more.
            m_BundleStream = new (LabeledNew(sizeof(WWWAssetBundleStream), kMemFile, 16, __FILE__, __LINE__))
                WWWAssetBundleStream(this, GetUrl().c_str(), m_CRC, cacheName.c_str());
            m_BundleStream->SetPriority(m_ThreadPriority);
            m_BundleStream->Retain();
        }
    }
    if (m_BundleStream == nullptr)
        return;
    std::vector<uint8_t> data = CopyData();
    uint64_t from = m_BytesFed;
    m_BytesFed = data.size();
    m_BundleStream->FeedData(data.data() + from, data.size() - from, final);
}

double EstimateRemainingDownloadTime(uint64_t received, uint64_t expected, double startTime)
{
    double remaining = expected > received ? static_cast<double>(expected - received) : 0.0;
    double elapsed = std::max(0.1, NowSeconds() - startTime);
    if (received == 0)
        return 0.0;
    return remaining / (static_cast<double>(received) / elapsed);
}

// ---- iPhoneWWW --------------------------------------------------------------------------------------

// The download buffer tells its request about arrivals: the data-started flag, the time
// estimate and the bundle stream.
class iPhoneWWW::DownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit DownloadBuffer(iPhoneWWW* owner) : m_Owner(owner) {}

    size_t ReceiveData(const void* bytes, size_t length) override
    {
        m_Owner->m_ResponseDataStarted = true;
        const size_t taken = DownloadHandlerBuffer::ReceiveData(bytes, length);
        if (taken == 0)
            return 0;
        m_Owner->m_TimeRemaining =
            EstimateRemainingDownloadTime(GetDataLength(), GetExpectedLength(), m_Owner->m_StartTime);
        m_Owner->FeedStreamedAssetBundle(false);
        return taken;
    }
    void ReceiveContentLength(uint64_t length) override
    {
        if (length == 0)
            length = m_Owner->GetStreamedBundleProgress();
        DownloadHandlerBuffer::ReceiveContentLength(length);
    }
    void CompleteContent() override
    {
        m_Owner->FeedStreamedAssetBundle(true);
        DownloadHandlerBuffer::CompleteContent();
    }

private:
    iPhoneWWW* m_Owner;
};

class iPhoneWWW::UploadBuffer : public UploadHandlerRaw
{
public:
    UploadBuffer(iPhoneWWW* owner, const void* data, uint64_t length) : UploadHandlerRaw(data, length), m_Owner(owner)
    {
    }
    void OnBytesSent(uint64_t count) override
    {
        if (m_Length > 0)
            m_Owner->m_UploadProgress = static_cast<double>(count) / static_cast<double>(m_Length);
    }

private:
    iPhoneWWW* m_Owner;
};

namespace
{
using NativeRequest = iPhoneWWW::NativeRequest;

// The download handler refused the bytes (past its limit): its reason becomes the request's
// error and the transfer stops.
bool KeepReceiving(NativeRequest& native)
{
    if (native.downloadHandler == nullptr)
        return true;
    std::string failure = native.downloadHandler->GetFailure();
    if (failure.empty())
        return true;
    std::lock_guard<std::mutex> guard(native.errorLock);
    native.error = std::move(failure);
    return false;
}

bool OnResponse(void* udata, int64_t status, uint64_t expectedLength, const char* headerText)
{
    NativeRequest& native = *static_cast<NativeRequest*>(udata);
    native.status.SetStatusCode(status);
    native.status.ParseResponseHeaders(headerText);
    if (expectedLength != 0 && native.downloadHandler != nullptr)
        native.downloadHandler->ReceiveContentLength(expectedLength);
    return KeepReceiving(native);
}

void OnError(void* udata, int64_t code, const char* text)
{
    NativeRequest& native = *static_cast<NativeRequest*>(udata);
    native.status.SetStatusCode(code);
    std::lock_guard<std::mutex> guard(native.errorLock);
    native.error = text != nullptr ? text : "";
}

bool OnDataReceived(void* udata, const void* bytes, uint64_t length, uint64_t expectedLength)
{
    NativeRequest& native = *static_cast<NativeRequest*>(udata);
    if (native.cancelled.load() || native.status.IsRedirect() || native.downloadHandler == nullptr)
        return true;
    if (expectedLength != 0)
        native.downloadHandler->ReceiveContentLength(expectedLength);
    if (KeepReceiving(native))
        native.downloadHandler->ReceiveData(bytes, static_cast<size_t>(length));
    return KeepReceiving(native);
}

void NotifyProgress(void* udata, uint64_t bytesWritten)
{
    NativeRequest& native = *static_cast<NativeRequest*>(udata);
    if (native.uploadHandler != nullptr)
        native.uploadHandler->OnBytesSent(bytesWritten);
}

void ShellWWWOnComplete(void* udata)
{
    NativeRequest& native = *static_cast<NativeRequest*>(udata);
    if (native.completionPending.exchange(false) && native.downloadHandler != nullptr)
        native.downloadHandler->CompleteContent();
    native.downloadHandler = nullptr;
    RemoveInFlightRequest(&native);
}

void CancelInFlight(void* request)
{
    NativeRequest& native = *static_cast<NativeRequest*>(request);
    if (native.delegate != nullptr)
        Shell().cancel(native.delegate);
    native.cancelled = true;
}

const ShellWWWCallbacks kCallbacks = {&OnResponse, &OnDataReceived, &OnError, &NotifyProgress, &ShellWWWOnComplete};
} // namespace

int32_t iPhoneWWW::CreateNativeRequest(NativeRequest& native, const char* url, int64_t third, int32_t method,
                                       const char* customMethod, const HeaderMap& headers, UploadHandler* upload,
                                       DownloadHandler* download, bool synchronous)
{
    if (native.cancelled.load() || !HasWebRequestShellLink())
        return kWWWErrorCannotBuild;
    const char* methodText = "unknown";
    switch (method)
    {
        case 0: methodText = "GET"; break;
        case 1: methodText = "POST"; break;
        case 2: methodText = "PUT"; break;
        case 3: methodText = "HEAD"; break;
        case 4: methodText = customMethod != nullptr ? customMethod : ""; break;
        default: break;
    }
    // The whole body first: a body that cannot be read builds nothing.
    std::vector<uint8_t> body;
    if (upload != nullptr)
    {
        uint64_t wanted = upload->GetBytesRemaining();
        body.resize(static_cast<size_t>(wanted));
        uint64_t got = 0;
        while (got < wanted)
        {
            uint32_t read = upload->Read(body.data() + got, 1, static_cast<size_t>(wanted - got));
            if (read == UploadHandler::kUploadReadFailed)
                return kWWWErrorCannotBuild;
            if (read == 0)
                break;
            got += read;
        }
        body.resize(static_cast<size_t>(got));
    }
    ShellWWWHeaderDictionary* dictionary = Shell().newHeaderDictionary(static_cast<int32_t>(headers.size()));
    for (const auto& [name, value] : headers)
        Shell().setHeader(dictionary, name.c_str(), value.c_str());
    native.uploadHandler = upload;
    native.downloadHandler = download;
    native.completionPending = download != nullptr && third == -1;
    native.delegate = Shell().createDelegate(&native, &kCallbacks, methodText, dictionary, url);
    // The shell makes no delegate when its configured classes are unusable (it said why).
    if (native.delegate == nullptr)
        return kWWWErrorCannotBuild;
    AddInFlightRequest(&native, &CancelInFlight);
    Shell().createRequest(native.delegate, body.empty() ? nullptr : body.data(), body.size(), synchronous);
    return 0;
}

iPhoneWWW::iPhoneWWW(const char* url, const void* postData, int64_t postLength, const HeaderMap& headers, bool cached,
                     const Hash128& cacheVersion, uint32_t crc)
    : WWW(cached, cacheVersion, crc)
{
    m_StartTime = NowSeconds();
    if (postLength > 0)
        m_Upload = new UploadBuffer(this, postData, static_cast<uint64_t>(postLength));
    m_RequestHeaders = headers;
    m_Url = url;
    m_Download = new DownloadBuffer(this);
    m_Native.owner = this;
    m_BuildResult = CreateNativeRequest(m_Native, url, -1, m_Upload != nullptr ? 1 : 0, nullptr, m_RequestHeaders,
                                        m_Upload, m_Download, false);
    if (m_BuildResult != 0)
    {
        std::lock_guard<std::mutex> guard(m_Native.errorLock);
        m_Native.error = "The request could not be built (error " + std::to_string(m_BuildResult) + ")";
    }
}

iPhoneWWW::~iPhoneWWW()
{
    if (m_Native.delegate != nullptr)
    {
        Shell().waitForCompletion(m_Native.delegate);
        Shell().cancel(m_Native.delegate);
    }
    // A module clean-up may be cancelling this request from its list right now.
    RemoveInFlightRequestBeforeDestroy(&m_Native);
    if (m_Native.delegate != nullptr)
    {
        Shell().destroy(m_Native.delegate);
        m_Native.delegate = nullptr;
    }
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
}

bool iPhoneWWW::IsDoneImpl()
{
    if (m_Native.cancelled.load() || m_BuildResult != 0)
        return true;
    return m_Native.delegate != nullptr && Shell().isFinished(m_Native.delegate) && m_Download->IsDone();
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Download->GetData();
}

uint64_t iPhoneWWW::GetSize()
{
    return m_Download->GetDataLength();
}

double iPhoneWWW::GetETA()
{
    return m_Download->IsDone() ? 0.0 : m_TimeRemaining.load();
}

void iPhoneWWW::Cancel()
{
    if (m_Native.delegate != nullptr)
    {
        Shell().cancel(m_Native.delegate);
        m_Native.cancelled = true;
    }
}

float iPhoneWWW::GetProgress()
{
    return m_Download->GetProgress();
}

float iPhoneWWW::GetUploadProgress()
{
    if (m_ResponseDataStarted.load())
        return 1.0f;
    return static_cast<float>(m_UploadProgress.load());
}

std::optional<std::string> iPhoneWWW::GetError()
{
    {
        std::lock_guard<std::mutex> guard(m_Native.errorLock);
        if (!m_Native.error.empty())
            return m_Native.error;
    }
    // A failed bundle stream explains itself.
    return WWW::GetError();
}

std::string iPhoneWWW::GetResponseHeaders()
{
    return FormatHeaders(m_Native.status.GetResponseHeaders());
}

bool iPhoneWWW::IsDownloadHandlerDone()
{
    return m_Download->IsDone();
}

void iPhoneWWW::BlockUntilDone()
{
    if (m_Native.delegate != nullptr)
        Shell().waitForCompletion(m_Native.delegate);
    if (m_BundleStream != nullptr)
        m_BundleStream->WaitUntilDone();
}

uint64_t iPhoneWWW::GetExpectedLength()
{
    return m_Download->GetExpectedLength();
}

// ---- WWWAssetBundleStream -----------------------------------------------------------------------------

namespace
{
std::mutex& StreamListMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

WWWAssetBundleStream*& StreamListHead()
{
    static WWWAssetBundleStream* s_Head = nullptr;
    return s_Head;
}
} // namespace

WWWAssetBundleStream::WWWAssetBundleStream(WWW*, const char* url, uint32_t crc, const char* cacheName)
{
    m_Operation = new AssetBundleLoadFromStreamAsyncOperation(url);
    m_Operation->SetExpectedCrc(crc);
    if (cacheName != nullptr && cacheName[0] != '\0')
        m_Operation->SetCacheName(cacheName);
    std::lock_guard<std::mutex> guard(StreamListMutex());
    WWWAssetBundleStream*& head = StreamListHead();
    if (head == nullptr)
    {
        head = this;
        m_Previous = m_Next = this;
    }
    else
    {
        m_Previous = head->m_Previous;
        m_Next = head;
        head->m_Previous->m_Next = this;
        head->m_Previous = this;
    }
}

WWWAssetBundleStream::~WWWAssetBundleStream()
{
    if (m_Operation != nullptr)
    {
        // The constructor's extra reference and the creator's.
        m_Operation->Release();
        m_Operation->Release();
    }
}

// Under the list mutex.
void WWWAssetBundleStream::UnlinkLocked()
{
    if (m_Previous == nullptr)
        return;
    WWWAssetBundleStream*& head = StreamListHead();
    if (m_Next == this)
        head = nullptr;
    else
    {
        if (head == this)
            head = m_Next;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
    }
    m_Previous = m_Next = nullptr;
}

void WWWAssetBundleStream::Retain()
{
    std::lock_guard<std::mutex> guard(StreamListMutex());
    ++m_RefCount;
}

void WWWAssetBundleStream::Release()
{
    {
        std::lock_guard<std::mutex> guard(StreamListMutex());
        if (--m_RefCount > 0)
            return;
        UnlinkLocked();
    }
    this->~WWWAssetBundleStream();
    LabeledDelete(this, kMemFile);
}

void WWWAssetBundleStream::FeedData(const void* bytes, uint64_t length, bool done)
{
    m_BytesFed += length;
    if (!m_Failed.load() && length > 0 && !m_Operation->FeedData(bytes, length))
    {
        std::lock_guard<std::mutex> guard(m_ErrorLock);
        m_Error = m_Operation->GetErrorText().c_str();
        m_Failed = true;
    }
    if (!m_Failed.load() && done)
    {
        if (m_Operation->FinishData())
            m_IsCached = !m_Operation->GetCacheName().empty();
        else
        {
            std::lock_guard<std::mutex> guard(m_ErrorLock);
            m_Error = m_Operation->GetErrorText().c_str();
            m_Failed = true;
        }
    }
    if (done)
        m_FinishedFeeding = true;
}

void WWWAssetBundleStream::SetPriority(int32_t priority)
{
    m_Operation->SetPriority(priority);
}

bool WWWAssetBundleStream::IsDone()
{
    if (m_Failed.load())
        return true;
    return m_FinishedFeeding.load() && m_Integrated.load() && m_Operation->IsDone();
}

bool WWWAssetBundleStream::IsCached()
{
    return m_IsCached.load();
}

bool WWWAssetBundleStream::HasFailed()
{
    return m_Failed.load();
}

std::string WWWAssetBundleStream::GetErrorText()
{
    std::lock_guard<std::mutex> guard(m_ErrorLock);
    return m_Error;
}

uint64_t WWWAssetBundleStream::GetProgressBytes()
{
    return m_BytesFed.load();
}

void WWWAssetBundleStream::WaitUntilDone()
{
    while (!m_FinishedFeeding.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WWWAssetBundleStream::IntegrateAll()
{
    std::vector<WWWAssetBundleStream*> ready;
    {
        std::lock_guard<std::mutex> guard(StreamListMutex());
        WWWAssetBundleStream* head = StreamListHead();
        if (head == nullptr)
            return;
        WWWAssetBundleStream* record = head;
        do
        {
            if (record->m_Operation != nullptr && record->m_FinishedFeeding.load() && !record->m_Failed.load() &&
                !record->m_Integrated.load())
                ready.push_back(record);
            record = record->m_Next;
        } while (record != head);
    }
    for (WWWAssetBundleStream* record : ready)
    {
        // The preload manager mounts, opens and registers the bundle on the main thread.
        record->m_Operation->Retain();
        GetPreloadManager().AddToQueue(record->m_Operation);
        record->m_Operation->Release();
        record->m_Integrated = true;
        {
            std::lock_guard<std::mutex> guard(StreamListMutex());
            record->UnlinkLocked();
        }
        record->Release();
    }
}

void WWWAssetBundleStream::StaticInitialize()
{
}

void WWWAssetBundleStream::StaticCleanup()
{
    std::vector<WWWAssetBundleStream*> listed;
    {
        std::lock_guard<std::mutex> guard(StreamListMutex());
        WWWAssetBundleStream* head = StreamListHead();
        if (head == nullptr)
            return;
        WWWAssetBundleStream* record = head;
        do
        {
            listed.push_back(record);
            record = record->m_Next;
        } while (record != head);
    }
    for (WWWAssetBundleStream* record : listed)
    {
        {
            std::lock_guard<std::mutex> guard(StreamListMutex());
            record->UnlinkLocked();
        }
        record->Release();
    }
}
