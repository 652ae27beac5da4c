// The generic helpers and the small utilities: hierarchy searches and their step limit, the random
// pick, interface queries, member access by reflection, vector texts, raw text bytes and player ids.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Game/Foundation/GenericHelpers.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Game/Foundation/ShortGuid.h"
#include "Game/Foundation/SmallUtilities.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace HelpersTest
{
using scriptrt::Ref;

class IDamageable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IDamageable);

public:
    virtual int32_t Armour() = 0;
};

class Beacon : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Beacon, QuellinEngine::CodeBehaviour);
};

class Hull : public QuellinEngine::CodeBehaviour, public IDamageable
{
    SCRIPT_CLASS(Hull, QuellinEngine::CodeBehaviour);

public:
    int32_t armour;
    int32_t Armour() override { return armour; }
    // Reads the native object: raises once it is destroyed.
    Ref<System::String> get_Label() { return get_gameObject()->get_name(); }
};

class Model : public System::Object
{
    SCRIPT_CLASS(Model, System::Object);

public:
    int32_t score;
    Ref<System::String> get_Title() { return title; }
    void set_Title(Ref<System::String> value) { title = value; }
    int32_t Count() { return score * 2; }
    void Raise(int32_t by) { score += by; }
    void Bump() { score += 100; }
    void Pair(int32_t a, int32_t b) { score = a + b; }

private:
    Ref<System::String> title;
    int32_t secret;

public:
    void SetSecret(int32_t v) { secret = v; }
};
} // namespace HelpersTest

SCRIPT_REFLECT(HelpersTest::IDamageable, "Game");
SCRIPT_REFLECT(HelpersTest::Beacon, "Game");
SCRIPT_REFLECT(HelpersTest::Hull, "Game", SCRIPT_FIELD(armour), SCRIPT_IMPLEMENTS(HelpersTest::IDamageable),
               SCRIPT_PROPERTY(Label));
SCRIPT_REFLECT(HelpersTest::Model, "Game", SCRIPT_FIELD(score), SCRIPT_PRIVATE_FIELD(title),
               SCRIPT_PRIVATE_FIELD(secret), SCRIPT_PROPERTY(Title), SCRIPT_METHOD(Count), SCRIPT_METHOD(Raise),
               SCRIPT_METHOD(Bump, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(Pair), SCRIPT_METHOD(SetSecret),
               SCRIPT_ATTR(Game::HandlerAttribute));

namespace
{
using namespace HelpersTest;
using namespace Game;
using FoundationTest::RaisedClass;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class Helpers : public FoundationTest::FrameWorld
{
protected:
    // A chain of `depth + 1` objects; [0] is the root, [depth] the deepest.
    scriptrt::vector<Ref<GameObject>> Chain(int depth)
    {
        scriptrt::vector<Ref<GameObject>> chain;
        for (int i = 0; i <= depth; ++i)
        {
            chain.push_back(GameObject::New(System::String::FromUTF8("level" + std::to_string(i))));
            if (i > 0)
                chain[i]->get_transform()->SetParent(chain[i - 1]->get_transform());
        }
        return chain;
    }
};
} // namespace

TEST_F(Helpers, FindInParentsLooksAtMostThirtyOneLevelsUp)
{
    // (levels between the start and the beacon, found by the bounded search)
    const std::pair<int, bool> cases[] = {{0, true}, {1, true}, {31, true}, {32, false}, {40, false}};
    for (const auto& [above, found] : cases)
    {
        scriptrt::vector<Ref<GameObject>> chain = Chain(above);
        Ref<Beacon> beacon = chain[0]->AddComponent<Beacon>();
        Ref<GameObject> start = chain.back();
        EXPECT_EQ(HierarchyUtility::FindInParents<Beacon>(start) != nullptr, found) << above;
        EXPECT_EQ(HierarchyUtility::FindInParents<Beacon>(start->get_transform()) != nullptr, found) << above;
        // The unbounded form reaches the root from any depth.
        EXPECT_EQ(HierarchyUtility::FindInParentsUnbounded<Beacon>(start->get_transform()).object(), beacon.object())
            << above;
        FoundationTest::ReplaceScene();
    }
    EXPECT_TRUE(HierarchyUtility::FindInParentsUnbounded<Beacon>(nullptr) == nullptr);
}

TEST_F(Helpers, FindInParentsCanSkipTheStartingObject)
{
    scriptrt::vector<Ref<GameObject>> chain = Chain(2);
    Ref<Beacon> top = chain[0]->AddComponent<Beacon>();
    Ref<Beacon> own = chain[2]->AddComponent<Beacon>();
    EXPECT_EQ(HierarchyUtility::FindInParents<Beacon>(own, false).object(), own.object());
    EXPECT_EQ(HierarchyUtility::FindInParents<Beacon>(own, true).object(), top.object());
    EXPECT_TRUE(HierarchyUtility::FindInParents<Beacon>(top, true) == nullptr); // the root has no parent
}

TEST_F(Helpers, RandomElementNeverDrawsForAnEmptySequenceNorPicksTheLast)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    QuellinEngine::Random::set_seed(7);
    const float undisturbed = QuellinEngine::Random::get_value();
    QuellinEngine::Random::set_seed(7);
    EXPECT_EQ(ListUtility::RandomElement<int32_t>(IntList::New()), 0);
    EXPECT_TRUE(ListUtility::RandomElement(scriptrt::Array<Ref<Model>>::New(0)) == nullptr);
    EXPECT_EQ(QuellinEngine::Random::get_value(), undisturbed); // nothing was drawn

    Ref<IntList> one = IntList::New();
    one->Add(42);
    EXPECT_EQ(ListUtility::RandomElement<int32_t>(one), 42);

    for (int size : {2, 3, 5})
    {
        Ref<IntList> list = IntList::New();
        auto array = scriptrt::Array<int32_t>::New(size);
        for (int i = 0; i < size; ++i)
        {
            list->Add(i);
            (*array)[i] = i;
        }
        std::set<int32_t> seen;
        for (int draw = 0; draw < 300; ++draw)
        {
            seen.insert(ListUtility::RandomElement<int32_t>(list));
            seen.insert(ListUtility::RandomElement(array));
        }
        EXPECT_EQ(seen.count(size - 1), 0u) << size;
        EXPECT_EQ(int(seen.size()), size - 1) << size;
    }
}

TEST_F(Helpers, InterfaceQueriesCheckTheTypeFirstAndKeepImplementers)
{
    EXPECT_EQ(RaisedClass([] { InterfaceQueries::GetInterfaces<Beacon>(nullptr); }), "System.SystemException");
    EXPECT_EQ(RaisedClass([] { InterfaceQueries::GetInterface<Beacon>(nullptr); }), "System.SystemException");
    EXPECT_EQ(RaisedClass([] { InterfaceQueries::GetInterfacesInChildren<Beacon>(nullptr); }),
              "System.SystemException");

    Ref<GameObject> ship = GameObject::New("Ship"_s);
    ship->AddComponent<Beacon>();
    Ref<Hull> hull = ship->AddComponent<Hull>();
    hull->armour = 9;
    Ref<GameObject> turret = GameObject::New("Turret"_s);
    turret->get_transform()->SetParent(ship->get_transform());
    Ref<Hull> turretHull = turret->AddComponent<Hull>();

    auto onShip = InterfaceQueries::GetInterfaces<IDamageable>(ship);
    ASSERT_EQ(onShip->get_Length(), 1);
    EXPECT_EQ((*onShip)[0]->Armour(), 9);
    EXPECT_EQ(InterfaceQueries::GetInterface<IDamageable>(ship)->Armour(), 9);
    EXPECT_EQ(InterfaceQueries::GetInterfacesInChildren<IDamageable>(hull)->get_Length(), 2);
    EXPECT_TRUE(InterfaceQueries::GetInterface<IDamageable>(GameObject::New("Empty"_s)) == nullptr);
    EXPECT_TRUE(InterfaceQueries::ImplementsInterface<IDamageable>(turretHull));
    EXPECT_FALSE(InterfaceQueries::ImplementsInterface<IDamageable>(Model::New()));
    EXPECT_FALSE(InterfaceQueries::ImplementsInterface<Hull>(hull)); // not an interface
    EXPECT_EQ(TypeUtility::FindComponent<Hull>(ship).object(), hull.object());
}

TEST_F(Helpers, ReflectionUtilityOverMethodsPropertiesAndFields)
{
    Ref<Model> model = Model::New();
    Ref<System::Type> type = scriptrt::typeof<Model>();
    auto count = type->GetMethod("Count"_s);
    auto raise = type->GetMethod("Raise"_s);
    auto bump = type->GetMethod("Bump"_s);
    auto pair = type->GetMethod("Pair"_s);
    auto title = type->GetProperty("Title"_s);
    auto score = type->GetField("score"_s);
    ASSERT_TRUE(count != nullptr && raise != nullptr && bump != nullptr && title != nullptr && score != nullptr);
    const Ref<System::Type> int32Type = System::Type::GetType("System.Int32"_s);
    const Ref<System::Type> stringType = scriptrt::typeof<System::String>();

    // (member, member type, value type)
    struct Case
    {
        Ref<System::Reflection::MemberInfo> member;
        Ref<System::Type> memberType;
        Ref<System::Type> valueType;
    };
    const Case cases[] = {
        {count, int32Type, nullptr}, // a parameterless method: no value type
        {raise, System::Type::GetType("System.Void"_s), int32Type},
        {title, stringType, stringType},
        {score, int32Type, int32Type},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReflectionUtility::GetMemberType(c.member).object(), c.memberType.object())
            << c.member->get_Name()->ToUTF8();
        EXPECT_EQ(ReflectionUtility::GetValueType(c.member).object(), c.valueType.object())
            << c.member->get_Name()->ToUTF8();
    }
    EXPECT_TRUE(ReflectionUtility::GetValueType(nullptr) == nullptr);

    ReflectionUtility::SetMemberValue(score, model, scriptrt::Box(int32_t(5)));
    ReflectionUtility::SetMemberValue(raise, model, scriptrt::Box(int32_t(2)));
    ReflectionUtility::SetMemberValue(bump, model, scriptrt::Box(int32_t(999))); // invoked without arguments
    ReflectionUtility::SetMemberValue(title, model, "Flagship"_s);
    EXPECT_EQ(model->score, 107);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(ReflectionUtility::GetMemberValue(count, model)), 214);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(ReflectionUtility::GetMemberValue(score, model)), 107);
    EXPECT_EQ(scriptrt::Cast<System::String>(ReflectionUtility::GetMemberValue(title, model))->ToUTF8(), "Flagship");

    // A method of two parameters gets one argument and fails inside the call.
    EXPECT_EQ(RaisedClass([&] { ReflectionUtility::SetMemberValue(pair, model, scriptrt::Box(int32_t(1))); }),
              "System.Reflection.TargetParameterCountException");
    for (const auto& call :
         std::vector<std::function<void()>>{[] { ReflectionUtility::GetMemberType(nullptr); },
                                            [&] { ReflectionUtility::GetMemberValue(nullptr, model); },
                                            [&] { ReflectionUtility::SetMemberValue(nullptr, model, nullptr); }})
        EXPECT_EQ(RaisedClass(call), "System.NullReferenceException");
}

TEST_F(Helpers, ReflectionOverADestroyedObjectRaisesTheNullReferenceError)
{
    Ref<Hull> hull = GameObject::New("Doomed"_s)->AddComponent<Hull>();
    auto label = scriptrt::typeof<Hull>()->GetProperty("Label"_s);
    ASSERT_TRUE(label != nullptr);
    EXPECT_EQ(scriptrt::Cast<System::String>(ReflectionUtility::GetMemberValue(label, hull))->ToUTF8(), "Doomed");
    QuellinEngine::Object::DestroyImmediate(hull->get_gameObject());
    EXPECT_EQ(RaisedClass([&] { ReflectionUtility::GetMemberValue(label, hull); }), "System.NullReferenceException");
    // Its managed fields are still there to read.
    hull->armour = 3;
    EXPECT_EQ(scriptrt::Unbox<int32_t>(
                  ReflectionUtility::GetMemberValue(scriptrt::typeof<Hull>()->GetField("armour"_s), hull)),
              3);
}

TEST_F(Helpers, TypedAccessorsAndAttributes)
{
    Ref<Model> model = Model::New();
    model->SetSecret(17);
    model->set_Title("Secretive"_s);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(TypeUtility::GetMemberAs<System::Object>(model, "secret"_s)), 17);
    EXPECT_EQ(TypeUtility::GetMemberAs<System::String>(model, "title"_s)->ToUTF8(), "Secretive");
    EXPECT_TRUE(TypeUtility::GetMemberAs<System::Object>(model, "score"_s) == nullptr); // public: not looked at
    EXPECT_TRUE(TypeUtility::GetMemberAs<System::Object>(model, "nothing"_s) == nullptr);
    EXPECT_EQ(RaisedClass([&] { TypeUtility::GetMemberAs<Model>(model, "title"_s); }), "System.InvalidCastException");

    EXPECT_TRUE(TypeUtility::CastTo<Model>(nullptr) == nullptr);
    EXPECT_EQ(TypeUtility::CastTo<Model>(model).object(), model.object());
    EXPECT_EQ(RaisedClass([] { TypeUtility::CastTo<Model>("text"_s); }), "System.InvalidCastException");
    Ref<ValueHolder> holder = ValueHolder::New();
    EXPECT_TRUE(holder->GetValue<Model>() == nullptr);
    holder->value = "text"_s;
    EXPECT_EQ(holder->GetValue<System::String>()->ToUTF8(), "text");
    EXPECT_EQ(RaisedClass([&] { holder->GetValue<Model>(); }), "System.InvalidCastException");

    Ref<System::Reflection::MemberInfo> count = scriptrt::typeof<Model>()->GetMethod("Count"_s);
    EXPECT_FALSE(TypeUtility::HasAttribute<HandlerAttribute>(count));
    EXPECT_TRUE(TypeUtility::HasAttribute<HandlerAttribute>(scriptrt::typeof<Model>()->GetMethod("Bump"_s)));
}

TEST(SmallUtilities, ParseVector3)
{
    const Vector3 v = VectorUtility::ParseVector3("1.5, -2,3e1"_s);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 30.0f);
    for (const char* text : {"1,2", "1,2,3,4", ""})
    {
        LogRecorder log;
        const Vector3 zero = VectorUtility::ParseVector3(System::String::FromUTF8(text));
        EXPECT_TRUE(zero.x == 0 && zero.y == 0 && zero.z == 0) << text;
        EXPECT_EQ(log.Count(kLogTypeError, "three comma-separated numbers"), 1u) << text;
    }
    EXPECT_EQ(RaisedClass([] { VectorUtility::ParseVector3("1,x,3"_s); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { VectorUtility::ParseVector3(nullptr); }), "System.NullReferenceException");
    const Vector3 ground = VectorUtility::ToXZ({4.0f, 5.0f});
    EXPECT_TRUE(ground.x == 4.0f && ground.y == 0.0f && ground.z == 5.0f);
}

TEST(SmallUtilities, ShortGuidsAreUrlSafeBase64OfTheGuidBytes)
{
    EXPECT_EQ(ShortGuid::S().Empty.get_Value()->ToUTF8(), std::string(22, 'A'));
    EXPECT_TRUE(ShortGuid::Decode(ShortGuid::S().Empty.get_Value()) == System::Guid{});

    // The GUID's bytes in the class library's order: the first three groups little-endian.
    const System::Guid known = System::Guid::Parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s);
    const ShortGuid id = ShortGuid::FromGuid(known);
    EXPECT_EQ(id.get_Value()->ToUTF8(), "4AQlP4lP0xGaDAMF6CwzAQ");
    EXPECT_TRUE(ShortGuid::FromText("4AQlP4lP0xGaDAMF6CwzAQ"_s).get_Guid() == known);
    // Both substitutions of the URL-safe alphabet.
    EXPECT_EQ(ShortGuid::Encode("ffffffff-fbff-ffff-ffff-ffffffffffff"_s)->ToUTF8(), "_______7_____________w");

    ShortGuid changing = ShortGuid::FromGuid(known);
    changing.set_Value(ShortGuid::S().Empty.get_Value());
    EXPECT_TRUE(changing.get_Guid() == System::Guid{});
    changing.set_Guid(known);
    EXPECT_EQ(changing.get_Value()->ToUTF8(), "4AQlP4lP0xGaDAMF6CwzAQ");

    // Equality against a ShortGuid, a GUID and a text; anything else is unequal.
    EXPECT_TRUE(id.Equals(scriptrt::Box(ShortGuid::FromGuid(known))));
    EXPECT_TRUE(id.Equals(scriptrt::Box(known)));
    EXPECT_TRUE(id.Equals("4AQlP4lP0xGaDAMF6CwzAQ"_s));
    EXPECT_FALSE(id.Equals(scriptrt::Box(int32_t(1))));
    EXPECT_FALSE(id.Equals(nullptr));
    EXPECT_EQ(id.GetHashCode(), known.GetHashCode());
    EXPECT_FALSE(ShortGuid::op_Equality(id, ShortGuid::NewGuid()));

    EXPECT_EQ(RaisedClass([] { ShortGuid::FromText("not base64!"_s); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { ShortGuid::FromText("AAAA"_s); }), "System.FormatException");
}

TEST(SmallUtilities, TextBytesAreLittleEndianCodeUnits)
{
    auto bytes = TextBytesUtility::TextToCharBytes(System::String::FromUTF8("A\xc3\xa9\xe2\x82\xac"));
    const std::vector<uint8_t> expected = {0x41, 0x00, 0xe9, 0x00, 0xac, 0x20};
    ASSERT_EQ(bytes->get_Length(), 6);
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), expected);
    EXPECT_EQ(TextBytesUtility::CharBytesToText(bytes)->ToUTF8(), "A\xc3\xa9\xe2\x82\xac");
    auto odd = scriptrt::Array<uint8_t>::New(3);
    EXPECT_EQ(RaisedClass([&] { TextBytesUtility::CharBytesToText(odd); }), "System.ArgumentException");
    EXPECT_EQ(TextBytesUtility::TextToCharBytes(""_s)->get_Length(), 0);
}

TEST(SmallUtilities, RandomDrawsStayInTheirRanges)
{
    QuellinEngine::Random::set_seed(11);
    for (int i = 0; i < 200; ++i)
    {
        const float u = RandomUtility::Random01();
        EXPECT_TRUE(u >= 0.0f && u <= 1.0f);
        const Vector3 p = RandomUtility::RandomPointInCircleXZ(5.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LE(p.x * p.x + p.z * p.z, 25.0f + 1e-3f);
    }
}

TEST(SmallUtilities, PlayerIdsAreThePrefixAndSevenDigits)
{
    // The game's generator seeded alike on two devices must not give them one identity.
    QuellinEngine::Random::set_seed(3);
    const std::string first = PlayerIdentity::GeneratePlayerId()->ToUTF8();
    QuellinEngine::Random::set_seed(3);
    EXPECT_NE(PlayerIdentity::GeneratePlayerId()->ToUTF8(), first);
    for (int i = 0; i < 100; ++i)
    {
        const std::string id = PlayerIdentity::GeneratePlayerId()->ToUTF8();
        ASSERT_EQ(id.rfind("Captain", 0), 0u) << id;
        const std::string digits = id.substr(7);
        ASSERT_EQ(digits.size(), 7u) << id;
        const int number = std::stoi(digits);
        EXPECT_TRUE(number >= 1000000 && number <= 9999998) << id;
    }
}
