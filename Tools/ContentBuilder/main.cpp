// quellin-content: builds the data folder from the text sources, or lists a built one.
//
//     quellin-content Content build/Data          # build
//     quellin-content --dump build/Data           # every file, object and field, read back
//
// Starts the engine without graphics, builds, and exits 0; on any error it prints one line that
// names the source and exits 1, leaving the output folder as it was. The listing goes to the
// standard output; a file that does not read back is an error (exit 1).
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Player/EngineStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

int main(int argc, char** argv)
{
    const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: quellin-content SOURCE_FOLDER OUTPUT_FOLDER\n"
                             "       quellin-content --dump DATA_FOLDER\n");
        return 2;
    }
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    if (!StartEngine(options))
        return 1;
    int status = 0;
    {
        // The texts come from the engine's allocator: they are written and freed before it stops.
        std::string listing;
        const std::string error = dump ? DumpContentFolder(argv[2], listing) : BuildContentFolder(argv[1], argv[2]);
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
