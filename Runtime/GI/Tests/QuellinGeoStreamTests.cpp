#include "Runtime/GI/QuellinGeoStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"

namespace
{
class GeoStreamTest : public ::testing::Test
{
protected:
    MemoryFileSystem memory{"gistream:/"};
    std::vector<uint8_t> content;

    void SetUp() override
    {
        CreateFileSystem();
        GetFileSystem()->MountHandler(&memory);
        content.resize(10000);
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<uint8_t>(i * 31 + 7);
        FileAccessor file;
        ASSERT_TRUE(file.Open("gistream:/data", FileOpenMode::Write));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(content.size(), content.data(), &written));
    }
    void TearDown() override
    {
        GetFileSystem()->UnmountHandler(&memory);
        DestroyFileSystem();
    }
};
} // namespace

TEST_F(GeoStreamTest, SmallReadsInsideOneAlignedWindowFillItLargerOrCrossingReadsGoToTheFile)
{
    struct Case
    {
        uint64_t position;
        size_t length;
        uint64_t windowStart;
        uint64_t windowLength; // 0: read directly, the window stays empty
    };
    const Case cases[] = {
        {0, 5000, 0, 0},         // larger than the window
        {4090, 16, 0, 0},        // crosses the 4 KiB boundary
        {4000, 16, 0, 4096},     // fits the first window
        {8200, 100, 8192, 1808}, // the last window is short: the file ends
    };
    for (const Case& c : cases)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open("gistream:/data", FileOpenMode::Read));
        QuellinGeoStream stream(file);
        std::vector<uint8_t> out(c.length);
        ASSERT_TRUE(stream.SetPosition(static_cast<int64_t>(c.position)));
        EXPECT_EQ(stream.Read(out.data(), 1, c.length), c.length) << c.position;
        EXPECT_EQ(std::memcmp(out.data(), content.data() + c.position, c.length), 0) << c.position;
        EXPECT_EQ(stream.GetBufferLength(), c.windowLength) << c.position;
        if (c.windowLength > 0)
        {
            EXPECT_EQ(stream.GetBufferStart(), c.windowStart);
        }
        EXPECT_EQ(stream.GetPosition(), c.position + c.length);
        EXPECT_TRUE(stream.IsOk());
    }
}

TEST_F(GeoStreamTest, SeeksNeverFailAndAReadPastTheEndClearsOkForGood)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("gistream:/data", FileOpenMode::Read));
    QuellinGeoStream stream(file);
    uint32_t items[4];
    EXPECT_TRUE(stream.SetPosition(1 << 30));
    EXPECT_EQ(stream.Read(items, 4, 4), 0u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.GetPosition(), uint64_t(1) << 30); // a failed read does not move

    // Items that straddle the end: the whole items are counted, ok stays clear.
    EXPECT_TRUE(stream.SetPosition(9996));
    EXPECT_EQ(stream.Read(items, 4, 2), 1u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Read(items, 4, 0), 0u);
}

TEST_F(GeoStreamTest, WritesGatherInTheWindowAndReachTheFileWhenAWriteLeavesIt)
{
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open("gistream:/out", FileOpenMode::Write));
        QuellinGeoStream stream(file);
        const uint32_t a = 0x11223344, b = 0x55667788;
        EXPECT_EQ(stream.Write(&a, 4, 1), 1u);
        EXPECT_EQ(stream.Write(&b, 4, 1), 1u);
        EXPECT_EQ(file.Size(), 0u); // still in the window
        std::vector<uint8_t> big(5000, 0xAB);
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size()); // flushes, then goes straight
        EXPECT_EQ(file.Size(), 5008u);
        EXPECT_TRUE(stream.IsOk());
    }
    FileAccessor file;
    ASSERT_TRUE(file.Open("gistream:/out", FileOpenMode::Read));
    uint8_t head[9];
    uint64_t got = 0;
    ASSERT_TRUE(file.Read(9, head, &got));
    EXPECT_EQ(head[0], 0x44);
    EXPECT_EQ(head[4], 0x88);
    EXPECT_EQ(head[8], 0xAB);
}
