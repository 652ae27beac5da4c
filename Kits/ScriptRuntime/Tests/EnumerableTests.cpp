// Generic enumeration: lists through IEnumerable`1 / IEnumerator`1 and the non-generic
// interfaces, the version check, Dispose and Reset, and the list's layout kept for native readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectThrown.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/GC.h"
#include "scriptrt/Iterator.h"

namespace
{

using namespace System::Collections::Generic;
using scriptrt::Ref;
using System::String;

using Values = std::vector<int32_t>;
using Texts = std::vector<std::string>;

Values Walk(const Ref<IEnumerable<int32_t>>& enumerable)
{
    Values out;
    Ref<IEnumerator<int32_t>> e = enumerable->GetTypedEnumerator();
    while (e->MoveNext())
        out.push_back(e->get_TypedCurrent());
    e->Dispose();
    return out;
}

Texts WalkBoxed(const Ref<System::Collections::IEnumerable>& enumerable)
{
    Texts out;
    Ref<System::Collections::IEnumerator> e = enumerable->GetBoxedEnumerator();
    while (e->MoveNext())
    {
        Ref<System::Object> item = e->get_Current();
        out.push_back(item ? item->ToString()->ToUTF8() : "null");
    }
    return out;
}

int32_t g_bodyRuns = 0;

Ref<IEnumerable<int32_t>> Evens(int32_t n)
{
    ++g_bodyRuns;
    for (int32_t i = 0; i < n; i += 2)
        co_yield i;
}

Ref<IEnumerator<Ref<String>>> Labels(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        co_yield String::FromUTF8(("label-" + std::to_string(i)).c_str());
}

// Its locals live in the collected frame: strings made before the first value and checked at
// every one (collections run between values under SCRIPTRT_GC_STRESS, and here by hand).
Ref<IEnumerable<int32_t>> KeepsLocals(int32_t n)
{
    Ref<String> a = String::Concat(String::FromUTF8("alpha-"), String::FromUTF8("1"));
    auto list = List<Ref<String>>::New();
    list->Add(String::FromUTF8("beta"));
    for (int32_t i = 0; i < n; ++i)
    {
        scriptrt::GCCollect();
        co_yield a->ToUTF8() == "alpha-1" && (*list)[0]->ToUTF8() == "beta" ? i : -1;
    }
}

Ref<IEnumerator<int32_t>> Throws()
{
    co_yield 1;
    scriptrt::RaiseNotSupported("stop");
}

TEST(Enumerables, TypedIterators)
{
    g_bodyRuns = 0;
    Ref<IEnumerable<int32_t>> evens = Evens(7);
    EXPECT_EQ(g_bodyRuns, 0); // nothing runs before the first MoveNext
    EXPECT_EQ(Walk(evens), (Values{0, 2, 4, 6}));
    EXPECT_EQ(Walk(evens), (Values{0, 2, 4, 6})); // twice alike
    EXPECT_EQ(WalkBoxed(Ref<System::Collections::IEnumerable>(evens)), (Texts{"0", "2", "4", "6"}));
    EXPECT_EQ(g_bodyRuns, 1);

    // Two walks side by side see the same values.
    Ref<IEnumerable<int32_t>> interleaved = Evens(5);
    Ref<IEnumerator<int32_t>> a = interleaved->GetTypedEnumerator();
    Ref<IEnumerator<int32_t>> b = interleaved->GetTypedEnumerator();
    Values seenA, seenB;
    while (a->MoveNext())
    {
        seenA.push_back(a->get_TypedCurrent());
        if (b->MoveNext())
            seenB.push_back(b->get_TypedCurrent());
    }
    EXPECT_EQ(seenA, (Values{0, 2, 4}));
    EXPECT_EQ(seenB, (Values{0, 2, 4}));

    Ref<IEnumerator<Ref<String>>> labels = Labels(2);
    const scriptrt::ClassInfo* k = labels->q_object()->GetClassInfo();
    EXPECT_EQ(k->layoutProblem, nullptr);
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IEnumerator<Ref<String>>::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, System::Collections::IEnumerator::Class()));
    ASSERT_TRUE(labels->MoveNext());
    EXPECT_EQ(labels->get_TypedCurrent()->ToUTF8(), "label-0");
    EXPECT_EQ(
        scriptrt::Cast<String>(static_cast<System::Collections::IEnumerator*>(labels.get())->get_Current())->ToUTF8(),
        "label-0");
    EXPECT_EQ(RtTest::ThrownText([&] { labels->Reset(); }).rfind("System.NotSupportedException", 0), 0u);
    EXPECT_EQ(
        RtTest::ThrownText([&] { evens->GetTypedEnumerator()->Reset(); }).rfind("System.NotSupportedException", 0), 0u);
    labels->Dispose(); // stops the body
    EXPECT_FALSE(labels->MoveNext());

    // The scheduler's form: a typed enumerator is a System.Collections.IEnumerator.
    Ref<System::Collections::IEnumerator> plain = Labels(1);
    ASSERT_TRUE(plain->MoveNext());
    EXPECT_EQ(scriptrt::Cast<String>(plain->get_Current())->ToUTF8(), "label-0");
    EXPECT_FALSE(plain->MoveNext());

    Ref<IEnumerator<int32_t>> throws = Throws();
    ASSERT_TRUE(throws->MoveNext());
    EXPECT_EQ(RtTest::ThrownText([&] { throws->MoveNext(); }).rfind("System.NotSupportedException", 0), 0u);
    EXPECT_FALSE(throws->MoveNext()); // ended by the exception
}

TEST(Enumerables, AnIteratorKeepsItsLocalsAcrossCollections)
{
    Ref<IEnumerable<int32_t>> kept = KeepsLocals(20);
    Values expected;
    for (int32_t i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(Walk(kept), expected);
    scriptrt::GCCollect();
    EXPECT_EQ(Walk(kept), expected);
}

TEST(Enumerables, AListThroughTheGenericAndTheNonGenericInterfaces)
{
    auto list = List<int32_t>::New();
    for (int32_t v : {3, 1, 4})
        list->Add(v);
    Ref<IEnumerable<int32_t>> typed = list;
    EXPECT_EQ(Walk(typed), (std::vector<int32_t>{3, 1, 4}));
    EXPECT_EQ(Walk(typed), (std::vector<int32_t>{3, 1, 4})); // a new walk each time
    Ref<System::Collections::IEnumerable> plain = list;
    EXPECT_EQ(WalkBoxed(plain), (std::vector<std::string>{"3", "1", "4"}));

    auto names = List<Ref<String>>::New();
    names->Add(String::FromUTF8("Kestrel"));
    names->Add(nullptr);
    EXPECT_EQ(WalkBoxed(names), (std::vector<std::string>{"Kestrel", "null"}));

    // The class records: the closed interfaces, what they extend, and what the list implements.
    const scriptrt::ClassInfo* enumerable = IEnumerable<int32_t>::Class();
    const scriptrt::ClassInfo* enumerator = IEnumerator<int32_t>::Class();
    EXPECT_TRUE(enumerable->IsInterface());
    EXPECT_STREQ(enumerable->name, "IEnumerable`1");
    EXPECT_STREQ(enumerator->name, "IEnumerator`1");
    EXPECT_EQ(enumerator->genericDefinitionClass, scriptrt::IEnumeratorDefinitionClass());
    EXPECT_TRUE(scriptrt::IsSubclassOf(List<int32_t>::Class(), enumerable));
    EXPECT_TRUE(scriptrt::IsSubclassOf(List<int32_t>::Class(), System::Collections::IEnumerable::Class()));
    EXPECT_FALSE(scriptrt::IsSubclassOf(List<int32_t>::Class(), IEnumerable<float>::Class()));
    Ref<IEnumerator<int32_t>> e = list->GetTypedEnumerator();
    const scriptrt::ClassInfo* k = e->q_object()->GetClassInfo();
    EXPECT_EQ(k->layoutProblem, nullptr);
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, enumerator));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, System::IDisposable::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, System::Collections::IEnumerator::Class()));
    // Managed callers find the typed accessor under its managed name.
    const scriptrt::MethodInfo* current = scriptrt::FindMethodWithFlags(k, "get_Current", 0, 0);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->returnType->klass, scriptrt::Core().int32);
}

// Every collection walks through both interfaces in its own order (a stack top to bottom, a queue
// from its head after wrapping round, a set skipping freed slots) and refuses to go on after a
// change.
TEST(Enumerables, SetsQueuesAndStacks)
{
    auto set = HashSet<int32_t>::New();
    for (int32_t v : {5, 7, 9, 11})
        set->Add(v);
    set->Remove(7);
    auto queue = Queue<int32_t>::New();
    for (int32_t v : {1, 2, 3, 4})
        queue->Enqueue(v);
    queue->Dequeue();
    queue->Dequeue();
    queue->Enqueue(5); // wraps round the ring
    auto stack = Stack<int32_t>::New();
    for (int32_t v : {1, 2, 3})
        stack->Push(v);

    struct Case
    {
        const char* name;
        Ref<IEnumerable<int32_t>> enumerable;
        Values expected;
        void (*change)(System::Object*);
    };
    const Case cases[] = {
        {"HashSet", set, {5, 9, 11}, [](System::Object* o) { static_cast<HashSet<int32_t>*>(o)->Add(1); }},
        {"Queue", queue, {3, 4, 5}, [](System::Object* o) { static_cast<Queue<int32_t>*>(o)->Dequeue(); }},
        {"Stack", stack, {3, 2, 1}, [](System::Object* o) { static_cast<Stack<int32_t>*>(o)->Push(0); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Walk(c.enumerable), c.expected) << c.name;
        Texts boxed;
        for (int32_t v : c.expected)
            boxed.push_back(std::to_string(v));
        EXPECT_EQ(WalkBoxed(Ref<System::Collections::IEnumerable>(c.enumerable)), boxed) << c.name;
        System::Object* collection = c.enumerable->q_object();
        EXPECT_EQ(collection->GetClassInfo()->layoutProblem, nullptr) << c.name;
        EXPECT_TRUE(scriptrt::IsSubclassOf(collection->GetClassInfo(), IEnumerable<int32_t>::Class())) << c.name;
        Ref<IEnumerator<int32_t>> e = c.enumerable->GetTypedEnumerator();
        ASSERT_TRUE(e->MoveNext()) << c.name;
        c.change(collection);
        EXPECT_EQ(RtTest::ThrownText([&] { e->MoveNext(); }).rfind("System.InvalidOperationException", 0), 0u)
            << c.name;
    }
}

// A dictionary walks its pairs in insertion order, freed slots reused first.
TEST(Enumerables, ADictionaryThroughTheInterfaces)
{
    auto d = Dictionary<Ref<String>, int32_t>::New();
    d->Add(String::FromUTF8("a"), 1);
    d->Add(String::FromUTF8("b"), 2);
    d->Add(String::FromUTF8("c"), 3);
    d->Remove(String::FromUTF8("b"));
    d->Add(String::FromUTF8("d"), 4); // takes b's slot
    Ref<IEnumerable<KeyValuePair<Ref<String>, int32_t>>> pairs = d;
    Texts seen;
    Ref<IEnumerator<KeyValuePair<Ref<String>, int32_t>>> e = pairs->GetTypedEnumerator();
    while (e->MoveNext())
        seen.push_back(e->get_TypedCurrent().Key->ToUTF8() + "=" + std::to_string(e->get_TypedCurrent().Value));
    EXPECT_EQ(seen, (Texts{"a=1", "d=4", "c=3"}));
    EXPECT_STREQ((KeyValuePair<Ref<String>, int32_t>::Class()->name), "KeyValuePair`2");
    EXPECT_TRUE((KeyValuePair<Ref<String>, int32_t>::Class()->IsValueType()));
    EXPECT_EQ(d->GetClassInfo()->layoutProblem, nullptr);
    // The boxed form is a box of the pair.
    Ref<System::Collections::IEnumerator> boxed = d->GetBoxedEnumerator();
    ASSERT_TRUE(boxed->MoveNext());
    auto first = scriptrt::Unbox<KeyValuePair<Ref<String>, int32_t>>(boxed->get_Current());
    EXPECT_EQ(first.Key->ToUTF8(), "a");
    d->Add(String::FromUTF8("e"), 5);
    EXPECT_EQ(RtTest::ThrownText([&] { boxed->MoveNext(); }).rfind("System.InvalidOperationException", 0), 0u);
}

// An array through the adapter: every walk reads the elements as they are then.
TEST(Enumerables, ArraysThroughTheAdapter)
{
    auto values = scriptrt::Array<int32_t>::New(3);
    (*values)[0] = 4;
    (*values)[1] = 5;
    (*values)[2] = 6;
    Ref<IEnumerable<int32_t>> enumerable = scriptrt::AsEnumerable(values);
    EXPECT_EQ(Walk(enumerable), (Values{4, 5, 6}));
    (*values)[1] = 9;
    EXPECT_EQ(Walk(enumerable), (Values{4, 9, 6}));
    EXPECT_EQ(WalkBoxed(Ref<System::Collections::IEnumerable>(enumerable)), (Texts{"4", "9", "6"}));
    EXPECT_EQ(Walk(scriptrt::AsEnumerable(scriptrt::Array<int32_t>::New(0))), Values{});
    EXPECT_EQ(enumerable->q_object()->GetClassInfo()->layoutProblem, nullptr);
    EXPECT_EQ(RtTest::ThrownText([] {
                  scriptrt::AsEnumerable(Ref<scriptrt::Array<int32_t>>());
              }).rfind("System.ArgumentNullException", 0),
              0u);
}

// Changing the list during a walk raises invalid-operation at the next MoveNext (and at Reset),
// through either interface; an unchanged list can be reset and walked again.
TEST(Enumerables, ModifyingDuringEnumerationAndReset)
{
    auto list = List<int32_t>::New();
    list->Add(1);
    list->Add(2);
    using Change = void (*)(List<int32_t>&);
    const Change changes[] = {
        [](List<int32_t>& l) { l.Add(3); },
        [](List<int32_t>& l) { l.set_Item(0, 9); },
        [](List<int32_t>& l) { l.RemoveAt(1); },
        [](List<int32_t>& l) { l.Clear(); },
    };
    auto refill = [&] {
        list->Clear();
        list->Add(1);
        list->Add(2);
    };
    for (Change change : changes)
    {
        Ref<IEnumerator<int32_t>> typed = list->GetTypedEnumerator();
        ASSERT_TRUE(typed->MoveNext());
        change(*list);
        EXPECT_EQ(RtTest::ThrownText([&] {
                      typed->MoveNext();
                  }).rfind("System.InvalidOperationException: Collection was modified", 0),
                  0u);
        EXPECT_EQ(RtTest::ThrownText([&] { typed->Reset(); }).rfind("System.InvalidOperationException", 0), 0u);
        refill();
        Ref<System::Collections::IEnumerator> boxed = list->GetBoxedEnumerator();
        boxed->MoveNext();
        change(*list);
        EXPECT_EQ(RtTest::ThrownText([&] { boxed->MoveNext(); }).rfind("System.InvalidOperationException", 0), 0u);
        refill();
    }

    Ref<IEnumerator<int32_t>> e = list->GetTypedEnumerator();
    while (e->MoveNext())
    {
    }
    EXPECT_FALSE(e->MoveNext()); // finished stays finished
    EXPECT_EQ(e->get_TypedCurrent(), 0);
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_TypedCurrent(), 1);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(static_cast<System::Collections::IEnumerator*>(e.get())->get_Current()), 1);
}

// Native readers take the list's items, size and version at fixed offsets: the interface bases
// come after them.
TEST(Enumerables, TheListKeepsItsFieldOffsets)
{
    for (const scriptrt::ClassInfo* k : {List<int32_t>::Class(), List<Ref<String>>::Class()})
    {
        EXPECT_EQ(k->layoutProblem, nullptr);
        const scriptrt::FieldInfo* items = scriptrt::GetGenericListItemsField(k);
        ASSERT_NE(items, nullptr);
        EXPECT_STREQ(items->name, "_items");
        EXPECT_EQ(items->offset, 16);
        EXPECT_EQ(scriptrt::ClassGetFieldFromName(k, "_size")->offset, 24);
        EXPECT_EQ(scriptrt::ClassGetFieldFromName(k, "_version")->offset, 28);
    }
    auto list = List<int32_t>::New();
    list->Add(5);
    list->Add(6);
    auto* bytes = reinterpret_cast<char*>(list.object());
    int32_t size = 0;
    std::memcpy(&size, bytes + 24, 4);
    EXPECT_EQ(size, 2);
}

// An enumerator keeps its list alive and its walk right while collections run.
TEST(Enumerables, AnEnumeratorSurvivesCollections)
{
    Ref<IEnumerator<Ref<String>>> e;
    {
        auto list = List<Ref<String>>::New();
        for (int i = 0; i < 50; ++i)
            list->Add(String::FromUTF8(std::to_string(i).c_str()));
        e = list->GetTypedEnumerator();
    }
    int32_t seen = 0;
    while (e->MoveNext())
    {
        scriptrt::GCCollect();
        EXPECT_EQ(e->get_TypedCurrent()->ToUTF8(), std::to_string(seen));
        ++seen;
    }
    EXPECT_EQ(seen, 50);
}

} // namespace
