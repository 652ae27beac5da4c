#pragma once
// The JSON command lists of script classes: the same flat field-command lists as every other
// script-field transfer, under the kinds kScriptJsonWrite and kScriptJsonRead, with the JSON
// converters as handlers. JsonUtility builds a class's list for each call; the JSON module's extra
// builder also puts both lists into every script class cache built while the module runs.
//
//     ScriptFieldCommandList list;
//     BuildJsonCommandList(klass, kScriptJsonWrite, list);
//     JsonWriteTransfer transfer(0x4000);
//     RunScriptCommands(list, &transfer, ScriptInstanceLocation{1, object, klass, -1});
//
// Containers in JSON: a nested serializable class or struct is an object member; an array or
// List`1 is a JSON array (a null one is written as []); an array of nested classes is an array of
// objects. Reading a nested class or a list that is null leaves a new instance in the field, even
// when the JSON has no member for it; a null array stays null then. OnBeforeSerialize runs before
// an object's fields are written, OnAfterDeserialize after they are read.

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

struct ScriptFieldCommandList;
struct ScriptCommandListCache;

// The structural handlers of one JSON kind (null members for other kinds).
struct JsonContainerHandlers
{
    ScriptFieldHandler nestedClass = nullptr; // a nested serializable class or struct field
    ScriptFieldHandler array = nullptr;       // an array or list field; calls the command's element handler
    ScriptFieldHandler classArray = nullptr;  // element handler of arrays and lists of nested classes
    ScriptFieldHandler callback = nullptr;    // OnBeforeSerialize (writing) / OnAfterDeserialize (reading)
};
JsonContainerHandlers GetJsonContainerHandlers(ScriptTransferKind kind);

// The JSON write (kScriptJsonWrite) or read (kScriptJsonRead) list of klass, appended to list.
void BuildJsonCommandList(ScriptingClassPtr klass, ScriptTransferKind kind, ScriptFieldCommandList& list);

// The JSON module's extra builders of script class caches (one list each); registered while the
// module runs. Registering twice, or unregistering what is not registered, does nothing.
void RegisterJsonCommandListBuilders();
void UnregisterJsonCommandListBuilders();
