// The unused-asset collection following script references: managed statics and script
// behaviours' instances are roots, GC handles are not, and an unreached behaviour runs its unload
// callbacks before it is deleted.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/ScriptableObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Reflect.h"

namespace LivenessTest
{
using scriptrt::Ref;

// A scriptable object that counts its unload notices.
class Shelf : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Shelf, QuellinEngine::ScriptableObject);

public:
    static int disabled;
    int32_t size;
    void OnDisable() { ++disabled; }
};
int Shelf::disabled = 0;

// A behaviour keeping objects in a field the serializer does not see.
class Keeper : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Keeper, QuellinEngine::CodeBehaviour);

public:
    void Keep(Ref<System::Object> object)
    {
        bag = scriptrt::Array<Ref<System::Object>>::New(2);
        (*bag)[1] = object;
    }

    struct Statics
    {
        Ref<QuellinEngine::Object> kept;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    Ref<scriptrt::Array<Ref<System::Object>>> bag;
};
} // namespace LivenessTest

SCRIPT_REFLECT(LivenessTest::Shelf, "LivenessTest", SCRIPT_FIELD(size), SCRIPT_METHOD(OnDisable));
SCRIPT_REFLECT(LivenessTest::Keeper, "LivenessTest", SCRIPT_PRIVATE_FIELD(bag), SCRIPT_STATIC_FIELD(kept));

namespace
{
using namespace LivenessTest;

bool Silent(LogType, const char*, va_list)
{
    return false;
}

class ScriptingLivenessTest : public BehaviourWorld
{
protected:
    void SetUp() override
    {
        BehaviourWorld::SetUp();
        SetPrintfRedirect(&Silent);
        Shelf::disabled = 0;
        ASSERT_NE(GetUnusedAssetScriptingHooks(), nullptr) << "the engine start-up installs them";
    }
    void TearDown() override
    {
        Keeper::S().kept = nullptr;
        SetPrintfRedirect(nullptr);
        BehaviourWorld::TearDown();
    }

    // A scriptable object: a script behaviour with no game object.
    CodeBehaviour* NewShelf()
    {
        CodeBehaviour* shelf = static_cast<CodeBehaviour*>(
            Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        CodeScript* script = FindScriptForClass(Shelf::Class());
        shelf->SetScript(PPtr<CodeScript>(script ? script : CreateCodeScriptForClass(Shelf::Class())), nullptr);
        EXPECT_TRUE(shelf->HasInstance());
        return shelf;
    }
    static void Collect(bool scripts)
    {
        CollectUnusedAssets(scripts);
        FlushBatchDeleteObjects();
    }
    static bool Alive(int32_t id) { return Object::IDToPointer(id) != nullptr; }
};

TEST_F(ScriptingLivenessTest, AManagedStaticKeepsAnObjectItsHandleAloneDoesNot)
{
    CodeBehaviour* kept = NewShelf();
    CodeBehaviour* lost = NewShelf();
    const int32_t keptID = kept->GetInstanceID();
    const int32_t lostID = lost->GetInstanceID();
    Keeper::S().kept = Ref<QuellinEngine::Object>(reinterpret_cast<QuellinEngine::Object*>(kept->GetInstance()));

    Collect(true);

    EXPECT_TRUE(Alive(keptID));
    EXPECT_FALSE(Alive(lostID)) << "held only by its native object's GC handle";
    EXPECT_EQ(Shelf::disabled, 1) << "the unreached one ran its unload callbacks";

    Keeper::S().kept = nullptr;
    Collect(true);
    EXPECT_FALSE(Alive(keptID));
    EXPECT_EQ(Shelf::disabled, 2);
}

TEST_F(ScriptingLivenessTest, ABehavioursInstanceAndWhatItKeepsAreRoots)
{
    GameObject& holder = MakeGameObject("Holder");
    CodeBehaviour* keeper = AddScript(holder, Keeper::Class());
    ASSERT_NE(keeper, nullptr);
    CodeBehaviour* shelf = NewShelf();
    const int32_t shelfID = shelf->GetInstanceID();
    Keeper* managed = reinterpret_cast<Keeper*>(keeper->GetInstance());
    managed->Keep(Ref<System::Object>(reinterpret_cast<System::Object*>(shelf->GetInstance())));
    const int32_t scriptID = keeper->GetScript().GetInstanceID();

    Collect(true);
    EXPECT_TRUE(Alive(shelfID));
    EXPECT_TRUE(Alive(scriptID)) << "a behaviour's script is kept with it";
    EXPECT_EQ(Shelf::disabled, 0);

    // Without script references only serialized references count: the bag is not one.
    Collect(false);
    EXPECT_FALSE(Alive(shelfID));
}

// The calls over the runtime's walk, as other engine code would use them.
std::vector<ScriptingObjectPtr> s_Reached;
void Reached(ScriptingObjectPtr const* objects, uint32_t count, void*)
{
    s_Reached.insert(s_Reached.end(), objects, objects + count);
}

TEST_F(ScriptingLivenessTest, TheLivenessCallsReportEngineObjectsAndRefuseBadInput)
{
    CodeBehaviour* shelf = NewShelf();
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    EXPECT_EQ(ScriptingLivenessBegin(engineObject, 0, &Reached, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ScriptingLivenessBegin(engineObject, 4, nullptr, nullptr, nullptr, nullptr), nullptr);
    ScriptingLivenessFromRoot(nullptr, shelf->GetInstance());
    ScriptingLivenessFromStatics(nullptr);
    ScriptingLivenessEnd(nullptr);

    s_Reached.clear();
    s_Reached.reserve(64);
    ScriptingLivenessState* state = ScriptingLivenessBegin(engineObject, 4, &Reached, nullptr, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    ScriptingLivenessFromRoot(state, shelf->GetInstance());
    ScriptingLivenessEnd(state);
    EXPECT_EQ(s_Reached, std::vector<ScriptingObjectPtr>{shelf->GetInstance()});
    Object::Destroy(shelf);
}
} // namespace
