#pragma once
// Script reachability for the unused-asset collection: which managed engine objects script code
// can still reach, from given managed roots and from the statics. Thin calls over the script
// runtime's reachability walk (scriptrt/Reachability.h), plus the collection's scripting hooks
// built on them, which the engine start-up installs.
//
//     ScriptingLivenessState* state = ScriptingLivenessBegin(common.object, 4096, &Found, data,
//                                                            nullptr, nullptr);   // world stopped
//     ScriptingLivenessFromRoot(state, behaviour->GetInstance());
//     ScriptingLivenessFromStatics(state);
//     ScriptingLivenessEnd(state);                                               // world restarted
//
// Between Begin and End every other attached thread is stopped: no managed allocation, no
// managed calls. Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

struct ScriptingLivenessState;
struct UnusedAssetScriptingHooks;

// A batch of reached managed objects of the filter class (at most the capacity given to Begin).
typedef void ScriptingLivenessCallback(ScriptingObjectPtr const* objects, uint32_t count, void* userData);
// Called once before the world stops and once after it starts again (either may be null).
typedef void ScriptingWorldCallback();

// Null for a null filter or callback, or a capacity of 0 (one error line).
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, uint32_t capacity,
                                               ScriptingLivenessCallback* callback, void* userData,
                                               ScriptingWorldCallback* onWorldStop,
                                               ScriptingWorldCallback* onWorldStart);
void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ScriptingObjectPtr root);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state);

// The collection's view of the above: reached managed engine objects are handed over as their
// native objects; a script behaviour's managed instance is a further root; unmarked behaviours run
// their unload callbacks.
const UnusedAssetScriptingHooks& GetUnusedAssetScriptingHooksForScripts();
