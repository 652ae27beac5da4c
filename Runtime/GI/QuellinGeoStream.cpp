#include "Runtime/GI/QuellinGeoStream.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

namespace
{
// size x count in bytes; false when it does not fit 64 bits.
bool TransferLength(size_t itemSize, size_t itemCount, uint64_t& outLength)
{
    return !__builtin_mul_overflow(static_cast<uint64_t>(itemSize), static_cast<uint64_t>(itemCount), &outLength);
}
} // namespace

size_t QuellinGeoStream::Read(void* data, size_t itemSize, size_t itemCount)
{
    uint64_t length = 0;
    if (!TransferLength(itemSize, itemCount, length) || m_Position + length < m_Position)
    {
        m_Ok = 0;
        return 0;
    }
    if (length == 0)
        return 0;
    const uint64_t end = m_Position + length;
    auto inWindow = [&] { return m_Position >= m_BufferStart && end <= m_BufferStart + m_BufferLength; };
    if (!inWindow())
    {
        const uint64_t aligned = m_Position & ~(kBufferSize - 1);
        if (aligned + kBufferSize >= end)
        {
            uint64_t got = 0;
            if (!m_File.ReadAt(aligned, kBufferSize, m_Buffer, &got))
            {
                m_BufferLength = 0;
                m_Ok = 0;
                return 0;
            }
            m_BufferStart = aligned;
            m_BufferLength = got;
        }
    }
    if (!inWindow())
    {
        // Crosses or exceeds the window, or the file ended early: straight from the file.
        uint64_t got = 0;
        if (!m_File.ReadAt(m_Position, length, data, &got) || got < length)
        {
            m_Ok = 0;
            return static_cast<size_t>(got / itemSize);
        }
    }
    else
        std::memcpy(data, m_Buffer + (m_Position - m_BufferStart), static_cast<size_t>(length));
    m_Position = end;
    return itemCount;
}

bool QuellinGeoStream::Flush()
{
    if (m_BufferLength > 0)
    {
        uint64_t written = 0;
        const bool ok = m_File.WriteAt(m_BufferStart, m_BufferLength, m_Buffer, &written) && written == m_BufferLength;
        if (!ok)
            return false;
        m_BufferLength = 0;
    }
    return true;
}

size_t QuellinGeoStream::Write(const void* data, size_t itemSize, size_t itemCount)
{
    uint64_t length = 0;
    if (!TransferLength(itemSize, itemCount, length) || m_Position + length < m_Position)
    {
        m_Ok = 0;
        return 0;
    }
    const uint64_t end = m_Position + length;
    if (m_Position < m_BufferStart || m_BufferStart + kBufferSize < end || m_BufferStart + m_BufferLength < m_Position)
    {
        if (!Flush())
        {
            m_BufferLength = 0;
            m_Ok = 0;
            return 0;
        }
        m_BufferStart = m_Position;
    }
    if (m_BufferStart + kBufferSize >= end)
    {
        std::memcpy(m_Buffer + (m_Position - m_BufferStart), data, static_cast<size_t>(length));
        if (end - m_BufferStart > m_BufferLength)
            m_BufferLength = end - m_BufferStart;
        m_Position = end;
        return itemCount;
    }
    uint64_t written = 0;
    if (m_File.WriteAt(m_Position, length, data, &written) && written == length)
    {
        m_Position = end;
        return itemCount;
    }
    m_Ok = 0;
    return 0;
}

bool QuellinGeoStream::SetPosition(int64_t position)
{
    m_Position = position < 0 ? 0 : static_cast<uint64_t>(position);
    return true;
}
