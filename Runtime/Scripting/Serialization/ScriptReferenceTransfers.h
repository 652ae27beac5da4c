#pragma once
// Handlers of object-reference script fields (fields whose class derives from
// QuellinEngine.Object), single fields and arrays or lists of them, one set per transfer kind.
// They carry references: reference remap lists keep their commands.
//
//     ScriptFieldHandlerSet handlers = GetScriptReferenceHandlers(kScriptBinaryRead);
//     // handlers.single moves one field; handlers.array is the element handler of an array command

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

// Null members when the kind has no handler (such fields then get no command).
ScriptFieldHandlerSet GetScriptReferenceHandlers(ScriptTransferKind kind);
