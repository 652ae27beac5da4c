#include "Runtime/Core/Callbacks/ModuleRegistry.h"

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
// Constant-initialised: empty before any static constructor runs, alive until exit, so modules
// may register from any point of start-up and the clean-up hooks outlive the static clean-up.
constinit ModuleRegistry s_ModuleRegistry;
RegisterModulesFunction* s_RegisterModules = nullptr;
} // namespace

ModuleRegistry& ModuleRegistry::Get()
{
    return s_ModuleRegistry;
}

void SetRegisterModulesFunction(RegisterModulesFunction* function)
{
    s_RegisterModules = function;
}

void RegisterModulesAndStaticInit(ModuleRegistry& registry)
{
    if (registry.m_Registered)
        return;
    if (s_RegisterModules != nullptr)
        s_RegisterModules();
    StaticInitCleanupRegistry::ExecuteInitializations();
    registry.m_AfterStaticInitHooks.Invoke(registry);
    registry.m_Registered = true;
}

void ResetModuleRegistry(ModuleRegistry& registry)
{
    registry.m_InitializeHooks.Clear();
    registry.m_CleanupHooks.Clear();
    registry.m_AfterStaticInitHooks.Clear();
    registry.m_Registered = false;
}
