// The file system's memory users and the player-data archive laid over the data folder.
#include "Runtime/Core/Files/FileSystem/FileSystem.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

using PlayerDataArchiveTest = TempFolderTest;

TEST_F(PlayerDataArchiveTest, TwoAcquisitionsOfTheMemoryFileSystemNeedTwoReleases)
{
    FileSystem& files = *GetFileSystem();
    FileSystemHandler* root = files.FindHandler("mem:/x");
    MemoryFileSystem* memory = files.AcquireMemoryFileSystem();
    EXPECT_EQ(files.AcquireMemoryFileSystem(), memory);
    EXPECT_EQ(files.FindHandler("mem:/x"), memory);
    files.ReleaseMemoryFileSystem();
    EXPECT_EQ(files.FindHandler("mem:/x"), memory);
    files.ReleaseMemoryFileSystem();
    EXPECT_EQ(files.FindHandler("mem:/x"), root);
}

TEST_F(PlayerDataArchiveTest, TheArchiveServesItsFilesAndTheDiskTheRest)
{
    MakeFolder("Data");
    WriteFile("Data/globalgamemanagers", "from disk");
    WriteFile("Data/extra", "only on disk");
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(Path("Data/data.quellin3d").c_str(), true));
        ASSERT_TRUE(writer.BeginBlock(false, 3, 9, 131072));
        const std::string content = "from archive";
        ASSERT_TRUE(writer.Write(content.data(), content.size()));
        ASSERT_TRUE(writer.AddNode("globalgamemanagers", 4, 0, content.size()));
        ASSERT_TRUE(writer.Finish(nullptr));
    }
    LogCapture capture;
    FileSystem& files = *GetFileSystem();
    files.MountPlayerDataArchive(Path("Data").c_str(), Path("Data/missing.quellin3d").c_str());
    EXPECT_EQ(files.GetPlayerDataArchive(), nullptr);
    EXPECT_EQ(capture.Console(), "");

    files.MountPlayerDataArchive(Path("Data").c_str(), Path("Data/data.quellin3d").c_str());
    ASSERT_NE(files.GetPlayerDataArchive(), nullptr);
    EXPECT_EQ(ReadViaFileSystem(Path("Data/globalgamemanagers").c_str()), "from archive");
    EXPECT_EQ(ReadViaFileSystem(Path("Data/extra").c_str()), "only on disk");
    FileEntry packed(Path("Data/globalgamemanagers").c_str());
    EXPECT_TRUE(packed.Exists());
    EXPECT_EQ(packed.Size(), 12u);

    // Writes, creation and deletion reach the disk.
    {
        FileAccessor file;
        uint64_t put = 0;
        ASSERT_TRUE(file.Open(Path("Data/new").c_str(), FileOpenMode::Write));
        ASSERT_TRUE(file.Write(3, "new", &put));
    }
    EXPECT_EQ(ReadFile("Data/new"), "new");
    FileEntry folder(Path("Data/folder").c_str());
    EXPECT_TRUE(folder.CreateAsDirectory());
    EXPECT_TRUE(OnDisk("Data/folder"));
    FileEntry extra(Path("Data/extra").c_str());
    EXPECT_TRUE(extra.Delete(false));
    EXPECT_FALSE(OnDisk("Data/extra"));

    ArchiveFileSystem* mounted = files.GetPlayerDataArchive();
    files.MountPlayerDataArchive(Path("Data").c_str(), Path("Data/data.quellin3d").c_str());
    EXPECT_EQ(capture.Console(), "Player data archive is already mounted!\n");
    EXPECT_EQ(files.GetPlayerDataArchive(), mounted);
}

TEST_F(PlayerDataArchiveTest, AnArchiveThatDoesNotOpenIsReportedAndNotMounted)
{
    MakeFolder("Data");
    WriteFile("Data/data.quellin3d", "not an archive");
    LogCapture capture;
    GetFileSystem()->MountPlayerDataArchive(Path("Data").c_str(), Path("Data/data.quellin3d").c_str());
    EXPECT_EQ(GetFileSystem()->GetPlayerDataArchive(), nullptr);
    EXPECT_NE(capture.Console().find("Failed to install Player data archive: " + Path("Data/data.quellin3d") + "!"),
              std::string::npos);
}
