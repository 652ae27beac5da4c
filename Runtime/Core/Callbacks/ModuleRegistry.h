#pragma once
// ModuleRegistry: the process-wide lists through which the engine's optional modules hook into
// start-up and shut-down. Each module's registration function (called in a fixed order by
// RegisterEngineModules) appends one callback to each list:
//
//     void RegisterAudioModule()
//     {
//         ModuleRegistry& modules = ModuleRegistry::Get();
//         modules.m_InitializeHooks.Register(&CreateAudioModule);
//         modules.m_SecondHooks.Register(&DoNothing);
//         modules.m_CleanupHooks.Register(&DestroyAudioModule);
//     }
//     ModuleRegistry::Get().m_InitializeHooks.Invoke();   // engine start-up, after registration
//
// The lists run in registration order (clean-up too). Main thread only.

#include "Runtime/Core/Callbacks/CallbackArray.h"

struct ModuleRegistry
{
    constexpr ModuleRegistry() = default;

    // Run once while the engine initialises without graphics, after every module registered.
    CallbackArray<> m_InitializeHooks;
    // A second phase; the modules that use it register callbacks that do nothing.
    CallbackArray<> m_SecondHooks;
    // Run once at the player's clean-up.
    CallbackArray<> m_CleanupHooks;

    static ModuleRegistry& Get();
};
