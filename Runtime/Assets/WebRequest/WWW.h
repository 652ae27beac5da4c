#pragma once
// WWW: the engine's download object, one per URL request, behind the script API's WWW class.
// WWW::Create builds the platform's request (iPhoneWWW, over the shell's connection delegate)
// and starts it; scripts poll it for completion, progress, bytes, error text and response
// headers. A download whose first bytes are an asset-bundle archive is streamed into an
// asset-bundle stream load operation as it arrives (WWWAssetBundleStream).
//
//     WWW* www = WWW::Create("https://example.com/ships.json", nullptr, -1, HeaderMap(), false, Hash128(), 0);
//     ... www->IsDone() ...
//     std::optional<std::string> error = www->GetError();
//     www->Release();                         // or WWW::ReleaseAsync(www, true) to cut it short
//
// Reference counted (atomic); the release that reaches 0 deletes it, which waits for the
// transfer to let go. Reports of the connection arrive on its pool thread; the object guards
// its state with its own locks.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Assets/WebRequest/HeaderMap.h"
#include "Runtime/Assets/WebRequest/WebRequestHandlers.h"
#include "Runtime/Core/Utilities/Hash128.h"

class WWWAssetBundleStream;
class AssetBundleLoadFromStreamAsyncOperation;
struct ShellWWWDelegate;

// The engine version sent with every http and https request.
inline constexpr const char* kWWWVersionHeader = "X-Quellin-Version";
inline constexpr const char* kWWWEngineVersion = "5.5.0p2";
// The error code of a request that cannot be built (cancelled, or its body unreadable).
inline constexpr int32_t kWWWErrorCannotBuild = 17;

// Sets "X-Quellin-Version" when the URL's first four characters are "http" (so https too;
// case-sensitive, so "HTTP://" gets none).
void AddEngineVersionHeader(HeaderMap& headers, const char* url);

class WWW
{
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    // postLength -1: no body. Adds "X-Quellin-Version" for URLs starting with "http".
    static WWW* Create(const char* url, const void* postData, int64_t postLength, const HeaderMap& headers, bool cached,
                       const Hash128& cacheVersion, uint32_t crc);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }
    // abort: a job on the web-request job queue cancels the transfer, then releases.
    static void ReleaseAsync(WWW* www, bool abort);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Empty: no error.
    virtual std::optional<std::string> GetError();
    virtual void SetError(const std::string& text);
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDownloadHandlerDone() = 0;
    // 1 plain download, 2 cached bundle download.
    virtual int32_t GetType() = 0;
    virtual bool IsCached();
    virtual int32_t GetThreadPriority() const { return m_ThreadPriority; }
    virtual void SetThreadPriority(int32_t priority);
    void* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(void* clip) { m_AudioClip = clip; }
    virtual bool IsDownloadFinished() = 0;
    // Blocks until the transfer (and a bundle stream) finished.
    virtual void BlockUntilDone() = 0;
    virtual uint64_t GetExpectedLength() = 0;

    WWWAssetBundleStream* GetBundleStream() const { return m_BundleStream; }
    // The bytes the bundle stream received; 0 without one.
    uint64_t GetStreamedBundleProgress();
    // The copy of everything received so far.
    std::vector<uint8_t> CopyData();

    // Called with every data report and at completion: the first call tests for an archive
    // signature; with a bundle stream, the bytes since the last call are fed to it.
    void FeedStreamedAssetBundle(bool final);

protected:
    WWW(bool cached, const Hash128& cacheVersion, uint32_t crc);
    virtual ~WWW();

    WWWAssetBundleStream* m_BundleStream = nullptr;
    bool m_StreamChecked = false;
    uint64_t m_BytesFed = 0;
    void* m_AudioClip = nullptr;
    std::string m_Error;
    std::recursive_mutex m_Mutex;
    bool m_Cached = false;
    Hash128 m_CacheVersion;
    uint32_t m_CRC = 0;
    int32_t m_ThreadPriority = 2;
    std::string m_ResponseHeaderText;
    std::atomic<int32_t> m_RefCount{1};
};

// Remaining seconds: remaining bytes / (received bytes / elapsed seconds), elapsed at least 0.1.
double EstimateRemainingDownloadTime(uint64_t received, uint64_t expected, double startTime);

// The platform's request: a native request record over the shell's connection delegate, a
// download buffer and, with a body, an upload handler.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const void* postData, int64_t postLength, const HeaderMap& headers, bool cached,
              const Hash128& cacheVersion, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    uint64_t GetSize() override;
    uint64_t GetPartialSize() override { return GetSize(); }
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    std::optional<std::string> GetError() override;
    std::string GetUrl() override { return m_Url; }
    std::string GetResponseHeaders() override;
    bool IsDownloadHandlerDone() override;
    int32_t GetType() override { return m_Cached ? 2 : 1; }
    bool IsDownloadFinished() override { return IsDoneImpl(); }
    void BlockUntilDone() override;
    uint64_t GetExpectedLength() override;
    int64_t GetStatusCode() const { return m_Native.status.GetStatusCode(); }
    HeaderMap GetResponseHeaderMap() const { return m_Native.status.GetResponseHeaders(); }
    // The error code of building the native request (0, or kWWWErrorCannotBuild).
    int32_t GetBuildResult() const { return m_BuildResult; }

    // The native request record the shell's callbacks carry.
    struct NativeRequest
    {
        iPhoneWWW* owner = nullptr;
        UploadHandler* uploadHandler = nullptr;
        DownloadHandler* downloadHandler = nullptr;
        StatusHelper status;
        std::mutex errorLock;
        std::string error;
        ShellWWWDelegate* delegate = nullptr;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> completionPending{false};
    };
    // Method codes: 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 the custom text. Answers 0 or 17.
    static int32_t CreateNativeRequest(NativeRequest& native, const char* url, int64_t third, int32_t method,
                                       const char* customMethod, const HeaderMap& headers, UploadHandler* upload,
                                       DownloadHandler* download, bool synchronous);
    NativeRequest& GetNativeRequest() { return m_Native; }

protected:
    ~iPhoneWWW() override;

private:
    bool IsDoneImpl();

    class DownloadBuffer;
    class UploadBuffer;
    friend class DownloadBuffer;

    UploadHandlerRaw* m_Upload = nullptr;
    DownloadBuffer* m_Download = nullptr;
    HeaderMap m_RequestHeaders;
    std::string m_Url;
    NativeRequest m_Native;
    double m_StartTime = 0;
    std::atomic<double> m_TimeRemaining{0};
    std::atomic<double> m_UploadProgress{0};
    std::atomic<bool> m_ResponseDataStarted{false};
    int32_t m_BuildResult = 0;
};

// One download that turned out to be an asset bundle: feeds the stream load operation as the
// bytes arrive. All records hang in one list under one mutex; the player loop integrates the
// finished ones every frame (IntegrateAll).
class WWWAssetBundleStream
{
public:
    WWWAssetBundleStream(WWW* owner, const char* url, uint32_t crc, const char* cacheName);

    void Retain();
    void Release();
    void FeedData(const void* bytes, uint64_t length, bool done);
    void SetPriority(int32_t priority);
    bool IsDone();
    bool IsCached();
    bool HasFailed();
    std::string GetErrorText();
    uint64_t GetProgressBytes();
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }
    void WaitUntilDone();

    // Main thread, every frame.
    static void IntegrateAll();
    static void StaticInitialize();
    static void StaticCleanup();

private:
    ~WWWAssetBundleStream();
    void UnlinkLocked();

    WWWAssetBundleStream* m_Previous = nullptr;
    WWWAssetBundleStream* m_Next = nullptr;
    int32_t m_RefCount = 1;
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_FinishedFeeding{false};
    std::atomic<bool> m_Integrated{false};
    std::atomic<bool> m_IsCached{false};
    std::mutex m_ErrorLock;
    std::string m_Error;
    WWW* m_Owner = nullptr;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
    std::atomic<uint64_t> m_BytesFed{0};
};
