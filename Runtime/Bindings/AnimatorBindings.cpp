// QuellinEngine.Animator: the name hash that state tests and parameter names use.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// The CRC-32 of the name's UTF-8 bytes; null and empty names hash to 0.
int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const EngineString text = ScriptingStringArgument(name);
    return int32_t(CRC32(text.c_str(), text.size()));
}
} // namespace

void RegisterAnimatorInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Animator::StringToHash", &Animator_StringToHash);
}
