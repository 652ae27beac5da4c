// Packing a built data folder into the player-data archive.
#include "Tools/ContentBuilder/ContentArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"

namespace fs = std::filesystem;

namespace
{
class ContentArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin_pack_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Data");
    }
    void TearDown() override { fs::remove_all(folder); }

    void Put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / "Data" / name, std::ios::binary) << bytes;
    }

    fs::path folder;
};
} // namespace

TEST_F(ContentArchiveTest, EveryFileBecomesAFlaggedNodeAndTheLooseCopiesGo)
{
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>("manager "[i % 8] + (i % 251 == 0));
    Put("level0", "scene bytes");
    Put("globalgamemanagers", big);
    Put("sharedassets0.assets", "");
    ASSERT_EQ(PackContentFolder((folder / "Data").string()), "");

    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "Data"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"data.quellin3d"});

    ArchiveStorageReader* reader = NewArchiveStorageReader();
    ASSERT_EQ(reader->ReadHeader((folder / "Data" / "data.quellin3d").string().c_str()), 0);
    ASSERT_EQ(reader->GetNodes().size(), 3u);
    const char* names[] = {"globalgamemanagers", "level0", "sharedassets0.assets"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(reader->GetNodes()[i].path, names[i]);
        EXPECT_EQ(reader->GetNodes()[i].flags, 4u);
    }
    // LZ4HC chunks of 128 KiB.
    ASSERT_EQ(reader->GetBlocks().size(), 3u);
    EXPECT_EQ(reader->GetBlocks()[0].uncompressedSize, 131072u);
    EXPECT_EQ(reader->GetBlocks()[0].flags, 3);
    std::string back(big.size(), '\0');
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, back.size(), back.data(), &got));
    EXPECT_EQ(back, big);
    reader->Close();
    reader->Release(kMemFile);
}
