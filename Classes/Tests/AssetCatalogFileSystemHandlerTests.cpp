// The asset-catalog handler: names under "res:", reads and seeks at and past the end, refused
// writes, sizes of closed entries looked up each time, and systems without data assets.
#include "Classes/AssetCatalogFileSystemHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
namespace fs = std::filesystem;

class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quellin-catalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        fs::create_directories(m_Root / "AssetCatalog" / "icons");
        Write("icon", std::string(120, 'i'));
        Write("icons/a", "alpha");
        std::ofstream(m_Root / "secret") << "outside";
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        fs::remove_all(m_Root);
    }
    void Write(const std::string& name, const std::string& content)
    {
        std::ofstream(m_Root / "AssetCatalog" / name, std::ios::binary) << content;
    }
    std::string Catalog() const { return (m_Root / "AssetCatalog").string(); }

    fs::path m_Root;
};

std::string ReadAll(const char* path)
{
    FileAccessor file;
    if (!file.Open(path, FileOpenMode::Read))
        return "<unopened>";
    std::string text(static_cast<size_t>(file.Size()), '\0');
    uint64_t got = 0;
    file.Read(text.size(), text.data(), &got);
    return text.substr(0, static_cast<size_t>(got));
}
} // namespace

TEST_F(AssetCatalogTest, NamesUnderThePrefixOpenDataAssets)
{
    AssetCatalogFileSystemHandler handler("res:", Catalog(), "10.0");
    GetFileSystem()->MountHandler(&handler);
    EXPECT_EQ(ReadAll("res:/icon"), std::string(120, 'i'));
    EXPECT_EQ(ReadAll("res:icon"), std::string(120, 'i'));
    EXPECT_EQ(ReadAll("res:///icons/a"), "alpha");
    EXPECT_EQ(ReadAll("res:missing"), "<unopened>");
    EXPECT_EQ(ReadAll("res:../secret"), "<unopened>");
    EXPECT_FALSE(handler.HandlesPath("resx:icon"));
    EXPECT_NE(GetFileSystem()->FindHandler("resx:icon"), &handler);
    EXPECT_TRUE(FileEntry("res:icon").Exists());
    EXPECT_FALSE(FileEntry("res:missing").Exists());
    EXPECT_STREQ(handler.GetName(), "AssetCatalog");
    GetFileSystem()->UnmountHandler(&handler);
}

TEST_F(AssetCatalogTest, ReadsAndSeeksAtAndPastTheEnd)
{
    AssetCatalogFileSystemHandler handler("res:", Catalog(), "10.0");
    FileEntry entry;
    std::strcpy(entry.path, "res:icon");
    ASSERT_TRUE(handler.Open(entry, FileOpenMode::Read, 0));
    char buffer[200];
    uint64_t got = 7;
    EXPECT_TRUE(handler.ReadAt(entry, 90, 100, buffer, &got));
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(handler.Position(entry), 120u);
    EXPECT_TRUE(handler.ReadAt(entry, 130, 10, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(handler.Position(entry), 130u);

    struct Case
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
        uint64_t position;
    };
    const Case cases[] = {
        {20, SeekOrigin::End, true, 100},      {10, SeekOrigin::Current, true, 110},
        {11, SeekOrigin::Current, false, 110}, {120, SeekOrigin::Begin, true, 120},
        {121, SeekOrigin::Begin, false, 120},  {5, static_cast<SeekOrigin>(9), true, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handler.Seek(entry, c.offset, c.origin), c.ok) << c.offset;
        EXPECT_EQ(handler.Position(entry), c.position) << c.offset;
    }
    EXPECT_TRUE(handler.Read(entry, 4, buffer, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_FALSE(handler.Close(entry));
    EXPECT_FALSE(handler.ReadAt(entry, 0, 1, buffer, &got));
    EXPECT_FALSE(handler.Seek(entry, 0, SeekOrigin::Begin));
}

TEST_F(AssetCatalogTest, WritingIsRefusedAndSizesOfClosedEntriesAreLookedUpEachTime)
{
    AssetCatalogFileSystemHandler handler("res:", Catalog(), "10.0");
    FileEntry entry;
    std::strcpy(entry.path, "res:icon");
    for (FileOpenMode mode : {FileOpenMode::Write, FileOpenMode::ReadWrite, FileOpenMode::Append})
        EXPECT_FALSE(handler.Open(entry, mode, 0));
    EXPECT_TRUE(handler.Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(handler.Delete(entry, false));
    EXPECT_FALSE(handler.CreateAsDirectory(entry));

    const int before = handler.GetLookupCount();
    EXPECT_EQ(handler.Size(entry), 120u);
    Write("icon", "short");
    EXPECT_EQ(handler.Size(entry), 5u); // looked up again
    EXPECT_EQ(handler.GetLookupCount(), before + 2);
    ASSERT_TRUE(handler.Open(entry, FileOpenMode::Read, 0));
    Write("icon", "changed again");
    EXPECT_EQ(handler.Size(entry), 5u); // the open entry answers from its reader
    EXPECT_EQ(handler.GetLookupCount(), before + 3);
    uint64_t written = 0;
    EXPECT_FALSE(handler.Write(entry, 1, "x", &written));
    EXPECT_FALSE(handler.SetLength(entry, 0));
    handler.Close(entry);
}

TEST_F(AssetCatalogTest, SystemsBeforeVersionNineHaveNoDataAssets)
{
    AssetCatalogFileSystemHandler handler("res:", Catalog(), "8.4");
    LogCapture capture;
    FileEntry entry;
    std::strcpy(entry.path, "res:/icon");
    EXPECT_FALSE(handler.Open(entry, FileOpenMode::Read, 0));
    EXPECT_FALSE(handler.Exists(entry));
    EXPECT_EQ(handler.Size(entry), 0u);
    ASSERT_EQ(capture.prints.size(), 3u);
    EXPECT_EQ(capture.prints[0].text, "Asset catalog file system is since iOS9 (path: \"icon\")");
}
