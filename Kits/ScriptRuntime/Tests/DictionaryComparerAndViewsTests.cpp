// Dictionary`2 with a key comparer (the StringComparer forms among them), its live Keys and Values
// views, its enumerator class, and List`1 through IList`1 / ICollection`1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectThrown.h"
#include "scriptrt/Collections.h"
#include "scriptrt/StringLibrary.h"

namespace RtDict
{

// Keys are one when their first letters are; counts its calls.
class FirstLetter final : public System::Object,
                          public System::Collections::Generic::IEqualityComparer<scriptrt::Ref<System::String>>
{
    SCRIPT_CLASS(FirstLetter, System::Object);

public:
    int32_t hashes;
    int32_t comparisons;
    bool Equals(scriptrt::Ref<System::String> x, scriptrt::Ref<System::String> y) override
    {
        ++comparisons;
        return x->get_Chars(0) == y->get_Chars(0);
    }
    int32_t GetHashCode(scriptrt::Ref<System::String> s) override
    {
        ++hashes;
        return s->get_Chars(0);
    }
};

} // namespace RtDict

SCRIPT_REFLECT(RtDict::FirstLetter, "RtDict", SCRIPT_FIELD(hashes), SCRIPT_FIELD(comparisons),
               SCRIPT_IMPLEMENTS(System::Collections::Generic::IEqualityComparer<scriptrt::Ref<System::String>>));

namespace
{

using namespace System::Collections::Generic;
using RtTest::ThrownText;
using scriptrt::Ref;
using System::String;
using System::StringComparer;

using Names = Dictionary<Ref<String>, int32_t>;

std::string Joined(const Ref<Names::KeyCollection>& keys)
{
    std::string out;
    for (Ref<String> k : *keys)
        out += k->ToUTF8() + " ";
    return out;
}

TEST(DictionaryComparer, OrdinalIgnoreCaseFindsKeysInAnyCase)
{
    auto d = Names::New(Ref<IEqualityComparer<Ref<String>>>(StringComparer::get_OrdinalIgnoreCase()));
    d->Add("Kestrel"_s, 1);
    EXPECT_TRUE(d->ContainsKey("KESTREL"_s));
    EXPECT_EQ(d->get_Item("kestrel"_s), 1);
    EXPECT_THAT(ThrownText([&] { d->Add("KeStReL"_s, 2); }),
                testing::StartsWith("System.ArgumentException: An item with the same key"));
    d->set_Item("KESTREL"_s, 3);
    EXPECT_EQ(d->get_Count(), 1);
    EXPECT_EQ(d->get_Item("Kestrel"_s), 3);
    // The key keeps the spelling it was added with.
    EXPECT_EQ(Joined(d->get_Keys()), "Kestrel ");
    EXPECT_THAT(ThrownText([&] { d->ContainsKey(Ref<String>()); }),
                testing::StartsWith("System.ArgumentNullException: "));
    EXPECT_TRUE(d->Remove("kESTREL"_s));
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_EQ(d->get_Comparer().object(), StringComparer::get_OrdinalIgnoreCase().object());

    // Through resizes: every key still found in another case.
    for (int32_t i = 0; i < 300; ++i)
        d->Add(String::FromUTF8("Unit" + std::to_string(i)), i);
    for (int32_t i = 0; i < 300; ++i)
    {
        int32_t v = -1;
        ASSERT_TRUE(d->TryGetValue(String::FromUTF8("UNIT" + std::to_string(i)), v)) << i;
        EXPECT_EQ(v, i);
    }
}

TEST(DictionaryComparer, EachStringComparerDecidesWhichKeysAreOne)
{
    struct Row
    {
        const char* comparer;
        Ref<StringComparer> (*get)();
        const char16_t* first;
        const char16_t* second;
        bool oneKey;
    };
    const Row rows[] = {
        {"Ordinal", &StringComparer::get_Ordinal, u"a", u"A", false},
        {"OrdinalIgnoreCase", &StringComparer::get_OrdinalIgnoreCase, u"a", u"A", true},
        {"OrdinalIgnoreCase", &StringComparer::get_OrdinalIgnoreCase, u"e\u0301", u"\u00e9", false},
        {"InvariantCulture", &StringComparer::get_InvariantCulture, u"a", u"A", false},
        {"InvariantCulture", &StringComparer::get_InvariantCulture, u"e\u0301", u"\u00e9", true},
        {"InvariantCultureIgnoreCase", &StringComparer::get_InvariantCultureIgnoreCase, u"Hello", u"HELLO", true},
        {"CurrentCulture", &StringComparer::get_CurrentCulture, u"Hello", u"HELLO", false},
        {"CurrentCultureIgnoreCase", &StringComparer::get_CurrentCultureIgnoreCase, u"Hello", u"HELLO", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.comparer);
        auto d = Names::New(Ref<IEqualityComparer<Ref<String>>>(row.get()));
        d->Add(String::FromUTF16(row.first), 1);
        d->set_Item(String::FromUTF16(row.second), 2);
        EXPECT_EQ(d->get_Count(), row.oneKey ? 1 : 2);
        EXPECT_EQ(d->ContainsKey(String::FromUTF16(row.second)), true);
    }
}

TEST(DictionaryComparer, NullOrNoComparerMeansTheDefaultEquality)
{
    auto plain = Names::New();
    auto withNull = Names::New(Ref<IEqualityComparer<Ref<String>>>());
    for (const Ref<Names>& d : {plain, withNull})
    {
        d->Add("a"_s, 1);
        d->Add("A"_s, 2);
        EXPECT_EQ(d->get_Count(), 2);
        EXPECT_EQ(d->get_Comparer().object(), EqualityComparer<Ref<String>>::get_Default().object());
    }
}

TEST(DictionaryComparer, AComparerOfItsOwnHashesAndComparesTheKeys)
{
    auto comparer = scriptrt::New<RtDict::FirstLetter>();
    auto d = Names::New(Ref<IEqualityComparer<Ref<String>>>(comparer));
    d->Add("apple"_s, 1);
    d->set_Item("avocado"_s, 2);
    d->Add("banana"_s, 3);
    EXPECT_EQ(d->get_Count(), 2);
    EXPECT_EQ(d->get_Item("almond"_s), 2);
    EXPECT_FALSE(d->ContainsKey("cherry"_s));
    EXPECT_GT(comparer->hashes, 0);
    EXPECT_GT(comparer->comparisons, 0);
}

TEST(DictionaryViews, FollowTheDictionaryInItsOrder)
{
    auto d = Names::New();
    auto keys = d->get_Keys();
    auto values = d->get_Values();
    EXPECT_EQ(keys.object(), d->get_Keys().object());
    EXPECT_EQ(values.object(), d->get_Values().object());
    EXPECT_EQ(keys->get_Count(), 0);

    for (const char* name : {"Ash", "Birch", "Cedar", "Deodar"})
        d->Add(String::FromUTF8(name), int32_t(std::string(name).size()));
    EXPECT_EQ(keys->get_Count(), 4);
    EXPECT_EQ(Joined(keys), "Ash Birch Cedar Deodar ");
    // A freed slot is reused first, so the new key takes the removed one's place.
    d->Remove("Birch"_s);
    d->Add("Elm"_s, 3);
    EXPECT_EQ(Joined(keys), "Ash Elm Cedar Deodar ");
    std::vector<int32_t> got;
    for (int32_t v : *values)
        got.push_back(v);
    EXPECT_EQ(got, (std::vector<int32_t>{3, 3, 5, 6}));
    // The same order as the dictionary's own enumeration.
    std::string pairs;
    for (auto kv : *d)
        pairs += kv.Key->ToUTF8() + " ";
    EXPECT_EQ(pairs, Joined(keys));

    // Through the interfaces and the enumerator objects.
    Ref<ICollection<Ref<String>>> asCollection = keys;
    EXPECT_EQ(asCollection->CollectionCount(), 4);
    EXPECT_TRUE(asCollection->CollectionIsReadOnly());
    EXPECT_TRUE(asCollection->CollectionContains("Elm"_s));
    EXPECT_FALSE(asCollection->CollectionContains("Birch"_s));
    Ref<IEnumerator<int32_t>> e = values->GetTypedEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_TypedCurrent(), 3);
    d->Clear();
    EXPECT_EQ(keys->get_Count(), 0);
    EXPECT_EQ(Joined(keys), "");
}

TEST(DictionaryViews, CopyToAndItsErrors)
{
    auto d = Names::New();
    d->Add("x"_s, 10);
    d->Add("y"_s, 20);
    auto values = scriptrt::Array<int32_t>::New(4);
    d->get_Values()->CopyTo(values, 1);
    EXPECT_EQ((std::vector<int32_t>(values->data(), values->data() + 4)), (std::vector<int32_t>{0, 10, 20, 0}));
    auto names = scriptrt::Array<Ref<String>>::New(2);
    d->get_Keys()->CopyTo(names, 0);
    EXPECT_EQ((*names)[1]->ToUTF8(), "y");

    struct Row
    {
        const char* what;
        Ref<scriptrt::Array<int32_t>> array;
        int32_t index;
        const char* thrown;
    };
    const Row rows[] = {
        {"null array", Ref<scriptrt::Array<int32_t>>(), 0, "System.ArgumentNullException: "},
        {"negative index", scriptrt::Array<int32_t>::New(4), -1, "System.ArgumentOutOfRangeException: "},
        {"index past the end", scriptrt::Array<int32_t>::New(4), 5, "System.ArgumentOutOfRangeException: "},
        {"too little room", scriptrt::Array<int32_t>::New(4), 3, "System.ArgumentException: Destination array"},
        {"room exactly", scriptrt::Array<int32_t>::New(4), 2, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        auto values2 = d->get_Values();
        EXPECT_THAT(ThrownText([&] { values2->CopyTo(row.array, row.index); }), testing::StartsWith(row.thrown));
        Ref<ICollection<int32_t>> asCollection = values2;
        EXPECT_THAT(ThrownText([&] { asCollection->CollectionCopyTo(row.array, row.index); }),
                    testing::StartsWith(row.thrown));
    }
}

TEST(DictionaryViews, ChangesThroughTheViewsAreRefused)
{
    auto d = Names::New();
    d->Add("x"_s, 1);
    Ref<ICollection<Ref<String>>> keys = d->get_Keys();
    Ref<ICollection<int32_t>> values = d->get_Values();
    const std::string keyText = "System.NotSupportedException: Mutating a key collection derived from a dictionary";
    const std::string valueText = "System.NotSupportedException: Mutating a value collection derived from a dictionary";
    EXPECT_THAT(ThrownText([&] { keys->CollectionAdd("y"_s); }), testing::StartsWith(keyText));
    EXPECT_THAT(ThrownText([&] { keys->CollectionRemove("x"_s); }), testing::StartsWith(keyText));
    EXPECT_THAT(ThrownText([&] { keys->CollectionClear(); }), testing::StartsWith(keyText));
    EXPECT_THAT(ThrownText([&] { values->CollectionAdd(2); }), testing::StartsWith(valueText));
    EXPECT_THAT(ThrownText([&] { values->CollectionRemove(1); }), testing::StartsWith(valueText));
    EXPECT_EQ(d->get_Count(), 1);
}

TEST(DictionaryViews, EnumeratingAfterAChangeRaises)
{
    auto d = Names::New();
    d->Add("x"_s, 1);
    d->Add("y"_s, 2);
    const char* modified = "System.InvalidOperationException: Collection was modified";

    // Enumerator objects of both views and of the dictionary itself.
    Ref<IEnumerator<Ref<String>>> keys = d->get_Keys()->GetTypedEnumerator();
    Ref<IEnumerator<int32_t>> values = d->get_Values()->GetTypedEnumerator();
    Ref<IEnumerator<KeyValuePair<Ref<String>, int32_t>>> pairs = d->GetTypedEnumerator();
    ASSERT_TRUE(keys->MoveNext());
    d->set_Item("z"_s, 3);
    EXPECT_THAT(ThrownText([&] { keys->MoveNext(); }), testing::StartsWith(modified));
    EXPECT_THAT(ThrownText([&] { values->MoveNext(); }), testing::StartsWith(modified));
    EXPECT_THAT(ThrownText([&] { pairs->MoveNext(); }), testing::StartsWith(modified));

    // Range-for over a view.
    EXPECT_THAT(ThrownText([&] {
                    for (Ref<String> k : *d->get_Keys())
                        d->Remove(k);
                }),
                testing::StartsWith(modified));
    EXPECT_THAT(ThrownText([&] {
                    for (int32_t v : *d->get_Values())
                        d->set_Item("w"_s, v);
                }),
                testing::StartsWith(modified));
}

TEST(DictionaryEnumerator, IsTheNestedEnumeratorClassAndDisposes)
{
    auto d = Names::New();
    d->Add("x"_s, 1);
    Ref<IEnumerator<KeyValuePair<Ref<String>, int32_t>>> e = d->GetTypedEnumerator();
    const scriptrt::ClassInfo* k = e->q_object()->GetClassInfo();
    EXPECT_EQ(k, Names::Enumerator::Class());
    EXPECT_STREQ(k->fullName, "System.Collections.Generic.Dictionary`2/Enumerator");
    EXPECT_EQ(k->declaringType, Names::Class());
    EXPECT_EQ(k->genericDefinitionClass, scriptrt::DictionaryEnumeratorDefinitionClass());
    EXPECT_EQ(scriptrt::DictionaryEnumeratorDefinitionClass()->declaringType, scriptrt::DictionaryDefinitionClass());
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_TypedCurrent().Value, 1);
    Ref<System::IDisposable> disposable = e;
    disposable->Dispose();
    EXPECT_FALSE(e->MoveNext());
    EXPECT_STREQ(Names::KeyCollection::Class()->fullName, "System.Collections.Generic.Dictionary`2/KeyCollection");
    EXPECT_EQ(Names::Class()->layoutProblem, nullptr);
}

TEST(ListAsInterfaces, IListAndICollectionReachTheList)
{
    auto list = List<int32_t>::New();
    Ref<IList<int32_t>> asList = list;
    Ref<ICollection<int32_t>> asCollection = list;
    asCollection->CollectionAdd(5);
    asList->ListInsert(0, 4);
    asList->ListSetItem(1, 6);
    EXPECT_EQ(asCollection->CollectionCount(), 2);
    EXPECT_FALSE(asCollection->CollectionIsReadOnly());
    EXPECT_EQ(asList->ListGetItem(0), 4);
    EXPECT_EQ(asList->ListIndexOf(6), 1);
    EXPECT_TRUE(asCollection->CollectionContains(6));
    EXPECT_TRUE(asCollection->CollectionRemove(4));
    asList->ListRemoveAt(0);
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_THAT(ThrownText([&] { asList->ListGetItem(0); }),
                testing::StartsWith("System.ArgumentOutOfRangeException: "));

    list->Add(1);
    list->Add(2);
    auto target = scriptrt::Array<int32_t>::New(3);
    asCollection->CollectionCopyTo(target, 1);
    EXPECT_EQ((*target)[2], 2);
    EXPECT_THAT(ThrownText([&] { list->CopyTo(target, 2); }),
                testing::StartsWith("System.ArgumentException: Destination array"));
    const scriptrt::ClassInfo* k = List<int32_t>::Class();
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IList<int32_t>::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, ICollection<int32_t>::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IEnumerable<int32_t>::Class()));
    EXPECT_EQ(k->layoutProblem, nullptr);
}

} // namespace
