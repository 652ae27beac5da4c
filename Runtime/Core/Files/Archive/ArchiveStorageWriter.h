#pragma once
// ArchiveStorageWriter: writes one archive of the current form ("QuellinFS").
//
//     ArchiveStorageWriter writer;
//     writer.Open("Data/data.quellin3d", true);               // directory first: via "….tmp"
//     writer.BeginBlock(false, kCompressionLz4HC, 9, 131072); // chunked: one block per 128 KiB
//     writer.Write(bytes, size);                              // the data stream, in any pieces
//     writer.AddNode("globalgamemanagers", kArchiveNodeSerializedFile, 0, size);
//     uint32_t crc;
//     writer.Finish(&crc);                                    // header, block info, directory
//
// Chunked blocks compress each chunk on its own and store a chunk the encoder cannot shrink
// as it is (type 0). Streamed blocks go through the compressor's stream encoder (LZMA, or
// type 0 stored); LZ4 has none. Directory last (Open with false) writes straight into the
// archive with the block information at its end. Every failure logs one error naming the
// archive and returns false; nothing is rolled back. One thread at a time.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

class ICompressor;

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    bool Open(const char* path, bool directoryFirst);
    // Ends the open block and starts a new one. blockSize: uncompressed bytes per chunk.
    bool BeginBlock(bool streamed, int compressionType, int level, uint32_t blockSize);
    bool Write(const void* data, uint64_t size);
    // A node of the data stream; refuses a path already added and a range overlapping
    // another node's.
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // crc: CRC-32 of all uncompressed data (0 in directory-last mode).
    bool Finish(uint32_t* outCrc);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveStorageBlocks& GetBlocks() const { return m_Blocks; }
    const ArchiveStorageNodes& GetNodes() const { return m_Nodes; }

private:
    bool IsDirectoryFirst() const { return (m_Header.flags & kArchiveBlocksInfoAtTheEnd) == 0; }
    bool WriteChunk(const uint8_t* data, uint32_t size);
    bool WriteStreamed(const uint8_t* data, uint64_t size, bool final);
    bool EndBlock();
    bool WriteBlocksAndDirectory();
    bool WriteOut(const void* data, uint64_t size);
    void Error(const char* format, const char* argument = nullptr);
    void ReleaseCompressor();

    std::string m_Path;
    FileAccessor m_File;
    std::map<std::string, size_t> m_NodeNames;
    ArchiveStorageHeader m_Header;
    uint8_t m_Reserved[16];
    ArchiveStorageBlocks m_Blocks;
    ArchiveStorageNodes m_Nodes;
    uint64_t m_CompressedTotal = 0;
    uint64_t m_UncompressedTotal = 0;
    uint32_t m_Crc = 0;
    int m_Level = 5;
    uint32_t m_BlockSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Buffer;
    dynamic_array<uint8_t> m_OutBuffer;
    ArchiveStorageBlock m_Current;
    bool m_Began = false;
    bool m_Opened = false;
};
