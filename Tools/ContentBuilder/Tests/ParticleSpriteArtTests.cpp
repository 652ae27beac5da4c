// The particle sprites the builder paints: each drawing's size and shape (covered at its heart,
// clear at its corners), the sheets' frames that change from one to the next, seeds that give the
// same pixels again, recipes refused with the member at fault, and a painted source in an art
// folder becoming a texture with the settings beside the recipe.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/ParticleSpriteArt.h"

namespace
{
namespace fs = std::filesystem;

struct Painted
{
    std::string error;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Channel c of the pixel at x, y (y up, as the rows are stored).
    int At(int32_t x, int32_t y, int c) const
    {
        return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
    }
    int AlphaAtCellCentre(int32_t cell, int32_t column, int32_t rowFromTop) const
    {
        return At(column * cell + cell / 2, height - 1 - (rowFromTop * cell + cell / 2), 3);
    }
};

Painted Paint(const std::string& recipe)
{
    Painted p;
    p.error = PaintParticleSprite(recipe, "art/particles/test.json", p.width, p.height, p.pixels);
    return p;
}

TEST(PaintParticleSprite, EachDrawingCoversItsHeartAndLeavesItsCornersClear)
{
    struct Case
    {
        const char* recipe;
        int32_t side;
        int32_t cell;
        // A point of the first cell the drawing covers, from its bottom-left corner.
        int32_t coveredX, coveredY;
        bool white;
    } cases[] = {
        {R"({"paint": "puff"})", 64, 64, 32, 32, true},
        {R"({"paint": "spark", "size": 32})", 32, 32, 16, 16, true},
        {R"({"paint": "droplet", "size": 32})", 32, 32, 16, 9, true},  // the round bottom
        {R"({"paint": "ring", "size": 64})", 64, 64, 32, 55, true},    // on the line, not the middle
        {R"({"paint": "flames", "size": 32})", 128, 32, 16, 10, true}, // the tongue's foot
        {R"({"paint": "smoke", "size": 16})", 64, 16, 8, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        const Painted p = Paint(c.recipe);
        ASSERT_EQ(p.error, "");
        ASSERT_EQ(p.width, c.side);
        ASSERT_EQ(p.height, c.side);
        ASSERT_EQ(p.pixels.size(), size_t(c.side) * size_t(c.side) * 4);
        // The first frame is the top-left cell.
        const int32_t top = c.side - c.cell;
        EXPECT_GT(p.At(c.coveredX, top + c.coveredY, 3), 100);
        for (int32_t y : {top, c.side - 1})
            for (int32_t x : {0, c.cell - 1})
                EXPECT_EQ(p.At(x, y, 3), 0) << x << "," << y;
        if (c.white)
        {
            EXPECT_EQ(p.At(c.coveredX, top + c.coveredY, 0), 255);
        }
    }
    // The ring is an outline: clear in its middle.
    const Painted ring = Paint(R"({"paint": "ring"})");
    EXPECT_EQ(ring.At(32, 32, 3), 0);
}

TEST(PaintParticleSprite, SheetFramesChangeAcrossTheSheet)
{
    for (const char* recipe : {R"({"paint": "flames", "size": 32})", R"({"paint": "smoke", "size": 32})"})
    {
        SCOPED_TRACE(recipe);
        const Painted p = Paint(recipe);
        ASSERT_EQ(p.error, "");
        // Frame 0 (top left) against frame 15 (bottom right): the same point of each cell.
        int differing = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                differing += p.At(x, 96 + y, 3) != p.At(96 + x, y, 3) ? 1 : 0;
        EXPECT_GT(differing, 100);
    }
    // Smoke thins out as it ages.
    const Painted smoke = Paint(R"({"paint": "smoke", "size": 32})");
    EXPECT_GT(smoke.AlphaAtCellCentre(32, 0, 0), smoke.AlphaAtCellCentre(32, 3, 3));
}

TEST(PaintParticleSprite, TheSeedDecidesTheNoise)
{
    const Painted a = Paint(R"({"paint": "puff", "seed": 4})");
    const Painted again = Paint(R"({"paint": "puff", "seed": 4})");
    const Painted other = Paint(R"({"paint": "puff", "seed": 5})");
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.pixels, again.pixels);
    EXPECT_NE(a.pixels, other.pixels);
}

TEST(PaintParticleSprite, BadRecipesNameTheMember)
{
    struct Case
    {
        const char* recipe;
        const char* expected;
    } cases[] = {
        {R"([1])", "not a JSON object"},
        {R"({"size": 64})", "\"paint\" must name a sprite"},
        {R"({"paint": 3})", "\"paint\" must name a sprite"},
        {R"({"paint": "cloud"})", "unknown sprite \"cloud\""},
        {R"({"paint": "puff", "size": 48})", "\"size\" must be a power of two from 8 to 256"},
        {R"({"paint": "puff", "size": 4})", "\"size\" must be a power of two from 8 to 256"},
        {R"({"paint": "puff", "size": 512})", "\"size\" must be a power of two from 8 to 256"},
        {R"({"paint": "puff", "size": "64"})", "\"size\" must be a power of two from 8 to 256"},
        {R"({"paint": "puff", "seed": -1})", "\"seed\" must be a whole number"},
        {R"({"paint": "puff", "seed": 1.5})", "\"seed\" must be a whole number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        const Painted p = Paint(c.recipe);
        EXPECT_EQ(p.error.rfind("art/particles/test.json: ", 0), 0u) << p.error;
        EXPECT_NE(p.error.find(c.expected), std::string::npos) << p.error;
    }
}

class PaintedArt : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-painted-art-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "particles");
    }
    void TearDown() override
    {
        for (ArtAsset& asset : art)
            DestroyObjectChecked(asset.texture, true);
        fs::remove_all(folder);
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
    }
    std::string Collect()
    {
        std::map<std::string, std::vector<uint8_t>> streams;
        return CollectArt(folder, "art/", "sharedassets0.assets", art, streams);
    }
    fs::path folder;
    std::vector<ArtAsset> art;
};

TEST_F(PaintedArt, ARecipeInTheArtFolderBecomesATextureWithItsSettings)
{
    Write("particles/FlameSheet.json", R"({"paint": "flames", "size": 16, "wrap": "Clamp", "mipMaps": false})");
    Write("particles/Puff.json", R"({"paint": "puff", "size": 8})");
    ASSERT_EQ(Collect(), "");
    ASSERT_EQ(art.size(), 2u);
    EXPECT_EQ(art[0].name, "art/particles/FlameSheet");
    EXPECT_EQ(art[0].texture->GetDataWidth(), 64);
    EXPECT_EQ(art[0].texture->GetDataHeight(), 64);
    EXPECT_EQ(art[0].texture->CountDataMipmaps(), 1);
    EXPECT_EQ(art[0].texture->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(std::string(art[0].texture->GetName()), "FlameSheet");
    EXPECT_EQ(art[1].name, "art/particles/Puff");
    EXPECT_EQ(art[1].texture->CountDataMipmaps(), 4);
    EXPECT_TRUE(IsArtSettings(folder / "particles" / "Puff.json"));
}

TEST_F(PaintedArt, BadPaintedSourcesAreRefusedNamingTheFile)
{
    struct Case
    {
        const char* recipe;
        const char* expected;
    } cases[] = {
        {R"({"paint": "puff", "wrap": "Sideways"})", "wrap"},
        {R"({"paint": "puff", "streamed": true})", "painted sprites are neither streamed nor cut into sprites"},
        {R"({"paint": "comet"})", "unknown sprite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        Write("particles/Bad.json", c.recipe);
        const std::string error = Collect();
        EXPECT_NE(error.find((folder / "particles" / "Bad.json").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        for (ArtAsset& asset : art)
            DestroyObjectChecked(asset.texture, true);
        art.clear();
    }
}
} // namespace
