// The persistence tests' start-up: the object model with the serialization and loading test classes.
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.classRegistrations = {&RegisterSerializeTestClasses, &RegisterPersistentManagerTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
