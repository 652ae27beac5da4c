// The JSON front end and the game-value converters: the converters' forms and their reads by
// position, the front end's operations over the mapper, the array wrapper over the engine's JSON,
// the member copy, and a captain record written with its cost as a game-value object.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Game/Foundation/GameValueConverters.h"
#include "Game/Foundation/GameValues.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Records/ShipExtraData.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace JsonHelperTest
{
using scriptrt::Ref;
using System::String;

class ValueModel : public System::Object
{
    SCRIPT_CLASS(ValueModel, System::Object);

public:
    Game::BoolValue b;
    Game::DoubleValue d;
    Game::FloatValue f;
    Game::IntValue i;
    Game::TextValue t;
    Game::Vector2Value v2;
    Game::Vector3Value v3;
    int32_t plain;
    Ref<System::Object> loose;
    int32_t hidden; // [JsonIgnore]

    Ref<String> get_Label() { return label; }
    void set_Label(Ref<String> value) { label = value; }
    int32_t Twice() { return plain * 2; }

private:
    Ref<String> label;
};

class OtherModel : public System::Object
{
    SCRIPT_CLASS(OtherModel, System::Object);

public:
    int32_t plain;
};

// An element of the engine-JSON array wrapper.
class Entry : public System::Object
{
    SCRIPT_CLASS(Entry, System::Object);

public:
    Ref<String> id;
    int32_t score;
};
} // namespace JsonHelperTest

SCRIPT_REFLECT(JsonHelperTest::ValueModel, "Game", SCRIPT_FIELD(b), SCRIPT_FIELD(d), SCRIPT_FIELD(f), SCRIPT_FIELD(i),
               SCRIPT_FIELD(t), SCRIPT_FIELD(v2), SCRIPT_FIELD(v3), SCRIPT_FIELD(plain), SCRIPT_FIELD(loose),
               SCRIPT_FIELD(hidden, SCRIPT_ATTR(JsonMapping::JsonIgnoreAttribute)), SCRIPT_PRIVATE_FIELD(label),
               SCRIPT_PROPERTY(Label), SCRIPT_METHOD(Twice));
SCRIPT_REFLECT(JsonHelperTest::OtherModel, "Game", SCRIPT_FIELD(plain));
SCRIPT_REFLECT(JsonHelperTest::Entry, "Game", SCRIPT_FIELD(id), SCRIPT_FIELD(score), SCRIPT_SERIALIZABLE);

namespace JsonHelperTest
{
namespace
{
using FoundationTest::RaisedBy;
using FoundationTest::RaisedClass;
using Game::JsonHelper;

std::string Json(Ref<System::Object> value)
{
    return JsonHelper::ToJson(value)->ToUTF8();
}

Ref<ValueModel> Read(const std::string& json)
{
    return JsonHelper::FromJson<ValueModel>(String::FromUTF8(json));
}

TEST(GameValueConverters, EachKindIsWrittenAsASmallObject)
{
    struct Case
    {
        Ref<System::Object> value;
        const char* json;
    };
    const Case cases[] = {
        {scriptrt::Box(Game::IntValue(5)), R"({"v":5})"},
        {scriptrt::Box(Game::DoubleValue(2.0)), R"({"v":2.0})"},
        {scriptrt::Box(Game::FloatValue(0.5f)), R"({"v":0.5})"},
        {scriptrt::Box(Game::BoolValue(true)), R"({"v":true})"},
        {scriptrt::Box(Game::TextValue("Ann"_s)), R"({"v":"Ann"})"},
        {scriptrt::Box(Game::TextValue()), R"({"v":null})"},
        {scriptrt::Box(Game::Vector2Value(QuellinEngine::Vector2(1, -2))), R"({"x":1.0,"y":-2.0})"},
        {scriptrt::Box(Game::Vector3Value(QuellinEngine::Vector3(1, 2, 3.5f))), R"({"x":1.0,"y":2.0,"z":3.5})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Json(c.value), c.json);

    auto model = ValueModel::New();
    model->i = 7;
    EXPECT_NE(Json(model).find(R"("i":{"v":7},"t":{"v":null},)"), std::string::npos) << Json(model);
}

TEST(GameValueConverters, ReadsTakeMembersByPositionAndCheckTheirKinds)
{
    struct Case
    {
        const char* json;
        const char* raised; // the exception's class, "" when the read succeeds
        bool (*check)(Ref<ValueModel>);
    };
    const Case cases[] = {
        {R"({"i":{"v":5}})", "", [](Ref<ValueModel> m) { return m->i == 5; }},
        {R"({"d":{"v":2.0}})", "", [](Ref<ValueModel> m) { return m->d == 2.0; }},
        {R"({"d":{"v":2}})", "System.InvalidCastException", nullptr},
        {R"({"f":{"v":2}})", "", [](Ref<ValueModel> m) { return m->f == 2.0f; }},
        {R"({"f":{"v":"2.5"}})", "", [](Ref<ValueModel> m) { return m->f == 2.5f; }},
        {R"({"i":{"v":5000000000}})", "System.InvalidCastException", nullptr},
        {R"({"i":{"v":"5"}})", "System.InvalidCastException", nullptr},
        {R"({"b":{"v":1}})", "System.InvalidCastException", nullptr},
        {R"({"t":{"v":3}})", "System.InvalidCastException", nullptr},
        {R"({"t":{"v":null}})", "", [](Ref<ValueModel> m) { return m->t.value == nullptr; }},
        {R"({"b":{"v":null}})", "System.NullReferenceException", nullptr},
        {R"({"d":{"v":null}})", "System.NullReferenceException", nullptr},
        {R"({"i":{"v":null}})", "System.NullReferenceException", nullptr},
        {R"({"f":{"v":null}})", "", [](Ref<ValueModel> m) { return m->f == 0.0f; }},
        // A third member is skipped and the members after the value are read as usual.
        {R"({"v2":{"x":1,"y":2,"z":3},"plain":4})", "",
         [](Ref<ValueModel> m) { return m->v2.value.x == 1 && m->v2.value.y == 2 && m->plain == 4; }},
        // By position: the names do not matter.
        {R"({"v3":{"z":1,"y":2,"x":3}})", "",
         [](Ref<ValueModel> m) { return m->v3.value.x == 1 && m->v3.value.y == 2 && m->v3.value.z == 3; }},
        {R"({"i":{"v":5)", "JsonMapping.JsonException", nullptr},
        {R"({"i":5})", "JsonMapping.JsonException", nullptr},
    };
    for (const Case& c : cases)
    {
        Ref<ValueModel> model;
        EXPECT_EQ(RaisedClass([&] { model = Read(c.json); }), c.raised) << c.json;
        if (c.check)
        {
            ASSERT_TRUE(model != nullptr) << c.json;
            EXPECT_TRUE(c.check(model)) << c.json;
        }
    }
}

TEST(GameValueConverters, ValuesRoundTripThroughTheFrontEnd)
{
    auto model = ValueModel::New();
    model->b = true;
    model->d = 0.1;
    model->f = 1.5f;
    model->i = -3;
    model->t = "S\xc3\xa9"_s;
    model->v2 = QuellinEngine::Vector2(0.25f, 8);
    model->v3 = QuellinEngine::Vector3(-1, 0, 1);
    Ref<ValueModel> back = JsonHelper::FromJson<ValueModel>(JsonHelper::ToJson(model));
    EXPECT_TRUE(back->b);
    EXPECT_EQ(back->d, 0.1);
    EXPECT_EQ(back->f, 1.5f);
    EXPECT_EQ(back->i, -3);
    EXPECT_EQ(back->t.value->ToUTF8(), "S\xc3\xa9");
    EXPECT_TRUE(back->v2.EqualsValue(model->v2));
    EXPECT_TRUE(back->v3.EqualsValue(model->v3));
}

class JsonFrontEnd : public testing::Test
{
};

TEST_F(JsonFrontEnd, FromJsonLikeFillsTheExistingObject)
{
    auto model = ValueModel::New();
    model->plain = 9;
    model->set_Label("kept"_s);
    Ref<System::Object> result = JsonHelper::FromJsonLike(model, R"({"i":{"v":4},"Label":"new"})"_s);
    EXPECT_TRUE(result.object() == model.object());
    EXPECT_EQ(model->i, 4);
    EXPECT_EQ(model->get_Label()->ToUTF8(), "new");
    EXPECT_EQ(model->plain, 9);
}

TEST_F(JsonFrontEnd, PopulateSetsFieldsAndPropertiesAndSkipsUnknownNamesSilently)
{
    auto model = ValueModel::New();
    model->plain = 1;
    auto members = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>::New();
    members->set_Item("nothing"_s, "5"_s);
    members->set_Item("hidden"_s, "6"_s);
    {
        LogRecorder log;
        JsonHelper::Populate(model, members);
        EXPECT_TRUE(log.lines.empty());
    }
    EXPECT_EQ(model->plain, 1);
    EXPECT_EQ(model->hidden, 0);
    auto untouched = ValueModel::New();
    untouched->plain = 1;
    EXPECT_EQ(Json(model), Json(untouched));

    members->set_Item("plain"_s, "12"_s);
    members->set_Item("Label"_s, "\"set\""_s);
    members->set_Item("v2"_s, R"({"x":3,"y":4})"_s);
    members->set_Item("Twice"_s, "1"_s);
    LogRecorder log;
    JsonHelper::Populate(model, members);
    EXPECT_EQ(model->plain, 12);
    EXPECT_EQ(model->get_Label()->ToUTF8(), "set");
    EXPECT_EQ(model->v2.value.y, 4.0f);
    EXPECT_EQ(log.Count(kLogTypeError, JsonHelper::PopulateWrongMember()->ToUTF8()), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(JsonFrontEnd, ToJsonByMembersWritesValuesByTheirRunTimeTypes)
{
    auto model = ValueModel::New();
    model->loose = scriptrt::Box(Game::IntValue(3));
    model->i = 2;
    model->set_Label("L"_s);
    const std::string text = JsonHelper::ToJsonByMembers(model)->ToUTF8();
    EXPECT_NE(text.find(R"("loose":{"v":3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("i":{"v":2})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Label":"L")"), std::string::npos) << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("Twice"), std::string::npos) << text;
}

TEST_F(JsonFrontEnd, ArraysGoThroughTheWrapperAndBack)
{
    auto entries = scriptrt::Array<Ref<Entry>>::New(2);
    for (int32_t k = 0; k < 2; ++k)
    {
        (*entries)[k] = Entry::New();
        (*entries)[k]->id = String::Format("e{0}"_s, k);
        (*entries)[k]->score = 10 * k + 1;
    }
    Ref<String> text = JsonHelper::ArrayToJson(entries);
    EXPECT_EQ(text->ToUTF8(), R"({"items":[{"id":"e0","score":1},{"id":"e1","score":11}]})");
    auto back = JsonHelper::ArrayFromJson<Ref<Entry>>(text);
    ASSERT_EQ(back->get_Length(), 2);
    for (int32_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ((*back)[k]->id->ToUTF8(), (*entries)[k]->id->ToUTF8());
        EXPECT_EQ((*back)[k]->score, (*entries)[k]->score);
    }
    auto numbers = scriptrt::Array<int32_t>::New(3);
    (*numbers)[2] = -7;
    EXPECT_EQ((*JsonHelper::ArrayFromJson<int32_t>(JsonHelper::ArrayToJson(numbers)))[2], -7);

    EXPECT_EQ(RaisedClass([] { JsonHelper::ArrayFromJson<int32_t>(""_s); }), "System.NullReferenceException");
}

TEST_F(JsonFrontEnd, CopyMembersCopiesBetweenObjectsOfOneTypeOnly)
{
    auto source = ValueModel::New();
    source->plain = 5;
    source->i = 6;
    source->hidden = 7;
    source->set_Label("src"_s);
    auto target = ValueModel::New();
    JsonHelper::CopyMembers(target, source);
    EXPECT_EQ(target->plain, 5);
    EXPECT_EQ(target->i, 6);
    EXPECT_EQ(target->hidden, 0) << "the mapper does not see ignored fields";
    EXPECT_EQ(target->get_Label()->ToUTF8(), "src");

    auto other = OtherModel::New();
    other->plain = 99;
    LogRecorder log;
    JsonHelper::CopyMembers<System::Object>(other, source);
    EXPECT_EQ(other->plain, 99);
    EXPECT_EQ(log.Count(kLogTypeError, JsonHelper::CopyTypeMismatch()->ToUTF8()), 1u);
    EXPECT_EQ(RaisedClass([&] { JsonHelper::CopyMembers<ValueModel>(target, nullptr); }),
              "System.NullReferenceException");
}

TEST_F(JsonFrontEnd, ReadMemberAndTheByteForms)
{
    auto model = ValueModel::New();
    model->set_Label("x"_s);
    EXPECT_EQ(JsonHelper::ReadMember<String>("Label"_s, model)->ToUTF8(), "x");
    EXPECT_TRUE(JsonHelper::ReadMember<String>("label"_s, ValueModel::New()) == nullptr);
    EXPECT_EQ(RaisedClass([&] { JsonHelper::ReadMember<String>("plain"_s, model); }), "System.InvalidCastException");

    auto bytes = JsonHelper::ToJsonBytes(scriptrt::Box(Game::TextValue("\xc3\xa9"_s)));
    EXPECT_EQ(bytes->get_Length(), 10); // {"v":"é"} with é in two bytes
    EXPECT_EQ(JsonHelper::BytesToText(bytes)->ToUTF8(), "{\"v\":\"\xc3\xa9\"}");
    EXPECT_EQ(JsonHelper::BytesToText(JsonHelper::TextToBytes("a\xe2\x82\xac"_s))->ToUTF8(), "a\xe2\x82\xac");
}

TEST_F(JsonFrontEnd, ACaptainRoundTripsWithItsCostAsAGameValueObject)
{
    auto captain = Game::ShipExtraData::New();
    captain->name = "Hale"_s;
    captain->cost = 70;
    captain->available = true;
    captain->nation = Game::Faction(2);
    captain->items = System::Collections::Generic::List<int32_t>::New();
    captain->items->Add(3);
    captain->items->Add(1);
    Ref<String> text = JsonHelper::ToJson(captain);
    EXPECT_NE(text->ToUTF8().find(R"("cost":{"v":70})"), std::string::npos) << text->ToUTF8();

    auto back = JsonHelper::FromJson<Game::ShipExtraData>(text);
    EXPECT_EQ(back->name->ToUTF8(), "Hale");
    EXPECT_EQ(back->cost, 70);
    EXPECT_TRUE(back->available);
    EXPECT_EQ(back->nation, Game::Faction(2));
    ASSERT_EQ(back->items->get_Count(), 2);
    EXPECT_EQ(back->items->get_Item(0), 3);
    EXPECT_EQ(JsonHelper::ToJson(back)->ToUTF8(), text->ToUTF8());

    // A text without the cost leaves the constructor's default.
    EXPECT_EQ(JsonHelper::FromJson<Game::ShipExtraData>(R"({"name":"New"})"_s)->cost, 50);
}
} // namespace
} // namespace JsonHelperTest
