#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"

// [SECTION] Opening and parsing
// [SECTION] Open and close
// [SECTION] Reading the data stream
// [SECTION] The block cache
// [SECTION] Decoding
// [SECTION] Directory of "QuellinWeb" archives

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
const uint32_t kWindowSize = 65536;
const uint32_t kInputPieceSize = 65536;
// No LZ4 block grows by more than 255 times; LZMA has no such bound, but a block that
// claims more than this of its stored bytes is taken for a corrupt record rather than
// allocated for (data that packs tighter is stored as a streamed block, decoded in windows).
const uint64_t kLz4MaxRatio = 255;
const uint64_t kLzmaMaxRatio = 2048;

void LogError(const char* format, const char* path)
{
    LogMessage(FormatString(format, path).c_str(), 0, "", __LINE__, kLogModeError, 0);
}

// The largest uncompressed size the stored bytes of a block of this type can give.
uint64_t MaxDecodedSize(int type, uint64_t compressed)
{
    if (type == 2 || type == 3)
        return compressed * kLz4MaxRatio + 64;
    if (type == 1)
        return compressed * kLzmaMaxRatio + kWindowSize;
    return compressed;
}
} // namespace

ArchiveStorageReader* NewArchiveStorageReader()
{
    void* memory =
        LabeledNew(sizeof(ArchiveStorageReader), kMemFile, alignof(ArchiveStorageReader), __FILE__, __LINE__);
    return new (memory) ArchiveStorageReader();
}

ArchiveStorageReader::ArchiveStorageReader()
{
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryBuffer)
    {
        m_DirectoryBuffer->~MemoryFile();
        LabeledDelete(m_DirectoryBuffer, kMemFile);
    }
    FreeCache();
    for (IDecompressor*& decoder : m_Decompressors)
    {
        DestroyDecompressor(decoder, kMemFile);
        decoder = nullptr;
    }
    if (m_FileOpen)
        m_Accessor.Close();
}

// ---------------------------------------------------------------------------------------
// [SECTION] Opening and parsing
// ---------------------------------------------------------------------------------------

int ArchiveStorageReader::ReadHeader(const char* path, uint64_t archiveOffset)
{
    return ReadHeader(FileEntry(path), archiveOffset);
}

int ArchiveStorageReader::ReadHeader(const FileEntry& entry, uint64_t archiveOffset)
{
    m_Entry = entry;
    if (!Open())
    {
        Close();
        return -1;
    }
    m_FileSize = m_Accessor.Size();
    int status = archiveOffset > INT64_MAX || !m_Accessor.Seek(static_cast<int64_t>(archiveOffset), SeekOrigin::Begin)
                     ? 1
                     : ReadArchiveSignature(m_Accessor, m_Header);
    if (status == 0)
    {
        if (m_Header.IsArchiveForm() || m_Header.IsRawForm())
        {
            status = ReadArchiveFormHeader(m_Accessor, m_Header, m_Blocks, m_Nodes);
            m_DirectoryKnown = status == 0;
        }
        else if (m_Header.IsWebForm())
        {
            status = ReadOlderArchiveHeader(m_Accessor, m_Header, m_Blocks);
            m_DirectoryKnown = false;
        }
        else
        {
            status = ParseCurrentForm(archiveOffset);
        }
    }
    if (status == 0)
    {
        const uint64_t dataOffset = ArchiveStorageHeader::GetDataOffset(m_Header);
        m_DataStart = archiveOffset + dataOffset;
        if (dataOffset > INT64_MAX - archiveOffset ||
            !m_Accessor.Seek(static_cast<int64_t>(m_DataStart), SeekOrigin::Begin))
            status = 1;
    }
    if (status == 0)
    {
        if (m_Header.IsWebForm() && !m_Blocks.empty() && m_Blocks[0].compressedSize > 8)
        {
            m_SkipLzmaSize = true;
            m_Blocks[0].compressedSize -= 8;
        }
        status = ValidateLayout();
    }
    if (status == -1)
        LogError("Unable to read header from archive file: %s", m_Entry.GetPath());
    if (status != 0)
        Close();
    return status;
}

int ArchiveStorageReader::ParseCurrentForm(uint64_t archiveOffset)
{
    int status = ReadArchiveHeader(m_Accessor, m_Header);
    if (status != 0)
        return status;
    const uint64_t infoOffset = ArchiveStorageHeader::GetBlocksInfoOffset(m_Header);
    if (infoOffset == UINT64_MAX || infoOffset > INT64_MAX - archiveOffset ||
        !m_Accessor.Seek(static_cast<int64_t>(archiveOffset + infoOffset), SeekOrigin::Begin))
        return 1;

    const uint32_t stored = m_Header.compressedBlocksInfoSize;
    const uint32_t plain = m_Header.uncompressedBlocksInfoSize;
    const int type = static_cast<int>(m_Header.flags & kArchiveCompressionMask);
    // The stored bytes must be in the file before anything is allocated for them.
    const uint64_t fileSize = m_Accessor.Size();
    const uint64_t here = archiveOffset + infoOffset;
    if (here > fileSize || stored > fileSize - here)
        return 1;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    packed.resize_uninitialized(stored);
    uint64_t got = 0;
    if (!m_Accessor.Read(stored, packed.data(), &got) || got != stored)
        return 1;

    dynamic_array<uint8_t> info(kMemTempAlloc);
    if (type == 0)
    {
        if (stored != plain)
            return 1;
        info.swap(packed);
    }
    else
    {
        if (type > 4 || plain > MaxDecodedSize(type, stored))
            return -1;
        IDecompressor* decoder = CreateDecompressor(type, kMemTempAlloc);
        if (!decoder)
            return -1;
        info.resize_uninitialized(plain);
        size_t inSize = stored;
        size_t outSize = plain;
        const bool decoded = decoder->Decompress(packed.data(), &inSize, info.data(), &outSize);
        DestroyDecompressor(decoder, kMemTempAlloc);
        if (!decoded || outSize != plain)
            return 1;
    }

    FileAccessor memory;
    if (!memory.Open(CreateMemoryFileEntry(kMemTempAlloc, FileOpenMode::Read, info.data(), info.size(), false),
                     FileOpenMode::Read))
        return 1;
    status = ReadBlocksInfo(memory, m_Reserved, m_Blocks, info.size());
    if (status == 0 && (m_Header.flags & kArchiveBlocksInfoAndDirectory))
    {
        const uint64_t used = memory.Position();
        status = ReadDirectory(memory, m_Header, m_Nodes, info.size() - used);
    }
    memory.Close();
    m_DirectoryKnown = status == 0;
    return status;
}

int ArchiveStorageReader::ValidateLayout()
{
    const size_t count = m_Blocks.size();
    m_UncompressedStarts.resize_initialized(count + 1, 0);
    m_CompressedStarts.resize_initialized(count + 1, 0);
    uint32_t largestStored = 0;
    float smallestRatio = FLT_MAX;
    for (size_t i = 0; i < count; ++i)
    {
        const ArchiveStorageBlock& block = m_Blocks[i];
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + block.uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + block.compressedSize;
        if (!block.IsStreamed())
            largestStored = std::max(largestStored, block.compressedSize);
        if (block.uncompressedSize)
            smallestRatio = std::min(smallestRatio, float(block.compressedSize) / float(block.uncompressedSize));
    }
    m_WorkingSizeEstimate = 0;
    if (count > 0)
    {
        const double estimate =
            smallestRatio > 0.0f ? double(std::max<uint32_t>(largestStored, 65536)) / double(smallestRatio) : 0.0;
        m_WorkingSizeEstimate = estimate >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(estimate);
    }
    m_DecodeCounts.resize_initialized(count, 0);

    // Every node lies inside the data stream.
    const uint64_t streamLength = m_UncompressedStarts[count];
    for (const ArchiveStorageNode& node : m_Nodes)
        if (node.offset > streamLength || node.size > streamLength - node.offset)
            return -1;
    return 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Open and close
// ---------------------------------------------------------------------------------------

bool ArchiveStorageReader::Open()
{
    MutexLockGuard guard(m_FileMutex);
    if (m_OpenCount++ > 0)
        return m_FileOpen;
    m_FileOpen = m_Accessor.Open(m_Entry, FileOpenMode::Read);
    if (!m_FileOpen)
        LogError("Unable to open archive file: %s", m_Entry.GetPath());
    return m_FileOpen;
}

void ArchiveStorageReader::Close()
{
    MutexLockGuard guard(m_FileMutex);
    if (m_OpenCount <= 0 || --m_OpenCount > 0)
        return;
    if (m_FileOpen)
        m_Accessor.Close();
    m_FileOpen = false;
    FreeCache();
}

bool ArchiveStorageReader::IsOpen()
{
    MutexLockGuard guard(m_FileMutex);
    return m_OpenCount > 0 && m_FileOpen;
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveStorageBlock& block : m_Blocks)
        if (block.CompressionType() != 0 && block.IsStreamed())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Reading the data stream
// ---------------------------------------------------------------------------------------

bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* destination, uint64_t* outBytesRead)
{
    if (outBytesRead)
        *outBytesRead = 0;
    const size_t count = m_Blocks.size();
    if (count == 0 || position >= m_UncompressedStarts[count])
        return false;
    const uint64_t* starts = m_UncompressedStarts.data();
    // The last block whose start is not above the position.
    size_t block = static_cast<size_t>(std::upper_bound(starts, starts + count, position) - starts) - 1;

    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    for (; block < count && copied < size; ++block)
    {
        const uint64_t offset = copied == 0 ? position - starts[block] : 0;
        const uint64_t blockSize = m_Blocks[block].uncompressedSize;
        if (offset >= blockSize)
            continue;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(size - copied, blockSize - offset));
        uint32_t got = 0;
        if (!ReadFromBlock(static_cast<uint32_t>(block), static_cast<uint32_t>(offset), want, out + copied, got))
            return false;
        copied += got;
        if (got < want)
            break;
    }
    if (copied > 0 && !m_DirectoryKnown)
        DiscoverDirectory(position, out, copied);
    if (outBytesRead)
        *outBytesRead = copied;
    return true;
}

bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t size, void* destination, uint64_t& outGot)
{
    outGot = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    MutexLockGuard guard(m_FileMutex);
    if (!m_FileOpen)
        return false;
    if (m_SkipLzmaSize)
    {
        // The 5 property bytes are read as they are; the 8 size bytes after them are not
        // part of the LZMA block.
        if (position <= 4)
        {
            const uint64_t head = std::min<uint64_t>(size, 5 - position);
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(m_DataStart + position, head, out, &got))
                return false;
            outGot += got;
            if (got < head)
                return true;
            position += head;
            size -= head;
            out += head;
        }
        position += 8;
    }
    if (size == 0)
        return true;
    uint64_t got = 0;
    if (!m_Accessor.ReadAt(m_DataStart + position, size, out, &got))
        return false;
    outGot += got;
    return true;
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t offset, uint32_t size, uint8_t* destination,
                                         uint32_t& outGot)
{
    outGot = 0;
    const ArchiveStorageBlock& record = m_Blocks[block];
    if (record.CompressionType() == 0)
    {
        // Stored bytes are never cached; they cannot reach past the block's stored size.
        if (offset >= record.compressedSize)
            return true;
        const uint64_t want = std::min<uint64_t>(size, record.compressedSize - offset);
        uint64_t got = 0;
        const bool ok = ReadRaw(m_CompressedStarts[block] + offset, want, destination, got);
        outGot = static_cast<uint32_t>(got);
        return ok;
    }

    int status = 0;
    CachedBlock* entry = FindCached(block, offset);
    if (!entry)
        entry = AcquireEntry(block, status);
    if (!entry)
        return status >= 0;

    uint32_t copied = 0;
    while (copied < size)
    {
        const uint64_t at = uint64_t(offset) + copied;
        const uint64_t windowEnd = uint64_t(entry->windowOffset) + entry->window.size();
        if (at >= entry->windowOffset && at < windowEnd)
        {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size - copied, windowEnd - at));
            std::memcpy(destination + copied, entry->window.data() + (at - entry->windowOffset), piece);
            copied += piece;
            continue;
        }
        if (!record.IsStreamed())
            break;
        status = DecodeNextWindow(*entry);
        if (status != 0 || entry->window.empty())
            break;
    }
    const bool streamed = record.IsStreamed();
    entry->refCount.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
    outGot = copied;
    return status >= 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] The block cache
// ---------------------------------------------------------------------------------------

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCached(uint32_t block, uint32_t offset)
{
    const bool streamed = m_Blocks[block].IsStreamed();
    MutexLockGuard guard(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->blockIndex != block)
            continue;
        if (!streamed)
        {
            // The reference is taken before the lock is dropped, so the entry cannot be
            // recycled for another block while this reader waits for its decoding.
            entry->refCount.fetch_add(1);
            m_CacheMutex.Unlock();
            if (m_LookupHook)
                m_LookupHook(*this, *entry);
            while (entry->busy.load() != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_CacheMutex.Lock();
            if (entry->blockIndex != block)
            {
                // Its decoding failed: never hand out what it holds.
                entry->refCount.fetch_sub(1);
                return nullptr;
            }
            entry->lastUse = m_NextUseId++;
            return entry;
        }
        int expected = 0;
        if (!entry->busy.compare_exchange_strong(expected, 1))
            continue;
        if (entry->blockIndex == block && entry->windowOffset <= offset &&
            uint64_t(offset) <= uint64_t(entry->windowOffset) + entry->window.size())
        {
            entry->refCount.fetch_add(1);
            entry->lastUse = m_NextUseId++;
            return entry;
        }
        entry->busy.store(0);
    }
    return nullptr;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireEntry(uint32_t block, int& outStatus)
{
    outStatus = 0;
    CachedBlock* entry = nullptr;
    {
        MutexLockGuard guard(m_CacheMutex);
        for (CachedBlock* candidate : m_Cache)
        {
            int expected = 0;
            if (!candidate->busy.compare_exchange_strong(expected, 1))
                continue;
            if (candidate->refCount.load() == 0 && (!entry || candidate->lastUse < entry->lastUse))
            {
                if (entry)
                    entry->busy.store(0);
                entry = candidate;
            }
            else
            {
                candidate->busy.store(0);
            }
        }
        if (!entry)
        {
            void* memory = LabeledNew(sizeof(CachedBlock), kMemFile, alignof(CachedBlock), __FILE__, __LINE__);
            entry = new (memory) CachedBlock();
            entry->busy.store(1);
            entry->lastUse = m_NextUseId++;
            m_Cache.push_back(entry);
        }
        AssignBlock(*entry, block);
        entry->refCount.store(1);
    }

    const bool streamed = m_Blocks[block].IsStreamed();
    const int result = streamed ? DecodeNextWindow(*entry) : DecodeWholeBlock(*entry);
    outStatus = result;
    if (result < 0 || (result == 1 && !streamed))
    {
        MutexLockGuard guard(m_CacheMutex);
        entry->blockIndex = UINT32_MAX;
        entry->windowOffset = UINT32_MAX;
        entry->window.clear();
        entry->refCount.fetch_sub(1);
        entry->busy.store(0);
        return nullptr;
    }
    if (!streamed)
        entry->busy.store(0);
    return entry;
}

void ArchiveStorageReader::AssignBlock(CachedBlock& entry, uint32_t block)
{
    const ArchiveStorageBlock& record = m_Blocks[block];
    const int type = record.CompressionType();
    if (entry.streamState && (!record.IsStreamed() || type != entry.streamType))
    {
        if (IDecompressor* previous = GetDecompressor(entry.streamType))
            previous->ReleaseStream(entry.streamState);
        entry.streamState = nullptr;
    }
    entry.blockIndex = block;
    entry.windowOffset = 0;
    entry.window.clear();
    if (record.IsStreamed() && type != 0)
    {
        if (IDecompressor* decoder = GetDecompressor(type))
        {
            if (!decoder->CreateStream(&entry.streamState))
                entry.streamState = nullptr;
            entry.streamType = type;
        }
    }
    entry.input.clear();
    entry.inputPos = 0;
    entry.inputConsumed = 0;
    entry.lastUse = m_NextUseId++;
    ++m_DecodeCounts[block];
}

void ArchiveStorageReader::FreeEntry(CachedBlock* entry)
{
    if (entry->streamState)
    {
        if (IDecompressor* decoder = GetDecompressor(entry->streamType))
            decoder->ReleaseStream(entry->streamState);
    }
    entry->~CachedBlock();
    LabeledDelete(entry, kMemFile);
}

void ArchiveStorageReader::FreeCache()
{
    MutexLockGuard guard(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
        FreeEntry(entry);
    m_Cache.clear();
}

int ArchiveStorageReader::GetDecodeCount(uint32_t block)
{
    MutexLockGuard guard(m_CacheMutex);
    return block < m_DecodeCounts.size() ? m_DecodeCounts[block] : 0;
}

size_t ArchiveStorageReader::GetCacheSizeForTesting()
{
    MutexLockGuard guard(m_CacheMutex);
    return m_Cache.size();
}

// ---------------------------------------------------------------------------------------
// [SECTION] Decoding
// ---------------------------------------------------------------------------------------

IDecompressor* ArchiveStorageReader::GetDecompressor(int type)
{
    if (type < 1 || type > 4)
        return nullptr;
    MutexLockGuard guard(m_DecompressorMutex);
    if (!m_Decompressors[type])
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

int ArchiveStorageReader::DecodeWholeBlock(CachedBlock& entry)
{
    const uint32_t block = entry.blockIndex;
    const ArchiveStorageBlock& record = m_Blocks[block];
    const int type = record.CompressionType();
    IDecompressor* decoder = type == 0 ? nullptr : GetDecompressor(type);
    if (type != 0 && !decoder)
        return -1;
    const uint32_t plain = record.uncompressedSize;
    const uint32_t stored = record.compressedSize;
    const bool copy = !decoder || stored == plain;
    if (!copy && plain > MaxDecodedSize(type, stored))
        return -1;
    // A block the file does not hold whole is short: nothing is allocated for it.
    const uint64_t storedEnd = m_DataStart + m_CompressedStarts[block] + stored + (m_SkipLzmaSize ? 8 : 0);
    if (storedEnd > m_FileSize)
    {
        // The source may still be growing (a download fed through a ring buffer): ask again.
        uint64_t size = 0;
        {
            MutexLockGuard guard(m_FileMutex);
            size = m_FileOpen ? m_Accessor.Size() : 0;
        }
        if (storedEnd > size)
            return 1;
    }

    entry.window.resize_uninitialized(plain);
    uint64_t got = 0;
    if (copy)
    {
        if (!ReadRaw(m_CompressedStarts[block], stored, entry.window.data(), got))
            return -2;
        if (got < stored)
            return 1;
    }
    else
    {
        entry.input.resize_uninitialized(stored);
        if (!ReadRaw(m_CompressedStarts[block], stored, entry.input.data(), got))
            return -2;
        if (got < stored)
            return 1;
        size_t inSize = stored;
        size_t outSize = plain;
        if (!decoder->Decompress(entry.input.data(), &inSize, entry.window.data(), &outSize) || outSize != plain)
            return -1;
        entry.input.clear();
    }
    if (m_DecodeHook && !m_DecodeHook(*this, block))
        return -1;
    entry.windowOffset = 0;
    return 0;
}

int ArchiveStorageReader::DecodeNextWindow(CachedBlock& entry)
{
    const uint32_t block = entry.blockIndex;
    const ArchiveStorageBlock& record = m_Blocks[block];
    const int type = record.CompressionType();
    IDecompressor* decoder = type == 0 ? nullptr : GetDecompressor(type);
    if (type != 0 && (!decoder || !entry.streamState))
        return -1;
    const uint32_t plain = record.uncompressedSize;
    const uint32_t stored = record.compressedSize;

    entry.windowOffset += static_cast<uint32_t>(entry.window.size());
    const uint32_t wanted = std::min<uint32_t>(plain - entry.windowOffset, kWindowSize);
    entry.window.resize_uninitialized(wanted);
    if (wanted == 0)
        return 0;
    uint32_t produced = 0;
    while (produced < wanted)
    {
        if (entry.inputPos >= entry.input.size() && entry.inputConsumed < stored)
        {
            const uint32_t piece = std::min(stored - entry.inputConsumed, kInputPieceSize);
            entry.input.resize_uninitialized(piece);
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedStarts[block] + entry.inputConsumed, piece, entry.input.data(), got))
            {
                entry.window.resize_uninitialized(produced);
                return -2;
            }
            entry.input.resize_uninitialized(static_cast<size_t>(got));
            entry.inputPos = 0;
            entry.inputConsumed += static_cast<uint32_t>(got);
            if (got == 0)
            {
                // The file ends before the block does.
                entry.window.resize_uninitialized(produced);
                return 1;
            }
        }
        const uint32_t available = static_cast<uint32_t>(entry.input.size()) - entry.inputPos;
        const bool isLast = entry.inputConsumed == stored && entry.windowOffset + wanted == plain;
        if (available == 0 && (!decoder || !isLast))
        {
            entry.window.resize_uninitialized(produced);
            return 1;
        }
        if (!decoder)
        {
            const uint32_t piece = std::min(available, wanted - produced);
            std::memcpy(entry.window.data() + produced, entry.input.data() + entry.inputPos, piece);
            entry.inputPos += piece;
            produced += piece;
            continue;
        }
        size_t consumed = available;
        size_t made = wanted - produced;
        // The decoder's flush call gets no bytes, but a real pointer: the SDK copies from it.
        static const uint8_t kNoInput = 0;
        if (!decoder->DecompressStream(entry.streamState, available ? entry.input.data() + entry.inputPos : &kNoInput,
                                       &consumed, entry.window.data() + produced, &made, isLast))
        {
            entry.window.resize_uninitialized(produced);
            return -1;
        }
        if (consumed == 0 && made == 0)
        {
            entry.window.resize_uninitialized(produced);
            return 1;
        }
        entry.inputPos += static_cast<uint32_t>(consumed);
        produced += static_cast<uint32_t>(made);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Directory of "QuellinWeb" archives
// ---------------------------------------------------------------------------------------

void ArchiveStorageReader::DiscoverDirectory(uint64_t position, const uint8_t* bytes, uint64_t size)
{
    const uint64_t streamLength = m_UncompressedStarts[m_Blocks.size()];
    auto parse = [&](FileAccessor& from, uint64_t limit) {
        ArchiveStorageNodes nodes;
        if (ReadDirectory(from, m_Header, nodes, limit) != 0)
            return false;
        for (const ArchiveStorageNode& node : nodes)
            if (node.offset > streamLength || node.size > streamLength - node.offset)
                nodes.clear(); // nodes outside the stream: the list is not trusted
        m_Nodes.swap(nodes);
        m_DirectoryKnown = true;
        return true;
    };

    if (position == 0 && !m_DirectoryBuffer)
    {
        FileAccessor memory;
        const bool opened = memory.Open(
            CreateMemoryFileEntry(kMemTempAlloc, FileOpenMode::Read, const_cast<uint8_t*>(bytes), size, false),
            FileOpenMode::Read);
        const bool parsed = opened && parse(memory, size);
        memory.Close();
        if (parsed)
            return;
    }
    if (!m_DirectoryBuffer)
        m_DirectoryBuffer = NewMemoryFile(kMemFile, nullptr, FileOpenMode::ReadWrite);
    if (position < m_DirectoryBuffer->Size())
        return;
    uint64_t put = 0;
    m_DirectoryBuffer->WriteAt(position, size, bytes, &put);
    MemoryFileData* data = m_DirectoryBuffer->GetData();
    data->AddRef();
    bool parsed;
    {
        MemoryFile* view = NewMemoryFile(kMemTempAlloc, data, FileOpenMode::Read);
        FileAccessor reader;
        reader.Open(FileEntry(kMemTempAlloc, view, true), FileOpenMode::Read);
        parsed = parse(reader, view->Size());
        reader.Close();
    }
    data->Release(data->GetLabel());
    if (parsed)
    {
        m_DirectoryBuffer->~MemoryFile();
        LabeledDelete(m_DirectoryBuffer, kMemFile);
        m_DirectoryBuffer = nullptr;
    }
}
