#include "Runtime/Core/Files/FileSystem/LocalFileSystemPosix.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

class LocalFileSystemPosixTest : public TempFolderTest
{
protected:
    LocalFileSystemPosix& Local() { return *GetFileSystem()->GetLocalHandler(); }

    // Names (relative to the temp folder) that an enumeration of `folder` returns.
    std::vector<std::string> List(const std::string& folder, bool recursive, uint32_t filter, bool* result = nullptr)
    {
        dynamic_array<FileEntryInfo> listed(kMemFile);
        FileEntry entry(Path(folder).c_str());
        const bool ok = Local().Enumerate(entry, listed, recursive, nullptr, filter);
        if (result)
            *result = ok;
        std::vector<std::string> names;
        for (const FileEntryInfo& info : listed)
            names.push_back(std::string(info.path).substr(m_Root.size() + 1));
        return names;
    }

    static std::set<std::string> Sorted(const std::vector<std::string>& names)
    {
        return std::set<std::string>(names.begin(), names.end());
    }
};

TEST_F(LocalFileSystemPosixTest, OpenModes)
{
    struct Case
    {
        FileOpenMode mode;
        const char* before; // null: the file does not exist
        bool opens;
        FileSystemError error;
        uint64_t position; // right after opening
        const char* after; // content after writing "XY" (Read: not written)
    } cases[] = {
        {FileOpenMode::Read, nullptr, false, FileSystemError::NotFound, 0, "<missing>"},
        {FileOpenMode::Read, "abc", true, FileSystemError::None, 0, "abc"},
        {FileOpenMode::Write, nullptr, true, FileSystemError::None, 0, "XY"},
        {FileOpenMode::Write, "abc", true, FileSystemError::None, 0, "XY"},
        {FileOpenMode::ReadWrite, nullptr, true, FileSystemError::None, 0, "XY"},
        {FileOpenMode::ReadWrite, "abc", true, FileSystemError::None, 0, "XYc"},
        {FileOpenMode::Append, nullptr, true, FileSystemError::None, 0, "XY"},
        {FileOpenMode::Append, "abc", true, FileSystemError::None, 3, "abcXY"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "f" + std::to_string(index++);
        if (c.before)
            WriteFile(name, c.before);
        FileEntry entry(Path(name).c_str());
        const bool opened = Local().Open(entry, c.mode, 0);
        EXPECT_EQ(opened, c.opens) << name;
        EXPECT_EQ(entry.lastError, c.error) << name;
        EXPECT_EQ(entry.handler, &Local()) << name; // bound whatever the outcome
        if (opened)
        {
            EXPECT_EQ(Local().Position(entry), c.position) << name;
            if (c.mode != FileOpenMode::Read)
            {
                EXPECT_TRUE(Local().Write(entry, 2, "XY", nullptr)) << name;
            }
            EXPECT_TRUE(Local().Close(entry));
        }
        EXPECT_EQ(ReadFile(name), c.after) << name;
    }
}

TEST_F(LocalFileSystemPosixTest, OpenWithoutPermissionIsAccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root bypasses file permissions";
    MakeFolder("closed");
    chmod(Path("closed").c_str(), 0);
    FileEntry entry(Path("closed/f").c_str());
    EXPECT_FALSE(Local().Open(entry, FileOpenMode::Write, 0));
    EXPECT_EQ(entry.lastError, FileSystemError::AccessDenied);
    chmod(Path("closed").c_str(), 0755);
}

TEST_F(LocalFileSystemPosixTest, ReadAndReadAtAtTheEnd)
{
    WriteFile("f", "abc");
    FileEntry entry(Path("f").c_str());
    ASSERT_TRUE(Local().Open(entry, FileOpenMode::Read, 0));
    char buffer[8];
    uint64_t got = 99;
    EXPECT_TRUE(Local().Read(entry, 8, buffer, &got));
    EXPECT_EQ(got, 3u);

    got = 99;
    EXPECT_FALSE(Local().Read(entry, 8, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(entry.lastError, FileSystemError::None);

    got = 99;
    EXPECT_TRUE(Local().ReadAt(entry, 3, 8, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(Local().ReadAt(entry, 1000, 8, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(Local().ReadAt(entry, 1, 1, buffer, &got));
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(Local().Position(entry), 2u);
    Local().Close(entry);

    // Without a stream the stream operations answer false; Close answers true.
    EXPECT_FALSE(Local().Read(entry, 1, buffer, &got));
    EXPECT_FALSE(Local().ReadAt(entry, 0, 1, buffer, &got));
    EXPECT_FALSE(Local().Write(entry, 1, "x", &got));
    EXPECT_FALSE(Local().Seek(entry, 0, SeekOrigin::Begin));
    EXPECT_EQ(Local().Position(entry), 0u);
    EXPECT_TRUE(Local().Close(entry));
}

// Positioned reads that continue where the stream stands skip the seek; the answers must be
// those of a seek every time, whatever the stream did before (read, buffered read, write).
TEST_F(LocalFileSystemPosixTest, PositionedReadsAnswerAsIfEachSought)
{
    WriteFile("f", "0123456789");
    FileEntry entry(Path("f").c_str());
    ASSERT_TRUE(Local().Open(entry, FileOpenMode::ReadWrite, 0));
    struct Step
    {
        char op; // 'a': ReadAt, 'r': Read, 'w': WriteAt
        uint64_t position;
        const char* bytes; // read: the bytes expected; write: the bytes written
        uint64_t after;    // the stream's position afterwards
    } steps[] = {
        {'a', 0, "012", 3}, {'a', 3, "345", 6}, // where the stream stands
        {'r', 0, "67", 8},                      // sequential reading goes on from there
        {'a', 2, "23", 4},                      // back
        {'r', 0, "4", 5},                       // a short read leaves the rest in the stream's buffer
        {'a', 5, "56", 7},                      // served from that buffer
        {'w', 7, "xy", 9},  {'a', 9, "9", 10},  // right after a write, at its end
        {'a', 7, "xy", 9},                      // the written bytes are read back
        {'a', 10, "", 10},                      // at the end
    };
    for (const Step& step : steps)
    {
        char buffer[16] = {};
        const uint64_t size = std::strlen(step.bytes);
        uint64_t moved = 99;
        bool ok = false;
        if (step.op == 'a')
            ok = Local().ReadAt(entry, step.position, size == 0 ? 4 : size, buffer, &moved);
        else if (step.op == 'r')
            ok = Local().Read(entry, size, buffer, &moved);
        else
            ok = Local().WriteAt(entry, step.position, size, step.bytes, &moved);
        EXPECT_TRUE(ok) << step.op << step.position;
        EXPECT_EQ(moved, size) << step.op << step.position;
        if (step.op != 'w')
        {
            EXPECT_EQ(std::string(buffer, moved), step.bytes) << step.op << step.position;
        }
        EXPECT_EQ(Local().Position(entry), step.after) << step.op << step.position;
    }
    Local().Close(entry);
    EXPECT_EQ(ReadFile("f"), "0123456xy9");
}

TEST_F(LocalFileSystemPosixTest, SeekOriginsAndLength)
{
    WriteFile("f", "0123456789");
    FileEntry entry(Path("f").c_str());
    ASSERT_TRUE(Local().Open(entry, FileOpenMode::ReadWrite, 0));
    struct Case
    {
        int64_t offset;
        int origin;
        uint64_t position;
    } cases[] = {{4, 1, 4}, {2, 2, 6}, {-3, 3, 7}, {0, 3, 10}, {5, 7, 5} /* unknown origin: from the start */};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Local().Seek(entry, c.offset, static_cast<SeekOrigin>(c.origin)));
        EXPECT_EQ(Local().Position(entry), c.position) << c.offset << " " << c.origin;
    }
    EXPECT_FALSE(Local().Seek(entry, -100, SeekOrigin::Begin));
    Local().Close(entry);

    // SetLength and Size work by path, without a stream.
    EXPECT_TRUE(Local().SetLength(entry, 4));
    EXPECT_EQ(Local().Size(entry), 4u);
    EXPECT_TRUE(Local().SetLength(entry, 6));
    EXPECT_EQ(ReadFile("f"), std::string("0123\0\0", 6));
    FileEntry missing(Path("nothing/here").c_str());
    EXPECT_FALSE(Local().SetLength(missing, 1));
    EXPECT_EQ(Local().Size(missing), 0u);
}

TEST_F(LocalFileSystemPosixTest, ToAbsolutePath)
{
    const char* savedHome = std::getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    setenv("HOME", "/home/tester", 1);
    GetFileSystem()->SetCurrentDirectory("/data");
    EXPECT_EQ(std::string_view(Local().ToAbsolutePath("~/x")), "/home/tester/x");
    EXPECT_EQ(std::string_view(Local().ToAbsolutePath("a/b")), "/data/a/b");
    EXPECT_EQ(std::string_view(Local().ToAbsolutePath("/x")), "/x");
    GetFileSystem()->SetCurrentDirectory("");
    EXPECT_EQ(std::string_view(Local().ToAbsolutePath("a/b")), "a/b");
    if (savedHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(LocalFileSystemPosixTest, GetParentDirectory)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    } cases[] = {{"/a/b/", true, "/a"}, {"name", false, "unchanged"}, {"/", false, "unchanged"},
                 {"/a", true, ""},      {"a\\b\\c", true, "a/b"},     {"a//b", true, "a/"}};
    for (const Case& c : cases)
    {
        EngineString parent("unchanged");
        EXPECT_EQ(Local().GetParentDirectory(c.path, parent), c.found) << c.path;
        EXPECT_EQ(std::string_view(parent), c.parent) << c.path;
    }
}

TEST_F(LocalFileSystemPosixTest, DeleteNeedsRecursionForAFullFolder)
{
    MakeFolder("tree/sub");
    WriteFile("tree/sub/f", "x");
    WriteFile("tree/g", "y");
    FileEntry tree(Path("tree").c_str());
    EXPECT_FALSE(Local().Delete(tree, false));
    EXPECT_TRUE(OnDisk("tree/sub/f"));
    EXPECT_TRUE(Local().Delete(tree, true));
    EXPECT_FALSE(OnDisk("tree"));

    WriteFile("plain", "z");
    FileEntry plain(Path("plain").c_str());
    EXPECT_TRUE(Local().Delete(plain, false));
    EXPECT_FALSE(Local().Delete(plain, false));
    EXPECT_EQ(plain.lastError, FileSystemError::NotFound);
}

TEST_F(LocalFileSystemPosixTest, DeleteRecursivelyAnswersWhatHappened)
{
    struct Case
    {
        const char* name;
        bool make; // a folder tree under the name first
        bool deleted;
        FileSystemError error;
    } cases[] = {
        {"tree", true, true, FileSystemError::None},
        {"missing", false, false, FileSystemError::NotFound},
    };
    for (const Case& c : cases)
    {
        if (c.make)
        {
            MakeFolder(std::string(c.name) + "/sub");
            WriteFile(std::string(c.name) + "/sub/f", "x");
        }
        FileEntry entry(Path(c.name).c_str());
        EXPECT_EQ(Local().DeleteRecursively(entry), c.deleted) << c.name;
        EXPECT_EQ(entry.lastError, c.error) << c.name;
        EXPECT_FALSE(OnDisk(c.name)) << c.name;
    }
}

TEST_F(LocalFileSystemPosixTest, RecursiveDeleteRemovesLinksNotTheirTargets)
{
    MakeFolder("outside/deep");
    WriteFile("outside/keep", "precious");
    WriteFile("outside/deep/keep2", "precious");
    MakeFolder("tree/sub");
    WriteFile("tree/sub/f", "x");
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/keep").c_str(), Path("tree/sub/filelink").c_str()), 0);
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()), 0);

    FileEntry tree(Path("tree").c_str());
    EXPECT_TRUE(Local().Delete(tree, true));
    EXPECT_FALSE(OnDisk("tree"));
    EXPECT_EQ(ReadFile("outside/keep"), "precious");
    EXPECT_EQ(ReadFile("outside/deep/keep2"), "precious");

    // A link to a folder given directly is removed as a link too.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("toplink").c_str()), 0);
    FileEntry link(Path("toplink").c_str());
    EXPECT_TRUE(Local().IsSymlink(link));
    EXPECT_TRUE(Local().IsDirectory(link));
    EXPECT_TRUE(Local().Delete(link, true));
    EXPECT_FALSE(OnDisk("toplink"));
    EXPECT_EQ(ReadFile("outside/deep/keep2"), "precious");
}

TEST_F(LocalFileSystemPosixTest, EnumerateFilters)
{
    MakeFolder("t/sub");
    MakeFolder("t/.git");
    MakeFolder("t/CVS");
    MakeFolder("t/a.tmp");
    WriteFile("t/a.txt", "");
    WriteFile("t/.hidden", "");
    WriteFile("t/notes~", "");
    WriteFile("t/A.TMP", "");
    WriteFile("t/sub/inner", "");

    typedef std::set<std::string> Names;
    struct Case
    {
        uint32_t filter;
        Names expected;
    } cases[] = {
        {0, {"t/sub", "t/.git", "t/CVS", "t/a.tmp", "t/a.txt", "t/.hidden", "t/notes~", "t/A.TMP"}},
        {0x0A, {"t/sub", "t/.git", "t/CVS", "t/a.tmp"}},
        {0x18, {"t/.git", "t/.hidden"}},
        {0x02 | 0x04, {"t/sub", "t/CVS", "t/a.tmp", "t/a.txt", "t/notes~", "t/A.TMP"}},
        {0x20, {"t/sub", "t/a.tmp", "t/a.txt", "t/A.TMP"}},
        {0x40, {"t/sub", "t/.git", "t/CVS", "t/a.tmp", "t/a.txt", "t/.hidden", "t/notes~"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(List("t", false, c.filter)), c.expected) << std::hex << c.filter;

    // Recursive: a folder's record comes before its content; dropped folders are not entered.
    const std::vector<std::string> all = List("t", true, 0x20);
    const auto sub = std::find(all.begin(), all.end(), "t/sub");
    const auto inner = std::find(all.begin(), all.end(), "t/sub/inner");
    ASSERT_NE(sub, all.end());
    ASSERT_NE(inner, all.end());
    EXPECT_LT(sub, inner);
    EXPECT_EQ(all.size(), 5u);

    // The list is appended to, not cleared.
    dynamic_array<FileEntryInfo> listed(kMemFile);
    FileEntry entry(Path("t/sub").c_str());
    EXPECT_TRUE(Local().Enumerate(entry, listed, false, nullptr, 0));
    EXPECT_TRUE(Local().Enumerate(entry, listed, false, nullptr, 0));
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_FALSE(listed[0].isDirectory);
    EXPECT_FALSE(listed[0].isSymlink);
    EXPECT_NE(listed[0].modificationTime.secondsLow, 0u);

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(Local().Enumerate(missing, listed, false, nullptr, 0));
    EXPECT_EQ(missing.lastError, FileSystemError::NotFound);
}

TEST_F(LocalFileSystemPosixTest, RecursiveEnumerateDoesNotFollowLinkCycles)
{
    MakeFolder("loop/a");
    ASSERT_EQ(symlink(".", Path("loop/a/self").c_str()), 0);
    ASSERT_EQ(symlink("..", Path("loop/a/up").c_str()), 0);
    bool ok = false;
    const std::set<std::string> names = Sorted(List("loop", true, 0, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(names, (std::set<std::string>{"loop/a", "loop/a/self", "loop/a/up"}));
}

TEST_F(LocalFileSystemPosixTest, PathsTooLongForAnEntryAreNeverCutIntoOtherPaths)
{
    // A file whose path is longer than 1039 characters, and a sibling named by exactly its
    // first 1039 characters: the listing must not report the long one under the cut name.
    std::string relative = "deep";
    while (Path(relative).size() < 900)
        relative += "/" + std::string(100, 'd');
    MakeFolder(relative);
    const size_t room = 1039 - Path(relative).size() - 1;
    const std::string cutName(room, 'n');
    const std::string longName(room + 20, 'n');
    WriteFile(relative + "/" + cutName, "sibling");
    WriteFile(relative + "/" + longName, "long");
    ASSERT_EQ(Path(relative + "/" + cutName).size(), 1039u);

    bool ok = true;
    const std::vector<std::string> names = List("deep", true, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::count(names.begin(), names.end(), relative + "/" + cutName), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), relative + "/" + longName), 0);

    FileEntry deep(Path("deep").c_str());
    EXPECT_FALSE(Local().Delete(deep, true)); // the long file is left and keeps its folder
    EXPECT_EQ(ReadFile(relative + "/" + longName), "long");
}

TEST_F(LocalFileSystemPosixTest, LocksAreSeenBySecondAccessorsInTheSameProcess)
{
    FileEntry first(Path("lock").c_str());
    EXPECT_FALSE(OnDisk("lock"));
    ASSERT_TRUE(Local().Lock(first, kFileLockExclusive)); // creates the missing file
    EXPECT_TRUE(OnDisk("lock"));

    FileEntry second(Path("lock").c_str());
    EXPECT_TRUE(Local().IsLocked(second));
    EXPECT_FALSE(Local().Lock(second, kFileLockExclusive));
    EXPECT_EQ(second.file, nullptr); // closed again after the refusal
    EXPECT_FALSE(Local().Lock(second, kFileLockShared));

    // A folder is locked while any file in it is.
    FileEntry folder(m_Root.c_str());
    EXPECT_TRUE(Local().IsLocked(folder));

    EXPECT_TRUE(Local().Lock(first, kFileLockUnlock));
    EXPECT_EQ(first.file, nullptr);
    EXPECT_FALSE(Local().Lock(first, kFileLockUnlock)); // no stream any more
    EXPECT_FALSE(Local().IsLocked(second));
    EXPECT_FALSE(Local().IsLocked(folder));

    EXPECT_TRUE(Local().Lock(second, kFileLockShared));
    FileEntry third(Path("lock").c_str());
    EXPECT_TRUE(Local().Lock(third, kFileLockShared));
    EXPECT_TRUE(Local().IsLocked(first)); // an exclusive lock cannot be had
    Local().Lock(second, kFileLockUnlock);
    Local().Lock(third, kFileLockUnlock);

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(Local().IsLocked(missing));
}

TEST_F(LocalFileSystemPosixTest, IsLockedDoesNotDescendIntoLinkedFolders)
{
    MakeFolder("cycle");
    ASSERT_EQ(symlink(".", Path("cycle/self").c_str()), 0);
    FileEntry folder(Path("cycle").c_str());
    EXPECT_FALSE(Local().IsLocked(folder));
}

TEST_F(LocalFileSystemPosixTest, Copy)
{
    WriteFile("empty", "");
    FileEntry emptySource(Path("empty").c_str());
    FileEntry emptyTarget(Path("empty-copy").c_str());
    EXPECT_TRUE(Local().Copy(emptySource, emptyTarget));
    EXPECT_EQ(ReadFile("empty-copy"), "");

    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 65536);
    WriteFile("big", big);
    WriteFile("big-copy", "old content that is replaced");
    FileEntry source(Path("big").c_str());
    FileEntry target(Path("big-copy").c_str());
    EXPECT_TRUE(Local().Copy(source, target));
    EXPECT_EQ(ReadFile("big-copy"), big);

    // Onto itself (directly or through a link) it is refused, and the file stays whole.
    ASSERT_EQ(symlink(Path("big").c_str(), Path("big-link").c_str()), 0);
    FileEntry self(Path("big").c_str());
    FileEntry viaLink(Path("big-link").c_str());
    EXPECT_FALSE(Local().Copy(source, self));
    EXPECT_FALSE(Local().Copy(source, viaLink));
    EXPECT_EQ(ReadFile("big"), big);

    FileEntry missing(Path("missing").c_str());
    FileEntry nowhere(Path("missing-copy").c_str());
    EXPECT_FALSE(Local().Copy(missing, nowhere));
}

TEST_F(LocalFileSystemPosixTest, MoveTouchAndTimes)
{
    WriteFile("from", "moved");
    FileEntry from(Path("from").c_str());
    FileEntry to(Path("to").c_str());
    EXPECT_TRUE(Local().Move(from, to));
    EXPECT_EQ(from.lastError, FileSystemError::None);
    EXPECT_EQ(ReadFile("to"), "moved");
    EXPECT_FALSE(Local().Move(from, to));
    EXPECT_EQ(from.lastError, FileSystemError::NotFound);

    // Relative paths move against the current directory.
    FileEntry relativeFrom("to");
    FileEntry relativeTo("again");
    EXPECT_TRUE(Local().Move(relativeFrom, relativeTo));
    EXPECT_EQ(ReadFile("again"), "moved");

    FileEntry again(Path("again").c_str());
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, again.path, old, 0), 0);
    DateTime time = Local().GetModificationTime(again);
    EXPECT_EQ(time.secondsLow, 1000u);
    EXPECT_EQ(time.secondsHigh, 0);
    EXPECT_TRUE(Local().Touch(again));
    EXPECT_GT(Local().GetModificationTime(again).secondsLow, 1000u);

    FileEntry missing(Path("missing").c_str());
    time = Local().GetModificationTime(missing);
    EXPECT_EQ(time.secondsLow, 0u);
    EXPECT_FALSE(Local().Touch(missing));
    EXPECT_FALSE(Local().IsAvailable(missing, 0));
    EXPECT_TRUE(Local().IsAvailable(again, 0));
    EXPECT_FALSE(Local().IsAvailable(again, 1));
}

TEST_F(LocalFileSystemPosixTest, CreateEntriesAndRealPath)
{
    WriteFile("f", "content");
    FileEntry file(Path("f").c_str());
    EXPECT_TRUE(Local().CreateAsFile(file)); // empties it
    EXPECT_EQ(ReadFile("f"), "");
    FileEntry folder(Path("d").c_str());
    EXPECT_TRUE(Local().CreateAsDirectory(folder));
    EXPECT_FALSE(Local().CreateAsDirectory(folder));
    FileEntry nested(Path("x/y").c_str());
    EXPECT_FALSE(Local().CreateAsDirectory(nested)); // one level only

    ASSERT_EQ(symlink(Path("d").c_str(), Path("link").c_str()), 0);
    FileEntry viaLink((Path("link") + "/../f").c_str());
    FileEntry real;
    ASSERT_TRUE(Local().GetRealPath(viaLink, real));
    char expected[PATH_MAX];
    ASSERT_NE(realpath(Path("f").c_str(), expected), nullptr);
    EXPECT_STREQ(real.GetPath(), expected);
    EXPECT_EQ(real.handler, &Local());
    EXPECT_FALSE(Local().TestFlag4(file));
}

TEST_F(LocalFileSystemPosixTest, BackupExclusionFlags)
{
    WriteFile("f", "");
    FileEntry entry(Path("f").c_str());
    const unsigned char probe = 1;
    if (setxattr(entry.path, kBackupExclusionAttribute, &probe, 1, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system has no user attributes";
    removexattr(entry.path, kBackupExclusionAttribute);

    LocalFileSystemiPhone& local = *GetFileSystem()->GetLocalHandler();
    auto hasAttribute = [&] { return getxattr(entry.path, kBackupExclusionAttribute, nullptr, 0) == 1; };
    EXPECT_TRUE(local.SetFlags(entry, 1, 0)); // nothing to do
    EXPECT_FALSE(hasAttribute());
    EXPECT_TRUE(local.SetFlags(entry, 4, 4)); // not a backup bit
    EXPECT_FALSE(hasAttribute());
    EXPECT_TRUE(local.SetFlags(entry, 10, 10));
    EXPECT_TRUE(hasAttribute());
    EXPECT_TRUE(local.SetFlags(entry, 8, 0));
    EXPECT_FALSE(hasAttribute());
    EXPECT_TRUE(local.SetFlags(entry, 1, 1));
    EXPECT_TRUE(hasAttribute());

    // The plain POSIX handler ignores flags.
    LocalFileSystemPosix posix;
    EXPECT_TRUE(posix.SetFlags(entry, 8, 0));
    EXPECT_TRUE(hasAttribute());
}

TEST_F(LocalFileSystemPosixTest, DiskSpaceAndUserConfigFolder)
{
    LogCapture capture;
    uint64_t bytes = 0;
    EXPECT_TRUE(Local().GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    const std::string missing = Path("missing");
    EXPECT_FALSE(Local().GetAvailableDiskSpace(missing.c_str(), bytes));
    EXPECT_EQ(capture.Console(), "statvfs failed with errno=2; path was " + missing + "\n");

    capture.Clear();
    const char* savedHome = std::getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    setenv("HOME", m_Root.c_str(), 1);
    MakeFolder(".config");
    LocalFileSystemPosix posix;
    EXPECT_EQ(std::string_view(posix.GetUserConfigPath()), Path(".config/quellin3d"));
    EXPECT_EQ(capture.Console(), "Creating user config folder: " + Path(".config/quellin3d") + "\n");
    capture.Clear();
    EXPECT_EQ(std::string_view(posix.GetLibraryPath()), Path(".config/quellin3d"));
    EXPECT_EQ(std::string_view(posix.GetCachesPath()), Path(".config/quellin3d/Caches"));
    EXPECT_TRUE(OnDisk(".config/quellin3d/Caches"));
    EXPECT_EQ(capture.Console(), "");
    // Nothing fills the contents path here: the data folder is relative.
    EXPECT_EQ(std::string_view(posix.GetDataPath()), "Data");
    EXPECT_EQ(std::string_view(posix.GetManagedPath()), "Data/Managed");

    setenv("HOME", "", 1);
    EXPECT_EQ(std::string_view(posix.GetUserConfigPath()), "");
    if (savedHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(LocalFileSystemPosixTest, ApplicationFoldersComeFromThePlatform)
{
    LocalFileSystemiPhone& local = *GetFileSystem()->GetLocalHandler();
    EXPECT_EQ(std::string_view(local.GetApplicationContentsPath()), Path("bundle"));
    EXPECT_EQ(std::string_view(local.GetApplicationPath()), Path("bundle"));
    EXPECT_EQ(std::string_view(local.GetDataPath()), Path("bundle/Data"));
    EXPECT_EQ(std::string_view(local.GetLibraryPath()), Path("container/Library"));
    EXPECT_EQ(std::string_view(local.GetCachesPath()), Path("container/Library/Caches"));
    EXPECT_STREQ(local.GetName(), "Local");
    EXPECT_STREQ(local.GetFileName("a/b\\c"), "b\\c");
    EXPECT_STREQ(local.GetFileName("a\\c"), "c");
}
