#pragma once
// Running script field command lists over managed values: where each field lives, nested
// serializable classes and structs, arrays and lists, and the serialization callbacks.
//
//     ScriptInstanceLocation location{1, instance, klass, -1};
//     RunScriptCommands(list, &transfer, location);
//
// Handlers that need the value behind a reference field (creating a constructed instance for a
// null one) use GetReferenceFieldLocation.

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

struct ScriptFieldCommandList;

// Runs every command of `list` in order; `transfer` is the transfer object of the list's kind.
void RunScriptCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptInstanceLocation& location);
// Runs the commands [first, end) (one nested group) over one value.
void RunChildCommands(const ScriptFieldCommand* first, const ScriptFieldCommand* end, void* transfer,
                      const ScriptInstanceLocation& location);

// The object held by a reference field: a null field gets a new instance of the field's class
// with its default constructor run (an exception is logged), written into the field when
// `store`. An owner without instance gives {object, none, none, -1}.
ScriptInstanceLocation GetReferenceFieldLocation(ScriptingFieldPtr field, const ScriptInstanceLocation& owner,
                                                 bool store);
// The value of a nested-class or nested-struct field of a command.
ScriptInstanceLocation GetNestedInstanceLocation(const ScriptFieldCommand& command,
                                                 const ScriptInstanceLocation& owner);
// Element `index` of an array of structs.
ScriptInstanceLocation GetArrayElementLocation(ScriptingArrayPtr array, ScriptingClassPtr elementClass, int32_t index);
