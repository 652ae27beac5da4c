#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"

namespace
{
const char kNotInitialized[] = "<noninit>";

struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct NameTable
{
    std::map<const char*, int32_t, TextLess> map;
    dynamic_array<const char*> names{kMemDynamicArray};
    int32_t counter = 0;
};

// Requests made before the table exists: static initialisers run before start-up. The entries
// are kept after they are resolved, so a later start of the table resolves them again.
struct PendingRequest
{
    int32_t* id;
    const char* name;
};
constexpr int kMaxPendingRequests = 500;
PendingRequest s_Pending[kMaxPendingRequests];
int s_PendingCount = 0;

NameTable* s_Table = nullptr;
// Once the table has started, a request without a table (after the clean-up) is not queued: the
// caller's identifier may not outlive the wait.
bool s_Started = false;
ReadWriteSpinLock s_Lock;

void Intern(int32_t& id, const char* name)
{
    if (s_Table == nullptr)
    {
        if (s_Started)
            return;
        if (s_PendingCount == kMaxPendingRequests)
        {
            LogErrorMessage("Too many shader property names requested before start-up; the name stays unresolved");
            return;
        }
        s_Pending[s_PendingCount++] = {&id, name};
        return;
    }
    if (name == nullptr || std::strcmp(name, kNotInitialized) == 0)
    {
        id = -1;
        return;
    }
    {
        ReadWriteSpinLock::ReadGuard read(s_Lock);
        auto found = s_Table->map.find(name);
        if (found != s_Table->map.end())
        {
            id = found->second;
            return;
        }
    }

    int builtin = -1;
    uint32_t tag = 0;
    if (FindBuiltinVectorParam(name, builtin))
        tag = kBuiltinVectorNameTag;
    else if (FindBuiltinMatrixParam(name, builtin))
        tag = kBuiltinMatrixNameTag;
    else if (FindBuiltinTextureParam(name, builtin))
        tag = kBuiltinTextureNameTag;
    else
        builtin = -1;

    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(LabeledMalloc(length + 1, 16, kMemShader, 0, __FILE__, __LINE__));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::WriteGuard write(s_Lock);
    const int32_t newID = builtin >= 0 ? static_cast<int32_t>(uint32_t(builtin) | tag) : s_Table->counter;
    auto inserted = s_Table->map.emplace(copy, newID);
    if (!inserted.second)
    {
        // Another thread interned the text between the read and the write hold.
        id = inserted.first->second;
        LabeledFree(copy, kMemShader);
        return;
    }
    if (builtin < 0)
    {
        ++s_Table->counter;
        s_Table->names.push_back(copy);
    }
    id = newID;
}

void InitializeTable(void*)
{
    PropertyNameTable::Initialize();
}

void CleanupTable(void*)
{
    PropertyNameTable::Cleanup();
}

// The lock word is made free before anything can take it.
struct TableRegistrar
{
    TableRegistrar()
    {
        s_Lock.Reset();
        StaticInitCleanupRegistry::Register(&InitializeTable, &CleanupTable, 0, nullptr);
    }
};
TableRegistrar s_TableRegistrar;
} // namespace

// The constant-buffer names the stereo and draw-call paths look up by identifier.
FastPropertyName kSLPropQuellinStereoGlobals("QuellinStereoGlobals");
FastPropertyName kSLPropQuellinStereoGlobalsLeftRight("QuellinStereoGlobals_LeftRight");
FastPropertyName kSLPropQuellinStereoEyeIndex("QuellinStereoEyeIndex");
FastPropertyName kSLPropQuellinEyeIndexLeft("QuellinEyeIndex_Left");
FastPropertyName kSLPropQuellinEyeIndexRight("QuellinEyeIndex_Right");
FastPropertyName kSLPropQuellinDrawCallInfo("QuellinDrawCallInfo");

void FastPropertyName::Init(const char* name)
{
    // Without a table after shut-down the name must not keep an identifier of the old table.
    index = -1;
    Intern(index, name);
}

int32_t FastPropertyName::GetIndex(const char* name)
{
    int32_t id = -1;
    Intern(id, name);
    return id;
}

const char* FastPropertyName::GetName(int32_t id)
{
    if (id == -1)
        return kNotInitialized;
    const uint32_t bits = static_cast<uint32_t>(id);
    const int index = static_cast<int>(bits & kFastPropertyNameIndexMask);
    switch (bits & kFastPropertyNameTagMask)
    {
        case kBuiltinVectorNameTag: return GetBuiltinVectorName(index);
        case kBuiltinMatrixNameTag: return GetBuiltinMatrixName(index);
        case kBuiltinTextureNameTag: return GetBuiltinTextureName(index);
        default: break;
    }
    if (s_Table == nullptr)
        return kNotInitialized;
    ReadWriteSpinLock::ReadGuard read(s_Lock);
    if (static_cast<size_t>(id) >= s_Table->names.size())
        return kNotInitialized;
    return s_Table->names[id];
}

int32_t FastPropertyName::FindByNameHash(uint32_t hash)
{
    if (s_Table == nullptr)
        return -1;
    int32_t result = -1;
    ReadWriteSpinLock::ReadGuard read(s_Lock);
    for (const auto& entry : s_Table->map)
        if (ComputePropertyNameHash(entry.first) == hash)
            result = entry.second;
    return result;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    return CRC32(name) & 0x0FFFFFFFu;
}

namespace PropertyNameTable
{
void Initialize()
{
    if (s_Table != nullptr)
        return;
    InitializeBuiltinShaderParamNames();
    s_Started = true;
    void* memory = LabeledNew(sizeof(NameTable), kMemShader, 16, __FILE__, __LINE__);
    s_Table = new (memory) NameTable();
    for (int i = 0; i < s_PendingCount; ++i)
    {
        *s_Pending[i].id = -1;
        Intern(*s_Pending[i].id, s_Pending[i].name);
    }
}

void Cleanup()
{
    if (s_Table == nullptr)
        return;
    for (auto& entry : s_Table->map)
        LabeledFree(const_cast<char*>(entry.first), kMemShader);
    s_Table->~NameTable();
    LabeledDelete(s_Table, kMemShader);
    s_Table = nullptr;
    CleanupBuiltinShaderParamNames();
}

bool IsInitialized()
{
    return s_Table != nullptr;
}

int32_t GetInternedCount()
{
    if (s_Table == nullptr)
        return 0;
    ReadWriteSpinLock::ReadGuard read(s_Lock);
    return s_Table->counter;
}
} // namespace PropertyNameTable
