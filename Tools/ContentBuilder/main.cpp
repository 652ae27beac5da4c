// quellin-content: builds the data folder from the text sources.
//
//     quellin-content Content build/Data
//
// Starts the engine without graphics, builds, and exits 0; on any error it prints one line that
// names the source and exits 1, leaving the output folder as it was.
#include <cstdio>
#include <string>

#include "Runtime/Player/EngineStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: quellin-content SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    if (!StartEngine(options))
        return 1;
    const std::string error = BuildContentFolder(argv[1], argv[2]);
    StopEngine();
    if (!error.empty())
    {
        std::fprintf(stderr, "quellin-content: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
