// The embedding interface's forwards that the other suites do not reach.
#include <gtest/gtest.h>

#include <cstring>

#include "TestClasses.h"
#include "scriptrt/Embedding.h"

using namespace scriptrt;
using namespace RtTest;

TEST(Embedding, StringsObjectsAndMethods)
{
    System::String* s = StringNew("h\xc3\xa9llo");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StringLength(s), 5);
    EXPECT_EQ(StringChars(s)[1], u'\u00e9');
    EXPECT_EQ(StringNew(nullptr), nullptr);
    EXPECT_EQ(StringLength(StringNewLength("abcdef", 3)), 3);

    Ref<Cruiser> c = scriptrt::New<Cruiser>();
    const MethodInfo* update = FindMethodWithFlags(Ship::Class(), "Update", 0, 0);
    EXPECT_EQ(ObjectGetVirtualMethod(c.object(), update), update);
    EXPECT_EQ(ObjectGetVirtualMethod(scriptrt::New<Unit>().object(), update), nullptr);
    EXPECT_EQ(ObjectGetVirtualMethod(nullptr, update), nullptr);

    int32_t v = 9;
    System::Object* box = ValueBox(Core().int32, &v);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(box)), 9);
    EXPECT_EQ(ObjectGetClass(box), Core().int32);
}

TEST(Embedding, GenericCollectionTestsAndEnumReport)
{
    EXPECT_FALSE(IsGenericListClass(Unit::Class()));
    EXPECT_FALSE(IsGenericDictionaryClass(Core().string));
    EXPECT_EQ(GetGenericListItemsField(Unit::Class()), nullptr);
    EXPECT_FALSE(ClassIsGeneric(Unit::Class()));
    EXPECT_FALSE(ClassIsInflated(Unit::Class()));
    EXPECT_EQ(FirstNonGenericBase(Cruiser::Class(), Unit::Class()), Cruiser::Class());

    char* text = ReportUnsupportedEnumType(ClassGetFieldFromName(Fleet::Class(), "stance"));
    EXPECT_STREQ(text, "Unsupported enum type 'Int32' used for field 'stance' in class 'Fleet'");
    Free(text);
}
