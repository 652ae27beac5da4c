#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <new>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
const char kEngineAssembly[] = "QuellinEngine.dll";

const CommonScriptingEntry kEntries[] = {
#define COMMON_SCRIPTING_CLASS_ENTRY(field, ns, name, kind) \
    {ns, name, nullptr, kind, offsetof(CommonScriptingClasses, field)},
#define COMMON_SCRIPTING_METHOD_ENTRY(field, ns, klass, method, kind) \
    {ns, klass, method, kind, offsetof(CommonScriptingClasses, field)},
    COMMON_SCRIPTING_CLASSES(COMMON_SCRIPTING_CLASS_ENTRY, COMMON_SCRIPTING_METHOD_ENTRY)
#undef COMMON_SCRIPTING_CLASS_ENTRY
#undef COMMON_SCRIPTING_METHOD_ENTRY
};
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);
static_assert(sizeof(CommonScriptingClasses) == kEntryCount * sizeof(void*), "one pointer per entry");

CallbackArray<>& Builders()
{
    static CallbackArray<> builders;
    return builders;
}

CallbackArray<>& Clearers()
{
    static CallbackArray<> clearers;
    return clearers;
}

// Lives until the process ends: readers keep references to it.
CommonScriptingClasses* s_Record = nullptr;

void FillRecord(CommonScriptingClasses& record)
{
    char* base = reinterpret_cast<char*>(&record);
    for (const CommonScriptingEntry& e : kEntries)
    {
        void* value;
        if (e.methodName == nullptr)
            value = const_cast<scriptrt::ClassInfo*>(
                e.kind == kOptional ? FindScriptingClassByPath(kEngineAssembly, e.nameSpace, e.className)
                                    : FindScriptingClassOrReport(kEngineAssembly, e.nameSpace, e.className));
        else
            value = const_cast<scriptrt::MethodInfo*>(
                e.kind == kOptional
                    ? FindScriptingMethodByPath(kEngineAssembly, e.nameSpace, e.className, e.methodName)
                    : FindScriptingMethodByPathOrReport(kEngineAssembly, e.nameSpace, e.className, e.methodName));
        __builtin_memcpy(base + e.offset, &value, sizeof(value));
    }
}

// Rebuilt in place, so references handed out earlier see the new entries.
void BuildCommonScriptingClasses()
{
    FillRecord(*s_Record);
}
} // namespace

const CommonScriptingEntry* GetCommonScriptingEntries(size_t* count)
{
    *count = kEntryCount;
    return kEntries;
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    if (s_Record == nullptr)
    {
        void* memory = LabeledNew(sizeof(CommonScriptingClasses), kMemScriptManager, alignof(CommonScriptingClasses),
                                  __FILE__, __LINE__);
        s_Record = new (memory) CommonScriptingClasses();
        BuildCommonScriptingClasses();
        RegisterScriptingCacheCallbacks(&BuildCommonScriptingClasses);
    }
    return *s_Record;
}

bool RegisterScriptingCacheCallbacks(ScriptingCacheBuilder builder)
{
    return Builders().Register(builder);
}

bool RegisterScriptingCacheCallbacks(ScriptingCacheBuilder builder, ScriptingCacheBuilder clear)
{
    if (!Builders().Register(builder))
        return false;
    if (clear != nullptr && !Clearers().Register(clear))
    {
        Builders().Unregister(builder);
        return false;
    }
    return true;
}

void InvokeScriptingCacheCallbacks()
{
    Builders().Invoke();
}

void InvokeScriptingCacheClearCallbacks()
{
    Clearers().Invoke();
}
