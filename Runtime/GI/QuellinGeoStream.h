#pragma once
// QuellinGeoStream: the buffered file stream the GI kit's deserialisers read through. Small
// reads come from a 4 KiB window aligned to 4 KiB file offsets (one file read fills it); reads
// that do not fit the window go straight to the file. Seeking only moves the position. The ok
// flag clears on the first failed transfer and stays clear.
//
//     FileAccessor file;
//     if (file.Open(path, FileOpenMode::Read))
//     {
//         QuellinGeoStream stream(file);
//         Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 4);
//     }
//
// The stream does not own the file, and its destructor does not flush written bytes (a later
// write that leaves the window does).

#include <cstddef>
#include <cstdint>

#include "Kits/GI/Geo.h"

class FileAccessor;

class QuellinGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;

    explicit QuellinGeoStream(FileAccessor& file) : m_File(file) {}
    ~QuellinGeoStream() override {}

    size_t Write(const void* data, size_t itemSize, size_t itemCount) override;
    size_t Read(void* data, size_t itemSize, size_t itemCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Never fails and never touches the file; negative positions clamp to 0.
    bool SetPosition(int64_t position) override;
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Ok != 0; }

    // The buffered window (for checks).
    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferLength() const { return m_BufferLength; }

private:
    bool Flush();

    FileAccessor& m_File;
    uint8_t m_Ok = 1;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    uint8_t m_Buffer[kBufferSize];
};
