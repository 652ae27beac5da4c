// Internal calls of QuellinEngine.TextAsset: its contents as text and as bytes.
#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
// The text ends at the first zero byte of the contents.
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetNativeOrRaise<TextAsset>(self).GetScript().c_str());
}

// Every byte of the contents, zero bytes included.
ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    const EngineString& contents = GetNativeOrRaise<TextAsset>(self).GetScript();
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr byteClass = manager != nullptr && manager->GetCoreClasses().byte != nullptr
                                      ? manager->GetCoreClasses().byte
                                      : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Byte");
    return ScriptingArrayFromValues(byteClass, contents.data(), contents.size(), 1);
}

void Register_TextAsset_get_text()
{
    RegisterInternalCall("QuellinEngine.TextAsset::get_text", &TextAsset_get_text);
}
void Register_TextAsset_get_bytes()
{
    RegisterInternalCall("QuellinEngine.TextAsset::get_bytes", &TextAsset_get_bytes);
}
} // namespace

void RegisterTextAssetInternalCalls()
{
    Register_TextAsset_get_text();
    Register_TextAsset_get_bytes();
}
