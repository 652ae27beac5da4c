#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Reading objects is not under test: only objects already in memory are answered.
class MemoryOnlyManager : public PathNamePersistentManager
{
public:
    Object* LoadObject(int32_t instanceID) override { return FindLoadedObjectLocked(instanceID); }
    Object* LoadObjectLocked(int32_t instanceID) override { return FindLoadedObjectLocked(instanceID); }
};

// Two files on disk: A (objects 1 and 2) refers to B (objects 1, 5 and 7) as its only external;
// the external names B in upper case, as a file written elsewhere may.
class PathNamePersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
        folder = std::filesystem::temp_directory_path() / ("pm_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        pathA = (folder / "a.assets").string();
        pathB = (folder / "b.assets").string();
        const uint8_t bytes[4] = {1, 2, 3, 4};

        SerializedFileWriter b;
        for (int64_t id : {1, 5, 7})
            b.AddRawObject(id, 1, bytes, sizeof(bytes));
        ASSERT_TRUE(b.WriteToFile(pathB.c_str()));

        SerializedFileWriter a;
        a.AddRawObject(1, 1, bytes, sizeof(bytes));
        a.AddRawObject(2, 1, bytes, sizeof(bytes));
        a.AddExternal((folder / "B.ASSETS").string().c_str(), GUID(), 0);
        ASSERT_TRUE(a.WriteToFile(pathA.c_str()));
    }
    void TearDown() override
    {
        owned.reset(); // closes the files while the file system still runs
        DestroyAsyncReadManager();
        DestroyFileSystem();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string pathA;
    std::string pathB;
    std::unique_ptr<MemoryOnlyManager> owned = std::make_unique<MemoryOnlyManager>();
    MemoryOnlyManager& manager = *owned;
};

TEST_F(PathNamePersistentManagerTest, PathsMatchWithoutRegardToCaseAndKeepTheFirstForm)
{
    EXPECT_EQ(manager.InsertPathName("Level/Ships.assets", false), -1);
    EXPECT_EQ(manager.InsertPathName("Level/Ships.assets", true), 0);
    EXPECT_EQ(manager.InsertPathName("LEVEL/ships.ASSETS", true), 0);
    EXPECT_EQ(manager.InsertPathName("level/ships.assets", false), 0);
    EXPECT_EQ(manager.InsertPathName("other", true), 1);
    EXPECT_EQ(manager.PathIndexToPath(0), "Level/Ships.assets");
    EXPECT_EQ(manager.PathIndexToPath(7), "");
}

TEST_F(PathNamePersistentManagerTest, IdentifiersAreEvenFromTwoAndMapBothWays)
{
    const int32_t first = manager.InstanceIDForPathAndLocalID("x", 9);
    const int32_t second = manager.InstanceIDForPathAndLocalID("y", 9);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(manager.InstanceIDForPathAndLocalID("X", 9), first);

    int32_t pathIndex;
    int64_t localID;
    ASSERT_TRUE(manager.InstanceIDToFileAndLocalID(second, pathIndex, localID));
    EXPECT_EQ(pathIndex, manager.InsertPathName("y", false));
    EXPECT_EQ(localID, 9);

    EXPECT_FALSE(manager.InstanceIDToFileAndLocalIDLocked(6, pathIndex, localID));
    EXPECT_EQ(pathIndex, -1);
    EXPECT_EQ(localID, 0);
    EXPECT_EQ(manager.FileAndLocalIDToInstanceID(-1, 3), 0);
}

// Opens A under the manager's lock, with B's path known first in its own letter case.
int32_t OpenA(PathNamePersistentManager& manager, const std::string& pathA, const std::string& pathB, int32_t& b)
{
    manager.Lock();
    b = manager.InsertPathName(pathB, true);
    const int32_t a = manager.InsertPathName(pathA, true);
    SerializedFile* file = manager.OpenSerializedFile(a).file;
    manager.Unlock();
    return file ? a : -1;
}

TEST_F(PathNamePersistentManagerTest, OpeningAFileMapsItsExternalsOntoKnownPaths)
{
    int32_t b;
    const int32_t a = OpenA(manager, pathA, pathB, b);
    ASSERT_NE(a, -1);
    EXPECT_TRUE(manager.IsFileOpen(pathA.c_str()));
    EXPECT_EQ(manager.GetLoadError(pathA.c_str()), "");
    // "B.ASSETS" in A found B's index; B itself is not opened yet.
    EXPECT_EQ(manager.GlobalToLocalFileID(a, b), 1);
    EXPECT_EQ(manager.GlobalToLocalFileID(a, a), 0);
    EXPECT_EQ(manager.GlobalToLocalFileID(b, a), -1);
    EXPECT_FALSE(manager.IsFileOpen(pathB.c_str()));

    // Reading A: file identifier 0 is A, 1 is B, 2 is nothing; path identifier 0 is null.
    manager.SetActiveReadFile(a);
    struct Case
    {
        int32_t fileID;
        int64_t pathID;
        int32_t pathIndex;
    };
    const Case cases[] = {{0, 2, a}, {1, 7, b}, {2, 7, -1}, {1, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fileID << "/" << c.pathID);
        int32_t instanceID = -5;
        manager.LocalIdentifierToInstanceID(c.fileID, c.pathID, instanceID);
        EXPECT_EQ(instanceID, c.pathIndex == -1 ? 0 : manager.FileAndLocalIDToInstanceID(c.pathIndex, c.pathID));
    }
    manager.SetActiveReadFile(-1);
    int32_t outside = -5;
    manager.LocalIdentifierToInstanceID(0, 2, outside);
    EXPECT_EQ(outside, 0);

    // B opens on demand; object 5 exists, 6 does not.
    EXPECT_EQ(manager.GetTypeFromPathAndLocalID(pathB.c_str(), 5), TypeManager::Get().ClassIDToRTTI(1));
    EXPECT_EQ(manager.GetTypeFromPathAndLocalID(pathB.c_str(), 6), nullptr);
    EXPECT_EQ(manager.GetTypeFromPathAndLocalID("nowhere", 5), nullptr);
    EXPECT_TRUE(manager.IsFileOpen(pathB.c_str()));
}

TEST_F(PathNamePersistentManagerTest, WritingAReferenceToANewFileAddsOneExternal)
{
    int32_t b;
    const int32_t a = OpenA(manager, pathA, pathB, b);
    ASSERT_NE(a, -1);
    const int32_t inA = manager.FileAndLocalIDToInstanceID(a, 2);
    const int32_t inB = manager.FileAndLocalIDToInstanceID(b, 7);
    const int32_t inC = manager.InstanceIDForPathAndLocalID("Library/c.assets", 3);
    const int32_t inC2 = manager.InstanceIDForPathAndLocalID("library/C.assets", 4);

    manager.SetActiveWriteFile(a);
    struct Case
    {
        int32_t instanceID;
        int32_t fileID;
        int64_t pathID;
    };
    const Case cases[] = {{0, 0, 0}, {1000, 0, 0}, {inA, 0, 2}, {inB, 1, 7}, {inC, 2, 3}, {inC2, 2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instanceID);
        int32_t fileID = -5;
        int64_t pathID = -5;
        manager.InstanceIDToLocalIdentifier(c.instanceID, fileID, pathID);
        EXPECT_EQ(fileID, c.fileID);
        EXPECT_EQ(pathID, c.pathID);
    }
    manager.SetActiveWriteFile(-1);

    manager.Lock();
    SerializedFile* file = manager.OpenSerializedFile(a).file;
    ASSERT_EQ(file->GetExternalCount(), 2u);
    EXPECT_STREQ(file->GetExternal(1).path.c_str(), "Library/c.assets");
    manager.Unlock();
}

TEST_F(PathNamePersistentManagerTest, ForgottenObjectsAreNotFoundAgain)
{
    int32_t b;
    ASSERT_NE(OpenA(manager, pathA, pathB, b), -1);
    const int32_t id = manager.FileAndLocalIDToInstanceID(b, 5);
    EXPECT_EQ(manager.InstanceIDExistsOnDisk(id),
              TypeManager::Get().ClassIDToRTTI(1) != nullptr && !TypeManager::Get().ClassIDToRTTI(1)->isAbstract);
    EXPECT_EQ(manager.GetObjectType(id), TypeManager::Get().ClassIDToRTTI(1));

    manager.ForgetObject(id, PersistentManager::kForgetDropFromFile);
    int32_t pathIndex;
    int64_t localID;
    EXPECT_FALSE(manager.InstanceIDToFileAndLocalID(id, pathIndex, localID));
    EXPECT_FALSE(manager.InstanceIDExistsOnDisk(id));
    manager.Lock();
    EXPECT_EQ(manager.GetSerializedFileOfObject(b, 5), nullptr);
    EXPECT_NE(manager.GetSerializedFileOfObject(b, 7), nullptr);
    manager.Unlock();
    EXPECT_NE(manager.FileAndLocalIDToInstanceID(b, 5), id); // a fresh identifier
}

TEST_F(PathNamePersistentManagerTest, RemoveFileMappingsDropsOnlyThatFile)
{
    const int32_t x1 = manager.InstanceIDForPathAndLocalID("x", 1);
    const int32_t y1 = manager.InstanceIDForPathAndLocalID("y", 1);
    const int32_t x2 = manager.InstanceIDForPathAndLocalID("x", -4);
    EXPECT_FALSE(manager.RemoveFileMappings("z"));
    EXPECT_TRUE(manager.RemoveFileMappings("X"));
    int32_t pathIndex;
    int64_t localID;
    EXPECT_FALSE(manager.InstanceIDToFileAndLocalID(x1, pathIndex, localID));
    EXPECT_FALSE(manager.InstanceIDToFileAndLocalID(x2, pathIndex, localID));
    EXPECT_TRUE(manager.InstanceIDToFileAndLocalID(y1, pathIndex, localID));
}

TEST_F(PathNamePersistentManagerTest, LoadErrorsNameThePath)
{
    EXPECT_EQ(manager.GetLoadError("nowhere"), "Unknown error occurred while loading 'nowhere'.");
    const std::string missing = (folder / "missing.assets").string();
    EXPECT_EQ(manager.GetSerializedFile(missing.c_str()), nullptr);
    EXPECT_EQ(manager.GetLoadError(missing.c_str()), "Unknown error occurred while loading '" + missing + "'.");

    // A header that claims a newer format.
    std::string newer = (folder / "newer.assets").string();
    std::filesystem::copy_file(pathB, newer);
    FILE* file = fopen(newer.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const uint8_t version[4] = {0, 0, 0, 99};
    fseek(file, 8, SEEK_SET);
    fwrite(version, 1, 4, file);
    fclose(file);

    EXPECT_EQ(manager.GetSerializedFile(newer.c_str()), nullptr);
    EXPECT_FALSE(manager.IsFileOpen(newer.c_str()));
    EXPECT_EQ(manager.GetLoadError(newer.c_str()),
              "Failed to load '" + newer +
                  "' because its serialized file version is higher than what this version of Quellin supports.");
}

TEST_F(PathNamePersistentManagerTest, FastRangeAnswersWithoutTheMaps)
{
    const int32_t f = manager.InsertPathName("fast", true);
    manager.SetFastRange(f, 100, 120);
    EXPECT_EQ(manager.FileAndLocalIDToInstanceID(f, 3), 106);
    int32_t pathIndex;
    int64_t localID;
    ASSERT_TRUE(manager.InstanceIDToFileAndLocalID(110, pathIndex, localID));
    EXPECT_EQ(pathIndex, f);
    EXPECT_EQ(localID, 5);
    EXPECT_FALSE(manager.InstanceIDToFileAndLocalID(122, pathIndex, localID));
}

TEST_F(PathNamePersistentManagerTest, UnusedFilesCloseUnlessStreamsOrHoldingDestroyedObjects)
{
    int32_t b;
    const int32_t a = OpenA(manager, pathA, pathB, b);
    ASSERT_NE(a, -1);
    ASSERT_TRUE(manager.LoadExternalStream("archive:/CAB-1", pathB.c_str(), 0));
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/CAB-1"));
    {
        LogRecorder log;
        EXPECT_FALSE(manager.LoadExternalStream("archive:/CAB-1", pathB.c_str(), 0));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Tryng to load a stream which is already loaded.");
    }
    EXPECT_FALSE(manager.LoadExternalStream("archive:/CAB-2", (folder / "missing").string().c_str(), 0));

    // B holds a destroyed object; A is unused.
    EXPECT_EQ(manager.GetTypeFromPathAndLocalID(pathB.c_str(), 5), TypeManager::Get().ClassIDToRTTI(1));
    manager.ForgetObject(manager.InstanceIDForPathAndLocalID(pathB.c_str(), 5), PersistentManager::kForgetDropFromFile);
    manager.UnloadUnusedFiles();
    EXPECT_FALSE(manager.IsFileOpen(pathA.c_str()));
    EXPECT_EQ(manager.GlobalToLocalFileID(a, b), -1);
    EXPECT_TRUE(manager.IsFileOpen(pathB.c_str()));
    EXPECT_TRUE(manager.IsFileOpen("archive:/CAB-1"));

    manager.UnloadStream("archive:/CAB-1", true);
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/CAB-1"));
    EXPECT_FALSE(manager.IsFileOpen("archive:/CAB-1"));
}
}
