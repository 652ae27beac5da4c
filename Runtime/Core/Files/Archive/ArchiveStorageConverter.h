#pragma once
// ArchiveStorageConverter: turns an archive that arrives piece by piece (a bundle being
// downloaded) into an archive file while the bytes still arrive. The bytes are buffered in a
// ring; once header and directory parse, the listener opens the output: the source is then
// either copied unchanged or decoded and recompressed through an ArchiveStorageWriter.
//
//     ArchiveStorageConverter converter(&listener, true);   // true: convert on a worker
//     // listener.OnHeaderRead: converter.OpenOutput(path, 2, 131072)
//     for (each piece) if (converter.FeedData(piece, size) < 0) fail;
//     uint32_t crc;
//     if (!converter.Finish(&crc)) fail;                     // the source ended early, ...
//
// FeedData: 0 fine, 1 waiting for more bytes (synchronous mode only), -1 failed. A failure
// is final: later feeds answer -1 and Finish false. Only the forms "QuellinFS", "QuellinWeb"
// and "QuellinRaw" convert. Worker mode: the producer calls FeedData and Finish from one
// thread; the listener's callbacks run on the worker. The worker blocks on the ring while
// it waits for bytes and stops once the conversion is complete; every path joins it.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Threads/Thread.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    // Once the header and block information are parsed; false stops the conversion.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // Once the directory is known; false stops the conversion.
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;

protected:
    ~IArchiveStorageConverterListener() = default;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useWorker);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    int FeedData(const void* data, uint64_t size);
    // From OnHeaderRead: copy mode when the source's blocks already have the compression
    // type (2 and 3 count as equal) and none is streamed-compressed, else recompress.
    bool OpenOutput(const char* path, int compressionType, uint32_t chunkSize);
    // After the last FeedData. crc: 0 (copy mode, or the writer's directory-last CRC).
    bool Finish(uint32_t* outCrc);

    const ArchiveStorageNodes* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetConvertedSizeEstimate() const;
    float GetProgress() const;
    void SetThreadPriority(int32_t priority);
    bool IsCopyMode() const { return m_CopyOutput != nullptr; }
    bool IsRecompressing() const { return m_Writer != nullptr; }

private:
    static void* WorkerMain(void* self);
    int Step();
    int ParseHeader();
    void StopWorker();
    uint64_t ReleasablePosition(uint64_t pos) const;
    // Worker mode: blocks until the ring holds `bytes` bytes, writing ends or blocking stops.
    void WaitForBytes(uint64_t bytes);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring = nullptr;
    uint64_t m_Fed = 0;
    std::atomic<uint64_t> m_Released{0};
    MemoryFile* m_Input = nullptr;
    ArchiveStorageReader* m_Reader = nullptr;
    uint64_t m_Need = 0;
    std::atomic<uint64_t> m_Pos{0};
    std::atomic<uint64_t> m_Total{0};
    std::atomic<bool> m_HeaderParsed{false};
    bool m_DirectoryNotified = false;
    FileAccessor* m_CopyOutput = nullptr;
    ArchiveStorageWriter* m_Writer = nullptr;
    dynamic_array<uint8_t> m_Buffer;
    uint32_t m_ChunkSize = 0;
    Thread m_Worker;
    bool m_UseWorker;
    bool m_WorkerStarted = false;
    std::atomic<bool> m_WorkerFinished{false};
    std::atomic<bool> m_Failed{false};
};
