#pragma once
// Test helpers for archives: a byte builder for hand-made fixtures (big-endian, as the format
// stores everything), deterministic data, and a fixture with the file system over a
// temporary folder.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

struct ByteBuilder
{
    std::vector<uint8_t> bytes;

    ByteBuilder& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ByteBuilder& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    ByteBuilder& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    ByteBuilder& U64(uint64_t v) { return U32(uint32_t(v >> 32)).U32(uint32_t(v)); }
    ByteBuilder& Str(const char* text)
    {
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    ByteBuilder& Raw(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteBuilder& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    size_t Size() const { return bytes.size(); }
};

inline std::vector<uint8_t> ArchiveTestData(size_t size, uint32_t seed, bool compressible = true)
{
    std::vector<uint8_t> data(size);
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        data[i] = compressible ? static_cast<uint8_t>("fleet convoy harbour "[(i + (state >> 29)) % 21])
                               : static_cast<uint8_t>(state >> 24);
    }
    return data;
}

class ArchiveTest : public TempFolderTest
{
protected:
    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }

    // Every byte of the data stream, read in pieces of `piece` bytes.
    static std::vector<uint8_t> ReadStream(ArchiveStorageReader& reader, uint64_t piece)
    {
        std::vector<uint8_t> all;
        const uint64_t length = reader.GetUncompressedStarts().empty() ? 0 : reader.GetUncompressedStarts().back();
        std::vector<uint8_t> buffer(piece);
        for (uint64_t at = 0; at < length;)
        {
            uint64_t got = 0;
            if (!reader.Read(at, piece, buffer.data(), &got) || got == 0)
                break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got));
            at += got;
        }
        return all;
    }

    // A reader with its header read and its file open; null when ReadHeader fails.
    ArchiveStorageReader* OpenReader(const std::string& relative, int* outStatus = nullptr)
    {
        ArchiveStorageReader* reader = NewArchiveStorageReader();
        const int status = reader->ReadHeader(Path(relative).c_str());
        if (outStatus)
            *outStatus = status;
        if (status != 0)
        {
            reader->Release(kMemFile);
            return nullptr;
        }
        m_Readers.push_back(reader);
        return reader;
    }

    void TearDown() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            reader->Close();
            reader->Release(kMemFile);
        }
        m_Readers.clear();
        TempFolderTest::TearDown();
    }

    std::vector<ArchiveStorageReader*> m_Readers;
};
