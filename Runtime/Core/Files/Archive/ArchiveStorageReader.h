#pragma once
// ArchiveStorageReader: opens one archive in any of the four forms and reads its
// uncompressed data stream at any position, from any thread. Compressed blocks are decoded
// once into a small cache of entries shared by the readers of a block; streamed blocks are
// decoded front to back in windows of 64 KiB, one reader per entry at a time.
//
//     ArchiveStorageReader* reader = NewArchiveStorageReader();
//     if (reader->ReadHeader("Data/data.quellin3d") != 0) { reader->Release(kMemFile); ... }
//     reader->Close();                          // ReadHeader leaves the file open
//     ...
//     reader->Open();                           // per user, from any thread
//     uint64_t got = 0;
//     reader->Read(node.offset, node.size, buffer, &got);
//     reader->Close();
//     reader->Release(kMemFile);
//
// Statuses of ReadHeader: 0 success, 1 incomplete (the file ends too early), -1 invalid.
// Counts, offsets and sizes from the file are bounded before anything is allocated for them:
// a node outside the data stream, a block bigger than its encoder can make of its stored
// bytes, or sums that would wrap make the archive invalid or the read fail.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class IDecompressor;
class MemoryFile;

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    // One decoded block, or one window of a streamed block.
    struct CachedBlock
    {
        uint32_t blockIndex = UINT32_MAX;
        uint32_t windowOffset = UINT32_MAX;
        dynamic_array<uint8_t> window = dynamic_array<uint8_t>(kMemFile);
        std::atomic<int> refCount{0};
        std::atomic<int> busy{0};
        int lastUse = 0;
        void* streamState = nullptr;
        int streamType = 0;
        dynamic_array<uint8_t> input = dynamic_array<uint8_t>(kMemFile);
        uint32_t inputPos = 0;
        uint32_t inputConsumed = 0;
    };

    ArchiveStorageReader();

    int ReadHeader(const FileEntry& entry, uint64_t archiveOffset = 0);
    int ReadHeader(const char* path, uint64_t archiveOffset = 0);
    // Counts one open request; the first opens the file. False (and logged) when it does not
    // open; the request still counts, and Close undoes it.
    bool Open();
    // The last request closes the file and empties the cache.
    void Close();
    // Up to size bytes of the data stream from position on; fewer is not an error. False for
    // a position at or past the stream's end, a file read error or a block that cannot be
    // decoded.
    bool Read(uint64_t position, uint64_t size, void* destination, uint64_t* outBytesRead);
    bool HasStreamedCompressedBlocks() const;

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveStorageBlocks& GetBlocks() const { return m_Blocks; }
    const ArchiveStorageNodes& GetNodes() const { return m_Nodes; }
    bool IsDirectoryKnown() const { return m_DirectoryKnown; }
    const dynamic_array<uint64_t>& GetUncompressedStarts() const { return m_UncompressedStarts; }
    uint32_t GetWorkingSizeEstimate() const { return m_WorkingSizeEstimate; }
    const EngineString& GetMountName() const { return m_MountName; }
    void SetMountName(const char* name) { m_MountName = name ? name : ""; }
    const FileEntry& GetEntry() const { return m_Entry; }
    bool IsOpen();
    // For tests: how often each block has been decoded (whole or from its start).
    int GetDecodeCount(uint32_t block);
    size_t GetCacheSizeForTesting();
    // For tests: runs between FindCached's lookup of an entry and its wait for the entry.
    void SetLookupHookForTesting(void (*hook)(ArchiveStorageReader&, CachedBlock&)) { m_LookupHook = hook; }
    // For tests: runs inside a whole-block decode, before the decoded bytes are checked.
    void SetDecodeHookForTesting(bool (*hook)(ArchiveStorageReader&, uint32_t block)) { m_DecodeHook = hook; }

protected:
    ~ArchiveStorageReader() override;

private:
    int ParseCurrentForm(uint64_t archiveOffset);
    int ValidateLayout();
    bool ReadFromBlock(uint32_t block, uint32_t offset, uint32_t size, uint8_t* destination, uint32_t& outGot);
    bool ReadRaw(uint64_t position, uint64_t size, void* destination, uint64_t& outGot);
    CachedBlock* FindCached(uint32_t block, uint32_t offset);
    CachedBlock* AcquireEntry(uint32_t block, int& outStatus);
    void AssignBlock(CachedBlock& entry, uint32_t block);
    int DecodeWholeBlock(CachedBlock& entry);
    int DecodeNextWindow(CachedBlock& entry);
    IDecompressor* GetDecompressor(int type);
    void FreeCache();
    void FreeEntry(CachedBlock* entry);
    void DiscoverDirectory(uint64_t position, const uint8_t* bytes, uint64_t size);

    ArchiveStorageHeader m_Header;
    uint8_t m_Reserved[16];
    ArchiveStorageBlocks m_Blocks;
    ArchiveStorageNodes m_Nodes;
    dynamic_array<uint64_t> m_UncompressedStarts = dynamic_array<uint64_t>(kMemFile);
    dynamic_array<uint64_t> m_CompressedStarts = dynamic_array<uint64_t>(kMemFile);
    uint32_t m_WorkingSizeEstimate = 0;
    MemoryFile* m_DirectoryBuffer = nullptr;
    bool m_DirectoryKnown = false;
    FileEntry m_Entry;
    FileAccessor m_Accessor;
    uint64_t m_DataStart = 0;
    uint64_t m_FileSize = 0; // when the header was read: bounds what a block may claim
    int m_OpenCount = 0;
    bool m_FileOpen = false;
    Mutex m_FileMutex;
    EngineString m_MountName;
    bool m_SkipLzmaSize = false;
    dynamic_array<CachedBlock*> m_Cache = dynamic_array<CachedBlock*>(kMemFile);
    Mutex m_CacheMutex;
    int m_NextUseId = 0;
    IDecompressor* m_Decompressors[5] = {};
    Mutex m_DecompressorMutex;
    dynamic_array<int> m_DecodeCounts = dynamic_array<int>(kMemFile);
    void (*m_LookupHook)(ArchiveStorageReader&, CachedBlock&) = nullptr;
    bool (*m_DecodeHook)(ArchiveStorageReader&, uint32_t) = nullptr;
};

// A reader on the File label with one reference.
ArchiveStorageReader* NewArchiveStorageReader();
