#include "Runtime/Scripting/CodeManager.h"

#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(CodeManager, 116, "")

template<class TransferFunction>
void CodeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reference remapping visits the script references only.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Scripts, "m_Scripts");
    }
    else
    {
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }
}

void CodeManager::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    LoadAssemblies();

    ScriptingCall catcher = ScriptingCall::ScriptingCallByNames("QuellinEngine.dll", "QuellinEngine",
                                                                "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.GetMethod() != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        catcher.Invoke(&exception, false);
    }

    // Builders first, so the common record is built against the loaded assemblies.
    InvokeScriptingCacheCallbacks();
    GetCommonScriptingClasses();
    FillCoreClasses();
    RebuildNativeTypeTables();
    SetStackTraceProvider(&LogEntryStackTraceHandler);
}

IMPLEMENT_OBJECT_SERIALIZE(CodeManager)
