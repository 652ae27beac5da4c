#include "Runtime/Serialize/BlockCacheReader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace
{
// The block size of a source read in one piece: larger than any position, so every position
// falls in block 0 and no read ever reaches a block edge before the range end.
constexpr size_t kWholeDataBlockSize = size_t(1) << 62;

void ReportCorrupted(const CacheReaderBase* cache, const char* reason)
{
    std::string message = "The file '";
    message += cache ? cache->GetPathName() : "";
    message += "' is corrupted! Remove it and launch quellin again!\n[";
    message += reason;
    message += "]";
    LogErrorMessage(message);
}
}

const uint8_t BlockCacheReader::s_NoBytes[1] = {0};

bool BlockCacheReader::InitReadSlow(CacheReaderBase& cache, size_t position, size_t size)
{
    Unlock();
    m_Cache = &cache;
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfBounds = false;
    m_WholeData = nullptr;
    m_CacheSize = cache.HasFixedShape() ? cache.GetFixedCacheSize() : cache.GetCacheSize();
    m_FileLength = cache.HasFixedShape() ? cache.GetFixedFileLength() : cache.GetFileLength();
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = s_NoBytes;
    if (position % 8 != 0 || m_CacheSize == 0)
    {
        // The writer aligns on positions relative to an 8-aligned start; reading from anywhere else
        // would misplace every padding.
        ReportCorrupted(m_Cache, "Object data is not aligned!");
        m_OutOfBounds = true;
        return false;
    }
    if (const uint8_t* whole = m_FileLength > 0 && !cache.HasFixedShape() ? cache.GetContiguousData() : nullptr)
    {
        m_WholeData = whole;
        m_CacheSize = kWholeDataBlockSize;
    }
    LockBlock(position);
    return true;
}

void BlockCacheReader::LockBlockIndex(int32_t block)
{
    if (block == m_Block && m_Locked)
        return;
    if (m_WholeData != nullptr)
    {
        // Nothing to lock: the one block is the data up to the range end.
        m_Block = 0;
        m_Locked = true;
        m_BlockStart = m_WholeData;
        m_BlockEnd = m_WholeData + std::min(m_RangeEnd, m_FileLength);
        return;
    }
    Unlock();
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    m_Cache->LockHeldOrCacheBlock(block, &start, &end);
    m_Block = block;
    m_Locked = true;
    if (start == nullptr)
    {
        // An empty block (past the data): no bytes, position arithmetic still holds.
        m_BlockStart = m_BlockEnd = s_NoBytes;
        m_Cursor = s_NoBytes;
        return;
    }
    m_BlockStart = start;
    m_BlockEnd = end;
    // Clip to the range end, so that inline reads never run past it.
    const size_t blockBase = static_cast<size_t>(block) * m_CacheSize;
    if (m_RangeEnd < blockBase)
        m_BlockEnd = m_BlockStart;
    else if (static_cast<size_t>(m_BlockEnd - m_BlockStart) > m_RangeEnd - blockBase)
        m_BlockEnd = m_BlockStart + (m_RangeEnd - blockBase);
}

void BlockCacheReader::Unlock()
{
    if (m_Locked && m_WholeData == nullptr)
        m_Cache->UnlockHeldOrCacheBlock(m_Block);
    m_Locked = false;
}

void BlockCacheReader::LockBlock(size_t position)
{
    if (!CheckBounds(position, 0))
        return;
    LockBlockIndex(static_cast<int32_t>(position / m_CacheSize));
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(m_Block) * m_CacheSize);
}

bool BlockCacheReader::CheckBounds(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return false;
    const size_t fileLength = m_FileLength;
    bool ok = true;
    // Sums are checked for wrap: a size near the top of the range is out of bounds, not small.
    const bool wraps = position + size < position;
    if (wraps || position + size > fileLength)
    {
        ReportCorrupted(m_Cache, "Position out of bounds!");
        ok = false;
    }
    if (wraps || position + size > m_RangeEnd)
    {
        ReportCorrupted(m_Cache, "Position out of bounds!");
        ok = false;
    }
    if (position < m_RangeStart)
    {
        ReportCorrupted(m_Cache, "Position out of bounds!");
        ok = false;
    }
    if (!ok)
        m_OutOfBounds = true;
    return ok;
}

void BlockCacheReader::ReadAcrossBlocks(void* destination, size_t n)
{
    const size_t position = GetPosition();
    uint8_t* out = static_cast<uint8_t*>(destination);
    // The common crossing: the rest of a whole, locked block, then the start of the next one.
    if (m_Locked && !m_OutOfBounds && m_Cursor >= m_BlockStart && m_Cursor <= m_BlockEnd &&
        static_cast<size_t>(m_BlockEnd - m_BlockStart) == m_CacheSize && position >= m_RangeStart &&
        position + n <= m_RangeEnd && position + n <= m_FileLength && n <= m_CacheSize)
    {
        const size_t first = static_cast<size_t>(m_BlockEnd - m_Cursor);
        if (first >= n)
        {
            CopyBytesShort(out, m_Cursor, n);
            m_Cursor += n;
            if (m_Cursor == m_BlockEnd)
            {
                LockBlockIndex(m_Block + 1);
                m_Cursor = m_BlockStart;
            }
            return;
        }
        CopyBytesShort(out, m_Cursor, first);
        LockBlockIndex(m_Block + 1);
        const size_t rest = n - first;
        if (static_cast<size_t>(m_BlockEnd - m_BlockStart) >= rest)
        {
            CopyBytesShort(out + first, m_BlockStart, rest);
            m_Cursor = m_BlockStart + rest;
            return;
        }
        // The next block came back short: fall through to the checked path from the start.
    }
    if (m_Cache == nullptr || !CheckBounds(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    size_t done = 0;
    while (done < n)
    {
        const size_t at = position + done;
        LockBlockIndex(static_cast<int32_t>(at / m_CacheSize));
        m_Cursor = m_BlockStart + (at - static_cast<size_t>(m_Block) * m_CacheSize);
        const size_t available = m_Cursor <= m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0;
        if (available == 0)
        {
            // The cache gave fewer bytes than its length promised (a failed read): zeros, not garbage.
            ReportCorrupted(m_Cache, "Position out of bounds!");
            m_OutOfBounds = true;
            std::memset(out + done, 0, n - done);
            break;
        }
        const size_t part = std::min(available, n - done);
        CopyBytesShort(out + done, m_Cursor, part);
        m_Cursor += part;
        done += part;
    }
    // The cursor ends at position + n, in the block that holds it.
    const size_t endPosition = position + n;
    if (!m_OutOfBounds && endPosition - static_cast<size_t>(m_Block) * m_CacheSize >= m_CacheSize)
    {
        LockBlockIndex(static_cast<int32_t>(endPosition / m_CacheSize));
        m_Cursor = m_BlockStart + (endPosition - static_cast<size_t>(m_Block) * m_CacheSize);
    }
}

void BlockCacheReader::ReadLargeAcrossBlocks(void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    if (m_Cache == nullptr || !CheckBounds(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    // Up to the next block boundary.
    const size_t toBoundary = std::min(n, m_CacheSize - position % m_CacheSize);
    ReadAcrossBlocks(out, toBoundary);
    out += toBoundary;
    n -= toBoundary;
    position += toBoundary;
    // Whole blocks straight from the cache, without locking them.
    const size_t limit = std::min(m_FileLength, position + n);
    const size_t wholeBlocks = limit > position ? (limit - position) / m_CacheSize : 0;
    if (wholeBlocks > 0 && !m_OutOfBounds)
    {
        const size_t bytes = wholeBlocks * m_CacheSize;
        m_Cache->DirectRead(out, position, bytes);
        out += bytes;
        n -= bytes;
        position += bytes;
        LockBlockIndex(static_cast<int32_t>(position / m_CacheSize));
        m_Cursor = m_BlockStart + (position - static_cast<size_t>(m_Block) * m_CacheSize);
    }
    // The rest, at most one block at a time.
    while (n > 0)
    {
        const size_t part = std::min(n, m_CacheSize);
        ReadAcrossBlocks(out, part);
        out += part;
        n -= part;
    }
}

void BlockCacheReader::ReadAtSlow(void* destination, size_t position, size_t n)
{
    LockBlock(position);
    if (m_OutOfBounds)
    {
        std::memset(destination, 0, n);
        return;
    }
    if (n <= m_CacheSize)
        ReadBytes(destination, n);
    else
        ReadLarge(destination, n);
}

void BlockCacheReader::Skip(size_t n)
{
    m_Cursor += n;
    if (m_Cursor > m_BlockEnd || m_Cursor < m_BlockStart)
        LockBlock(GetPosition());
}

size_t BlockCacheReader::EndSlow()
{
    const size_t position = m_Block >= 0 ? GetPosition() : m_RangeStart;
    CheckBounds(position, 0);
    Unlock();
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = s_NoBytes;
    return position;
}
