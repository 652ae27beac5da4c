// A component whose stored data is cut short, loaded with its game object from one file: the
// component is left out, the game object drops it from its list, the rest of the file loads and
// awakes, and the reader's error is logged. Covers a script behaviour and a native transform, the
// component stored before and after its game object, and the three ways a file is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
enum class Cut
{
    Behaviour,
    Transform,
    GameObject
};

enum class LoadPath
{
    WholeFile,   // LoadFileForStartup
    OnDemand,    // a reference to the game object is dereferenced
    SceneObjects // fresh identifiers, integrated into the caller's lists and awoken there
};

struct Case
{
    const char* label;
    Cut cut;
    bool componentFirst; // the cut component's local identifier is below its game object's
    LoadPath path;
};

// Local identifiers of the four objects.
struct Layout
{
    int64_t gameObject, transform, script, behaviour;
};

Layout LayoutOf(const Case& c)
{
    if (!c.componentFirst)
        return {1, 2, 3, 4};
    return c.cut == Cut::Behaviour ? Layout{5, 6, 3, 4} : Layout{5, 2, 3, 4};
}

CodeScript* MakeScript(const char* className)
{
    auto* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(EngineString(), className, "Game", kTestAssembly, false);
    script->RebindClass();
    return script;
}

void AddObject(SerializedFileWriter& writer, Object& object, int64_t pathID, size_t cut, int16_t scriptType = -1)
{
    if (cut == 0)
    {
        writer.AddObject(object, pathID, scriptType);
        return;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(object, bytes, kReadWriteFromSerializedFile | kSerializedFileReaderOptions));
    ASSERT_GT(bytes.size(), cut);
    writer.AddRawObject(pathID, object.GetType()->persistentTypeID, bytes.data(), bytes.size() - cut, nullptr,
                        scriptType);
}

// A game object "Turret" with its transform and a Game.Turret behaviour, written with one of the
// two components cut short.
void WriteCutTurret(const std::string& path, const Case& c)
{
    GameObject* gameObject = CreateGameObjectWithTransform("Turret");
    Object* transform = gameObject->GetTransformComponent();
    CodeScript* script = MakeScript("Turret");
    auto* behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<CodeScript>(script), nullptr);

    const Layout layout = LayoutOf(c);
    SerializedFileWriter writer;
    {
        TablePersistentManager ids;
        ids.table = {{gameObject->GetInstanceID(), 0, layout.gameObject},
                     {transform->GetInstanceID(), 0, layout.transform},
                     {script->GetInstanceID(), 0, layout.script},
                     {behaviour->GetInstanceID(), 0, layout.behaviour}};
        AddObject(writer, *gameObject, layout.gameObject, c.cut == Cut::GameObject ? 4 : 0);
        AddObject(writer, *transform, layout.transform, c.cut == Cut::Transform ? 8 : 0);
        AddObject(writer, *script, layout.script, 0);
        // Cut inside the script's fields: the behaviour's own fields and script reference read.
        AddObject(writer, *behaviour, layout.behaviour, c.cut == Cut::Behaviour ? 10 : 0);
    }
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    DestroyObjectChecked(gameObject, false);
    Object::Destroy(script);
}

// Loads the file the case's way; the game object, or null. `made` collects what the test frees.
GameObject* LoadCutTurret(ScopedSerializedFiles& files, const std::string& path, const Case& c,
                          std::vector<int32_t>& made, int32_t& cutID)
{
    const Layout layout = LayoutOf(c);
    const int64_t cutLocal = c.cut == Cut::Behaviour   ? layout.behaviour
                             : c.cut == Cut::Transform ? layout.transform
                                                       : layout.gameObject;
    PathNamePersistentManager& manager = files.Manager();
    switch (c.path)
    {
        case LoadPath::WholeFile:
            EXPECT_EQ(manager.LoadFileForStartup(path.c_str()), 0);
            cutID = manager.InstanceIDForPathAndLocalID(path.c_str(), cutLocal);
            files.Loaded(path, layout.script);
            files.Loaded(path, layout.transform);
            files.Loaded(path, layout.behaviour);
            return static_cast<GameObject*>(files.Loaded(path, layout.gameObject));
        case LoadPath::OnDemand:
        {
            cutID = manager.InstanceIDForPathAndLocalID(path.c_str(), cutLocal);
            // The script first, as an asset is loaded before the scene objects that use it.
            EXPECT_NE(files.Load(path, layout.script), nullptr);
            Object* gameObject = files.Load(path, layout.gameObject);
            files.Loaded(path, layout.transform);
            files.Loaded(path, layout.behaviour);
            return static_cast<GameObject*>(gameObject);
        }
        case LoadPath::SceneObjects:
        {
            const int64_t locals[] = {layout.gameObject, layout.transform, layout.script, layout.behaviour};
            int32_t ids[4] = {0, 0, 0, 0};
            manager.Lock();
            manager.ReadObjectsForPreload(path.c_str(), locals, ids, 4,
                                          PathNamePersistentManager::kPreloadContiguousRange, nullptr);
            LoadedObjectLists lists;
            lists.Init(kMemTempAlloc);
            manager.IntegrateObjects(ids, 4, lists);
            manager.Unlock();
            lists.RegisterAll();
            lists.AwakeAll(kAwakeFromLoadDidLoadFromFile, false);
            made.assign(ids, ids + 4);
            cutID = ids[c.cut == Cut::Behaviour ? 3 : c.cut == Cut::Transform ? 1 : 0];
            return static_cast<GameObject*>(Object::IDToPointer(ids[0]));
        }
    }
    return nullptr;
}

void DestroyLoaded(GameObject* gameObject, const std::vector<int32_t>& made)
{
    for (int32_t id : made)
        if (Object* object = Object::IDToPointer(id);
            object != nullptr && object != gameObject && !object->IsDerivedFrom<Component>())
            Object::Destroy(object);
    if (gameObject != nullptr)
        DestroyObjectChecked(gameObject, false);
}

TEST(CutComponentLoad, TheCutComponentIsLeftOutAndItsGameObjectLoadsWithoutIt)
{
    ScopedSerializedFiles files("cut_component_load");
    const Case cases[] = {
        {"behaviour after its game object, whole file", Cut::Behaviour, false, LoadPath::WholeFile},
        {"behaviour before its game object, whole file", Cut::Behaviour, true, LoadPath::WholeFile},
        {"behaviour, on demand", Cut::Behaviour, false, LoadPath::OnDemand},
        {"behaviour before its game object, on demand", Cut::Behaviour, true, LoadPath::OnDemand},
        {"behaviour, scene objects", Cut::Behaviour, false, LoadPath::SceneObjects},
        {"behaviour before its game object, scene objects", Cut::Behaviour, true, LoadPath::SceneObjects},
        {"transform, whole file", Cut::Transform, false, LoadPath::WholeFile},
        {"transform before its game object, on demand", Cut::Transform, true, LoadPath::OnDemand},
        {"transform, scene objects", Cut::Transform, false, LoadPath::SceneObjects},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = files.PathOf(("cut" + std::to_string(index++) + ".assets").c_str());
        WriteCutTurret(path, c);

        LogRecorder log;
        std::vector<int32_t> made;
        int32_t cutID = 0;
        GameObject* gameObject = LoadCutTurret(files, path, c, made, cutID);
        EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "could not be read; it is left out."), 1u);
        EXPECT_EQ(Object::IDToPointer(cutID), nullptr);
        EXPECT_EQ(files.Manager().GetQueuedCount(), 0u);

        ASSERT_NE(gameObject, nullptr);
        EXPECT_STREQ(gameObject->GetName(), "Turret");
        // Only the component that was read whole is left, and it names its game object.
        ASSERT_EQ(gameObject->GetComponentCount(), 1);
        Component& kept = gameObject->GetComponentAtIndex(0);
        EXPECT_EQ(kept.GetGameObjectPtr(), gameObject);
        EXPECT_EQ(AsCodeBehaviour(&kept) != nullptr, c.cut == Cut::Transform);
        EXPECT_NE(kept.GetInstanceID(), cutID);

        // Refreshing the supported messages walks the list: nothing of the dropped one is touched.
        gameObject->UpdateSupportedMessages();
        DestroyLoaded(gameObject, made);
    }
}

// A game object cut short takes its components with it: they would name a freed owner.
TEST(CutComponentLoad, ACutGameObjectTakesItsComponentsWithIt)
{
    ScopedSerializedFiles files("cut_game_object_load");
    const Case cases[] = {
        {"whole file", Cut::GameObject, false, LoadPath::WholeFile},
        {"on demand", Cut::GameObject, false, LoadPath::OnDemand},
        {"scene objects", Cut::GameObject, false, LoadPath::SceneObjects},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = files.PathOf(("cut-go" + std::to_string(index++) + ".assets").c_str());
        WriteCutTurret(path, c);
        LogRecorder log;
        std::vector<int32_t> made;
        int32_t cutID = 0;
        GameObject* gameObject = LoadCutTurret(files, path, c, made, cutID);
        EXPECT_EQ(gameObject, nullptr);
        const Layout layout = LayoutOf(c);
        if (c.path == LoadPath::OnDemand)
        {
            // The components were only produced by the game object's read: asked for, they read
            // their owner again, which fails again.
            EXPECT_EQ(files.Load(path, layout.transform), nullptr);
            EXPECT_EQ(files.Load(path, layout.behaviour), nullptr);
        }
        EXPECT_GE(log.Count(kLogTypeError, "The GameObject of '"), 1u);
        EXPECT_EQ(files.Manager().GetQueuedCount(), 0u);
        if (c.path != LoadPath::SceneObjects)
        {
            EXPECT_EQ(files.Loaded(path, layout.transform), nullptr);
            EXPECT_EQ(files.Loaded(path, layout.behaviour), nullptr);
            EXPECT_NE(files.Loaded(path, layout.script), nullptr);
        }
        else
        {
            EXPECT_EQ(Object::IDToPointer(made[1]), nullptr);
            EXPECT_EQ(Object::IDToPointer(made[3]), nullptr);
            EXPECT_NE(Object::IDToPointer(made[2]), nullptr);
        }
        DestroyLoaded(gameObject, made);
    }
}
} // namespace
