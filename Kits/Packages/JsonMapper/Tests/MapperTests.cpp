#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "Kits/Packages/JsonMapper/JsonMapper.h"
#include "Kits/Packages/JsonMapper/Tests/MapperFixtures.h"
#include "scriptrt/Box.h"

namespace JsonTests
{
namespace
{
using JsonMapping::JsonMapper;
using JsonMapping::JsonReader;
using JsonMapping::JsonToken;
using JsonMapping::JsonWriter;

class Mapper : public testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
            JsonMapper::RegisterConverter(MoneyConverter::New());
        registered = true;
    }

    static Ref<Crew> MakeCrew(const char* name, int32_t age)
    {
        auto c = Crew::New();
        c->name = String::FromUTF8(name);
        c->age = age;
        return c;
    }

    static Ref<Record> MakeRecord()
    {
        auto r = Record::New();
        r->count = -12;
        r->big = 5000000000LL;
        r->small = 200;
        r->ratio = 0.1;
        r->scale = 1.25f;
        r->flag = true;
        r->letter = u'Q';
        r->title = String::FromUTF8("Line \"one\"\n\ttwo \xc3\xa9");
        r->rank = Rank::Admiral;
        r->stamp = System::DateTime::Of(2026, 12, 16, 20, 42, 10, 123, System::DateTimeKind::Utc).AddTicks(4567);
        r->maybe = System::Nullable<int32_t>(9);
        r->spot = {1.5f, -2.0f};
        r->price = {1999};
        r->captain = MakeCrew("Ann", 41);
        r->crew = List<Ref<Crew>>::New();
        r->crew->Add(MakeCrew("Bo", 22));
        r->crew->Add(nullptr);
        r->crew->Add(MakeCrew("Cy", 30));
        r->weights = List<float>::New();
        r->weights->Add(0.1f);
        r->weights->Add(3.0f);
        r->scores = scriptrt::Array<int32_t>::New(3);
        (*r->scores)[0] = 1;
        (*r->scores)[1] = -2;
        (*r->scores)[2] = 2147483647;
        r->tags = scriptrt::Array<Ref<String>>::New(2);
        (*r->tags)[0] = "a"_s;
        r->tallies = Dictionary<Ref<String>, int32_t>::New();
        r->tallies->set_Item("wins"_s, 3);
        r->tallies->set_Item("losses"_s, 0);
        r->posts = Dictionary<Ref<String>, Ref<Crew>>::New();
        r->posts->set_Item("helm"_s, MakeCrew("Di", 28));
        r->secret = 77;
        r->set_Level(4);
        return r;
    }
};

TEST_F(Mapper, ARecordOfEveryKindRoundTrips)
{
    Ref<Record> original = MakeRecord();
    Ref<String> text = JsonMapper::ToJson(original);
    Ref<Record> copy = JsonMapper::ToObject<Record>(text);

    EXPECT_EQ(copy->count, -12);
    EXPECT_EQ(copy->big, 5000000000LL);
    EXPECT_EQ(copy->small, 200);
    EXPECT_EQ(copy->ratio, 0.1);
    EXPECT_EQ(copy->scale, 1.25f);
    EXPECT_TRUE(copy->flag);
    EXPECT_EQ(copy->letter, u'Q');
    EXPECT_EQ(copy->title->ToUTF8(), original->title->ToUTF8());
    EXPECT_EQ(copy->rank, Rank::Admiral);
    EXPECT_EQ(copy->stamp.get_Ticks(), original->stamp.get_Ticks());
    EXPECT_EQ(copy->stamp.get_Kind(), System::DateTimeKind::Utc);
    EXPECT_TRUE(copy->maybe.get_HasValue());
    EXPECT_EQ(copy->maybe.get_Value(), 9);
    EXPECT_EQ(copy->spot.x, 1.5f);
    EXPECT_EQ(copy->spot.y, -2.0f);
    EXPECT_EQ(copy->price.cents, 1999);
    EXPECT_EQ(copy->captain->name->ToUTF8(), "Ann");
    EXPECT_EQ(copy->captain->age, 41);
    ASSERT_EQ(copy->crew->get_Count(), 3);
    EXPECT_EQ(copy->crew->get_Item(0)->name->ToUTF8(), "Bo");
    EXPECT_TRUE(copy->crew->get_Item(1) == nullptr);
    EXPECT_EQ(copy->crew->get_Item(2)->age, 30);
    ASSERT_EQ(copy->weights->get_Count(), 2);
    EXPECT_EQ(copy->weights->get_Item(0), 0.1f);
    ASSERT_EQ(copy->scores->get_Length(), 3);
    EXPECT_EQ((*copy->scores)[2], 2147483647);
    EXPECT_EQ((*copy->tags)[0]->ToUTF8(), "a");
    EXPECT_TRUE((*copy->tags)[1] == nullptr);
    EXPECT_EQ(copy->tallies->get_Count(), 2);
    EXPECT_EQ(copy->tallies->get_Item("wins"_s), 3);
    EXPECT_EQ(copy->posts->get_Item("helm"_s)->name->ToUTF8(), "Di");
    EXPECT_EQ(copy->secret, 0) << "an ignored field is neither written nor read";
    EXPECT_EQ(copy->get_Level(), 400) << "the property is read through its getter and set through its setter";
    copy->crew->Add(MakeCrew("Ed", 1)); // the list is a working list, not just its items
    EXPECT_EQ(copy->crew->get_Count(), 4);
}

TEST_F(Mapper, TheTextTellsNumberKindsApartAndUsesTheConverter)
{
    auto r = Record::New();
    r->ratio = 2.0;
    r->scale = 0.1f;
    r->big = 7;
    r->price = {5};
    r->rank = Rank::Officer;
    const std::string text = JsonMapper::ToJson(r)->ToUTF8();
    EXPECT_NE(text.find("\"ratio\":2.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"scale\":0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"big\":7,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"price\":{\"cents\":5}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"rank\":1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"maybe\":null,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"stamp\":\"0001-01-01T00:00:00.0000000\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Level\":0,\"Shown\":\"shown\"}"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"level\""), std::string::npos) << "private fields are not members: " << text;
}

TEST_F(Mapper, TheReaderTellsIntLongAndDoubleApart)
{
    struct Case
    {
        const char16_t* text;
        JsonToken token;
        const char* value;
    };
    const Case cases[] = {
        {u"5", JsonToken::Int, "5"},
        {u"-2147483648", JsonToken::Int, "-2147483648"},
        {u"2147483648", JsonToken::Long, "2147483648"},
        {u"-5000000000", JsonToken::Long, "-5000000000"},
        {u"2.0", JsonToken::Double, "2"},
        {u"1e3", JsonToken::Double, "1000"},
        {u"0e308", JsonToken::Double, "0"},
        {u"1e-400", JsonToken::Double, "0"},
        {u"-0", JsonToken::Int, "0"},
        {u"0.30000000000000004", JsonToken::Double, "0.3"},
        {u"18446744073709551615", JsonToken::Double, "1.84467440737096E+19"},
        {u"true", JsonToken::Boolean, "True"},
        {u"\"a\\u00e9\\n\"", JsonToken::String, "a\xc3\xa9\n"},
        {u"null", JsonToken::Null, ""},
    };
    for (const Case& c : cases)
    {
        auto reader = JsonReader::New(String::FromUTF16(c.text));
        ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->get_Token(), c.token) << scriptrt::StringToUTF8(String::FromUTF16(c.text).get());
        Ref<System::Object> value = reader->get_Value();
        EXPECT_EQ(value == nullptr ? "" : value->ToString()->ToUTF8(), c.value);
        EXPECT_TRUE(reader->get_EndOfInput());
    }
}

TEST_F(Mapper, BadTextsAndWrongKindsRaiseTheMappersException)
{
    struct Case
    {
        std::string json;
        const char* expected;
    };
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    std::string deepObjects;
    for (int i = 0; i < 10000; ++i)
        deepObjects += "{\"captain\":";
    const Case cases[] = {
        {"{\"count\":5", "JsonMapping.JsonException"},
        {"", "JsonMapping.JsonException"},
        {"{\"count\":5} {}", "JsonMapping.JsonException"},
        {"{\"count\":2.5}", "Cannot read a number with a fraction as System.Int32 at character 9"},
        {"{\"count\":5000000000}", "The number does not fit in System.Int32"},
        {"{\"small\":-1}", "The number does not fit in System.Byte"},
        {"{\"count\":null}", "Cannot read null as System.Int32"},
        {"{\"flag\":\"yes\"}", "Cannot read a string as System.Boolean"},
        {"{\"title\":5}", "Cannot read a whole number as System.String"},
        {"{\"scale\":1e300}", "The number does not fit in System.Single"},
        {"{\"ratio\":1e999}", "Number too big"},
        {"{\"rank\":\"Captain\"}", "Captain is not a name of JsonTests.Rank"},
        {"{\"stamp\":\"soon\"}", "Not a date and time in ISO 8601 form"},
        {"{\"letter\":\"ab\"}", "Cannot read a string as System.Char"},
        {"{\"scores\":{}}", "Cannot read an object as System.Int32[]"},
        {"{\"crew\":[1]}", "Cannot read a whole number as JsonTests.Crew"},
        {"[1,2]", "Cannot read an array as JsonTests.Record"},
        {"{\"price\":5}", "Read past the end of the input"},
        {deep, "Nesting deeper than 128 levels"},
        {deepObjects, "JsonMapping.JsonException"},
    };
    for (const Case& c : cases)
    {
        const std::string raised = Raised([&] { JsonMapper::ToObject<Record>(String::FromUTF8(c.json)); });
        EXPECT_NE(raised.find("JsonMapping.JsonException"), std::string::npos)
            << c.json.substr(0, 40) << ": " << raised;
        EXPECT_NE(raised.find(c.expected), std::string::npos) << c.json.substr(0, 40) << ": " << raised;
    }
}

TEST_F(Mapper, SkipToObjectEndFailsAtTheEndOfTheInputInsteadOfSpinning)
{
    auto reader = JsonReader::New("{\"x\":1,\"y\":2,\"z\":3}"_s);
    reader->Read();
    reader->Read();
    JsonMapping::JsonConverterBase::SkipToObjectEnd(reader);
    EXPECT_EQ(reader->get_Token(), JsonToken::ObjectEnd);
    EXPECT_TRUE(reader->get_EndOfInput());

    auto scalar = JsonReader::New("5"_s);
    scalar->Read();
    EXPECT_NE(Raised([&] { JsonMapping::JsonConverterBase::SkipToObjectEnd(scalar); }).find("Read past the end"),
              std::string::npos);
    EXPECT_NE(Raised([] { JsonReader::New("{\"v\":5"_s); }).find("JsonMapping.JsonException"), std::string::npos);

    // Nested objects and arrays among the skipped members are skipped whole.
    auto nested =
        JsonReader::New("{\"outer\":{\"x\":1,\"more\":{\"a\":{\"b\":[1,{\"c\":2}]}},\"list\":[[],{}]},\"next\":3}"_s);
    for (int i = 0; i < 5; ++i) // to the value of "x"
        nested->Read();
    JsonMapping::JsonConverterBase::SkipToObjectEnd(nested);
    EXPECT_EQ(nested->get_Token(), JsonToken::ObjectEnd);
    nested->Read();
    EXPECT_EQ(nested->get_Token(), JsonToken::PropertyName);
    EXPECT_EQ(nested->StringValue()->ToUTF8(), "next");
}

TEST_F(Mapper, TheWriterRefusesTokensOutOfPlace)
{
    using Step = void (*)(Ref<JsonWriter>);
    const Step cases[] = {
        [](Ref<JsonWriter> w) { w->WritePropertyName("a"_s); },
        [](Ref<JsonWriter> w) {
            w->WriteObjectStart();
            w->Write(1);
        },
        [](Ref<JsonWriter> w) {
            w->WriteArrayStart();
            w->WriteObjectEnd();
        },
        [](Ref<JsonWriter> w) {
            w->Write(1);
            w->Write(2);
        },
        [](Ref<JsonWriter> w) { w->Write(std::nan("")); },
        [](Ref<JsonWriter> w) {
            for (int i = 0; i < 200; ++i)
                w->WriteArrayStart();
        },
    };
    for (Step step : cases)
        EXPECT_NE(Raised([&] { step(JsonWriter::New()); }).find("JsonMapping.JsonException"), std::string::npos);

    auto w = JsonWriter::New();
    w->WriteArrayStart();
    w->Write(int64_t(-3));
    w->Write(1e21);
    w->Write(Ref<String>());
    w->WriteObjectStart();
    w->WritePropertyName("k"_s);
    w->Write(false);
    w->WriteObjectEnd();
    w->WriteArrayEnd();
    EXPECT_EQ(w->ToString()->ToUTF8(), "[-3,1e+21,null,{\"k\":false}]");
}

TEST_F(Mapper, StringsSurviveARoundTripAndLoneSurrogatesBecomeReplacementCharacters)
{
    const char16_t units[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0, u'"', u'\\', 0x1F, 0xDBFF};
    const char16_t read[] = {u'a', 0xFFFD, u'b', 0xFFFD, 0xD83D, 0xDE00, 0, u'"', u'\\', 0x1F, 0xFFFD};
    auto writer = JsonWriter::New();
    writer->Write(String::FromUTF16(units, int32_t(std::size(units))));
    Ref<String> text = writer->ToString();
    EXPECT_EQ(text->ToUTF8(), "\"a\xef\xbf\xbd"
                              "b\xef\xbf\xbd\xf0\x9f\x98\x80\\u0000\\\"\\\\\\u001f\xef\xbf\xbd\"");
    auto reader = JsonReader::New(text);
    reader->Read();
    EXPECT_TRUE(reader->StringValue()->View() == std::u16string_view(read, std::size(read))) << text->ToUTF8();
}

TEST_F(Mapper, AReferenceCycleFailsInsteadOfOverflowingTheStack)
{
    auto node = Node::New();
    node->next = node;
    EXPECT_NE(Raised([&] { JsonMapper::ToJson(node); }).find("Nesting deeper than 128 levels"), std::string::npos);
}

TEST_F(Mapper, PopulateSetsTheNamedMembersOfAnExistingObjectAndSkipsUnknownOnes)
{
    Ref<Record> r = MakeRecord();
    Ref<Crew> captain = r->captain;
    JsonMapper::Populate(r, R"({"count":3,"unknown":{"deep":[1,{"x":2}]},"captain":{"age":50},"Shown":"x"})"_s);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->big, 5000000000LL) << "members the text does not name keep their values";
    EXPECT_FALSE(r->captain == captain) << "nested values are created anew";
    EXPECT_EQ(r->captain->age, 50);
    EXPECT_TRUE(r->captain->name == nullptr);
}

TEST_F(Mapper, MembersAreWrittenByTheirRunTimeTypesAndUntypedValuesReadBackAsBoxesAndCollections)
{
    auto r = Record::New();
    auto derived = Derived::New();
    derived->name = "Fay"_s;
    derived->pay = 1.5;
    r->captain = derived;
    auto list = List<Ref<System::Object>>::New();
    list->Add(scriptrt::Box(int32_t(1)));
    list->Add("two"_s);
    list->Add(scriptrt::Box(3.0));
    list->Add(scriptrt::Box(int64_t(1) << 40));
    r->anything = list;
    const std::string text = JsonMapper::ToJson(r)->ToUTF8();
    EXPECT_NE(text.find("\"captain\":{\"name\":\"Fay\",\"age\":0,\"pay\":1.5}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"anything\":[1,\"two\",3.0,1099511627776]"), std::string::npos) << text;

    Ref<Record> back = JsonMapper::ToObject<Record>(R"({"anything":{"a":[1,2.5,true,null],"b":"x"}})"_s);
    auto map = scriptrt::Cast<Dictionary<Ref<String>, Ref<System::Object>>>(back->anything);
    ASSERT_TRUE(map != nullptr);
    auto items = scriptrt::Cast<List<Ref<System::Object>>>(map->get_Item("a"_s));
    ASSERT_EQ(items->get_Count(), 4);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(items->get_Item(0)), 1);
    EXPECT_EQ(scriptrt::Unbox<double>(items->get_Item(1)), 2.5);
    EXPECT_TRUE(scriptrt::Unbox<bool>(items->get_Item(2)));
    EXPECT_TRUE(items->get_Item(3) == nullptr);
    EXPECT_EQ(scriptrt::Cast<String>(map->get_Item("b"_s))->ToUTF8(), "x");
}

TEST_F(Mapper, DatesKeepTheirTicksAndKind)
{
    const System::DateTime dates[] = {
        System::DateTime::Of(2001, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc),
        System::DateTime::Of(1999, 12, 31, 23, 59, 59, 999).AddTicks(9999),
        System::DateTime::Of(2026, 6, 1, 12, 0, 0, 0, System::DateTimeKind::Local),
    };
    for (const System::DateTime& date : dates)
    {
        Ref<System::Object> back =
            JsonMapper::ToObject(JsonMapper::ToJson(scriptrt::Box(date)), scriptrt::typeof<System::DateTime>());
        System::DateTime d = scriptrt::Unbox<System::DateTime>(back);
        EXPECT_EQ(d.get_Ticks(), date.get_Ticks()) << JsonMapper::ToJson(scriptrt::Box(date))->ToUTF8();
        EXPECT_EQ(d.get_Kind(), date.get_Kind());
    }
}

TEST_F(Mapper, TheMemberListHoldsPublicFieldsAndReadablePropertiesInOrder)
{
    auto members = JsonMapper::GetMembers(scriptrt::typeof<Derived>());
    std::string names;
    for (const auto& m : *members)
        names += m->get_Name()->ToUTF8() + " ";
    EXPECT_EQ(names, "name age pay ");
    auto recordMembers = JsonMapper::GetMembers(scriptrt::typeof<Record>());
    EXPECT_EQ((*recordMembers)[recordMembers->get_Length() - 1]->get_Name()->ToUTF8(), "Shown");
}
} // namespace
} // namespace JsonTests
