#pragma once
// The engine start-up (Runtime/Player/EngineStartup.h) as a GoogleTest environment: started once
// before the program's first test, stopped after its last. A test program adds one at static
// initialisation, with the steps it needs:
//
//     namespace
//     {
//     EngineStartupOptions Options()
//     {
//         EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
//         options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterMyTestClasses};
//         return options;
//     }
//     const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
//     }
//
// `afterStart` and `beforeStop` run the program's own set-up around the start-up (managers the
// tests share, hooks of test classes). A start-up that fails aborts the program: no test can run.
// The allocators stay installed after the tear-down (memoryManagerShutdown is off): GoogleTest
// frees what it allocated while the engine ran only at exit.

#include <functional>

#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"

class EngineTestEnvironment : public testing::Environment
{
public:
    explicit EngineTestEnvironment(EngineStartupOptions options, std::function<void()> afterStart = {},
                                   std::function<void()> beforeStop = {});
    void SetUp() override;
    void TearDown() override;

private:
    EngineStartupOptions m_Options;
    std::function<void()> m_AfterStart;
    std::function<void()> m_BeforeStop;
};

// Registers the environment with GoogleTest (which owns it).
testing::Environment* AddEngineTestEnvironment(EngineStartupOptions options, std::function<void()> afterStart = {},
                                               std::function<void()> beforeStop = {});

// The same, with the player preferences in a folder of the program's own
// (/tmp/quellin-`name`-XXXXXX, bundle identifier "com.quellin.`name`", PreferencesFolder.h): made
// after the start-up, removed before the stop. A folder that cannot be made aborts the program.
testing::Environment* AddEngineTestEnvironmentWithPreferences(EngineStartupOptions options, const char* name);
