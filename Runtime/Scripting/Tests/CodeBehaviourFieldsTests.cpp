// A script behaviour's stored form: its script reference and name, then its script instance's
// fields, through a serialized file, a second write, and cloning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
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
    TurretObjects objects;
    objects.script = static_cast<CodeScript*>(files.Load(path, 3));
    objects.gameObject = static_cast<GameObject*>(files.Load(path, 1));
    objects.transform = files.Load(path, 2);
    objects.behaviour = AsCodeBehaviour(files.Load(path, 4));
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
} // namespace

TEST(CodeBehaviourFields, EveryFieldComesBackFromAFileAndFromItsRewrite)
{
    ScopedSerializedFiles files("code_behaviour_fields");
    const std::string first = files.PathOf("turret.assets");
    const std::string second = files.PathOf("turret-again.assets");
    {
        TurretObjects source;
        source.gameObject = CreateGameObjectWithTransform("Turret");
        source.transform = source.gameObject->GetTransformComponent();
        source.script =
            static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        source.script->Init(EngineString(), "Turret", "Game", kTestAssembly, false);
        source.script->RebindClass();
        source.behaviour = static_cast<CodeBehaviour*>(
            Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        source.gameObject->AddComponentInternal(source.behaviour);
        source.behaviour->SetScript(PPtr<CodeScript>(source.script), nullptr);
        Game::Turret* turret = TurretOf(source.behaviour);
        ASSERT_NE(turret, nullptr);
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
