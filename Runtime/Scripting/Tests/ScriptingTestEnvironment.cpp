#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Tests/Support/EngineTestEnvironment.h"

const char kTestAssembly[] = "Assembly-CSharp.dll";

IMPLEMENT_OBJECT_CLASS(TestNativeGadget, 90001, "")
IMPLEMENT_OBJECT_CLASS(TestDerivedCodeBehaviour, 90002, "")

namespace
{
void RegisterScriptingTestClasses()
{
    RegisterClass_TestNativeGadget();
    RegisterClass_TestDerivedCodeBehaviour();
    RegisterLoadOrderTestClasses();
    RegisterScriptFieldTestClasses();
}

// The engine start-up with the script runtime and the build's classes, without files, allocators,
// the persistent manager (fixtures install their own) or modules (tests register the ones they
// test); a scripting manager that loaded the engine's script API and the tests' own image.
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.classRegistrations = {&RegisterScriptingTestClasses};
    options.scriptAssemblies = {"QuellinEngine.dll", kTestAssembly};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

CodeManager& TestCodeManager()
{
    return *static_cast<CodeManager*>(GetGlobalManager(ManagerContext::kCodeManager));
}
