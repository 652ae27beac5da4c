#include "Runtime/Core/Files/File.h"

#include <chrono>

#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

using FileTest = TempFolderTest;

TEST_F(FileTest, SequentialReadsWritesAndSeeks)
{
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(Path("f"), FileOpenMode::Write));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("hello ", 6));
    EXPECT_TRUE(file.Write("world", 5));
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile("f"), "hello world");

    ASSERT_TRUE(file.Open(Path("f"), FileOpenMode::Read));
    EXPECT_EQ(file.GetFileLength(), 11u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.Read(buffer, 16), 6u); // the rest
    EXPECT_EQ(std::string(buffer, 6), " world");
    EXPECT_EQ(file.Read(buffer, 16), 0u);

    EXPECT_EQ(file.ReadAt(6, buffer, 3), 3u);
    EXPECT_EQ(file.GetPosition(), 9u);
    EXPECT_TRUE(file.Seek(2));
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "llo");

    // Opening again closes what was open and starts at 0.
    WriteFile("g", "other");
    ASSERT_TRUE(file.Open(Path("g"), FileOpenMode::Read));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Read(buffer, 16), 5u);
}

TEST_F(FileTest, FailedOpenLeavesTheFileClosed)
{
    File file;
    WriteFile("f", "x");
    ASSERT_TRUE(file.Open(Path("f"), FileOpenMode::Read));
    EXPECT_FALSE(file.Open(Path("missing"), FileOpenMode::Read));
    EXPECT_FALSE(file.IsOpen());
    char buffer[1];
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(file.GetFileLength(), 0u);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, RetryTriesFiveTimes)
{
    File file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(Path("never"), FileOpenMode::Read, kFileOpenRetry));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.79); // four waits of 0.2 seconds
    EXPECT_FALSE(file.IsOpen());

    // Without the flag one attempt, no wait to speak of.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(Path("never"), FileOpenMode::Read));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 0.19);
}
