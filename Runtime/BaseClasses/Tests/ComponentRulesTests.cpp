// The component addition rules: requirements, conflicts, repetition, names, abstract classes and
// the script behaviour checks, with stand-ins registered under the rule table's class names.
#include "Runtime/BaseClasses/ComponentRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tests/ComponentRulesTestClasses.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Tests/Support/LogRecorder.h"

using namespace rules_test;

namespace
{
// The component classes of the game object, in list order.
std::vector<std::string> ClassesOf(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(gameObject.GetComponentAtIndex(i).GetType()->className);
    return names;
}

int32_t ClassID(const char* name)
{
    return TypeManager::Get().ClassNameToClassID(name);
}

class ComponentRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetComponentScriptHooks(&FakeScriptHooks());
        ship = CreateGameObjectWithTransform("Ship");
        ASSERT_NE(ship, nullptr);
    }
    void TearDown() override
    {
        for (GameObject* each : made)
            DestroyObjectChecked(each, false);
        DestroyObjectChecked(ship, false);
        SetComponentScriptHooks(nullptr);
        FakeScripts().clear();
        FakeCodeBehaviour::s_DestroyOnAssign = false;
    }

    Component* Add(const char* className, EngineString* error = nullptr)
    {
        EngineString local;
        return AddComponentChecked(*ship, ClassID(className), nullptr, error ? error : &local);
    }

    GameObject* ship = nullptr;
    std::vector<GameObject*> made;
};
} // namespace

TEST_F(ComponentRulesTest, RequirementsAreCreatedFirstAndTheRequestedComponentIsReturned)
{
    // A canvas needs a RectTransform, which takes the Transform's place.
    Component* canvas = Add("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_STREQ(canvas->GetType()->className, "Canvas");
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"RectTransform", "Canvas"}));
    EXPECT_TRUE(ship->GetTransformComponent()->IsDerivedFrom<RectTransform>());

    // A text mesh pulls in its renderer (its Transform is already there).
    Component* text = Add("TextMesh");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"RectTransform", "Canvas", "MeshRenderer", "TextMesh"}));
    EXPECT_EQ(canvas->GetGameObjectPtr(), ship);
}

TEST_F(ComponentRulesTest, AGameObjectWithoutComponentsGetsItsTransformFirst)
{
    GameObject* bare = CreateGameObjectWithComponentList("Bare", true, 0, nullptr);
    made.push_back(bare);
    ASSERT_EQ(bare->GetComponentCount(), 0);
    EngineString error;
    ASSERT_NE(AddComponentChecked(*bare, ClassID("TextMesh"), nullptr, &error), nullptr) << error.c_str();
    EXPECT_EQ(ClassesOf(*bare), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
    EXPECT_TRUE(error.empty());
}

TEST_F(ComponentRulesTest, RefusalsWriteTheirTextAndChangeNothing)
{
    struct Case
    {
        std::vector<const char*> before;
        const char* add;
        std::string text;
    };
    const Case cases[] = {
        {{"MeshFilter"},
         "SpriteRenderer",
         "Can't add component 'SpriteRenderer' to Ship because it conflicts with the existing 'MeshFilter' derived "
         "component!"},
        {{"Rigidbody2D"},
         "Rigidbody",
         "Can't add component 'Rigidbody' to Ship because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {{"Rigidbody"},
         "Rigidbody",
         "Can't add component 'Rigidbody' to Ship because such a component is already added to the game object!"},
        {{},
         "Transform",
         "Can't add component 'Transform' to Ship because such a component is already added to the game object!"},
        {{},
         "AudioEchoFilter",
         // The concrete classes in the type registry's order.
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
         "object 'Ship' first."},
        {{},
         "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {{}, "Material", "Can't add component because 'Material' is not derived from Component."},
        {{"TextMesh"},
         "MeshFilter",
         "Can't add component 'MeshFilter' to Ship because it conflicts with the existing 'TextMesh' derived "
         "component!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.add);
        for (const char* name : c.before)
            ASSERT_NE(Add(name), nullptr) << name;
        const std::vector<std::string> before = ClassesOf(*ship);
        LogRecorder log;
        EngineString error;
        EXPECT_EQ(Add(c.add, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), c.text);
        EXPECT_EQ(ClassesOf(*ship), before);
        EXPECT_EQ(log.lines.size(), 0u) << "the checks do not log";
        DestroyObjectChecked(ship, false);
        ship = CreateGameObjectWithTransform("Ship");
    }
}

TEST_F(ComponentRulesTest, AConflictWithAComponentOfTheSameRequestIsRefused)
{
    // SpriteRenderer conflicts with MeshRenderer, which the text mesh would bring along.
    ASSERT_NE(Add("SpriteRenderer"), nullptr);
    EngineString error;
    EXPECT_EQ(Add("TextMesh", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component 'MeshRenderer' to Ship because it conflicts with the "
                                          "existing 'SpriteRenderer' derived component!");
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"Transform", "SpriteRenderer"}));
}

TEST_F(ComponentRulesTest, SomeClassesMayRepeat)
{
    EXPECT_NE(Add("BoxCollider"), nullptr);
    EXPECT_NE(Add("BoxCollider"), nullptr);
    EXPECT_NE(Add("AudioSource"), nullptr);
    EXPECT_NE(Add("AudioSource"), nullptr);
    EXPECT_NE(Add("SphereCollider"), nullptr);
    // Others only once.
    EXPECT_NE(Add("Camera"), nullptr);
    EXPECT_EQ(Add("Camera"), nullptr);
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"Transform", "BoxCollider", "BoxCollider", "AudioSource",
                                                          "AudioSource", "SphereCollider", "Camera"}));
}

TEST_F(ComponentRulesTest, NamesResolveWithOrWithoutTheEnginePrefix)
{
    struct Case
    {
        const char* name;
        const char* created; // null: refused with text
        const char* text;
    };
    const Case cases[] = {
        {"QuellinEngine.Camera", "Camera", ""},
        {"MeshFilter", "MeshFilter", ""},
        {"Spaceship", nullptr, "Can't add component because class 'Spaceship' doesn't exist!"},
        {"QuellinEngine.Material", nullptr, "Can't add component because 'Material' is not derived from Component."},
        {"", nullptr, "Can't add component because class '' doesn't exist!"},
    };
    for (const Case& c : cases)
    {
        EngineString error;
        Component* component = AddComponentByClassName(*ship, c.name, &error);
        if (c.created != nullptr)
        {
            ASSERT_NE(component, nullptr) << c.name;
            EXPECT_STREQ(component->GetType()->className, c.created);
        }
        else
        {
            EXPECT_EQ(component, nullptr) << c.name;
            EXPECT_EQ(std::string(error.c_str()), c.text);
        }
    }
    EngineString error;
    EXPECT_EQ(AddComponentByClassName(*ship, nullptr, &error), nullptr);
}

TEST_F(ComponentRulesTest, BadInputGivesNullNeverACrash)
{
    EngineString error;
    EXPECT_EQ(AddComponentChecked(*ship, 99999, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(AddComponentChecked(*ship, 99999, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponentOfClass(*ship, 99999), nullptr);
    EXPECT_EQ(AddComponentOfClass(*ship, ClassID("Collider")), nullptr);

    ship->MarkBeingDestroyed();
    EXPECT_EQ(Add("Camera", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component to object that is being destroyed.");
}

TEST_F(ComponentRulesTest, AddComponentOfClassSkipsTheRules)
{
    ASSERT_NE(AddComponentOfClass(*ship, ClassID("Rigidbody")), nullptr);
    ASSERT_NE(AddComponentOfClass(*ship, ClassID("Rigidbody")), nullptr);
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"Transform", "Rigidbody", "Rigidbody"}));
}

TEST_F(ComponentRulesTest, CreatingWithAListLogsEachFailureAndGoesOn)
{
    LogRecorder log;
    GameObject* made1 = CreateGameObjectWithComponentList("Light", true, 0, "Transform", "Nothing", "MeshFilter",
                                                          "SpriteRenderer", "MeshRenderer", nullptr);
    made.push_back(made1);
    EXPECT_STREQ(made1->GetName(), "Light");
    EXPECT_TRUE(made1->IsActive());
    EXPECT_EQ(ClassesOf(*made1), (std::vector<std::string>{"Transform", "MeshFilter", "MeshRenderer"}));
    EXPECT_EQ(log.Count(kLogTypeError, "class 'Nothing' doesn't exist"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Can't add component 'SpriteRenderer' to Light"), 1u);
    EXPECT_EQ(log.lines.size(), 2u);

    GameObject* hidden = CreateGameObjectWithComponentList("Hidden", false, 1, "Camera", nullptr);
    made.push_back(hidden);
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1u);
    ASSERT_EQ(hidden->GetComponentCount(), 2);
    EXPECT_EQ(hidden->GetComponentAtIndex(1).GetHideFlags(), 1u);
}

TEST_F(ComponentRulesTest, GeneratedPrefabsRefuseChanges)
{
    ship->SetIsPersistent(true);
    ship->SetHideFlags(8);
    EngineString error;
    EXPECT_EQ(Add("Camera", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component 'Camera' to Ship because the game object is a "
                                          "generated prefab and can only be modified through an AssetPostprocessor.");
    ship->SetIsPersistent(false);
    ship->SetHideFlags(0);
}

// ---- Script behaviours ---------------------------------------------------------------------------

TEST_F(ComponentRulesTest, ScriptStatusTextsInOrder)
{
    struct Case
    {
        int32_t status;
        bool editor;
        std::string text;
    };
    const Case cases[] = {
        {-3, true,
         "Can't add script behaviour Turret. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {-5, true,
         "Can't add script behaviour Turret because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {-5, false, "Can't add script behaviour Turret. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Turret. The script class can't be abstract!"},
        {-1, false,
         "Script Turret has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {-6, false, "Can't add script behaviour Turret. Generic CodeBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Turret. The script needs to derive from CodeBehaviour!"},
    };
    for (const Case& c : cases)
    {
        FakeScriptClass turret;
        turret.name = "Turret";
        turret.status = c.status;
        turret.editorScript = c.editor;
        EngineString error;
        EXPECT_EQ(AddComponentChecked(*ship, 114, &turret, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), c.text);
        EXPECT_EQ(ship->GetComponentCount(), 1);
    }
    FakeScriptClass usable;
    usable.name = "Usable";
    FakeScriptClass noScript;
    noScript.hasScript = false;
    noScript.status = -1;
    EXPECT_NE(AddComponentChecked(*ship, 114, &usable, nullptr), nullptr);
    Component* bare = AddComponentChecked(*ship, 114, &noScript, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(static_cast<FakeCodeBehaviour*>(bare)->script, &noScript);
}

TEST_F(ComponentRulesTest, OnePerGameObjectScriptsAreRefusedWhenADerivedOneIsPresent)
{
    FakeScriptClass weapon;
    weapon.name = "Weapon";
    weapon.disallowMultiple = true;
    FakeScriptClass laser;
    laser.name = "Laser";
    laser.base = &weapon;
    FakeScriptClass cannon;
    cannon.name = "Cannon";
    cannon.base = &weapon;

    ASSERT_NE(AddComponentChecked(*ship, 114, &laser, nullptr), nullptr);
    EngineString error;
    EXPECT_EQ(AddComponentChecked(*ship, 114, &cannon, &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add 'Cannon' to Ship because a 'Laser' is already added to the game "
                                          "object!\nA GameObject can only contain one 'Weapon' component.");

    // The marking class itself present: the one-line form.
    GameObject* other = CreateGameObjectWithTransform("Other");
    made.push_back(other);
    ASSERT_NE(AddComponentChecked(*other, 114, &weapon, nullptr), nullptr);
    EXPECT_EQ(AddComponentChecked(*other, 114, &weapon, &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()),
              "Can't add 'Weapon' to Other because a 'Weapon' is already added to the game object!");
    EXPECT_EQ(other->GetComponentCount(), 2);
}

TEST_F(ComponentRulesTest, ScriptRequirementsAddNativeAndScriptComponentsFirst)
{
    FakeScriptClass rigidbody;
    rigidbody.name = "Rigidbody";
    rigidbody.nameSpace = "QuellinEngine";
    rigidbody.nativeType = TypeManager::Get().ClassNameToRTTI("Rigidbody", false);
    FakeScriptClass engine;
    engine.name = "Engine";
    FakeScriptClass thruster;
    thruster.name = "Thruster";
    thruster.required = {&rigidbody, &engine};
    FakeScripts() = {&rigidbody, &engine, &thruster};

    Component* added = AddComponentByClassName(*ship, "Thruster", nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(static_cast<FakeCodeBehaviour*>(added)->script, &thruster);
    EXPECT_EQ(ClassesOf(*ship), (std::vector<std::string>{"Transform", "Rigidbody", "CodeBehaviour", "CodeBehaviour"}));
    EXPECT_EQ(static_cast<FakeCodeBehaviour&>(ship->GetComponentAtIndex(2)).script, &engine);

    // Present requirements are not added again.
    GameObject* other = CreateGameObjectWithTransform("Other");
    made.push_back(other);
    ASSERT_NE(AddComponentChecked(*other, ClassID("Rigidbody"), nullptr, nullptr), nullptr);
    ASSERT_NE(AddComponentChecked(*other, 114, &engine, nullptr), nullptr);
    ASSERT_NE(AddComponentChecked(*other, 114, &thruster, nullptr), nullptr);
    EXPECT_EQ(other->GetComponentCount(), 4);
}

TEST_F(ComponentRulesTest, ABehaviourThatDestroysItselfWhileGettingItsScriptGivesNull)
{
    FakeScriptClass turret;
    turret.name = "Turret";
    FakeCodeBehaviour::s_DestroyOnAssign = true;
    EXPECT_EQ(AddComponentChecked(*ship, 114, &turret, nullptr), nullptr);
    EXPECT_EQ(ship->GetComponentCount(), 1);
}

TEST(ComponentRuleTables, RulesSpreadOverDerivedClasses)
{
    const RTTI* mesh = TypeManager::Get().ClassNameToRTTI("MeshRenderer", false);
    const RTTI* transform = TypeOf<Transform>();
    const dynamic_array<const RTTI*>* required = GetRequiredComponentTypes(mesh);
    ASSERT_NE(required, nullptr); // inherited from Renderer
    ASSERT_EQ(required->size(), 1u);
    EXPECT_EQ((*required)[0], transform);
    EXPECT_EQ(GetRequiredComponentTypes(transform), nullptr);
    EXPECT_TRUE(IsMultipleComponentAllowed(TypeManager::Get().ClassNameToRTTI("BoxCollider", false)));
    EXPECT_FALSE(IsMultipleComponentAllowed(TypeManager::Get().ClassNameToRTTI("Collider", false)));
    EXPECT_FALSE(IsMultipleComponentAllowed(nullptr));
    EXPECT_EQ(GetConflictingComponentTypes(nullptr), nullptr);
}

TEST_F(ComponentRulesTest, AddComponentFromScriptSortsTheTypeFirst)
{
    auto Type = [](const FakeScriptClass& klass) {
        return reinterpret_cast<ScriptingObjectPtr>(const_cast<FakeScriptClass*>(&klass));
    };
    FakeScriptClass noClass;
    FakeScriptClass base;
    base.name = "CodeBehaviour";
    FakeScriptClass turret;
    turret.name = "Turret";
    turret.base = &base;
    FakeScriptClass camera;
    camera.name = "Camera";
    camera.nameSpace = "QuellinEngine";
    FakeScriptClass list;
    list.name = "List";
    list.nameSpace = "System";
    FakeScriptClass rigidbody = camera;
    rigidbody.name = "Rigidbody";

    LogRecorder log;
    EXPECT_EQ(AddComponentFromScript(*ship, Type(noClass)), nullptr);
    EXPECT_EQ(AddComponentFromScript(*ship, nullptr), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "AddComponent asking for invalid type"), 2u);
    EXPECT_EQ(AddComponentFromScript(*ship, Type(base)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "AddComponent with CodeBehaviour is not allowed. Create a class that derives "
                                       "from CodeBehaviour and add it instead."),
              1u);
    EXPECT_EQ(AddComponentFromScript(*ship, Type(list)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "AddComponent asking for \"List\" which is not a Quellin engine type."), 1u);

    ScriptingObjectPtr made = AddComponentFromScript(*ship, Type(camera));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(reinterpret_cast<Object*>(made)->GetType()->className, "Camera");
    ScriptingObjectPtr behaviour = AddComponentFromScript(*ship, Type(turret));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeCodeBehaviour*>(behaviour)->script, &turret);

    // The rules' refusal is logged as a plain message.
    ASSERT_NE(AddComponentFromScript(*ship, Type(rigidbody)), nullptr);
    const size_t before = log.lines.size();
    EXPECT_EQ(AddComponentFromScript(*ship, Type(rigidbody)), nullptr);
    ASSERT_EQ(log.lines.size(), before + 1);
    EXPECT_EQ(log.lines.back().type, kLogTypeLog);
    EXPECT_EQ(log.lines.back().message, "Can't add component 'Rigidbody' to Ship because such a component is already "
                                        "added to the game object!");
    EXPECT_EQ(ship->GetComponentCount(), 4);
}
