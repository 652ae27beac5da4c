// Lens flares in the content: Content/flares as Flare assets that lights name, a camera's
// FlareLayer, the graphics settings naming the halo and flare shaders; and the refusals.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A 2 x 2 white RGBA image: the flare's sheet.
const unsigned char kSheet[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x05, 0x0c, 0x30, 0x06, 0x00, 0x8f, 0x82, 0x0f,
    0xf1, 0x21, 0xcd, 0x18, 0x27, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const char* const kScene = R"({"objects": [
  {"name": "Eye", "components": [{"class": "Camera"}, {"class": "FlareLayer"}]},
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Flare": "@asset:flares/Glow"}]}
]})";

const char* const kFlare = R"({"m_FlareTexture": "@asset:art/Sheet", "m_TextureLayout": 2,
  "m_UseFog": false,
  "m_Elements": [{"m_ImageIndex": 0, "m_Position": 0.5, "m_Size": 12, "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1},
                  "m_UseLightColor": false, "m_Rotate": true, "m_Zoom": false, "m_Fade": true}]})";

class FlareSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-flares-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteMinimalContent(folder / "Content");
        WriteText(folder / "Content" / "scenes" / "Boot.json", kScene);
        WriteText(folder / "Content" / "art" / "Sheet.png",
                  std::string(reinterpret_cast<const char*>(kSheet), sizeof(kSheet)));
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Build() { return BuildContentFolder((folder / "Content").string(), (folder / "Data").string()); }

    fs::path folder;
};

TEST_F(FlareSources, FlaresAreStoredAndNamedByLightsAndTheSettingsNameTheEffectShaders)
{
    WriteText(folder / "Content" / "flares" / "Glow.json", kFlare);
    // The graphics settings name the halo and flare shaders among the built-in ones.
    CopyProjectContent(folder / "Content", "shaders/builtin");
    ASSERT_EQ(Build(), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    for (const char* line : {": Flare (class 121", ": FlareLayer (class 124", "m_Size = 12", "m_TextureLayout = 2"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    // The settings' entries name the shaders the script mapper lists under their declared names.
    const struct
    {
        const char* entry;
        const char* declared;
    } shaders[] = {{"m_LightHalo", "Hidden/Internal-Halo"}, {"m_LensFlare", "Hidden/Internal-Flare"}};
    for (const auto& shader : shaders)
    {
        const size_t named = listing.find(std::string(".second = \"") + shader.declared + "\"");
        ASSERT_NE(named, std::string::npos) << shader.declared;
        const size_t first = listing.rfind(".first = ", named);
        ASSERT_NE(first, std::string::npos);
        const size_t end = listing.find('\n', first);
        const std::string reference = listing.substr(first + 9, end - first - 9);
        EXPECT_NE(listing.find(std::string(shader.entry) + ".m_Shader = " + reference), std::string::npos)
            << shader.entry << " " << reference;
    }
}

TEST_F(FlareSources, BrokenFlaresNameTheFileAndMember)
{
    const struct
    {
        const char* fault;
        const char* source;
        const char* expected;
    } cases[] = {
        {"a sheet that is no image of the build", R"({"m_FlareTexture": "@asset:art/none"})", "m_FlareTexture"},
        {"a name of its own", R"({"m_Name": "Other"})", "m_Name: a flare is named after its file"},
        {"an unknown element field", R"({"m_Elements": [{"m_Sise": 3}]})", "m_Sise"},
        {"not an object", R"([1])", "the source must be one JSON object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        WriteText(folder / "Content" / "flares" / "Glow.json", c.source);
        const std::string error = Build();
        EXPECT_NE(error.find("Glow.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
} // namespace
