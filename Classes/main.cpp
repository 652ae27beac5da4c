// quellin-player: the program entry. It runs the start-up steps that exist, in the order
// the player needs them, says plainly which step is not available yet, and shuts down
// cleanly in reverse.
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <csignal>

namespace
{
const size_t kMainThreadTempAllocatorSize = 1024 * 1024;
}

int main(int argc, char** argv)
{
    // Early set-up: command line, main thread identity, the main thread's temporary stack
    // (which installs the labelled allocators), logging settings, the file system, static
    // initialisers, then the asynchronous read thread.
    SetupCommandLine(argc, argv);
    Thread::SetMainThreadID();
    GetMemoryManager().InitializeThreadTempAllocator(kMainThreadTempAllocatorSize);
    ApplyStackTraceLogTypeFromCommandLine();
    std::signal(SIGPIPE, SIG_IGN);
    CreateFileSystem();
    StaticInitCleanupRegistry::ExecuteInitializations();
    CreateAsyncReadManager();
    CreatePersistentManager();

    // The script runtime, before the engine's classes and managers.
    if (!InitializeScriptingRuntime("", "", argc, argv))
    {
        CleanupPersistentManager();
        StaticInitCleanupRegistry::ExecuteCleanups();
        DestroyFileSystem();
        return 1;
    }

    PrintConsole("quellin-player: memory, logging, threads, the file system, asynchronous reads, the persistent "
                 "manager and the script runtime are up; "
                 "the engine start-up (object model registration and the global managers) is not available yet.\n");

    // Shut-down, in reverse; the script runtime stops after the engine's clean-up, and the
    // persistent manager's clean-up also stops the read thread.
    ShutdownScriptingRuntime();
    CleanupPersistentManager();
    StaticInitCleanupRegistry::ExecuteCleanups();
    DestroyFileSystem();
    GetMemoryManager().FrameMaintenance(true);
    CleanupLogging();
    GetMemoryManager().ThreadCleanup();
    return 1;
}
