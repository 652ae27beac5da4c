#pragma once
// EngineStartup: the engine's one start-up and its matching shut-down. The player, every test
// environment, the fuzz targets and the benchmarks start the engine here, each leaving out what it
// does not need; no other place repeats these steps, so a class, a module or a hook added to the
// start-up reaches every program at once. The later stages of the player's start-up (the global
// managers, graphics, the first scene) are added to this unit, not written beside it.
//
//     // The player: every step, in the order below.
//     EngineStartupOptions options;
//     options.argc = argc;
//     options.argv = argv;
//     if (!StartEngine(options))
//         return 1;
//     ...
//     StopEngine();                                      // the steps that ran, in reverse
//
//     // A test program of the object model: its own classes, nothing else.
//     EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
//     options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterMyTestClasses};
//     StartEngine(options);        // in a GoogleTest environment: Tests/Support/EngineTestEnvironment.h
//
// The steps, in order; each runs only when its option is on (the first and the numbering always):
//   1. Early set-up: the command line (when argc > 0); the main thread's identity; its temporary
//      allocator of 1 MiB, which installs the labelled allocators, and the log's stack-trace
//      settings from the command line (memoryManager); the platform kit's log joined to the engine's;
//      the file system (fileSystem); every static initialiser (StaticInitCleanupRegistry); the
//      core's preference store backed by the player preferences (playerPreferences); the
//      application settings' shell link (applicationShellLink).
//   2. The script runtime (scriptRuntime): every internal call is registered
//      (RegisterAllInternalCalls), then the runtime starts (InitializeScriptingRuntime).
//   3. The persistent manager (persistentManager): the path-name manager, installed as the global
//      one, with the built-in type conversions of stored fields (CreatePersistentManager).
//   4. The engine (InitializeEngine): the build's classes (engineClasses: RegisterEngineClasses,
//      with the built-in types) and the program's own (classRegistrations), then every class is
//      numbered; the managed-attribute manager (scriptRuntime); the asynchronous read manager
//      (asyncReadManager); the message handler over the classes (messageHandler); the global
//      manager table (managerTable); the engine modules and their initialise hooks
//      (engineModules: RegisterEngineModules); every class's start-up callback, where modules
//      install their hooks into the layers below them; the scripting layer's type load-order
//      table (scriptRuntime); the game clock the object model reads (the time manager's) and the
//      shaders' time inputs (from the same), the player settings' cursor hook (the input
//      manager's default cursor) and the player's phases of the player loop
//      (InstallPlayerLoopCallbacks, the preload manager's phase included); the hook
//      that ends the process when the build settings name data it cannot run (tests and tools
//      replace it with one that records the call); the player preferences that remember the
//      quality level (playerPreferences); with the script runtime, the scripting bridge's lookup and
//      call of the static methods the build runs when the game starts; loading's hooks: the preload
//      thread's attachment to the script runtime (scriptRuntime), the preload data's asset list for
//      the global-manager loader, the built-in files' paths in the application's folder
//      (persistentManager and fileSystem), and the built-in resources' rows (builtinResources).
//   5. The graphics device (graphicsDevice): the threading options from the command line
//      (ParseGfxThreadingOptions), then InitializeGfxDevice(graphicsDeviceFlags); a device that cannot
//      be created ends the start-up ("gfx device initialization failed"), and so does one the
//      linear-rendering check refuses (CheckLinearRenderingSupport).
//   6. A scripting manager in its global slot that lists `scriptAssemblies` and has loaded them,
//      as after the global managers load (only when the list is not empty).
// StopEngine undoes the steps that ran, in reverse: the scripting manager; the background job
// queue's workers; the graphics device; the preload manager (queued loads cancelled), the built-in
// resources and loading's hooks; the loop's table, the cursor hook and the game clock; the class
// clean-up callbacks and the modules' clean-up hooks; the message handler and the tables; the
// script runtime; the persistent manager and the read manager; the static clean-ups; the file
// system; the memory manager's final maintenance, the log and the main thread's allocators.
//
// The player (PlayerStartup.h) runs the same steps in stages, at the moments its entry points
// decide: StartEngineEarly (step 1), StartEngineScriptRuntime (2), StartEngineWithoutGraphics (3
// and 4), StartEngineGraphicsDevice (5, with the creation flags the shell's request gives); and
// stops them with StopEngineWithoutGraphics (the clean-ups of 3 and 4, without the read services),
// StopEngineScriptRuntime (the runtime, then the persistent manager and the read thread),
// StopEngineGraphicsDevice and StopEngineEarly (whatever still runs, then the reverse of 1). Each
// stage runs once per start; a stage that did not run is not undone.
//
// Main thread only. StartEngine runs once until StopEngine; it returns false, with the failing
// step named on the console and the steps before it undone, when a step fails.

#include <cstddef>
#include <vector>

#include "Runtime/Player/Application.h"

typedef void EngineClassRegistrationFunction();

struct EngineStartupOptions
{
    // The command line; argc 0 leaves it as it is.
    int argc = 0;
    const char* const* argv = nullptr;

    bool memoryManager = true; // the main thread's temporary allocator and the labelled allocators
    // StopEngine's last step: the memory manager's final maintenance, the log's clean-up and the
    // allocators' tear-down. A program that goes on allocating and freeing after StopEngine (a test
    // program: its framework frees its blocks at exit) leaves it off.
    bool memoryManagerShutdown = true;
    bool fileSystem = true;        // CreateFileSystem
    bool playerPreferences = true; // the core's preference store backed by the player preferences
    bool scriptRuntime = true;     // internal calls, the script runtime, its engine-side tables
    bool persistentManager = true; // the path-name persistent manager
    bool engineClasses = true;     // the build's class list (RegisterEngineClasses)
    bool builtinTypes = true;      // the built-in types, when engineClasses is off
    bool asyncReadManager = true;  // the asynchronous read thread
    bool messageHandler = true;    // message dispatch over the classes
    bool managerTable = true;      // the global manager table (InitManagerTypeTable)
    bool engineModules = true;     // RegisterEngineModules and the modules' initialise hooks
    bool graphicsDevice = true;    // InitializeGfxDevice; DestroyGfxDevice at the stop
    // Creation flags of the device: 8 is the client without a real device (renderer code 4), the
    // only device this build can create until the back ends exist.
    unsigned graphicsDeviceFlags = 8;
    // The built-in resources' rows are registered (their objects load on first request); until
    // the graphics start-up exists they are registered with the engine's classes.
    bool builtinResources = true;

    // Where the script API's application settings go beyond storing themselves (the shell's
    // frame-rate change, leaving the player's pause); installed in step 1, emptied by the stop.
    // The native entry points fill it; programs without a shell leave it empty.
    ApplicationShellLink applicationShellLink;

    // A program's own classes (test classes), registered after the build's and before numbering.
    std::vector<EngineClassRegistrationFunction*> classRegistrations;
    // Script images the scripting manager loads ("QuellinEngine.dll", ...); empty: no manager.
    std::vector<const char*> scriptAssemblies;

    // The object model alone: static initialisers, the given classes with the built-in types,
    // numbering and the classes' start-up callbacks (allocators, files, runtime, managers off).
    static EngineStartupOptions ObjectModelOnly();
    // The script runtime over the object model with the build's classes, the message handler and
    // the manager table; no allocators, files, persistent manager, read thread or modules.
    static EngineStartupOptions ScriptingWithoutData();
    // The same with the scripting manager over the engine's script API and the game's image
    // ("QuellinEngine.dll", "Assembly-CSharp.dll").
    static EngineStartupOptions ScriptingWithGameImages();
};

// Runs the start-up steps the options ask for; false when a step failed (see above).
bool StartEngine(const EngineStartupOptions& options);
// Undoes what StartEngine did, in reverse; nothing when the engine is not started.
void StopEngine();
bool IsEngineStarted();
// The options the running engine was started with.
const EngineStartupOptions& GetEngineStartupOptions();

// The stages (see above). StartEngineEarly is refused (false) while the engine is started.
bool StartEngineEarly(const EngineStartupOptions& options);
// False when the script runtime failed to start (nothing when its option is off: true).
bool StartEngineScriptRuntime();
void StartEngineWithoutGraphics();
// False when no device could be created with these flags.
bool StartEngineGraphicsDevice(unsigned flags);
void StopEngineWithoutGraphics();
void StopEngineScriptRuntime();
void StopEngineGraphicsDevice();
void StopEngineEarly();
