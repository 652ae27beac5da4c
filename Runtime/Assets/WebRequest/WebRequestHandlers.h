#pragma once
// What a web request moves: a download handler receives the response body as it arrives, an
// upload handler supplies the request body, and a StatusHelper keeps the response's status
// code and headers. Handlers are reference counted (atomic); the release that reaches 0 deletes
// them. All are allocated under the WebRequest memory label.
//
//     DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
//     buffer->ReceiveContentLength(1000);
//     buffer->ReceiveData(bytes, 250);      // GetProgress() == 0.25
//     buffer->CompleteContent();            // GetProgress() == 1
//     buffer->Release();
//
// The connection calls ReceiveData, ReceiveContentLength and CompleteContent from its own
// thread while scripts read on the main thread: the buffer takes its own lock.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Assets/WebRequest/HeaderMap.h"

// The announced length a buffer reserves at most ahead of the bytes it has: a server's
// Content-Length is only a claim.
constexpr uint64_t kDownloadReserveAheadLimit = 16u * 1024u * 1024u;
// The most a buffer keeps unless told otherwise: generous for any asset a game downloads, but a
// server that announces or sends more cannot exhaust the player's memory.
constexpr uint64_t kDefaultDownloadLimit = 1ull << 30;
// The limit new download buffers start with (kDefaultDownloadLimit until set); any thread.
void SetDefaultDownloadLimit(uint64_t bytes);
uint64_t GetDefaultDownloadLimit();

class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // Bytes taken.
    virtual size_t ReceiveData(const void* bytes, size_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void CompleteContent() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetExpectedLength() = 0;
    virtual uint64_t GetDataLength() = 0;
    virtual float GetProgress() = 0;
    virtual bool IsDone() const { return m_Done.load(); }
    virtual bool HasScriptReceiver() const { return false; }
    // Why the handler stopped taking bytes; empty while it takes them.
    virtual std::string GetFailure() { return std::string(); }
    uint64_t GetTotalBytes() const { return m_TotalBytes.load(); }

protected:
    virtual ~DownloadHandler() = default;

    std::atomic<bool> m_Done{false};
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<uint64_t> m_TotalBytes{0};
};

// A growing byte buffer. GetExpectedLength and the progress follow the announced length (or the
// bytes received, once more arrived than were announced); without an announced length the
// expected length is 0, unknown, and the buffer grows with what arrives. A download that
// announces or brings more than the buffer's limit fails: the buffer takes no more bytes
// (ReceiveData answers 0) and GetFailure names the limit.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // Before the download starts.
    void SetMaxBytes(uint64_t limit);
    uint64_t GetMaxBytes();
    std::string GetFailure() override;

    size_t ReceiveData(const void* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    const uint8_t* GetData() override;
    uint64_t GetExpectedLength() override;
    uint64_t GetDataLength() override;
    float GetProgress() override;

    // Holds the bytes steady while the caller copies them.
    template<typename F>
    auto WithData(F&& f)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return f(m_Data.data(), m_Data.size());
    }

protected:
    uint64_t ExpectedLocked() const;
    void FailLocked(const char* what, uint64_t length);

    std::mutex m_Lock;
    std::vector<uint8_t> m_Data;
    uint64_t m_Announced = 0;
    uint64_t m_MaxBytes = GetDefaultDownloadLimit();
    std::string m_Failure;
};

// A streaming download handler: the connection writes into a ring buffer, and the web-request
// module's per-frame step hands what arrived to the receiver on the main thread (Deliver). The
// receiver and the content-length method answer false to stop the download (as a script
// method that raised would).
class DownloadHandlerStream : public DownloadHandler
{
public:
    using ReceiveDataMethod = std::function<bool(const uint8_t* bytes, size_t length)>;
    using ContentLengthMethod = std::function<bool(uint32_t length)>;

    // capacity: a power of two. chunkLimit: the size of the preallocated array, 0 for none.
    DownloadHandlerStream(uint32_t capacity, ReceiveDataMethod receiveData, ContentLengthMethod contentLength,
                          size_t chunkLimit = 0);

    // Connection thread: waits while the ring is full; false once aborted.
    size_t ReceiveData(const void* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetExpectedLength() override { return 0; }
    uint64_t GetDataLength() override { return 0; }
    float GetProgress() override { return IsDone() ? 1.0f : 0.0f; }
    bool HasScriptReceiver() const override { return static_cast<bool>(m_ReceiveData); }

    // Main thread: true when the handler leaves the delivery list.
    bool Deliver();
    bool IsAborted() const { return m_Aborted.load() != 0; }
    void Abort();

private:
    ReceiveDataMethod m_ReceiveData;
    ContentLengthMethod m_ContentLength;
    std::vector<uint8_t> m_Ring;
    std::vector<uint8_t> m_Chunk;
    size_t m_ChunkLimit = 0;
    std::atomic<uint32_t> m_ReadIndex{0};
    std::atomic<uint32_t> m_WriteIndex{0};
    std::atomic<bool> m_FinishedWriting{false};
    std::atomic<int32_t> m_PendingContentLength{0};
    std::atomic<int32_t> m_Completed{0};
    std::atomic<int32_t> m_Aborted{0};
    std::mutex m_RoomLock;
    std::condition_variable m_Room;
};

class UploadHandler
{
public:
    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual void Reset() = 0;
    // Bytes copied; 0 at the end; kUploadReadFailed without a body.
    virtual uint32_t Read(void* destination, size_t elementSize, size_t elementCount) = 0;
    virtual uint64_t GetBytesRemaining() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetPosition() = 0;
    virtual float GetProgress() = 0;
    virtual void OnBytesSent(uint64_t count) {}

    static constexpr uint32_t kUploadReadFailed = 4294967295u;

protected:
    virtual ~UploadHandler() = default;

    std::atomic<int32_t> m_RefCount{1};
};

class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies the body when both the pointer and the length are non-zero.
    UploadHandlerRaw(const void* data, uint64_t length);

    void Reset() override { m_Position = 0; }
    uint32_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    uint64_t GetBytesRemaining() override { return m_Position > m_Length ? 0 : m_Length - m_Position; }
    const uint8_t* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    uint64_t GetPosition() override { return m_Position; }
    float GetProgress() override;
    uint64_t GetLength() const { return m_Length; }

protected:
    ~UploadHandlerRaw() override = default;

    std::vector<uint8_t> m_Data;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    int64_t GetStatusCode() const { return m_StatusCode.load(); }
    int32_t SetStatusCode(int64_t code)
    {
        m_StatusCode = code;
        return 0;
    }
    bool IsError() const { return GetStatusCode() > 399; }
    bool IsFinalResponse() const;
    bool IsRedirect() const;
    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

    // The response headers; guarded by the helper's lock.
    HeaderMap GetResponseHeaders() const;
    void ParseResponseHeaders(const char* text);

private:
    std::atomic<int64_t> m_StatusCode{0};
    mutable std::mutex m_Lock;
    HeaderMap m_ResponseHeaders;
};
