#include "Runtime/Assets/WebRequest/WebRequestHandlers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
std::atomic<uint64_t> g_DefaultDownloadLimit{kDefaultDownloadLimit};
} // namespace

void SetDefaultDownloadLimit(uint64_t bytes)
{
    g_DefaultDownloadLimit.store(bytes);
}

uint64_t GetDefaultDownloadLimit()
{
    return g_DefaultDownloadLimit.load();
}

void* DownloadHandler::operator new(size_t size)
{
    return LabeledNew(size, kMemWebRequest, 16, __FILE__, __LINE__);
}

void DownloadHandler::operator delete(void* memory)
{
    LabeledDelete(memory, kMemWebRequest);
}

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

size_t DownloadHandlerBuffer::ReceiveData(const void* bytes, size_t length)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Failure.empty())
        return 0;
    const uint64_t needed = uint64_t(m_Data.size()) + length;
    if (needed > m_MaxBytes)
    {
        FailLocked("brought", needed);
        return 0;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    if (needed > m_Data.capacity())
    {
        // Half again what is held, never past the limit: memory follows what arrived.
        const uint64_t grown = std::min<uint64_t>(m_MaxBytes, uint64_t(m_Data.capacity()) + m_Data.capacity() / 2);
        m_Data.reserve(static_cast<size_t>(std::max(needed, grown)));
    }
    m_Data.insert(m_Data.end(), begin, begin + length);
    m_TotalBytes.fetch_add(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Announced = length;
    if (length > m_MaxBytes)
    {
        FailLocked("announced", length);
        return;
    }
    // Reserve what was announced, but never far ahead of what has arrived: the rest is
    // reserved as the bytes come.
    uint64_t ahead = std::min<uint64_t>(length, m_Data.size() + kDownloadReserveAheadLimit);
    if (ahead > m_Data.capacity())
        m_Data.reserve(static_cast<size_t>(ahead));
}

void DownloadHandlerBuffer::FailLocked(const char* what, uint64_t length)
{
    if (m_Failure.empty())
        m_Failure = "The download " + std::string(what) + " " + std::to_string(length) +
                    " bytes, more than its limit of " + std::to_string(m_MaxBytes) + " bytes";
}

void DownloadHandlerBuffer::SetMaxBytes(uint64_t limit)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_MaxBytes = limit;
}

uint64_t DownloadHandlerBuffer::GetMaxBytes()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_MaxBytes;
}

std::string DownloadHandlerBuffer::GetFailure()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Failure;
}

void DownloadHandlerBuffer::CompleteContent()
{
    m_Done = true;
}

const uint8_t* DownloadHandlerBuffer::GetData()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Data.data();
}

uint64_t DownloadHandlerBuffer::ExpectedLocked() const
{
    // 0: no length was announced, so none is known.
    return m_Announced == 0 ? 0 : std::max<uint64_t>(m_Announced, m_Data.size());
}

uint64_t DownloadHandlerBuffer::GetExpectedLength()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return ExpectedLocked();
}

uint64_t DownloadHandlerBuffer::GetDataLength()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Data.size();
}

float DownloadHandlerBuffer::GetProgress()
{
    if (m_Done.load())
        return 1.0f;
    std::lock_guard<std::mutex> guard(m_Lock);
    uint64_t expected = ExpectedLocked();
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(m_Data.size()) / static_cast<double>(expected)));
}

DownloadHandlerStream::DownloadHandlerStream(uint32_t capacity, ReceiveDataMethod receiveData,
                                             ContentLengthMethod contentLength, size_t chunkLimit)
    : m_ReceiveData(std::move(receiveData)), m_ContentLength(std::move(contentLength)), m_ChunkLimit(chunkLimit)
{
    uint32_t size = 1;
    while (size < capacity && size < (1u << 30))
        size <<= 1;
    m_Ring.resize(size);
    if (chunkLimit > 0)
        m_Chunk.resize(chunkLimit);
}

size_t DownloadHandlerStream::ReceiveData(const void* bytes, size_t length)
{
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    const uint32_t capacity = static_cast<uint32_t>(m_Ring.size());
    size_t written = 0;
    while (written < length)
    {
        if (m_Aborted.load())
            return written;
        uint32_t write = m_WriteIndex.load(std::memory_order_relaxed);
        uint32_t room = capacity - (write - m_ReadIndex.load(std::memory_order_acquire));
        if (room == 0)
        {
            std::unique_lock<std::mutex> guard(m_RoomLock);
            m_Room.wait(guard, [&] {
                return m_Aborted.load() != 0 ||
                       capacity - (m_WriteIndex.load() - m_ReadIndex.load(std::memory_order_acquire)) != 0;
            });
            continue;
        }
        uint32_t at = write & (capacity - 1);
        size_t piece = std::min<size_t>({length - written, room, capacity - at});
        std::memcpy(m_Ring.data() + at, source + written, piece);
        m_WriteIndex.store(write + static_cast<uint32_t>(piece), std::memory_order_release);
        written += piece;
    }
    return written;
}

void DownloadHandlerStream::ReceiveContentLength(uint64_t length)
{
    m_PendingContentLength.store(static_cast<int32_t>(std::min<uint64_t>(length, INT32_MAX)));
}

void DownloadHandlerStream::CompleteContent()
{
    m_FinishedWriting = true;
    m_Done = true;
    int32_t expected = 0;
    m_Completed.compare_exchange_strong(expected, 1);
}

void DownloadHandlerStream::Abort()
{
    m_Aborted.store(1);
    std::lock_guard<std::mutex> guard(m_RoomLock);
    m_Room.notify_all();
}

bool DownloadHandlerStream::Deliver()
{
    if (m_Aborted.load())
        return true;
    int32_t pending = m_PendingContentLength.exchange(0);
    if (pending != 0 && m_ContentLength && !m_ContentLength(static_cast<uint32_t>(pending)))
    {
        Abort();
        return true;
    }
    // Completion is read before the write index: every byte written before it is delivered
    // now, ahead of leaving the list.
    const bool completed = m_Completed.load(std::memory_order_acquire) == 1;
    if (!HasScriptReceiver())
    {
        if (completed)
            m_Completed.store(0);
        return completed;
    }
    const uint32_t capacity = static_cast<uint32_t>(m_Ring.size());
    uint32_t available = m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load();
    while (available != 0)
    {
        uint32_t read = m_ReadIndex.load();
        size_t chunk = available;
        if (m_ChunkLimit > 0)
            chunk = std::min(chunk, m_ChunkLimit);
        chunk = std::min<size_t>(
            {chunk, capacity - (read & (capacity - 1)), m_WriteIndex.load(std::memory_order_acquire) - read});
        std::vector<uint8_t> fresh;
        uint8_t* target = nullptr;
        if (m_ChunkLimit > 0)
            target = m_Chunk.data();
        else
        {
            fresh.resize(chunk);
            target = fresh.data();
        }
        std::memcpy(target, m_Ring.data() + (read & (capacity - 1)), chunk);
        m_ReadIndex.fetch_add(static_cast<uint32_t>(chunk), std::memory_order_release);
        if (!m_FinishedWriting.load())
        {
            std::lock_guard<std::mutex> guard(m_RoomLock);
            m_Room.notify_all();
        }
        m_TotalBytes.fetch_add(chunk);
        if (!m_ReceiveData(target, chunk))
        {
            Abort();
            return true;
        }
        available -= static_cast<uint32_t>(chunk);
    }
    if (completed)
    {
        m_Completed.store(0);
        return true;
    }
    return false;
}

void* UploadHandler::operator new(size_t size)
{
    return LabeledNew(size, kMemWebRequest, 16, __FILE__, __LINE__);
}

void UploadHandler::operator delete(void* memory)
{
    LabeledDelete(memory, kMemWebRequest);
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length)
{
    if (data != nullptr && length != 0)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(data);
        m_Data.assign(begin, begin + length);
        m_Length = length;
    }
}

uint32_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t elementCount)
{
    if (m_Data.empty() || m_Length == 0)
        return kUploadReadFailed;
    if (m_Position >= m_Length)
        return 0;
    uint64_t wanted = static_cast<uint64_t>(elementSize) * elementCount;
    uint64_t count = std::min<uint64_t>(wanted, m_Length - m_Position);
    std::memcpy(destination, m_Data.data() + m_Position, static_cast<size_t>(count));
    m_Position += count;
    return static_cast<uint32_t>(count);
}

float UploadHandlerRaw::GetProgress()
{
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(m_Position) / static_cast<double>(m_Length));
}

bool StatusHelper::IsFinalResponse() const
{
    int64_t code = GetStatusCode();
    if (IsRedirectCode(code))
        return false;
    return code != 100 && code != 101;
}

bool StatusHelper::IsRedirect() const
{
    return IsRedirectCode(GetStatusCode());
}

HeaderMap StatusHelper::GetResponseHeaders() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_ResponseHeaders;
}

void StatusHelper::ParseResponseHeaders(const char* text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    ParseHeaders(m_ResponseHeaders, text != nullptr ? text : "");
}
