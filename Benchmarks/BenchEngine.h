#pragma once
// The engine start-up for benchmark programs (Runtime/Player/EngineStartup.h): a program starts
// the steps it needs once, before its first measurement, from inside a benchmark or a fixture
// (never from a static initialiser: the start-up runs the static-initialisation registry). A
// start-up that fails aborts the program.
//
//     StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject});
//
//     EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
//     options.fileSystem = true;                     // files are opened through the file system
//     StartBenchEngine(options);

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Runtime/Player/EngineStartup.h"

inline void StartBenchEngine(const EngineStartupOptions& options)
{
    if (IsEngineStarted())
        return;
    if (!StartEngine(options))
    {
        std::fprintf(stderr, "The engine start-up failed; nothing can be measured.\n");
        std::abort();
    }
}

// The object model alone with the given classes: static initialisers, the classes, numbering and
// the classes' start-up callbacks.
inline void StartBenchObjectModel(std::initializer_list<EngineClassRegistrationFunction*> registrations)
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.classRegistrations.assign(registrations);
    StartBenchEngine(options);
}
