// Render-texture sources beside the art: the stored fields from JSON, names from paths, and the
// texts for values the player would refuse.
#include "Tools/ContentBuilder/RenderTextureSource.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
namespace fs = std::filesystem;

class RenderTextureSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-rendertexture-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        for (RenderTextureAsset& asset : assets)
            Object::Destroy(asset.texture);
        fs::remove_all(folder);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << text;
    }
    fs::path folder;
    std::vector<RenderTextureAsset> assets;
};
} // namespace

TEST_F(RenderTextureSources, FieldsComeFromTheSourceAndNamesFromThePath)
{
    Write("water/reflection.rendertexture.json",
          R"({"m_Width": 512, "m_Height": 256, "m_ColorFormat": 2, "m_DepthFormat": 1, "m_AntiAliasing": 4,
              "m_MipMap": false, "m_SRGB": true})");
    Write("minimap.rendertexture.json", R"({"m_Width": 128, "m_Height": 128})");
    Write("flag.json", R"({"wrap": 1})"); // the settings of an image: not a render texture
    ASSERT_EQ(CollectRenderTextures(folder, "art/", assets), "");
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].name, "art/minimap");
    EXPECT_EQ(assets[1].name, "art/water/reflection");
    const RenderTexture& reflection = *assets[1].texture;
    EXPECT_STREQ(reflection.GetName(), "reflection");
    EXPECT_EQ(reflection.GetWidth(), 512);
    EXPECT_EQ(reflection.GetHeight(), 256);
    EXPECT_EQ(reflection.GetColorFormat(), 2);
    EXPECT_EQ(reflection.GetDepthFormat(), 1);
    EXPECT_EQ(reflection.GetAntiAliasing(), 4);
    EXPECT_TRUE(reflection.GetSRGBReadWrite());
    EXPECT_EQ(assets[0].texture->GetDepthFormat(), 2); // defaults where the source is silent
    EXPECT_FALSE(reflection.IsCreated());

    // The stored description reads back as written.
    auto* loaded = NewObject<RenderTexture>();
    ASSERT_TRUE(ReadBytes(*loaded, WriteBytes(*assets[1].texture), false));
    loaded->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(loaded->GetWidth(), 512);
    EXPECT_EQ(loaded->GetAntiAliasing(), 4);
    EXPECT_STREQ(loaded->GetName(), "reflection");
    Object::Destroy(loaded);
}

TEST_F(RenderTextureSources, RefusedValuesNameTheFileAndMember)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {R"({"m_AntiAliasing": 3})", "m_AntiAliasing: 3 is not 1, 2, 4 or 8"},
        {R"({"m_Width": 0})", "m_Width: 0 is not between 1 and 8192"},
        {R"({"m_Height": 100000})", "m_Height: 100000 is not between 1 and 8192"},
        {R"({"m_ColorFormat": 23})", "m_ColorFormat: 23 is not a render-texture format"},
        {R"({"m_DepthFormat": -1})", "m_DepthFormat: -1 is not 0 (none), 1 (16) or 2 (24)"},
        {R"({"m_Size": 3})", "m_Size"},
        {R"({"m_Name": "x"})", "m_Name: a render texture is named after its file"},
        {R"([1, 2])", "the source must be one JSON object"},
        {R"({"m_Width": )", "offset"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        Write("target.rendertexture.json", c.source);
        const std::string error = CollectRenderTextures(folder, "art/", assets);
        EXPECT_NE(error.find("target.rendertexture.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(CollectRenderTextures(folder / "missing", "art/", assets).size(), 0u);
}
