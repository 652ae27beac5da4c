#include "Tools/Fuzz/FuzzClasses.h"

#include <cstdarg>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS(FuzzNamedObject, 360, "")

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}
}

void StartFuzzedReaders()
{
    static const bool started = [] {
        // Start the manager as the player does: the readers' labels then reach the default
        // allocators (system-heap blocks the sanitizer sees one by one), not the fallback pools.
        Thread::SetMainThreadID();
        GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
        StaticInitCleanupRegistry::ExecuteInitializations();
        SetPrintfRedirect(&Quiet);
        RegisterClass_EditorExtension();
        RegisterClass_NamedObject();
        RegisterClass_FuzzNamedObject();
        TypeManager::Get().RegisterBuiltinTypes();
        TypeManager::Get().InitializeAllTypes();
        RegisterBuiltinTypeConverters();
        RegisterAllowNameConversion("Target", "m_Label", "m_Name");
        return true;
    }();
    (void)started;
}
