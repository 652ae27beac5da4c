#include "Runtime/Core/Files/FileUtilities.h"

#include <unistd.h>

#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

using FileUtilitiesTest = TempFolderTest;

TEST_F(FileUtilitiesTest, ReadsAndWrites)
{
    const std::string path = Path("data.bin");
    const std::string content("bytes\0with zero", 15);
    EXPECT_TRUE(WriteBytesToFile(content.data(), content.size(), path));
    EXPECT_EQ(GetFileLength(path), content.size());

    std::string text = "old";
    EXPECT_TRUE(ReadStringFromFile(&text, path));
    EXPECT_EQ(text, content);

    char part[4] = {};
    EXPECT_TRUE(ReadFromFile(path, part, 1, 4));
    EXPECT_EQ(std::string(part, 4), "ytes");
    EXPECT_FALSE(ReadFromFile(path, part, 13, 4)); // runs past the end

    // Writing again truncates.
    EXPECT_TRUE(WriteBytesToFile("ab", 2, path));
    EXPECT_TRUE(ReadStringFromFile(&text, path));
    EXPECT_EQ(text, "ab");

    // Relative paths resolve against the current directory (the temp folder here).
    EXPECT_TRUE(WriteBytesToFile("rel", 3, "relative.txt"));
    EXPECT_EQ(ReadFile("relative.txt"), "rel");
    EXPECT_EQ(ResolvePath("relative.txt"), Path("relative.txt"));

    text = "old";
    EXPECT_FALSE(ReadStringFromFile(&text, Path("missing")));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadFromFile(Path("missing"), part, 0, 1));
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/such/folder/f")));
}

TEST_F(FileUtilitiesTest, EmptyFileReadsAsEmptyText)
{
    WriteFile("empty", "");
    std::string text = "old";
    EXPECT_TRUE(ReadStringFromFile(&text, Path("empty")));
    EXPECT_EQ(text, "");
}

TEST_F(FileUtilitiesTest, ExistenceQueries)
{
    MakeFolder("d");
    WriteFile("f", "x");
    struct Case
    {
        std::string path;
        bool directory;
        bool file;
        bool exists;
    } cases[] = {{Path("d"), true, false, true},
                 {Path("f"), false, true, true},
                 {Path("x"), false, false, false},
                 {"d", true, false, true},
                 {"", true, false, false}}; // an empty path resolves to the current directory
    for (const Case& c : cases)
    {
        EXPECT_EQ(DirectoryExists(c.path), c.directory) << c.path;
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
    }
    EXPECT_TRUE(IsPathHandled("/abs"));
    EXPECT_FALSE(IsPathHandled("relative"));
}

TEST_F(FileUtilitiesTest, CreateDirectory)
{
    LogCapture capture;
    EXPECT_TRUE(CreateDirectory(Path("new")));
    EXPECT_TRUE(DirectoryExists(Path("new")));
    EXPECT_TRUE(CreateDirectory(Path("new"))); // already there
    WriteFile("file", "");
    EXPECT_FALSE(CreateDirectory(Path("file"))); // a file is in the way: no message
    EXPECT_EQ(capture.Console(), "");

    EXPECT_FALSE(CreateDirectory(Path("a/b")));
    EXPECT_EQ(capture.Console(), "CreateDirectory '" + Path("a/b") + "' failed:  (current dir: " + m_Root + ")\n");
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursive)
{
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b//c/")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b")));
    EXPECT_TRUE(CreateDirectoryRecursive("rel/x")); // against the current directory
    EXPECT_TRUE(DirectoryExists(Path("rel/x")));

    WriteFile("a/file", "");
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file/below")));
    EXPECT_FALSE(CreateDirectoryRecursive(""));
}

TEST_F(FileUtilitiesTest, DeleteFileOrDirectory)
{
    MakeFolder("outside");
    WriteFile("outside/keep", "keep");
    MakeFolder("tree/sub");
    WriteFile("tree/sub/f", "x");
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);

    EXPECT_FALSE(DeleteFileSystemEntry(Path("tree"))); // not recursive
    EXPECT_TRUE(DeleteFileOrDirectory(Path("tree")));
    EXPECT_FALSE(OnDisk("tree"));
    EXPECT_EQ(ReadFile("outside/keep"), "keep");
    EXPECT_TRUE(DeleteFileSystemEntry(Path("outside/keep")));
    EXPECT_FALSE(DeleteFileOrDirectory(Path("missing")));
}

TEST_F(FileUtilitiesTest, GetFolderContentsAtPath)
{
    MakeFolder("lib/sub");
    WriteFile("lib/a", "");
    MakeFolder("library");
    WriteFile("library/x", "");

    std::set<std::string> listed;
    EXPECT_TRUE(GetFolderContentsAtPath(Path("lib"), listed, kFolderContentsAsListed, ""));
    EXPECT_EQ(listed, (std::set<std::string>{Path("lib/a"), Path("lib/sub")}));

    listed.clear();
    GetFolderContentsAtPath("lib", listed, kFolderContentsRelativeToCurrentDirectory, "");
    EXPECT_EQ(listed, (std::set<std::string>{"lib/a", "lib/sub"}));

    listed.clear();
    GetFolderContentsAtPath(Path("lib"), listed, kFolderContentsRelativeToPrefix, Path("lib") + "/");
    EXPECT_EQ(listed, (std::set<std::string>{"a", "sub"}));

    // A prefix only strips whole components: "lib" is not the start of "library/x".
    listed.clear();
    GetFolderContentsAtPath(Path("library"), listed, kFolderContentsRelativeToPrefix, Path("lib"));
    EXPECT_EQ(listed, (std::set<std::string>{Path("library/x")}));

    // With no current directory the paths come back whole.
    const EngineString previous = GetFileSystem()->SetCurrentDirectory("");
    listed.clear();
    GetFolderContentsAtPath(Path("lib"), listed, kFolderContentsRelativeToCurrentDirectory, "");
    EXPECT_EQ(listed, (std::set<std::string>{Path("lib/a"), Path("lib/sub")}));
    GetFileSystem()->SetCurrentDirectory(previous.c_str());

    listed.clear();
    EXPECT_TRUE(GetFolderContentsAtPath(Path("missing"), listed, kFolderContentsAsListed, ""));
    EXPECT_TRUE(listed.empty());
}

TEST_F(FileUtilitiesTest, LocksAndFlags)
{
    WriteFile("f", "");
    EXPECT_FALSE(IsPathLocked(Path("f")));
    FileEntry holder(Path("f").c_str());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsPathLocked(Path("f")));
    EXPECT_TRUE(IsPathLocked(m_Root));
    holder.Lock(kFileLockUnlock);
    EXPECT_FALSE(IsPathLocked(Path("f")));

    EXPECT_TRUE(SetFileFlags(Path("f"), 1, 0)); // nothing to change
}

TEST_F(FileUtilitiesTest, EnsureAndDeleteByPath)
{
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir"))) << "already a directory";
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("dir/a/b"))) << "one level only";
    EXPECT_TRUE(CreateFileIfMissing(Path("dir/file")));
    WriteFile("dir/file", "kept");
    EXPECT_TRUE(CreateFileIfMissing(Path("dir/file")));
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, Path("dir/file")));
    EXPECT_EQ(text, "kept") << "an existing file is left alone";
    EXPECT_FALSE(CreateFileIfMissing(Path("dir"))) << "a directory is in the way";
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("dir/file"))) << "a file is in the way";

    EXPECT_FALSE(DeletePathIfExists(Path("missing"), true));
    EXPECT_FALSE(DeletePathIfExists(Path("dir"), false)) << "not empty";
    EXPECT_TRUE(DeletePathIfExists(Path("dir"), true));
    EXPECT_FALSE(DirectoryExists(Path("dir")));
}

TEST_F(FileUtilitiesTest, TemporaryCacheDirectories)
{
    EXPECT_EQ(CreateTemporaryCacheDirectory(Path("tmp-"), 0), "") << "no attempt, nothing made";
    const std::string made = CreateTemporaryCacheDirectory(Path("tmp-"), 100);
    ASSERT_EQ(made.size(), Path("tmp-").size() + 32);
    EXPECT_TRUE(DirectoryExists(made));
    LogCapture log;
    EXPECT_EQ(CreateTemporaryCacheDirectory(Path("missing/parent/tmp-"), 2), "");
    EXPECT_EQ(log.callbacks.size(), 2u) << "one warning per failed attempt";
    EXPECT_FALSE(GetApplicationFolder().empty());
}
