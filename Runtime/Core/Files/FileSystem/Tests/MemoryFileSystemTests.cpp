// The memory handler: case-folded keys with the first spelling kept, open states, deletes with and
// without recursion, copy-on-write copies, moves and enumeration.
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        memory = GetFileSystem()->AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        GetFileSystem()->ReleaseMemoryFileSystem();
        DestroyFileSystem();
    }

    bool WriteText(const char* path, const std::string& text, FileOpenMode mode = FileOpenMode::Write)
    {
        FileAccessor file;
        uint64_t put = 0;
        return file.Open(path, mode) && file.Write(text.size(), text.data(), &put) && put == text.size() &&
               file.Close();
    }
    std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        dynamic_array<FileEntryInfo> list(kMemTempAlloc);
        FileEntry entry(path);
        std::vector<std::string> paths;
        if (!memory->Enumerate(entry, list, recursive, nullptr, filter))
            paths.push_back("<failed>");
        for (const FileEntryInfo& info : list)
            paths.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return paths;
    }
    bool Exists(const char* path)
    {
        FileEntry entry(path);
        return entry.Exists();
    }

    MemoryFileSystem* memory = nullptr;
};
} // namespace

TEST_F(MemoryFileSystemTest, KeysFoldCaseAndKeepTheFirstSpelling)
{
    struct Case
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"mem:/Dir/File.TXT", "dir/file.txt"}, {"mem://a/", "a"}, {"x/mem:/B", "b"}, {"mem:", ""},
        {"plain/Path", "plain/path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory->MakeKey(c.path), c.key) << c.path;

    FileEntry folder("mem:/Dir");
    ASSERT_TRUE(folder.CreateAsDirectory());
    ASSERT_TRUE(WriteText("mem:/Dir/A.txt", "first"));
    EXPECT_EQ(ReadViaFileSystem("mem:/dir/a.TXT"), "first");
    ASSERT_TRUE(WriteText("mem:/DIR/a.txt", "second")); // the same node
    EXPECT_EQ(List("mem:/dir", false), (std::vector<std::string>{"mem:/Dir/A.txt"}));
    EXPECT_EQ(List("mem:", true), (std::vector<std::string>{"mem:/Dir/", "mem:/Dir/A.txt"}));
    EXPECT_EQ(ReadViaFileSystem("mem:/Dir/A.txt"), "second");
}

TEST_F(MemoryFileSystemTest, DeleteWithoutRecursionSparesSiblingsButNotChildren)
{
    for (const char* path : {"mem:/dir", "mem:/dirx"})
    {
        FileEntry entry(path);
        ASSERT_TRUE(entry.CreateAsDirectory());
    }
    ASSERT_TRUE(WriteText("mem:/dir.txt", "beside"));
    FileEntry dir("mem:/dir");
    EXPECT_TRUE(dir.Delete(false)); // empty, whatever lies beside it
    EXPECT_TRUE(Exists("mem:/dir.txt"));
    EXPECT_TRUE(Exists("mem:/dirx"));

    ASSERT_TRUE(dir.CreateAsDirectory());
    ASSERT_TRUE(WriteText("mem:/dir/x", "child"));
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(Exists("mem:/dir/x"));
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(Exists("mem:/dir/x"));
    EXPECT_FALSE(Exists("mem:/dir"));
    EXPECT_TRUE(Exists("mem:/dir.txt"));
    FileEntry root("mem:/");
    EXPECT_FALSE(root.Delete(true));
}

TEST_F(MemoryFileSystemTest, CopiesAreIndependentOnceEitherIsWritten)
{
    ASSERT_TRUE(WriteText("mem:/a", "alpha"));
    ASSERT_TRUE(WriteText("mem:/b", "old b"));
    FileEntry a("mem:/a");
    FileEntry b("mem:/b");
    ASSERT_TRUE(memory->Copy(a, b)); // b's former data is released
    EXPECT_EQ(ReadViaFileSystem("mem:/b"), "alpha");
    ASSERT_TRUE(WriteText("mem:/b", "!", FileOpenMode::Append));
    EXPECT_EQ(ReadViaFileSystem("mem:/a"), "alpha");
    EXPECT_EQ(ReadViaFileSystem("mem:/b"), "alpha!");
    ASSERT_TRUE(WriteText("mem:/a", "A"));
    EXPECT_EQ(ReadViaFileSystem("mem:/b"), "alpha!");
    EXPECT_EQ(ReadViaFileSystem("mem:/a"), "A");

    // A file open for writing cannot be copied.
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a", FileOpenMode::ReadWrite));
    EXPECT_FALSE(memory->Copy(a, b));
}

TEST_F(MemoryFileSystemTest, OpenStatesRefuseOnlyWhatAWriterExcludes)
{
    ASSERT_TRUE(WriteText("mem:/f", "data"));
    {
        FileAccessor reader;
        ASSERT_TRUE(reader.Open("mem:/f", FileOpenMode::Read));
        FileAccessor writer;
        EXPECT_TRUE(writer.Open("mem:/f", FileOpenMode::ReadWrite)); // readers do not block a writer
        FileAccessor second;
        EXPECT_FALSE(second.Open("mem:/f", FileOpenMode::Read));
        EXPECT_FALSE(second.Open("mem:/f", FileOpenMode::Write));
        FileEntry entry("mem:/f");
        EXPECT_TRUE(entry.IsLocked());
    }
    FileEntry entry("mem:/f");
    EXPECT_FALSE(entry.IsLocked());
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/none", FileOpenMode::Read));
    EXPECT_EQ(missing.GetEntry().lastError, FileSystemError::Failed);
}

TEST_F(MemoryFileSystemTest, MovesCarryATreeAndRefuseDirectoryTargets)
{
    FileEntry dir("mem:/src");
    ASSERT_TRUE(dir.CreateAsDirectory());
    ASSERT_TRUE(WriteText("mem:/src/One", "1"));
    ASSERT_TRUE(WriteText("mem:/src/sub/two", "2"));
    FileEntry target("mem:/dst");
    ASSERT_TRUE(memory->Move(dir, target));
    EXPECT_FALSE(Exists("mem:/src"));
    EXPECT_FALSE(Exists("mem:/src/One"));
    EXPECT_EQ(ReadViaFileSystem("mem:/dst/one"), "1");
    EXPECT_EQ(ReadViaFileSystem("mem:/dst/sub/two"), "2");
    EXPECT_EQ(List("mem:/dst", true), (std::vector<std::string>{"mem:/dst/One", "mem:/dst/sub/two"}));

    // Onto an existing directory, or from nothing: refused.
    FileEntry other("mem:/other");
    ASSERT_TRUE(other.CreateAsDirectory());
    FileEntry one("mem:/dst/One");
    EXPECT_FALSE(memory->Move(one, other));
    FileEntry none("mem:/none");
    EXPECT_FALSE(memory->Move(none, target));
}

TEST_F(MemoryFileSystemTest, EnumerationListsChildrenAndAppliesFilters)
{
    for (const char* path : {"mem:/a", "mem:/a/b"})
    {
        FileEntry entry(path);
        ASSERT_TRUE(entry.CreateAsDirectory());
    }
    ASSERT_TRUE(WriteText("mem:/a/b/c.txt", "c"));
    ASSERT_TRUE(WriteText("mem:/a/x.tmp", "t"));
    ASSERT_TRUE(WriteText("mem:/ab", "s"));
    EXPECT_EQ(List("mem:/a", false), (std::vector<std::string>{"mem:/a/b/", "mem:/a/x.tmp"}));
    EXPECT_EQ(List("mem:/a", true), (std::vector<std::string>{"mem:/a/b/", "mem:/a/b/c.txt", "mem:/a/x.tmp"}));
    EXPECT_EQ(List("mem:/a", true, kEnumerateSkipTempFiles | kEnumerateSkipVisibleDirectories),
              (std::vector<std::string>{"mem:/a/b/c.txt"}));
    EXPECT_EQ(List("mem:/", false), (std::vector<std::string>{"mem:/a/", "mem:/ab"}));
    EXPECT_EQ(List("mem:/missing", false), (std::vector<std::string>{"<failed>"}));
}
