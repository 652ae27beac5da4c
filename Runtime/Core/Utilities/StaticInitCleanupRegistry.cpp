#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Zero-initialised storage: registrations from static constructors of any translation unit
// may arrive before this file's own constructors would run, so the registry has none.
constinit StaticInitCleanupRegistry s_Registry{};

void CopyName(char (&dest)[32], const char* source)
{
    size_t length = source ? std::strlen(source) : 0;
    if (length > 31)
        length = 31;
    if (length)
        std::memcpy(dest, source, length);
    dest[length] = '\0';
}

void InitializeEntry(void* userData)
{
    StaticInitCleanupRegistry::Entry* entry = static_cast<StaticInitCleanupRegistry::Entry*>(userData);
    if (!entry->object)
        entry->Allocate();
}

void CleanupEntry(void* userData)
{
    static_cast<StaticInitCleanupRegistry::Entry*>(userData)->Destroy();
}
}

void StaticInitCleanupRegistry::Register(Function initialize, Function cleanup, int order, void* userData)
{
    s_Registry.AddRecord(initialize, cleanup, order, userData);
}

void StaticInitCleanupRegistry::ExecuteInitializations()
{
    s_Registry.RunInitializations();
}

void StaticInitCleanupRegistry::ExecuteCleanups()
{
    s_Registry.RunCleanups();
}

void StaticInitCleanupRegistry::AddRecord(Function initialize, Function cleanup, int order, void* userData)
{
    if (count >= kMaxRecords)
        std::_Exit(-1);
    records[count] = Record{order, userData, initialize, cleanup, false};
    ++count;
}

void StaticInitCleanupRegistry::RunInitializations()
{
    // Sort an index, not the records: clean-up must still see registration order.
    int16_t index[kMaxRecords];
    int32_t sorted = count;
    for (int32_t i = 0; i < sorted; ++i)
        index[i] = static_cast<int16_t>(i);
    std::stable_sort(index, index + sorted,
                     [this](int16_t a, int16_t b) { return records[a].order < records[b].order; });

    // count is read again after every call: records an initialiser registers run after the
    // sorted ones, in registration order.
    for (int32_t i = 0; i < count; ++i)
    {
        Record& record = records[i < sorted ? index[i] : i];
        if (record.initialize && !record.done)
        {
            record.initialize(record.userData);
            record.done = true;
        }
    }
}

void StaticInitCleanupRegistry::RunCleanups()
{
    for (int32_t i = count - 1; i >= 0; --i)
        if (records[i].cleanup)
            records[i].cleanup(records[i].userData);
}

void StaticInitCleanupRegistry::Entry::Init(const char* area, const char* name, int mode, int order,
                                            StaticInitCleanupRegistry* registry)
{
    CopyName(areaName, area);
    CopyName(objectName, name);
    if (mode == 0)
        Allocate();
    (registry ? *registry : s_Registry).AddRecord(mode == 1 ? InitializeEntry : nullptr, CleanupEntry, order, this);
}

void StaticInitCleanupRegistry::Entry::Allocate()
{
    void* memory = LabeledNew(type->size, memoryLabel, alignment, "", __LINE__);
    if (!memory)
        return;
    type->construct(memory);
    object = memory;
}

void StaticInitCleanupRegistry::Entry::Destroy()
{
    if (!object)
        return;
    type->destroy(object);
    LabeledDelete(object, memoryLabel);
    object = nullptr;
}
