#pragma once
// The build's list of the engine modules linked into the player, run once by the module start-up:
// each module's registration function adds its three callbacks to the three lists of the
// ModuleRegistry (initialise, second phase, clean-up), in this fixed order. Modules whose native
// side does not exist yet stay in the list without a function, so what is missing can be listed.
//
//     RegisterEngineModules();
//     ModuleRegistry::Get().m_InitializeHooks.Invoke();

#include <cstddef>

void RegisterEngineModules();

// The navigation module: its three callbacks do nothing.
void RegisterNavigationModule();

struct EngineModuleRegistration
{
    const char* moduleName;
    void (*registerModule)(); // null: the module is not part of this build yet
};
const EngineModuleRegistration* GetEngineModuleRegistrations(size_t* count);
