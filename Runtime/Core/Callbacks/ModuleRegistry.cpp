#include "Runtime/Core/Callbacks/ModuleRegistry.h"

namespace
{
// Constant-initialised: empty before any static constructor runs, alive until exit.
constinit ModuleRegistry s_ModuleRegistry;
}

ModuleRegistry& ModuleRegistry::Get()
{
    return s_ModuleRegistry;
}
