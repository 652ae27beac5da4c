#pragma once
// PlayerStartup: the player's life between its native entry points (NativeEntryPoints.h) and the
// engine's subsystems: the early set-up, the two start-up stages (without, then with graphics),
// the first scene, the quit request and the ordered shut-down. The steps themselves are the
// engine start-up's (EngineStartup.h), run here in stages; this unit adds what only the player
// does: the global managers from its data folder, the graphics start-up, the shut-down order.
//
//     PlayerEarlyInitialize();                                  // process start
//     if (!PlayerInitEngineNoGraphics(dataPath, bundlePath))    // launch
//         ...                                                   // the caller exits the process
//     ... the graphics device is created ...
//     if (!PlayerInitEngineGraphics()) ...
//     PlayerLoadFirstScene(false);                              // "level0", loaded when it returns
//     ... frames ...
//     PlayerCleanup(true);                                      // quit
//     ... the graphics device is destroyed ...
//     PlayerFinalCleanup();
//
// Each stage prints its failure on the console and answers false; it leaves the engine half
// started. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

struct EngineStartupOptions;
class LoadSceneOperation;

// The engine start-up options the stages use (every step on, the device-less client's flag).
// A test program changes them (its own classes, allocators kept) before PlayerEarlyInitialize.
void SetPlayerStartupOptions(const EngineStartupOptions& options);
EngineStartupOptions& GetPlayerStartupOptions();

// Once until PlayerFinalCleanup: the main thread, its temporary allocator, the file system and
// the static initialisers.
void PlayerEarlyInitialize();
bool IsPlayerEarlyInitialized();

// Relative paths resolve against the data folder; the engine starts without graphics; the first
// group of global managers (indices 0, 1, 10, 6, 11, 19) loads from "globalgamemanagers".
bool PlayerInitEngineNoGraphics(const char* dataPath, const char* applicationBundlePath);
// The persistent manager, the classes, modules, the screen manager and the loop's phases.
bool InitializeEngine();

// Needs the graphics device. The graphics start-up, the GPU check, the remaining global
// managers and the preload data of "globalgamemanagers.assets", then the shaders' time values.
bool PlayerInitEngineGraphics();
// Once (a second call answers true at once): prints the engine version, starts the job queue and
// the asset-bundle workers, creates the global shader property sheet, resolves the message
// callbacks. CleanupEngineGraphics undoes it.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();

// The empty first scene becomes active, then the build's first scene loads ("level0" with
// "sharedassets0.assets"): with async the queued operation is returned (the caller holds a
// reference), else null once it has loaded.
LoadSceneOperation* PlayerLoadFirstScene(bool async);
// The first scene's load itself (the clocks reset, "level0"), without the VR splash's turn: the
// splash calls it when it starts (async) or ends.
LoadSceneOperation* StartFirstSceneLoad(bool async);

// True when the player may shut down: always without player settings; otherwise the quit flags
// are set and "OnApplicationQuit" sent, and a script that clears both cancels a quit that is not
// forced. Then the screen loses focus, the preload thread stops and the scenes are unloaded.
bool PlayerQuitRequest(bool force);
// False when the quit was cancelled (the player runs on, pause state 0).
bool PlayerCleanup(bool force);
// Every object destroyed (DestroyAllObjectsAtShutdown), then the engine's clean-ups and the
// graphics start-up's (CleanupEngineGraphics), the screen manager last.
void CleanupEngine();
// Game objects first (hierarchies, those the engine keeps hidden and the loaded ones last), then
// every other object, the global managers from index 27 down to 1, and the player settings last:
// its table entry is cleared with it.
void DestroyAllObjectsAtShutdown();
void CleanupEngineGraphics();
// After the graphics device was destroyed: the static clean-ups, the file system, the allocators.
void PlayerFinalCleanup();

// Run by the scene load after a scene replaced the loaded ones: callbacks, temporary render
// textures of any age, device state, the log-once set, a full script collection, the physics
// manager's scene reset, the delayed calls bound to the scene load (mask 16) and the quality level
// applied again. It runs no render preparation: the new scene's renderers are not ready for it.
void ResetPlayerForSceneLoad();
// Appends every live game object that carries neither hide flag 4 nor the persistent bit.
void CollectUnloadCandidates(dynamic_array<int32_t>& instanceIDs);
// 0.01 seconds.
void ThreadSleepShort();

// Hears the name of each shut-down step as it begins, from PlayerCleanup to PlayerFinalCleanup
// (null: nobody). The entry points add theirs with NotePlayerLifeCycleStep.
typedef void PlayerLifeCycleStepListener(const char* step);
void SetPlayerLifeCycleStepListener(PlayerLifeCycleStepListener* listener);
void NotePlayerLifeCycleStep(const char* step);
// What the clean-up calls to stop the device's orientation notifications (the shell's; null: none).
void SetOrientationNotificationStop(void (*stop)());
