#include "Runtime/Core/Files/Archive/ArchiveStorageFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

const char* const kArchiveSignature = "QuellinFS";
const char* const kArchiveWebSignature = "QuellinWeb";
const char* const kArchiveRawSignature = "QuellinRaw";
const char* const kArchiveArchiveSignature = "QuellinArchive";

namespace
{
const int kStatusOk = 0;
const int kStatusIncomplete = 1;
const int kStatusInvalid = -1;

// Sequential big-endian reads; every method answers a parse status.
struct FieldReader
{
    FileAccessor& file;

    int Bytes(void* out, uint64_t size)
    {
        uint64_t got = 0;
        if (!file.Read(size, out, &got) || got != size)
            return kStatusIncomplete;
        return kStatusOk;
    }
    int U16(uint16_t& out)
    {
        uint8_t b[2];
        const int status = Bytes(b, 2);
        out = static_cast<uint16_t>((b[0] << 8) | b[1]);
        return status;
    }
    int U32(uint32_t& out)
    {
        uint8_t b[4];
        const int status = Bytes(b, 4);
        out = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        return status;
    }
    int U64(uint64_t& out)
    {
        uint32_t high = 0, low = 0;
        int status = U32(high);
        if (status == kStatusOk)
            status = U32(low);
        out = (uint64_t(high) << 32) | low;
        return status;
    }
    // One byte at a time up to the zero byte; `limit` bounds the bytes it may take.
    int String(EngineString& out, uint64_t limit = UINT64_MAX)
    {
        out.clear();
        for (uint64_t taken = 0;; ++taken)
        {
            if (taken >= limit)
                return kStatusInvalid;
            char c;
            uint64_t got = 0;
            if (!file.Read(1, &c, &got) || got != 1)
                return kStatusIncomplete;
            if (c == '\0')
                return kStatusOk;
            out.push_back(c);
        }
    }
    int Skip(uint64_t size)
    {
        // Skipped bytes must exist: read them in pieces rather than seeking past the end.
        uint8_t scratch[256];
        while (size)
        {
            const uint64_t piece = size < sizeof(scratch) ? size : sizeof(scratch);
            const int status = Bytes(scratch, piece);
            if (status != kStatusOk)
                return status;
            size -= piece;
        }
        return kStatusOk;
    }
};

#define ARCHIVE_READ(expression)                 \
    do                                           \
    {                                            \
        const int archiveStatus_ = (expression); \
        if (archiveStatus_ != kStatusOk)         \
            return archiveStatus_;               \
    } while (0)

struct FieldWriter
{
    FileAccessor& file;
    bool ok = true;

    void Bytes(const void* data, uint64_t size)
    {
        uint64_t put = 0;
        if (ok && (!file.Write(size, data, &put) || put != size))
            ok = false;
    }
    void U16(uint16_t value)
    {
        const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
        Bytes(b, 2);
    }
    void U32(uint32_t value)
    {
        const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        Bytes(b, 4);
    }
    void U64(uint64_t value)
    {
        U32(uint32_t(value >> 32));
        U32(uint32_t(value));
    }
    void String(const EngineString& text) { Bytes(text.c_str(), text.size() + 1); }
};

int ReadOlderNodeList(FieldReader& in, ArchiveStorageNodes& nodes, uint64_t limit)
{
    uint32_t count = 0;
    ARCHIVE_READ(in.U32(count));
    // A record takes at least 9 bytes: an empty path's zero byte and two u32.
    if (limit < 4 || uint64_t(count) * 9 > limit - 4)
        return kStatusInvalid;
    ArchiveStorageNodes read;

    uint64_t left = limit - 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (left < 9)
            return kStatusInvalid;
        ArchiveStorageNode node;
        ARCHIVE_READ(in.String(node.path, left - 8));
        uint32_t offset = 0, size = 0;
        ARCHIVE_READ(in.U32(offset));
        ARCHIVE_READ(in.U32(size));
        left -= node.path.size() + 9;
        node.offset = offset;
        node.size = size;
        node.flags = GetOlderFormNodeFlags(node.path.c_str());
        read.push_back(std::move(node));
    }
    nodes.swap(read);
    return kStatusOk;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Header record
// ---------------------------------------------------------------------------------------

bool ArchiveStorageHeader::IsCurrentForm() const
{
    return signature == kArchiveSignature;
}
bool ArchiveStorageHeader::IsWebForm() const
{
    return signature == kArchiveWebSignature;
}
bool ArchiveStorageHeader::IsRawForm() const
{
    return signature == kArchiveRawSignature;
}
bool ArchiveStorageHeader::IsArchiveForm() const
{
    return signature == kArchiveArchiveSignature;
}

uint64_t ArchiveStorageHeader::GetHeaderSize(const ArchiveStorageHeader& header)
{
    if (header.flags & kArchiveOldWebPluginCompatibility)
        return header.playerVersion.size() + header.engineVersion.size() + 36;
    return header.signature.size() + header.playerVersion.size() + header.engineVersion.size() + 27;
}

uint64_t ArchiveStorageHeader::GetBlocksInfoOffset(const ArchiveStorageHeader& header)
{
    if (header.flags & kArchiveBlocksInfoAtTheEnd)
    {
        if (header.size == 0 || header.size < header.compressedBlocksInfoSize)
            return UINT64_MAX;
        return header.size - header.compressedBlocksInfoSize;
    }
    return GetHeaderSize(header);
}

uint64_t ArchiveStorageHeader::GetDataOffset(const ArchiveStorageHeader& header)
{
    if (!header.IsCurrentForm())
        return header.olderDataOffset;
    uint64_t offset = GetHeaderSize(header);
    if (!(header.flags & kArchiveBlocksInfoAtTheEnd))
        offset += header.compressedBlocksInfoSize;
    return offset;
}

uint64_t ArchiveStorageHeader::GetDirectoryEnd(const ArchiveStorageHeader& header)
{
    if (header.IsWebForm() || header.IsRawForm())
        return header.olderDataOffset;
    if (header.flags & kArchiveBlocksInfoAtTheEnd)
        return header.size;
    return GetBlocksInfoOffset(header) + header.compressedBlocksInfoSize;
}

uint32_t GetOlderFormNodeFlags(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot ? dot + 1 : "";
    if (*extension == '\0' || std::strcmp(extension, "assets") == 0 || std::strcmp(extension, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

bool IsArchiveSignature(FileAccessor& file)
{
    FieldReader in{file};
    EngineString text;
    // The longest signature is 14 characters: a longer text is none of them.
    if (in.String(text, 16) != kStatusOk)
        return false;
    return text == kArchiveSignature || text == kArchiveWebSignature || text == kArchiveRawSignature ||
           text == kArchiveArchiveSignature;
}

int ReadArchiveSignature(FileAccessor& file, ArchiveStorageHeader& header)
{
    FieldReader in{file};
    EngineString text;
    const int status = in.String(text, 16);
    if (status == kStatusInvalid)
        return kStatusInvalid;
    if (status != kStatusOk)
        return status;
    header.signature = text;
    if (text == kArchiveSignature)
        return kStatusOk;
    if (text == kArchiveArchiveSignature)
    {
        header.flags = kArchiveBlocksInfoAndDirectory;
        return kStatusOk;
    }
    if (text == kArchiveWebSignature)
    {
        const uint64_t position = file.Position();
        uint32_t version = 0;
        const int versionStatus = in.U32(version);
        if (!file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin))
            return kStatusIncomplete;
        if (versionStatus != kStatusOk)
            return versionStatus;
        if (version == 6)
            header.signature = kArchiveSignature;
        header.flags = 0;
        return kStatusOk;
    }
    if (text == kArchiveRawSignature)
    {
        header.flags = kArchiveBlocksInfoAndDirectory;
        return kStatusOk;
    }
    return kStatusInvalid;
}

int ReadArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header)
{
    FieldReader in{file};
    ARCHIVE_READ(in.U32(header.version));
    if (header.version > 6)
        return kStatusInvalid;
    ARCHIVE_READ(in.String(header.playerVersion));
    ARCHIVE_READ(in.String(header.engineVersion));
    ARCHIVE_READ(in.U64(header.size));
    ARCHIVE_READ(in.U32(header.compressedBlocksInfoSize));
    ARCHIVE_READ(in.U32(header.uncompressedBlocksInfoSize));
    ARCHIVE_READ(in.U32(header.flags));
    if (header.compressedBlocksInfoSize > header.uncompressedBlocksInfoSize)
        return kStatusInvalid;
    return kStatusOk;
}

int ReadOlderArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveStorageBlocks& blocks)
{
    FieldReader in{file};
    const uint64_t start = file.Position();
    ARCHIVE_READ(in.U32(header.version));
    ARCHIVE_READ(in.String(header.playerVersion));
    ARCHIVE_READ(in.String(header.engineVersion));
    if (header.version >= 4)
        ARCHIVE_READ(in.Skip(20));
    uint32_t unused = 0, dataOffset = 0, firstCount = 0, pairCount = 0;
    ARCHIVE_READ(in.U32(unused));
    ARCHIVE_READ(in.U32(dataOffset));
    ARCHIVE_READ(in.U32(firstCount));
    ARCHIVE_READ(in.U32(pairCount));
    if (firstCount > pairCount)
        return kStatusIncomplete;
    // The pairs lie inside the header, which ends at the data offset.
    const uint64_t used = file.Position() - start;
    if (uint64_t(pairCount) * 8 > (dataOffset > used ? dataOffset - used : 0))
        return kStatusInvalid;
    uint32_t compressed = 0, uncompressed = 0;
    for (uint32_t i = 0; i < pairCount; ++i)
    {
        ARCHIVE_READ(in.U32(compressed));
        ARCHIVE_READ(in.U32(uncompressed));
    }
    uint32_t archiveSize = 0;
    if (header.version >= 2)
        ARCHIVE_READ(in.U32(archiveSize));
    if (header.version >= 3)
        ARCHIVE_READ(in.U32(unused));
    header.size = archiveSize;
    header.olderDataOffset = dataOffset;
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    blocks.clear();
    if (pairCount > 0)
    {
        ArchiveStorageBlock block;
        block.compressedSize = compressed;
        block.uncompressedSize = uncompressed;
        block.flags = static_cast<uint16_t>((header.IsWebForm() ? 1 : 0) | kArchiveBlockStreamed);
        blocks.push_back(block);
    }
    return kStatusOk;
}

int ReadArchiveFormHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveStorageBlocks& blocks,
                          ArchiveStorageNodes& nodes)
{
    FieldReader in{file};
    if (header.IsRawForm())
    {
        ARCHIVE_READ(ReadOlderArchiveHeader(file, header, blocks));
        if (!file.Seek(static_cast<int64_t>(header.olderDataOffset), SeekOrigin::Begin))
            return kStatusIncomplete;
        // The list lies in the stored block, which cannot reach past the file's end.
        const uint64_t fileSize = file.Size();
        const uint64_t inFile = fileSize > header.olderDataOffset ? fileSize - header.olderDataOffset : 0;
        const uint64_t limit = blocks.empty() ? 0 : std::min<uint64_t>(blocks[0].compressedSize, inFile);
        return ReadOlderNodeList(in, nodes, limit);
    }
    if (!header.IsArchiveForm())
        return kStatusInvalid;

    const uint64_t fileSize = file.Size();
    uint64_t headerOffset = 0;
    ARCHIVE_READ(in.U64(headerOffset));
    if (headerOffset > INT64_MAX || !file.Seek(static_cast<int64_t>(headerOffset), SeekOrigin::Begin))
        return kStatusIncomplete;
    ARCHIVE_READ(in.U32(header.version));
    if (header.version != 5)
        return kStatusInvalid;
    ARCHIVE_READ(in.String(header.playerVersion));
    ARCHIVE_READ(in.String(header.engineVersion));
    ARCHIVE_READ(in.Skip(24));
    uint32_t directoryOffset = 0, dataOffset = 0;
    ARCHIVE_READ(in.U32(directoryOffset));
    if (!file.Seek(static_cast<int64_t>(headerOffset + directoryOffset), SeekOrigin::Begin))
        return kStatusIncomplete;
    ARCHIVE_READ(in.U32(dataOffset));

    // Counts are bounded by the bytes left in the file.
    const uint64_t here = file.Position();
    const uint64_t left = fileSize > here ? fileSize - here : 0;
    uint32_t nodeCount = 0;
    ARCHIVE_READ(in.U32(nodeCount));
    if (uint64_t(nodeCount) * 21 > left)
        return kStatusInvalid;
    ArchiveStorageNodes readNodes;

    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveStorageNode node;
        ARCHIVE_READ(in.U64(node.offset));
        ARCHIVE_READ(in.U64(node.size));
        ARCHIVE_READ(in.U32(node.flags));
        ARCHIVE_READ(in.String(node.path, left));
        readNodes.push_back(std::move(node));
    }
    uint32_t blockCount = 0;
    ARCHIVE_READ(in.U32(blockCount));
    ArchiveStorageBlocks readBlocks;
    if (blockCount > 0)
    {
        if ((uint64_t(blockCount) + 1) * 24 > left)
            return kStatusInvalid;
        std::vector<uint64_t> uncompressed(blockCount + 1);
        for (uint64_t& position : uncompressed)
            ARCHIVE_READ(in.U64(position));
        readBlocks.resize(blockCount);
        uint64_t previous = 0;
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t position = 0;
            uint32_t type = 0, streamed = 0;
            ARCHIVE_READ(in.U64(position));
            ARCHIVE_READ(in.U32(type));
            ARCHIVE_READ(in.U32(streamed));
            if (i > 0)
            {
                // Positions only grow, and a block holds at most 4 GiB - 1 bytes either way.
                const uint64_t packed = position - previous;
                const uint64_t plain = uncompressed[i] - uncompressed[i - 1];
                if (position < previous || uncompressed[i] < uncompressed[i - 1] || packed > UINT32_MAX ||
                    plain > UINT32_MAX)
                    return kStatusInvalid;
                readBlocks[i - 1].compressedSize = static_cast<uint32_t>(packed);
                readBlocks[i - 1].uncompressedSize = static_cast<uint32_t>(plain);
            }
            if (i < blockCount)
                readBlocks[i].flags = static_cast<uint16_t>((type & 0x3F) | ((streamed & 1) << 6));
            previous = position;
        }
    }
    header.flags = kArchiveBlocksInfoAndDirectory;
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.olderDataOffset = dataOffset;
    blocks.swap(readBlocks);
    nodes.swap(readNodes);
    return kStatusOk;
}

int ReadBlocksInfo(FileAccessor& file, uint8_t reserved[16], ArchiveStorageBlocks& blocks, uint64_t limit)
{
    FieldReader in{file};
    ARCHIVE_READ(in.Bytes(reserved, 16));
    uint32_t count = 0;
    ARCHIVE_READ(in.U32(count));
    if (limit < 20 || uint64_t(count) * 10 > limit - 20)
        return kStatusInvalid;
    ArchiveStorageBlocks read(count);
    for (ArchiveStorageBlock& block : read)
    {
        ARCHIVE_READ(in.U32(block.uncompressedSize));
        ARCHIVE_READ(in.U32(block.compressedSize));
        ARCHIVE_READ(in.U16(block.flags));
    }
    blocks.swap(read);
    return kStatusOk;
}

int ReadDirectory(FileAccessor& file, const ArchiveStorageHeader& header, ArchiveStorageNodes& nodes, uint64_t limit)
{
    FieldReader in{file};
    if (header.IsWebForm() || header.IsRawForm())
        return ReadOlderNodeList(in, nodes, limit);
    if (header.IsArchiveForm())
        return kStatusInvalid;
    uint32_t count = 0;
    ARCHIVE_READ(in.U32(count));
    if (limit < 4 || uint64_t(count) * 21 > limit - 4)
        return kStatusInvalid;
    ArchiveStorageNodes read;

    uint64_t left = limit - 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (left < 21)
            return kStatusInvalid;
        ArchiveStorageNode node;
        ARCHIVE_READ(in.U64(node.offset));
        ARCHIVE_READ(in.U64(node.size));
        ARCHIVE_READ(in.U32(node.flags));
        ARCHIVE_READ(in.String(node.path, left - 20));
        left -= 21 + node.path.size();
        read.push_back(std::move(node));
    }
    nodes.swap(read);
    return kStatusOk;
}

// ---------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------

bool WriteArchiveHeader(FileAccessor& file, const ArchiveStorageHeader& header)
{
    FieldWriter out{file};
    out.String(header.signature);
    out.U32(header.version);
    out.String(header.playerVersion);
    out.String(header.engineVersion);
    out.U64(header.size);
    out.U32(header.compressedBlocksInfoSize);
    out.U32(header.uncompressedBlocksInfoSize);
    out.U32(header.flags);
    return out.ok;
}

bool WriteBlocksInfo(FileAccessor& file, const uint8_t reserved[16], const ArchiveStorageBlocks& blocks)
{
    FieldWriter out{file};
    out.Bytes(reserved, 16);
    out.U32(static_cast<uint32_t>(blocks.size()));
    for (const ArchiveStorageBlock& block : blocks)
    {
        out.U32(block.uncompressedSize);
        out.U32(block.compressedSize);
        out.U16(block.flags);
    }
    return out.ok;
}

bool WriteDirectory(FileAccessor& file, const ArchiveStorageNodes& nodes)
{
    FieldWriter out{file};
    out.U32(static_cast<uint32_t>(nodes.size()));
    for (const ArchiveStorageNode& node : nodes)
    {
        out.U64(node.offset);
        out.U64(node.size);
        out.U32(node.flags);
        out.String(node.path);
    }
    return out.ok;
}
