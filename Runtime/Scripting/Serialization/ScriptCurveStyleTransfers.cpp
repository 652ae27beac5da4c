#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
void SkipUnsupportedValue(const ScriptFieldCommand& command, ScriptCommandRunState&)
{
    std::string message = FormatString("Script field '%s' of type '%s' is not supported; it was skipped",
                                       command.fieldName ? command.fieldName : "", command.typeName ? command.typeName : "");
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeWarning, 0);
}
}  // namespace

ScriptFieldHandlerSet GetScriptCurveStyleHandlers(ScriptTransferKind kind, ScriptCurveStyleFieldType)
{
    switch (kind)
    {
        case kScriptBinaryRead:
        case kScriptSwappedBinaryRead:
        case kScriptBinaryWrite:
        case kScriptTypeTreeRead:
        case kScriptTypeTreeBuild:
        case kScriptRemapReferences:
            return ScriptFieldHandlerSet{&SkipUnsupportedValue, &SkipUnsupportedValue};
        default:
            return ScriptFieldHandlerSet{};
    }
}
