#include "Runtime/Core/Callbacks/LogCallbacks.h"

bool LogCallbacks::Register(Callback callback)
{
    return GetGlobalCallbacks().logMessage.Register(callback);
}

bool LogCallbacks::Register(CallbackWithUserData callback, void* userData)
{
    return GetGlobalCallbacks().logMessage.Register(callback, userData);
}

void LogCallbacks::Unregister(Callback callback)
{
    GetGlobalCallbacks().logMessage.Unregister(callback);
}

void LogCallbacks::Unregister(CallbackWithUserData callback, void* userData)
{
    GetGlobalCallbacks().logMessage.Unregister(callback, userData);
}

bool LogCallbacks::Contains(Callback callback)
{
    return GetGlobalCallbacks().logMessage.Contains(callback);
}
