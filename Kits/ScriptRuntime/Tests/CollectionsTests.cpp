// Generic collections: the engine's List`1 layout, class-library behaviour and enumeration order.
#include <gtest/gtest.h>

#include <vector>

#include "scriptrt/Collections.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/GC.h"

namespace
{

using namespace System::Collections::Generic;
using scriptrt::Ref;
using System::String;

TEST(List, ClassRecordAndEngineLayout)
{
    const scriptrt::ClassInfo* k = List<int32_t>::Class();
    ASSERT_TRUE(k->built);
    EXPECT_TRUE(k->inflated);
    EXPECT_TRUE(scriptrt::IsGenericListClass(k));
    EXPECT_EQ(k->genericDefinitionClass, scriptrt::ListDefinitionClass());
    EXPECT_TRUE(scriptrt::ListDefinitionClass()->genericDefinition);
    ASSERT_EQ(k->genericArguments.count, 1u);
    EXPECT_EQ(k->genericArguments[0], scriptrt::Core().int32);
    EXPECT_NE(List<float>::Class(), k);
    EXPECT_EQ(scriptrt::ClassFromName(scriptrt::GetCorlibImage(), "System.Collections.Generic", "List`1"),
              scriptrt::ListDefinitionClass());
    EXPECT_EQ(k->layoutProblem, nullptr);

    const scriptrt::FieldInfo* items = scriptrt::GetGenericListItemsField(k);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items->name, "_items");
    EXPECT_STREQ(k->fields[2].name, "_size");
    EXPECT_EQ(k->fields[2].offset, items->offset + 8);
    EXPECT_STREQ(k->fields[3].name, "_version");
    EXPECT_TRUE(k->fields[0].IsStatic());

    // A native writes the three fields; the list sees the result.
    auto list = List<int32_t>::New();
    list->Add(1);
    char* raw = reinterpret_cast<char*>(list.object());
    auto array = scriptrt::Array<int32_t>::New(3);
    (*array)[0] = 7;
    (*array)[1] = 8;
    (*array)[2] = 9;
    *reinterpret_cast<System::Object**>(raw + items->offset) = array.object();
    *reinterpret_cast<int32_t*>(raw + k->fields[2].offset) = 3;
    *reinterpret_cast<int32_t*>(raw + k->fields[3].offset) += 1;
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->get_Item(2), 9);
}

TEST(List, AddInsertRemoveAndSort)
{
    auto list = List<int32_t>::New();
    for (int i : {5, 3, 9, 1})
        list->Add(i);
    EXPECT_EQ(list->get_Capacity(), 4);
    list->Insert(0, 7);
    EXPECT_EQ(list->get_Capacity(), 8);
    list->RemoveAt(2); // 7 5 9 1
    EXPECT_TRUE(list->Remove(9));
    EXPECT_FALSE(list->Remove(42));
    list->Add(5); // 7 5 1 5
    EXPECT_EQ(list->IndexOf(5), 1);
    EXPECT_EQ(list->RemoveAll([](int v) { return v == 5; }), 2);
    list->Sort();
    std::vector<int32_t> seen;
    for (int32_t v : *list)
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 7}));

    // Sort is stable: equal keys keep their order.
    auto pairs = List<int32_t>::New();
    for (int v : {21, 10, 22, 11, 23})
        pairs->Add(v);
    pairs->Sort([](int32_t a, int32_t b) { return a / 10 - b / 10; });
    seen.clear();
    for (int32_t v : *pairs)
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 11, 21, 22, 23}));
}

TEST(List, ReferencesSurviveCollections)
{
    auto list = List<Ref<String>>::New();
    for (int i = 0; i < 200; ++i)
        list->Add(String::Concat("item"_s, scriptrt::FormatInt(i)));
    scriptrt::GCCollect();
    EXPECT_TRUE(list->get_Item(199) == "item199"_s);
    EXPECT_TRUE(list->Contains("item42"_s)); // content equality for strings
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
}

TEST(List, SettingTheCapacityKeepsTheItems)
{
    auto list = List<Ref<String>>::New();
    for (int i = 0; i < 5; ++i)
        list->Add(String::Concat("item"_s, scriptrt::FormatInt(i)));
    list->set_Capacity(64);
    EXPECT_EQ(list->get_Capacity(), 64);
    scriptrt::GCCollect();
    list->set_Capacity(5);
    EXPECT_EQ(list->get_Capacity(), 5);
    ASSERT_EQ(list->get_Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(list->get_Item(i) == String::Concat("item"_s, scriptrt::FormatInt(i))) << i;
    EXPECT_THROW(list->set_Capacity(4), scriptrt::Thrown<System::ArgumentOutOfRangeException>);
    EXPECT_EQ(list->get_Count(), 5);
}

TEST(List, ModifiedDuringEnumerationRaises)
{
    auto list = List<int32_t>::New();
    list->Add(1);
    list->Add(2);
    EXPECT_THROW(
        {
            for (int32_t v : *list)
                if (v == 1)
                    list->Add(3);
        },
        scriptrt::Thrown<System::InvalidOperationException>);
    EXPECT_THROW(
        {
            auto e = list->GetEnumerator();
            e.MoveNext();
            list->set_Item(0, 4);
            e.MoveNext();
        },
        scriptrt::Thrown<System::InvalidOperationException>);
    EXPECT_THROW(list->get_Item(3), scriptrt::Thrown<System::ArgumentOutOfRangeException>);
}

TEST(Dictionary, OrderAfterRemoveAndReAdd)
{
    auto d = Dictionary<Ref<String>, int32_t>::New();
    EXPECT_TRUE(scriptrt::IsGenericDictionaryClass(decltype(d)::element_type::Class()));
    const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
    for (int i = 0; i < 5; ++i)
        d->Add(String::FromUTF16(names[i]), i);
    EXPECT_TRUE(d->Remove("b"_s));
    EXPECT_TRUE(d->Remove("d"_s));
    d->Add("x"_s, 10); // takes d's slot (last freed)
    d->Add("y"_s, 11); // takes b's slot
    d->Add("z"_s, 12); // appended
    std::vector<int32_t> order;
    for (auto kv : *d)
        order.push_back(kv.Value);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 11, 2, 10, 4, 12}));
    EXPECT_EQ(d->get_Count(), 6);
    int32_t v = 0;
    EXPECT_TRUE(d->TryGetValue("y"_s, v));
    EXPECT_EQ(v, 11);
    EXPECT_FALSE(d->TryGetValue("b"_s, v));
    d->set_Item("a"_s, 99);
    EXPECT_EQ(d->get_Item("a"_s), 99);
}

TEST(Dictionary, GrowsPastPrimesAndKeepsEntries)
{
    auto d = Dictionary<int32_t, Ref<String>>::New();
    for (int i = 0; i < 1000; ++i)
        d->Add(i * 7, scriptrt::FormatInt(i));
    scriptrt::GCCollect();
    for (int i = 0; i < 1000; i += 97)
        EXPECT_TRUE(d->get_Item(i * 7) == scriptrt::FormatInt(i));
    int32_t expected = 0;
    bool inOrder = true;
    for (auto kv : *d)
        inOrder = inOrder && kv.Key == 7 * expected++;
    EXPECT_TRUE(inOrder);
    d->Clear();
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_FALSE(d->ContainsKey(0));
}

TEST(Dictionary, ErrorsRaise)
{
    auto d = Dictionary<int32_t, int32_t>::New();
    d->Add(1, 1);
    EXPECT_THROW(d->Add(1, 2), scriptrt::Thrown<System::ArgumentException>);
    EXPECT_THROW(d->get_Item(5), scriptrt::Thrown<System::Collections::Generic::KeyNotFoundException>);
    EXPECT_THROW(
        {
            for (auto kv : *d)
                d->set_Item(kv.Key + 1, 0);
        },
        scriptrt::Thrown<System::InvalidOperationException>);
    auto s = Dictionary<Ref<String>, int32_t>::New();
    EXPECT_THROW(s->Add(nullptr, 1), scriptrt::Thrown<System::ArgumentNullException>);
}

} // namespace

namespace
{

using namespace System::Collections::Generic;
using scriptrt::Ref;

using Ints = std::vector<int32_t>;
template<class C>
Ints Items(const Ref<C>& c)
{
    Ints out;
    for (int32_t v : *c)
        out.push_back(v);
    return out;
}

TEST(HashSet, AddRemoveAndSlotReuseOrder)
{
    auto s = HashSet<int32_t>::New();
    for (int v : {10, 20, 30, 40})
        EXPECT_TRUE(s->Add(v));
    EXPECT_FALSE(s->Add(20));
    EXPECT_TRUE(s->Remove(20));
    EXPECT_FALSE(s->Contains(20));
    EXPECT_TRUE(s->Add(50)); // reuses 20's slot
    EXPECT_EQ(Items(s), (std::vector<int32_t>{10, 50, 30, 40}));
    for (int v = 100; v < 400; ++v)
        s->Add(v);
    EXPECT_EQ(s->get_Count(), 304);
    EXPECT_TRUE(s->Contains(399));
    s->Clear();
    EXPECT_EQ(s->get_Count(), 0);
    EXPECT_TRUE(Items(s).empty());
}

TEST(QueueAndStack, OrderAcrossGrowthAndWrap)
{
    auto q = Queue<int32_t>::New();
    for (int i = 0; i < 3; ++i)
        q->Enqueue(i);
    EXPECT_EQ(q->Dequeue(), 0);
    for (int i = 3; i < 10; ++i)
        q->Enqueue(i); // wraps, then grows
    EXPECT_EQ(Items(q), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(q->Peek(), 1);
    EXPECT_TRUE(q->Contains(9));

    auto st = Stack<Ref<System::String>>::New();
    for (int i = 0; i < 6; ++i)
        st->Push(scriptrt::FormatInt(i));
    scriptrt::GCCollect();
    EXPECT_TRUE(st->Pop() == "5"_s);
    EXPECT_TRUE(st->Peek() == "4"_s);
    EXPECT_EQ(st->get_Count(), 5);
    auto ints = Stack<int32_t>::New();
    for (int i = 0; i < 3; ++i)
        ints->Push(i);
    EXPECT_EQ(Items(ints), (std::vector<int32_t>{2, 1, 0}));
}

TEST(QueueAndStack, EmptyRaises)
{
    EXPECT_THROW(Queue<int32_t>::New()->Dequeue(), scriptrt::Thrown<System::InvalidOperationException>);
    EXPECT_THROW(Stack<int32_t>::New()->Pop(), scriptrt::Thrown<System::InvalidOperationException>);
}

} // namespace
