#include "Runtime/Core/Files/FileSystem/FileEntry.h"

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

using FileEntryTest = TempFolderTest;

TEST_F(FileEntryTest, SetPathConvertsBackslashesAndBindsTheServingHandler)
{
    PrefixHandler handler("pfx:");
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));

    FileEntry local("a\\b\\c");
    EXPECT_STREQ(local.GetPath(), "a/b/c");
    EXPECT_EQ(local.handler, static_cast<FileSystemHandler*>(GetFileSystem()->GetLocalHandler()));
    EXPECT_EQ(local.accessorHandler, local.handler);

    FileEntry claimed("pfx:\\x");
    EXPECT_STREQ(claimed.GetPath(), "pfx:/x");
    EXPECT_EQ(claimed.handler, &handler);

    // Re-pointing releases the old binding first.
    claimed.SetPath("elsewhere");
    EXPECT_EQ(handler.releaseCount, 1);
    EXPECT_EQ(claimed.handler, static_cast<FileSystemHandler*>(GetFileSystem()->GetLocalHandler()));
    GetFileSystem()->UnmountHandler(&handler);
}

TEST_F(FileEntryTest, OverlongPathIsCutAndLeftUnbound)
{
    // The first 1039 characters of the long path name a file that exists: the entry must
    // not act on it.
    std::string folder = "victim";
    while (Path(folder).size() < 900)
        folder += "/" + std::string(100, 'v');
    MakeFolder(folder);
    const std::string victim = Path(folder) + "/" + std::string(1039 - Path(folder).size() - 1, 'y');
    ASSERT_EQ(victim.size(), 1039u);
    WriteFile(victim.substr(m_Root.size() + 1), "keep");

    const std::string longPath = victim + "/more";
    FileEntry entry(longPath.c_str());
    EXPECT_EQ(std::string(entry.GetPath()), victim);
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_EQ(ReadFile(victim.substr(m_Root.size() + 1)), "keep");

    FileEntry fits(victim.c_str());
    EXPECT_NE(fits.handler, nullptr);
    EXPECT_EQ(fits.Size(), 4u);
}

TEST_F(FileEntryTest, GetFileName)
{
    struct Case
    {
        const char* path;
        const char* name;
    } cases[] = {{"dir/file", "file"}, {"name", "name"}, {"a/b/", ""}};
    for (const Case& c : cases)
    {
        FileEntry entry(c.path);
        EXPECT_STREQ(entry.GetFileName(), c.name) << c.path;
    }
    // SetPath turns '\\' into '/', so a backslash only survives in a path set by hand.
    FileEntry entry;
    std::strcpy(entry.path, "a/b\\c");
    EXPECT_STREQ(entry.GetFileName(), "b\\c");
    std::strcpy(entry.path, "dir\\file");
    EXPECT_STREQ(entry.GetFileName(), "file");
}

TEST_F(FileEntryTest, CopiesRebindAndNeverCarryTheOpenStream)
{
    PrefixHandler handler("pfx:");
    GetFileSystem()->MountHandler(&handler);
    FileEntry original("pfx:/a");
    EXPECT_EQ(handler.bindCount, 1);

    original = original; // self-assignment calls no handler
    EXPECT_EQ(handler.bindCount, 1);
    EXPECT_EQ(handler.releaseCount, 0);

    original.file = reinterpret_cast<void*>(0x1234);
    original.lastError = FileSystemError::Failed;
    FileEntry copy(original);
    EXPECT_EQ(handler.bindCount, 2);
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_EQ(copy.lastError, FileSystemError::None);
    EXPECT_STREQ(copy.GetPath(), "pfx:/a");

    FileEntry assigned("pfx:/b");
    assigned = original;
    EXPECT_EQ(handler.releaseCount, 1);
    EXPECT_EQ(assigned.file, nullptr);
    original.file = nullptr;

    GetFileSystem()->UnmountHandler(&handler);
}

TEST_F(FileEntryTest, CopyOfAnOpenLocalEntryClosesIndependently)
{
    WriteFile("f", "data");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), FileOpenMode::Read));
    FileEntry copy(accessor.GetEntry());
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_TRUE(copy.accessorHandler->Close(copy));

    char buffer[4];
    uint64_t got = 0;
    EXPECT_TRUE(accessor.ReadAt(0, 4, buffer, &got));
    EXPECT_EQ(got, 4u);
}

TEST_F(FileEntryTest, QueriesWithoutHandlerAnswerFalse)
{
    FileEntry entry;
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.DirectoryExists());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDirectory());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_FALSE(entry.SetFlags(1, 1));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_EQ(entry.Size(), 0u);
}

TEST(FileEntry, WithoutAFileSystemAnEntryIsUnbound)
{
    ASSERT_EQ(GetFileSystem(), nullptr);
    FileEntry entry("/tmp");
    EXPECT_STREQ(entry.GetPath(), "/tmp");
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_FALSE(entry.Exists());
}

TEST_F(FileEntryTest, DirectoryQueries)
{
    MakeFolder("d");
    WriteFile("f", "");
    FileEntry folder(Path("d").c_str());
    FileEntry file(Path("f").c_str());
    FileEntry missing(Path("missing").c_str());
    EXPECT_TRUE(folder.DirectoryExists());
    EXPECT_FALSE(file.DirectoryExists());
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(missing.Exists());
}
