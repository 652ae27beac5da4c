// quellin-player: the program entry. It runs the start-up steps that exist and says
// plainly which step is not available yet.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

int main(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    Thread::SetMainThreadID();
    ApplyStackTraceLogTypeFromCommandLine();
    PrintConsole("quellin-player: the engine start-up is not available yet.\n");
    return 1;
}
