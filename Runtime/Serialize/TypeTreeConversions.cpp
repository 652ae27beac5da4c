#include "Runtime/Serialize/TypeTreeConversions.h"

#include <atomic>
#include <functional>
#include <map>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
// Two levels keyed by text, so lookups with plain C strings allocate nothing.
typedef std::map<std::string, std::set<std::string>, std::less<>> OldNamesOfType;

struct ConversionTables
{
    std::map<std::string, OldNamesOfType, std::less<>> oldNames;
    std::map<std::string, std::map<std::string, ConversionFunction*, std::less<>>, std::less<>> converters;
};

Mutex s_Lock;
std::atomic<ConversionTables*> s_Tables{nullptr};

// Caller holds s_Lock.
ConversionTables& GetOrCreateTables()
{
    ConversionTables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
    {
        void* memory = LabeledNew(sizeof(ConversionTables), kMemSerialization,
                                  alignof(ConversionTables) < 16 ? 16 : alignof(ConversionTables), __FILE__, __LINE__);
        tables = new (memory) ConversionTables();
        s_Tables.store(tables, std::memory_order_release);
    }
    return *tables;
}

void CreateConversionTables(void*)
{
    MutexLockGuard guard(s_Lock);
    GetOrCreateTables();
}

void DestroyConversionTables(void*)
{
    MutexLockGuard guard(s_Lock);
    ConversionTables* tables = s_Tables.exchange(nullptr, std::memory_order_acq_rel);
    if (tables == nullptr)
        return;
    tables->~ConversionTables();
    LabeledDelete(tables, kMemSerialization);
}

StaticInitCleanupRegistrar s_ConversionTablesRegistrar(CreateConversionTables, DestroyConversionTables, 0, nullptr);
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    if (typeName == nullptr || oldName == nullptr || newName == nullptr)
        return;
    MutexLockGuard guard(s_Lock);
    GetOrCreateTables().oldNames[typeName][newName].insert(oldName);
}

const std::set<std::string>* FindAllowNameConversions(const char* typeName, const char* newName)
{
    if (typeName == nullptr || newName == nullptr || s_Tables.load(std::memory_order_acquire) == nullptr)
        return nullptr;
    MutexLockGuard guard(s_Lock);
    ConversionTables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
        return nullptr;
    auto type = tables->oldNames.find(typeName);
    if (type == tables->oldNames.end())
        return nullptr;
    auto names = type->second.find(newName);
    return names == type->second.end() ? nullptr : &names->second;
}

void RegisterConverter(const char* storedType, const char* runningType, ConversionFunction* function)
{
    if (storedType == nullptr || runningType == nullptr)
        return;
    MutexLockGuard guard(s_Lock);
    GetOrCreateTables().converters[storedType][runningType] = function;
}

void UnregisterConverter(const char* storedType, const char* runningType)
{
    if (storedType == nullptr || runningType == nullptr)
        return;
    MutexLockGuard guard(s_Lock);
    ConversionTables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
        return;
    auto stored = tables->converters.find(storedType);
    if (stored == tables->converters.end())
        return;
    auto running = stored->second.find(runningType);
    if (running != stored->second.end())
        stored->second.erase(running);
}

void ClearConverters()
{
    MutexLockGuard guard(s_Lock);
    if (ConversionTables* tables = s_Tables.load(std::memory_order_acquire))
        tables->converters.clear();
}

ConversionFunction* FindConverter(const char* storedType, const char* runningType)
{
    if (storedType == nullptr || runningType == nullptr || s_Tables.load(std::memory_order_acquire) == nullptr)
        return nullptr;
    MutexLockGuard guard(s_Lock);
    ConversionTables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
        return nullptr;
    auto stored = tables->converters.find(storedType);
    if (stored == tables->converters.end())
        return nullptr;
    auto running = stored->second.find(runningType);
    return running == stored->second.end() ? nullptr : running->second;
}
