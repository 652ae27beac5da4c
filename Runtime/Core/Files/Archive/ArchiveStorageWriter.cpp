#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
const uint32_t kCrcStart = 0xFFFFFFFFu;
const uint64_t kStreamOutputSize = 131072;
const uint64_t kCopyPieceSize = 32768;

} // namespace

ArchiveStorageWriter::ArchiveStorageWriter() : m_Buffer(kMemFile), m_OutBuffer(kMemFile)
{
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
    if (m_Opened)
        m_File.Close();
}

void ArchiveStorageWriter::ReleaseCompressor()
{
    if (m_Compressor && m_StreamState)
        m_Compressor->ReleaseStream(m_StreamState);
    m_StreamState = nullptr;
    DestroyCompressor(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

void ArchiveStorageWriter::Error(const char* format, const char* argument)
{
    const std::string text = FormatString(format, argument ? argument : m_Path.c_str());
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, 0);
}

bool ArchiveStorageWriter::WriteOut(const void* data, uint64_t size)
{
    uint64_t put = 0;
    return size == 0 || (m_File.Write(size, data, &put) && put == size);
}

// ---------------------------------------------------------------------------------------
// Open and blocks
// ---------------------------------------------------------------------------------------

bool ArchiveStorageWriter::Open(const char* path, bool directoryFirst)
{
    m_Path = path ? path : "";
    m_NodeNames.clear();
    m_Blocks.clear();
    m_Nodes.clear();
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
    m_CompressedTotal = 0;
    m_UncompressedTotal = 0;
    m_Header.flags =
        directoryFirst ? (m_Header.flags & ~kArchiveBlocksInfoAtTheEnd) : (m_Header.flags | kArchiveBlocksInfoAtTheEnd);
    m_Crc = directoryFirst ? kCrcStart : 0;

    const std::string target = directoryFirst ? m_Path + ".tmp" : m_Path;
    m_Opened = true;
    if (!m_File.Open(target.c_str(), FileOpenMode::Write))
    {
        Error("Unable to open archive file for writing: '%s'", target.c_str());
        return false;
    }
    if (!directoryFirst)
    {
        const uint64_t headerSize = ArchiveStorageHeader::GetHeaderSize(m_Header);
        if (!m_File.SetLength(headerSize) || !m_File.Seek(0, SeekOrigin::End))
        {
            Error("Unable to reserve header in the archive file: '%s'");
            return false;
        }
    }
    return true;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, int compressionType, int level, uint32_t blockSize)
{
    if (m_Began && !EndBlock())
        return false;
    if (m_Compressor)
    {
        const bool keep = m_Compressor->GetCompressionType() == compressionType &&
                          (!streamed || m_Compressor->CreateStream(&m_StreamState, level));
        if (!keep)
            ReleaseCompressor();
    }
    m_BlockSize = blockSize;
    m_Level = level;
    if (compressionType != 0 && !m_Compressor)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (!m_Compressor)
            return false;
    }
    if (streamed && m_Compressor && !m_StreamState && !m_Compressor->CreateStream(&m_StreamState, level))
        return false;
    if (!streamed && m_BlockSize == 0)
        return false;
    m_Current = ArchiveStorageBlock();
    m_Current.flags = static_cast<uint16_t>((compressionType & kArchiveBlockCompressionMask) |
                                            (streamed ? kArchiveBlockStreamed : 0));
    m_Buffer.clear();
    m_Began = true;
    return true;
}

bool ArchiveStorageWriter::Write(const void* data, uint64_t size)
{
    if (!m_Began)
    {
        Error("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_Current.IsStreamed())
    {
        if (!m_Buffer.empty())
        {
            Error("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return WriteStreamed(bytes, size, false);
    }
    uint64_t taken = 0;
    while (taken < size)
    {
        const uint64_t room = m_BlockSize - m_Buffer.size();
        const uint64_t n = std::min(size - taken, room);
        if (m_Buffer.empty() && n == m_BlockSize)
        {
            // A whole chunk compresses straight from the caller's memory.
            if (!WriteChunk(bytes + taken, m_BlockSize))
                return false;
        }
        else
        {
            m_Buffer.insert(m_Buffer.end(), bytes + taken, static_cast<size_t>(n));
            if (m_Buffer.size() == m_BlockSize)
            {
                if (!WriteChunk(m_Buffer.data(), static_cast<uint32_t>(m_Buffer.size())))
                    return false;
                m_Buffer.clear();
            }
        }
        taken += n;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk(const uint8_t* data, uint32_t size)
{
    if (size == 0)
        return true;
    if (IsDirectoryFirst())
        m_Crc = CRC32Update(m_Crc, data, size);
    const uint8_t* stored = data;
    uint32_t storedSize = size;
    int type = 0;
    if (m_Compressor)
    {
        m_OutBuffer.resize_uninitialized(size);
        size_t packed = size;
        if (m_Compressor->Compress(data, size, m_OutBuffer.data(), &packed, m_Level) && packed < size)
        {
            stored = m_OutBuffer.data();
            storedSize = static_cast<uint32_t>(packed);
            type = m_Current.CompressionType();
        }
    }
    if (!WriteOut(stored, storedSize))
    {
        Error("Failed to write compressed chunk to the archive '%s'!");
        return false;
    }
    m_CompressedTotal += storedSize;
    m_UncompressedTotal += size;
    ArchiveStorageBlock block;
    block.uncompressedSize = size;
    block.compressedSize = storedSize;
    block.flags = static_cast<uint16_t>(type);
    m_Blocks.push_back(block);
    return true;
}

bool ArchiveStorageWriter::WriteStreamed(const uint8_t* data, uint64_t size, bool final)
{
    if (size == 0 && !final)
        return true;
    if (uint64_t(m_Current.uncompressedSize) + size > UINT32_MAX)
    {
        // A block record counts at most 4 GiB - 1 bytes.
        Error("Failed to compress stream when creating archive '%s'!");
        return false;
    }
    if (IsDirectoryFirst() && size)
        m_Crc = CRC32Update(m_Crc, data, size);
    uint64_t consumed = 0;
    uint64_t written = 0;
    for (;;)
    {
        const uint64_t remaining = size - consumed;
        size_t took = 0;
        size_t produced = 0;
        const uint8_t* out = nullptr;
        if (m_Compressor)
        {
            m_OutBuffer.resize_uninitialized(kStreamOutputSize);
            took = static_cast<size_t>(remaining);
            produced = kStreamOutputSize;
            if (!m_Compressor->CompressStream(m_StreamState, remaining ? data + consumed : nullptr, &took,
                                              m_OutBuffer.data(), &produced, final))
            {
                Error("Failed to compress stream when creating archive '%s'!");
                return false;
            }
            if (produced == 0 && took == 0)
                break;
            out = m_OutBuffer.data();
        }
        else
        {
            if (remaining == 0)
                break;
            took = static_cast<size_t>(remaining);
            produced = took;
            out = data + consumed;
        }
        if (produced && !WriteOut(out, produced))
        {
            Error("Failed to write compressed stream to the archive '%s'!");
            return false;
        }
        consumed += took;
        written += produced;
        if (consumed >= size && !final)
            break;
    }
    m_UncompressedTotal += size;
    m_CompressedTotal += written;
    m_Current.uncompressedSize += static_cast<uint32_t>(size);
    if (uint64_t(m_Current.compressedSize) + written > UINT32_MAX)
    {
        Error("Failed to compress stream when creating archive '%s'!");
        return false;
    }
    m_Current.compressedSize += static_cast<uint32_t>(written);
    if (final && m_Current.uncompressedSize > 0)
    {
        m_Blocks.push_back(m_Current);
        m_Current.uncompressedSize = 0;
        m_Current.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock()
{
    if (!m_Began)
    {
        Error("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    m_Began = false;
    if (m_Current.IsStreamed())
        return WriteStreamed(nullptr, 0, true);
    const bool ok = WriteChunk(m_Buffer.data(), static_cast<uint32_t>(m_Buffer.size()));
    m_Buffer.clear();
    return ok;
}

bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    const std::string name = path ? path : "";
    if (!m_NodeNames.emplace(name, m_Nodes.size()).second)
    {
        Error("Node '%s' already exists in the archive", name.c_str());
        return false;
    }
    const uint64_t end = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
    for (const ArchiveStorageNode& node : m_Nodes)
    {
        if (offset < node.offset + node.size && node.offset < end)
        {
            m_NodeNames.erase(name);
            const std::string text = FormatString("Node '%s' overlaps with existing node '%s' in the archive",
                                                  name.c_str(), node.path.c_str());
            LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, 0);
            return false;
        }
    }
    ArchiveStorageNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = EngineString(name.c_str());
    m_Nodes.push_back(node);
    return true;
}

// ---------------------------------------------------------------------------------------
// Finish
// ---------------------------------------------------------------------------------------

bool ArchiveStorageWriter::WriteBlocksAndDirectory()
{
    uint64_t size = 16 + 4 + 10 * uint64_t(m_Blocks.size()) + 4;
    for (const ArchiveStorageNode& node : m_Nodes)
        size += 21 + node.path.size();
    if (size > UINT32_MAX)
        return false;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(static_cast<size_t>(size));
    bool ok;
    {
        FileAccessor memory;
        ok = memory.Open(CreateMemoryFileEntry(kMemTempAlloc, FileOpenMode::ReadWrite, buffer.data(), size, false),
                         FileOpenMode::ReadWrite) &&
             WriteBlocksInfo(memory, m_Reserved, m_Blocks) && WriteDirectory(memory, m_Nodes);
        memory.Close();
    }
    ok = ok && WriteOut(buffer.data(), size);
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlocksInfoAndDirectory;
    m_Header.compressedBlocksInfoSize = static_cast<uint32_t>(size);
    m_Header.uncompressedBlocksInfoSize = static_cast<uint32_t>(size);
    m_Header.size = ArchiveStorageHeader::GetHeaderSize(m_Header) + size + m_CompressedTotal;
    return ok;
}

bool ArchiveStorageWriter::Finish(uint32_t* outCrc)
{
    if (m_Began && !EndBlock())
    {
        Error("Unable to process final block of to archive file: '%s'");
        return false;
    }
    const uint64_t headerSize = ArchiveStorageHeader::GetHeaderSize(m_Header);
    const std::string temporary = m_Path + ".tmp";
    if (IsDirectoryFirst())
    {
        if (!m_File.Close())
        {
            Error("Failed to close temporary archive file: '%s'");
            return false;
        }
        if (!m_File.Open(m_Path.c_str(), FileOpenMode::Write))
        {
            Error("Unable to open final archive file for writing: %s");
            return false;
        }
        if (!m_File.SetLength(headerSize) || !m_File.Seek(0, SeekOrigin::End))
        {
            Error("Unable to reserve header in the archive file: '%s'");
            return false;
        }
        m_Crc ^= 0xFFFFFFFFu;
    }
    if (!WriteBlocksAndDirectory())
    {
        Error("Unable to write directory to archive file: '%s'");
        return false;
    }
    if (IsDirectoryFirst())
    {
        FileAccessor data;
        if (!data.Open(temporary.c_str(), FileOpenMode::Read))
        {
            Error("Unable to open temporary archive file for reading: '%s'", temporary.c_str());
            return false;
        }
        dynamic_array<uint8_t> piece(kMemTempAlloc);
        piece.resize_uninitialized(kCopyPieceSize);
        uint64_t copied = 0;
        for (;;)
        {
            uint64_t got = 0;
            if (!data.Read(kCopyPieceSize, piece.data(), &got) || got == 0)
                break;
            if (!WriteOut(piece.data(), got))
                break;
            copied += got;
        }
        data.Close();
        if (copied != m_CompressedTotal)
        {
            Error("Copying data failed when creating archive file: '%s'");
            return false;
        }
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->DeleteEntry(temporary.c_str(), false);
    }
    if (!m_File.Seek(0, SeekOrigin::Begin))
    {
        Error("Unable to seek archive file: '%s'");
        return false;
    }
    if (!WriteArchiveHeader(m_File, m_Header))
    {
        Error("Unable to write header to archive file: '%s'");
        return false;
    }
    const uint64_t expected = m_CompressedTotal + headerSize + m_Header.compressedBlocksInfoSize;
    const uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        const std::string text =
            FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                         static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual));
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, 0);
        return false;
    }
    m_Opened = false;
    if (!m_File.Close())
    {
        Error("Failed to close archive file: '%s'");
        return false;
    }
    if (outCrc)
        *outCrc = m_Crc;
    return true;
}
