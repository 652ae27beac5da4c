#pragma once
// The cloud services' HTTP client: IRestClient, its base RestClient<WWWRestHeaderMap> and
// WWWRestClient, which drives one engine web request (WWW) at a time and is polled once a frame;
// and the sinks a finished response goes to: RestDownloader (reports done or failed to its
// listener), RestFileDownloader (writes the body to a file) and WebFileDownloader (a file sink
// with its own client, for downloads with entity tags).
//
//     WWWRestClient client;
//     RestDownloader sink(&listener);
//     client.SetDownloader(&sink);
//     client.SetURL(address);
//     client.SetPostData(body.data(), body.size());     // kept alive by the caller
//     client.SetRequestHeader("Content-Type", "application/json");
//     client.Send();
//     ... each frame: client.Poll();    // the listener hears OnDownloadDone once
//     int status = client.GetResponseCode();
//
// A WWWRestClient may be started on one thread and polled on another: its request handle and
// response state are behind the client's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"

class WWW;

namespace QuellinEngine::CloudWebService
{
// Header names in byte-wise (case-sensitive) order.
typedef std::map<std::string, std::string> WWWRestHeaderMap;

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnDownloadDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

// Keeps nothing of the body; reports the end of each request to the listener.
class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() {}
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // The bytes taken.
    virtual uint64_t OnData(const void* data, uint64_t size);
    virtual void SetContext(void* context) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return m_Done; }
    virtual bool HasFailed() const { return m_Failed; }
    virtual void Reset();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }
    // Why a body that came could not be taken whole ("wrote 3 of 5 bytes to ..."); empty when it
    // was, and when the request itself failed (its status says why).
    const std::string& GetFailureReason() const { return m_FailureReason; }
    // Keeps the first reason of a request; the end then goes to OnFailure.
    void FailTaking(const std::string& reason);

protected:
    bool m_Done = false;
    bool m_Failed = false;
    IRestDownloaderListener* m_Listener;
    std::string m_FailureReason;
};

// Writes the body to its target file, opened (truncated) at the first block. A body it cannot write
// whole (the file will not open, a write or the close comes up short) ends in OnFailure with the
// reason, and the cut-short file is removed.
class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    uint64_t OnData(const void* data, uint64_t size) override;
    void SetContext(void* context) override { m_Context = context; }
    void OnSuccess() override;
    void OnFailure() override;
    // Creates the parent folders and an empty file when missing; true when the target is usable.
    virtual bool SetFilePath(const std::string& path);

    const std::string& GetFilePath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

protected:
    // False when the bytes held back could not be written.
    bool CloseFile();

    bool m_TargetSet = false;
    bool m_FileOpen = false;
    bool m_OpenFailed = false;
    bool m_Truncated = false; // opened for this body (the old content is gone)
    std::string m_Path;
    FileEntry m_Entry;
    FileAccessor m_File;
    uint64_t m_BytesWritten = 0;
    void* m_Context = nullptr;
};

class IRestClient
{
public:
    virtual void SetURL(const std::string& address) = 0;
    virtual void SetPostData(const void* data, uint32_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Start() = 0;
    virtual bool Send() = 0;
    virtual bool IsDone() = 0;
    virtual void Cancel() = 0;
    virtual bool NeedsPolling() const = 0;
    virtual void Poll() = 0;
    virtual int32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Null when absent.
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    // The exact name first, then its upper-case form; null when absent.
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() {}
};

template<class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetURL(const std::string& address) override { m_Address = address; }
    void SetPostData(const void* data, uint32_t length) override
    {
        m_PostData = data;
        m_PostLength = length;
    }
    bool NeedsPolling() const override { return false; }
    void Poll() override {}
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override
    {
        GetRequestHeaders()[name] = value;
    }
    const std::string* GetRequestHeader(const std::string& name) override
    {
        HeaderMap& headers = GetRequestHeaders();
        auto found = headers.find(name);
        return found != headers.end() ? &found->second : nullptr;
    }
    const std::string* GetResponseHeader(const std::string& name) override
    {
        HeaderMap& headers = GetResponseHeaders();
        auto found = headers.find(name);
        if (found != headers.end())
            return &found->second;
        found = headers.find(ToUpperAscii(name));
        return found != headers.end() ? &found->second : nullptr;
    }

    virtual HeaderMap& GetRequestHeaders() = 0;
    virtual HeaderMap& GetResponseHeaders() = 0;

    const std::string& GetURL() const { return m_Address; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

    static std::string ToUpperAscii(std::string text)
    {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

protected:
    std::string m_Address;
    const void* m_PostData = nullptr;
    uint32_t m_PostLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

// The outcome of a finished request, from its header text and error text. knownStatus is the
// status the web request layer saw (0 when unknown): its header text carries no status line and
// its error text names the reason without the number, so that status stands in for both.
struct RestResponse
{
    int32_t status = 0;
    bool success = false;
    WWWRestHeaderMap headers; // names upper-cased
};
RestResponse EvaluateRestResponse(const std::string& headerText, const std::string* errorText, int32_t knownStatus);

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    WWWRestClient() = default;
    ~WWWRestClient() override;

    void Reset() override;
    bool Start() override;
    bool Send() override { return Start(); }
    bool IsDone() override;
    void Cancel() override {}
    bool NeedsPolling() const override { return true; }
    void Poll() override;
    int32_t GetResponseCode() override;
    // Under the client's lock: the uploader's worker sets headers while the main thread may read.
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    WWWRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    WWWRestHeaderMap& GetResponseHeaders() override;

    // Whether a request is held (started and not yet released by Poll or Reset).
    bool HasRequest();

private:
    // Under the lock: evaluates once, when the request is done.
    void EvaluateLocked();
    void ReleaseRequestLocked();

    std::recursive_mutex m_Lock;
    WWW* m_Request = nullptr;
    int32_t m_Status = 0;
    int32_t m_ResponseState = 0; // 0 not evaluated, 1 success, 2 failure
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};

// A file sink carrying its own client.
template<class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() : RestFileDownloader(nullptr) { m_Client.SetDownloader(this); }
    ~WebFileDownloader() override { m_Client.SetDownloader(nullptr); }

    bool SetFilePath(const std::string& path) override
    {
        m_Name = path;
        return RestFileDownloader::SetFilePath(path);
    }
    // Prepares the target without renaming.
    bool PrepareTarget(const std::string& path) { return RestFileDownloader::SetFilePath(path); }

    Client& GetClient() { return m_Client; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetETag() const { return m_ETag; }
    void SetETag(const std::string& tag) { m_ETag = tag; }
    bool GetChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }

private:
    Client m_Client;
    std::string m_ETag;
    bool m_Changed = true;
    std::string m_Name;
};
} // namespace QuellinEngine::CloudWebService
