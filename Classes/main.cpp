// quellin-player: the program entry. It checks the shell's own switches, prepares the process
// (QuellinStartProcess: command line, main thread, file system), then hands control to the
// application's main loop with the delegate "QuellinAppController", which launches the engine,
// starts it when the application first becomes active and runs one frame per display-link tick.
//
//     quellin-player -bundle DIR [switches] [engine switches] [-Key value ...]
//     quellin-player --help          # every switch, grouped; exit 0, nothing opened
//
// Without "-headless" (or "-gfx-none") the player shows its window on $DISPLAY; without a
// display it says so and ends with status 1.
//
// "-frames N" terminates after N frames (status 0). A bad or missing value of a shell switch
// prints one line naming the switch and what it expects, and ends with status 2 before anything
// starts.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "Classes/GameCenter.h"
#include "Classes/PlayerSwitches.h"
#include "Classes/QuellinAppController.h"
#include "Classes/Sensors.h"
#include "Classes/SystemLogWriter.h"
#include "Classes/VrControllerFeed.h"
#include "Kits/AudioKit/Output.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Application.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Runtime/Player/NativeEntryPoints.h"
// Under AddressSanitizer the leak checker passes over what the GL, X, SDL and D-Bus libraries keep
// until exit (a windowed run loads them all); the engine's own allocations are still checked.
#include "Runtime/Core/Memory/ThirdPartyLeakSuppressions.h"

namespace
{
// Native script modules registered statically: this player has none.
const void* const s_StaticModules[1] = {nullptr};

std::terminate_handler s_PreviousTerminate = nullptr;

bool WriteToSystemLog(LogType type, const char* format, va_list args)
{
    return ShellSystemLogWriter(static_cast<int32_t>(type), format, args);
}

// The audio kit's output from "-audio-out": null without a window, SDL in one; lockstep with the
// shell clock whenever it is virtual, so that a headless run's mix depends on its frames only.
void ConfigureAudioOutput(const PlayerSwitches& switches)
{
    audiokit::OutputConfig config;
    const std::string kind = switches.audioOut.empty() ? (switches.headless ? "null" : "sdl") : switches.audioOut;
    config.kind = kind == "wav"   ? audiokit::OutputKind::Wav
                  : kind == "sdl" ? audiokit::OutputKind::Sdl
                                  : audiokit::OutputKind::Null;
    config.wavPath = switches.audioWavPath;
    config.wavFloat = switches.audioWavFloat;
    config.windowFrom = switches.audioWindowFrom;
    config.windowSeconds = switches.audioWindowSeconds;
    if (plat::Clock::shared().isVirtual())
    {
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [] { return plat::Clock::shared().nowTicks(); };
        config.ticksPerSecond = plat::Clock::kTicksPerSecond;
    }
    audiokit::SetOutputConfig(config);
}

// An exception nobody caught: say what it was before the previous handler ends the process.
void LogUncaughtException()
{
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "Uncaught exception: %s: %s\n", typeid(error).name(), error.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "Uncaught exception: unknown: \n");
        }
        std::fflush(stderr);
    }
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    std::abort();
}
} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that only the application's watcher takes them.
    plat::Application::blockTerminationSignals();
    PlayerSwitches switches;
    std::string error;
    if (!ParsePlayerSwitches(argc, argv, switches, error))
    {
        std::fprintf(stderr, "%s\n", PlayerSwitchErrorLine(error).c_str());
        return 2;
    }
    if (switches.help)
    {
        std::fputs(PlayerHelpText().c_str(), stdout);
        return 0;
    }
    plat::ProcessInfo::setArguments(argc, argv);
    ApplyPlayerSwitches(switches);
    ConfigureAudioOutput(switches);
    InstallVrControllerFeed();
    // A windowed run needs the desktop before the first GL context: its EGL display is the X
    // server's.
    if (!switches.headless)
    {
        std::string videoError;
        if (!plat::HostWindow::initVideo(videoError))
        {
            std::fprintf(stderr, "%s\n", videoError.c_str());
            return 1;
        }
    }
    if (!InstallGameCenterFromArguments())
        return 1;

    s_PreviousTerminate = std::set_terminate(&LogUncaughtException);
    std::printf("\n");
    std::fflush(stdout);
    // Where standard output keeps no position (a pipe, a terminal) the prints also go to the
    // system log, which outlives a crash.
    if (ShellShouldInstallSystemLogWriter(stdout))
    {
        ShellOpenSystemLog(argc > 0 ? argv[0] : nullptr);
        QuellinInstallLogWriter(&WriteToSystemLog);
    }
    QuellinStartProcess(argc, argv);
    std::fprintf(stderr, "-> registered code modules %p\n", static_cast<const void*>(s_StaticModules));
    // Start options the sensors and the touch input read: the gyroscope stays off until a script
    // turns it on.
    ShellSetGyroUpdates(false, 0.1);
    std::signal(SIGPIPE, SIG_IGN);

    RegisterQuellinAppController();
    return plat::ApplicationMain(argc, argv, "QuellinAppController");
}
