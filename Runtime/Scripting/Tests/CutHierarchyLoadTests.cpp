// A transform tree stored in one file with one object cut short, or with links that disagree.
// Cut short: whatever read or integrated the failed object keeps no link to it once it is freed.
// A parent loses the child, the children lose their parent and load as roots, a game object loses
// the component, a component loses its game object. Covers the three ways a file is loaded, and
// objects integrated one by one as they are read (so a holder can be live before the failed read).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Local identifiers: Root holds Mid and Side, Mid holds Leaf.
enum : int64_t
{
    kRootObject = 1,
    kRootTransform = 2,
    kMidObject = 3,
    kMidTransform = 4,
    kLeafObject = 5,
    kLeafTransform = 6,
    kSideObject = 7,
    kSideTransform = 8,
};

// How much of the cut object's data is kept.
struct Cut
{
    int64_t local;
    size_t dropLast; // bytes taken off the end (0: keepFirst applies)
    size_t keepFirst;
};

void AddObject(SerializedFileWriter& writer, Object& object, int64_t pathID, const Cut& cut)
{
    if (cut.local != pathID)
    {
        writer.AddObject(object, pathID);
        return;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(object, bytes, kReadWriteFromSerializedFile | kSerializedFileReaderOptions));
    const size_t keep = cut.dropLast != 0 ? bytes.size() - cut.dropLast : cut.keepFirst;
    ASSERT_LT(keep, bytes.size());
    writer.AddRawObject(pathID, object.GetType()->persistentTypeID, bytes.data(), keep, nullptr, -1);
}

void WriteTree(const std::string& path, const Cut& cut)
{
    GameObject* root = CreateGameObjectWithTransform("Root");
    GameObject* mid = CreateGameObjectWithTransform("Mid");
    GameObject* leaf = CreateGameObjectWithTransform("Leaf");
    GameObject* side = CreateGameObjectWithTransform("Side");
    Transform* rootT = root->QueryComponent<Transform>();
    Transform* midT = mid->QueryComponent<Transform>();
    Transform* leafT = leaf->QueryComponent<Transform>();
    Transform* sideT = side->QueryComponent<Transform>();
    midT->SetParent(rootT, Transform::kLocalPositionStays);
    sideT->SetParent(rootT, Transform::kLocalPositionStays);
    leafT->SetParent(midT, Transform::kLocalPositionStays);
    rootT->SetLocalPosition(Vector3f(100, 0, 0));
    midT->SetLocalPosition(Vector3f(10, 0, 0));
    leafT->SetLocalPosition(Vector3f(1, 2, 3));
    sideT->SetLocalPosition(Vector3f(0, 5, 0));

    Object* objects[] = {root, rootT, mid, midT, leaf, leafT, side, sideT};
    SerializedFileWriter writer;
    {
        TablePersistentManager ids;
        for (int64_t local = kRootObject; local <= kSideTransform; ++local)
            ids.table.push_back({objects[local - 1]->GetInstanceID(), 0, local});
        for (int64_t local = kRootObject; local <= kSideTransform; ++local)
            AddObject(writer, *objects[local - 1], local, cut);
    }
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    DestroyObjectChecked(root, false);
}

// The loaded objects by local identifier (null when not loaded); index 0 unused.
struct Loaded
{
    Object* objects[kSideTransform + 1] = {};
    Transform* T(int64_t local) const { return static_cast<Transform*>(objects[local]); }
    GameObject* G(int64_t local) const { return static_cast<GameObject*>(objects[local]); }
};

enum class LoadPath
{
    WholeFile,
    OnDemand,
    SceneObjects
};

// Loads the tree the given way. `cutID` is the cut object's instance identifier (for the scene
// way, one of the fresh ones). Scene objects are destroyed by the caller.
Loaded LoadTree(ScopedSerializedFiles& files, const std::string& path, LoadPath way, int64_t cutLocal, int32_t& cutID)
{
    PathNamePersistentManager& manager = files.Manager();
    Loaded loaded;
    switch (way)
    {
        case LoadPath::WholeFile: EXPECT_EQ(manager.LoadFileForStartup(path.c_str()), 0); break;
        case LoadPath::OnDemand:
            // The root, then the leaf: a cut before the mid transform's children leaves the leaf
            // unreachable from the root.
            EXPECT_NE(files.Load(path, kRootObject), nullptr);
            EXPECT_NE(files.Load(path, kLeafObject), nullptr);
            break;
        case LoadPath::SceneObjects:
        {
            int64_t locals[kSideTransform];
            int32_t ids[kSideTransform] = {};
            for (int64_t local = kRootObject; local <= kSideTransform; ++local)
                locals[local - 1] = local;
            manager.Lock();
            manager.ReadObjectsForPreload(path.c_str(), locals, ids, kSideTransform,
                                          PathNamePersistentManager::kPreloadContiguousRange, nullptr);
            LoadedObjectLists lists;
            lists.Init(kMemTempAlloc);
            manager.IntegrateObjects(ids, kSideTransform, lists);
            manager.Unlock();
            lists.RegisterAll();
            lists.AwakeAll(kAwakeFromLoadDidLoadFromFile, false);
            for (int64_t local = kRootObject; local <= kSideTransform; ++local)
                loaded.objects[local] = Object::IDToPointer(ids[local - 1]);
            cutID = ids[cutLocal - 1];
            return loaded;
        }
    }
    cutID = manager.InstanceIDForPathAndLocalID(path.c_str(), cutLocal);
    for (int64_t local = kRootObject; local <= kSideTransform; ++local)
        loaded.objects[local] = files.Loaded(path, local);
    return loaded;
}

// Destroying a game object takes its children's along: each is looked up again first.
void DestroySceneObjects(const Loaded& loaded)
{
    std::vector<int32_t> ids;
    for (int64_t local : {kRootObject, kMidObject, kLeafObject, kSideObject})
        if (loaded.objects[local] != nullptr)
            ids.push_back(loaded.objects[local]->GetInstanceID());
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(static_cast<GameObject*>(object), false);
}

// The mid transform is cut short: the root keeps only Side, the leaf loads as a root with its own
// values, the mid game object loads without components, and the trees work afterwards.
TEST(CutHierarchyLoad, ACutTransformLeavesItsParentAndItsChildren)
{
    ScopedSerializedFiles files("cut_hierarchy_load");
    struct Case
    {
        const char* label;
        Cut cut;
    };
    const Case cuts[] = {
        {"cut inside its parent link", {kMidTransform, 8, 0}},
        {"cut before its children and parent", {kMidTransform, 0, 40}},
        {"cut before its game-object field", {kMidTransform, 0, 4}},
    };
    const LoadPath ways[] = {LoadPath::WholeFile, LoadPath::OnDemand, LoadPath::SceneObjects};
    const char* wayNames[] = {"whole file", "on demand", "scene objects"};
    int index = 0;
    for (const Case& c : cuts)
        for (int way = 0; way < 3; ++way)
        {
            SCOPED_TRACE(std::string(c.label) + ", " + wayNames[way]);
            const std::string path = files.PathOf(("tree" + std::to_string(index++) + ".assets").c_str());
            WriteTree(path, c.cut);
            LogRecorder log;
            int32_t cutID = 0;
            const Loaded loaded = LoadTree(files, path, ways[way], c.cut.local, cutID);
            EXPECT_GE(log.Count(kLogTypeError, "could not be read; it is left out."), 1u);
            EXPECT_EQ(Object::IDToPointer(cutID), nullptr);
            EXPECT_EQ(files.Manager().GetQueuedCount(), 0u);

            Transform* root = loaded.T(kRootTransform);
            Transform* leaf = loaded.T(kLeafTransform);
            Transform* side = loaded.T(kSideTransform);
            ASSERT_NE(root, nullptr);
            ASSERT_NE(leaf, nullptr);
            ASSERT_NE(side, nullptr);
            ASSERT_EQ(root->GetChildrenCount(), 1);
            EXPECT_EQ(&root->GetChild(0), side);
            EXPECT_EQ(side->GetParent(), root);
            EXPECT_EQ(leaf->GetParent(), nullptr);
            EXPECT_EQ(&leaf->GetRoot(), leaf);
            EXPECT_EQ(leaf->GetChildrenCount(), 0);
            // The mid game object is only reachable through its transform when that was read
            // far enough; when it loads, it is without components.
            if (loaded.G(kMidObject) != nullptr)
            {
                EXPECT_EQ(loaded.G(kMidObject)->GetComponentCount(), 0);
            }
            // Both trees build their storage without the freed transform.
            EXPECT_EQ(leaf->GetPosition(), Vector3f(1, 2, 3));
            EXPECT_EQ(side->GetPosition(), Vector3f(100, 5, 0));
            root->SetLocalPosition(Vector3f(0, 0, 0));
            EXPECT_EQ(side->GetPosition(), Vector3f(0, 5, 0));
            // Scene objects that lose their parent join the scene's roots as the root did.
            if (ways[way] == LoadPath::SceneObjects)
            {
                EXPECT_EQ(leaf->GetScene(), root->GetScene());
            }
            loaded.G(kLeafObject)->UpdateSupportedMessages();
            if (ways[way] == LoadPath::SceneObjects)
                DestroySceneObjects(loaded);
        }
}

struct Step
{
    const char* label;
    Cut cut;
    std::vector<int64_t> order; // read order
    std::vector<int64_t> live;  // integrated as soon as read, as a load operation does
};

struct IntegrateAsRead
{
    PathNamePersistentManager* manager;
    std::vector<int32_t> live;
    static void Call(Object* object, void* self)
    {
        auto& state = *static_cast<IntegrateAsRead*>(self);
        if (std::find(state.live.begin(), state.live.end(), object->GetInstanceID()) != state.live.end())
            state.manager->TryIntegrateQueuedObject(object->GetInstanceID());
    }
};

// Objects integrated as soon as they are read are live when a later read of the same batch fails:
// they let go of the failed object too.
TEST(CutHierarchyLoad, ObjectsIntegratedBeforeTheFailedReadLetGoOfIt)
{
    ScopedSerializedFiles files("cut_hierarchy_live");
    const Step steps[] = {
        {"the game object is live when its transform fails before its game-object field",
         {kMidTransform, 0, 4},
         {kMidObject, kMidTransform, kRootObject, kRootTransform, kLeafObject, kLeafTransform, kSideObject,
          kSideTransform},
         {kMidObject}},
        {"the transform is live when its game object fails",
         {kMidObject, 4, 0},
         {kRootObject, kRootTransform, kLeafObject, kLeafTransform, kSideObject, kSideTransform, kMidTransform,
          kMidObject},
         {kMidTransform}},
        {"the child is live, in one storage block with its parent, when the parent's read has failed",
         {kMidTransform, 8, 0},
         {kRootObject, kRootTransform, kSideObject, kSideTransform, kLeafObject, kMidObject, kMidTransform,
          kLeafTransform},
         {kLeafTransform}},
    };
    int index = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.label);
        const std::string path = files.PathOf(("live" + std::to_string(index++) + ".assets").c_str());
        WriteTree(path, s.cut);
        PathNamePersistentManager& manager = files.Manager();
        std::vector<int32_t> ids;
        for (int64_t local : s.order)
            ids.push_back(manager.InstanceIDForPathAndLocalID(path.c_str(), local));
        const int32_t cutID = manager.InstanceIDForPathAndLocalID(path.c_str(), s.cut.local);
        IntegrateAsRead state{&manager, {}};
        for (int64_t local : s.live)
            state.live.push_back(manager.InstanceIDForPathAndLocalID(path.c_str(), local));

        LogRecorder log;
        const LoadProgress::CallbackEntry callback = {&IntegrateAsRead::Call, &state};
        LoadProgress progress;
        progress.callbacks = &callback;
        progress.callbackCount = 1;
        manager.LoadObjectsThreaded(ids.data(), ids.size(), &progress);
        manager.IntegrateAllQueued();
        EXPECT_EQ(log.Count(kLogTypeError, "could not be read; it is left out."), 1u);
        EXPECT_EQ(Object::IDToPointer(cutID), nullptr);
        EXPECT_EQ(manager.GetQueuedCount(), 0u);

        Loaded loaded;
        for (int64_t local = kRootObject; local <= kSideTransform; ++local)
            loaded.objects[local] = files.Loaded(path, local);
        Transform* root = loaded.T(kRootTransform);
        Transform* leaf = loaded.T(kLeafTransform);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(leaf, nullptr);
        if (s.cut.local == kMidTransform)
        {
            EXPECT_EQ(root->GetChildrenCount(), 1);
            EXPECT_EQ(leaf->GetParent(), nullptr);
            ASSERT_NE(loaded.G(kMidObject), nullptr);
            EXPECT_EQ(loaded.G(kMidObject)->GetComponentCount(), 0);
            loaded.G(kMidObject)->UpdateSupportedMessages();
            EXPECT_EQ(leaf->GetPosition(), Vector3f(1, 2, 3));
        }
        else
        {
            // The mid transform stays in the tree, without a game object.
            Transform* mid = loaded.T(kMidTransform);
            ASSERT_NE(mid, nullptr);
            EXPECT_EQ(mid->GetGameObjectPtr(), nullptr);
            EXPECT_EQ(root->GetChildrenCount(), 2);
            EXPECT_EQ(leaf->GetPosition(), Vector3f(111, 2, 3));
        }
        EXPECT_EQ(loaded.T(kSideTransform)->GetPosition(), Vector3f(100, 5, 0));
        root->SetLocalPosition(Vector3f(0, 0, 0));
        EXPECT_EQ(loaded.T(kSideTransform)->GetPosition(), Vector3f(0, 5, 0));
    }
}
} // namespace
namespace
{
// Parent and child links that disagree in the file, loaded whole (no consistency pass runs before
// the after-load calls build the tree's storage): the tree is built from the links that agree.
TEST(CutHierarchyLoad, DisagreeingParentAndChildLinksLoadWithoutCrashing)
{
    ScopedSerializedFiles files("disagreeing_links");
    struct Case
    {
        const char* label;
        bool childNamesParent; // the leaf's parent link is kept
        bool parentListsChild; // the root's children link is kept
        int32_t expectedChildren;
        Vector3f expectedLeafPosition;
    };
    const Case cases[] = {
        {"the parent lists a child that names no parent", false, true, 0, Vector3f(1, 2, 3)},
        {"the child names a parent that does not list it", true, false, 1, Vector3f(101, 2, 3)},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject* root = CreateGameObjectWithTransform("Root");
        GameObject* leaf = CreateGameObjectWithTransform("Leaf");
        Transform* rootT = root->QueryComponent<Transform>();
        Transform* leafT = leaf->QueryComponent<Transform>();
        leafT->SetParent(rootT, Transform::kLocalPositionStays);
        rootT->SetLocalPosition(Vector3f(100, 0, 0));
        leafT->SetLocalPosition(Vector3f(1, 2, 3));
        if (!c.childNamesParent)
            leafT->SetParentInternal(nullptr);
        if (!c.parentListsChild)
            rootT->GetChildrenInternal().clear();
        const std::string path = files.PathOf(("links" + std::to_string(index++) + ".assets").c_str());
        {
            SerializedFileWriter writer;
            TablePersistentManager ids;
            Object* objects[] = {root, rootT, leaf, leafT};
            for (int64_t local = 1; local <= 4; ++local)
                ids.table.push_back({objects[local - 1]->GetInstanceID(), 0, local});
            for (int64_t local = 1; local <= 4; ++local)
                writer.AddObject(*objects[local - 1], local);
            ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        }
        // Whole again before they go.
        leafT->SetParentInternal(rootT);
        if (!c.parentListsChild)
            rootT->GetChildrenInternal().push_back(leafT);
        DestroyObjectChecked(root, false);

        EXPECT_EQ(files.Manager().LoadFileForStartup(path.c_str()), 0);
        auto* loadedRoot = static_cast<GameObject*>(files.Loaded(path, 1));
        auto* loadedLeaf = static_cast<GameObject*>(files.Loaded(path, 3));
        files.Loaded(path, 2);
        files.Loaded(path, 4);
        ASSERT_NE(loadedRoot, nullptr);
        ASSERT_NE(loadedLeaf, nullptr);
        Transform* r = loadedRoot->QueryComponent<Transform>();
        Transform* l = loadedLeaf->QueryComponent<Transform>();
        EXPECT_EQ(r->GetChildrenCount(), c.expectedChildren);
        EXPECT_EQ(l->GetParent(), c.expectedChildren == 1 ? r : nullptr);
        EXPECT_EQ(l->GetPosition(), c.expectedLeafPosition);
        r->SetLocalPosition(Vector3f(0, 0, 0));
        EXPECT_EQ(l->GetPosition(), c.expectedChildren == 1 ? Vector3f(1, 2, 3) : c.expectedLeafPosition);
    }
}
} // namespace
