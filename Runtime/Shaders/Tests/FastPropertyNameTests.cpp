#include "Runtime/Shaders/FastPropertyName.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/Tests/ShaderTestClasses.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
struct BuiltinCase
{
    const char* text;
    uint32_t id;
    const char* canonical; // what GetName gives back
};

const BuiltinCase kBuiltinCases[] = {
    {"quellin_SHAr", 0x40000000u | 63, "quellin_SHAr"},
    {"_Time", 0x40000000u | 70, "_Time"},
    {"quellin_LightColor", 0x40000000u | 0, "quellin_LightColor0"},
    {"glstate_light2_position", 0x40000000u | 10, "quellin_LightPosition2"},
    {"quellin_StereoEyeIndex", 0x40000000u | 109, "quellin_StereoEyeIndex"},
    {"_World2Shadow2", 0x80000000u | 8, "quellin_WorldToShadow2"},
    {"quellin_World2Shadow2", 0x80000000u | 8, "quellin_WorldToShadow2"},
    {"quellin_WorldToShadow", 0x80000000u | 6, "quellin_WorldToShadow0"},
    {"_LightMatrix0", 0x80000000u | 15, "quellin_WorldToLight"},
    {"white", 0xC0000000u | 0, "white"},
    {"quellin_ProbeVolumeSH", 0xC0000000u | 21, "quellin_ProbeVolumeSH"},
};

TEST(FastPropertyName, BuiltinNamesCarryTheirTableTagAndReadBackTheListName)
{
    for (const BuiltinCase& c : kBuiltinCases)
    {
        SCOPED_TRACE(c.text);
        const int32_t id = FastPropertyName::GetIndex(c.text);
        EXPECT_EQ(static_cast<uint32_t>(id), c.id);
        EXPECT_STREQ(FastPropertyName::GetName(id), c.canonical);
    }
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    int index = -1;
    EXPECT_TRUE(FindBuiltinPerDrawMatrixParam("_Object2World", index));
    EXPECT_EQ(index, 2);
}

TEST(FastPropertyName, OtherNamesCountUpInOrderOfFirstInterning)
{
    const int32_t before = PropertyNameTable::GetInternedCount();
    const int32_t a = FastPropertyName::GetIndex("_TestCountA");
    const int32_t b = FastPropertyName::GetIndex("_TestCountB");
    EXPECT_EQ(a, before);
    EXPECT_EQ(b, before + 1);
    // Interning again hands back the first identifier and does not count.
    EXPECT_EQ(FastPropertyName::GetIndex("_TestCountA"), a);
    EXPECT_EQ(PropertyNameTable::GetInternedCount(), before + 2);
    EXPECT_STREQ(FastPropertyName::GetName(a), "_TestCountA");
    // Case matters: a different text is a different name.
    EXPECT_NE(FastPropertyName::GetIndex("_testcounta"), a);
}

TEST(FastPropertyName, IdentifiersThatNameNothingReadBackAsNotInitialised)
{
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFFF), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(static_cast<int32_t>(0x40000000u | 110)), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(static_cast<int32_t>(0x80000000u | 19)), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(static_cast<int32_t>(0xC0000000u | 22)), "<noninit>");
    EXPECT_EQ(FastPropertyName::GetIndex("<noninit>"), -1);
    EXPECT_EQ(FastPropertyName::GetIndex(nullptr), -1);
    FastPropertyName name;
    EXPECT_FALSE(name.IsValid());
    name.Init("_TestValid");
    EXPECT_TRUE(name.IsValid());
    name.Init("<noninit>");
    EXPECT_EQ(name.index, -1);
}

TEST(FastPropertyName, NamesQueuedAtStaticInitialisationAreResolvedInOrder)
{
    const FastPropertyName* queued[] = {&kSLPropQuellinStereoGlobals,  &kSLPropQuellinStereoGlobalsLeftRight,
                                        &kSLPropQuellinStereoEyeIndex, &kSLPropQuellinEyeIndexLeft,
                                        &kSLPropQuellinEyeIndexRight,  &kSLPropQuellinDrawCallInfo};
    const char* texts[] = {"QuellinStereoGlobals", "QuellinStereoGlobals_LeftRight", "QuellinStereoEyeIndex",
                           "QuellinEyeIndex_Left", "QuellinEyeIndex_Right",          "QuellinDrawCallInfo"};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(texts[i]);
        ASSERT_TRUE(queued[i]->IsValid());
        EXPECT_STREQ(queued[i]->GetName(), texts[i]);
        EXPECT_EQ(FastPropertyName::GetIndex(texts[i]), queued[i]->index);
        if (i > 0)
        {
            EXPECT_GT(queued[i]->index, queued[i - 1]->index);
        }
    }
}

TEST(FastPropertyName, TwoThreadsInterningOneNewTextShareOneIdentifier)
{
    for (int round = 0; round < 50; ++round)
    {
        const std::string text = "_TestRace" + std::to_string(round);
        const int32_t before = PropertyNameTable::GetInternedCount();
        int32_t ids[4] = {-1, -1, -1, -1};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] { ids[t] = FastPropertyName::GetIndex(text.c_str()); });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(ids[t], ids[0]);
        EXPECT_EQ(PropertyNameTable::GetInternedCount(), before + 1);
        EXPECT_EQ(FastPropertyName::GetName(before), text);
    }
}

TEST(FastPropertyName, NameHashIsTheMaskedCrc32AndFindsOnlyInternedNames)
{
    // "123456789" is the standard CRC-32 check value.
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);
    const int32_t id = FastPropertyName::GetIndex("_TestHashed");
    EXPECT_EQ(FastPropertyName::FindByNameHash(ComputePropertyNameHash("_TestHashed")), id);
    EXPECT_EQ(FastPropertyName::FindByNameHash(ComputePropertyNameHash("_TestNeverInterned")), -1);
    const int32_t builtin = FastPropertyName::GetIndex("_SinTime");
    EXPECT_EQ(FastPropertyName::FindByNameHash(ComputePropertyNameHash("_SinTime")), builtin);
}

TEST(FastPropertyName, StoredFormIsTheTextAndReadingInternsIt)
{
    PropertyNameHolder* written = NewObject<PropertyNameHolder>();
    PropertyNameHolder* read = NewObject<PropertyNameHolder>();
    written->property.Init("_TestStoredName");
    written->builtin.Init("_World2Shadow1");

    StoredBytes expected(false);
    expected.Str("").Str("_TestStoredName").Str("quellin_WorldToShadow1");
    const std::vector<uint8_t> bytes = WriteBytes(*written);
    EXPECT_EQ(FirstDifference(bytes, expected.bytes), -1);

    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    EXPECT_EQ(read->property, written->property);
    EXPECT_EQ(read->builtin.index, static_cast<int32_t>(0x80000000u | 7));

    // A text never seen before is interned by the read; the other byte order reads the same.
    StoredBytes swapped(true);
    swapped.Str("").Str("_TestStoredFresh").Str("<noninit>");
    ASSERT_TRUE(ReadBytes(*read, swapped.bytes, true));
    EXPECT_STREQ(read->property.GetName(), "_TestStoredFresh");
    EXPECT_EQ(read->builtin.index, -1);

    // Damaged records are refused or read without harm.
    ReadDamagedRecords(TypeOf<PropertyNameHolder>(), bytes, TreeOf(*written));
    Object::Destroy(written);
    Object::Destroy(read);
}
} // namespace
