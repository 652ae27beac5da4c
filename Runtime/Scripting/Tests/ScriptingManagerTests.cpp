// The scripting manager: images, lookups, the native-type tables, attribute queries, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ScriptableObject.h"

TEST(CodeManager, IsGlobalManagerSlotFiveWithClassId116)
{
    EXPECT_EQ(GetScriptingManager(), &TestCodeManager());
    EXPECT_EQ(GetGlobalManager(ManagerContext::kCodeManager), &TestCodeManager());
    EXPECT_EQ(TypeManager::Get().ClassIDToRTTI(116), TypeOf<CodeManager>());
    EXPECT_STREQ(TestCodeManager().GetName(), "CodeManager");
}

TEST(CodeManager, ImagesAndLookupsByAssemblyNamespaceAndName)
{
    const CodeManager& manager = TestCodeManager();
    ASSERT_EQ(manager.GetAssemblyCount(), 2);
    ScriptingImagePtr engine = manager.GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(ScriptingImageGetName(engine), "QuellinEngine.dll");
    EXPECT_EQ(manager.AssemblyIndex(engine), 0);
    EXPECT_EQ(manager.AssemblyIndex(ScriptingGetCorlibImage()), -1);
    EXPECT_EQ(manager.GetAssemblyImage(2), nullptr);

    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        ScriptingClassPtr expected;
    };
    const Case cases[] = {
        {"QuellinEngine.dll", "QuellinEngine", "Object", QuellinEngine::Object::Class()},
        {"QuellinEngine", "QuellinEngine", "Behaviour", QuellinEngine::Behaviour::Class()}, // name without extension
        {"mscorlib.dll", "System", "String", System::String::Class()},                      // always the core library
        {kTestAssembly, "BridgeTest", "Turret", BridgeTest::Turret::Class()},
        {"QuellinEngine.dll", "BridgeTest", "Turret", nullptr}, // wrong image
        {"Missing.dll", "QuellinEngine", "Object", nullptr},
        {"QuellinEngine.dll", "QuellinEngine", "NoSuchThing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindScriptingClass(c.assembly, c.nameSpace, c.name), c.expected) << c.assembly << " " << c.name;
}

TEST(CodeManager, NestedPathsAndLoggingLookups)
{
    LogRecorder log;
    EXPECT_EQ(FindScriptingClassByPath(kTestAssembly, "BridgeTest", "Fleet/Order"), BridgeTest::Fleet::Order::Class());
    EXPECT_EQ(FindScriptingClassByPath(kTestAssembly, "BridgeTest", "Fleet/Order/Line"),
              BridgeTest::Fleet::Order::Line::Class());
    EXPECT_EQ(FindScriptingClassByPath(kTestAssembly, "BridgeTest", "Fleet/Missing"), nullptr);
    EXPECT_EQ(FindScriptingClassByPath(kTestAssembly, "BridgeTest", "CallProbe/Missing"), nullptr);
    EXPECT_EQ(FindScriptingClassByPath(kTestAssembly, "BridgeTest", "Nowhere/Inner"), nullptr);
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(FindScriptingClassOrReport(kTestAssembly, "BridgeTest", "CallProbe/Missing"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "Unable to find type [Assembly-CSharp.dll]BridgeTest.CallProbe/Missing");
    EXPECT_EQ(log.lines[0].type, kLogTypeError);

    EXPECT_NE(FindScriptingMethodByPath(kTestAssembly, "BridgeTest", "CallProbe", "Sum3"), nullptr);
    EXPECT_EQ(FindScriptingMethodByPathOrReport(kTestAssembly, "BridgeTest", "CallProbe", "Fly"), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].message, "Unable to find method Fly in [Assembly-CSharp.dll]BridgeTest.CallProbe");
}

TEST(CodeManager, NativeTypesMapToTheirOwnOrNearestAncestorsClass)
{
    const CodeManager& manager = TestCodeManager();
    struct Case
    {
        const RTTI* type;
        ScriptingClassPtr expected;
    };
    const Case cases[] = {
        {TypeOf<Object>(), QuellinEngine::Object::Class()},
        {TypeOf<Component>(), QuellinEngine::Component::Class()},
        {TypeOf<Behaviour>(), QuellinEngine::Behaviour::Class()},
        {TypeOf<::CodeBehaviour>(), QuellinEngine::CodeBehaviour::Class()}, // the script behaviour class
        {TypeOf<TestNativeGadget>(), QuellinEngine::Component::Class()},    // no class of its own
        {TypeOf<CodeManager>(), QuellinEngine::Object::Class()},            // a manager: at least Object
        {TypeOf<EditorExtension>(), QuellinEngine::Object::Class()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetScriptingClassOfRuntimeTypeIndex(c.type->runtimeTypeIndex), c.expected)
            << c.type->className;

    EXPECT_EQ(manager.GetNativeTypeOfScriptingClass(QuellinEngine::Component::Class()), TypeOf<Component>());
    EXPECT_EQ(manager.GetNativeTypeOfScriptingClass(QuellinEngine::CodeBehaviour::Class()), TypeOf<::CodeBehaviour>());
    EXPECT_EQ(manager.GetNativeTypeOfScriptingClass(QuellinEngine::ScriptableObject::Class()), nullptr);
    EXPECT_EQ(manager.GetNativeTypeOfScriptingClass(BridgeTest::Turret::Class()), nullptr);
    EXPECT_EQ(manager.GetNativeTypeOfScriptingClass(scriptrt::Core().int32),
              TypeManager::Get().ClassNameToRTTI("int", false));
    EXPECT_EQ(manager.GetCodeBehaviourType(), TypeOf<::CodeBehaviour>());
}

TEST(CodeManager, CoreClassesComeFromTheCoreLibrary)
{
    const CoreScriptingClasses& core = TestCodeManager().GetCoreClasses();
    EXPECT_EQ(core.engineImage, TestCodeManager().GetAssemblyImage(0));
    EXPECT_EQ(core.string, System::String::Class());
    EXPECT_STREQ(ScriptingClassGetName(core.int32), "Int32");
    EXPECT_STREQ(ScriptingClassGetNamespace(core.iEnumerator), "System.Collections");
    EXPECT_STREQ(ScriptingMethodGetName(core.iEnumerator_MoveNext), "MoveNext");
    EXPECT_EQ(core.floatArray, ScriptingArrayClassGet(core.single, 1));
}

TEST(CodeManager, AttributeQueriesAskTheEngineHelper)
{
    ScriptingClassPtr turret = BridgeTest::Turret::Class();
    EXPECT_EQ(GetDefaultExecutionOrderFor(nullptr, turret), 42);
    EXPECT_EQ(GetDefaultExecutionOrderFor(nullptr, BridgeTest::Component::Class()), 0);
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(nullptr, turret), turret);
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(nullptr, BridgeTest::Component::Class()), nullptr);

    // One attribute directly below CodeBehaviour: its three slots, unused ones null.
    ScriptingArrayPtr required = GetRequiredComponents(nullptr, turret);
    ASSERT_EQ(ScriptingArrayLengthSafe(required), 3);
    EXPECT_EQ(ScriptingClassFromTypeObject(ScriptingArrayLoadReference(required, 0)),
              QuellinEngine::Component::Class());
    EXPECT_EQ(ScriptingArrayLoadReference(required, 1), nullptr);
    EXPECT_EQ(GetRequiredComponents(nullptr, BridgeTest::Component::Class()), nullptr);
}

TEST(CodeManager, AttachedThreadTableHoldsFourThreads)
{
    EXPECT_FALSE(ScriptingDetachCurrentThread()); // never attached through the table

    // Four threads attach and wait; a fifth is refused while they hold their entries.
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::atomic<int> failures{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            ScriptingThreadPtr thread = ScriptingAttachThread(ScriptingDomainGet());
            // Attaching again raises the count; one detach keeps the thread attached.
            if (thread == nullptr || ScriptingAttachThread(ScriptingDomainGet()) != thread ||
                !ScriptingDetachCurrentThread() || ScriptingThreadCurrent() != thread ||
                ScriptingStringNew("alive") == nullptr)
                ++failures;
            std::unique_lock<std::mutex> lock(mutex);
            ++attached;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            if (!ScriptingDetachCurrentThread() || ScriptingThreadCurrent() != nullptr ||
                ScriptingDetachCurrentThread())
                ++failures;
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == 4; });
    }
    ScriptingThreadPtr fifth = reinterpret_cast<ScriptingThreadPtr>(1);
    bool fifthAttachedAfter = true;
    std::thread([&] {
        fifth = ScriptingAttachThread(ScriptingDomainGet());
        fifthAttachedAfter = ScriptingThreadCurrent() != nullptr;
    }).join();
    EXPECT_EQ(fifth, nullptr);
    EXPECT_FALSE(fifthAttachedAfter);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : holders)
        t.join();
    EXPECT_EQ(failures.load(), 0);

    // The entries are free again; the main thread stays attached through its own detach.
    std::thread([&] {
        ScriptingThreadAttachScope scope;
        EXPECT_TRUE(scope.IsAttached());
        EXPECT_NE(ScriptingThreadCurrent(), nullptr);
    }).join();
    EXPECT_NE(ScriptingAttachThread(ScriptingDomainGet()), nullptr);
    EXPECT_TRUE(ScriptingDetachCurrentThread());
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
}

TEST(CodeManager, ScriptListIsSortedUniqueAndStoredAsScriptReferences)
{
    auto* manager =
        static_cast<CodeManager*>(Object::Produce(TypeOf<CodeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (int32_t id : {40, -6, 12, 40, 0, -6})
        manager->AddScript(id);
    std::vector<int32_t> ids;
    for (const PPtr<CodeScript>& script : manager->GetScripts())
        ids.push_back(script.GetInstanceID());
    EXPECT_EQ(ids, (std::vector<int32_t>{-6, 12, 40}));

    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    TypeTreeIterator scripts = tree.Root().FindByPath("m_Scripts");
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ(scripts.TypeName(), "set");
    TypeTreeIterator element = tree.Root().FindByPath("m_Scripts.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.TypeName(), "PPtr<CodeScript>");
    Object::Destroy(manager);
}
