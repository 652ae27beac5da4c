#pragma once
// The archive format: one file holding a header, block information (the block list and,
// with flag 0x40, the directory of named nodes) and the data. The nodes' bytes form one
// continuous data stream, cut into blocks that are stored plain or compressed (LZMA, LZ4,
// LZ4HC). Big-endian integers, zero-terminated strings, no padding.
//
//   current form "QuellinFS" (read and written):
//     signature, version u32, player version, engine version, archive size u64,
//     compressed block-info size u32, uncompressed block-info size u32, flags u32
//     flags 0x80 clear: header | block info | data;  set: header | data | block info
//   "QuellinWeb" (one LZMA stream with the LZMA-alone header), "QuellinRaw" (one stored
//   stream), "QuellinArchive" (version 5): read only.
//
//     FileAccessor file;  file.Open(path, FileOpenMode::Read);
//     ArchiveStorageHeader header;
//     int status = ReadArchiveSignature(file, header);   // 0 ok, 1 incomplete, -1 invalid
//
// Every count read from a file is checked against the bytes that can hold it before anything
// is allocated for it.
//
// Format changes:
//   version 6: the current form; 0x100 changes the header length of a "QuellinWeb" form
//   carrying version 6.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Strings/EngineString.h"

class FileAccessor;

enum : uint32_t
{
    kArchiveCompressionMask = 0x3F,
    kArchiveBlocksInfoAndDirectory = 0x40,
    kArchiveBlocksInfoAtTheEnd = 0x80,
    kArchiveOldWebPluginCompatibility = 0x100,
};

enum : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40,
};

enum : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4,
};

extern const char* const kArchiveSignature;        // "QuellinFS"
extern const char* const kArchiveWebSignature;     // "QuellinWeb"
extern const char* const kArchiveRawSignature;     // "QuellinRaw"
extern const char* const kArchiveArchiveSignature; // "QuellinArchive"

struct ArchiveStorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    int CompressionType() const { return flags & kArchiveBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveStorageNode
{
    uint64_t offset = 0; // in the data stream
    uint64_t size = 0;
    uint32_t flags = 0;
    EngineString path;
};

struct ArchiveStorageHeader
{
    EngineString signature{"QuellinFS"};
    uint32_t version = 6;
    EngineString playerVersion{"5.x.x"};
    EngineString engineVersion{"5.5.0p2"};
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
    // Of the older forms: where their data starts (also the bytes their header needs).
    uint64_t olderDataOffset = 0;

    bool IsCurrentForm() const;
    bool IsWebForm() const;
    bool IsRawForm() const;
    bool IsArchiveForm() const;

    // H: signature + player version + engine version + 27 (48 for the written strings).
    static uint64_t GetHeaderSize(const ArchiveStorageHeader& header);
    // All ones when it cannot be located (block info at the end of an archive of size 0).
    static uint64_t GetBlocksInfoOffset(const ArchiveStorageHeader& header);
    static uint64_t GetDataOffset(const ArchiveStorageHeader& header);
    // Bytes needed before header and directory can be parsed; 0 while that cannot be told.
    static uint64_t GetDirectoryEnd(const ArchiveStorageHeader& header);
};

typedef std::vector<ArchiveStorageBlock> ArchiveStorageBlocks;
typedef std::vector<ArchiveStorageNode> ArchiveStorageNodes;

// The text up to a zero byte is one of the four signatures.
bool IsArchiveSignature(FileAccessor& file);
// Statuses: 0 success, 1 incomplete (a read gave fewer bytes than the field needs), -1 invalid.
int ReadArchiveSignature(FileAccessor& file, ArchiveStorageHeader& header);
int ReadArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header);
int ReadOlderArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveStorageBlocks& blocks);
int ReadArchiveFormHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveStorageBlocks& blocks,
                          ArchiveStorageNodes& nodes);
// `limit`: the bytes the block information may occupy from the current position; counts that
// need more are invalid.
int ReadBlocksInfo(FileAccessor& file, uint8_t reserved[16], ArchiveStorageBlocks& blocks, uint64_t limit);
int ReadDirectory(FileAccessor& file, const ArchiveStorageHeader& header, ArchiveStorageNodes& nodes, uint64_t limit);

bool WriteArchiveHeader(FileAccessor& file, const ArchiveStorageHeader& header);
bool WriteBlocksInfo(FileAccessor& file, const uint8_t reserved[16], const ArchiveStorageBlocks& blocks);
bool WriteDirectory(FileAccessor& file, const ArchiveStorageNodes& nodes);

// Node flags of the older forms, which store none: 0x4 for a path without extension or with
// the extension "assets" or "sharedAssets".
uint32_t GetOlderFormNodeFlags(const char* path);
