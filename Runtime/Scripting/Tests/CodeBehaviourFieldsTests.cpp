// A script behaviour's stored form: its script reference and name, then its script instance's
// fields, through a serialized file, a second write, and cloning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using scriptrt::Ref;

Game::Turret* TurretOf(CodeBehaviour* behaviour)
{
    return behaviour != nullptr ? reinterpret_cast<Game::Turret*>(behaviour->GetInstance()) : nullptr;
}

CodeBehaviour* BehaviourOf(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (CodeBehaviour* behaviour = AsCodeBehaviour(&gameObject.GetComponentAtIndex(i)))
            return behaviour;
    return nullptr;
}

// The four objects of the file: the game object, its transform, the script and the behaviour.
struct TurretObjects
{
    GameObject* gameObject = nullptr;
    Object* transform = nullptr;
    CodeScript* script = nullptr;
    CodeBehaviour* behaviour = nullptr;
};

// How a turret file is written: byte order, type trees, the script object stored for the
// behaviour's reference (another script than the one it is bound to: files from older class
// layouts), and the behaviour's data cut short.
struct TurretFile
{
    bool bigEndian = false;
    bool typeTrees = false;
    CodeScript* scriptInFile = nullptr;
    size_t behaviourCut = 0; // bytes left off the end of the behaviour's data
    bool loose = false;      // only the script and the behaviour
};

void AddToFile(SerializedFileWriter& writer, Object& object, int64_t pathID, const TurretFile& file,
               int16_t scriptTypeIndex = -1, size_t cut = 0)
{
    if (!file.bigEndian && cut == 0)
    {
        writer.AddObject(object, pathID, scriptTypeIndex);
        return;
    }
    // The writer's own bytes and tree, then turned around or cut.
    const uint32_t flags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;
    dynamic_array<uint8_t> native(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(object, native, flags));
    TypeTree tree;
    GenerateTypeTree(object, tree, flags);
    std::vector<uint8_t> bytes(native.begin(), native.end());
    if (file.bigEndian)
        bytes = ToOtherByteOrder(bytes, tree);
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    writer.AddRawObject(pathID, object.GetType()->persistentTypeID, bytes.data(), bytes.size(),
                        file.typeTrees ? &tree : nullptr, scriptTypeIndex);
}

void WriteTurret(const TurretObjects& objects, const std::string& path, const TurretFile& file = {})
{
    SerializedFileWriter::Settings settings;
    settings.bigEndian = file.bigEndian;
    settings.typeTrees = file.typeTrees;
    SerializedFileWriter writer(settings);
    CodeScript* script = file.scriptInFile != nullptr ? file.scriptInFile : objects.script;
    {
        TablePersistentManager ids;
        ids.table = {{objects.gameObject->GetInstanceID(), 0, 1},
                     {objects.transform->GetInstanceID(), 0, 2},
                     {objects.script->GetInstanceID(), 0, 3},
                     {script->GetInstanceID(), 0, 3},
                     {objects.behaviour->GetInstanceID(), 0, 4}};
        if (!file.loose)
        {
            AddToFile(writer, *objects.gameObject, 1, file);
            AddToFile(writer, *objects.transform, 2, file);
        }
        AddToFile(writer, *script, 3, file);
        const int16_t scriptType = file.typeTrees ? writer.AddScriptType(0, 3) : int16_t(-1);
        AddToFile(writer, *objects.behaviour, 4, file, scriptType, file.behaviourCut);
    }
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
}

TurretObjects LoadTurret(ScopedSerializedFiles& files, const std::string& path)
{
    // The whole file at once, as a scene loads: the game object is awoken with its components.
    TurretObjects objects;
    if (files.Manager().LoadFileForStartup(path.c_str()) != 0)
        return objects;
    objects.script = static_cast<CodeScript*>(files.Loaded(path, 3));
    objects.gameObject = static_cast<GameObject*>(files.Loaded(path, 1));
    objects.transform = files.Loaded(path, 2);
    objects.behaviour = AsCodeBehaviour(files.Loaded(path, 4));
    return objects;
}

void ExpectWrittenFields(const TurretObjects& objects)
{
    ASSERT_NE(objects.behaviour, nullptr);
    EXPECT_EQ(objects.behaviour->GetScript().GetInstanceID(), objects.script->GetInstanceID());
    Game::Turret* turret = TurretOf(objects.behaviour);
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(objects.behaviour->GetClass(), Game::Turret::Class());
    EXPECT_EQ(turret->range, 12.5f);
    ASSERT_NE(turret->label.object(), nullptr);
    EXPECT_EQ(turret->label->ToUTF8(), "north");
    ASSERT_NE(turret->ammo.object(), nullptr);
    ASSERT_EQ(turret->ammo->get_Count(), 3);
    EXPECT_EQ((*turret->ammo)[0], 3);
    EXPECT_EQ((*turret->ammo)[1], 1);
    EXPECT_EQ((*turret->ammo)[2], 4);
    ASSERT_NE(turret->mount.object(), nullptr);
    EXPECT_EQ(turret->mount->slot, 2);
    EXPECT_EQ(turret->mount->maker->ToUTF8(), "Quellin");
    EXPECT_EQ(Managed(turret->target), GetOrCreateScriptingWrapper(objects.transform));
}

CodeScript* MakeScript(const char* className)
{
    auto* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(EngineString(), className, "Game", kTestAssembly, false);
    script->RebindClass();
    return script;
}

// The objects written: a game object "Turret" with its transform and a Game.Turret behaviour.
TurretObjects MakeSourceTurret()
{
    TurretObjects source;
    source.gameObject = CreateGameObjectWithTransform("Turret");
    source.transform = source.gameObject->GetTransformComponent();
    source.script = MakeScript("Turret");
    source.behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    source.gameObject->AddComponentInternal(source.behaviour);
    source.behaviour->SetScript(PPtr<CodeScript>(source.script), nullptr);
    Game::Turret* turret = TurretOf(source.behaviour);
    if (turret == nullptr)
        return source;
    turret->range = 12.5f;
    turret->label = System::String::FromUTF8("north");
    turret->ammo = System::Collections::Generic::List<int32_t>::New();
    turret->ammo->Add(3);
    turret->ammo->Add(1);
    turret->ammo->Add(4);
    turret->mount = Game::Mount::New();
    turret->mount->slot = 2;
    turret->mount->maker = System::String::FromUTF8("Quellin");
    turret->target = scriptrt::As<QuellinEngine::Component>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(source.transform))));
    return source;
}
} // namespace

TEST(CodeBehaviourFields, EveryFieldComesBackFromAFileAndFromItsRewrite)
{
    ScopedSerializedFiles files("code_behaviour_fields");
    const std::string first = files.PathOf("turret.assets");
    const std::string second = files.PathOf("turret-again.assets");
    {
        TurretObjects source = MakeSourceTurret();
        ASSERT_NE(source.behaviour, nullptr);
        WriteTurret(source, first);
        DestroyObjectChecked(source.gameObject, false);
        Object::Destroy(source.script);
    }

    TurretObjects loaded = LoadTurret(files, first);
    ASSERT_NE(loaded.gameObject, nullptr);
    ExpectWrittenFields(loaded);

    // The loaded objects written again read back the same.
    WriteTurret(loaded, second);
    TurretObjects again = LoadTurret(files, second);
    ExpectWrittenFields(again);

    // A clone's reference names the clone's own transform.
    GameObject* clone = static_cast<GameObject*>(CloneObject(*loaded.gameObject));
    ASSERT_NE(clone, nullptr);
    CodeBehaviour* cloned = BehaviourOf(*clone);
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(TurretOf(cloned), nullptr);
    EXPECT_NE(cloned->GetInstance(), loaded.behaviour->GetInstance());
    EXPECT_EQ(TurretOf(cloned)->range, 12.5f);
    EXPECT_EQ(TurretOf(cloned)->label->ToUTF8(), "north");
    EXPECT_EQ(Managed(TurretOf(cloned)->target), GetOrCreateScriptingWrapper(clone->GetTransformComponent()));
    DestroyObjectChecked(clone, false);
}

namespace
{
// A turret behaviour bound to an earlier layout (Game.TurretV1 or Game.TurretV0) with the values
// of the turret of today where it has the field.
template<class Layout>
TurretObjects MakeEarlierTurret(const char* className)
{
    TurretObjects source;
    source.gameObject = CreateGameObjectWithTransform("Turret");
    source.transform = source.gameObject->GetTransformComponent();
    source.script = MakeScript(className);
    source.behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    source.gameObject->AddComponentInternal(source.behaviour);
    source.behaviour->SetScript(PPtr<CodeScript>(source.script), nullptr);
    auto* old = reinterpret_cast<Layout*>(source.behaviour->GetInstance());
    if (old == nullptr)
        return source;
    old->reach = 12.5f;
    old->legacy = 1000000; // read as the label's length by a reader that ignores the layout
    old->label = System::String::FromUTF8("north");
    if constexpr (std::is_same_v<Layout, Game::TurretV1>)
    {
        old->ammo = System::Collections::Generic::List<int32_t>::New();
        old->ammo->Add(3);
        old->ammo->Add(1);
        old->ammo->Add(4);
        old->mount = Game::Mount::New();
        old->mount->slot = 2;
        old->mount->maker = System::String::FromUTF8("Quellin");
        old->target = scriptrt::As<QuellinEngine::Component>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(source.transform))));
    }
    return source;
}

void DestroySource(TurretObjects& source)
{
    DestroyObjectChecked(source.gameObject, false);
    Object::Destroy(source.script);
}
} // namespace

// The same turret read from a big-endian file, and from a file with type trees written by the
// layout before "range" was renamed from "reach", reads exactly as the plain file does.
TEST(CodeBehaviourFields, TheSwappedReadAndATypeTreeReadThroughARenameAgree)
{
    ScopedSerializedFiles files("code_behaviour_orders");
    CodeScript* today = MakeScript("Turret");
    struct Case
    {
        const char* label;
        bool earlier; // written by Game.TurretV1
        TurretFile file;
    };
    const Case cases[] = {
        {"little-endian", false, {}},
        {"big-endian", false, {true, false, nullptr, 0}},
        {"big-endian with type trees", false, {true, true, nullptr, 0}},
        {"type trees, renamed and removed fields", true, {false, true, today, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = files.PathOf((std::string(c.label) + ".assets").c_str());
        TurretObjects source = c.earlier ? MakeEarlierTurret<Game::TurretV1>("TurretV1") : MakeSourceTurret();
        ASSERT_NE(source.behaviour, nullptr);
        WriteTurret(source, path, c.file);
        DestroySource(source);
        LogRecorder log;
        TurretObjects loaded = LoadTurret(files, path);
        ASSERT_NE(loaded.gameObject, nullptr);
        ExpectWrittenFields(loaded);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    }
    Object::Destroy(today);
}

// Stored fields that do not fit the class of today: a type-tree file of an older layout fills the
// fields it has and leaves the others as a new instance has them; data cut short, or an older
// layout read without its tree, is reported with the script's name and never read past its end.
TEST(CodeBehaviourFields, OlderLayoutsAndTruncatedDataGiveDefaultsAndTheLayoutError)
{
    ScopedSerializedFiles files("code_behaviour_layouts");
    CodeScript* today = MakeScript("Turret");

    {
        const std::string path = files.PathOf("v0-trees.assets");
        TurretObjects source = MakeEarlierTurret<Game::TurretV0>("TurretV0");
        WriteTurret(source, path, {false, true, today, 0});
        DestroySource(source);
        LogRecorder log;
        TurretObjects loaded = LoadTurret(files, path);
        ASSERT_NE(loaded.behaviour, nullptr);
        Game::Turret* turret = TurretOf(loaded.behaviour);
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->range, 12.5f);
        EXPECT_EQ(turret->label->ToUTF8(), "north");
        EXPECT_TRUE(turret->ammo.object() == nullptr || turret->ammo->get_Count() == 0);
        EXPECT_EQ(turret->target.object(), nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    }

    // A behaviour whose read fails is dropped. Its game object stays out of these files: the
    // game object would keep the dropped component.
    const std::string layoutError = "A script behaviour (probably Game.Turret?) has a different serialization layout "
                                    "when loading.";
    struct Case
    {
        const char* label;
        bool v0;
        size_t cut;
        size_t layoutErrors; // the reader stops at the end of the data, before it can measure
    };
    const Case cases[] = {
        {"cut inside the list", false, 10, 1},
        {"cut inside the name", false, 62, 1},
        {"an older layout without its tree", true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = files.PathOf((std::string(c.label) + ".assets").c_str());
        TurretObjects source = c.v0 ? MakeEarlierTurret<Game::TurretV0>("TurretV0") : MakeSourceTurret();
        ASSERT_NE(source.behaviour, nullptr);
        TurretFile file;
        file.scriptInFile = today;
        file.behaviourCut = c.cut;
        file.loose = true;
        WriteTurret(source, path, file);
        DestroySource(source);
        LogRecorder log;
        TurretObjects loaded = LoadTurret(files, path);
        EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, layoutError), c.layoutErrors);
        EXPECT_EQ(loaded.behaviour, nullptr);
    }
    Object::Destroy(today);
}

// Game.Turret from its file, run for 60 frames of 0.02 s: the life cycle, its Start coroutine's
// 0.5 s wait, its repeating Fire, deactivation and destruction, and its fields written back.
class TurretRun : public BehaviourWorld
{
};

TEST_F(TurretRun, SixtyFramesFromTheFile)
{
    ScopedSerializedFiles files("turret_run");
    const std::string path = files.PathOf("turret.assets");
    const std::string after = files.PathOf("turret-after.assets");
    {
        TurretObjects source = MakeSourceTurret();
        ASSERT_NE(source.behaviour, nullptr);
        WriteTurret(source, path);
        DestroyObjectChecked(source.gameObject, false);
        Object::Destroy(source.script);
    }
    TakeTrace();
    TurretObjects loaded = LoadTurret(files, path);
    ASSERT_NE(loaded.behaviour, nullptr);
    // As a scene load does: its objects stop being assets of the file, then the game object is
    // activated with its components.
    for (Object* object :
         {static_cast<Object*>(loaded.gameObject), loaded.transform, static_cast<Object*>(loaded.behaviour)})
        files.Manager().ForgetObject(object->GetInstanceID(), PersistentManager::kForgetKeepFileEntry);
    loaded.gameObject->SetActiveFlagInternal(false);
    loaded.gameObject->Activate();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Awake", "OnEnable"}));

    std::vector<int> fireFrames;   // of the repeating invoke
    std::vector<int> waitedFrames; // of the Start coroutine
    std::vector<std::string> all;
    auto run = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame)
        {
            Frame();
            bool afterWait = false;
            for (const std::string& entry : TakeTrace())
            {
                // The coroutine fires right after its wait; every other Fire is the invoke's.
                if (entry == "Fire" && !afterWait)
                    fireFrames.push_back(frame);
                if (entry == "Waited")
                    waitedFrames.push_back(frame);
                afterWait = entry == "Waited";
                all.push_back(entry);
            }
        }
    };
    auto count = [&](const char* entry) { return std::count(all.begin(), all.end(), std::string(entry)); };
    auto fireAfterWaited = [&] {
        for (size_t i = 0; i + 1 < all.size(); ++i)
            if (all[i] == "Waited" && all[i + 1] != "Fire")
                return false;
        return true;
    };

    run(1, 30); // 0.6 s: Start; the coroutine's wait ends at 0.5 s; Fire at 0.1, 0.3 and 0.5 s
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(count("Update"), 30);
    EXPECT_EQ(count("FixedUpdate"), 30);
    EXPECT_EQ(count("LateUpdate"), 30);
    ASSERT_EQ(waitedFrames.size(), 1u);
    EXPECT_GE(waitedFrames[0], 25); // 25 frames of 0.02 s after the first
    EXPECT_LE(waitedFrames[0], 27);
    EXPECT_TRUE(fireAfterWaited());
    ASSERT_EQ(fireFrames.size(), 3u);
    EXPECT_EQ(fireFrames[1] - fireFrames[0], 10); // every 0.2 s
    EXPECT_EQ(fireFrames[2] - fireFrames[1], 10);
    EXPECT_LE(fireFrames[0], 7);

    // Deactivated while the coroutine waits again: OnDisable, and the coroutine is gone for good.
    loaded.gameObject->SetActive(false);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"OnDisable"});
    EXPECT_FALSE(loaded.behaviour->HasCoroutines());
    all.clear();
    run(31, 45);
    EXPECT_EQ(count("Update"), 0);
    EXPECT_EQ(count("Waited"), 0);
    loaded.gameObject->SetActive(true);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"OnEnable"});
    all.clear();
    run(46, 60);
    EXPECT_EQ(count("Update"), 15);
    EXPECT_EQ(count("Waited"), 0);
    EXPECT_EQ(count("Start"), 0);
    // The invoke kept its schedule throughout: 0.1, 0.3, ... 1.1 s.
    EXPECT_EQ(fireFrames.size(), 6u);

    // The fields are as they were written.
    WriteTurret(loaded, after);
    TurretObjects reread = LoadTurret(files, after);
    TakeTrace();
    ExpectWrittenFields(reread);

    DestroyObjectChecked(loaded.gameObject, false);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"OnDisable", "OnDestroy"}));
    Frame();
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{});
}
