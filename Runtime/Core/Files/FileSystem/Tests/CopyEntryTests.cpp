// Copies and moves between two handlers (two memory handlers with their own prefixes), one of
// which can answer CrossDevice or NotFound to renames and fail chosen steps.
#include "Runtime/Core/Files/FileSystem/CopyEntry.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
class ScriptedMemory : public MemoryFileSystem
{
public:
    using MemoryFileSystem::MemoryFileSystem;

    FileSystemError moveError = FileSystemError::None; // answered by every Move when set
    std::string refuseWriteOpen;                       // a path opened for writing fails
    std::string refuseDeleteContaining;                // deletes of such paths fail

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override
    {
        if (mode != FileOpenMode::Read && !refuseWriteOpen.empty() && refuseWriteOpen == entry.path)
            return false;
        return MemoryFileSystem::Open(entry, mode, options);
    }
    bool Move(FileEntry& from, FileEntry& to) override
    {
        if (moveError != FileSystemError::None)
        {
            from.lastError = moveError;
            return false;
        }
        return MemoryFileSystem::Move(from, to);
    }
    bool Delete(FileEntry& entry, bool recursive) override
    {
        if (!refuseDeleteContaining.empty() &&
            std::string(entry.path).find(refuseDeleteContaining) != std::string::npos)
            return false;
        return MemoryFileSystem::Delete(entry, recursive);
    }
};

class CopyEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        GetFileSystem()->MountHandler(&a);
        GetFileSystem()->MountHandler(&b);
    }
    void TearDown() override
    {
        GetFileSystem()->UnmountHandler(&b);
        GetFileSystem()->UnmountHandler(&a);
        DestroyFileSystem();
    }

    static void Put(const char* path, const std::string& text)
    {
        FileAccessor file;
        uint64_t put = 0;
        ASSERT_TRUE(file.Open(path, FileOpenMode::Write) && file.Write(text.size(), text.data(), &put));
    }
    static void Folder(const char* path)
    {
        FileEntry entry(path);
        ASSERT_TRUE(entry.CreateAsDirectory());
    }
    static bool Exists(const char* path) { return FileEntry(path).Exists(); }

    ScriptedMemory a{"a:/"};
    ScriptedMemory b{"b:/"};
};
} // namespace

TEST_F(CopyEntryTest, AFileMovesAcrossHandlersByCopyAndDelete)
{
    Put("a:/f", "payload");
    FileEntry source("a:/f");
    FileEntry target("b:/f");
    EXPECT_TRUE(MoveEntry(source, target, 0));
    EXPECT_FALSE(Exists("a:/f"));
    EXPECT_EQ(ReadViaFileSystem("b:/f"), "payload");

    // Within one handler that answers CrossDevice to the rename, the same fallback runs.
    a.moveError = FileSystemError::CrossDevice;
    Put("a:/g", "second");
    FileEntry g("a:/g");
    FileEntry moved("a:/h");
    EXPECT_TRUE(MoveEntry(g, moved, 0));
    EXPECT_EQ(ReadViaFileSystem("a:/h"), "second");
    EXPECT_FALSE(Exists("a:/g"));
}

TEST_F(CopyEntryTest, ASameHandlerNotFoundEndsTheMoveWithoutACopy)
{
    a.moveError = FileSystemError::NotFound;
    Put("a:/f", "payload");
    FileEntry source("a:/f");
    FileEntry target("a:/t");
    EXPECT_FALSE(MoveEntry(source, target, 0));
    EXPECT_FALSE(Exists("a:/t"));
    EXPECT_EQ(ReadViaFileSystem("a:/f"), "payload");
}

TEST_F(CopyEntryTest, TheBackupIsRestoredWhenTheCopyFails)
{
    Put("a:/f", "new");
    Put("b:/t", "old");
    b.refuseWriteOpen = "b:/t";
    LogCapture capture;
    FileEntry source("a:/f");
    FileEntry target("b:/t");
    EXPECT_FALSE(MoveEntry(source, target, kMoveEntryKeepBackup));
    EXPECT_EQ(ReadViaFileSystem("b:/t"), "old");
    EXPECT_FALSE(Exists("b:/t.bak"));
    EXPECT_EQ(ReadViaFileSystem("a:/f"), "new");

    // With the copy working, the backup is made and deleted again.
    b.refuseWriteOpen.clear();
    EXPECT_TRUE(MoveEntry(source, target, kMoveEntryKeepBackup));
    EXPECT_EQ(ReadViaFileSystem("b:/t"), "new");
    EXPECT_FALSE(Exists("b:/t.bak"));
    EXPECT_FALSE(Exists("a:/f"));
}

TEST_F(CopyEntryTest, ADirectoryIsRebuiltFromTheTargetWhenItsTemporaryTreeCannotBeDeleted)
{
    Folder("a:/d");
    Put("a:/d/one", "1");
    Folder("a:/d/sub");
    Put("a:/d/sub/two", "2");
    a.refuseDeleteContaining = ".tmp";
    LogCapture capture;
    FileEntry source("a:/d");
    FileEntry target("b:/d");
    EXPECT_FALSE(MoveEntry(source, target, 0));
    EXPECT_EQ(ReadViaFileSystem("a:/d/one"), "1");
    EXPECT_EQ(ReadViaFileSystem("a:/d/sub/two"), "2");
    EXPECT_EQ(ReadViaFileSystem("b:/d/sub/two"), "2");
    EXPECT_TRUE(capture.callbacks.empty());

    // Deletable: the move succeeds and leaves nothing behind.
    a.refuseDeleteContaining.clear();
    FileEntry tmp("a:/d.tmp");
    a.Delete(tmp, true);
    EXPECT_TRUE(MoveEntry(source, target, 0));
    EXPECT_FALSE(Exists("a:/d"));
    EXPECT_FALSE(Exists("a:/d.tmp"));
    EXPECT_EQ(ReadViaFileSystem("b:/d/one"), "1");
}

TEST_F(CopyEntryTest, DirectoryCopiesMergeIntoAnExistingTarget)
{
    Folder("a:/d");
    Put("a:/d/both", "from a");
    Put("a:/d/only-a", "a");
    Folder("b:/d");
    Put("b:/d/both", "from b");
    Put("b:/d/only-b", "b");
    FileEntry source("a:/d");
    FileEntry target("b:/d");
    EXPECT_TRUE(CopyEntry(source, target, 0));
    EXPECT_EQ(ReadViaFileSystem("b:/d/both"), "from a");
    EXPECT_EQ(ReadViaFileSystem("b:/d/only-a"), "a");
    EXPECT_EQ(ReadViaFileSystem("b:/d/only-b"), "b");
    EXPECT_EQ(ReadViaFileSystem("a:/d/both"), "from a");
}
