// The methods the build runs when the game starts, found and called through the scripting bridge
// that the engine start-up installs for the run-on-load manager.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace RunOnLoadTest
{
class Startup : public System::Object
{
    SCRIPT_CLASS(Startup, System::Object);

public:
    static void First() { calls.push_back("First"); }
    static void Second() { calls.push_back("Second"); }
    static void Fails()
    {
        calls.push_back("Fails");
        scriptrt::RaiseException("System", "InvalidOperationException", "start-up failed");
    }

    static inline std::vector<std::string> calls;
};
} // namespace RunOnLoadTest

SCRIPT_REFLECT(RunOnLoadTest::Startup, "RunOnLoadTest", SCRIPT_METHOD(First), SCRIPT_METHOD(Second),
               SCRIPT_METHOD(Fails));

namespace
{
TEST(RunOnLoadMethods, StaticMethodsRunThroughTheBridgeAndAMissingOneIsSkippedSilently)
{
    RuntimeInitializeOnLoadManager* manager = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->m_AssemblyNames = {kTestAssembly};
    manager->m_NamespaceNames = {"RunOnLoadTest"};
    manager->m_ClassInfos.resize(2);
    manager->m_ClassInfos[0].m_ClassName = "Startup";
    manager->m_ClassInfos[1].m_ClassName = "Nowhere";
    const char* const methods[] = {"First", "Fails", "Missing", "Second", "First"};
    for (const char* name : methods)
    {
        RuntimeInitializeMethodInfo method;
        method.m_MethodName = name;
        manager->m_ClassMethodInfos.push_back(method);
    }
    manager->m_ClassMethodInfos[4].m_ClassIndex = 1; // a class that does not exist
    manager->m_BeforeQuellinMethodExecutionOrders = {0};
    manager->m_BeforeMethodExecutionOrders = {1, 2, 4, 3};

    RunOnLoadTest::Startup::calls.clear();
    LogRecorder log;
    manager->ExecuteMethods(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    EXPECT_EQ(RunOnLoadTest::Startup::calls, (std::vector<std::string>{"First", "Fails", "Second"}));
    EXPECT_EQ(log.Count(kLogTypeException, "start-up failed"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    Object::Destroy(manager);
}
} // namespace
