// The second script language's services over real values: boxed numbers of several types, texts,
// plain records and engine objects alive and destroyed.
#include <string>

#include <gtest/gtest.h>

#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace ScriptLanguageTests
{
// A plain record: equal only to itself (the class library's reference equality).
class Record : public System::Object
{
    SCRIPT_CLASS(Record, System::Object);

public:
    int32_t value;
    scriptrt::Ref<System::String> ToString() override { return "record"_s; }
};
} // namespace ScriptLanguageTests

SCRIPT_REFLECT(ScriptLanguageTests::Record, "ScriptLanguageTests", SCRIPT_FIELD(value));

namespace
{
using QuellinEngine::GameObject;
using ScriptLanguage::Dynamic;
using scriptrt::Box;
using scriptrt::Ref;
using System::Object;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

Ref<Object> Destroyed()
{
    Ref<GameObject> gone = GameObject::New("Gone"_s);
    QuellinEngine::Object::DestroyImmediate(gone);
    return gone;
}

TEST(Dynamic, EqualComparesNumbersByValueTextsByContentAndEngineObjectsByTheirNullRule)
{
    Ref<GameObject> live = GameObject::New("Live"_s);
    Ref<Object> record = ScriptLanguageTests::Record::New();
    struct Case
    {
        const char* what;
        Ref<Object> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"null, null", nullptr, nullptr, true},
        {"1, 1.0f", Box(1), Box(1.0f), true},
        {"2.5, 2.5f", Box(2.5), Box(2.5f), true},
        {"int64 7, int 7", Box(int64_t(7)), Box(7), true},
        {"1, 2", Box(1), Box(2), false},
        {"1, true", Box(1), Box(true), false},
        {"true, true", Box(true), Box(true), true},
        {"'a', 'a' (two strings)", System::String::FromUTF8(std::string("a")), "a"_s, true},
        {"'a', 'b'", "a"_s, "b"_s, false},
        {"'1', 1", "1"_s, Box(1), false},
        {"destroyed, null", Destroyed(), nullptr, true},
        {"null, destroyed", nullptr, Destroyed(), true},
        {"destroyed, destroyed other", Destroyed(), Destroyed(), false},
        {"live, null", live, nullptr, false},
        {"live, itself", live, live, true},
        {"two records", ScriptLanguageTests::Record::New(), ScriptLanguageTests::Record::New(), false},
        {"a record and itself", record, record, true},
        {"a record and null", record, nullptr, false},
        {"null and 0", nullptr, Box(0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dynamic::Equal(c.a, c.b), c.equal) << c.what;
}

TEST(Dynamic, IsTrueIsFalseForNullDestroyedFalseZeroAndEmpty)
{
    struct Case
    {
        const char* what;
        Ref<Object> value;
        bool truth;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"destroyed", Destroyed(), false},
        {"live", GameObject::New("Live"_s), true},
        {"false", Box(false), false},
        {"true", Box(true), true},
        {"0", Box(0), false},
        {"0.0f", Box(0.0f), false},
        {"-0.0", Box(-0.0), false},
        {"3", Box(3), true},
        {"0.25f", Box(0.25f), true},
        {"empty text", ""_s, false},
        {"text", "x"_s, true},
        {"record", ScriptLanguageTests::Record::New(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dynamic::IsTrue(c.value), c.truth) << c.what;
}

TEST(Dynamic, ConcatAppendsTheInvariantTextOfAnyValue)
{
    struct Case
    {
        Ref<System::String> text;
        Ref<Object> value;
        const char* expected;
    };
    const Case cases[] = {
        {"n="_s, nullptr, "n="},       {"n="_s, Box(3), "n=3"},
        {"n="_s, Box(2.5f), "n=2.5"},  {"n="_s, Box(-1.0), "n=-1"},
        {"n="_s, Box(true), "n=True"}, {"n="_s, ScriptLanguageTests::Record::New(), "n=record"},
        {nullptr, Box(4), "4"},        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dynamic::Concat(c.text, c.value)->ToUTF8(), c.expected);
}
} // namespace
