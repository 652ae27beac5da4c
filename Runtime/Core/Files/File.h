#pragma once
// File: sequential access to one file by path, with an optional open retry.
//
//     File file;
//     if (file.Open(path, FileOpenMode::Read, kFileOpenRetry))
//     {
//         uint64_t got = file.Read(buffer, size);   // the position advances
//         file.Close();
//     }

#include <cstdint>
#include <string>

#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"

class FileEntry;
class FileAccessor;

// Flags of File::Open.
enum : uint32_t
{
    // A failed open is tried 4 more times, 0.2 seconds apart.
    kFileOpenRetry = 1u << 1,
};

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Resolves the path, closes what was open and opens with the mode; on failure the file
    // is closed and false returned.
    bool Open(const std::string& path, FileOpenMode permission, uint32_t flags = 0);
    // A failing close logs "Closing file <path>"; the file is released in any case.
    bool Close();
    // Bytes read at the current position, which advances by them.
    uint64_t Read(void* buffer, uint64_t size);
    // Bytes read at the position; the current position becomes position + that.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    // True when everything was written; the position advances by the bytes written.
    bool Write(const void* data, uint64_t size);
    bool Seek(uint64_t position);
    uint64_t GetFileLength();
    bool IsOpen() const { return m_Entry && m_Accessor; }
    uint64_t GetPosition() const { return m_Position; }

private:
    void Release();

    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
