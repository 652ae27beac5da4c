// Script fields naming script behaviours that the same load reads later: the named behaviour has
// no script object yet when the field is read, and the field must still come back as that
// behaviour's script object once the load is done (single fields and arrays), while a behaviour
// of another class still reads as null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using BehaviourTest::Linked;
using scriptrt::Ref;

// Local identifiers: the two scripts first (assets load before what uses them), then the
// behaviours in the order the load reads them.
constexpr int64_t kLinkedScript = 1, kTurretScript = 2, kFirst = 3, kSecond = 4, kThird = 5, kTurret = 6;

CodeScript* MakeScript(const char* className, const char* space)
{
    auto* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(EngineString(), className, space, kTestAssembly, false);
    script->RebindClass();
    return script;
}

CodeBehaviour* MakeBehaviour(CodeScript* script)
{
    auto* behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(PPtr<CodeScript>(script), nullptr);
    return behaviour;
}

Linked* LinkedOf(Object* object)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(object);
    return behaviour != nullptr ? reinterpret_cast<Linked*>(behaviour->GetInstance()) : nullptr;
}

// first.peer = third; first.crew = [third, null, second, turret]; second.peer = first (read
// earlier: always worked); third.crew = [third]. The turret is a Game.Turret, not a Linked.
void WriteLinkedFile(const std::string& path)
{
    CodeScript* linkedScript = MakeScript("Linked", "BehaviourTest");
    CodeScript* turretScript = MakeScript("Turret", "Game");
    CodeBehaviour* first = MakeBehaviour(linkedScript);
    CodeBehaviour* second = MakeBehaviour(linkedScript);
    CodeBehaviour* third = MakeBehaviour(linkedScript);
    CodeBehaviour* turret = MakeBehaviour(turretScript);
    Linked* a = LinkedOf(first);
    Linked* b = LinkedOf(second);
    Linked* c = LinkedOf(third);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    a->tag = 1;
    b->tag = 2;
    c->tag = 3;
    a->peer = c;
    a->crew = scriptrt::Array<Ref<Linked>>::New(4);
    (*a->crew)[0] = c;
    (*a->crew)[2] = b;
    // Written as a reference to the turret behaviour; a Linked array cannot hold it in memory.
    (*a->crew)[3] = reinterpret_cast<Linked*>(turret->GetInstance());
    b->peer = a;
    c->crew = scriptrt::Array<Ref<Linked>>::New(1);
    (*c->crew)[0] = c;

    SerializedFileWriter writer;
    {
        TablePersistentManager ids;
        ids.table = {{linkedScript->GetInstanceID(), 0, kLinkedScript},
                     {turretScript->GetInstanceID(), 0, kTurretScript},
                     {first->GetInstanceID(), 0, kFirst},
                     {second->GetInstanceID(), 0, kSecond},
                     {third->GetInstanceID(), 0, kThird},
                     {turret->GetInstanceID(), 0, kTurret}};
        writer.AddObject(*linkedScript, kLinkedScript);
        writer.AddObject(*turretScript, kTurretScript);
        writer.AddObject(*first, kFirst);
        writer.AddObject(*second, kSecond);
        writer.AddObject(*third, kThird);
        writer.AddObject(*turret, kTurret);
    }
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    for (Object* object : std::vector<Object*>{first, second, third, turret, linkedScript, turretScript})
        Object::Destroy(object);
}

enum class LoadPath
{
    WholeFile, // LoadFileForStartup
    OnDemand   // the scripts, then the first behaviour, which brings in the others
};

TEST(ForwardBehaviourReference, AFieldNamingABehaviourReadLaterHoldsItsScriptObject)
{
    ScopedSerializedFiles files("forward_behaviour_reference");
    const struct
    {
        const char* label;
        LoadPath path;
    } cases[] = {{"whole file", LoadPath::WholeFile}, {"on demand", LoadPath::OnDemand}};
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = files.PathOf(("linked" + std::to_string(index++) + ".assets").c_str());
        WriteLinkedFile(path);
        if (c.path == LoadPath::WholeFile)
        {
            ASSERT_EQ(files.Manager().LoadFileForStartup(path.c_str()), 0);
            files.Loaded(path, kLinkedScript);
            files.Loaded(path, kTurretScript);
        }
        else
        {
            ASSERT_NE(files.Load(path, kLinkedScript), nullptr);
            ASSERT_NE(files.Load(path, kTurretScript), nullptr);
            ASSERT_NE(files.Load(path, kFirst), nullptr);
        }
        Linked* a = LinkedOf(files.Loaded(path, kFirst));
        Linked* b = LinkedOf(files.Loaded(path, kSecond));
        Linked* c3 = LinkedOf(files.Loaded(path, kThird));
        CodeBehaviour* turret = AsCodeBehaviour(files.Loaded(path, kTurret));
        ASSERT_TRUE(a != nullptr && b != nullptr && c3 != nullptr && turret != nullptr);
        EXPECT_EQ(a->tag, 1);
        EXPECT_EQ(c3->tag, 3);

        EXPECT_EQ(Managed(a->peer), Managed(c3)) << "a single field naming a behaviour read later";
        ASSERT_NE(a->crew.object(), nullptr);
        ASSERT_EQ(a->crew->get_LongLength(), 4);
        EXPECT_EQ(Managed((*a->crew)[0]), Managed(c3)) << "an element naming a behaviour read later";
        EXPECT_EQ(Managed((*a->crew)[1]), nullptr);
        EXPECT_EQ(Managed((*a->crew)[2]), Managed(b));
        // A behaviour of another class is never stored, read later or not.
        EXPECT_NE(turret->GetInstance(), nullptr);
        EXPECT_EQ(Managed((*a->crew)[3]), nullptr);
        EXPECT_EQ(Managed(b->peer), Managed(a)) << "a behaviour read earlier";
        ASSERT_NE(c3->crew.object(), nullptr);
        EXPECT_EQ(Managed((*c3->crew)[0]), Managed(c3)) << "a behaviour naming itself";
        EXPECT_EQ(DeferredScriptReferenceCount(), 0u) << "nothing keeps waiting once the load is done";
    }
}
} // namespace
