// The icon atlases the builder paints: shapes land where their cell coordinates put them (inside
// covered, outside clear, smoothed edges, later shapes over earlier ones), icons fill the atlas row
// by row from the top left with a full-rect sprite of their cell, bad recipes are refused naming
// the icon and the member, and an atlas recipe in an art folder becomes a texture and its sprites.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/IconArt.h"

namespace
{
namespace fs = std::filesystem;

struct Atlas
{
    std::string error;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<SpriteArtEntry> sprites;
    // Channel c of the pixel at x, y (y up, as the rows are stored).
    int At(int32_t x, int32_t y, int c) const
    {
        return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
    }
};

Atlas Paint(const std::string& recipe)
{
    Atlas a;
    a.error = PaintIconAtlas(recipe, "art/hud/test.json", a.width, a.height, a.pixels, a.sprites);
    return a;
}

std::string OneShape(const std::string& shape)
{
    return R"({"paint": "icons", "cell": 32, "columns": 1, "icons": [{"name": "a", "shapes": [)" + shape + "]}]}";
}

TEST(PaintIconAtlas, EachShapeCoversItsInsideAndLeavesItsOutsideClear)
{
    struct Case
    {
        const char* shape;
        int inX, inY;   // a pixel the shape covers
        int outX, outY; // a pixel it leaves clear
    } cases[] = {
        {R"({"rect": [0.25, 0.5, 0.75, 1]})", 16, 24, 16, 8},
        {R"({"roundRect": [0, 0, 1, 1], "radius": 0.5})", 16, 16, 0, 0},
        {R"({"circle": [0.5, 0.5, 0.4]})", 16, 16, 1, 30},
        {R"({"circle": [0.5, 0.5, 0.45], "inner": 0.3})", 16, 2, 16, 16},
        {R"({"polygon": [[0, 0], [1, 0], [0, 1]]})", 4, 4, 28, 28},
        {R"({"ticks": [0.5, 0.5, 0.2, 0.5], "count": 4, "width": 0.1})", 16, 28, 28, 28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        const Atlas a = Paint(OneShape(c.shape));
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(a.width, 32);
        ASSERT_EQ(a.height, 32);
        EXPECT_EQ(a.At(c.inX, c.inY, 3), 255);
        EXPECT_EQ(a.At(c.outX, c.outY, 3), 0);
    }
}

TEST(PaintIconAtlas, EdgesAreSmoothedAndLaterShapesPaintOverEarlierOnes)
{
    // A rect edge through the middle of pixel column 16 covers it half.
    const Atlas edge = Paint(OneShape(R"({"rect": [0, 0, 0.515625, 1]})"));
    ASSERT_EQ(edge.error, "");
    EXPECT_EQ(edge.At(16, 16, 3), 128);
    const Atlas over = Paint(OneShape(R"({"rect": [0, 0, 1, 1], "color": [1, 0, 0, 1]},
                                         {"rect": [0, 0, 1, 1], "color": [0, 0, 1, 0.5]})"));
    ASSERT_EQ(over.error, "");
    EXPECT_EQ(over.At(5, 5, 0), 128);
    EXPECT_EQ(over.At(5, 5, 1), 0);
    EXPECT_EQ(over.At(5, 5, 2), 128);
    EXPECT_EQ(over.At(5, 5, 3), 255);
}

TEST(PaintIconAtlas, IconsFillTheAtlasRowByRowFromTheTopLeft)
{
    const Atlas a = Paint(R"({"paint": "icons", "cell": 16, "columns": 3, "icons": [
        {"name": "first", "border": 4, "shapes": [{"rect": [0, 0, 1, 1]}]},
        {"name": "second", "shapes": []}, {"name": "third", "shapes": []},
        {"name": "fourth", "shapes": [{"rect": [0, 0, 1, 1]}]}]})");
    ASSERT_EQ(a.error, "");
    // Three columns of 16 pixels round up to 64; two rows to 32.
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 32);
    ASSERT_EQ(a.sprites.size(), 4u);
    EXPECT_EQ(a.sprites[0].name, "first");
    EXPECT_EQ(a.sprites[0].settings.rect, Rectf(0, 16, 16, 16));
    EXPECT_EQ(a.sprites[0].settings.border, Vector4f(4, 4, 4, 4));
    EXPECT_EQ(a.sprites[0].settings.meshType, kSpriteMeshFullRect);
    EXPECT_EQ(a.sprites[2].settings.rect, Rectf(32, 16, 16, 16));
    EXPECT_EQ(a.sprites[3].settings.rect, Rectf(0, 0, 16, 16));
    EXPECT_EQ(a.At(8, 24, 3), 255); // first, top left
    EXPECT_EQ(a.At(24, 24, 3), 0);  // second, empty
    EXPECT_EQ(a.At(8, 8, 3), 255);  // fourth, bottom left
    EXPECT_EQ(a.At(56, 8, 3), 0);   // beyond the cells
}

TEST(PaintIconAtlas, BadRecipesNameTheIconAndTheMember)
{
    struct Case
    {
        const char* recipe;
        const char* expected;
    } cases[] = {
        {R"([1])", "not a JSON object"},
        {R"({"paint": "icons"})", "\"icons\" must list the icons"},
        {R"({"paint": "icons", "cell": 48, "icons": [{"name": "a"}]})", "\"cell\" must be a power of two"},
        {R"({"paint": "icons", "columns": 17, "icons": [{"name": "a"}]})", "\"columns\" must be a whole number"},
        {R"({"paint": "icons", "icons": [{"shapes": []}]})", "icons[0]: needs a \"name\""},
        {R"({"paint": "icons", "icons": [{"name": "a"}, {"name": "a"}]})", "icons[1] (a): the name is used twice"},
        {R"({"paint": "icons", "icons": [{"name": "a", "size": 3}]})", "icons[0] (a): unknown member \"size\""},
        {R"({"paint": "icons", "cell": 16, "icons": [{"name": "a", "border": 8}]})", "\"border\" must be"},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"color": [1, 1, 1, 1]}]}]})",
         "shapes[0]: needs exactly one of"},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"rect": [1, 0, 0, 1]}]}]})",
         "\"rect\" must be [x0, y0, x1, y1]"},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"polygon": [[0, 0], [1, 1]]}]}]})",
         "\"polygon\" must list at least three"},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"ticks": [0.5, 0.5, 0, 1]}]}]})",
         "\"ticks\" needs \"count\""},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"circle": [0, 0, 1], "color": [1, 1]}]}]})",
         "\"color\" must be [r, g, b, a]"},
        {R"({"paint": "icons", "icons": [{"name": "a", "shapes": [{"circle": [0, 0, 1], "blur": 1}]}]})",
         "unknown member \"blur\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        const Atlas a = Paint(c.recipe);
        EXPECT_EQ(a.error.rfind("art/hud/test.json: ", 0), 0u) << a.error;
        EXPECT_NE(a.error.find(c.expected), std::string::npos) << a.error;
    }
}

class IconAtlasArt : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-icon-art-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "hud");
    }
    void TearDown() override
    {
        for (ArtAsset& asset : art)
        {
            for (auto& [name, sprite] : asset.sprites)
                DestroyObjectChecked(sprite, true);
            DestroyObjectChecked(asset.texture, true);
        }
        fs::remove_all(folder);
    }
    fs::path folder;
    std::vector<ArtAsset> art;
};

TEST_F(IconAtlasArt, AnAtlasRecipeBecomesATextureAndASpritePerIcon)
{
    std::ofstream(folder / "hud" / "Icons.json", std::ios::binary)
        << R"({"paint": "icons", "cell": 16, "columns": 2, "mipMaps": false, "wrap": "Clamp",
              "icons": [{"name": "panel", "border": 4, "shapes": [{"roundRect": [0, 0, 1, 1], "radius": 0.25}]},
                        {"name": "dot", "shapes": [{"circle": [0.5, 0.5, 0.3]}]}]})";
    std::map<std::string, std::vector<uint8_t>> streams;
    ASSERT_EQ(CollectArt(folder, "art/", "sharedassets0.assets", art, streams), "");
    ASSERT_EQ(art.size(), 1u);
    EXPECT_EQ(art[0].name, "art/hud/Icons");
    EXPECT_EQ(art[0].texture->GetDataWidth(), 32);
    EXPECT_EQ(art[0].texture->GetDataHeight(), 16);
    EXPECT_EQ(art[0].texture->CountDataMipmaps(), 1);
    EXPECT_EQ(art[0].texture->GetSettings().m_WrapMode, kTexWrapClamp);
    ASSERT_EQ(art[0].sprites.size(), 2u);
    EXPECT_EQ(art[0].sprites[0].first, "art/hud/Icons#panel");
    EXPECT_EQ(art[0].sprites[1].first, "art/hud/Icons#dot");
    EXPECT_EQ(art[0].sprites[0].second->GetRect(), Rectf(0, 0, 16, 16));
    EXPECT_EQ(art[0].sprites[0].second->GetBorder(), Vector4f(4, 4, 4, 4));
    EXPECT_EQ(art[0].sprites[1].second->GetRect(), Rectf(16, 0, 16, 16));
}
} // namespace
