// The per-type load-order table and how the loader uses it: awake order of behaviours by their
// scripts' execution order, and group overrides in loads through the persistent manager.
#include "Runtime/Scripting/TypeLoadOrderTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptCacheTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// Objects that note when they are awoken.
class LoadOrderProbe : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(LoadOrderProbe, EditorExtension)
public:
    LoadOrderProbe(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override { s_Awoken.push_back(GetType()->className); }
    static std::vector<std::string> s_Awoken;
};
class LoadOrderProbeLate : public LoadOrderProbe
{
    QUELLIN_OBJECT_CLASS(LoadOrderProbeLate, LoadOrderProbe)
public:
    LoadOrderProbeLate(MemLabelIdentifier label, ObjectCreationMode mode) : LoadOrderProbe(label, mode) {}
};
std::vector<std::string> LoadOrderProbe::s_Awoken;
IMPLEMENT_OBJECT_CLASS(LoadOrderProbe, 90020, "")
IMPLEMENT_OBJECT_CLASS(LoadOrderProbeLate, 90021, "")

void RegisterLoadOrderTestClasses()
{
    RegisterClass_LoadOrderProbe();
    RegisterClass_LoadOrderProbeLate();
}

namespace
{
// A script behaviour of `type` bound to the script of `klass` (none: no script), the script's
// execution order set to `order` first (0: the class's own).
CodeBehaviour* NewBehaviour(ScriptingClassPtr klass, int32_t order = 0,
                            const RTTI* type = TypeOf<TestDerivedCodeBehaviour>())
{
    auto* behaviour = static_cast<CodeBehaviour*>(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
    if (klass == nullptr)
        return behaviour;
    CodeScript* script = FindScriptForClass(klass);
    if (script == nullptr)
        script = CreateCodeScriptForClass(klass);
    script->SetExecutionOrder(order);
    behaviour->SetScript(PPtr<CodeScript>(script), nullptr);
    return behaviour;
}

// Gives the class's shared cache its own order back.
void ResetOrder(ScriptingClassPtr klass)
{
    if (CodeScript* script = FindScriptForClass(klass))
    {
        script->SetExecutionOrder(0);
        if (script->GetScriptCache() != nullptr)
            script->GetScriptCache()->SetExecutionOrder(0);
    }
}

TypeLoadOrder& EntryOf(const RTTI* type)
{
    return (*GetTypeLoadOrderTable())[type->runtimeTypeIndex];
}
} // namespace

TEST(TypeLoadOrderTable, EveryTypeStartsWithoutOverrideAndOrderZero)
{
    ASSERT_NE(GetTypeLoadOrderTable(), nullptr);
    EXPECT_EQ(GetTypeLoadOrderTable()->size(), TypeManager::Get().GetRuntimeTypeCount());
    for (const TypeLoadOrder& entry : *GetTypeLoadOrderTable())
    {
        EXPECT_EQ(entry.groupOverride, kNoLoadGroupOverride);
        EXPECT_EQ(entry.awakeOrder, 0);
    }
    EXPECT_EQ(GetTypeLoadGroupOverride(TypeOf<CodeScript>()), kNoLoadGroupOverride);
    EXPECT_EQ(GetTypeLoadGroupOverride(nullptr), kNoLoadGroupOverride);
    EXPECT_EQ(GetObjectAwakeOrder(0, nullptr), 0);
}

TEST(TypeLoadOrderTable, BehavioursAnswerTheirScriptsOrderOtherObjectsTheirTypes)
{
    // Ordered carries [DefaultExecutionOrder(-7)].
    CodeBehaviour* withCache = NewBehaviour(CacheTest::Ordered::Class(), 0, TypeOf<CodeBehaviour>());
    CodeBehaviour* withoutCache = NewBehaviour(nullptr, 0, TypeOf<CodeBehaviour>());
    CodeBehaviour* derived = NewBehaviour(CacheTest::Ordered::Class());
    TextAsset* text =
        static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    EntryOf(TypeOf<TextAsset>()).awakeOrder = 5;
    EntryOf(TypeOf<CodeBehaviour>()).awakeOrder = 99; // never used for behaviours

    struct Case
    {
        const char* label;
        int32_t instanceID;
        const RTTI* type;
        int32_t order;
    };
    const Case cases[] = {
        {"behaviour", withCache->GetInstanceID(), TypeOf<CodeBehaviour>(), -7},
        {"behaviour without cache", withoutCache->GetInstanceID(), TypeOf<CodeBehaviour>(), 0},
        {"subclass of the behaviour class", derived->GetInstanceID(), TypeOf<TestDerivedCodeBehaviour>(), -7},
        {"other object", text->GetInstanceID(), TypeOf<TextAsset>(), 5},
        {"unresolved identifier", 123456, TypeOf<TextAsset>(), 5},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetObjectAwakeOrder(c.instanceID, c.type), c.order) << c.label;
        EXPECT_EQ(GetAwakeOrderOf(Object::IDToPointer(c.instanceID), c.type), c.order) << c.label << ", in hand";
    }

    EntryOf(TypeOf<TextAsset>()).awakeOrder = 0;
    EntryOf(TypeOf<CodeBehaviour>()).awakeOrder = 0;
    Object::Destroy(text);
    Object::Destroy(derived);
    Object::Destroy(withoutCache);
    Object::Destroy(withCache);
}

TEST(TypeLoadOrderTable, ClonedBehavioursAwakeInTheirScriptsExecutionOrder)
{
    // One cache per class: the orders come from three classes' scripts. Scriptable objects get
    // their Awake when loaded, which tells the order.
    const RTTI* exact = TypeOf<CodeBehaviour>();
    CodeBehaviour* a = NewBehaviour(BehaviourTest::AwakeProbeLate::Class(), 10, exact);
    CodeBehaviour* b = NewBehaviour(BehaviourTest::AwakeProbe::Class(), 3, exact);
    CodeBehaviour* c = NewBehaviour(BehaviourTest::AwakeProbeEarly::Class(), -5, exact);
    CodeBehaviour* d = NewBehaviour(BehaviourTest::AwakeProbe::Class(), 3, exact);

    static std::vector<int32_t> awoken;
    awoken.clear();
    BehaviourTest::AwakeProbe::s_OnAwake = [](System::Object* self) {
        awoken.push_back(ScriptingObjectToInstanceID(Managed(self)));
    };
    LoadedObjectLists lists;
    lists.Init(kMemTempAlloc);
    for (CodeBehaviour* behaviour : {a, b, c, d})
        lists.Add(behaviour);
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
    lists.Clear(true);
    BehaviourTest::AwakeProbe::s_OnAwake = nullptr;

    // -5, then the two of order 3 (the larger identifier first), then 10.
    const int32_t hi = std::max(b->GetInstanceID(), d->GetInstanceID());
    const int32_t lo = std::min(b->GetInstanceID(), d->GetInstanceID());
    EXPECT_EQ(awoken, (std::vector<int32_t>{c->GetInstanceID(), hi, lo, a->GetInstanceID()}));

    for (CodeBehaviour* behaviour : {a, b, c, d})
        Object::Destroy(behaviour);
    for (ScriptingClassPtr klass : {BehaviourTest::AwakeProbe::Class(), BehaviourTest::AwakeProbeEarly::Class(),
                                    BehaviourTest::AwakeProbeLate::Class()})
        ResetOrder(klass);
}

TEST(TypeLoadOrderTable, LoadsThroughThePersistentManagerUseTheGroupOverridesAndBindScripts)
{
    CreateFileSystem();
    CreateAsyncReadManager();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("codescript_load_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "level.assets").string();
    {
        LoadOrderProbeLate* late = static_cast<LoadOrderProbeLate*>(
            Object::Produce(TypeOf<LoadOrderProbeLate>(), 0, kMemBaseObject, kCreateObjectDefault));
        LoadOrderProbe* probe = static_cast<LoadOrderProbe*>(
            Object::Produce(TypeOf<LoadOrderProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
        CodeScript* script =
            static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        script->Init(EngineString(), "Sailor", "CacheTest", kTestAssembly, false);
        SerializedFileWriter writer;
        writer.AddObject(*late, 1);
        writer.AddObject(*probe, 2);
        writer.AddObject(*script, 3);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Object::Destroy(script);
        Object::Destroy(probe);
        Object::Destroy(late);
    }

    struct Case
    {
        int32_t lateGroup; // the override of LoadOrderProbeLate
        std::vector<std::string> awoken;
    };
    const Case cases[] = {
        {kNoLoadGroupOverride, {"LoadOrderProbeLate", "LoadOrderProbe"}}, // one kind: by identifier
        {kLoadKindComponent, {"LoadOrderProbe", "LoadOrderProbeLate"}},   // after the other objects
    };
    for (const Case& c : cases)
    {
        auto manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(manager.get());
        EntryOf(TypeOf<LoadOrderProbeLate>()).groupOverride = c.lateGroup;
        LoadOrderProbe::s_Awoken.clear();

        ASSERT_EQ(manager->LoadFileForStartup(path.c_str()), 0);
        EXPECT_EQ(LoadOrderProbe::s_Awoken, c.awoken) << c.lateGroup;
        // The script was bound right after its read, on the reading path.
        const int32_t scriptID = manager->InstanceIDForPathAndLocalID(path.c_str(), 3);
        CodeScript* script = static_cast<CodeScript*>(Object::IDToPointer(scriptID));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetScriptType(), kScriptTypeBehaviour);
        EXPECT_EQ(GetCodeScriptClassOfObject(script), CacheTest::Sailor::Class());

        for (int64_t local = 1; local <= 3; ++local)
            Object::Destroy(Object::IDToPointer(manager->InstanceIDForPathAndLocalID(path.c_str(), local)));
        SetPersistentManager(nullptr);
        manager.reset();
    }
    EntryOf(TypeOf<LoadOrderProbeLate>()).groupOverride = kNoLoadGroupOverride;
    DestroyAsyncReadManager();
    DestroyFileSystem();
    std::filesystem::remove_all(folder);
}
