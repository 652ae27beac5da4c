#pragma once
// Test helpers for the file system: reading a whole file through it, a fixture that creates
// the file system and a fresh temporary folder (removed afterwards, links never followed), a handler that claims paths
// by prefix, and an in-memory IFile.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Files/FileSystem/IFile.h"
#include "Runtime/Core/Files/PlatformFolders.h"

// The whole file at `path` read through the engine's file system: "<unopened>" when it cannot
// be opened, "<failed>" when the read fails.
inline std::string ReadViaFileSystem(const char* path)
{
    FileAccessor file;
    if (!file.Open(path, FileOpenMode::Read))
        return "<unopened>";
    std::string text(static_cast<size_t>(file.Size()), '\0');
    uint64_t got = 0;
    if (!file.Read(text.size(), text.data(), &got))
        return "<failed>";
    return text.substr(0, static_cast<size_t>(got));
}

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/quellin-fs-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr)
            << "cannot make a temporary folder from " << pattern << ": " << std::strerror(errno);
        m_Root = buffer.data();
        // Anything that asks for the application's folders stays inside the temp folder.
        SetContainerFolder(Path("container").c_str());
        SetMainBundleFolder(Path("bundle").c_str());
        CreateFileSystem();
        m_PreviousDirectory = std::string(std::string_view(GetFileSystem()->SetCurrentDirectory(m_Root.c_str())));
    }

    void TearDown() override
    {
        // A set-up that could not make its folder stopped before the file system existed.
        if (GetFileSystem() == nullptr)
            return;
        GetFileSystem()->SetCurrentDirectory(m_PreviousDirectory.c_str());
        DestroyFileSystem();
        SetContainerFolder(nullptr);
        SetMainBundleFolder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    void WriteFile(const std::string& relative, const std::string& content) const
    {
        FILE* f = std::fopen(Path(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    std::string ReadFile(const std::string& relative) const
    {
        std::string content;
        FILE* f = std::fopen(Path(relative).c_str(), "rb");
        if (!f)
            return "<missing>";
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
            content.append(chunk, got);
        std::fclose(f);
        return content;
    }

    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }

    bool OnDisk(const std::string& relative) const
    {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ignored));
    }

    std::string m_Root;
    std::string m_PreviousDirectory;
};

// Claims every path that starts with its prefix; only the path queries do anything.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}

    bool HandlesPath(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }
    EngineString ToAbsolutePath(const char* path) override { return EngineString(path); }
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void BindEntry(FileEntry& entry) override
    {
        entry.handler = this;
        entry.accessorHandler = this;
        ++bindCount;
    }
    void ReleaseEntry(FileEntry&) override { ++releaseCount; }
    const char* GetName() override { return m_Prefix; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateAsDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Enumerate(FileEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry&) override { return false; }

    bool Open(FileEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return 0; }

    std::atomic<int> bindCount{0};
    std::atomic<int> releaseCount{0};

private:
    const char* m_Prefix;
};

// A growable byte store; counts Close calls and destructions through the given counters.
class MemoryStream : public IFile
{
public:
    MemoryStream(int* closes, int* destroyed) : m_Closes(closes), m_Destroyed(destroyed) {}
    ~MemoryStream() override
    {
        if (m_Destroyed)
            ++*m_Destroyed;
    }

    bool IsValid() override { return true; }
    bool Close() override
    {
        if (m_Closes)
            ++*m_Closes;
        return true;
    }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override
    {
        const uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
        const uint64_t count = size < available ? size : available;
        if (count)
            std::memcpy(buffer, bytes.data() + position, count);
        m_Position = position + count;
        if (outBytesRead)
            *outBytesRead = count;
        return true;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* outBytesRead) override
    {
        return ReadAt(m_Position, size, buffer, outBytesRead);
    }
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten) override
    {
        if (bytes.size() < position + size)
            bytes.resize(position + size);
        std::memcpy(bytes.data() + position, data, size);
        m_Position = position + size;
        if (outBytesWritten)
            *outBytesWritten = size;
        return true;
    }
    bool Write(uint64_t size, const void* data, uint64_t* outBytesWritten) override
    {
        return WriteAt(m_Position, size, data, outBytesWritten);
    }
    bool Seek(int64_t offset, SeekOrigin origin) override
    {
        if (origin == SeekOrigin::End)
            m_Position = bytes.size() - offset;
        else if (origin == SeekOrigin::Current)
            m_Position += offset;
        else
            m_Position = offset;
        return true;
    }
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override
    {
        bytes.resize(length);
        return true;
    }
    uint64_t Size() override { return bytes.size(); }

    std::string bytes;

private:
    uint64_t m_Position = 0;
    int* m_Closes;
    int* m_Destroyed;
};
