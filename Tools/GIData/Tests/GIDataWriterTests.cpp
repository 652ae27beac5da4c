// The GI data writer: a description becomes the files the engine's readers take back, named by key
// in the scene's folder; broken descriptions name what is wrong and write nothing past it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"
#include "Tools/GIData/GIDataWriter.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GIDataWriter : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-gidata-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(GIDataWriter, DescriptionWritesFilesTheReadersTakeBack)
{
    const std::string description = R"({"folder": "Assets/Scenes/GI/Main",
      "systems": [{"key": "01000000000000000000000000000000", "guid": "65000000000000000000000000000000",
                   "width": 8, "height": 4, "normal": [0, 0, -1]}],
      "probeSets": [{"key": "07000000000000000000000000000000", "guid": "6b000000000000000000000000000000",
                     "positions": [[1, 2, 3], [4, 5, 6]]}]})";
    ASSERT_EQ("", WriteGIDataFromDescription(description, folder.string()));
    const fs::path gi = folder / "Assets/Scenes/GI/Main";
    Hash128 system, probes;
    ASSERT_TRUE(ParseGIHash("01000000000000000000000000000000", system));
    ASSERT_TRUE(ParseGIHash("07000000000000000000000000000000", probes));
    EXPECT_EQ(1u, system.u64[0]);
    for (const char* kind : {"iws", "vis", "rsc", "caw", "rgb", "ecm"})
        EXPECT_TRUE(fs::exists(gi / GetGIFileName(system, GetGIFileExtension(kind).c_str()))) << kind;

    const std::string core = ReadAll(gi / GetGIFileName(system, GetGIFileExtension("rsc").c_str()));
    Geo::MemoryStream coreStream(core.data(), core.size());
    Enlighten::RadSystemCore* read = Enlighten::ReadRadSystemCore(coreStream, ~0u);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(8, read->m_Header.m_OutputWidth);
    EXPECT_EQ(4, read->m_Header.m_OutputHeight);
    EXPECT_EQ(0x65u, read->m_Header.m_SystemId.A);
    const auto* texels = reinterpret_cast<const Enlighten::OutputTexel*>(
        read->m_Blocks[Enlighten::RadSystemCore::kRadiosityPrecompBlock].m_Data);
    ASSERT_NE(nullptr, texels);
    EXPECT_EQ(-1.0f, texels[31].m_Normal[2]);
    Enlighten::FreeRadSystemCore(read);

    const std::string positions = ReadAll(gi / GetGIFileName(probes, GetGIFileExtension("pos").c_str()));
    Geo::MemoryStream positionStream(positions.data(), positions.size());
    ProbeSetPositions* set = ReadProbeSetPositions(positionStream);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(2u, set->positions.size());
    EXPECT_EQ(6.0f, set->positions[1].z);
    DestroyProbeSetPositions(set);
    EXPECT_TRUE(fs::exists(gi / GetGIFileName(probes, GetGIFileExtension("rpc").c_str())));
}

TEST_F(GIDataWriter, BrokenDescriptionsNameTheFault)
{
    const std::string key = R"("key": "01000000000000000000000000000000", "guid": "02000000000000000000000000000000")";
    struct Case
    {
        const char* fault;
        std::string description;
        const char* expected;
    };
    const Case cases[] = {
        {"not JSON", "{", "the description is not a JSON object"},
        {"no folder", R"({"systems": []})", "folder: "},
        {"a folder outside the data", R"({"folder": "../elsewhere"})", "folder: a path inside"},
        {"an absolute folder", R"({"folder": "/tmp/x"})", "folder: a path inside"},
        {"a short key", R"({"folder": "GI/a", "systems": [{"key": "01", "guid": "02", "width": 1, "height": 1}]})",
         "systems[0].key: 32 lower-case hex digits"},
        {"upper-case digits",
         R"({"folder": "GI/a", "systems": [{"key": "0A000000000000000000000000000000", "guid": "02", "width": 1, "height": 1}]})",
         "systems[0].key: 32 lower-case hex digits"},
        {"no size", R"({"folder": "GI/a", "systems": [{)" + key + R"(}]})", "systems[0]: width and height"},
        {"a huge size", R"({"folder": "GI/a", "systems": [{)" + key + R"(, "width": 100000, "height": 1}]})",
         "systems[0]: width and height"},
        {"a bad normal", R"({"folder": "GI/a", "systems": [{)" + key + R"(, "width": 1, "height": 1, "normal": [1]}]})",
         "systems[0].normal: three numbers"},
        {"a bad probe position", R"({"folder": "GI/a", "probeSets": [{)" + key + R"(, "positions": [[1, 2]]}]})",
         "probeSets[0].positions[0]: three numbers"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const std::string error = WriteGIDataFromDescription(c.description, folder.string());
        EXPECT_EQ(0u, error.rfind(c.expected, 0)) << error;
    }
}
} // namespace
