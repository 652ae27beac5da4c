// The texture module's tests run on the object model's start-up with the texture classes (the
// texture-identifier registry starts with the class "Texture") and the persistent manager; each
// test installs its own device.
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.fileSystem = true;        // streamed texture data is read through it
    options.persistentManager = true; // and textures are loaded from files
    options.classRegistrations = {&RegisterTextureTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
