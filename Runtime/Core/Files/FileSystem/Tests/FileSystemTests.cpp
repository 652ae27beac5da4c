#include "Runtime/Core/Files/FileSystem/FileSystem.h"

#include <atomic>
#include <thread>

#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"

using FileSystemTest = TempFolderTest;

TEST(FileSystem, CreateAndDestroy)
{
    EXPECT_EQ(GetFileSystem(), nullptr);
    FileSystem* fileSystem = CreateFileSystem();
    EXPECT_EQ(GetFileSystem(), fileSystem);
    EXPECT_EQ(CreateFileSystem(), fileSystem); // one file system only
    EXPECT_NE(fileSystem->GetLocalHandler(), nullptr);
    DestroyFileSystem();
    EXPECT_EQ(GetFileSystem(), nullptr);
    DestroyFileSystem(); // harmless
}

TEST_F(FileSystemTest, WithNothingMountedTheLocalHandlerServesEveryPath)
{
    FileSystemHandler* local = GetFileSystem()->GetLocalHandler();
    for (const char* path : {"mem:/x", "res:/icon", "/abs", "rel/a", ""})
        EXPECT_EQ(GetFileSystem()->FindHandler(path), local) << path;
}

TEST_F(FileSystemTest, MountAndUnmountRefuseDuplicatesAndStrangers)
{
    PrefixHandler handler("pfx:");
    EXPECT_FALSE(GetFileSystem()->MountHandler(nullptr));
    EXPECT_TRUE(GetFileSystem()->MountHandler(&handler));
    EXPECT_FALSE(GetFileSystem()->MountHandler(&handler));
    EXPECT_EQ(GetFileSystem()->FindHandler("pfx:/a"), &handler);
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(&handler));
    EXPECT_FALSE(GetFileSystem()->UnmountHandler(&handler));
    EXPECT_EQ(GetFileSystem()->FindHandler("pfx:/a"), GetFileSystem()->GetLocalHandler());
}

TEST_F(FileSystemTest, TheLastMountedHandlerIsAskedFirst)
{
    PrefixHandler first("a:");
    PrefixHandler second("a:");
    PrefixHandler other("b:");
    GetFileSystem()->MountHandler(&first);
    GetFileSystem()->MountHandler(&other);
    GetFileSystem()->MountHandler(&second);
    EXPECT_EQ(GetFileSystem()->FindHandler("a:/x"), &second);
    EXPECT_EQ(GetFileSystem()->FindHandler("b:/x"), &other);

    // Unmounting keeps the order of the others.
    GetFileSystem()->UnmountHandler(&second);
    EXPECT_EQ(GetFileSystem()->FindHandler("a:/x"), &first);
    GetFileSystem()->MountHandler(&second);
    GetFileSystem()->UnmountHandler(&other);
    EXPECT_EQ(GetFileSystem()->FindHandler("a:/x"), &second);
    EXPECT_EQ(GetFileSystem()->FindHandler("b:/x"), GetFileSystem()->GetLocalHandler());
    GetFileSystem()->UnmountHandler(&first);
    GetFileSystem()->UnmountHandler(&second);
}

TEST_F(FileSystemTest, AbsolutePaths)
{
    PrefixHandler catalog("res:");
    GetFileSystem()->MountHandler(&catalog);
    GetFileSystem()->SetCurrentDirectory("/data");
    struct Case
    {
        const char* path;
        const char* absolute;
        bool isAbsolute;
    } cases[] = {{"res:/icon", "res:/icon", true}, {"Data/x", "/data/Data/x", false}, {"/x", "/x", true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string_view(GetFileSystem()->ToAbsolutePath(c.path)), c.absolute) << c.path;
        EXPECT_EQ(GetFileSystem()->IsAbsolutePath(c.path), c.isAbsolute) << c.path;
    }
    GetFileSystem()->UnmountHandler(&catalog);
}

TEST_F(FileSystemTest, SetCurrentDirectoryReturnsThePreviousOne)
{
    const EngineString before = GetCurrentDirectory();
    const EngineString previous = GetFileSystem()->SetCurrentDirectory("/first");
    EXPECT_EQ(std::string_view(previous), std::string_view(before));
    EXPECT_EQ(std::string_view(GetFileSystem()->SetCurrentDirectory("/second")), "/first");
    GetFileSystem()->SetCurrentDirectory(previous.c_str());
    EXPECT_EQ(std::string_view(GetCurrentDirectory()), std::string_view(before));

    const std::string tooLong(1500, 'c');
    GetFileSystem()->SetCurrentDirectory(tooLong.c_str());
    EXPECT_EQ(GetCurrentDirectory().size(), 1039u);
}

TEST_F(FileSystemTest, DeleteAndEnumerateByPath)
{
    MakeFolder("t/sub");
    WriteFile("t/sub/f", "x");
    WriteFile("t/.hidden", "x");

    dynamic_array<FileEntryInfo> listed(kMemFile);
    EXPECT_TRUE(GetFileSystem()->Enumerate(Path("t").c_str(), listed, true, 0x02));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::string(listed[0].path), Path("t/sub"));
    EXPECT_EQ(std::string(listed[1].path), Path("t/sub/f"));

    const std::string tooLong = Path(std::string(1100, 'x'));
    EXPECT_FALSE(GetFileSystem()->Enumerate(tooLong.c_str(), listed, false, 0));
    EXPECT_FALSE(GetFileSystem()->Enumerate(Path("missing").c_str(), listed, false, 0));

    EXPECT_FALSE(GetFileSystem()->DeleteEntry(Path("t").c_str(), false));
    EXPECT_TRUE(GetFileSystem()->DeleteEntry(Path("t").c_str(), true));
    EXPECT_FALSE(OnDisk("t"));
}

TEST_F(FileSystemTest, LocalFoldersAndDiskSpace)
{
    EXPECT_EQ(std::string_view(GetFileSystem()->GetApplicationPath()), Path("bundle"));
    EXPECT_EQ(std::string_view(GetFileSystem()->GetLastErrorText()), "");
    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem()->GetAvailableDiskSpace(m_Root.c_str(), bytes));
}

// Lookups on several threads while another mounts and unmounts: every lookup must see
// either the local handler or the mounted one, never anything torn. Run under
// ThreadSanitizer to check the locking.
TEST_F(FileSystemTest, ConcurrentLookupsDuringMountsAreSafe)
{
    FileSystem* fileSystem = GetFileSystem();
    FileSystemHandler* local = fileSystem->GetLocalHandler();
    PrefixHandler handlers[4] = {PrefixHandler("h:"), PrefixHandler("h:"), PrefixHandler("h:"), PrefixHandler("h:")};

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back([&] {
            while (!stop.load())
            {
                FileSystemHandler* found = fileSystem->FindHandler("h:/file");
                bool known = found == local;
                for (PrefixHandler& h : handlers)
                    known = known || found == &h;
                if (!known)
                    ++wrong;
                FileEntry entry("h:/other");
                if (entry.handler == nullptr)
                    ++wrong;
                fileSystem->IsAbsolutePath("h:/x");
                ++lookups;
            }
        });
    }
    for (int round = 0; round < 2000; ++round)
    {
        PrefixHandler& h = handlers[round % 4];
        fileSystem->MountHandler(&h);
        if (round % 3 == 0)
            fileSystem->UnmountHandler(&handlers[(round + 2) % 4]);
    }
    for (PrefixHandler& h : handlers)
        fileSystem->UnmountHandler(&h);
    // Let every reader finish at least one lookup after the last change.
    const int seen = lookups.load();
    while (lookups.load() < seen + 3)
        std::this_thread::yield();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(fileSystem->FindHandler("h:/file"), local);
}
