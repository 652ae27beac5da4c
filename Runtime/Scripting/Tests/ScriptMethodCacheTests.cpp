// The global cache of methods looked up by name.
#include "Runtime/Scripting/ScriptMethodCache.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/Tests/ScriptCacheTestClasses.h"

namespace
{
// The engine's cache, empty for the test's duration.
struct EmptiedCache
{
    EmptiedCache() { ScriptMethodCache::Get().Clear(); }
    ~EmptiedCache() { ScriptMethodCache::Get().Clear(); }
    ScriptMethodCache& cache = ScriptMethodCache::Get();
};

std::string ClassOf(ScriptingMethodPtr method)
{
    return method ? ScriptingClassGetName(ScriptingMethodGetClass(method)) : "";
}
} // namespace

TEST(ScriptMethodCache, FindsThroughBaseClassesAndRemembersMisses)
{
    EmptiedCache emptied;
    ScriptMethodCache& cache = emptied.cache;
    const ScriptingClassPtr deckhand = CacheTest::Deckhand::Class();
    struct Case
    {
        const char* name;
        const char* declaredBy; // "" for none
    };
    const Case cases[] = {
        {"Update", "Deckhand"},           {"Awake", "Sailor"}, // from the base class
        {"OnApplicationPause", "Sailor"}, {"Sink", ""},        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassOf(CodeScriptCache::FindMethod(deckhand, c.name)), c.declaredBy) << c.name;
        const size_t entries = cache.GetEntryCount();
        // Asked again: answered from the cache, found or not.
        EXPECT_EQ(ClassOf(cache.Find(deckhand, c.name)), c.declaredBy) << c.name;
        EXPECT_EQ(cache.GetEntryCount(), entries) << c.name;
    }
    EXPECT_EQ(cache.GetEntryCount(), 5u);
    EXPECT_EQ(cache.Find(nullptr, "Update"), nullptr);
    EXPECT_EQ(cache.Find(deckhand, nullptr), nullptr);
    // The same name of another class is another entry.
    EXPECT_EQ(ClassOf(cache.Find(CacheTest::Sailor::Class(), "Update")), "Sailor");
    EXPECT_EQ(cache.GetEntryCount(), 6u);
}

TEST(ScriptMethodCache, NamesSharingAHashKeepTheirOwnEntries)
{
    EmptiedCache emptied;
    ScriptMethodCache& cache = emptied.cache;
    ASSERT_EQ(ScriptMethodCache::HashName("Signal_vuwaa"), ScriptMethodCache::HashName("Signal_casea"));
    ASSERT_EQ(ScriptMethodCache::HashName("Signal_vuwaa"), 0x145966a4u);
    const ScriptingClassPtr signals = CacheTest::Signals::Class();
    for (int round = 0; round < 2; ++round)
    {
        ScriptingMethodPtr first = cache.Find(signals, "Signal_vuwaa");
        ScriptingMethodPtr second = cache.Find(signals, "Signal_casea");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(ScriptingMethodGetName(first), "Signal_vuwaa");
        EXPECT_STREQ(ScriptingMethodGetName(second), "Signal_casea");
        // A third name with that hash that the class lacks is a miss of its own.
        EXPECT_EQ(cache.Find(signals, "Signal_none"), nullptr);
    }
    EXPECT_EQ(cache.GetEntryCount(), 3u);
}

TEST(ScriptMethodCache, DoublesBeyondHalfFullAndEmptiesAfterUnloads)
{
    EmptiedCache emptied;
    ScriptMethodCache& cache = emptied.cache;
    const ScriptingClassPtr sailor = CacheTest::Sailor::Class();
    EXPECT_EQ(cache.GetBucketCount(), ScriptMethodCache::kInitialBucketCount);
    for (int i = 0; i < 16; ++i)
        cache.Find(sailor, ("Missing" + std::to_string(i)).c_str());
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    cache.Find(sailor, "Missing16");
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    for (int i = 17; i < 33; ++i)
        cache.Find(sailor, ("Missing" + std::to_string(i)).c_str());
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    EXPECT_EQ(cache.GetEntryCount(), 33u);
    // Every entry is still found after the moves.
    for (int i = 0; i < 33; ++i)
        cache.Find(sailor, ("Missing" + std::to_string(i)).c_str());
    EXPECT_EQ(cache.GetEntryCount(), 33u);
    EXPECT_NE(cache.Find(sailor, "Update"), nullptr);

    // The script classes' start-up subscribed the cache to the unload of unused assets.
    GetGlobalCallbacks().didUnloadUnusedAssets.Invoke();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_NE(cache.Find(sailor, "Update"), nullptr);
}
