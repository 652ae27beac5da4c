#pragma once
// Native half of the script side of the Director: the internal calls of
// QuellinEngine.Experimental.Director (Playable, Playables, GenericMixerPlayable), the two checks
// every call runs on the handles it is given, and the hooks through which the Director reaches
// script objects (callbacks, handles, the user-data object), installed at start-up:
//
//     SetPlayableScriptHooks(GetPlayableScriptHooksForScripts());
//     ...
//     Playable* native = nullptr;
//     ScriptingObjectPtr object = CreateScriptPlayable(scriptClass, 0, &native);
//
// A handle is {record, version}; the checks raise the script exceptions that tell a handle never
// created (version 0), the empty place (no record) and a destroyed playable apart.

#include <cstdint>

#include "Runtime/Director/Playable.h"
#include "Runtime/Scripting/ScriptingApi.h"

// Raises InvalidOperationException or NullReferenceException unless the handle is valid.
void CheckPlayableHandle(const PlayableHandle& handle);
// The same for a playable given as an argument, with texts naming the argument; with nullAllowed
// a handle without a record (and a version other than 0) passes and means "no playable".
void CheckPlayableArgument(const PlayableHandle& handle, bool nullAllowed);

const PlayableScriptHooks& GetPlayableScriptHooksForScripts();

// A playable of the kind with a new script object of the class (a ScriptPlayable subclass): the
// object gets its handle before its constructor runs. Null (and no playable) when the object
// cannot be made.
ScriptingObjectPtr CreateScriptPlayable(ScriptingClassPtr klass, int32_t kind, Playable** playable);

void RegisterPlayableInternalCalls();
