#pragma once
// Handlers of object-reference script fields (fields whose class derives from
// QuellinEngine.Object), single fields and arrays or lists of them, one set per transfer kind.
// They carry references: reference remap lists keep their commands.
//
//     ScriptFieldHandlerSet handlers = GetScriptReferenceHandlers(kScriptBinaryRead);
//     // handlers.single moves one field; handlers.array is the element handler of an array command
//
// A field is stored as a persistent reference named "PPtr<$" + the field's class name + ">":
// "m_FileID" (int) and "m_PathID" (SInt64), relative to the file when the transfer works on a
// serialized file (transfer flag 0x1), otherwise the instance identifier and 0. Arrays and lists
// are a "vector" of such references. Reading looks the object up and stores its script object;
// an object that does not exist, or whose script object is not of the field's class, reads as
// null. A read of the persistent manager that names a script behaviour of the same load whose
// script object is not made yet (it is read later) stores null for now and remembers the slot;
// the behaviour's own read fills it (ResolveDeferredScriptReferences).

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

class Object;

// Null members when the kind has no handler (such fields then get no command).
ScriptFieldHandlerSet GetScriptReferenceHandlers(ScriptTransferKind kind);

// The script object a reference field of class `fieldClass` holds for an instance identifier:
// null for 0, for an object that cannot be found or loaded, and for one whose script object is
// not a `fieldClass` (null `fieldClass`: any class). `transferFlags` are the running transfer's:
// with 0x800000 (reads of the persistent manager) the lookup takes the manager's locked path.
ScriptingObjectPtr ScriptReferenceFromInstanceID(int32_t instanceID, ScriptingClassPtr fieldClass,
                                                 uint32_t transferFlags);

// The instance identifiers of the first `count` elements of a managed array of engine objects
// (0 for null elements and destroyed objects). `count` is clamped to the array's length.
void ManagedObjectsToInstanceIDs(ScriptingArrayPtr array, int32_t count, int32_t* outInstanceIDs);
// Puts the script objects of `count` identifiers into the record: a new array of `elementClass`
// replaces the record's when its count differs (also when it holds none), else the elements of
// the same array are overwritten. Lookups as ScriptReferenceFromInstanceID.
void InstanceIDsToManagedObjects(const int32_t* instanceIDs, int32_t count, ScriptingClassPtr elementClass,
                                 uint32_t transferFlags, ScriptArrayRecord& record);

// Called when a script behaviour's read ends: every slot
// that a read left null while waiting for `target`'s script object now gets that object, unless
// the slot was given another value since or the object is not of the slot's class. The waiting
// slots of `target` are forgotten either way.
void ResolveDeferredScriptReferences(Object& target);
// A behaviour that goes away: its waiting slots keep null.
void ForgetDeferredScriptReferences(int32_t targetInstanceID);
// Slots still waiting (tests).
size_t DeferredScriptReferenceCount();
