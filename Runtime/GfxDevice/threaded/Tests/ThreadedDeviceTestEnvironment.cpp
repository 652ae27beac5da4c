// The engine start-up the device tests share: labelled memory and the static initialisers (the
// capabilities record and the plug-in list live there); no objects, files or scripts.
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
