#pragma once
// Starts the object model once per benchmark program: static initialisers, the given class
// registrations, class numbering and the class start-up callbacks.
//
//     StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject});

#include <initializer_list>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

inline void StartBenchObjectModel(std::initializer_list<void (*)()> registrations)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StaticInitCleanupRegistry::ExecuteInitializations();
    for (void (*registerClass)() : registrations)
        registerClass();
    TypeManager::Get().InitializeAllTypes();
    TypeManager::Get().CallStartupCallbacks();
}
