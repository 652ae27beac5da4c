#pragma once
// HandlerChain: a handler made of other handlers, asked in turn, the last added first. The
// file system lays the player-data archive over the local handler with one:
//
//     HandlerChain chain;
//     chain.AddHandler(localHandler);
//     chain.AddHandler(archive);        // asked first: serves the files it has
//
// An entry opened through the chain is bound to the member that opened it. Members are not
// owned.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain() : m_Handlers(kMemNewDelete) {}
    void AddHandler(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Chain"; }
    bool GetParentDirectory(const char* path, EngineString& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlag4(FileEntry& entry) override;
    bool IsSymlink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursively(FileEntry& entry) override { return Delete(entry, true); }
    bool GetRealPath(FileEntry& entry, FileEntry& outEntry) override;
    bool Lock(FileEntry& entry, int32_t kind) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool IsAvailable(FileEntry& entry, uint32_t option) override;
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                   uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // The member that has the entry (asked as the entry bound to it), or null.
    FileSystemHandler* OwnerOf(FileEntry& entry);
    template<class Call>
    bool AnyMember(FileEntry& entry, Call call);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
