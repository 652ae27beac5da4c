#pragma once
// The native entry points: the engine side of the seam the application shell calls
// (Kits/SystemShell/Seam/EngineEntryPoints.h declares the life-cycle points), and the player's
// pause, focus and run-in-background logic behind them.
//
//     QuellinStartProcess(argc, argv);       // command line, main thread, early set-up
//     QuellinLaunchEngine(bundlePath);       // script runtime, engine without graphics ("<bundle>/Data")
//     QuellinStartGraphics(false);           // device (device-less when the shell asks), engine graphics
//     QuellinStartFirstScene();              // "level0", loaded when it returns
//     QuellinRunFrame();                     // each tick: one frame, then the quit check
//     QuellinShutdownEngine();               // once; later calls do nothing
//
// A start-up stage that fails prints "   <what failed>" and ends the process with status 1.
// Every entry point runs on the main thread; the pause points warn when they do not.

#include <cstdarg>
#include <cstdint>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogType.h"

// One frame with the batch-mode flag (rendering is its negation), then the quit requests of the
// input manager: the second quits the application through the shell, the first unloads the
// engine's views; both shut the engine down first.
void RunPlayerLoopFrame(bool batchMode);

// Prints "Warning: Calling QuellinPause functions should be done on the main thread!" (no line
// end) on another thread than the recorded main thread.
void QuellinCheckMainThread();

// Pause state 0 running, 1 paused by the VR device, 2 paused by the application. Ignored before
// the build settings load, when unchanged, and for a VR pause during an application pause. With
// notify, the pause callbacks hear true or false (states 2 and 0).
void PlayerSetPause(int32_t state, bool notify);
// "OnApplicationFocus" to every active game object, once the build settings are loaded.
void PlayerSetFocus(bool focused);
// Each entry with (user data, value) when it has user data, else with (value).
void InvokeCallbackArrayWithBool(CallbackArray<bool>& callbacks, bool value);

// ---- Queries and feeds of the shell (thin forwards to the screen and input managers) -------------
// QuellinQueryTargetResolution answers 0 without a screen manager; QuellinWantedOrientation the
// current orientation while automatic rotation (5) is requested (the view queries are declared
// with the seam).
// Every console print goes to the handler first; it goes on to standard output only when the
// handler answers true. Null removes it.
typedef bool QuellinLogWriter(LogType type, const char* format, va_list args);
void QuellinInstallLogWriter(QuellinLogWriter* writer);

// True once QuellinShutdownEngine ran.
bool IsEngineShutDown();

// Application::SetRunInBackground and GetRunInBackground.
#include "Runtime/Player/Application.h"

// The script API's settings reach this shell and this player's pause: QuellinStartProcess puts
// this link into the start-up options.
ApplicationShellLink PlayerApplicationShellLink();
