// quellin-player: the program entry of the headless player. It drives the engine through its
// native entry points in the order an application shell does: process start, launch on the
// bundle's "Data" folder, graphics (the device-less client under "-gfx-none"), the first scene,
// then one frame per tick ("-frames N" ticks, or until the game quits), and the shut-down.
#include <csignal>
#include <cstdlib>
#include <string>

#include "Classes/HeadlessShell.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Runtime/Player/NativeEntryPoints.h"

namespace
{
// -1: until the game quits.
long FrameCount()
{
    const std::string value = plat::ProcessInfo::argumentValue("frames");
    if (value.empty())
        return -1;
    char* end = nullptr;
    const long count = std::strtol(value.c_str(), &end, 10);
    return end != value.c_str() && count >= 0 ? count : -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    plat::ProcessInfo::setArguments(argc, argv);
    QuellinStartProcess(argc, argv);
    const std::string bundle = plat::Bundle::mainBundleFolder();
    QuellinLaunchEngine(bundle.c_str());
    QuellinStartGraphics(false);
    QuellinStartFirstScene();
    QuellinApplyFocus(true);

    const long frames = FrameCount();
    for (long frame = 0; (frames < 0 || frame < frames) && !HeadlessShellQuitRequested(); ++frame)
    {
        QuellinFeedInput();
        QuellinRunFrame();
    }
    QuellinShutdownEngine();
    return 0;
}
