#include "Runtime/Scripting/ScriptingRuntime.h"

#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "scriptrt/Class.h"
#include "scriptrt/Log.h"

namespace
{
const ScriptingObjectBridge kObjectBridge = {&ScriptingGCHandleNew, &ScriptingGCHandleFree,
                                             &ScriptingObjectSetCachedPtr};

void* s_AttributeCache = nullptr;

void RuntimeLogHook(scriptrt::LogLevel level, const char* text)
{
    const uint32_t mode = level == scriptrt::LogLevel::Error     ? kLogModeError
                          : level == scriptrt::LogLevel::Warning ? kLogModeWarning
                                                                 : 0x4u;
    LogMessage(text, 0, "", 0, mode | kLogModeNoStackTrace, 0);
}
} // namespace

bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    // The substitute runtime reads no configuration or assembly files (its metadata is compiled
    // in) and takes no command line; the folders and arguments have no use here.
    (void)configFolder;
    (void)dataFolder;
    (void)argc;
    (void)argv;
    scriptrt::SetLogHook(&RuntimeLogHook);
    if (!scriptrt::Initialize())
    {
        LogErrorMessage(
            "The script runtime failed to start: its class registrations are inconsistent (see the lines above).");
        return false;
    }
    SetScriptingObjectBridge(&kObjectBridge);
    return true;
}

void ShutdownScriptingRuntime()
{
    // Records of script classes go with the domain they were looked up in.
    InvokeScriptingCacheClearCallbacks();
    SetStackTraceProvider(nullptr);
    SetScriptingObjectBridge(nullptr);
    scriptrt::Shutdown();
}

bool IsScriptingRuntimeInitialized()
{
    return scriptrt::IsInitialized();
}

void CreateManagedAttributeManager()
{
    if (s_AttributeCache == nullptr)
        s_AttributeCache = LabeledMalloc(1, 1, kMemManagedAttributeManager, 0, __FILE__, __LINE__);
}

void DestroyManagedAttributeManager()
{
    if (s_AttributeCache != nullptr)
        LabeledFree(s_AttributeCache, kMemManagedAttributeManager);
    s_AttributeCache = nullptr;
}

void* GetScriptingAttributeCache()
{
    return s_AttributeCache;
}
