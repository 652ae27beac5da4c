#pragma once
// LogCallbacks: subscribe to every log entry (the log-callback member of the global callbacks).
// Callbacks run on the logging thread; logging from inside one is dropped.
//
//     static void OnLog(const char* message, const char* stackTrace, LogType type, bool isMainThread);
//     LogCallbacks::Register(&OnLog);
//     ...
//     LogCallbacks::Unregister(&OnLog);

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

class LogCallbacks
{
public:
    typedef LogCallbackArray::Function Callback;
    typedef LogCallbackArray::FunctionWithUserData CallbackWithUserData;

    static bool Register(Callback callback);
    static bool Register(CallbackWithUserData callback, void* userData);
    static void Unregister(Callback callback);
    static void Unregister(CallbackWithUserData callback, void* userData);
    static bool Contains(Callback callback);
};
