// quellin-player: the program entry. It starts the engine (Runtime/Player/EngineStartup.h) with
// every step that exists, says plainly which step is not available yet, and shuts down cleanly in
// reverse.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/EngineStartup.h"

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    EngineStartupOptions options;
    options.argc = argc;
    options.argv = argv;
    if (!StartEngine(options))
        return 1;

    PrintConsole(
        "quellin-player: memory, logging, threads, the file system, the player preferences, the script "
        "runtime with its internal calls, the persistent manager, the engine's classes, modules and manager "
        "table, asynchronous reads, the batch deletion thread, the preload manager, the built-in resources "
        "and the scene manager, the time manager, the player loop's phases and the graphics device (a client without a "
        "real device) are up; loading the global managers, the data files and the first scene is not "
        "available yet.\n");

    StopEngine();
    return 1;
}
