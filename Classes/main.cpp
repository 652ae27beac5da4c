// quellin-player: the program entry. It checks the shell's own switches, prepares the process
// (QuellinStartProcess: command line, main thread, file system), then hands control to the
// application's main loop with the delegate "QuellinAppController", which launches the engine,
// starts it when the application first becomes active and runs one frame per display-link tick.
//
//     quellin-player -bundle DIR [-container DIR] [-gfx-none] [-headless] [-clock virtual|real]
//                    [-frames N] [-device iphone|ipad|small] [engine switches...]
//
// "-frames N" terminates after N frames (status 0). A bad value of a shell switch prints one
// usage line and ends with status 1 before anything starts.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/PlayerSwitches.h"
#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Application.h"

int main(int argc, char** argv)
{
    // Before any thread starts, so that only the application's watcher takes them.
    plat::Application::blockTerminationSignals();
    PlayerSwitches switches;
    std::string error;
    if (!ParsePlayerSwitches(argc, argv, switches, error))
    {
        std::fprintf(stderr, "%s\n", PlayerUsageLine(error).c_str());
        return 1;
    }
    plat::ProcessInfo::setArguments(argc, argv);
    ApplyPlayerSwitches(switches);

    std::printf("\n");
    std::fflush(stdout);
    QuellinStartProcess(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

    RegisterQuellinAppController();
    return plat::ApplicationMain(argc, argv, "QuellinAppController");
}
