// The asset tests' start-up: the object model with files, the persistent manager and the read
// thread, the manager table, and the stand-in classes the loading code tests by name.
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.fileSystem = true;
    options.persistentManager = true;
    options.asyncReadManager = true;
    options.managerTable = true;
    options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterAssetsTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
