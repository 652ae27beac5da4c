#pragma once
// Log-once: a message is logged the first time a (text, mode, instance identifier) key is
// seen; repeats are dropped until the set is cleared. The keys live in the registered static
// set "LogMessages" (kMemUtility "Utility"), which exists from static initialisation until
// clean-up; without it every call logs.
//
//     LogStringOnce("Shader unsupported on this device", kLogModeWarning, material->GetInstanceID());
//     ClearLogOnceSet();     // e.g. when a new scene loads

#include <cstdint>

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

void LogStringOnce(const char* message, uint32_t mode, int32_t instanceID);
void ClearLogOnceSet();

// The registered entry that holds the set: start-up and tests allocate and destroy it.
StaticInitCleanupRegistry::Entry& GetLogOnceSetEntry();
