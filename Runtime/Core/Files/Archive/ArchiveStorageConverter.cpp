#include "Runtime/Core/Files/Archive/ArchiveStorageConverter.h"

#include <algorithm>
#include <new>
#include <thread>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
const uint64_t kCopyPiece = 65536;
const uint64_t kSignatureBytes = 13;

template<class T>
void DeleteOnFile(T*& object)
{
    if (!object)
        return;
    object->~T();
    LabeledDelete(object, kMemFile);
    object = nullptr;
}

bool SameCompression(int blockType, int wanted)
{
    if (wanted == 2)
        return blockType == 2 || blockType == 3;
    return blockType == wanted;
}
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useWorker)
    : m_Listener(listener), m_Buffer(kMemFile), m_UseWorker(useWorker)
{
    m_Ring = NewMemoryFileData<RingBufferMemoryFileData>(kMemFile, kMemFile);
    m_Ring->SetUnlimitedBlocks(true);
    m_Ring->SetBlocking(useWorker);
    m_Input = NewMemoryFile(kMemFile, m_Ring, FileOpenMode::Read);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    StopWorker();
    DeleteOnFile(m_CopyOutput);
    DeleteOnFile(m_Writer);
    if (m_Reader)
    {
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
    DeleteOnFile(m_Input);
    if (m_Ring)
        m_Ring->Release(kMemFile);
}

void ArchiveStorageConverter::StopWorker()
{
    if (m_Ring)
    {
        m_Ring->EndWriting();
        m_Ring->SetBlocking(false);
    }
    m_Worker.WaitForExit(true);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Feeding and the worker
// ---------------------------------------------------------------------------------------

int ArchiveStorageConverter::FeedData(const void* data, uint64_t size)
{
    if (m_Failed.load() || m_WorkerFinished.load())
        return -1;
    if (size > 0)
    {
        const uint64_t written = m_Ring->Write(m_Fed, size, data);
        if (written < size)
        {
            m_Failed.store(true);
            return -1;
        }
        m_Fed += size;
    }
    if (!m_UseWorker)
    {
        const int result = Step();
        if (result < 0)
            m_Failed.store(true);
        return result;
    }
    if (m_WorkerFinished.load())
        return -1;
    if (!m_WorkerStarted)
    {
        m_WorkerStarted = true;
        m_Worker.Run(&ArchiveStorageConverter::WorkerMain, this);
    }
    return 0;
}

void ArchiveStorageConverter::WaitForBytes(uint64_t bytes)
{
    if (bytes == 0)
        return;
    uint8_t byte = 0;
    m_Ring->Read(bytes - 1, 1, &byte);
}

void* ArchiveStorageConverter::WorkerMain(void* self)
{
    ArchiveStorageConverter& converter = *static_cast<ArchiveStorageConverter*>(self);
    while (!converter.m_Worker.IsQuitSignaled())
    {
        const int result = converter.Step();
        if (result < 0)
        {
            converter.m_WorkerFinished.store(true);
            // A producer waiting for free blocks must return.
            converter.m_Ring->ReleaseBefore(converter.m_Ring->GetSize());
            break;
        }
        if (result == 0)
            break; // complete: Finish's own step returns at once
        if (!converter.m_HeaderParsed.load())
            converter.WaitForBytes(std::max(converter.m_Need, kSignatureBytes));
        else
            std::this_thread::yield(); // writing has ended; Finish is about to join
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Parsing and converting
// ---------------------------------------------------------------------------------------

int ArchiveStorageConverter::ParseHeader()
{
    if (m_Need == 0)
    {
        if (m_Input->Size() >= kSignatureBytes)
        {
            m_Input->Seek(0, SeekOrigin::Begin);
            FileAccessor file;
            if (!file.Open(FileEntry(kMemTempAlloc, m_Input, false), FileOpenMode::Read))
                return -1;
            ArchiveStorageHeader header;
            int status = ReadArchiveSignature(file, header);
            if (status == 0)
            {
                if (header.IsArchiveForm())
                {
                    status = -1;
                }
                else if (header.IsCurrentForm())
                {
                    status = ReadArchiveHeader(file, header);
                }
                else
                {
                    ArchiveStorageBlocks blocks;
                    status = ReadOlderArchiveHeader(file, header, blocks);
                }
            }
            file.Close();
            if (status != 0)
                return status;
            m_Need = ArchiveStorageHeader::GetDirectoryEnd(header);
            if (m_Need == UINT64_MAX)
                m_Need = 0;
        }
        if (m_Need == 0)
            return 1;
    }
    if (m_Input->Size() < m_Need)
        return 1;

    m_Input->Seek(0, SeekOrigin::Begin);
    ArchiveStorageReader* reader = NewArchiveStorageReader();
    const int status = reader->ReadHeader(FileEntry(kMemFile, m_Input, false), 0);
    if (status != 0)
    {
        reader->Release(kMemFile);
        return status;
    }
    m_Reader = reader;
    m_Released.store(m_Input->Position());
    m_Pos.store(0);
    const dynamic_array<uint64_t>& starts = reader->GetUncompressedStarts();
    m_Total.store(starts.empty() ? 0 : starts.back());
    m_HeaderParsed.store(true);
    return 0;
}

int ArchiveStorageConverter::Step()
{
    if (!m_HeaderParsed.load())
    {
        const int status = ParseHeader();
        if (status != 0)
            return status;
        if (m_Listener && !m_Listener->OnHeaderRead(*this, *m_Reader))
            return -1;
    }
    auto notifyDirectory = [this]() {
        if (m_DirectoryNotified || !m_Reader->IsDirectoryKnown())
            return true;
        m_DirectoryNotified = true;
        return !m_Listener || m_Listener->OnDirectoryRead(*this, *m_Reader);
    };
    if (!notifyDirectory())
        return -1;

    if (m_CopyOutput)
    {
        m_Buffer.resize_uninitialized(kCopyPiece);
        while (m_Pos.load() < m_Total.load())
        {
            const uint64_t pos = m_Pos.load();
            const uint64_t want = std::min(m_Total.load() - pos, kCopyPiece);
            uint64_t got = 0;
            if (!m_Input->ReadAt(pos, want, m_Buffer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            uint64_t written = 0;
            if (!m_CopyOutput->Write(got, m_Buffer.data(), &written) || written != got)
                return -1;
            m_Pos.store(pos + got);
            m_Released.store(pos + got);
            m_Ring->ReleaseBefore(pos + got);
        }
        return 0;
    }
    if (m_Writer)
    {
        m_Buffer.resize_uninitialized(m_ChunkSize);
        while (m_Pos.load() < m_Total.load())
        {
            const uint64_t pos = m_Pos.load();
            const uint64_t want = std::min<uint64_t>(m_Total.load() - pos, m_ChunkSize);
            uint64_t got = 0;
            if (!m_Reader->Read(pos, want, m_Buffer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->Write(m_Buffer.data(), got))
                return -1;
            m_Pos.store(pos + got);
            const uint64_t released = ReleasablePosition(pos + got);
            m_Released.store(released);
            m_Ring->ReleaseBefore(released);
            // An older-form source reveals its directory in its first decoded bytes.
            if (!notifyDirectory())
                return -1;
        }
        return 0;
    }
    return -1;
}

uint64_t ArchiveStorageConverter::ReleasablePosition(uint64_t pos) const
{
    // The reader's last raw read may have stopped inside a chunked block that is still
    // incomplete; it reads that block again from its start, so the bytes from there on must
    // stay. A streamed block keeps what it has read, so its read position is enough.
    const uint64_t position = m_Input->Position();
    const ArchiveStorageBlocks& blocks = m_Reader->GetBlocks();
    const dynamic_array<uint64_t>& starts = m_Reader->GetUncompressedStarts();
    uint64_t raw = ArchiveStorageHeader::GetDataOffset(m_Reader->GetHeader());
    for (size_t block = 0; block < blocks.size(); ++block)
    {
        if (pos < starts[block + 1])
            return blocks[block].IsStreamed() ? position : std::min(position, raw);
        raw += blocks[block].compressedSize;
    }
    return position;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, int compressionType, uint32_t chunkSize)
{
    if (m_CopyOutput || m_Writer || !m_Reader)
        return false;
    bool recompress = false;
    for (const ArchiveStorageBlock& block : m_Reader->GetBlocks())
        if ((block.CompressionType() != 0 && block.IsStreamed()) ||
            !SameCompression(block.CompressionType(), compressionType))
            recompress = true;

    if (recompress)
    {
        if (chunkSize == 0)
            return false;
        m_ChunkSize = chunkSize;
        void* memory =
            LabeledNew(sizeof(ArchiveStorageWriter), kMemFile, alignof(ArchiveStorageWriter), __FILE__, __LINE__);
        m_Writer = new (memory) ArchiveStorageWriter();
        const bool ok = m_Writer->Open(path, false) &&
                        (compressionType == 0 ? m_Writer->BeginBlock(true, 0, 1, UINT32_MAX)
                                              : m_Writer->BeginBlock(false, compressionType, 1, chunkSize));
        if (!ok)
        {
            DeleteOnFile(m_Writer);
            return false;
        }
        if (m_UseWorker)
        {
            // Bounds what a download holds in memory: the producer waits for free blocks.
            const uint64_t working = std::max<uint64_t>(3ull * m_Reader->GetWorkingSizeEstimate(), chunkSize) * 2;
            const uint64_t blocks = working / RingBufferMemoryFileData::kBlockSize + 2;
            m_Ring->SetUnlimitedBlocks(false);
            m_Ring->RaiseBlockLimit(static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX)));
        }
        return true;
    }

    void* memory = LabeledNew(sizeof(FileAccessor), kMemFile, alignof(FileAccessor), __FILE__, __LINE__);
    m_CopyOutput = new (memory) FileAccessor();
    if (!m_CopyOutput->Open(path, FileOpenMode::Write))
    {
        DeleteOnFile(m_CopyOutput);
        LogErrorMessage(FormatString("Unable to open archive file for writing: '%s'", path ? path : "").c_str());
        return false;
    }
    m_Total.store(m_Reader->GetHeader().size);
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* outCrc)
{
    if (outCrc)
        *outCrc = 0;
    StopWorker();
    if (m_Failed.load() || m_WorkerFinished.load())
        return false;
    if (Step() != 0)
    {
        m_Failed.store(true);
        return false;
    }
    if (m_CopyOutput)
    {
        const bool closed = m_CopyOutput->Close();
        DeleteOnFile(m_CopyOutput);
        if (!closed)
        {
            LogErrorMessage("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (!m_Writer)
        return true;
    if (!m_Reader->IsDirectoryKnown())
        return false;
    for (const ArchiveStorageNode& node : m_Reader->GetNodes())
        m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size);
    return m_Writer->Finish(outCrc);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Queries
// ---------------------------------------------------------------------------------------

const ArchiveStorageNodes* ArchiveStorageConverter::GetNodes() const
{
    return m_Reader && m_Reader->IsDirectoryKnown() ? &m_Reader->GetNodes() : nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderParsed.load() ? m_Reader->GetHeader().size : 0;
}

uint64_t ArchiveStorageConverter::GetConvertedSizeEstimate() const
{
    if (!m_HeaderParsed.load())
        return 0;
    uint64_t estimate = m_Total.load() + ArchiveStorageHeader::GetHeaderSize(m_Reader->GetHeader()) + 16 + 4 +
                        10 * uint64_t(m_Reader->GetBlocks().size()) + 4;
    if (m_Reader->IsDirectoryKnown())
        for (const ArchiveStorageNode& node : m_Reader->GetNodes())
            estimate += 21 + node.path.size();
    return estimate;
}

float ArchiveStorageConverter::GetProgress() const
{
    const uint64_t total = m_Total.load();
    if (!m_HeaderParsed.load() || total == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_Pos.load()) / static_cast<double>(total));
}

void ArchiveStorageConverter::SetThreadPriority(int32_t priority)
{
    m_Worker.SetPriority(priority);
}
