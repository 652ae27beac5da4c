// A script behaviour's stored form: its script reference and name, then its script instance's
// fields, through a serialized file, a second write, and cloning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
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

void WriteTurret(const TurretObjects& objects, const std::string& path)
{
    SerializedFileWriter writer;
    {
        TablePersistentManager ids;
        ids.table = {{objects.gameObject->GetInstanceID(), 0, 1},
                     {objects.transform->GetInstanceID(), 0, 2},
                     {objects.script->GetInstanceID(), 0, 3},
                     {objects.behaviour->GetInstanceID(), 0, 4}};
        writer.AddObject(*objects.gameObject, 1);
        writer.AddObject(*objects.transform, 2);
        writer.AddObject(*objects.script, 3);
        writer.AddObject(*objects.behaviour, 4);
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

// The objects written: a game object "Turret" with its transform and a Game.Turret behaviour.
TurretObjects MakeSourceTurret()
{
    TurretObjects source;
    source.gameObject = CreateGameObjectWithTransform("Turret");
    source.transform = source.gameObject->GetTransformComponent();
    source.script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    source.script->Init(EngineString(), "Turret", "Game", kTestAssembly, false);
    source.script->RebindClass();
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

    std::vector<int> fireFrames;
    std::vector<std::string> all;
    auto run = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame)
        {
            Frame();
            for (const std::string& entry : TakeTrace())
            {
                if (entry == "Fire")
                    fireFrames.push_back(frame);
                all.push_back(entry);
            }
        }
    };
    auto count = [&](const char* entry) { return std::count(all.begin(), all.end(), std::string(entry)); };

    run(1, 20); // 0.4 s: Start, then Fire at 0.1 and 0.3 s
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(count("Update"), 20);
    EXPECT_EQ(count("FixedUpdate"), 20);
    EXPECT_EQ(count("Waited"), 0);
    ASSERT_EQ(fireFrames.size(), 2u);
    EXPECT_EQ(fireFrames[1] - fireFrames[0], 10); // every 0.2 s
    EXPECT_LE(fireFrames[0], 7);

    // Deactivated before its wait ends: OnDisable, and the coroutine is gone for good.
    loaded.gameObject->SetActive(false);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"OnDisable"});
    EXPECT_FALSE(loaded.behaviour->HasCoroutines());
    all.clear();
    run(21, 40);
    EXPECT_EQ(count("Update"), 0);
    EXPECT_EQ(count("Waited"), 0);
    loaded.gameObject->SetActive(true);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"OnEnable"});
    all.clear();
    run(41, 60);
    EXPECT_EQ(count("Update"), 20);
    EXPECT_EQ(count("Waited"), 0);
    EXPECT_EQ(count("Start"), 0);
    // Fire kept its schedule throughout: 0.1, 0.3, ... 1.1 s.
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
