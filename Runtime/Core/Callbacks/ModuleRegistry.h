#pragma once
// ModuleRegistry: the process-wide lists through which the engine's optional modules hook into
// start-up and shut-down. Each module's registration function (called in a fixed order by
// RegisterEngineModules) appends one callback to each of the two module lists:
//
//     void RegisterAudioModule()
//     {
//         ModuleRegistry& modules = ModuleRegistry::Get();
//         modules.m_InitializeHooks.Register(&CreateAudioModule);
//         modules.m_CleanupHooks.Register(&DestroyAudioModule);
//     }
//
//     ModuleRegistry& modules = ModuleRegistry::Get();
//     RegisterModulesAndStaticInit(modules);     // once per process; later calls do nothing
//     modules.m_InitializeHooks.Invoke();        // engine start-up
//     ...
//     modules.m_CleanupHooks.Invoke();           // player clean-up, same order as start-up
//
// The lists run in registration order (clean-up too, not reversed). Main thread only.

#include "Runtime/Core/Callbacks/CallbackArray.h"

struct ModuleRegistry
{
    constexpr ModuleRegistry() = default;

    // Run once while the engine initialises without graphics, after every module registered.
    CallbackArray<> m_InitializeHooks;
    // Run once at the player's clean-up.
    CallbackArray<> m_CleanupHooks;
    // Run once by RegisterModulesAndStaticInit after the static initialisers, each with the
    // registry. No module of this build uses it; it is the place for work that needs both the
    // module list and the static objects.
    CallbackArray<ModuleRegistry&> m_AfterStaticInitHooks;
    // RegisterModulesAndStaticInit has run.
    bool m_Registered = false;

    static ModuleRegistry& Get();
};

// The build's module registration, installed by the engine start-up (the module list lives above
// this layer). Null leaves the registration with no modules to register.
typedef void RegisterModulesFunction();
void SetRegisterModulesFunction(RegisterModulesFunction* function);

// Once per process (until ResetModuleRegistry): registers every module through the installed
// registration function, runs the static initialisers not yet run, then the after-static-init
// hooks; sets m_Registered. Later calls do nothing.
void RegisterModulesAndStaticInit(ModuleRegistry& registry);

// Empties the lists and clears m_Registered, so that an engine started again in the same process
// (tests, tools) registers its modules again.
void ResetModuleRegistry(ModuleRegistry& registry);
