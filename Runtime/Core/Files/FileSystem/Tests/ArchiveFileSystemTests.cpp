// The archive handler: exact keys under its prefix, seeks at the node's size, mounts that take
// keys over, enumeration, files that outlive their mount, and every write refused.
#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

namespace
{
class ArchiveFileSystemTest : public ArchiveTest
{
protected:
    // An archive whose nodes hold their own names as content (directories hold nothing).
    void WriteArchive(const std::string& relative, const std::vector<std::pair<std::string, uint32_t>>& nodes,
                      const std::string& tag = "")
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(Path(relative).c_str(), true));
        ASSERT_TRUE(writer.BeginBlock(false, 2, 0, 16));
        uint64_t at = 0;
        for (const auto& [name, flags] : nodes)
        {
            const std::string content = flags & 1 ? "" : tag + name;
            ASSERT_TRUE(writer.Write(content.data(), content.size()));
            ASSERT_TRUE(writer.AddNode(name.c_str(), flags, at, content.size()));
            at += content.size();
        }
        ASSERT_TRUE(writer.Finish(nullptr));
    }

    std::vector<std::string> List(ArchiveFileSystem& archives, const char* path, bool recursive)
    {
        dynamic_array<FileEntryInfo> list(kMemTempAlloc);
        FileEntry entry(path);
        std::vector<std::string> paths;
        if (!archives.Enumerate(entry, list, recursive, nullptr, 0))
            paths.push_back("<failed>");
        for (const FileEntryInfo& info : list)
            paths.push_back(info.path);
        return paths;
    }
};
} // namespace

TEST_F(ArchiveFileSystemTest, PathsUnderThePrefixOpenNodesExactly)
{
    WriteArchive("one", {{"CAB-1/level0", 4}, {"CAB-1/Res", 0}});
    ArchiveFileSystem archives("archive:/");
    ASSERT_TRUE(archives.AddArchiveFile(Path("one").c_str(), nullptr));
    EXPECT_FALSE(archives.AddArchiveFile(Path("one").c_str(), nullptr)); // mounted already
    EXPECT_FALSE(archives.AddArchiveFile(Path("missing").c_str(), nullptr));
    GetFileSystem()->MountHandler(&archives);
    EXPECT_EQ(ReadViaFileSystem("archive:/CAB-1/level0"), "CAB-1/level0");
    EXPECT_EQ(ReadViaFileSystem("archive:CAB-1/level0"), "CAB-1/level0");
    EXPECT_EQ(ReadViaFileSystem("archive://CAB-1/level0"), "<unopened>");
    EXPECT_EQ(ReadViaFileSystem("archive:/cab-1/level0"), "<unopened>"); // keys compare exactly
    EXPECT_EQ(ReadViaFileSystem("archive:/CAB-1/Res"), "CAB-1/Res");

    FileEntry entry("archive:/CAB-1/level0");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 12u);
    EXPECT_FALSE(entry.IsDirectory());
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(entry, FileOpenMode::Write));
    EXPECT_FALSE(writer.Open(entry, FileOpenMode::Append));
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.SetFlags(1, 1));
    FileEntry other("archive:/CAB-1/copy");
    EXPECT_FALSE(archives.Copy(entry, other));
    EXPECT_FALSE(archives.Move(entry, other));
    EXPECT_EQ(entry.lastError, FileSystemError::NotSupported);
    GetFileSystem()->UnmountHandler(&archives);
}

TEST_F(ArchiveFileSystemTest, SeeksStopBeforeTheNodeSize)
{
    WriteArchive("one", {{"first", 0}, {"second", 0}});
    ArchiveFileSystem archives("archive:/");
    ASSERT_TRUE(archives.AddArchiveFile(Path("one").c_str(), nullptr));
    GetFileSystem()->MountHandler(&archives);
    FileAccessor file;
    ASSERT_TRUE(file.Open("archive:/first", FileOpenMode::Read));
    struct Case
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
    } cases[] = {{5, SeekOrigin::Begin, false},
                 {0, SeekOrigin::End, false},
                 {1, SeekOrigin::End, true},
                 {4, SeekOrigin::Begin, true},
                 {1, SeekOrigin::Current, false}};
    for (const Case& c : cases)
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset;
    EXPECT_EQ(file.Position(), 4u);
    char byte = 0;
    uint64_t got = 9;
    ASSERT_TRUE(file.ReadAt(4, 1, &byte, &got));
    EXPECT_EQ(byte, 't');
    EXPECT_TRUE(file.ReadAt(5, 1, &byte, &got)); // at the node's size: not the stream's end
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(file.ReadAt(6, 1, &byte, &got));
    EXPECT_FALSE(file.Write(1, &byte, &got));
    file.Close();
    GetFileSystem()->UnmountHandler(&archives);
}

TEST_F(ArchiveFileSystemTest, TheLaterMountWinsAndRemovingItHidesTheKey)
{
    WriteArchive("old", {{"shared", 0}}, "old:");
    WriteArchive("new", {{"shared", 0}}, "new:");
    ArchiveStorageReader* older = OpenReader("old");
    ArchiveStorageReader* newer = OpenReader("new");
    ASSERT_TRUE(older && newer);
    ArchiveFileSystem archives("archive:/");
    archives.AddReader(older);
    archives.AddReader(newer);
    GetFileSystem()->MountHandler(&archives);
    EXPECT_EQ(ReadViaFileSystem("archive:/shared"), "new:shared");
    {
        FileAccessor open;
        ASSERT_TRUE(open.Open("archive:/shared", FileOpenMode::Read));
        archives.RemoveReader(newer);
        EXPECT_FALSE(FileEntry("archive:/shared").Exists()); // the older node stays hidden
        EXPECT_TRUE(archives.HasReaders());
        // The open file keeps reading its node.
        char text[10] = {};
        uint64_t got = 0;
        ASSERT_TRUE(open.Read(10, text, &got));
        EXPECT_EQ(std::string(text, got), "new:shared");
    }
    archives.RemoveReader(older);
    EXPECT_FALSE(archives.HasReaders());
    archives.AddReader(older);
    EXPECT_EQ(ReadViaFileSystem("archive:/shared"), "old:shared");
    archives.RemoveReader(older);
    GetFileSystem()->UnmountHandler(&archives);
}

TEST_F(ArchiveFileSystemTest, EnumerationOfKeysSharingAPrefix)
{
    WriteArchive("one", {{"a", 1}, {"a/b", 0}, {"ab", 0}});
    ArchiveFileSystem archives("archive:/");
    ASSERT_TRUE(archives.AddArchiveFile(Path("one").c_str(), nullptr));
    EXPECT_EQ(List(archives, "archive:/", false), (std::vector<std::string>{"archive:/a", "archive:/ab"}));
    EXPECT_EQ(List(archives, "", true), (std::vector<std::string>{"a", "a/b", "ab"}));
    EXPECT_EQ(List(archives, "archive:/a", false), (std::vector<std::string>{"archive:/a/b", "archive:/ab"}));
    EXPECT_EQ(List(archives, "archive:/a/b/", false), (std::vector<std::string>{}));
    EXPECT_EQ(List(archives, "archive:/c", false), (std::vector<std::string>{"<failed>"}));
    FileEntry a("archive:/a");
    EXPECT_TRUE(archives.IsDirectory(a));
}
