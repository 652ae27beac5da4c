// The UI library's containers and setters: the ordered hash list's index upkeep, the recycle
// pool's counts and refusal of an object already waiting, shared list pools, the set-if-changed
// rules and the clip-rect arithmetic with the clipper registry.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ScriptAPI/Object.h"
#include "ScriptUI/Core/OrderedHashList.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Core/RectClipperRegistry.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
// A pooled test object.
class PooledThing : public System::Object
{
    SCRIPT_CLASS(PooledThing, System::Object);

public:
    int32_t acquired;
    int32_t recycled;
};

class CountingClipper : public System::Object, public QuellinEngine::UI::IRectClipper
{
    SCRIPT_CLASS(CountingClipper, System::Object);

public:
    int32_t applied;
    void ApplyClipping() override { ++applied; }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::PooledThing, "UITests", SCRIPT_FIELD(acquired), SCRIPT_FIELD(recycled));
SCRIPT_REFLECT(UITests::CountingClipper, "UITests", SCRIPT_FIELD(applied),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRectClipper));

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using StringList = OrderedHashList<Ref<System::String>>;

Ref<StringList> ListOf(std::initializer_list<const char*> names)
{
    Ref<StringList> list = StringList::New();
    for (const char* n : names)
        list->Add(System::String::FromUTF8(n));
    return list;
}

std::string Items(const Ref<StringList>& list)
{
    std::string out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        out += (i ? "," : "") + list->Get(i)->ToUTF8();
        EXPECT_EQ(list->IndexOf(list->Get(i)), i) << "index map out of step at " << i;
    }
    return out;
}

class OrderedHashListTest : public UIWorldTest
{
};
class RecyclePoolTest : public UIWorldTest
{
};
class SharedListPoolTest : public UIWorldTest
{
};
class PropertySettersTest : public UIWorldTest
{
};
class ClipRectMathTest : public UIWorldTest
{
};
class RectClipperRegistryTest : public UIWorldTest
{
};

TEST_F(OrderedHashListTest, RemovalsMoveTheLastIntoTheHole)
{
    struct Case
    {
        std::initializer_list<const char*> start;
        const char* removed;
        const char* left;
    };
    const Case cases[] = {
        {{"a"}, "a", ""},
        {{"a", "b", "c"}, "a", "c,b"},
        {{"a", "b", "c"}, "c", "a,b"},
        {{"a", "b", "c"}, "x", "a,b,c"},
    };
    for (const Case& c : cases)
    {
        Ref<StringList> list = ListOf(c.start);
        EXPECT_EQ(list->Remove(System::String::FromUTF8(c.removed)), std::string(c.removed) != "x");
        EXPECT_EQ(Items(list), c.left) << c.removed;
        EXPECT_FALSE(list->Contains(System::String::FromUTF8(c.removed)));
    }
}

TEST_F(OrderedHashListTest, RemoveWhereSortSetAndRefusals)
{
    Ref<StringList> list = ListOf({"d", "b", "a", "c"});
    list->SortBy([](const Ref<System::String>& x, const Ref<System::String>& y) {
        return System::String::CompareOrdinal(x, y);
    });
    EXPECT_EQ(Items(list), "a,b,c,d");

    list->Set(1, "e"_s);
    EXPECT_FALSE(list->Contains("b"_s));
    EXPECT_EQ(list->IndexOf("e"_s), 1);
    EXPECT_EQ(list->IndexOf("b"_s), -1);

    list->RemoveWhere([](const Ref<System::String>& s) { return s->ToUTF8() != "c"; });
    EXPECT_EQ(Items(list), "c");
    list->RemoveWhere([](const Ref<System::String>&) { return true; });
    EXPECT_EQ(list->get_Count(), 0);

    EXPECT_TRUE(list->AddIfAbsent("a"_s));
    EXPECT_FALSE(list->AddIfAbsent("a"_s));
    EXPECT_THROW(list->Add("a"_s), scriptrt::Catch<System::ArgumentException>);
    EXPECT_THROW(list->Get(1), scriptrt::Catch<System::ArgumentOutOfRangeException>);
    EXPECT_THROW(list->Insert(0, "z"_s), scriptrt::Catch<System::NotSupportedException>);
    EXPECT_THROW(list->GetEnumerator(), scriptrt::Catch<System::NotImplementedException>);
    EXPECT_EQ(Items(list), "a");
    EXPECT_FALSE(list->get_IsReadOnly());
}

TEST_F(RecyclePoolTest, CountsRunsActionsAndNeverHandsOneObjectTwice)
{
    using Pool = RecyclePool<PooledThing>;
    Ref<Pool> pool = Pool::New(Ref<Pool::Action>(scriptrt::Lambda([](Ref<PooledThing> t) { ++t->acquired; })),
                               Ref<Pool::Action>(scriptrt::Lambda([](Ref<PooledThing> t) { ++t->recycled; })));
    Ref<PooledThing> a = pool->Acquire(), b = pool->Acquire();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(pool->get_countAll(), 2);
    EXPECT_EQ(pool->get_countActive(), 2);
    EXPECT_EQ(pool->get_countInactive(), 0);

    LogRecorder log;
    pool->Recycle(a);
    pool->Recycle(b);
    pool->Recycle(a); // deeper than the top: still refused
    pool->Recycle(a);
    EXPECT_EQ(log.Count(kLogTypeError, "Recycle refused"), 2u);
    EXPECT_EQ(a->recycled, 1);
    EXPECT_EQ(pool->get_countInactive(), 2);

    Ref<PooledThing> first = pool->Acquire(), second = pool->Acquire(), third = pool->Acquire();
    EXPECT_EQ(first.get(), b.get()); // last returned on top
    EXPECT_EQ(second.get(), a.get());
    EXPECT_NE(third.get(), a.get());
    EXPECT_EQ(pool->get_countAll(), 3);
    EXPECT_EQ(a->acquired, 2);
}

TEST_F(SharedListPoolTest, HandsBackEmptyListsOfEachType)
{
    using Ints = SharedListPool<int32_t>;
    Ref<Ints::ListType> list = Ints::Acquire();
    list->Add(7);
    list->Add(8);
    Ints::Recycle(list);
    Ref<Ints::ListType> again = Ints::Acquire();
    EXPECT_EQ(again.get(), list.get());
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_GE(again->get_Capacity(), 2); // capacity kept
    Ints::Recycle(again);
    EXPECT_NE(static_cast<System::Object*>(SharedListPool<float>::Instance().get()),
              static_cast<System::Object*>(Ints::Instance().get()));
}

TEST_F(PropertySettersTest, ChangeOnlyOnRealChange)
{
    Color c(0.5f, 0.5f, 0.5f, 1);
    EXPECT_FALSE(PropertySetters::SetColorIfChanged(c, Color(0.5f, 0.5f, 0.5f, 1)));
    EXPECT_TRUE(PropertySetters::SetColorIfChanged(c, Color(std::nextafter(0.5f, 1.0f), 0.5f, 0.5f, 1)));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    float f = nan;
    EXPECT_FALSE(PropertySetters::SetValueIfChanged(f, nan));
    EXPECT_TRUE(PropertySetters::SetValueIfChanged(f, 1.0f));
    EXPECT_FALSE(PropertySetters::SetValueIfChanged(f, 1.0f));
    bool b = false;
    EXPECT_TRUE(PropertySetters::SetValueIfChanged(b, true));
    char16_t ch = u'*';
    EXPECT_FALSE(PropertySetters::SetValueIfChanged(ch, u'*'));
    Vector2 v{1, 2};
    // Exact field equality, not the tolerant ==.
    EXPECT_TRUE(PropertySetters::SetValueIfChanged(v, Vector2{1, std::nextafter(2.0f, 3.0f)}));

    Ref<GameObject> none, object = GameObject::New("Setter"_s);
    EXPECT_FALSE(PropertySetters::SetReferenceIfChanged(none, Ref<GameObject>()));
    Ref<GameObject> field;
    EXPECT_TRUE(PropertySetters::SetReferenceIfChanged(field, object));
    EXPECT_FALSE(PropertySetters::SetReferenceIfChanged(field, object));
    Object::DestroyImmediate(object);
    EXPECT_FALSE(PropertySetters::SetReferenceIfChanged(field, Ref<GameObject>()));
    EXPECT_EQ(field.get(), object.get()); // the destroyed reference stays
}

TEST_F(ClipRectMathTest, IntersectsAndCombines)
{
    struct Case
    {
        Rect a, b, expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
        {Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), Rect(0, 0, 0, 0)},
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {Rect(-5, -5, 10, 10), Rect(0, 0, 100, 100), Rect(0, 0, 5, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipRectMath::IntersectRects(c.a, c.b), c.expected) << c.a.m_XMin << "," << c.b.m_XMin;

    using Rects = System::Collections::Generic::List<Rect>;
    struct Combined
    {
        std::vector<Rect> masks;
        bool valid;
        Rect expected;
    };
    const Combined combined[] = {
        {{}, false, Rect(0, 0, 0, 0)},
        {{Rect(1, 2, 30, 40)}, true, Rect(1, 2, 30, 40)},
        {{Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)}, false, Rect(0, 0, 0, 0)}, // only touching
        {{Rect(0, 0, 100, 100), Rect(20, 10, 100, 50), Rect(0, 30, 50, 100)}, true, Rect(20, 30, 30, 30)},
    };
    for (const Combined& c : combined)
    {
        Ref<Rects> list = Rects::New();
        for (const Rect& r : c.masks)
            list->Add(r);
        bool valid = !c.valid;
        EXPECT_EQ(ClipRectMath::FindCombinedClipRect(list, valid), c.expected);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(RectClipperRegistryTest, KeepsEachClipperOnceAndIgnoresNone)
{
    Ref<CountingClipper> clipper = scriptrt::Make<CountingClipper>();
    Ref<RectClipperRegistry> registry = RectClipperRegistry::GetInstance();
    const int32_t before = registry->get_clipperCount();
    RectClipperRegistry::AddClipper(clipper);
    RectClipperRegistry::AddClipper(clipper);
    RectClipperRegistry::AddClipper(nullptr);
    EXPECT_EQ(registry->get_clipperCount(), before + 1);
    registry->ApplyAllClipping();
    EXPECT_EQ(clipper->applied, 1);
    RectClipperRegistry::RemoveClipper(clipper);
    registry->ApplyAllClipping();
    EXPECT_EQ(clipper->applied, 1);
    EXPECT_EQ(registry->get_clipperCount(), before);
    EXPECT_THROW(RectClipperRegistry::RemoveClipper(nullptr), scriptrt::Catch<System::ArgumentNullException>);
}
} // namespace
} // namespace UITests
