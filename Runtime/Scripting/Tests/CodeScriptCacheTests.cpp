// The per-class script cache: script types, callback slots and their rules, messages, flags,
// sharing through the scripting manager and the command-list cache's publication.
#include "Runtime/Scripting/CodeScriptCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptCacheTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "scriptrt/Collections.h"

namespace
{
struct CacheRelease
{
    void operator()(CodeScriptCache* cache) const
    {
        if (cache != nullptr)
            cache->Release();
    }
};
typedef std::unique_ptr<CodeScriptCache, CacheRelease> CacheHolder;

CacheHolder BuildFor(ScriptingClassPtr klass, int32_t executionOrder = 0)
{
    return CacheHolder(CodeScriptCache::Build(klass, nullptr, executionOrder));
}

CodeScript* NewScript(const char* assembly, const char* nameSpace, const char* className)
{
    CodeScript* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(EngineString(), className, nameSpace, assembly, false);
    script->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return script;
}

std::string MethodName(const ScriptMethodEntry& entry)
{
    return entry.method ? ScriptingMethodGetName(entry.method) : "";
}

ScriptingClassPtr MethodClass(const ScriptMethodEntry& entry)
{
    return entry.method ? ScriptingMethodGetClass(entry.method) : nullptr;
}

// Builds in the test's own message world, restoring the engine's messages afterwards.
class ProbeMessages
{
public:
    ProbeMessages()
    {
        static MessageIdentifier component = {"OnProbeComponent", nullptr, -1, nullptr, 1, "Component"};
        static MessageIdentifier behaviour = {"OnProbeBehaviour", nullptr, -1, nullptr, 1, "Behaviour"};
        static MessageIdentifier count = {"OnProbeCount", nullptr, -1, nullptr, 1, "int"};
        static MessageIdentifier data = {"OnProbeData", nullptr, -1, nullptr, 1, "CodeObject"};
        static MessageIdentifier hidden = {"OnProbeHidden", nullptr, -1, nullptr, 0, nullptr};
        MessageIdentifier* const list[] = {&component, &behaviour, &count, &data, &hidden};
        GetMessageHandler().InitializeWithMessages(&TypeManager::Get(), TypeOf<Object>(), list, 5);
        componentID = component.messageID;
        behaviourID = behaviour.messageID;
        countID = count.messageID;
        dataID = data.messageID;
        hiddenID = hidden.messageID;
    }
    ~ProbeMessages() { GetMessageHandler().Initialize(&TypeManager::Get(), TypeOf<Object>()); }

    int32_t componentID, behaviourID, countID, dataID, hiddenID;
};
} // namespace

TEST(CodeScriptCache, ScriptTypeAndItsExplanationForEachKindOfClass)
{
    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* className;
        int32_t type;
        const char* explanation;
    };
    const Case cases[] = {
        {kTestAssembly, "CacheTest", "Sailor", kScriptTypeBehaviour, ""},
        {kTestAssembly, "CacheTest", "Ledger", kScriptTypeScriptableObject, ""},
        {kTestAssembly, "CacheTest", "SharedState", kScriptTypeScriptableObject, ""},
        {kTestAssembly, "CacheTest", "Loose", kScriptTypeNotDerived,
         "The class named 'Loose' is not derived from CodeBehaviour or ScriptableObject!"},
        {kTestAssembly, "CacheTest", "Sunk", kScriptTypeClassNotFound, "The class named 'Sunk' does not exist!"},
        {kTestAssembly, "CacheTest", "AbstractHull", kScriptTypeAbstract,
         "The class named 'AbstractHull' is abstract. The script class can't be abstract!"},
        {"mscorlib.dll", "System.Collections.Generic", "List`1", kScriptTypeGeneric,
         "The class named 'List`1' is generic. Generic CodeBehaviours are not supported!"},
        {kTestAssembly, "CacheTest", "", kScriptTypeMissing, "The referenced script on this Behaviour is missing!"},
    };
    for (const Case& c : cases)
    {
        CodeScript* script = NewScript(c.assembly, c.nameSpace, c.className);
        EXPECT_EQ(script->GetScriptType(), c.type) << c.className;
        EXPECT_STREQ(GetScriptTypeErrorMessage(script->GetScriptType(), c.className).c_str(), c.explanation)
            << c.className;
        // Unusable classes resolve no callbacks.
        if (!IsValidScriptType(c.type))
        {
            EXPECT_TRUE(script->GetScriptCache()->GetMethods().empty()) << c.className;
        }
        Object::Destroy(script);
    }

    // A constructed generic class, and the texts no script path produces.
    EXPECT_EQ(BuildFor(System::Collections::Generic::List<int32_t>::Class())->GetScriptType(), kScriptTypeGeneric);
    EXPECT_STREQ(GetScriptTypeErrorMessage(kScriptTypeInterface, "IHull").c_str(),
                 "The class named 'IHull' is an interface. The script can't be an interface!");
    EXPECT_STREQ(GetScriptTypeErrorMessage(kScriptTypeNotInitialized, "").c_str(),
                 "The class named 'Unknown' is not yet initialized!");
    EXPECT_STREQ(GetScriptTypeErrorMessage(-99, "X").c_str(), "");
}

TEST(CodeScriptCache, CallbackSlotsTakeTheMostDerivedMethodAndCoroutinesWhereAllowed)
{
    LogRecorder log;
    CacheHolder sailor = BuildFor(CacheTest::Sailor::Class());
    CacheHolder deckhand = BuildFor(CacheTest::Deckhand::Class());
    CacheHolder lookout = BuildFor(CacheTest::Lookout::Class());
    struct Case
    {
        const char* label;
        const CodeScriptCache* cache;
        int32_t slot;
        ScriptingClassPtr declaredBy; // null: the slot stays empty
        bool coroutine;
    };
    const Case cases[] = {
        {"Sailor Update", sailor.get(), kSlotUpdate, CacheTest::Sailor::Class(), false},
        {"Sailor LateUpdate", sailor.get(), kSlotLateUpdate, CacheTest::Sailor::Class(), false},
        {"Sailor Awake", sailor.get(), kSlotAwake, CacheTest::Sailor::Class(), false},
        {"Sailor OnDestroy", sailor.get(), kSlotOnDestroy, CacheTest::Sailor::Class(), false},
        {"Sailor has no FixedUpdate", sailor.get(), kSlotFixedUpdate, nullptr, false},
        {"coroutine Start: not the plain slot", sailor.get(), kSlotStart, nullptr, false},
        {"coroutine Start: the coroutine slot", sailor.get(), kSlotStartCoroutine, CacheTest::Sailor::Class(), true},
        {"derived Update wins", deckhand.get(), kSlotUpdate, CacheTest::Deckhand::Class(), false},
        {"derived FixedUpdate", deckhand.get(), kSlotFixedUpdate, CacheTest::Deckhand::Class(), false},
        {"inherited Awake", deckhand.get(), kSlotAwake, CacheTest::Sailor::Class(), false},
        {"inherited coroutine Start", deckhand.get(), kSlotStartCoroutine, CacheTest::Sailor::Class(), true},
        {"plain Start: plain slot", lookout.get(), kSlotStart, CacheTest::Lookout::Class(), false},
        {"plain Start: coroutine slot too", lookout.get(), kSlotStartCoroutine, CacheTest::Lookout::Class(), false},
        {"coroutine Main: not the plain slot", lookout.get(), kSlotMain, nullptr, false},
        {"coroutine Main: the coroutine slot", lookout.get(), kSlotMainCoroutine, CacheTest::Lookout::Class(), true},
    };
    for (const Case& c : cases)
    {
        const ScriptMethodEntry& entry = c.cache->GetMethod(c.slot);
        EXPECT_EQ(MethodClass(entry), c.declaredBy) << c.label;
        if (c.declaredBy != nullptr)
        {
            EXPECT_EQ(MethodName(entry), GetScriptingCallbackMethodName(c.slot)) << c.label;
        }
        EXPECT_EQ((entry.flag & ScriptMethodEntry::kReturnsEnumerator) != 0, c.coroutine) << c.label;
    }
    EXPECT_EQ(sailor->GetMethods().size(),
              size_t(CodeScriptCache::kFirstMessageSlot) + GetMessageHandler().GetMessageCount());
    EXPECT_TRUE(sailor->GetMethod(-1).IsEmpty());
    EXPECT_TRUE(sailor->GetMethod(100000).IsEmpty());
    EXPECT_TRUE(log.lines.empty()) << log.lines[0].message;
}

TEST(CodeScriptCache, CallbacksThatBreakTheirRulesAreDroppedWithOneScriptError)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t slot;
        const char* error; // null: kept, nothing logged
    };
    const Case cases[] = {
        {CacheTest::CoroutineUpdate::Class(), kSlotUpdate,
         "Script error (CoroutineUpdate): Update() can not be a coroutine."},
        {CacheTest::ParameterUpdate::Class(), kSlotUpdate,
         "Script error (ParameterUpdate): Update() can not take parameters."},
        {CacheTest::HalfRenderImage::Class(), kSlotOnRenderImage,
         "Script error (HalfRenderImage): OnRenderImage.\nThe function must have exactly 2 parameters.\n"
         "The function will be ignored."},
        {CacheTest::IntegerAudioFilter::Class(), kSlotOnAudioFilterRead,
         "Script error(IntegerAudioFilter): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] "
         "and Int32.\nThe function will be ignored."},
        {CacheTest::AudioFilter::Class(), kSlotOnAudioFilterRead, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* name = ScriptingClassGetName(c.klass);
        LogRecorder log;
        CacheHolder cache = BuildFor(c.klass);
        EXPECT_EQ(cache->GetScriptType(), kScriptTypeBehaviour) << name;
        if (c.error == nullptr)
        {
            EXPECT_EQ(MethodClass(cache->GetMethod(c.slot)), c.klass) << name;
            EXPECT_TRUE(log.lines.empty()) << name;
            continue;
        }
        EXPECT_TRUE(cache->GetMethod(c.slot).IsEmpty()) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_EQ(log.lines[0].message, c.error);
        EXPECT_EQ(log.lines[0].type, kLogTypeError) << name;
    }
}

TEST(CodeScriptCache, InstalledCheckerDecidesItsSlot)
{
    // Without a name the slot is never looked up.
    EXPECT_TRUE(BuildFor(CacheTest::WideStateEnter::Class())->GetMethod(kSlotOnStateEnter).IsEmpty());

    SetScriptingCallbackMethod(
        kSlotOnStateEnter,
        [](ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) -> ScriptingMethodPtr {
            const ScriptingClassPtr expected[] = {CacheTest::Deckhand::Class(), scriptrt::ClassOf<int32_t>()};
            return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
        },
        "OnStateEnter");
    {
        LogRecorder log;
        // The parameter may be a base of the expected class.
        CacheHolder wide = BuildFor(CacheTest::WideStateEnter::Class());
        EXPECT_EQ(MethodClass(wide->GetMethod(kSlotOnStateEnter)), CacheTest::WideStateEnter::Class());
        EXPECT_TRUE(log.lines.empty());

        CacheHolder narrow = BuildFor(CacheTest::NarrowStateEnter::Class());
        EXPECT_TRUE(narrow->GetMethod(kSlotOnStateEnter).IsEmpty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message,
                  "Script error(NarrowStateEnter): OnStateEnter.\nThe function parameters have to "
                  "be of type: Deckhand and Int32.\nThe function will be ignored.");
    }
    SetScriptingCallbackMethod(kSlotOnStateEnter, nullptr, nullptr);
    EXPECT_EQ(GetScriptingCallbackMethodName(kSlotOnStateEnter), nullptr);
    EXPECT_EQ(GetScriptingCallbackMethodName(kScriptCallbackTableSize), nullptr);
    SetScriptingCallbackMethod(-1, nullptr, "Ignored");
}

TEST(CodeScriptCache, EngineMessagesWithWrongParametersAreRejected)
{
    const int32_t pause = kOnApplicationPause.messageID;
    const int32_t quit = kOnApplicationQuit.messageID;
    const int32_t focus = kOnApplicationFocus.messageID;
    ASSERT_GE(pause, 0);
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t messageID;
        const char* error; // null: accepted
    };
    const Case cases[] = {
        {CacheTest::Sailor::Class(), pause, nullptr},
        {CacheTest::ObjectPause::Class(), pause, nullptr},
        {CacheTest::WrongPause::Class(), pause,
         "Script error: OnApplicationPause\nThis message parameter has to be of type: bool\nThe message will be "
         "ignored."},
        {CacheTest::QuitWithArgument::Class(), quit,
         "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored."},
        {CacheTest::FocusTwice::Class(), focus,
         "Script error: OnApplicationFocus\nThe message must have 0 or 1 parameters.\nThe message will be ignored."},
    };
    for (const Case& c : cases)
    {
        const char* name = ScriptingClassGetName(c.klass);
        LogRecorder log;
        CacheHolder cache = BuildFor(c.klass);
        if (c.error == nullptr)
        {
            EXPECT_EQ(MethodClass(cache->GetMessageMethod(c.messageID)), c.klass) << name;
            EXPECT_TRUE(log.lines.empty()) << name;
            continue;
        }
        EXPECT_TRUE(cache->GetMessageMethod(c.messageID).IsEmpty()) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_EQ(log.lines[0].message, c.error);
        EXPECT_EQ(log.lines[0].type, kLogTypeError) << name;
    }
}

TEST(CodeScriptCache, MessageParameterMatchesByNamedClassNativeClassOrManagedData)
{
    ProbeMessages messages;
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t messageID;
        const char* rejectedFor; // the type name of the rejection; null: accepted
    };
    const Case cases[] = {
        {CacheTest::ComponentProbe::Class(), messages.componentID, nullptr}, // the class the message names
        {CacheTest::ComponentProbe::Class(), messages.behaviourID, nullptr}, // Behaviour derives from Component
        {CacheTest::ObjectProbe::Class(), messages.componentID, nullptr},    // Component derives from Object
        {CacheTest::BehaviourProbe::Class(), messages.behaviourID, nullptr},
        {CacheTest::BehaviourProbe::Class(), messages.componentID, "Component"}, // not every Component is a Behaviour
        {CacheTest::StringProbe::Class(), messages.componentID, "Component"},
        {CacheTest::ComponentProbe::Class(), messages.countID, nullptr}, // int is System.Int32
        {CacheTest::BehaviourProbe::Class(), messages.countID, "int"},
        {CacheTest::ObjectProbe::Class(), messages.dataID, nullptr}, // managed data: any class
    };
    for (const Case& c : cases)
    {
        const std::string label =
            std::string(ScriptingClassGetName(c.klass)) + " " + GetMessageHandler().GetMessageName(c.messageID);
        LogRecorder log;
        CacheHolder cache = BuildFor(c.klass);
        if (c.rejectedFor == nullptr)
        {
            EXPECT_EQ(MethodClass(cache->GetMessageMethod(c.messageID)), c.klass) << label;
            continue;
        }
        EXPECT_TRUE(cache->GetMessageMethod(c.messageID).IsEmpty()) << label;
        const std::string text = std::string("This message parameter has to be of type: ") + c.rejectedFor + "\n";
        EXPECT_EQ(log.Count(text), 1u) << label;
    }
    // A message that is not sent to scripts gets no entry even when the class has the method.
    EXPECT_TRUE(BuildFor(CacheTest::ComponentProbe::Class())->GetMessageMethod(messages.hiddenID).IsEmpty());
}

TEST(CodeScriptCache, OnLevelWasLoadedIsKeptWithADeprecationWarning)
{
    LogRecorder log;
    CacheHolder cache = BuildFor(CacheTest::LegacyListener::Class());
    EXPECT_EQ(MethodClass(cache->GetMessageMethod(kOnLevelWasLoaded.messageID)), CacheTest::LegacyListener::Class());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(
        log.lines[0].message,
        "OnLevelWasLoaded was found on LegacyListener\nThis message has been deprecated and will be removed in a "
        "later version of Quellin.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after "
        "scene loading has completed");
    EXPECT_EQ(log.lines[0].type, kLogTypeWarning);
}

TEST(CodeScriptCache, ExecutionOrderAnimatorFlagsAndRemoteCallHook)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t givenOrder;
        int32_t order;
        bool stateMachine;
        bool shared;
    };
    const Case cases[] = {
        {CacheTest::Sailor::Class(), 0, 0, false, false},
        {CacheTest::Ordered::Class(), 0, -7, false, false}, // [DefaultExecutionOrder(-7)]
        {CacheTest::Ordered::Class(), 5, 5, false, false},  // the script's order wins
        {BridgeTest::Turret::Class(), 0, 42, false, false},
        {CacheTest::WideStateEnter::Class(), 0, 0, true, false},
        {CacheTest::SharedState::Class(), 0, 0, true, true},
    };
    for (const Case& c : cases)
    {
        CacheHolder cache = BuildFor(c.klass, c.givenOrder);
        const char* name = ScriptingClassGetName(c.klass);
        EXPECT_EQ(cache->GetExecutionOrder(), c.order) << name;
        EXPECT_EQ(cache->IsStateMachineBehaviour(), c.stateMachine) << name;
        EXPECT_EQ(cache->IsSharedBetweenAnimators(), c.shared) << name;
    }

    static std::vector<std::string> s_Remote;
    s_Remote.clear();
    SetScriptingCallbackHook([](const char* name, const ScriptMethodEntry& method) {
        s_Remote.push_back(name);
        EXPECT_NE(method.method, nullptr);
    });
    BuildFor(CacheTest::Radio::Class());
    BuildFor(CacheTest::Sailor::Class());
    SetScriptingCallbackHook(nullptr);
    BuildFor(CacheTest::Radio::Class());
    // Instance methods only; the hook is called at each build while installed.
    EXPECT_EQ(s_Remote, std::vector<std::string>{"Hail"});
}

TEST(CodeScriptCache, OneCachePerClassSharedUntilTheLastReferenceGoes)
{
    static std::vector<ScriptCommandListCache*> s_Destroyed;
    s_Destroyed.clear();
    CodeScriptCache::SetCommandListCacheDestroyer([](ScriptCommandListCache* lists) { s_Destroyed.push_back(lists); });
    CodeManager& manager = TestCodeManager();
    const ScriptingClassPtr klass = CacheTest::Deckhand::Class();
    ASSERT_EQ(manager.FindScriptCache(klass), nullptr);

    CodeScript* first = NewScript(kTestAssembly, "CacheTest", "Deckhand");
    CodeScript* second = NewScript(kTestAssembly, "CacheTest", "Deckhand");
    CodeScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(second->GetScriptCache(), cache);
    EXPECT_EQ(manager.FindScriptCache(klass), cache);
    EXPECT_EQ(cache->GetRefCount(), 3); // two scripts and the manager
    EXPECT_EQ(GetCodeScriptClassOfObject(first), klass);

    // A publication is kept; a second one is refused.
    ScriptCommandListCache* lists = reinterpret_cast<ScriptCommandListCache*>(0x1000);
    EXPECT_EQ(cache->GetCommandListCache(), nullptr);
    EXPECT_TRUE(cache->PublishCommandListCache(lists));
    EXPECT_FALSE(cache->PublishCommandListCache(reinterpret_cast<ScriptCommandListCache*>(0x2000)));
    EXPECT_EQ(cache->GetCommandListCache(), lists);

    // A lookup with an order replaces the shared order; with 0 it keeps it.
    CodeScriptCache* again = GetOrBuildScriptCache(klass, 9, nullptr);
    EXPECT_EQ(again, cache);
    EXPECT_EQ(cache->GetExecutionOrder(), 9);
    again->Release();
    CodeScriptCache* unchanged = GetOrBuildScriptCache(klass, 0, nullptr);
    EXPECT_EQ(unchanged->GetExecutionOrder(), 9);
    unchanged->Release();

    // Rebinding to the same class keeps the cache (and its command lists).
    first->RebindClass();
    EXPECT_EQ(first->GetScriptCache(), cache);
    EXPECT_EQ(cache->GetRefCount(), 3);

    Object::Destroy(first);
    EXPECT_EQ(manager.FindScriptCache(klass), cache);
    EXPECT_TRUE(s_Destroyed.empty());
    Object::Destroy(second);
    EXPECT_EQ(manager.FindScriptCache(klass), nullptr);
    EXPECT_EQ(s_Destroyed, std::vector<ScriptCommandListCache*>{lists});

    // Caches of a missing class are never shared.
    CodeScriptCache* none1 = GetOrBuildScriptCache(nullptr, 0, nullptr);
    CodeScriptCache* none2 = GetOrBuildScriptCache(nullptr, 0, nullptr);
    EXPECT_NE(none1, none2);
    EXPECT_EQ(none1->GetScriptType(), kScriptTypeMissing);
    EXPECT_EQ(none1->GetRefCount(), 1);
    none1->Release();
    none2->Release();
    CodeScriptCache::SetCommandListCacheDestroyer(nullptr);
}

TEST(CodeScriptCache, RetainRegistersACacheTheManagerDoesNotHold)
{
    CodeManager& manager = TestCodeManager();
    const ScriptingClassPtr klass = CacheTest::Lookout::Class();
    CodeScriptCache* cache = CodeScriptCache::Build(klass, nullptr, 0);
    EXPECT_EQ(manager.FindScriptCache(klass), nullptr);
    cache->Retain(); // the caller's second reference, and the manager's own
    EXPECT_EQ(manager.FindScriptCache(klass), cache);
    EXPECT_EQ(cache->GetRefCount(), 3);
    cache->Release();
    EXPECT_EQ(manager.FindScriptCache(klass), cache);
    cache->Release(); // only the manager's reference was left
    EXPECT_EQ(manager.FindScriptCache(klass), nullptr);
}

TEST(CodeScriptCache, ReferencesFromSeveralThreadsLeaveOneCacheFreedOnce)
{
    static std::atomic<int> s_Destroyed{0};
    s_Destroyed = 0;
    CodeScriptCache::SetCommandListCacheDestroyer([](ScriptCommandListCache*) { ++s_Destroyed; });
    const ScriptingClassPtr klass = CacheTest::Ordered::Class();
    ASSERT_EQ(TestCodeManager().FindScriptCache(klass), nullptr);

    // Three attached threads take the class's cache at once, then retain and release it.
    constexpr int kThreads = 3;
    CodeScriptCache* taken[kThreads] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ScriptingThreadAttachScope attach;
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            taken[t] = GetOrBuildScriptCache(klass, 0, nullptr);
            for (int i = 0; i < 2000; ++i)
            {
                taken[t]->Retain();
                taken[t]->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    CodeScriptCache* cache = TestCodeManager().FindScriptCache(klass);
    ASSERT_NE(cache, nullptr);
    for (CodeScriptCache* each : taken)
        EXPECT_EQ(each, cache);
    EXPECT_EQ(cache->GetRefCount(), kThreads + 1);
    EXPECT_TRUE(cache->PublishCommandListCache(reinterpret_cast<ScriptCommandListCache*>(0x10)));
    for (CodeScriptCache* each : taken)
        each->Release();
    EXPECT_EQ(TestCodeManager().FindScriptCache(klass), nullptr);
    EXPECT_EQ(s_Destroyed.load(), 1);
    CodeScriptCache::SetCommandListCacheDestroyer(nullptr);
}

TEST(CodeScriptCache, AClassNameFromTheDataIsCutInItsMessage)
{
    const std::string name = "Hull" + std::string(1u << 20, 'x') + "Type";
    const std::string message = GetScriptTypeErrorMessage(kScriptTypeClassNotFound, name.c_str()).c_str();
    EXPECT_EQ(message.rfind("The class named 'Hullxx", 0), 0u) << message.substr(0, 300);
    EXPECT_NE(message.find("xxType' (1048584 bytes) does not exist!"), std::string::npos) << message.substr(0, 300);
    EXPECT_LT(message.size(), 300u);
}
