#include "Runtime/Core/Files/FileSystem/HandlerChain.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"

// Members see the entry bound to themselves, as their own entries are.
template<class Call>
bool HandlerChain::AnyMember(FileEntry& entry, Call call)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        FileSystemHandler* member = m_Handlers[i];
        FileEntry bound;
        std::memcpy(bound.path, entry.path, sizeof(entry.path));
        member->BindEntry(bound);
        const bool answered = call(member, bound);
        entry.lastError = bound.lastError;
        if (answered)
            return true;
    }
    return false;
}

FileSystemHandler* HandlerChain::OwnerOf(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        FileEntry bound;
        std::memcpy(bound.path, entry.path, sizeof(entry.path));
        m_Handlers[i]->BindEntry(bound);
        if (m_Handlers[i]->Exists(bound))
            return m_Handlers[i];
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntry& entry, FileOpenMode mode, uint32_t options)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // The member that opens rebinds the entry to itself.
        m_Handlers[i]->BindEntry(entry);
        if (m_Handlers[i]->Open(entry, mode, options))
            return true;
    }
    BindEntry(entry);
    return false;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* owner = OwnerOf(entry);
    if (!owner)
        return 0;
    FileEntry bound;
    std::memcpy(bound.path, entry.path, sizeof(entry.path));
    owner->BindEntry(bound);
    return owner->Size(bound);
}

#define CHAIN_OWNER_QUERY(Name, Default)                         \
    {                                                            \
        FileSystemHandler* owner = OwnerOf(entry);               \
        if (!owner)                                              \
            return Default;                                      \
        FileEntry bound;                                         \
        std::memcpy(bound.path, entry.path, sizeof(entry.path)); \
        owner->BindEntry(bound);                                 \
        return owner->Name(bound);                               \
    }

bool HandlerChain::IsDirectory(FileEntry& entry)
    CHAIN_OWNER_QUERY(IsDirectory, false) bool HandlerChain::TestFlag4(FileEntry& entry)
        CHAIN_OWNER_QUERY(TestFlag4, false) bool HandlerChain::IsSymlink(FileEntry& entry)
            CHAIN_OWNER_QUERY(IsSymlink, false)

                DateTime HandlerChain::GetModificationTime(FileEntry& entry)
{
    DateTime none;
    FileTimestampClear(none);
    CHAIN_OWNER_QUERY(GetModificationTime, none)
}

bool HandlerChain::HandlesPath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->HandlesPath(path))
            return true;
    return false;
}

EngineString HandlerChain::ToAbsolutePath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        EngineString result = m_Handlers[i]->ToAbsolutePath(path);
        if (!(result == std::string_view(path ? path : "")))
            return result;
    }
    return EngineString(path ? path : "");
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->IsAbsolutePath(path))
            return true;
    return false;
}

void HandlerChain::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool HandlerChain::GetParentDirectory(const char* path, EngineString& outParent)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->GetParentDirectory(path, outParent))
            return true;
    return false;
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    return nullptr;
}

bool HandlerChain::IsLocked(FileEntry& entry)
{
    return AnyMember(entry, [](FileSystemHandler* m, FileEntry& e) { return m->IsLocked(e); });
}

bool HandlerChain::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return AnyMember(entry, [&](FileSystemHandler* m, FileEntry& e) { return m->SetFlags(e, mask, value); });
}

bool HandlerChain::CreateAsFile(FileEntry& entry)
{
    return AnyMember(entry, [](FileSystemHandler* m, FileEntry& e) { return m->CreateAsFile(e); });
}

bool HandlerChain::CreateAsDirectory(FileEntry& entry)
{
    return AnyMember(entry, [](FileSystemHandler* m, FileEntry& e) { return m->CreateAsDirectory(e); });
}

bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    return AnyMember(entry, [&](FileSystemHandler* m, FileEntry& e) { return m->Delete(e, recursive); });
}

bool HandlerChain::GetRealPath(FileEntry& entry, FileEntry& outEntry)
{
    return AnyMember(entry, [&](FileSystemHandler* m, FileEntry& e) { return m->GetRealPath(e, outEntry); });
}

bool HandlerChain::Lock(FileEntry& entry, int32_t kind)
{
    return AnyMember(entry, [&](FileSystemHandler* m, FileEntry& e) { return m->Lock(e, kind); });
}

bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    return AnyMember(from, [&](FileSystemHandler* m, FileEntry& e) {
        FileEntry target;
        std::memcpy(target.path, to.path, sizeof(to.path));
        m->BindEntry(target);
        return m->Copy(e, target);
    });
}

bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    return AnyMember(from, [&](FileSystemHandler* m, FileEntry& e) {
        FileEntry target;
        std::memcpy(target.path, to.path, sizeof(to.path));
        m->BindEntry(target);
        return m->Move(e, target);
    });
}

bool HandlerChain::IsAvailable(FileEntry& entry, uint32_t option)
{
    return AnyMember(entry, [&](FileSystemHandler* m, FileEntry& e) { return m->IsAvailable(e, option); });
}

bool HandlerChain::Exists(FileEntry& entry)
{
    return AnyMember(entry, [](FileSystemHandler* m, FileEntry& e) { return m->Exists(e); });
}

bool HandlerChain::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                             uint32_t filter)
{
    bool any = false;
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        FileEntry bound;
        std::memcpy(bound.path, entry.path, sizeof(entry.path));
        m_Handlers[i]->BindEntry(bound);
        any = m_Handlers[i]->Enumerate(bound, outList, recursive, opaque, filter) || any;
    }
    return any;
}
