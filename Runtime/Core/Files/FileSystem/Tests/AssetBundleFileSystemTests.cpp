// The bundle file system: one instance, mounted while it holds readers, and "archive:/" paths
// falling to the default handler once the last bundle is gone.
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

namespace
{
class AssetBundleFileSystemTest : public ArchiveTest
{
protected:
    void TearDown() override
    {
        AssetBundleFileSystem::Destroy();
        ArchiveTest::TearDown();
    }

    ArchiveStorageReader* OpenBundle(const std::string& relative, const std::string& node)
    {
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Open(Path(relative).c_str(), true));
        EXPECT_TRUE(writer.BeginBlock(false, 0, 0, 4096));
        EXPECT_TRUE(writer.Write(node.data(), node.size()));
        EXPECT_TRUE(writer.AddNode(node.c_str(), kArchiveNodeSerializedFile, 0, node.size()));
        EXPECT_TRUE(writer.Finish(nullptr));
        ArchiveStorageReader* reader = NewArchiveStorageReader();
        EXPECT_EQ(reader->ReadHeader(Path(relative).c_str()), 0);
        reader->Close();
        return reader;
    }

    static bool Opens(const char* path)
    {
        FileAccessor file;
        return file.Open(path, FileOpenMode::Read);
    }
};
} // namespace

TEST_F(AssetBundleFileSystemTest, CreateReturnsTheOneInstance)
{
    AssetBundleFileSystem* first = AssetBundleFileSystem::Create();
    EXPECT_EQ(AssetBundleFileSystem::Create(), first);
    EXPECT_EQ(AssetBundleFileSystem::Get(), first);
    EXPECT_FALSE(first->IsMounted());
    EXPECT_STREQ(first->GetName(), "ArchiveRedirect");
}

TEST_F(AssetBundleFileSystemTest, MountedWithTheFirstBundleAndUnmountedAfterTheLast)
{
    AssetBundleFileSystem* bundles = AssetBundleFileSystem::Create();
    ArchiveStorageReader* one = OpenBundle("one", "CAB-one");
    ArchiveStorageReader* two = OpenBundle("two", "CAB-two");
    one->SetMountName("CAB-one/");
    two->SetMountName("CAB-two/");

    EXPECT_NE(GetFileSystem()->FindHandler("archive:/CAB-one/CAB-one"), bundles);
    ASSERT_TRUE(bundles->AddArchive(one));
    EXPECT_TRUE(bundles->IsMounted());
    EXPECT_EQ(GetFileSystem()->FindHandler("archive:/CAB-one/CAB-one"), bundles);
    ASSERT_TRUE(bundles->AddArchive(two));
    EXPECT_TRUE(Opens("archive:/CAB-one/CAB-one"));
    EXPECT_TRUE(Opens("archive:/CAB-two/CAB-two"));
    EXPECT_FALSE(Opens("archive:/CAB-three/CAB-three")); // not mounted: the archive handler refuses

    FileEntry entry("archive:/CAB-one/CAB-one");
    EXPECT_EQ(entry.handler, static_cast<FileSystemHandler*>(bundles->GetArchiveHandler()));

    bundles->Remove(one);
    EXPECT_TRUE(bundles->IsMounted());
    EXPECT_FALSE(Opens("archive:/CAB-one/CAB-one"));
    EXPECT_TRUE(Opens("archive:/CAB-two/CAB-two"));

    bundles->Remove(two);
    EXPECT_FALSE(bundles->IsMounted());
    EXPECT_NE(GetFileSystem()->FindHandler("archive:/CAB-two/CAB-two"), bundles);
    EXPECT_FALSE(Opens("archive:/CAB-two/CAB-two"));  // the default handler has no such file
    EXPECT_NE(bundles->GetArchiveHandler(), nullptr); // kept while no bundle is mounted

    ASSERT_TRUE(bundles->AddArchive(two)); // mounted again
    EXPECT_TRUE(bundles->IsMounted());
    EXPECT_TRUE(Opens("archive:/CAB-two/CAB-two"));
    bundles->Remove(two);
    one->Release(kMemFile);
    two->Release(kMemFile);
}

TEST_F(AssetBundleFileSystemTest, PathQueriesAndRefusals)
{
    AssetBundleFileSystem* bundles = AssetBundleFileSystem::Create();
    EXPECT_TRUE(bundles->HandlesPath("archive:/x"));
    EXPECT_FALSE(bundles->HandlesPath("archive:x"));
    EXPECT_FALSE(bundles->HandlesPath("Data/x"));
    EXPECT_STREQ(bundles->ToAbsolutePath("archive:/CAB/x").c_str(), "archive:/CAB/x");
    EXPECT_STREQ(bundles->ToAbsolutePath("CAB/x").c_str(), "archive:/CAB/x");
    FileEntry from;
    FileEntry to;
    EXPECT_FALSE(bundles->Move(from, to));
    EXPECT_EQ(from.lastError, FileSystemError::NotSupported);
    EXPECT_FALSE(bundles->IsAvailable(from, 0));
    EXPECT_FALSE(bundles->Exists(from));
    EXPECT_FALSE(bundles->Delete(from, true));
}
