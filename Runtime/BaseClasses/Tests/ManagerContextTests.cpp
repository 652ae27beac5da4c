#include "Runtime/BaseClasses/ManagerContext.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

// Stand-ins for the global managers the loaders ask for, under their real names and ids.
namespace manager_test
{
#define MANAGER_TEST_CLASS(klass)                                                                    \
    class klass : public GlobalGameManager                                                           \
    {                                                                                                \
        QUELLIN_OBJECT_CLASS(klass, GlobalGameManager)                                               \
    public:                                                                                          \
        klass(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {} \
    };

MANAGER_TEST_CLASS(PlayerSettings)
MANAGER_TEST_CLASS(InputManager)
MANAGER_TEST_CLASS(BuildSettings)
MANAGER_TEST_CLASS(GraphicsSettings)
MANAGER_TEST_CLASS(QualitySettings)
MANAGER_TEST_CLASS(RuntimeInitializeOnLoadManager)
#undef MANAGER_TEST_CLASS

class PreloadData : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(PreloadData, EditorExtension)
public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    std::vector<int32_t> assets;
};

IMPLEMENT_OBJECT_CLASS(PlayerSettings, 129, "")
IMPLEMENT_OBJECT_CLASS(InputManager, 13, "")
IMPLEMENT_OBJECT_CLASS(BuildSettings, 141, "")
IMPLEMENT_OBJECT_CLASS(GraphicsSettings, 30, "")
IMPLEMENT_OBJECT_CLASS(QualitySettings, 47, "")
IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, 300, "")
IMPLEMENT_OBJECT_CLASS(PreloadData, 150, "")
}

// Called by the test program's environment before the classes are numbered.
void RegisterManagerTestClasses()
{
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_TagManager();
    RegisterClass_DelayedCallManager();
    manager_test::RegisterClass_PlayerSettings();
    manager_test::RegisterClass_InputManager();
    manager_test::RegisterClass_BuildSettings();
    manager_test::RegisterClass_GraphicsSettings();
    manager_test::RegisterClass_QualitySettings();
    manager_test::RegisterClass_RuntimeInitializeOnLoadManager();
    manager_test::RegisterClass_PreloadData();
}

namespace
{
using namespace manager_test;

void CopyPreloadAssets(Object* preloadData, dynamic_array<int32_t>& out)
{
    for (int32_t id : static_cast<PreloadData*>(preloadData)->assets)
        out.push_back(id);
}

// An empty table with its types filled; every object made is destroyed afterwards.
class ManagerTableScope
{
public:
    ManagerTableScope()
    {
        ClearEntries();
        InitManagerTypeTable();
        SetPreloadDataAssetsFunction(&CopyPreloadAssets);
    }

    ~ManagerTableScope()
    {
        for (int32_t id : m_Created)
            Object::Destroy(Object::IDToPointer(id));
        ClearEntries();
        SetPreloadDataAssetsFunction(nullptr);
    }

    static void ClearEntries()
    {
        for (Object*& entry : GetManagerTable().managers)
            entry = nullptr;
    }

    template<class T>
    T* Make()
    {
        Object* object = Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // Puts `object` at local identifier index + 1 of the file.
    template<class T>
    T* Store(const char* file, int localID)
    {
        T* object = Make<T>();
        disk.pathIDs[{file, localID}] = object->GetInstanceID();
        return object;
    }

    // The six managers loaded before the graphics, all of the right class.
    void StoreManagersWithoutGraphics()
    {
        Store<PlayerSettings>("globalgamemanagers", 1);
        Store<InputManager>("globalgamemanagers", 2);
        Store<BuildSettings>("globalgamemanagers", 11);
        Store<GraphicsSettings>("globalgamemanagers", 7);
        Store<QualitySettings>("globalgamemanagers", 12);
        Store<RuntimeInitializeOnLoadManager>("globalgamemanagers", 20);
    }

    std::vector<std::string> LocalIDsAskedFor(const char* file) const
    {
        std::vector<std::string> asked;
        const std::string prefix = std::string("InstanceIDForPathAndLocalID ") + file + " ";
        for (const std::string& call : disk.calls)
            if (call.rfind(prefix, 0) == 0)
                asked.push_back(call.substr(prefix.size()));
        return asked;
    }

    RecordingPersistentManager disk;
    std::vector<int32_t> m_Created;
};

const char* const kLoadFailureTail =
    ".\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.";

TEST(ManagerContext, TypeTableHoldsTheRegisteredClassesByIndex)
{
    ManagerTableScope scope;
    const ManagerContext& table = GetManagerTable();
    EXPECT_EQ(table.managerTypes[ManagerContext::kTagManager], TypeOf<TagManager>());
    EXPECT_EQ(table.managerTypes[ManagerContext::kDelayedCallManager], TypeOf<DelayedCallManager>());
    EXPECT_STREQ(table.managerTypes[ManagerContext::kTimeManager]->className, "TimeManager");
    EXPECT_EQ(table.managerTypes[ManagerContext::kBuildSettings], TypeOf<BuildSettings>());
    EXPECT_EQ(table.managerTypes[ManagerContext::kRuntimeInitializeOnLoadManager],
              TypeOf<RuntimeInitializeOnLoadManager>());
    // Classes this program does not register leave their type empty.
    for (int index : {3, 17, 18, 23, 24, 27})
        EXPECT_EQ(table.managerTypes[index], nullptr) << index;
    EXPECT_STREQ(ManagerContext::GetClassName(18), "ClusterInputManager");
    EXPECT_STREQ(ManagerContext::GetClassName(27), "NavMeshSettings");
    EXPECT_STREQ(ManagerContext::GetClassName(28), "");
}

TEST(ManagerContext, EntriesAreSetReadAndBoundsChecked)
{
    ManagerTableScope scope;
    TagManager* tags = scope.Make<TagManager>();
    EXPECT_FALSE(IsManagerPresent(2));
    SetManagerPtrInContext(2, tags);
    EXPECT_TRUE(IsManagerPresent(2));
    EXPECT_EQ(GetGlobalManager(2), tags);
    EXPECT_EQ(GetTagManager(), tags);
    // Scene managers are absent until a scene is loaded; indices outside 0-27 are never present.
    EXPECT_EQ(GetGlobalManager(24), nullptr);
    EXPECT_EQ(GetGlobalManager(-1), nullptr);
    EXPECT_EQ(GetGlobalManager(28), nullptr);

    LogCapture capture;
    SetManagerPtrInContext(28, tags);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
        EXPECT_EQ(GetGlobalManager(index), index == 2 ? tags : nullptr) << index;
}

TEST(ManagerContext, DestroyingAManagerClearsEveryIndexHoldingIt)
{
    ManagerTableScope scope;
    TagManager* shared = scope.Make<TagManager>();
    DelayedCallManager* other = scope.Make<DelayedCallManager>();
    SetManagerPtrInContext(2, shared);
    SetManagerPtrInContext(25, shared);
    SetManagerPtrInContext(8, other);

    Object::Destroy(shared);
    EXPECT_EQ(GetGlobalManager(2), nullptr);
    EXPECT_EQ(GetGlobalManager(25), nullptr);
    EXPECT_EQ(GetGlobalManager(8), other);
}

namespace
{
// What the listener was told while a test listens: "index:set" or "index:empty", the entry as the
// listener finds it.
std::vector<std::string> s_Told;
bool s_Listening = false;

void RecordChange(int index)
{
    if (s_Listening)
        s_Told.push_back(std::to_string(index) + (GetGlobalManager(index) != nullptr ? ":set" : ":empty"));
}
} // namespace

// Every write of an entry is told to the listeners, after the entry holds its new value: setting,
// setting the same again, destroying a manager held under two indices, and both loaders; a refused
// index is not told, and a listener installed twice is told once.
TEST(ManagerContext, EveryWriteOfAnEntryIsToldAfterIt)
{
    ManagerTableScope scope;
    AddManagerChangedFunction(&RecordChange);
    AddManagerChangedFunction(&RecordChange);
    TagManager* tags = scope.Make<TagManager>();
    scope.StoreManagersWithoutGraphics();
    scope.Store<DelayedCallManager>("globalgamemanagers", 9);
    scope.Store<PreloadData>("globalgamemanagers.assets", 1);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> told;
    };
    const Step steps[] = {
        {"set", [&] { SetManagerPtrInContext(2, tags); }, {"2:set"}},
        {"the same again", [&] { SetManagerPtrInContext(2, tags); }, {"2:set"}},
        {"a refused index", [&] { SetManagerPtrInContext(28, tags); }, {}},
        {"a second index", [&] { SetManagerPtrInContext(25, tags); }, {"25:set"}},
        {"the manager destroyed", [&] { Object::Destroy(tags); }, {"2:empty", "25:empty"}},
        {"loaded without graphics",
         [] { LoadGlobalManagersWithoutGraphics("globalgamemanagers"); },
         {"0:set", "1:set", "10:set", "6:set", "11:set", "19:set"}},
        {"loaded with graphics, two indices asked for",
         [] {
             LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets",
                                            (1u << ManagerContext::kTagManager) |
                                                (1u << ManagerContext::kDelayedCallManager));
         },
         {"2:empty", "8:set"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        LogCapture capture;
        s_Told.clear();
        s_Listening = true;
        step.act();
        s_Listening = false;
        EXPECT_EQ(s_Told, step.told);
    }
}

TEST(ManagerContext, WorldIsPlayingFromStartUp)
{
    ManagerTableScope scope;
    EXPECT_TRUE(IsWorldPlaying());
}

TEST(ManagerContext, WithoutGraphicsLoadsSixManagersInOrder)
{
    ManagerTableScope scope;
    scope.StoreManagersWithoutGraphics();
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"), "");
    EXPECT_EQ(scope.LocalIDsAskedFor("globalgamemanagers"),
              (std::vector<std::string>{"1", "2", "11", "7", "12", "20"}));
    EXPECT_TRUE(GetGlobalManager(ManagerContext::kPlayerSettings)->IsDerivedFrom<PlayerSettings>());
    EXPECT_TRUE(GetGlobalManager(ManagerContext::kRuntimeInitializeOnLoadManager)
                    ->IsDerivedFrom<RuntimeInitializeOnLoadManager>());
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTagManager), nullptr);
}

TEST(ManagerContext, WithoutGraphicsStopsAtAManagerOfTheWrongClass)
{
    ManagerTableScope scope;
    scope.StoreManagersWithoutGraphics();
    scope.Store<QualitySettings>("globalgamemanagers", 11); // index 10 should be BuildSettings
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"),
              std::string("Failed to load BuildSettings (internal index #10)") + kLoadFailureTail);
    // Indices 6, 11 and 19 are not even asked for.
    EXPECT_EQ(scope.LocalIDsAskedFor("globalgamemanagers"), (std::vector<std::string>{"1", "2", "11"}));
    EXPECT_EQ(GetGlobalManager(ManagerContext::kGraphicsSettings), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kQualitySettings), nullptr);
}

TEST(ManagerContext, WithoutGraphicsFailsOnAMissingManagerAndClearsItsEntry)
{
    ManagerTableScope scope;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, scope.Make<PlayerSettings>());
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"),
              std::string("Failed to load PlayerSettings (internal index #0)") + kLoadFailureTail);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kPlayerSettings), nullptr);
    EXPECT_EQ(scope.LocalIDsAskedFor("globalgamemanagers").size(), 1u);
}

TEST(ManagerContext, WithoutGraphicsFailsWhenTheClassIsNotRegistered)
{
    ManagerTableScope scope;
    scope.StoreManagersWithoutGraphics();
    GetManagerTable().managerTypes[ManagerContext::kInputManager] = nullptr;
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"),
              std::string("Failed to load InputManager (internal index #1)") + kLoadFailureTail);
}

TEST(ManagerContext, WithGraphicsLoadsMaskedRegisteredManagersThenThePreloadAssets)
{
    ManagerTableScope scope;
    TagManager* tags = scope.Store<TagManager>("globalgamemanagers", 3);
    scope.Store<DelayedCallManager>("globalgamemanagers", 9);
    PreloadData* preload = scope.Store<PreloadData>("globalgamemanagers.assets", 1);
    preload->assets = {-40, -42};

    const uint32_t mask = (1u << ManagerContext::kTagManager) | (1u << ManagerContext::kClusterInputManager);
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets", mask), "");
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTagManager), tags);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kDelayedCallManager), nullptr); // bit clear
    // Index 18's class is not registered: nothing is stored, but its entry is looked at so that an
    // object misplaced there is reported.
    EXPECT_EQ(scope.LocalIDsAskedFor("globalgamemanagers"), (std::vector<std::string>{"3", "19"}));
    EXPECT_EQ(GetGlobalManager(ManagerContext::kClusterInputManager), nullptr);
    const std::vector<std::string> tail(scope.disk.calls.end() - 2, scope.disk.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"LoadObjectsThreaded -40 -42",
                                              "LoadFileForStartup globalgamemanagers.assets"}));
}

TEST(ManagerContext, WithGraphicsStoresNullForAbsentManagersAndLeavesOutWrongClasses)
{
    ManagerTableScope scope;
    SetManagerPtrInContext(ManagerContext::kTagManager, scope.Make<TagManager>());
    scope.Store<TagManager>("globalgamemanagers", 9); // index 8 should be a DelayedCallManager
    scope.Store<PreloadData>("globalgamemanagers.assets", 1);

    LogCapture capture;
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFu), "");
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTagManager), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kDelayedCallManager), nullptr);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
}

TEST(ManagerContext, WithGraphicsReportsAnObjectMisplacedAtAnEntryWhoseClassIsNotBuilt)
{
    ManagerTableScope scope;
    scope.Store<TagManager>("globalgamemanagers", 19); // index 18: a class this build lacks
    scope.Store<PreloadData>("globalgamemanagers.assets", 1);
    LogCapture capture;
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets",
                                             1u << ManagerContext::kClusterInputManager),
              "");
    EXPECT_EQ(GetGlobalManager(ManagerContext::kClusterInputManager), nullptr);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
}

TEST(ManagerContext, WithGraphicsReportsMissingPreloadDataAndAFailedAssetsLoad)
{
    ManagerTableScope scope;
    scope.Store<TagManager>("globalgamemanagers.assets", 1); // not a PreloadData
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFu),
              "PreloadData is missing. It should always be there.");
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "other.assets", 0xFFFFFFu),
              "PreloadData is missing. It should always be there.");

    scope.Store<PreloadData>("globalgamemanagers.assets", 1);
    scope.disk.startupLoadResult = 3;
    EXPECT_EQ(LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFu),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
}
}
