#include "Runtime/Shaders/ShaderKeywords.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Every case starts from the built-in tables, so indices handed out here do not leak.
class ShaderKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        ShaderRuntime::Cleanup();
        ShaderRuntime::Initialize();
    }
    void TearDown() override
    {
        ShaderRuntime::Cleanup();
        ShaderRuntime::Initialize();
        ClearLogOnceSet();
    }
};

struct KeywordCase
{
    const char* name;
    int32_t index;
};

TEST_F(ShaderKeywords, BuiltinNamesHaveFixedIndicesAndOtherCasingIsAnotherKeyword)
{
    const KeywordCase cases[] = {
        {"SPOT", 0},       {"SHADOWS_DEPTH", 5},   {"SHADOWS_CUBE", 7},         {"FOG_LINEAR", 15},
        {"_EMISSION", 18}, {"QUELLIN_HDR_ON", 21}, {"STEREO_INSTANCING_ON", 27}};
    for (const KeywordCase& c : cases)
    {
        EXPECT_EQ(ShaderKeywordMap::Create(c.name), c.index) << c.name;
        EXPECT_STREQ(ShaderKeywordMap::GetName(c.index), c.name);
    }
    const int32_t lower = ShaderKeywordMap::Create("fog_linear");
    EXPECT_EQ(lower, 28);
    EXPECT_EQ(ShaderKeywordMap::Create("fog_linear"), lower);
    EXPECT_EQ(ShaderKeywordMap::Create("FOG_LINEAR"), 15);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 29);
}

TEST_F(ShaderKeywords, PastTheLimitANewNameSharesIndex255AndLogsOncePerName)
{
    EXPECT_STREQ(ShaderKeywordMap::GetName(255), "");
    for (int i = ShaderKeywordMap::GetCount(); i < 256; ++i)
        EXPECT_EQ(ShaderKeywordMap::Create(("KW_" + std::to_string(i)).c_str()), i);
    EXPECT_STREQ(ShaderKeywordMap::GetName(255), "KW_255");

    LogRecorder log;
    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 256);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will "
                                       "be ignored."),
              1u);
    // The message lists the keywords in byte order: upper-case names before "_EMISSION".
    const std::string& message = log.lines[0].message;
    EXPECT_LT(message.find(" STEREO_INSTANCING_ON"), message.find(" _EMISSION"));

    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 255);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(ShaderKeywordMap::Create("ANOTHER_ONE"), 255);
    EXPECT_EQ(log.Count("keyword ANOTHER_ONE will be ignored"), 1u);
    EXPECT_EQ(ShaderKeywordMap::Create("KW_100"), 100);
}

TEST_F(ShaderKeywords, SortedNamesFollowByteOrderNotIndices)
{
    ShaderKeywordSet set;
    set.Enable(kKeywordEmission);
    set.Enable(21);
    set.Enable(ShaderKeywordMap::Create("ALPHA"));
    set.Enable(ShaderKeywordMap::Create("ALPHA_"));
    set.Enable(200); // no name has this index yet
    const std::vector<std::string> expected = {"", "ALPHA", "ALPHA_", "QUELLIN_HDR_ON", "_EMISSION"};
    EXPECT_EQ(KeywordSetToSortedNames(set), expected);
}

TEST_F(ShaderKeywords, SetOperationsWorkAcrossWords)
{
    ShaderKeywordSet a;
    ShaderKeywordSet b;
    for (int32_t index : {0, 63, 64, 127, 200, 255})
        a.Enable(index);
    b.Enable(1);
    b.Enable(255);
    EXPECT_EQ(a.Count(), 6);
    a.Union(b);
    EXPECT_EQ(a.Count(), 7);
    EXPECT_TRUE(a.IsEnabled(64) && a.IsEnabled(1) && !a.IsEnabled(65));
    EXPECT_EQ(a.words[1], (uint64_t(1) << 63) | 1u);
    a.Disable(64);
    EXPECT_FALSE(a.IsEnabled(64));
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
}

TEST_F(ShaderKeywords, TwoThreadsAddingNamesGetDistinctStableIndices)
{
    constexpr int kPerThread = 100;
    std::vector<int32_t> first(kPerThread);
    std::vector<int32_t> second(kPerThread);
    auto add = [](const char* prefix, std::vector<int32_t>& out) {
        for (int i = 0; i < kPerThread; ++i)
            out[size_t(i)] = ShaderKeywordMap::Create((prefix + std::to_string(i)).c_str());
    };
    std::thread a(add, "A_", std::ref(first));
    std::thread b(add, "B_", std::ref(second));
    a.join();
    b.join();
    std::vector<bool> seen(256, false);
    for (const std::vector<int32_t>* list : {&first, &second})
    {
        for (int32_t index : *list)
        {
            ASSERT_GE(index, kBuiltinShaderKeywordCount);
            ASSERT_LT(index, 256);
            EXPECT_FALSE(seen[size_t(index)]) << index;
            seen[size_t(index)] = true;
        }
    }
    for (int i = 0; i < kPerThread; ++i)
    {
        EXPECT_EQ(ShaderKeywordMap::Create(("A_" + std::to_string(i)).c_str()), first[size_t(i)]);
        EXPECT_EQ(ShaderKeywordMap::Create(("B_" + std::to_string(i)).c_str()), second[size_t(i)]);
    }
}

TEST_F(ShaderKeywords, TagTextsIgnoreCaseAndUnknownIdsReadAsUnknownTag)
{
    EXPECT_EQ(ShaderTagMap::GetOrCreate("queue"), kShaderTagQueue);
    EXPECT_EQ(ShaderTagMap::GetOrCreate("Queue"), kShaderTagQueue);
    EXPECT_EQ(ShaderTagMap::GetOrCreate("shadowcaster"), kShaderTagShadowCaster);
    const int32_t transparent = ShaderTagMap::GetOrCreate("Transparent");
    EXPECT_EQ(transparent, kShaderTagStartCount);
    EXPECT_EQ(ShaderTagMap::GetOrCreate("TRANSPARENT"), transparent);
    EXPECT_EQ(ShaderTagMap::GetName(transparent), "Transparent");
    EXPECT_EQ(ShaderTagMap::GetName(kShaderTagQueue), "QUEUE");
    EXPECT_EQ(ShaderTagMap::GetName(999), "<unknown tag>");
}
} // namespace
