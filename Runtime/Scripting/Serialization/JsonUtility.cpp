#include "Runtime/Scripting/Serialization/JsonUtility.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/JsonScriptCommands.h"
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace
{
// Set on every transfer the entry points make.
const uint32_t kJsonUtilityTransferFlag = 0x4000;

// Reads the document's root into the object; the list is built for this call.
void ReadObject(JsonReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    ScriptFieldCommandList list;
    BuildJsonCommandList(klass, kScriptJsonRead, list);
    RunScriptCommands(list, &transfer, ScriptInstanceLocation{1, object, klass, -1});
}

void JsonModuleInitialize()
{
    RegisterJsonCommandListBuilders();
}

void JsonModuleCleanup()
{
    UnregisterJsonCommandListBuilders();
}
} // namespace

void JsonUtility::ToJson(ScriptingObjectPtr object, EngineString& output, bool prettyPrint, uint32_t options)
{
    if (object == nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    JsonWriteTransfer transfer(options | kJsonUtilityTransferFlag);
    {
        ScriptFieldCommandList list;
        BuildJsonCommandList(klass, kScriptJsonWrite, list);
        RunScriptCommands(list, &transfer, ScriptInstanceLocation{1, object, klass, -1});
    }
    transfer.OutputToString(output, prettyPrint);
}

ScriptingObjectPtr JsonUtility::FromJsonNew(char* text, ScriptingClassPtr klass, EngineString& error, uint32_t options)
{
    JsonReadTransfer* transfer = CreateJsonReadTransfer(text, error, options);
    if (transfer == nullptr)
        return nullptr;
    // Made only once the text has parsed; a constructor that throws is logged and the object kept.
    ScriptingObjectPtr object = ScriptingObjectNewLogged(klass);
    if (object != nullptr)
        ReadObject(*transfer, object, klass);
    DestroyJsonReadTransfer(transfer);
    return object;
}

bool JsonUtility::FromJsonOverwrite(char* text, ScriptingObjectPtr object, EngineString& error, uint32_t options)
{
    if (object == nullptr)
    {
        error = "Cannot overwrite a null object from JSON.";
        return false;
    }
    JsonReadTransfer* transfer = CreateJsonReadTransfer(text, error, options);
    if (transfer == nullptr)
        return false;
    ReadObject(*transfer, object, ScriptingObjectGetClass(object));
    DestroyJsonReadTransfer(transfer);
    return true;
}

void RegisterModule_JSONSerialize()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&JsonModuleInitialize);
    modules.m_CleanupHooks.Register(&JsonModuleCleanup);
}
