#pragma once
// Native side of the script log: the mode bits of a script log message, what happens after an
// exception that no script code caught has been logged, and the listener that hands log entries to
// the scripts' log-message events.
//
//     LogMessage(text, 0, file, line, ScriptLogModeForLogType(type), instanceID);
//     SetShellUnhandledExceptionHandler(&MyShellHandler);   // the shell decides how to end
//     HandleNativeUnhandledException();                     // main thread: hands over to it

#include <cstdint>

#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Scripting/ScriptingApi.h"

// Error 0x4100, Assert 0x204000, Warning 0x4200, Log 0x4400, Exception 0x24000; any other type is
// sent as an assert. 0x4000 marks a message from script code.
uint32_t ScriptLogModeForLogType(int32_t logType);

// The instance identifier a script log message carries for its context object: the object's,
// when called on the main thread and the object is live; 0 otherwise (other threads must not
// read engine objects).
int32_t ScriptLogContextInstanceID(ScriptingObjectPtr context);

// Called on the main thread once an unhandled exception has been logged. The default ends the
// process at once with exit status 1 (after flushing standard output and error).
typedef void (*ShellUnhandledExceptionHandler)();
// Null restores the default.
void SetShellUnhandledExceptionHandler(ShellUnhandledExceptionHandler handler);
// Does nothing on other threads; on the main thread calls the shell's handler.
void HandleNativeUnhandledException();

// The log listener behind the scripts' log-message events: hands each log entry to
// QuellinEngine.Application.CallLogCallback. It runs on whichever thread logged; a thread the
// runtime does not know is attached for the call, and when the attached-thread table is full the
// scripts do not hear that message (an unattached thread must not touch managed memory). A
// handler's exception goes to the log, whose per-thread guard drops it while the entry is being
// dispatched. Nothing happens without a scripting manager or a script domain.
void ScriptLogListener(const char* message, const char* stackTrace, LogType type, bool isMainThread);
// True registers the listener with the log callbacks unless it is there already; false removes it.
void SetScriptLogListenerDefined(bool defined);
// The player's clean-up: the scripts hear no more log entries (the listener removed).
void ShutdownScriptingLogging();
