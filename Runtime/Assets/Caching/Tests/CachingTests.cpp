// The bundle disk cache: cache names, expiry while the index is read, freeing space in
// least-recently-used order, protected folders, temporary folders, the "__info" formats,
// moves, and stream loads that cache, reload from the cache and keep the previous bundle when
// a re-download fails.
#include "Runtime/Assets/Caching/Caching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Assets/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace bundle_test;
namespace fs = std::filesystem;

const int64_t kDay = 86400;
int64_t g_Now = 0;
int64_t TestClock()
{
    return g_Now;
}

class CachingTest : public AssetBundleLoadTest
{
protected:
    void SetUp() override
    {
        AssetBundleLoadTest::SetUp();
        DestroyCachingManager();
        g_Now = 1800000000;
        SetCurrentUnixTimeForTesting(&TestClock);
        SetContainerFolder((folder / "container").string().c_str());
        root = folder / "container" / "Library" / "QuellinCache";
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCurrentUnixTimeForTesting(nullptr);
        SetContainerFolder(nullptr);
        AssetBundleLoadTest::TearDown();
    }

    static void WriteText(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An item folder last used at `time` holding `bytes` bytes of data.
    fs::path Item(const std::string& name, int64_t time, size_t bytes = 4)
    {
        const fs::path item = root / "Shared" / name;
        WriteText(item / "__info", "-1\n" + std::to_string(time) + "\n1\n__data\n");
        WriteText(item / "__data", std::string(bytes, 'd'));
        return item;
    }
    Cache& ReadyCache()
    {
        Cache& cache = *GetCachingManager().GetCaches();
        cache.WaitForIndex();
        return cache;
    }

    fs::path root;
};
} // namespace

TEST_F(CachingTest, CacheNamesHashTheLastPathComponentAndTheVersion)
{
    Cache& cache = ReadyCache();
    Hash128 version;
    version.u64[0] = 0x0807060504030201ull; // bytes 1 to 16 in memory order
    version.u64[1] = 0x100f0e0d0c0b0a09ull;
    struct Case
    {
        const char* url;
        Hash128 version;
        const char* name; // SHA-1 computed independently of the engine
    };
    const Case cases[] = {
        {"http://fleet/bundles/ships.bundle?v=3", Hash128(), "7df459e2a9bec8a95ef4912f886752b83f197d26"},
        {"ships.bundle", Hash128(), "7df459e2a9bec8a95ef4912f886752b83f197d26"},
        {"http://fleet/bundles/ships.bundle?v=3", version, "6659e104f3aa28c97372da05841f0158c3eb2266"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCacheNameForURL(cache, c.url, c.version), c.name) << c.url;
}

TEST_F(CachingTest, ItemsPastTheExpirationDelayAreDeletedWhileTheIndexIsRead)
{
    const fs::path old = Item("old", g_Now - 151 * kDay);
    const fs::path recent = Item("recent", g_Now - 149 * kDay);
    const fs::path unreadable = root / "Shared" / "unreadable";
    WriteText(unreadable / "__info", "garbage");
    Cache& cache = ReadyCache();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    ASSERT_EQ(cache.index.size(), 2u);
    EXPECT_EQ(cache.index.begin()->path, unreadable.string()); // time 0: first to go, never expires
    EXPECT_EQ(std::next(cache.index.begin())->lastUsed, g_Now - 149 * kDay);
}

TEST_F(CachingTest, MakeSpaceDeletesTheLeastRecentlyUsedFirstAndStopsWhenEnough)
{
    g_Now = 1000; // nothing has expired
    Cache& cache = ReadyCache();
    const fs::path early = Item("early", 100);
    const fs::path late = Item("late", 200);
    Caching::UpdateCacheEntry(cache, late.string(), 20);
    Caching::UpdateCacheEntry(cache, early.string(), 10);
    cache.maximumBytes = 35; // free space 5
    EXPECT_EQ(Caching::GetFreeSpace(cache), 5);
    EXPECT_TRUE(Caching::MakeSpace(cache, 12));
    EXPECT_FALSE(fs::exists(early));
    EXPECT_TRUE(fs::exists(late));
    EXPECT_EQ(Caching::GetFreeSpace(cache), 15);
    EXPECT_EQ(cache.index.size(), 1u);
}

TEST_F(CachingTest, FoldersInUseOrLockedAreNeverDeleted)
{
    g_Now = 1000;
    Cache& cache = ReadyCache();
    const fs::path used = Item("used", 100);
    const fs::path locked = Item("locked", 200);
    Caching::UpdateCacheEntry(cache, used.string(), 10);
    Caching::UpdateCacheEntry(cache, locked.string(), 10);
    Caching::MarkInUse(cache, used.string());
    WriteText(locked / "__lock", "");
    FileAccessor lockFile;
    ASSERT_TRUE(FileEntry((locked / "__lock").string().c_str()).Lock(kFileLockExclusive, &lockFile));
    cache.maximumBytes = 20;
    EXPECT_FALSE(Caching::MakeSpace(cache, 15));
    EXPECT_FALSE(Caching::CleanCache(cache, 15));
    EXPECT_TRUE(fs::exists(used));
    EXPECT_TRUE(fs::exists(locked));
    lockFile.Close();
    Caching::UnmarkInUse(cache, used.string());
    EXPECT_TRUE(Caching::CleanCache(cache, 15));
    EXPECT_FALSE(fs::exists(used));
}

TEST_F(CachingTest, StaleTemporaryFoldersAreRemovedAtStartUp)
{
    WriteText(root / "Temp" / "stale" / "__data", "x");
    WriteText(root / "Temp" / "unlocked" / "__lock", "");
    WriteText(root / "Temp" / "writing" / "__lock", "");
    FileAccessor lockFile;
    ASSERT_TRUE(FileEntry((root / "Temp" / "writing" / "__lock").string().c_str()).Lock(kFileLockExclusive, &lockFile));
    GetCachingManager();
    EXPECT_FALSE(fs::exists(root / "Temp" / "stale"));
    EXPECT_FALSE(fs::exists(root / "Temp" / "unlocked"));
    EXPECT_TRUE(fs::exists(root / "Temp" / "writing"));
    const std::string temp = GetCachingTempFolder();
    EXPECT_EQ(fs::path(temp).parent_path(), root / "Temp");
    EXPECT_EQ(fs::path(temp).filename().string().size(), 32u);
    EXPECT_TRUE(fs::is_directory(temp));
}

TEST_F(CachingTest, ItemInfoIsWrittenAndReadStrictly)
{
    const fs::path item = root / "Shared" / "item";
    fs::create_directories(item);
    EXPECT_EQ(Caching::WriteCacheInfo(item.string(), {"__data"}, 1234), 17u);
    EXPECT_EQ(ReadText(item / "__info"), "-1\n1234\n1\n__data\n");

    struct Case
    {
        const char* text;
        bool valid;
        int64_t time;
        size_t names;
    };
    const Case cases[] = {
        {"-1\n1234\n1\n__data\n", true, 1234, 1},
        {"-1\n\n1234\n\n1\n__data\nextra\n", true, 1234, 1}, // empty lines dropped, extra ignored
        {"-1\n1234\n2\n__data\n", false, 1234, 1},           // fewer names than counted
        {"-1\n1234\n0\n", false, 1234, 0},
        {"-1\n1234\n-3\n__data\n", false, 1234, 0},
        {"-1\n1234\n99999999999999\n__data\n", false, 1234, 1}, // huge: nothing allocated for it
        {"1\n1234\n1\n__data\n", false, 0, 0},
        {"garbage", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteText(item / "__info", c.text);
        int64_t time = -5;
        std::vector<std::string> names;
        EXPECT_EQ(Caching::ReadCacheInfo(item.string(), time, &names), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(time, c.time);
            EXPECT_EQ(names, std::vector<std::string>{"__data"});
        }
        EXPECT_LE(names.size(), 2u);
    }
}

TEST_F(CachingTest, TimesPastTheYear2038AreStoredWhole)
{
    // 2039-09-19: beyond the 32-bit seconds.
    g_Now = 2200000000;
    const fs::path item = root / "Shared" / "item";
    fs::create_directories(item);
    ASSERT_GT(Caching::WriteCacheInfo(item.string(), {"__data"}, g_Now), 0u);
    EXPECT_EQ(ReadText(item / "__info"), "-1\n2200000000\n1\n__data\n");
    int64_t time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(Caching::ReadCacheInfo(item.string(), time, &names));
    EXPECT_EQ(time, g_Now);

    // The cache's own expiration, written when the cache starts and read back at once.
    Cache& cache = ReadyCache();
    EXPECT_EQ(cache.expiration, uint64_t(g_Now + cache.expirationDelay));
}

TEST_F(CachingTest, MovingOntoAnExistingFolderFailsAndKeepsBoth)
{
    WriteText(root / "a" / "__data", "a");
    WriteText(root / "b" / "__data", "b");
    LogRecorder log;
    EXPECT_FALSE(MoveCacheFolder((root / "a").string().c_str(), (root / "b").string().c_str()));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unable to move cache folder '" + (root / "a").string() +
                                                       "' to '" + (root / "b").string() + "': destination exists"});
    EXPECT_EQ(ReadText(root / "a" / "__data"), "a");
    EXPECT_EQ(ReadText(root / "b" / "__data"), "b");
    EXPECT_TRUE(MoveCacheFolder((root / "a").string().c_str(), (root / "c").string().c_str()));
    EXPECT_EQ(ReadText(root / "c" / "__data"), "a");
}

TEST_F(CachingTest, AStreamedBundleIsCachedAndLoadsFromTheCacheAgain)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    Cache& cache = ReadyCache();
    const std::string name = GetCacheNameForURL(cache, "http://fleet/ships.bundle", Hash128());
    const fs::path item = root / "Shared" / name;

    auto* load = new AssetBundleLoadFromStreamAsyncOperation("http://fleet/ships.bundle");
    load->SetCacheName(name.c_str());
    load->SetThreadedConversion(true);
    load->SetExpectedCrc(m_StreamCrc);
    for (size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(load->FeedData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at)));
    ASSERT_TRUE(load->FinishData()) << load->GetErrorText().c_str();
    EXPECT_EQ(load->GetDataPath().c_str(), item.string());
    EXPECT_EQ(ReadText(item / "__info"), "-1\n" + std::to_string(g_Now) + "\n1\n__data\n");
    EXPECT_FALSE(fs::exists(item / "__lock"));
    EXPECT_TRUE(Caching::IsInUse(cache, item.string()));
    load->IntegrateMainThread();
    ASSERT_EQ(load->GetResult(), 0) << load->GetErrorText().c_str();
    auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    Drop(load);
    EXPECT_TRUE(Caching::IsInUse(cache, item.string()));
    AssetBundle::Unload(bundle, true);
    EXPECT_FALSE(Caching::IsInUse(cache, item.string()));
    EXPECT_TRUE(fs::exists(item / "__data"));
    EXPECT_TRUE(fs::is_empty(root / "Temp"));

    g_Now += 10;
    auto* again = new AssetBundleLoadFromStreamAsyncOperation("http://fleet/ships.bundle");
    ASSERT_TRUE(again->OpenCached(name.c_str()));
    again->IntegrateMainThread();
    ASSERT_EQ(again->GetResult(), 0) << again->GetErrorText().c_str();
    bundle = static_cast<AssetBundle*>(Object::IDToPointer(again->GetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ReadText(item / "__info"), "-1\n" + std::to_string(g_Now) + "\n1\n__data\n");
    Drop(again);
    AssetBundle::Unload(bundle, true);
    tracked.clear();
}

TEST_F(CachingTest, AFailedRedownloadKeepsThePreviousCachedBundle)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    const uint32_t crc = m_StreamCrc;
    Cache& cache = ReadyCache();
    const std::string name = "fleet";
    auto download = [&](const std::vector<uint8_t>& data, uint32_t expected) {
        auto* load = new AssetBundleLoadFromStreamAsyncOperation("http://fleet/ships.bundle");
        load->SetCacheName(name.c_str());
        load->SetExpectedCrc(expected);
        bool ok = true;
        for (size_t at = 0; at < data.size() && ok; at += 4096)
            ok = load->FeedData(data.data() + at, std::min<size_t>(4096, data.size() - at));
        ok = ok && load->FinishData();
        const int result = load->GetResult();
        Drop(load);
        return ok ? 0 : result;
    };
    auto loadsFromCache = [&] {
        auto* load = new AssetBundleLoadFromStreamAsyncOperation("cached");
        bool loaded = load->OpenCached(name.c_str());
        if (loaded)
        {
            load->IntegrateMainThread();
            loaded = load->GetResult() == 0;
            if (loaded)
                AssetBundle::Unload(static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID())), true);
        }
        Drop(load);
        return loaded;
    };
    ASSERT_EQ(download(bytes, crc), 0);
    ASSERT_TRUE(loadsFromCache());
    const std::string first = ReadText(root / "Shared" / name / "__data");

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    EXPECT_EQ(download(cut, crc), 9);
    EXPECT_TRUE(loadsFromCache());
    EXPECT_EQ(download(bytes, crc ^ 1), 2);
    EXPECT_TRUE(loadsFromCache());
    EXPECT_EQ(ReadText(root / "Shared" / name / "__data"), first);

    EXPECT_EQ(download(bytes, crc), 0); // a good one replaces it
    EXPECT_TRUE(loadsFromCache());
    EXPECT_EQ(cache.index.size(), 1u);
    tracked.clear();
}

TEST_F(CachingTest, ABundleThatDoesNotFitLoadsFromMemoryAndIsNotCached)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    Cache& cache = ReadyCache();
    cache.maximumBytes = 10;
    LogRecorder log;
    auto* load = new AssetBundleLoadFromStreamAsyncOperation("big");
    load->SetCacheName("big");
    for (size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(load->FeedData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at)));
    ASSERT_TRUE(load->FinishData());
    EXPECT_EQ(log.Count(kLogTypeWarning, "Not enough space in cache to write file."), 1u);
    EXPECT_EQ(std::string(load->GetDataPath().c_str()).rfind("mem:/", 0), 0u);
    EXPECT_TRUE(load->GetCacheName().empty());
    load->IntegrateMainThread();
    ASSERT_EQ(load->GetResult(), 0);
    AssetBundle::Unload(static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID())), true);
    Drop(load);
    EXPECT_FALSE(fs::exists(root / "Shared" / "big"));
    tracked.clear();
}
