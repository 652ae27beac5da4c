#include "Runtime/Shaders/Velmar/VelmarProgram.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace
{
ShaderKeywordSet Set(std::initializer_list<int32_t> indices)
{
    ShaderKeywordSet set;
    for (int32_t index : indices)
        set.Enable(index);
    return set;
}

constexpr int32_t A = 40, B = 41, C = 42;

Velmar::Program* MakeProgram(const std::vector<ShaderKeywordSet>& variants)
{
    Velmar::Program* program = new Velmar::Program(variants.size(), 1);
    for (const ShaderKeywordSet& keywords : variants)
        program->AddSubProgram(new Velmar::SubProgram("test", 4, "x", 1, nullptr, keywords));
    return program;
}

struct ChoiceCase
{
    const char* what;
    std::vector<ShaderKeywordSet> candidates;
    std::vector<ShaderKeywordSet> excluded;
    int32_t expected;
};

TEST(VelmarProgram, BestMatchScoresCommonKeywordsAndPenalisesExtraOnes)
{
    const ShaderKeywordSet requested = Set({A, B});
    EXPECT_EQ(Velmar::ScoreKeywordMatch(requested, Set({})), 0);
    EXPECT_EQ(Velmar::ScoreKeywordMatch(requested, Set({A})), 1);
    EXPECT_EQ(Velmar::ScoreKeywordMatch(requested, Set({A, C})), -15);
    EXPECT_EQ(Velmar::ScoreKeywordMatch(requested, Set({A, B})), 2);
    EXPECT_EQ(Velmar::ScoreKeywordMatch(requested, Set({C})), -16);

    const std::vector<ChoiceCase> cases = {
        {"exact match wins", {Set({}), Set({A}), Set({A, C}), Set({A, B})}, {}, 3},
        {"exact match excluded", {Set({}), Set({A}), Set({A, C}), Set({A, B})}, {Set({A, B})}, 1},
        {"least extra wins", {Set({C}), Set({A, C})}, {}, 1},
        {"ties go to the lower index", {Set({B}), Set({A})}, {}, 0},
        {"everything excluded", {Set({A})}, {Set({A})}, -1},
        {"no candidates", {}, {}, -1},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(Velmar::FindBestKeywordMatch(requested, c.candidates.data(), c.candidates.size(), c.excluded.data(),
                                               c.excluded.size()),
                  c.expected)
            << c.what;
}

TEST(VelmarProgram, AnswersAreCachedUntilVariantsAreRemoved)
{
    Velmar::Program* program = MakeProgram({Set({}), Set({A}), Set({A, B})});
    int32_t status = -1;
    Velmar::SubProgram* chosen = program->GetSubProgram(Set({A, B}), nullptr, status);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->keywords, Set({A, B}));
    EXPECT_EQ(status, Velmar::Program::kStatusNormal);
    EXPECT_EQ(program->GetCache().GetSize(), 1u);
    EXPECT_EQ(program->GetSubProgram(Set({A, B}), nullptr, status), chosen);
    EXPECT_EQ(program->GetCache().GetSize(), 1u);

    program->RemoveVariants({Set({A, B})});
    EXPECT_EQ(program->GetCache().GetSize(), 0u);
    EXPECT_EQ(program->GetSubProgramCount(), 2u);
    Velmar::SubProgram* next = program->GetSubProgram(Set({A, B}), nullptr, status);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->keywords, Set({A}));
    program->Release();
}

TEST(VelmarProgram, NoVariantsAndNoProgramIdAnswersNoneWithoutCaching)
{
    Velmar::Program* program = MakeProgram({});
    int32_t status = -1;
    EXPECT_EQ(program->GetSubProgram(Set({A}), nullptr, status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(program->GetCache().GetSize(), 0u);
    // With a program id the empty answer is cached.
    program->gpuProgramID = 3;
    EXPECT_EQ(program->GetSubProgram(Set({A}), nullptr, status), nullptr);
    EXPECT_EQ(program->GetCache().GetSize(), 1u);
    program->Release();
}

TEST(VelmarProgram, UnsupportedSetsAreSkippedOnTheNextSearch)
{
    Velmar::Program* program = MakeProgram({Set({A}), Set({A, B})});
    program->AddUnsupportedKeywordSet(Set({A, B}));
    program->AddUnsupportedKeywordSet(Set({A, B}));
    EXPECT_EQ(program->GetUnsupportedKeywordSets().size(), 1u);
    EXPECT_EQ(program->FindBestSubProgram(Set({A, B}))->keywords, Set({A}));
    EXPECT_TRUE(program->HasAnyVariantIn(program->GetUnsupportedKeywordSets()));
    program->Release();
}

TEST(VelmarProgram, CacheGrowsPastHalfFullAndFindsEveryKey)
{
    Velmar::SubProgramCache cache;
    std::vector<Velmar::SubProgram*> values;
    for (int32_t i = 0; i < 100; ++i)
    {
        const ShaderKeywordSet key = Set({i, i + 100});
        cache.Insert(key, Velmar::HashKeywordSet(key), reinterpret_cast<Velmar::SubProgram*>(uintptr_t(i + 1)));
    }
    EXPECT_EQ(cache.GetSize(), 100u);
    EXPECT_EQ(cache.GetBucketCount(), 256u);
    for (int32_t i = 0; i < 100; ++i)
    {
        const ShaderKeywordSet key = Set({i, i + 100});
        Velmar::SubProgram* found = nullptr;
        ASSERT_TRUE(cache.Find(key, Velmar::HashKeywordSet(key), found));
        EXPECT_EQ(found, reinterpret_cast<Velmar::SubProgram*>(uintptr_t(i + 1)));
    }
    Velmar::SubProgram* found = nullptr;
    const ShaderKeywordSet missing = Set({250, 251, 252});
    EXPECT_FALSE(cache.Find(missing, Velmar::HashKeywordSet(missing), found));
    cache.Clear();
    EXPECT_EQ(cache.GetBucketCount(), 32u);
}
} // namespace

namespace
{
TEST(VelmarProgram, TheKeywordSetHashSeesEveryWord)
{
    // Sets differing in one keyword of any word hash apart, so the cache's buckets spread.
    std::vector<uint32_t> hashes;
    for (int32_t index = 0; index < 256; ++index)
        hashes.push_back(Velmar::HashKeywordSet(Set({index})));
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
    EXPECT_NE(Velmar::HashKeywordSet(Set({})), Velmar::HashKeywordSet(Set({255})));
}
} // namespace
