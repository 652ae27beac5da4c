#pragma once
// The build's list of the engine modules linked into the player, run once by the module start-up:
// each module's registration function adds its initialise and clean-up hooks to the two lists of
// the ModuleRegistry, in this fixed order. Modules whose native side does not exist yet stay in
// the list without a function, so what is missing can be listed. The engine start-up installs it
// as the registry's registration function:
//
//     SetRegisterModulesFunction(&RegisterEngineModules);
//     RegisterModulesAndStaticInit(ModuleRegistry::Get());

#include <cstddef>

void RegisterEngineModules();

// The navigation module: its hooks do nothing.
void RegisterNavigationModule();

struct EngineModuleRegistration
{
    const char* moduleName;
    void (*registerModule)(); // null: the module is not part of this build yet
};
const EngineModuleRegistration* GetEngineModuleRegistrations(size_t* count);
