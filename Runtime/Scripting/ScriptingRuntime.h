#pragma once
// Start and stop of the script runtime, around the engine's own start-up and clean-up. The engine
// start-up (Runtime/Player/EngineStartup.h) registers every internal call first (stubs resolve
// their natives by name from their first call on), then starts the runtime:
//
//     RegisterAllInternalCalls();          // Runtime/Bindings
//     if (!InitializeScriptingRuntime(managedFolder, managedFolder, argc, argv)) return 1;
//     ...                                  // engine start-up; CodeManager loads with the managers
//     PlayerCleanup(); ShutdownScriptingRuntime();
//
// The calling thread becomes the runtime's main thread.

#include <cstdint>

// Starts the collector and the runtime, routes the runtime's log lines into the engine's log and
// lets native objects keep script objects. False (with the reason logged) when the runtime
// cannot start, for example when a script class registration is inconsistent.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
// Clears the log's stack-trace provider, detaches native objects from the runtime and stops it
// (pending finalisers are dropped).
void ShutdownScriptingRuntime();
bool IsScriptingRuntimeInitialized();

// The managed-attribute manager's record, handed to the attribute queries.
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
void* GetScriptingAttributeCache();
