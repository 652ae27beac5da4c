// quellin-content: builds the data folder from the text sources, or lists a built one.
//
//     quellin-content --help                      # the usage on the standard output, exit 0
//     quellin-content Content build/Data          # build
//     quellin-content --archive Content build/Data   # build, packed into build/Data/data.quellin3d
//     quellin-content --dump build/Data           # every file, object and field, read back
//     quellin-content --bundle build/bundles/fleet Content/fleet   # one asset bundle of the folders' files
//
// Starts the engine without graphics and with the engine's and the game's script images, builds,
// and exits 0; on any error it prints one line that
// names the source and exits 1, leaving the output folder as it was. The listing goes to the
// standard output; a file that does not read back is an error (exit 1). A command line of none of
// these forms prints the usage on the standard error and exits 2.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Player/EngineStartup.h"
#include "Tools/ContentBuilder/ContentArchive.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentBundle.h"

namespace
{
// The script runtime's start-up reports every engine type the script API lacks: that is the
// player's concern, not the build's, and is kept off the console unless the start-up fails, when
// the held lines say why.
std::string g_StartupMessages;

bool HoldStartupMessage(LogType, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    g_StartupMessages += line;
    return false;
}

// Engine messages while building go to the standard error, so that the standard output holds
// only the listing.
bool ToStandardError(LogType, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}

const char kUsage[] = "usage: quellin-content SOURCE_FOLDER OUTPUT_FOLDER\n"
                      "       quellin-content --archive SOURCE_FOLDER OUTPUT_FOLDER\n"
                      "       quellin-content --dump DATA_FOLDER\n"
                      "       quellin-content --bundle BUNDLE_FILE SOURCE_FOLDER...\n"
                      "\n"
                      "Builds the data folder from the text sources (Content/); --archive packs it into\n"
                      "OUTPUT_FOLDER/data.quellin3d; --dump lists every file, object and field of a built\n"
                      "folder; --bundle writes one asset bundle of the folders' files. Exit status: 0 done,\n"
                      "1 an error (one line naming the source), 2 a bad command line. See docs/content.md.\n";
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // "--archive" packs the built folder into the player-data archive.
    const bool pack = argc == 4 && std::strcmp(argv[1], "--archive") == 0;
    if (pack)
    {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
    // "--bundle NAME FOLDER...": argv[2] the bundle file, the folders after it.
    const bool bundleSwitch = argc >= 2 && std::strcmp(argv[1], "--bundle") == 0;
    const bool bundle = bundleSwitch && argc >= 4 && !pack;
    if ((argc != 3 || bundleSwitch) && !bundle)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    // The scenes name the game's behaviour classes: the builder checks them in the images.
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll",
                                "QuellinEngine.UI.dll", "GameScriptAssembly.dll"};
    SetPrintfRedirect(&HoldStartupMessage);
    const bool started = StartEngine(options);
    SetPrintfRedirect(&ToStandardError);
    if (!started)
    {
        std::fputs(g_StartupMessages.c_str(), stderr);
        std::fprintf(stderr, "quellin-content: the engine could not start\n");
        return 1;
    }
    g_StartupMessages.clear();
    g_StartupMessages.shrink_to_fit();
    int status = 0;
    {
        // The texts come from the engine's allocator: they are written and freed before it stops.
        std::string listing;
        std::string error = bundle ? BuildContentBundle(argv[2], std::vector<std::string>(argv + 3, argv + argc))
                            : dump ? DumpContentFolder(argv[2], listing)
                                   : BuildContentFolder(argv[1], argv[2]);
        if (error.empty() && pack)
            error = PackContentFolder(argv[2]);
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        if (!error.empty())
        {
            std::fprintf(stderr, "quellin-content: %s\n", error.c_str());
            status = 1;
        }
    }
    StopEngine();
    return status;
}
