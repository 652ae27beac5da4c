#include "Tests/Support/EngineTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "Tests/Support/PreferencesFolder.h"

EngineTestEnvironment::EngineTestEnvironment(EngineStartupOptions options, std::function<void()> afterStart,
                                             std::function<void()> beforeStop)
    : m_Options(std::move(options)), m_AfterStart(std::move(afterStart)), m_BeforeStop(std::move(beforeStop))
{
    // GoogleTest frees blocks it took while the engine ran after the last tear-down, at exit.
    m_Options.memoryManagerShutdown = false;
}

void EngineTestEnvironment::SetUp()
{
    if (!StartEngine(m_Options))
    {
        std::fprintf(stderr, "The engine start-up failed; no test can run.\n");
        std::abort();
    }
    if (m_AfterStart)
        m_AfterStart();
}

void EngineTestEnvironment::TearDown()
{
    if (m_BeforeStop)
        m_BeforeStop();
    StopEngine();
}

testing::Environment* AddEngineTestEnvironment(EngineStartupOptions options, std::function<void()> afterStart,
                                               std::function<void()> beforeStop)
{
    return testing::AddGlobalTestEnvironment(
        new EngineTestEnvironment(std::move(options), std::move(afterStart), std::move(beforeStop)));
}

testing::Environment* AddEngineTestEnvironmentWithPreferences(EngineStartupOptions options, const char* name)
{
    auto root = std::make_shared<std::string>();
    const std::string program = name;
    return AddEngineTestEnvironment(
        std::move(options),
        [root, program] {
            *root = CreatePreferencesFolder(program.c_str(), ("com.quellin." + program).c_str());
            if (root->empty())
                std::abort();
            EnterPreferencesFolder(*root, program.c_str());
        },
        [root] { LeavePreferencesFolder(*root); });
}
