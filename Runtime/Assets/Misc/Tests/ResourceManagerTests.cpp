#include "Runtime/Assets/Misc/ResourceManager.h"

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include <algorithm>

#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace assets_test;

// The file of the resource tests: the manager at 1, then
//   2 texture "a", 3 sprite "a", 4 "a/b", 5 "ab", 6 "dir/file",
//   7 A and 8 B (A needs B and script 9; B needs A and script 10), 9 and 10 scripts.
// The container is stored out of key order and the dependency table out of identifier order.
std::vector<uint8_t> ManagerBytes(bool big)
{
    StoredBytes bytes(big);
    bytes.I32(5);
    bytes.Str("ab").Ref(0, 5);
    bytes.Str("a").Ref(0, 2);
    bytes.Str("dir/file").Ref(0, 6);
    bytes.Str("a/b").Ref(0, 4);
    bytes.Str("a").Ref(0, 3);
    bytes.I32(3);
    bytes.Ref(0, 8).I32(2).Ref(0, 7).Ref(0, 10);
    bytes.Ref(0, 7).I32(2).Ref(0, 8).Ref(0, 9);
    bytes.Ref(0, 3).I32(1).Ref(0, 4);
    return bytes.bytes;
}

struct FileForm
{
    bool bigEndian;
    bool typeTrees;
};

class ResourceManagerFileTest : public AssetFileTest, public ::testing::WithParamInterface<FileForm>
{
protected:
    void SetUp() override
    {
        AssetFileTest::SetUp();
        ResetAwakes();
    }

    ResourceManager* LoadManager(FileForm form = FileForm{false, false})
    {
        ResourceManager* fresh = MakeManagerObject();
        TypeTree tree;
        GenerateTypeTree(*fresh, tree, 0);
        Object::Destroy(fresh);

        const bool big = form.bigEndian;
        std::vector<StoredObject> objects = {
            {1, 147, ManagerBytes(big), form.typeTrees ? &tree : nullptr},
            {2, 28, NamedBytes("texture", big)},
            {3, 213, NamedBytes("sprite", big)},
            {4, 21, NamedBytes("a/b", big)},
            {5, 21, NamedBytes("ab", big)},
            {6, 21, NamedBytes("dir/file", big)},
            {7, 21, NamedBytes("A", big)},
            {8, 21, NamedBytes("B", big)},
        };
        // Real scripts where the file is in this machine's order without trees (the walks' tests);
        // elsewhere the two are plain named objects, which those tests do not load.
        const bool realScripts = !big && !form.typeTrees;
        for (auto [local, name] : {std::pair<int64_t, const char*>{9, "S1"}, {10, "S2"}})
            objects.push_back(realScripts ? StoredObject{local, 115, ScriptBytes(name)}
                                          : StoredObject{local, 21, NamedBytes(name, big)});
        if (form.typeTrees)
        {
            // Every type of a file with trees carries one.
            for (StoredObject& object : objects)
                if (object.tree == nullptr)
                    object.tree = NamedTree(object.classID);
        }
        path = Write("resources.assets", objects, big, form.typeTrees);
        return static_cast<ResourceManager*>(Load(path, 1));
    }

    static std::vector<uint8_t> ScriptBytes(const char* name)
    {
        Object* script = Object::Produce(CodeScriptType(), 0, kMemBaseObject, kCreateObjectDefault);
        script->SetName(name);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToMemory(*script, bytes, kReadWriteFromSerializedFile | kSerializedFileReaderOptions);
        Object::Destroy(script);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static ResourceManager* MakeManagerObject()
    {
        return static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    const TypeTree* NamedTree(int32_t classID)
    {
        auto found = trees.find(classID);
        if (found != trees.end())
            return found->second.get();
        Object* object =
            Object::Produce(TypeManager::Get().ClassIDToRTTI(classID), 0, kMemBaseObject, kCreateObjectDefault);
        auto tree = std::make_unique<TypeTree>();
        GenerateTypeTree(*object, *tree, 0);
        Object::Destroy(object);
        return (trees[classID] = std::move(tree)).get();
    }
    std::vector<int32_t> IDs(std::initializer_list<int64_t> locals)
    {
        std::vector<int32_t> ids;
        for (int64_t local : locals)
            ids.push_back(ID(path, local));
        return ids;
    }
    static std::vector<int32_t> IDsOf(const std::vector<Object*>& objects)
    {
        std::vector<int32_t> ids;
        for (Object* object : objects)
            ids.push_back(object != nullptr ? object->GetInstanceID() : 0);
        return ids;
    }

    std::string path;
    std::map<int32_t, std::unique_ptr<TypeTree>> trees;
};

TEST_P(ResourceManagerFileTest, RoundTripsWithTheContainerInKeyOrderAndEveryDependencyEntryFound)
{
    ResourceManager* manager = LoadManager(GetParam());
    ASSERT_NE(manager, nullptr);
    std::vector<std::pair<std::string, int32_t>> container;
    for (const auto& entry : manager->GetContainer())
        container.emplace_back(entry.first.c_str(), entry.second.GetInstanceID());
    const std::vector<int32_t> ids = IDs({2, 3, 4, 5, 6});
    EXPECT_EQ(container, (std::vector<std::pair<std::string, int32_t>>{
                             {"a", ids[0]}, {"a", ids[1]}, {"a/b", ids[2]}, {"ab", ids[3]}, {"dir/file", ids[4]}}));

    const ResourceManager_Dependency* a = manager->FindDependencies(ID(path, 7));
    const ResourceManager_Dependency* b = manager->FindDependencies(ID(path, 8));
    const ResourceManager_Dependency* sprite = manager->FindDependencies(ID(path, 3));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(a->m_Dependencies.size(), 2u);
    EXPECT_EQ(a->m_Dependencies[0].GetInstanceID(), ID(path, 8));
    EXPECT_EQ(a->m_Dependencies[1].GetInstanceID(), ID(path, 9));
    EXPECT_EQ(sprite->m_Dependencies.at(0).GetInstanceID(), ID(path, 4));
    EXPECT_EQ(manager->FindDependencies(ID(path, 5)), nullptr);

    // Written back: the container in key order, the table in identifier order.
    struct Entry
    {
        int64_t asset;
        std::vector<int64_t> dependencies;
    };
    std::vector<Entry> table = {{8, {7, 10}}, {7, {8, 9}}, {3, {4}}};
    std::sort(table.begin(), table.end(),
              [&](const Entry& x, const Entry& y) { return ID(path, x.asset) < ID(path, y.asset); });
    StoredBytes expected;
    expected.I32(5);
    for (auto [key, local] :
         {std::pair<const char*, int64_t>{"a", 2}, {"a", 3}, {"a/b", 4}, {"ab", 5}, {"dir/file", 6}})
        expected.Str(key).Ref(0, local);
    expected.I32(3);
    for (const Entry& entry : table)
    {
        expected.Ref(0, entry.asset).I32(static_cast<int32_t>(entry.dependencies.size()));
        for (int64_t dependency : entry.dependencies)
            expected.Ref(0, dependency);
    }
    PathNamePersistentManager* persistent = GetPathNamePersistentManager();
    dynamic_array<uint8_t> written(kMemTempAlloc);
    persistent->SetActiveWriteFile(persistent->InsertPathName(path, false));
    WriteObjectToMemory(*manager, written, kReadWriteFromSerializedFile | kSerializedFileReaderOptions);
    persistent->SetActiveWriteFile(-1);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected.bytes);
}

INSTANTIATE_TEST_SUITE_P(ResourceManager, ResourceManagerFileTest,
                         ::testing::Values(FileForm{false, false}, FileForm{true, false}, FileForm{false, true}));

using ResourceManagerTest = ResourceManagerFileTest;

TEST_F(ResourceManagerTest, TheLoadWalkSkipsEntriesOfOtherClassesAndNormalisesThePath)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<int32_t> ids = IDs({2, 3, 4, 5, 6});
    Object* sprite = Resources::FindResource(*manager, "A", TypeOf<Sprite>());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetInstanceID(), ids[1]);
    EXPECT_EQ(IDsOf({Resources::FindResource(*manager, "a", Texture2DType())}), std::vector<int32_t>{ids[0]});
    EXPECT_EQ(IDsOf({Resources::FindResource(*manager, "dir\\file", TypeOf<Object>())}), std::vector<int32_t>{ids[4]});
    EXPECT_EQ(Resources::FindResource(*manager, "a", TypeOf<Font>()), nullptr);
    EXPECT_EQ(Resources::FindResource(*manager, "missing", TypeOf<Object>()), nullptr);
    // The exact key only: a/b is not an entry of "a".
    const ResourceManager::range exact = Resources::Load(*manager, "A");
    EXPECT_EQ(std::distance(exact.first, exact.second), 2);
}

TEST_F(ResourceManagerTest, LoadAllMatchesTheFolderOfThePath)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<int32_t> ids = IDs({2, 3, 4, 5, 6});
    const struct
    {
        const char* path;
        std::vector<int32_t> expected;
    } cases[] = {
        {"a", {ids[0], ids[1], ids[2]}},
        {"A", {ids[0], ids[1], ids[2]}},
        {"a/", {ids[2]}},
        {"ab", {ids[3]}},
        {"dir", {ids[4]}},
        {"di", {}},
        {"", ids},
    };
    for (const auto& entry : cases)
    {
        std::vector<Object*> found;
        Resources::FindAllResources(*manager, entry.path, TypeOf<Object>(), found);
        EXPECT_EQ(IDsOf(found), entry.expected) << "\"" << entry.path << "\"";
    }
}

TEST_F(ResourceManagerTest, ADependencyCyclePreloadsEachOnceWithEveryScriptFirst)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<int32_t> ids = IDs({7, 8, 9, 10}); // A, B, S1, S2
    ResetAwakes();
    WatchAtAwake({ids[2], ids[3]});
    manager->PreloadDependencies(ids[0]);
    // B, then A as B's dependency, each once; both scripts (S2 reached through B) were in memory
    // before either was loaded.
    EXPECT_EQ(AwakeOrder(), (std::vector<int32_t>{ids[1], ids[0]}));
    EXPECT_EQ(WatchedPresentAtAwake(), (std::vector<int>{2, 2}));
    for (int32_t script : {ids[2], ids[3]})
    {
        Object* loaded = Object::IDToPointer(script);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetType(), CodeScriptType());
    }

    dynamic_array<int32_t> list(kMemTempAlloc);
    manager->CollectDependencies(ids[0], list);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{ids[0], ids[1], ids[3], ids[2]}));
    // Appending skips what the list already holds; an asset without entry is listed alone.
    manager->CollectDependencies(ids[1], list);
    EXPECT_EQ(list.size(), 4u);
    dynamic_array<int32_t> alone(kMemTempAlloc);
    manager->CollectDependencies(ID(path, 5), alone);
    EXPECT_EQ(std::vector<int32_t>(alone.begin(), alone.end()), std::vector<int32_t>{ID(path, 5)});
}

// Identifiers remapped into the reverse order, as a writing pass may.
class ReversingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        return instanceID == 0 ? 0 : 1000000 - instanceID;
    }
};

TEST_F(ResourceManagerTest, LookupsStillFindEveryEntryAfterAWritingRemapPass)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<int32_t> assets = IDs({7, 8, 3});
    ReversingFunctor functor;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    manager->VirtualRedirectTransfer(transfer);
    for (int32_t id : assets)
    {
        const ResourceManager_Dependency* entry = manager->FindDependencies(1000000 - id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->m_Object.GetInstanceID(), 1000000 - id);
    }
    EXPECT_EQ(manager->GetContainer().begin()->second.GetInstanceID(), 1000000 - ID(path, 2));
}

TEST_F(ResourceManagerTest, AGameObjectEntryGivesItsComponentOfTheAskedClass)
{
    ResourceManager* manager = MakeManagerObject();
    GameObject* ship = CreateGameObjectWithTransform("Ship");
    manager->AddResource("ship", ship->GetInstanceID());
    Object* found = Resources::FindResource(*manager, "Ship", TypeOf<Transform>());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, ship->GetTransformComponent());
    EXPECT_EQ(Resources::FindResource(*manager, "ship", TypeOf<GameObject>()), ship);
    EXPECT_EQ(Resources::FindResource(*manager, "ship", TypeOf<Sprite>()), nullptr);
    // The game object with its transform (Object::Destroy would leave the transform behind).
    DestroyObjectChecked(ship, true);
    Object::Destroy(manager);
}

// A chain far deeper than a thread's stack could take as recursion (as a corrupted record may
// claim): both walks finish, the collection in chain order.
TEST_F(ResourceManagerTest, AVeryLongDependencyChainIsWalkedWithoutRecursion)
{
    ResourceManager* manager = MakeManagerObject();
    const int32_t kLength = 100000;
    // Negative identifiers: objects that are not on disk, so preloading finds nothing to load.
    for (int32_t i = 0; i < kLength; ++i)
        manager->SetDependencies(-2 * kLength + 2 * i, {-2 * kLength + 2 * (i + 1)});
    dynamic_array<int32_t> list(kMemTempAlloc);
    manager->CollectDependencies(-2 * kLength, list);
    ASSERT_EQ(list.size(), size_t(kLength) + 1);
    EXPECT_EQ(list[1], -2 * kLength + 2);
    EXPECT_EQ(list.back(), 0);
    manager->PreloadDependencies(-2 * kLength);
    Object::Destroy(manager);
}

TEST(ResourcesPaths, FolderMatchRule)
{
    const struct
    {
        const char* key;
        const char* path;
        bool matches;
    } cases[] = {
        {"enemies", "Enemies", true},
        {"enemies/boss", "Enemies", true},
        {"enemies/boss/hat", "enemies", true},
        {"enemiesold/x", "Enemies", false},
        {"enemies/boss", "enemies/", true},
        {"enemies", "enemies/", false},
        {"Upper/Case", "upper", true},
        {"a", "", true},
        {"a", "ab", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Resources::MatchesLoadAllPath(EngineString(entry.key), entry.path), entry.matches)
            << entry.key << " / " << entry.path;
}

// Corrupted records: a transfer error and a null object, never a crash or a huge allocation.
TEST_F(ResourceManagerTest, ACorruptedRecordGivesNoObject)
{
    const std::vector<std::vector<uint8_t>> corrupt = {
        StoredBytes().I32(0x7fffffff).bytes,                         // container count beyond the data
        StoredBytes().I32(1).I32(0x40000000).bytes,                  // key length beyond the data
        StoredBytes().I32(0).I32(1000000).bytes,                     // table count beyond the data
        StoredBytes().I32(0).I32(1).Ref(0, 2).I32(0x3fffffff).bytes, // dependency count beyond it
        StoredBytes().I32(1).Str("a").bytes,                         // truncated pointer
    };
    int index = 0;
    for (const std::vector<uint8_t>& bytes : corrupt)
    {
        const std::string file =
            Write("corrupt" + std::to_string(index++) + ".assets", {{1, 147, bytes}, {2, 21, NamedBytes("x")}});
        LogRecorder log;
        EXPECT_EQ(Load(file, 1), nullptr) << index;
        EXPECT_GE(log.Count(kLogTypeError, ""), 1u) << index;
    }

    // Unknown file identifiers give null references, which the walks skip.
    const std::string unknown = Write(
        "unknown.assets", {{1, 147, StoredBytes().I32(1).Str("x").Ref(9, 2).I32(1).Ref(0, 2).I32(1).Ref(7, 1).bytes},
                           {2, 21, NamedBytes("x")}});
    ResourceManager* manager = static_cast<ResourceManager*>(Load(unknown, 1));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetContainer().begin()->second.GetInstanceID(), 0);
    EXPECT_EQ(Resources::FindResource(*manager, "x", TypeOf<Object>()), nullptr);
    dynamic_array<int32_t> list(kMemTempAlloc);
    manager->CollectDependencies(ID(unknown, 2), list);
    EXPECT_EQ(list.size(), 2u); // the asset and its unknown (null) dependency
}
} // namespace
