#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

using FileAccessorTest = TempFolderTest;

TEST_F(FileAccessorTest, OpeningAMissingFileFailsYetCloseIsHarmless)
{
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close()); // never opened
    EXPECT_FALSE(accessor.Open(Path("missing").c_str(), FileOpenMode::Read));
    EXPECT_TRUE(accessor.IsOpen());
    EXPECT_EQ(accessor.GetEntry().lastError, FileSystemError::NotFound);
    EXPECT_TRUE(accessor.Close());
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(OnDisk("missing"));
}

TEST_F(FileAccessorTest, ForwardsToTheHandlerAndClosesTwiceHarmlessly)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), FileOpenMode::Write));
    uint64_t written = 0;
    EXPECT_TRUE(accessor.Write(5, "hello", &written));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(accessor.Position(), 5u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(accessor.GetEntry().file, nullptr);
    EXPECT_TRUE(accessor.Close()); // the second close finds no stream
    EXPECT_EQ(ReadFile("f"), "hello");
}

TEST_F(FileAccessorTest, ReopeningReleasesTheStreamItHeld)
{
    WriteFile("a", "aaa");
    WriteFile("b", "bbbb");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("a").c_str(), FileOpenMode::Read));
    // The first stream is flushed and closed: what was written reaches the disk at once.
    ASSERT_TRUE(accessor.Open(Path("c").c_str(), FileOpenMode::Write));
    accessor.Write(2, "cc", nullptr);
    ASSERT_TRUE(accessor.Open(Path("b").c_str(), FileOpenMode::Read));
    EXPECT_EQ(ReadFile("c"), "cc");
    EXPECT_EQ(accessor.Size(), 4u);
}

TEST_F(FileAccessorTest, StreamEntryReadsAndWritesThroughTheAdapter)
{
    int closes = 0;
    int destroyed = 0;
    MemoryStream* stream = new (LabeledNew(sizeof(MemoryStream), kMemFile, alignof(MemoryStream), "", 0))
        MemoryStream(&closes, &destroyed);
    stream->bytes = "0123456789";

    FileEntry entry(kMemFile, stream, true);
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_STREQ(entry.GetPath(), "");
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, FileOpenMode::Write));
        uint64_t count = 0;
        EXPECT_TRUE(accessor.WriteAt(4, 2, "AB", &count));
        EXPECT_EQ(count, 2u);
        char buffer[3] = {};
        EXPECT_TRUE(accessor.ReadAt(3, 3, buffer, &count));
        EXPECT_EQ(std::string(buffer, 3), "3AB");
        EXPECT_EQ(accessor.Size(), 10u);
        EXPECT_EQ(accessor.Position(), 6u);

        EXPECT_TRUE(accessor.Close());
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(accessor.GetEntry().accessorHandler, nullptr);
        EXPECT_FALSE(accessor.Read(1, buffer, &count));
        EXPECT_EQ(accessor.Size(), 0u);
        // The destructor finds no accessor handler: nothing is freed twice.
    }
    EXPECT_EQ(destroyed, 1);
}

TEST_F(FileAccessorTest, AStreamNotOwnedOutlivesTheAdapter)
{
    int closes = 0;
    int destroyed = 0;
    MemoryStream stream(&closes, &destroyed);
    stream.bytes = "abc";
    {
        FileEntry entry(kMemFile, &stream, false);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, FileOpenMode::Read));
        EXPECT_TRUE(accessor.Close());
    }
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(destroyed, 0);
    char buffer[3];
    uint64_t got = 0;
    EXPECT_TRUE(stream.ReadAt(0, 3, buffer, &got));
    EXPECT_EQ(got, 3u);
}

TEST_F(FileAccessorTest, LockHandsTheLockedStreamToTheAccessor)
{
    FileEntry entry(Path("lockfile").c_str());
    {
        FileAccessor holder;
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &holder));
        EXPECT_EQ(entry.file, nullptr);
        EXPECT_NE(holder.GetEntry().file, nullptr);
        EXPECT_TRUE(OnDisk("lockfile"));

        FileEntry other(Path("lockfile").c_str());
        EXPECT_TRUE(other.IsLocked());
        EXPECT_FALSE(other.Lock(kFileLockExclusive));
    }
    // The accessor closed the stream and with it the lock.
    FileEntry other(Path("lockfile").c_str());
    EXPECT_FALSE(other.IsLocked());
}
