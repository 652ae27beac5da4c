#pragma once
// Coroutines: script enumerators that a script behaviour steps through over several frames. Each
// step runs MoveNext; the value yielded decides when the next step runs (next frame, after some
// seconds of game time, at the next fixed step, at the end of the frame, when another coroutine
// ends). The steps are scheduled through the delayed-call manager on the behaviour's instance
// identifier, so nothing runs once the behaviour is gone.
//
//     Coroutine* running = StartCoroutineByName(*behaviour, "Reload", nullptr);
//     ScriptingObjectPtr handle = StartCoroutineWithEnumerator(*behaviour, enumerator);  // QuellinEngine.Coroutine
//     StopAllCoroutines(*behaviour);
//
// Every party that will continue a coroutine (a pending delayed call, a waiting coroutine) holds
// one reference; the behaviour's list holds none. A record referred to by a managed handle lives
// until the handle is finalized. Coroutines that resume each other at once (through finished
// handles or finished nested coroutines) do so up to a fixed depth; deeper resumes wait for the
// next frame, so a long chain cannot exhaust the stack. Main thread only.

#include <cstdint>

#include "Runtime/Scripting/CodeBehaviour.h"

class AsyncOperation;
#include "Runtime/Scripting/ScriptingApi.h"

struct Coroutine
{
    CoroutineListNode listNode; // first: the behaviour's list links records through it
    ScriptingObjectPtr enumerator;
    ScriptingGCHandle enumeratorHandle;
    ScriptingMethodPtr startMethod; // null for coroutines started from an enumerator
    uint8_t startMethodFlag;
    ScriptingMethodPtr moveNext;
    ScriptingMethodPtr current;
    CodeBehaviour* behaviour; // null once stopped
    int32_t behaviourID;      // the behaviour's instance identifier, kept here so a step need not read the behaviour
    int32_t refCount;
    uint32_t heldByHandle;
    uint8_t finished;
    Coroutine* waitedOnBy;
    Coroutine* waitingFor;
    AsyncOperation* operation; // the operation this one waits for, counted; null when none

    bool IsInList() const { return listNode.IsInList(); }

    // One step; true when the reference the caller holds for it is still to be released.
    static bool Run(Coroutine* coroutine, bool* threw);
    // The callback of every continuation.
    static int32_t Continue(Object* object, void* userData);
    static void ProcessYield(Coroutine* coroutine, ScriptingObjectPtr yielded);
    static void Release(void* userData);
    // The managed handle was finalized.
    static void ReleaseFromHandle(Coroutine* coroutine);
};

// Returns false (after logging) when the enumerator has no MoveNext or get_Current. The coroutine
// is null when it ended in its first step.
bool CreateCoroutine(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod,
                     Coroutine** out);
// A coroutine when the method returns System.Collections.IEnumerator, else null.
Coroutine* StartCoroutineFromResult(CodeBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr result);
Coroutine* StartCoroutineByName(CodeBehaviour& behaviour, const char* name, ScriptingObjectPtr argument);
// The managed QuellinEngine.Coroutine handle, or null.
ScriptingObjectPtr StartCoroutineWithEnumerator(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator);
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
// The native record of a managed handle; null for null or an empty handle.
Coroutine* CoroutineFromHandle(ScriptingObjectPtr handle);

void StopCoroutine(CodeBehaviour& behaviour, Coroutine* coroutine);
void StopCoroutineByEnumerator(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator);
void StopCoroutineByName(CodeBehaviour& behaviour, const char* name);
void StopAllCoroutines(CodeBehaviour& behaviour);

// The number of coroutine records alive (tests and leak checks).
int32_t GetLiveCoroutineCount();
