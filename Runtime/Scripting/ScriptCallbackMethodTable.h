#pragma once
// The engine callbacks a script class may implement, one per fixed slot of every script class's
// method cache (CodeScriptCache): the name looked up and, for callbacks whose parameters are
// fixed, a checker that decides whether the found method is kept. Modules with callbacks of their
// own (the animation module's state-machine callbacks, slots 22-28) install them at start-up:
//
//     static ScriptingMethodPtr CheckStateEnter(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
//     {
//         const ScriptingClassPtr expected[] = {animatorClass, stateInfoClass, int32Class};
//         return CheckMethodParameters(method, klass, expected, 3, context) ? method : nullptr;
//     }
//     SetScriptingCallbackMethod(kSlotOnStateEnter, &CheckStateEnter, "OnStateEnter");
//
// Entries are written and read with atomic stores and loads; caches read them when they are built.

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

class Object;

// The fixed slots of the method table.
enum ScriptCallbackSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5, // "Start" that is not a coroutine
    kSlotMain = 6,  // "Main" that is not a coroutine
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotStartCoroutine = 11, // "Start", coroutine or not
    kSlotMainCoroutine = 12,  // "Main", coroutine or not
    kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14,
    kSlotOnGUI = 15,
    kSlotOnValidate = 16,
    kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    kSlotOnStateEnter = 22, // 22-28: filled by the animation module
    kSlotOnStateExit = 23,
    kSlotOnStateUpdate = 24,
    kSlotOnStateMove = 25,
    kSlotOnStateIK = 26,
    kSlotOnStateMachineEnter = 27,
    kSlotOnStateMachineExit = 28,
    kScriptCallbackSlotCount = 29,
    kScriptCallbackTableSize = 30, // one spare entry, never read by caches
};

// Receives the method found under the slot's name; returns the method to keep, or null to leave
// the slot empty (after logging why).
typedef ScriptingMethodPtr (*ScriptCallbackChecker)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                    Object* context);

// Slot outside 0..29: ignored. A null name clears the slot.
void SetScriptingCallbackMethod(int32_t slot, ScriptCallbackChecker checker, const char* name);
const char* GetScriptingCallbackMethodName(int32_t slot);        // null when unset or out of range
ScriptCallbackChecker GetScriptingCallbackChecker(int32_t slot); // null when none

// The message the cache warns about, and the warning's explanation.
extern const char kOnLevelWasLoadedName[];
extern const char kOnLevelWasLoadedDeprecation[];

// True when the method has exactly `count` parameters and each expected class derives from (or is)
// the class of the parameter at its place, or that parameter is System.Object. Otherwise a script
// error naming the class and the method is logged against the context object and false returned.
// `count` is 1 to 4.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int32_t count, Object* context);
