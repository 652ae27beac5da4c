#pragma once
// Binding native engine objects to their script objects. A native object has at most one
// script object: it keeps it alive through a strong GC handle, and the script object's first
// field (the native pointer) holds the native object's address. Destroying the native object
// clears both links; the script object then compares equal to null.
//
//     ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(transform);   // made on first use
//     Object* native = ScriptingObjectGetCachedPtr(wrapper);
//     int32_t id = ScriptingObjectToInstanceID(wrapper);                     // 0 once destroyed

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

struct RTTI;

// Under the object-creation lock: an already bound native object keeps its script object (which
// is returned); else both links are set and `managed` is returned.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr managed, Object* native);
// Allocates (no constructor) and binds.
ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* native);
// Allocates, binds, then runs the parameterless constructor; its exception comes back.
ScriptingObjectPtr ScriptingObjectNewBoundAndConstruct(ScriptingClassPtr klass, Object* native,
                                                       ScriptingExceptionPtr* exception);
// Allocates and constructs; a thrown exception is logged and the object still returned.
ScriptingObjectPtr ScriptingObjectNewLogged(ScriptingClassPtr klass);
// Null does nothing; a thrown exception is logged.
void ScriptingObjectRunConstructorLogged(ScriptingObjectPtr object);

// Null for null, for an object whose class has no script class, and for an object whose class is
// exactly CodeBehaviour (a script behaviour makes its own script object from its script).
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* native);
// The script class for a native type, walking up to (not including) Object.
ScriptingClassPtr GetScriptingClassForNativeType(const RTTI* type);
// The same without walking up.
ScriptingClassPtr GetScriptingClassOfNativeType(const RTTI* type);

// 0 for null and for an unbound or destroyed script object.
int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr managed);
// 0 gives null; otherwise loads the object when needed and returns its script object.
ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID);
// The native type a script class names (object searches, resource loads): its own engine class,
// CodeBehaviour for script classes, null outside the engine's Object hierarchy.
const RTTI* ScriptingClassToNativeClass(ScriptingClassPtr klass);

// For native things that are not engine objects but have a script wrapper: `handleRecord`'s first
// word is a GC handle (0 or none: no wrapper yet). A live wrapper is returned; otherwise a new
// object of `klass` (no constructor) gets a strong handle stored in the record and the record's
// address in its native-pointer field.
ScriptingObjectPtr ScriptingObjectFromHandleOrNew(ScriptingGCHandle* handleRecord, ScriptingClassPtr klass);
