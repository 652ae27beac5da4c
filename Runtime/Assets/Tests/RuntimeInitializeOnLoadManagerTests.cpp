#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A scripting bridge that knows the classes "Game.Boot" and "QuellinEngine.Setup"; a method named
// "Throws" logs the exception as the bridge would and returns.
struct RecordingBridge
{
    static inline std::vector<std::string> calls;
    static inline std::vector<std::string> methods; // what find handed out, by address

    static const void* Find(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
    {
        const std::string klass = std::string(assembly) + ":" + nameSpace + "." + className;
        if (klass != "Game.dll:Game.Boot" && klass != "QuellinEngine.dll:QuellinEngine.Setup")
            return nullptr;
        if (std::string(methodName) == "Missing")
            return nullptr;
        methods.push_back(klass + "::" + methodName);
        return reinterpret_cast<const void*>(methods.size());
    }
    static void Invoke(const void* method)
    {
        const std::string& name = methods[reinterpret_cast<size_t>(method) - 1];
        if (name.find("::Throws") != std::string::npos)
            LogErrorMessage("InvalidOperationException: thrown by " + name);
        calls.push_back(name);
    }

    RecordingBridge() : installed(GetRuntimeInitializeScriptingHooks())
    {
        calls.clear();
        methods.clear();
        RuntimeInitializeScriptingHooks hooks;
        hooks.findStaticMethod = &Find;
        hooks.invokeStaticMethod = &Invoke;
        SetRuntimeInitializeScriptingHooks(hooks);
    }
    ~RecordingBridge() { SetRuntimeInitializeScriptingHooks(installed); }
    RuntimeInitializeScriptingHooks installed;
};

RuntimeInitializeMethodInfo Method(int32_t classIndex, const char* name, int32_t order)
{
    RuntimeInitializeMethodInfo info;
    info.m_ClassIndex = classIndex;
    info.m_MethodName = name;
    info.m_OrderNumber = order;
    return info;
}

RuntimeInitializeClassInfo Class(int32_t assembly, int32_t nameSpace, const char* name, bool engine)
{
    RuntimeInitializeClassInfo info;
    info.m_AssemblyNameIndex = assembly;
    info.m_NamespaceIndex = nameSpace;
    info.m_ClassName = name;
    info.m_IsQuellinClass = engine;
    return info;
}

// The manager in its table entry, holding engine and game methods.
struct ManagerScope
{
    ManagerScope() : manager(NewObject<RuntimeInitializeOnLoadManager>())
    {
        RuntimeInitializeOnLoadManager& m = *manager;
        m.m_AssemblyNames = {"QuellinEngine.dll", "Game.dll"};
        m.m_NamespaceNames = {"QuellinEngine", "Game"};
        m.m_ClassInfos = {Class(0, 0, "Setup", true), Class(1, 1, "Boot", false), Class(1, 1, "Gone", false)};
        m.m_ClassMethodInfos = {Method(0, "First", 9),    Method(0, "Second", 1),    Method(1, "Play", 0),
                                Method(2, "Anything", 0), Method(1, "Missing", 0),   Method(1, "Throws", 0),
                                Method(1, "Late", 0),     Method(0, "EngineLate", 0)};
        m.m_BeforeQuellinMethodExecutionOrders = {0, 1};
        m.m_BeforeMethodExecutionOrders = {2};
        m.m_AfterQuellinMethodExecutionOrders = {7};
        m.m_AfterMethodExecutionOrders = {3, 4, 5, 6};
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, manager);
    }
    ~ManagerScope() { Object::Destroy(manager); }
    RuntimeInitializeOnLoadManager* manager;
};

void LoadScene(int32_t mode)
{
    LoadedObjectLists objects;
    GetGlobalCallbacks().sceneLoadedBeforeAwake.Invoke(1, objects, mode);
    RecordingBridge::calls.push_back("-- awake --");
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(1, objects, mode);
}

TEST(RuntimeInitializeOnLoadManager, FirstSceneRunsEngineThenGameMethodsInStoredOrder)
{
    RecordingBridge bridge;
    ManagerScope scope;
    LogRecorder log;
    LoadScene(2);
    const std::vector<std::string> expected = {
        "QuellinEngine.dll:QuellinEngine.Setup::First", "QuellinEngine.dll:QuellinEngine.Setup::Second",
        "Game.dll:Game.Boot::Play", "-- awake --", "QuellinEngine.dll:QuellinEngine.Setup::EngineLate",
        // "Gone" and "Missing" are skipped silently; the method after the throwing one still runs.
        "Game.dll:Game.Boot::Throws", "Game.dll:Game.Boot::Late"};
    EXPECT_EQ(RecordingBridge::calls, expected);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "thrown by Game.dll:Game.Boot::Throws"), 1u);
}

TEST(RuntimeInitializeOnLoadManager, OnlyLoadModesTwoAndFourRunMethods)
{
    RecordingBridge bridge;
    ManagerScope scope;
    for (int32_t mode = 0; mode <= 6; ++mode)
    {
        RecordingBridge::calls.clear();
        LoadScene(mode);
        EXPECT_EQ(RecordingBridge::calls.size(), mode == 2 || mode == 4 ? 7u : 1u) << mode;
    }
}

TEST(RuntimeInitializeOnLoadManager, IndicesOutsideTheirListsAreSkipped)
{
    RecordingBridge bridge;
    ManagerScope scope;
    RuntimeInitializeOnLoadManager& m = *scope.manager;
    m.m_ClassInfos.push_back(Class(5, 0, "Setup", true));  // assembly out of range
    m.m_ClassInfos.push_back(Class(0, -1, "Setup", true)); // namespace out of range
    m.m_ClassMethodInfos.push_back(Method(3, "First", 0));
    m.m_ClassMethodInfos.push_back(Method(4, "First", 0));
    m.m_ClassMethodInfos.push_back(Method(99, "First", 0));
    m.m_ClassMethodInfos.push_back(Method(-1, "First", 0));
    m.m_BeforeQuellinMethodExecutionOrders = {-1, 8, 9, 10, 11, 1000, 1};
    m.m_BeforeMethodExecutionOrders = {2147483647, 2};
    m.ExecuteMethods(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    EXPECT_EQ(RecordingBridge::calls,
              (std::vector<std::string>{"QuellinEngine.dll:QuellinEngine.Setup::Second", "Game.dll:Game.Boot::Play"}));
}

TEST(RuntimeInitializeOnLoadManager, ClassHooksAddAndRemoveTheSceneCallbacks)
{
    RecordingBridge bridge;
    ManagerScope scope;
    RuntimeInitializeOnLoadManager::CleanupClass();
    LoadScene(2);
    EXPECT_EQ(RecordingBridge::calls, std::vector<std::string>{"-- awake --"});
    RuntimeInitializeOnLoadManager::InitializeClass();
    RecordingBridge::calls.clear();
    LoadScene(2);
    EXPECT_EQ(RecordingBridge::calls.size(), 7u);
    // Without a manager in the table nothing runs.
    SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    RecordingBridge::calls.clear();
    LoadScene(2);
    EXPECT_EQ(RecordingBridge::calls.size(), 1u);
}

TEST(RuntimeInitializeOnLoadManager, RecordLayoutWithItsPads)
{
    ManagerScope scope;
    RuntimeInitializeOnLoadManager& m = *scope.manager;
    m.m_AssemblyNames = {"Game.dll"};
    m.m_NamespaceNames = {""};
    m.m_ClassInfos = {Class(0, 0, "Boot", false)};
    m.m_ClassInfos[0].m_NumOfMethods = 2;
    m.m_ClassInfos[0].m_MethodIndex = 1;
    m.m_ClassMethodInfos = {Method(0, "Init", 5), Method(0, "Go", -2)};
    m.m_BeforeQuellinMethodExecutionOrders = {};
    m.m_AfterQuellinMethodExecutionOrders = {1};
    m.m_BeforeMethodExecutionOrders = {0, 1};
    m.m_AfterMethodExecutionOrders = {};
    for (bool bigEndian : {false, true})
    {
        StoredBytes g(bigEndian);
        g.I32(1).Str("Game.dll");
        g.I32(1).Str("");
        g.I32(1).I32(0).I32(0).Str("Boot").I32(2).I32(1).Bool(false).Align();
        g.I32(2).I32(0).Str("Init").I32(5).I32(0).Str("Go").I32(-2);
        g.I32(0).I32(1).I32(1).I32(2).I32(0).I32(1).I32(0);
        if (!bigEndian)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(m), g.bytes), -1);
            continue;
        }
        RuntimeInitializeOnLoadManager* read = NewObject<RuntimeInitializeOnLoadManager>();
        ASSERT_TRUE(ReadBytes(*read, g.bytes, true));
        EXPECT_EQ(FirstDifference(WriteBytes(*read), WriteBytes(m)), -1);
        EXPECT_EQ(read->m_ClassMethodInfos[1].m_OrderNumber, -2);
        Object::Destroy(read);
    }

    // A class name of odd length shows the pads after it.
    m.m_ClassInfos[0].m_ClassName = "Bootstrap";
    m.m_ClassInfos[0].m_IsQuellinClass = true;
    const std::vector<uint8_t> bytes = WriteBytes(m);
    StoredBytes g;
    g.I32(1).Str("Game.dll").I32(1).Str("");
    g.I32(1).I32(0).I32(0).Str("Bootstrap").I32(2).I32(1).Bool(true).Align();
    EXPECT_EQ(FirstDifference(std::vector<uint8_t>(bytes.begin(), bytes.begin() + g.bytes.size()), g.bytes), -1);
}
} // namespace
