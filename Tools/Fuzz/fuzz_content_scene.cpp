// Fuzzes the content builder's scene reader: any bytes as a scene source (objects, tags, layers,
// poses, behaviours with field values of every kind and references within the scene, and the
// navigation bake from its polygons and collider layers), read and
// written into memory as a build would. A source is either built or refused with a message naming
// the file; nothing may crash or leak (the builder's objects go with each input).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Player/EngineStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/SceneFixtureClasses.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The engine's and the fixture behaviours' images, as the builder's tests have them.
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.argc = *argc;
    options.argv = *argv;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    if (!StartEngine(options))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t written = 0;
    const std::string error = BuildSceneSource(text, "fuzz.json", &written);
    // A refusal names the source; a success wrote a level.
    if (!error.empty() && error.compare(0, 9, "fuzz.json") != 0)
        std::abort();
    if (error.empty() && written == 0)
        std::abort();
    return 0;
}
