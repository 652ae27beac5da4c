// JsonUtility through the script API: the document format, round trips of every field kind,
// the field rules, callbacks, containers, errors and hostile input.
//
// Sections: helpers and a manifest with a field of every kind; the document; round trips;
// conversions of what the text holds; errors; engine classes that own a native record; the JSON
// lists in script class caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/JsonScriptCommands.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Tests/JsonTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "ScriptAPI/JsonUtility.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"

namespace
{
namespace QE = QuellinEngine;
using JsonTest::List;
using JsonTest::Manifest;
using scriptrt::Array;
using scriptrt::Ref;

const char kExampleCompact[] = "{\"count\":3,\"speed\":0.5,\"title\":\"a\\\"b\",\"ids\":[1,2],\"on\":true,\"inner\":{"
                               "\"ratio\":0.10000000149011612}}";

const char kExamplePretty[] = "{\n"
                              "    \"count\": 3,\n"
                              "    \"speed\": 0.5,\n"
                              "    \"title\": \"a\\\"b\",\n"
                              "    \"ids\": [\n"
                              "        1,\n"
                              "        2\n"
                              "    ],\n"
                              "    \"on\": true,\n"
                              "    \"inner\": {\n"
                              "        \"ratio\": 0.10000000149011612\n"
                              "    }\n"
                              "}";

std::string Utf8(Ref<System::String> text)
{
    return text ? text->ToUTF8() : std::string("<null>");
}

std::string ToJson(Ref<System::Object> object, bool pretty = false)
{
    return Utf8(QE::JsonUtility::ToJson(object, pretty));
}

Ref<System::String> Text(const std::string& utf8)
{
    return Ref<System::String>(reinterpret_cast<System::String*>(ScriptingStringNewLength(utf8.data(), utf8.size())));
}

template<class T>
Ref<T> FromJson(const std::string& text)
{
    return QE::JsonUtility::FromJson<T>(Text(text));
}

// "Class: message" of the exception `f` raises, "" when none.
std::string Raised(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return std::string(scriptrt::ClassGetFullName(e->GetClassInfo())) + ": " +
               (e->_message ? e->_message->ToUTF8() : std::string());
    }
    return "";
}

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

template<class T>
Ref<T> Wrapper(Object* native)
{
    return Ref<T>(reinterpret_cast<T*>(GetOrCreateScriptingWrapper(native)));
}

template<class T>
T* NativeOf(System::Object* managed)
{
    void* record;
    std::memcpy(&record, reinterpret_cast<char*>(managed) + 16, sizeof(record));
    return static_cast<T*>(record);
}

int RawByte(const bool& value)
{
    unsigned char byte;
    std::memcpy(&byte, &value, 1);
    return byte;
}

template<class T>
Ref<Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<Array<T>> array = Array<T>::New(static_cast<int64_t>(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

// The names of the root object's members, in order (a flat scan of a compact document).
std::vector<std::string> RootMemberNames(const std::string& text)
{
    std::vector<std::string> names;
    int depth = 0;
    bool inString = false;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                current += text[++i];
            else if (c == '"')
            {
                inString = false;
                if (depth == 1 && i + 1 < text.size() && text[i + 1] == ':')
                    names.push_back(current);
            }
            else
                current += c;
            continue;
        }
        if (c == '"')
        {
            inString = true;
            current.clear();
        }
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
    }
    return names;
}

// A manifest with every field away from its default.
Ref<Manifest> FilledManifest(Object* target)
{
    Ref<Manifest> m = Manifest::New();
    m->number = -123456;
    m->weight = 0.1f;
    m->distance = 1e-7;
    m->serial = -9007199254740993LL;
    m->mask = 18446744073709551615ULL;
    m->trim = -100;
    m->level = 250;
    m->heading = -32000;
    m->port = 65000;
    m->crewCount = 4000000000u;
    m->armed = true;
    m->code = u'\u00e9';
    m->name = Text("Kestrel \"II\" \xE2\x9A\x93 tab\tend");
    m->ids = ArrayOf<int32_t>({3, -1, 2147483647});
    m->scores = List<int32_t>::New();
    m->scores->Add(10);
    m->scores->Add(20);
    m->inner = JsonTest::Inner::New();
    m->inner->ratio = 2.5f;
    m->rank = JsonTest::Rank::Admiral;
    m->flag = JsonTest::Flag::Up;
    m->position = {1.0f, -2.5f, 3.25f};
    m->heading2 = {0.5f, 0.25f};
    m->tint = {1, 2, 3, 4};
    m->area = {1, 2, 30, 40};
    m->rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    for (int i = 0; i < 16; ++i)
        (&m->transform.m00)[i] = static_cast<float>(i) * 0.5f;
    m->bounds = {{1, 2, 3}, {4, 5, 6}};
    m->color = {0.25f, 0.5f, 0.75f, 1.0f};
    m->badge = {255, 128, 0, 7};
    m->layers.m_Mask = 0x20;
    m->curve = QE::AnimationCurve::New();
    m->curve->AddKey(0.0f, 1.0f);
    m->curve->AddKey(2.0f, 3.0f);
    m->gradient = QE::Gradient::New();
    const GradientColorKey keys[3] = {
        {ColorRGBAf(1, 0.5f, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 0.5f}, {ColorRGBAf(0, 1, 0, 1), 1.0f}};
    NativeOf<Gradient>(m->gradient.get())->SetColorKeys(keys, 3);
    NativeOf<Gradient>(m->gradient.get())->SetMode(Gradient::kModeFixed);
    m->padding = QE::RectOffset::New(1, 2, 3, -4);
    m->target = Wrapper<QE::Component>(target);
    m->berth.pier = 9;
    m->berth.position.row = 3;
    m->berth.position.offset = {7.5f, -1.0f};
    m->tags = Array<Ref<System::String>>::New(3);
    (*m->tags)[0] = Text("fore");
    (*m->tags)[2] = Text("aft");
    m->notes = List<Ref<System::String>>::New();
    m->notes->Add(Text("logged"));
    m->waypoints = ArrayOf<QE::Vector3>({{1, 2, 3}, {4, 5, 6}});
    m->switches = ArrayOf<bool>({true, false, true});
    m->ranks = ArrayOf<JsonTest::Rank>({JsonTest::Rank::Captain, JsonTest::Rank::Ensign});
    m->inners = Array<Ref<JsonTest::Inner>>::New(2);
    (*m->inners)[0] = JsonTest::Inner::New();
    (*m->inners)[0]->ratio = 8.0f;
    (*m->inners)[1] = JsonTest::Inner::New();
    m->innerList = List<Ref<JsonTest::Inner>>::New();
    m->innerList->Add(JsonTest::Inner::New());
    m->berths = Array<JsonTest::Berth>::New(2);
    (*m->berths)[1].pier = 12;
    (*m->berths)[1].position.offset = {0.5f, 0.5f};
    m->targets = Array<Ref<QE::Component>>::New(2);
    (*m->targets)[1] = Wrapper<QE::Component>(target);
    m->curves = Array<Ref<QE::AnimationCurve>>::New(1);
    (*m->curves)[0] = QE::AnimationCurve::Linear(0, 0, 1, 5);
    m->SetHidden(77);
    m->SetKept(88);
    m->wide = JsonTest::Wide::Broad;
    return m;
}
} // namespace

// ---- The document --------------------------------------------------------------------------------

TEST(JsonUtility, DocumentedExample_StoredBytesCompactAndPretty)
{
    Ref<JsonTest::Example> example = JsonTest::Example::New();
    EXPECT_EQ(ToJson(example, false), kExampleCompact);
    EXPECT_EQ(ToJson(example, true), kExamplePretty);
    // The native entry point writes the same bytes.
    EngineString text;
    JsonUtility::ToJson(reinterpret_cast<ScriptingObjectPtr>(example.get()), text, false, 0);
    EXPECT_EQ(std::string(text.c_str()), kExampleCompact);
}

TEST(JsonUtility, NullAndFieldlessObjects)
{
    EXPECT_EQ(ToJson(nullptr, false), "");
    EXPECT_EQ(ToJson(nullptr, true), "");
    // A fieldless class gives {} in both forms.
    Ref<JsonTest::Blank> plain = JsonTest::Blank::New();
    EXPECT_EQ(ToJson(plain, false), "{}");
    EXPECT_EQ(ToJson(plain, true), "{}");
    // The native entry point leaves the output alone for null.
    EngineString text = "kept";
    JsonUtility::ToJson(nullptr, text, false, 0);
    EXPECT_EQ(std::string(text.c_str()), "kept");
}

TEST(JsonUtility, MembersInDeclarationOrder_PrivateFieldsOnlyWhenMarked)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    LogRecorder log;
    const std::string text = ToJson(FilledManifest(gadget));
    const std::vector<std::string> expected = {
        "number",    "weight",   "distance", "serial",    "mask",     "trim",      "level",  "heading", "port",
        "crewCount", "armed",    "code",     "name",      "ids",      "scores",    "inner",  "rank",    "flag",
        "position",  "heading2", "tint",     "area",      "rotation", "transform", "bounds", "color",   "badge",
        "layers",    "curve",    "gradient", "padding",   "target",   "berth",     "tags",   "notes",   "waypoints",
        "switches",  "ranks",    "inners",   "innerList", "berths",   "targets",   "curves", "kept"};
    EXPECT_EQ(RootMemberNames(text), expected) << text;
    // The 64-bit enumeration is refused while the list is built, once.
    EXPECT_EQ(log.Count("Unsupported enum type"), 1u);
    Object::Destroy(gadget);
}

TEST(JsonUtility, BaseClassFieldsFirstAndCallbacksInOrder)
{
    JsonTest::CallbackLog().clear();
    Ref<JsonTest::Vessel> vessel = JsonTest::Vessel::New();
    EXPECT_EQ(ToJson(vessel), "{\"plates\":4,\"callsign\":\"KESTREL\",\"spare\":{\"plates\":4}}");
    // Writing: the outer object's OnBeforeSerialize before the nested one's.
    EXPECT_EQ(JsonTest::CallbackLog(),
              (std::vector<std::string>{"Vessel.OnBeforeSerialize", "Hull.OnBeforeSerialize"}));
    // The null nested field was given its new instance while writing.
    EXPECT_TRUE(vessel->spare);

    JsonTest::CallbackLog().clear();
    Ref<JsonTest::Vessel> read =
        FromJson<JsonTest::Vessel>("{\"plates\":9,\"callsign\":\"OSPREY\",\"spare\":{\"plates\":2}}");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->plates, 9);
    EXPECT_EQ(Utf8(read->callsign), "OSPREY");
    ASSERT_TRUE(read->spare);
    EXPECT_EQ(read->spare->plates, 2);
    // Reading: the nested object's OnAfterDeserialize before the outer one's, each once.
    EXPECT_EQ(JsonTest::CallbackLog(),
              (std::vector<std::string>{"Hull.OnAfterDeserialize", "Vessel.OnAfterDeserialize"}));
}

// ---- Round trips -----------------------------------------------------------------------------------

TEST(JsonUtility, RoundTrip_EveryFieldKindComesBackEqual)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    Ref<Manifest> written = FilledManifest(gadget);
    const std::string text = ToJson(written);
    Ref<Manifest> read = FromJson<Manifest>(text);
    ASSERT_TRUE(read) << text;

    EXPECT_EQ(read->number, written->number);
    EXPECT_EQ(read->weight, written->weight);
    EXPECT_EQ(read->distance, written->distance);
    EXPECT_EQ(read->serial, written->serial);
    EXPECT_EQ(read->mask, written->mask);
    EXPECT_EQ(read->trim, written->trim);
    EXPECT_EQ(read->level, written->level);
    EXPECT_EQ(read->heading, written->heading);
    EXPECT_EQ(read->port, written->port);
    EXPECT_EQ(read->crewCount, written->crewCount);
    EXPECT_EQ(read->armed, written->armed);
    EXPECT_EQ(read->code, written->code);
    EXPECT_EQ(Utf8(read->name), Utf8(written->name));
    ASSERT_TRUE(read->ids);
    EXPECT_EQ(std::vector<int32_t>(read->ids->begin(), read->ids->end()), (std::vector<int32_t>{3, -1, 2147483647}));
    ASSERT_TRUE(read->scores);
    ASSERT_EQ(read->scores->get_Count(), 2);
    EXPECT_EQ(read->scores->get_Item(1), 20);
    ASSERT_TRUE(read->inner);
    EXPECT_EQ(read->inner->ratio, 2.5f);
    EXPECT_EQ(read->rank, JsonTest::Rank::Admiral);
    EXPECT_EQ(read->flag, JsonTest::Flag::Up);
    EXPECT_EQ(std::memcmp(&read->position, &written->position, sizeof(QE::Vector3)), 0);
    EXPECT_EQ(std::memcmp(&read->heading2, &written->heading2, sizeof(QE::Vector2)), 0);
    EXPECT_EQ(std::memcmp(&read->tint, &written->tint, sizeof(QE::Vector4)), 0);
    EXPECT_EQ(std::memcmp(&read->area, &written->area, sizeof(QE::Rect)), 0);
    EXPECT_EQ(std::memcmp(&read->rotation, &written->rotation, sizeof(QE::Quaternion)), 0);
    EXPECT_EQ(std::memcmp(&read->transform, &written->transform, sizeof(QE::Matrix4x4)), 0);
    EXPECT_EQ(std::memcmp(&read->bounds, &written->bounds, sizeof(QE::Bounds)), 0);
    EXPECT_EQ(std::memcmp(&read->color, &written->color, sizeof(QE::Color)), 0);
    EXPECT_EQ(std::memcmp(&read->badge, &written->badge, sizeof(QE::Color32)), 0);
    // The layer mask carries the "serializedVersion" 2, so bit 5 does not widen it.
    EXPECT_EQ(read->layers.m_Mask, 0x20);
    ASSERT_TRUE(read->curve);
    EXPECT_NE(read->curve.get(), written->curve.get());
    const AnimationCurve& curve = *NativeOf<AnimationCurve>(read->curve.get());
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_TRUE(curve.GetKey(1) == NativeOf<AnimationCurve>(written->curve.get())->GetKey(1));
    ASSERT_TRUE(read->gradient);
    EXPECT_TRUE(*NativeOf<Gradient>(read->gradient.get()) == *NativeOf<Gradient>(written->gradient.get()));
    ASSERT_TRUE(read->padding);
    EXPECT_TRUE(*NativeOf<RectOffset>(read->padding.get()) == RectOffset(1, 2, 3, -4));
    EXPECT_EQ(read->target.get(), written->target.get());
    EXPECT_EQ(read->berth.pier, 9);
    EXPECT_EQ(read->berth.position.row, 3);
    EXPECT_EQ(read->berth.position.offset.x, 7.5f);
    ASSERT_TRUE(read->tags);
    ASSERT_EQ(read->tags->get_Length(), 3);
    EXPECT_EQ(Utf8((*read->tags)[0]), "fore");
    EXPECT_EQ(Utf8((*read->tags)[1]), ""); // a null element is written as ""
    EXPECT_EQ(Utf8((*read->tags)[2]), "aft");
    ASSERT_TRUE(read->notes);
    ASSERT_EQ(read->notes->get_Count(), 1);
    EXPECT_EQ(Utf8(read->notes->get_Item(0)), "logged");
    ASSERT_TRUE(read->waypoints);
    EXPECT_EQ(std::memcmp(read->waypoints->data(), written->waypoints->data(), 2 * sizeof(QE::Vector3)), 0);
    ASSERT_TRUE(read->switches);
    EXPECT_EQ(std::vector<bool>(read->switches->begin(), read->switches->end()),
              (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(read->ranks);
    EXPECT_EQ((*read->ranks)[0], JsonTest::Rank::Captain);
    ASSERT_TRUE(read->inners);
    ASSERT_EQ(read->inners->get_Length(), 2);
    EXPECT_EQ((*read->inners)[0]->ratio, 8.0f);
    EXPECT_EQ((*read->inners)[1]->ratio, 0.1f);
    ASSERT_TRUE(read->innerList);
    EXPECT_EQ(read->innerList->get_Count(), 1);
    ASSERT_TRUE(read->berths);
    EXPECT_EQ((*read->berths)[1].pier, 12);
    EXPECT_EQ((*read->berths)[1].position.offset.y, 0.5f);
    ASSERT_TRUE(read->targets);
    EXPECT_FALSE((*read->targets)[0]);
    EXPECT_EQ((*read->targets)[1].get(), written->target.get());
    ASSERT_TRUE(read->curves);
    ASSERT_EQ(read->curves->get_Length(), 1);
    EXPECT_EQ(NativeOf<AnimationCurve>((*read->curves)[0].get())->GetKeyCount(), 2);
    EXPECT_EQ(read->GetHidden(), 0);
    EXPECT_EQ(read->GetKept(), 88);
    EXPECT_EQ(read->wide, JsonTest::Wide::Narrow);
    Object::Destroy(gadget);
}

TEST(JsonUtility, FormsOfSingleFields)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    const std::string text = ToJson(FilledManifest(gadget));
    const std::string id = std::to_string(gadget->GetInstanceID());
    const char* const expectedParts[] = {
        "\"armed\":true",
        "\"code\":233",
        "\"mask\":18446744073709551615",
        "\"rank\":-2",
        "\"flag\":200",
        "\"position\":{\"x\":1.0,\"y\":-2.5,\"z\":3.25}",
        "\"badge\":{\"r\":255,\"g\":128,\"b\":0,\"a\":7}",
        "\"layers\":{\"serializedVersion\":\"2\",\"m_Bits\":32}",
        "\"bounds\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":4.0,\"y\":5.0,\"z\":6.0}}",
        "\"padding\":{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":-4}",
        "\"switches\":[true,false,true]",
        "\"ranks\":[5,0]",
        "\"tags\":[\"fore\",\"\",\"aft\"]",
        "\"targets\":[{\"m_FileID\":0,\"m_PathID\":0},{\"m_FileID\":",
        "\"berths\":[{\"pier\":0,\"position\":{\"row\":0,\"offset\":{\"x\":0.0,\"y\":0.0}}},{\"pier\":12,",
        "\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"serializedVersion\":\"2\",\"time\":0.0,",
    };
    for (const char* part : expectedParts)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_NE(text.find("\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0}"), std::string::npos) << text;
    Object::Destroy(gadget);
}

TEST(JsonUtility, NullContainersAndReferences)
{
    // A manifest as its constructor leaves it: every reference null.
    Ref<Manifest> empty = Manifest::New();
    const std::string text = ToJson(empty);
    for (const char* part :
         {"\"name\":\"\"", "\"ids\":[]", "\"scores\":[]", "\"inner\":{\"ratio\":0.10000000149011612}",
          "\"target\":{\"m_FileID\":0,\"m_PathID\":0}", "\"inners\":[]", "\"curves\":[]"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // Writing gave the nested classes and engine-type objects their instances; arrays stay null.
    EXPECT_TRUE(empty->inner);
    EXPECT_TRUE(empty->curve);
    EXPECT_TRUE(empty->padding);
    EXPECT_FALSE(empty->ids);
    EXPECT_FALSE(empty->scores);
    EXPECT_FALSE(empty->target);

    // Reading {}: nested classes and lists get new instances, arrays, strings and references stay null.
    Ref<Manifest> read = FromJson<Manifest>("{}");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->inner);
    EXPECT_EQ(read->inner->ratio, 0.1f);
    ASSERT_TRUE(read->scores);
    EXPECT_EQ(read->scores->get_Count(), 0);
    ASSERT_TRUE(read->innerList);
    EXPECT_EQ(read->innerList->get_Count(), 0);
    EXPECT_FALSE(read->ids);
    EXPECT_FALSE(read->inners);
    EXPECT_FALSE(read->name);
    EXPECT_FALSE(read->curve);
    EXPECT_FALSE(read->target);
}

TEST(JsonUtility, ReadingKeepsWhatTheTextDoesNotName)
{
    Ref<JsonTest::Example> example =
        FromJson<JsonTest::Example>("{\"count\":8,\"unknown\":{\"deep\":[1,2]},\"count\":9}");
    ASSERT_TRUE(example);
    EXPECT_EQ(example->count, 8); // the first of two equal names counts
    EXPECT_EQ(example->speed, 0.5f);
    EXPECT_EQ(Utf8(example->title), "a\"b");
    EXPECT_EQ(example->ids->get_Length(), 2);
    EXPECT_EQ(example->inner->ratio, 0.1f);
    // Names differing only in case are not matched.
    EXPECT_EQ(FromJson<JsonTest::Example>("{\"Count\":1}")->count, 3);
}

TEST(JsonUtility, ArraysKeepTheirObjectWhenTheLengthMatches)
{
    Ref<JsonTest::Example> example = JsonTest::Example::New();
    Ref<Array<int32_t>> before = example->ids;
    struct Case
    {
        const char* text;
        bool sameArray;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"{\"ids\":[7,8]}", true, {7, 8}},
        {"{\"ids\":[1,2.7,\"3\",true]}", false, {1, 2, 3, 0}},
        {"{\"ids\":null}", false, {}},
        {"{}", true, {1, 2}},
    };
    for (const Case& c : cases)
    {
        example->ids = before;
        (*before)[0] = 1;
        (*before)[1] = 2;
        std::vector<char> buffer(c.text, c.text + std::strlen(c.text) + 1);
        EngineString error;
        ASSERT_TRUE(JsonUtility::FromJsonOverwrite(buffer.data(), reinterpret_cast<ScriptingObjectPtr>(example.get()),
                                                   error, 0));
        ASSERT_TRUE(example->ids) << c.text;
        EXPECT_EQ(example->ids.get() == before.get(), c.sameArray) << c.text;
        EXPECT_EQ(std::vector<int32_t>(example->ids->begin(), example->ids->end()), c.values) << c.text;
    }
}

TEST(JsonUtility, ArraysOfNestedClasses)
{
    LogRecorder log;
    Ref<Manifest> m = Manifest::New();
    m->inners = Array<Ref<JsonTest::Inner>>::New(2); // null elements
    const std::string text = ToJson(m);
    EXPECT_NE(text.find("\"inners\":[{\"ratio\":0.10000000149011612},{\"ratio\":0.10000000149011612}]"),
              std::string::npos)
        << text;
    // Writing replaced the null elements by new instances.
    EXPECT_TRUE((*m->inners)[0]);
    EXPECT_TRUE((*m->inners)[1]);

    struct Case
    {
        const char* text;
        int32_t length; // -1: the old array kept
        size_t unexpectedLogs;
    };
    const Case cases[] = {
        {"{\"inners\":null}", 0, 0},
        {"{\"inners\":5}", -1, 1},
        {"{\"inners\":{\"ratio\":1}}", -1, 1},
        {"{\"inners\":[{\"ratio\":4},{},7]}", 3, 0},
    };
    for (const Case& c : cases)
    {
        Ref<Array<Ref<JsonTest::Inner>>> old = m->inners;
        log.lines.clear();
        std::vector<char> buffer(c.text, c.text + std::strlen(c.text) + 1);
        EngineString error;
        ASSERT_TRUE(
            JsonUtility::FromJsonOverwrite(buffer.data(), reinterpret_cast<ScriptingObjectPtr>(m.get()), error, 0));
        EXPECT_EQ(log.Count("Unexpected node type."), c.unexpectedLogs) << c.text;
        if (c.length < 0)
            EXPECT_EQ(m->inners.get(), old.get()) << c.text;
        else
            EXPECT_EQ(m->inners->get_Length(), c.length) << c.text;
    }
    // The last case read each element by name; a non-object element leaves its defaults.
    EXPECT_EQ((*m->inners)[0]->ratio, 4.0f);
    EXPECT_EQ((*m->inners)[1]->ratio, 0.1f);
    EXPECT_EQ((*m->inners)[2]->ratio, 0.1f);
}

TEST(JsonUtility, StructsTravelBoxed)
{
    Ref<System::Object> boxed = QE::JsonUtility::FromJson(
        Text("{\"pier\":4,\"position\":{\"row\":2,\"offset\":{\"y\":1.5}}}"), scriptrt::typeof<JsonTest::Berth>());
    ASSERT_TRUE(boxed);
    ASSERT_EQ(boxed->GetClassInfo(), JsonTest::Berth::Class());
    JsonTest::Berth berth;
    std::memcpy(&berth, reinterpret_cast<char*>(boxed.get()) + 16, sizeof(berth));
    EXPECT_EQ(berth.pier, 4);
    EXPECT_EQ(berth.position.row, 2);
    EXPECT_EQ(berth.position.offset.y, 1.5f);
    EXPECT_EQ(ToJson(boxed), "{\"pier\":4,\"position\":{\"row\":2,\"offset\":{\"x\":0.0,\"y\":1.5}}}");
}

// ---- Conversions of what the text holds ------------------------------------------------------------

TEST(JsonUtility, WrongKindsAndHugeNumbersAreCoerced)
{
    struct Case
    {
        const char* text;
        std::function<void(const Manifest&)> check;
    };
    const Case cases[] = {
        {"{\"number\":\"42\"}", [](const Manifest& m) { EXPECT_EQ(m.number, 42); }},
        {"{\"number\":\"4x\"}", [](const Manifest& m) { EXPECT_EQ(m.number, 4); }},
        {"{\"number\":2.9}", [](const Manifest& m) { EXPECT_EQ(m.number, 2); }},
        {"{\"number\":-2.9}", [](const Manifest& m) { EXPECT_EQ(m.number, 0); }},
        {"{\"number\":true}", [](const Manifest& m) { EXPECT_EQ(m.number, 0); }},
        {"{\"number\":99999999999999999999999999999}", [](const Manifest& m) { EXPECT_EQ(m.number, -1); }},
        {"{\"serial\":99999999999999999999999999999}",
         [](const Manifest& m) { EXPECT_EQ(m.serial, std::numeric_limits<int64_t>::max()); }},
        {"{\"serial\":-1e300}", [](const Manifest& m) { EXPECT_EQ(m.serial, std::numeric_limits<int64_t>::min()); }},
        {"{\"number\":\"99999999999999999999\"}", [](const Manifest& m) { EXPECT_EQ(m.number, -1); }},
        {"{\"crewCount\":\"4294967295\"}", [](const Manifest& m) { EXPECT_EQ(m.crewCount, 4294967295u); }},
        {"{\"weight\":3.5e38}", [](const Manifest& m) { EXPECT_EQ(m.weight, std::numeric_limits<float>::infinity()); }},
        {"{\"weight\":-3.5e38}",
         [](const Manifest& m) { EXPECT_EQ(m.weight, -std::numeric_limits<float>::infinity()); }},
        {"{\"weight\":3.4028235e38}",
         [](const Manifest& m) { EXPECT_EQ(m.weight, std::numeric_limits<float>::max()); }},
        {"{\"weight\":\"2.5e3\"}", [](const Manifest& m) { EXPECT_EQ(m.weight, 2.5f); }},
        {"{\"distance\":1e-400}", [](const Manifest& m) { EXPECT_EQ(m.distance, 0.0); }},
        // A boolean field reads as a byte under the integer-as-boolean rule, then holds 0 or 1.
        {"{\"armed\":\"TRUE\"}", [](const Manifest& m) { EXPECT_EQ(RawByte(m.armed), 0); }},
        {"{\"armed\":7}", [](const Manifest& m) { EXPECT_EQ(RawByte(m.armed), 1); }},
        {"{\"armed\":256}", [](const Manifest& m) { EXPECT_EQ(RawByte(m.armed), 0); }},
        {"{\"switches\":[2,0,true]}",
         [](const Manifest& m) {
             ASSERT_TRUE(m.switches);
             EXPECT_EQ(RawByte((*m.switches)[0]), 1);
             EXPECT_EQ(RawByte((*m.switches)[1]), 0);
             EXPECT_EQ(RawByte((*m.switches)[2]), 1);
         }},
        {"{\"name\":5}", [](const Manifest& m) { EXPECT_EQ(Utf8(m.name), "5"); }},
        {"{\"name\":1.5}", [](const Manifest& m) { EXPECT_EQ(Utf8(m.name), "1.500000"); }},
        {"{\"name\":{}}", [](const Manifest& m) { EXPECT_EQ(Utf8(m.name), ""); }},
        {"{\"name\":\"\\u00e9\\ud83d\\ude00\"}",
         [](const Manifest& m) { EXPECT_EQ(Utf8(m.name), "\xC3\xA9\xF0\x9F\x98\x80"); }},
        {"{\"position\":{\"x\":1}}", [](const Manifest& m) { EXPECT_EQ(m.position.x, 1.0f); }},
        {"{\"inner\":3}", [](const Manifest& m) { EXPECT_EQ(m.inner->ratio, 0.1f); }},
        {"{\"layers\":{\"m_Bits\":33}}",
         [](const Manifest& m) { EXPECT_EQ(static_cast<uint32_t>(m.layers.m_Mask), 0xFFFF0021u); }},
        {"{\"rank\":\"5\"}", [](const Manifest& m) { EXPECT_EQ(m.rank, JsonTest::Rank::Captain); }},
        {"{\"target\":{\"m_FileID\":123456789}}", [](const Manifest& m) { EXPECT_FALSE(m.target); }},
    };
    for (const Case& c : cases)
    {
        Ref<Manifest> m;
        EXPECT_EQ(Raised([&] { m = FromJson<Manifest>(c.text); }), "") << c.text;
        ASSERT_TRUE(m) << c.text;
        SCOPED_TRACE(c.text);
        c.check(*m);
    }
}

TEST(JsonUtility, ObjectReferencesOfAnotherClassReadAsNull)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    const std::string id = std::to_string(gadget->GetInstanceID());
    // A component identifier is accepted by a component field ...
    Ref<Manifest> m = FromJson<Manifest>("{\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0}}");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->target);
    // ... and not by a field of a behaviour class, single or as an element.
    Ref<JsonTest::Signal> signal =
        FromJson<JsonTest::Signal>("{\"beacon\":{\"m_FileID\":" + id + "},\"beacons\":[{\"m_FileID\":" + id + "}]}");
    ASSERT_TRUE(signal);
    EXPECT_FALSE(signal->beacon);
    ASSERT_TRUE(signal->beacons);
    ASSERT_EQ(signal->beacons->get_Length(), 1);
    EXPECT_FALSE((*signal->beacons)[0]);
    // A destroyed object is written as 0.
    Ref<Manifest> holder = Manifest::New();
    holder->target = Wrapper<QE::Component>(gadget);
    Object::Destroy(gadget);
    EXPECT_NE(ToJson(holder).find("\"target\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos);
}

// ---- Errors -----------------------------------------------------------------------------------------

TEST(JsonUtility, FromJsonErrors)
{
    const std::string argument = "System.ArgumentException: ";
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"[1,2]", argument + "JSON must represent an object type."},
        {"42", argument + "JSON must represent an object type."},
        {"\"text\"", argument + "JSON must represent an object type."},
        {"true", argument + "JSON must represent an object type."},
        {"null", argument + "JSON must represent an object type."},
        {"   ", argument + "JSON parse error: The document is empty."},
        {"{} x", argument + "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":}", argument + "JSON parse error: Invalid value."},
        {"{\"a\" 1}", argument + "JSON parse error: Missing a colon after a name of object member."},
        {"{\"a\":1", argument + "JSON parse error: Missing a comma or '}' after an object member."},
        {"{\"a\":[1 2]}", argument + "JSON parse error: Missing a comma or ']' after an array element."},
        {"{\"a\":\"\\x\"}", argument + "JSON parse error: Invalid escape character in string."},
        {"{\"a\":\"open}", argument + "JSON parse error: Missing a closing quotation mark in string."},
        {"{\"a\":\"\\ud800\"}", argument + "JSON parse error: The surrogate pair in string is invalid."},
        {"{\"a\":1.}", argument + "JSON parse error: Miss fraction part in number."},
        {"{\"a\":1e}", argument + "JSON parse error: Miss exponent in number."},
        {"{\"a\":1e400}", argument + "JSON parse error: Number too big to be stored in double."},
        {"{\"a\":-1e309}", argument + "JSON parse error: Number too big to be stored in double."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { FromJson<JsonTest::Example>(c.text); }), c.expected) << c.text;

    // Null and empty texts give null without an exception; a null type raises.
    EXPECT_FALSE(QE::JsonUtility::FromJson(nullptr, scriptrt::typeof<JsonTest::Example>()));
    EXPECT_FALSE(QE::JsonUtility::FromJson(Text(""), scriptrt::typeof<JsonTest::Example>()));
    EXPECT_EQ(Raised([] { QE::JsonUtility::FromJson(Text("{}"), nullptr); }).rfind("System.ArgumentNullException: ", 0),
              0u);
    EXPECT_EQ(Raised([] { QE::JsonUtility::FromJson(Text("{}"), scriptrt::typeof<JsonTest::AbstractCargo>()); }),
              argument + "Cannot deserialize JSON to new instances of type 'AbstractCargo.'");
    EXPECT_EQ(Raised([] { QE::JsonUtility::FromJson(Text("{}"), scriptrt::typeof<JsonTest::Beacon>()); }),
              argument + "Cannot deserialize JSON to new instances of type 'Beacon.'");
    EXPECT_EQ(Raised([] { QE::JsonUtility::FromJson(Text("{}"), scriptrt::typeof<QE::Component>()); }),
              argument + "Cannot deserialize JSON to new instances of type 'Component.'");

    // The native entry point reports through the error text and makes no object.
    char text[] = "[]";
    EngineString error;
    EXPECT_EQ(JsonUtility::FromJsonNew(text, JsonTest::Example::Class(), error, 0), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "JSON must represent an object type.");
    char object[] = "{}";
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite(object, nullptr, error, 0));
}

TEST(JsonUtility, ToJsonRefusesEngineObjectsButNotScripts)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    EXPECT_EQ(Raised([&] { QE::JsonUtility::ToJson(Wrapper<QE::Component>(gadget)); }),
              "System.ArgumentException: JsonUtility.ToJson does not support engine types.");
    Object::Destroy(gadget);
    // Behaviours and scriptable objects write their script fields.
    Ref<System::Object> beacon(reinterpret_cast<System::Object*>(ScriptingObjectNewLogged(JsonTest::Beacon::Class())));
    EXPECT_EQ(ToJson(beacon), "{\"range\":12}");
    Ref<JsonTest::Logbook> logbook(
        reinterpret_cast<JsonTest::Logbook*>(ScriptingObjectNewLogged(JsonTest::Logbook::Class())));
    logbook->captain = Text("Vey");
    EXPECT_EQ(ToJson(logbook), "{\"captain\":\"Vey\"}");
}

TEST(JsonUtility, ThrowingConstructorsAndCallbacksAreLoggedAndTheWorkGoesOn)
{
    LogRecorder log;
    Ref<JsonTest::Grumpy> grumpy = FromJson<JsonTest::Grumpy>("{\"value\":3}");
    ASSERT_TRUE(grumpy);
    EXPECT_EQ(grumpy->value, 3);
    EXPECT_EQ(log.Count("grumpy"), 1u);

    Ref<JsonTest::Faulty> faulty = JsonTest::Faulty::New();
    EXPECT_EQ(ToJson(faulty), "{\"value\":1}");
    EXPECT_EQ(log.Count("before"), 1u);
    faulty = FromJson<JsonTest::Faulty>("{\"value\":6}");
    ASSERT_TRUE(faulty);
    EXPECT_EQ(faulty->value, 6);
    EXPECT_EQ(log.Count("after"), 1u);
}

TEST(JsonUtility, HostileInputNeverCrashes)
{
    const int kDepth = 10000;
    struct Case
    {
        std::string text;
        bool objectExpected;
    };
    std::vector<Case> cases;
    // Deep nesting at the root, inside an unknown member, and inside a nested class's member.
    cases.push_back({std::string(kDepth, '[') + std::string(kDepth, ']'), false});
    std::string deepObject;
    for (int i = 0; i < kDepth; ++i)
        deepObject += "{\"inner\":";
    deepObject += "1" + std::string(kDepth, '}');
    cases.push_back({deepObject, true});
    cases.push_back({"{\"unknown\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}", true});
    cases.push_back({"{\"inners\":[" + std::string(kDepth, '[') + std::string(kDepth, ']') + "]}", true});
    // Unclosed nesting.
    cases.push_back({std::string(kDepth, '{'), false});
    cases.push_back({"{\"ids\":" + std::string(kDepth, '['), false});
    // Embedded NUL bytes end the text the parser sees.
    cases.push_back({std::string("{\"name\":\"a\0b\"}", 14), false});
    for (const Case& c : cases)
    {
        Ref<Manifest> result;
        const std::string raised = Raised([&] { result = FromJson<Manifest>(c.text); });
        EXPECT_EQ(static_cast<bool>(result), c.objectExpected) << c.text.substr(0, 40) << " " << raised;
        EXPECT_EQ(raised.empty(), c.objectExpected) << c.text.substr(0, 40) << " " << raised;
    }
}

TEST(JsonUtility, NonFiniteFloatsSurviveTheRoundTrip)
{
    Ref<Manifest> m = Manifest::New();
    m->weight = std::numeric_limits<float>::quiet_NaN();
    m->distance = -std::numeric_limits<double>::infinity();
    m->position = {std::numeric_limits<float>::infinity(), -0.0f, 1.0f};
    const std::string text = ToJson(m);
    EXPECT_NE(text.find("\"weight\":\"NaN\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"position\":{\"x\":\"Infinity\",\"y\":0.0,"), std::string::npos) << text;
    Ref<Manifest> read = FromJson<Manifest>(text);
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::isnan(read->weight));
    EXPECT_EQ(read->distance, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read->position.x, std::numeric_limits<float>::infinity());
}

// ---- Engine classes that own a native record ---------------------------------------------------------

TEST(JsonUtility, CurveMembersReplaceTheRecordOnlyWhenPresent)
{
    Ref<Manifest> m = FromJson<Manifest>("{\"curve\":{}}");
    ASSERT_TRUE(m);
    // A present member gives a null field its object, read from a new curve.
    ASSERT_TRUE(m->curve);
    const AnimationCurve& fresh = *NativeOf<AnimationCurve>(m->curve.get());
    EXPECT_EQ(fresh.GetKeyCount(), 0);
    EXPECT_EQ(fresh.GetPreInfinityCode(), 2);
    EXPECT_EQ(fresh.GetRotationOrder(), 4);

    Ref<QE::AnimationCurve> existing = m->curve;
    existing->AddKey(1.0f, 1.0f);
    std::vector<char> text;
    const std::string keys = "{\"curve\":{\"m_Curve\":[{\"time\":0.5,\"value\":2},{\"time\":1,\"value\":3}]}}";
    text.assign(keys.begin(), keys.end());
    text.push_back('\0');
    EngineString error;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(text.data(), reinterpret_cast<ScriptingObjectPtr>(m.get()), error, 0));
    // The same object, its record replaced.
    EXPECT_EQ(m->curve.get(), existing.get());
    const AnimationCurve& curve = *NativeOf<AnimationCurve>(m->curve.get());
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 0.5f);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
    EXPECT_EQ(curve.Evaluate(0.5f), 2.0f);
}

namespace
{
ScriptingClassPtr GUIStyleClass()
{
    return QE::GUIStyle::Class();
}

// GUIStyle fields are stored while the GUI module reports its style class (`query`); the scope
// puts back what was reported before it.
struct GUIStyleClassReported
{
    explicit GUIStyleClassReported(ScriptGUIStyleClassQuery query) : previous(GetScriptGUIStyleClassQuery())
    {
        SetScriptGUIStyleClassQuery(query);
    }
    ~GUIStyleClassReported() { SetScriptGUIStyleClassQuery(previous); }
    ScriptGUIStyleClassQuery previous;
};
} // namespace

TEST(JsonUtility, StyleFieldsAndArrays)
{
    // Without the GUI module the style field is not stored.
    {
        GUIStyleClassReported none(nullptr);
        EXPECT_EQ(ToJson(JsonTest::Skin::New()), "{}");
    }

    GUIStyleClassReported reported(&GUIStyleClass);
    Ref<JsonTest::Skin> skin = JsonTest::Skin::New();
    const std::string text = ToJson(skin);
    EXPECT_EQ(text.rfind("{\"style\":{\"m_Name\":\"\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0}", 0), 0u)
        << text;
    EXPECT_NE(text.find("\"styles\":[]"), std::string::npos) << text;
    ASSERT_TRUE(skin->style);

    skin->style->set_fontSize(21);
    skin->style->set_name(Text("title"));
    skin->styles = Array<Ref<QE::GUIStyle>>::New(3);
    (*skin->styles)[0] = QE::GUIStyle::New();
    (*skin->styles)[0]->set_richText(false);
    for (int i = 1; i < 3; ++i)
        (*skin->styles)[i] = Ref<QE::GUIStyle>(JsonTest::CountingStyle::New().get());
    Ref<JsonTest::Skin> read = FromJson<JsonTest::Skin>(ToJson(skin));
    ASSERT_TRUE(read && read->style && read->styles);
    EXPECT_EQ(read->style->get_fontSize(), 21);
    EXPECT_EQ(Utf8(read->style->get_name()), "title");
    ASSERT_EQ(read->styles->get_Length(), 3);
    EXPECT_FALSE((*read->styles)[0]->get_richText());
    EXPECT_TRUE((*read->styles)[1]->get_richText());

    // Read into existing elements, the after-read call runs once for each element that has one.
    JsonTest::CountingStyle::AfterReadCalls() = 0;
    std::string again = ToJson(skin);
    std::vector<char> buffer(again.begin(), again.end());
    buffer.push_back('\0');
    EngineString error;
    ASSERT_TRUE(
        JsonUtility::FromJsonOverwrite(buffer.data(), reinterpret_cast<ScriptingObjectPtr>(skin.get()), error, 0));
    EXPECT_EQ(JsonTest::CountingStyle::AfterReadCalls(), 2);
}

// ---- The JSON lists in script class caches -------------------------------------------------------------

TEST(JsonUtility, TheModuleAddsBothListsToCachesBuiltWhileItRuns)
{
    const ScriptTransferKey write{kScriptJsonWrite, 0};
    const ScriptTransferKey read{kScriptJsonRead, 0};
    EXPECT_EQ(write.AsValue(), 8);
    EXPECT_EQ(read.AsValue(), 9);

    ModuleRegistry& modules = ModuleRegistry::Get();
    const uint32_t before = modules.m_InitializeHooks.GetCount();
    RegisterModule_JSONSerialize();
    EXPECT_EQ(modules.m_InitializeHooks.GetCount(), before + 1);
    modules.m_InitializeHooks.Invoke();

    ScriptCommandListCache* cache = BuildScriptCommandLists(JsonTest::Vessel::Class(), 0);
    const ScriptFieldCommandList* writeList = FindScriptCommandList(cache, write);
    const ScriptFieldCommandList* readList = FindScriptCommandList(cache, read);
    ASSERT_NE(writeList, nullptr);
    ASSERT_NE(readList, nullptr);
    ScriptFieldCommandList direct;
    BuildJsonCommandList(JsonTest::Vessel::Class(), kScriptJsonWrite, direct);
    EXPECT_EQ(writeList->commands.size(), direct.commands.size());
    // plates, callsign, the nested spare with its plates and its callbacks, and the outer callbacks.
    EXPECT_EQ(readList->commands.size(), 8u);
    // Run straight from the cache, a list writes what JsonUtility writes.
    JsonWriteTransfer transfer(0x4000);
    Ref<JsonTest::Vessel> vessel = JsonTest::Vessel::New();
    ScriptInstanceLocation location;
    location.pointer = reinterpret_cast<ScriptingObjectPtr>(vessel.get());
    location.klass = JsonTest::Vessel::Class();
    RunScriptCommands(*writeList, &transfer, location);
    std::string text;
    transfer.OutputToString(text, false);
    EXPECT_EQ(text, ToJson(vessel));
    DestroyScriptCommandListCache(cache);

    modules.m_CleanupHooks.Invoke();
    cache = BuildScriptCommandLists(JsonTest::Vessel::Class(), 0);
    EXPECT_EQ(FindScriptCommandList(cache, write), nullptr);
    EXPECT_EQ(FindScriptCommandList(cache, read), nullptr);
    DestroyScriptCommandListCache(cache);
}
