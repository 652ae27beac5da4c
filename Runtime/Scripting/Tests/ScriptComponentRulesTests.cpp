// The script side of the component rules with the script behaviour class: AddComponent from
// script types, one-per-game-object scripts, tag names.
#include "Runtime/Scripting/ScriptComponentRules.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace
{
ScriptingObjectPtr TypeObject(ScriptingClassPtr klass)
{
    return ScriptingClassGetTypeObject(klass);
}

class ScriptComponentRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetComponentScriptHooks(&GetScriptComponentHooks());
        ship = CreateGameObjectWithTransform("Ship");
        ASSERT_NE(ship, nullptr);
    }
    void TearDown() override { DestroyObjectChecked(ship, false); }
    GameObject* ship = nullptr;
};

std::string Raised(const std::function<void()>& f, std::string* className)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        *className = scriptrt::ClassGetFullName(e->GetClassInfo());
        return e->_message ? e->_message->ToUTF8() : "";
    }
    return "(nothing raised)";
}
} // namespace

TEST_F(ScriptComponentRulesTest, ScriptTypesAreAddedAsBehavioursWithTheirScript)
{
    LogRecorder log;
    ScriptingObjectPtr managed = AddComponentFromScript(*ship, TypeObject(BridgeTest::Turret::Class()));
    ASSERT_NE(managed, nullptr) << (log.lines.empty() ? "" : log.lines.back().message);
    ASSERT_EQ(ship->GetComponentCount(), 2);
    Component& behaviour = ship->GetComponentAtIndex(1);
    ASSERT_TRUE(behaviour.IsDerivedFrom<::CodeBehaviour>());
    CodeScriptCache* cache = static_cast<::CodeBehaviour&>(behaviour).GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetClass(), BridgeTest::Turret::Class());
    EXPECT_NE(FindScriptForClass(BridgeTest::Turret::Class()), nullptr);
    EXPECT_EQ(GetComponentOfClassID(*ship, 114, BridgeTest::Turret::Class()), &behaviour);
    EXPECT_STREQ(Object::ToString(&behaviour).c_str(), "Ship (BridgeTest.Turret)");

    // Turret carries the one-per-game-object mark itself: the one-line refusal, as a plain message.
    EXPECT_EQ(AddComponentFromScript(*ship, TypeObject(BridgeTest::Turret::Class())), nullptr);
    EXPECT_EQ(log.Count(kLogTypeLog, "Can't add 'Turret' to Ship because a 'Turret' is already added to the game "
                                     "object!"),
              1u);
    EXPECT_EQ(ship->GetComponentCount(), 2);
}

TEST_F(ScriptComponentRulesTest, TheBaseClassAndNonEngineTypesAreRefused)
{
    LogRecorder log;
    EXPECT_EQ(AddComponentFromScript(*ship, TypeObject(GetCommonScriptingClasses().codeBehaviour)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "AddComponent with CodeBehaviour is not allowed. Create a class that derives "
                                       "from CodeBehaviour and add it instead."),
              1u);
    EXPECT_EQ(AddComponentFromScript(*ship, nullptr), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "AddComponent asking for invalid type"), 1u);
    EXPECT_EQ(AddComponentFromScript(*ship, TypeObject(BridgeTest::Fleet::Class())), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "AddComponent asking for \"Fleet\" which is not a Quellin engine type."), 1u);
    EXPECT_EQ(ship->GetComponentCount(), 1);
}

TEST_F(ScriptComponentRulesTest, ClassNamesFindScriptsOfTheManager)
{
    ASSERT_NE(CreateCodeScriptForClass(BridgeTest::Turret::Class()), nullptr);
    EngineString error;
    Component* turret = AddComponentByClassName(*ship, "Turret", &error);
    ASSERT_NE(turret, nullptr) << error.c_str();
    EXPECT_EQ(static_cast<::CodeBehaviour*>(turret)->GetScriptCache()->GetClass(), BridgeTest::Turret::Class());

    // A script named like a native class: the native class wins (the game object holds components).
    ASSERT_NE(CreateCodeScriptForClass(BridgeTest::Component::Class()), nullptr);
    EXPECT_EQ(AddComponentByClassName(*ship, "Component", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component 'Component' to Ship because such a component is "
                                          "already added to the game object!");
    EXPECT_EQ(ship->GetComponentCount(), 2);
}

TEST(ScriptTagNames, NullAndUnknownNamesRaise)
{
    TagManager* tags =
        static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    tags->ResetToDefaults();
    Object* previous = GetGlobalManager(ManagerContext::kTagManager);
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);

    std::string klass;
    EXPECT_EQ(Raised([] { TagFromName(nullptr); }, &klass), "Tag: tag name is null.");
    EXPECT_EQ(klass, "System.NullReferenceException");
    EXPECT_EQ(Raised([] { TagFromName(ScriptingStringNew("Spaceship")); }, &klass), "Tag: Spaceship is not defined.");
    EXPECT_EQ(klass, "QuellinEngine.QuellinException");
    EXPECT_EQ(TagFromName(ScriptingStringNew("MainCamera")), 5);

    SetManagerPtrInContext(ManagerContext::kTagManager, previous);
    Object::Destroy(tags);
}
