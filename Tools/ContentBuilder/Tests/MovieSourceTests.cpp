// Movies in the content: recipes read (and refused with their texts), the pictures and tone they
// draw, and the movie file a build writes into Raw/.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/MovieSource.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

const char* const kIntro = R"({"size": [160, 120], "rate": 15, "seconds": 2, "keyInterval": 15,
  "tone": {"hz": 440, "gain": 0.5, "rate": 22050}})";

struct Pixel
{
    uint8_t b, g, r;
    bool operator==(const Pixel& o) const { return b == o.b && g == o.g && r == o.r; }
};
Pixel At(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}
} // namespace

TEST(MovieSource, RecipesAreReadOrRefusedWithTheirMember)
{
    struct Case
    {
        const char* recipe;
        const char* error;
    };
    const Case cases[] = {
        {R"({"size": [4, 4], "rate": 15, "seconds": 1})", ""},
        {R"({"size": [4, 4], "rate": [30000, 1001], "seconds": 1, "pictures": ["number"]})", ""},
        {R"({"size": [4, 4], "rate": 15})", "seconds: missing"},
        {R"({"size": [4], "rate": 15, "seconds": 1})", "size: [width, height] is expected"},
        {R"({"size": [4, 0], "rate": 15, "seconds": 1})", "size[1]: a whole number from 1 to 2048 is expected"},
        {R"({"size": [4, 4], "rate": 0, "seconds": 1})", "rate: a whole number from 1 to 240 is expected"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 0.01})", "seconds: the movie would have 0 frames"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 1, "pictures": ["stars"]})",
         "pictures[0]: \"bars\", \"square\" or \"number\" is expected"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 1, "tone": {"gain": 0.5}})", "tone.hz: missing"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 1, "tone": {"hz": 440, "volume": 1}})",
         "tone.volume: not a member of a tone"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 1, "tone": {"hz": 440, "gain": 2}})",
         "tone.gain: a number from 0 to 1 is expected"},
        {R"({"size": [4, 4], "rate": 15, "seconds": 1, "loop": true})", "loop: not a member of a movie recipe"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        MovieRecipe recipe;
        EXPECT_EQ(ReadMovieRecipe(c.recipe, recipe), c.error);
    }
    MovieRecipe ntsc;
    ASSERT_EQ(ReadMovieRecipe(R"({"size": [4, 4], "rate": [30000, 1001], "seconds": 1})", ntsc), "");
    EXPECT_EQ(ntsc.frameCount, 30u); // 29.97 frames, rounded
}

TEST(MovieSource, PicturesShowTheBarsTheMovingSquareAndTheFrameNumber)
{
    MovieRecipe recipe;
    ASSERT_EQ(ReadMovieRecipe(kIntro, recipe), "");
    std::vector<uint8_t> first, second;
    DrawMovieFrame(recipe, 0, first);
    DrawMovieFrame(recipe, 1, second);
    ASSERT_EQ(first.size(), 160u * 120 * 4);
    // The first bar is grey, the last blue (BGRA), in the top two thirds only.
    EXPECT_EQ(At(first, 160, 2, 2), (Pixel{192, 192, 192}));
    EXPECT_EQ(At(first, 160, 157, 2), (Pixel{192, 0, 0}));
    EXPECT_EQ(At(first, 160, 157, 81), (Pixel{0, 0, 0}));
    // The square (15 pixels) starts at the left edge, 40 - 7 down, and moves by its side.
    EXPECT_EQ(At(first, 160, 0, 33), (Pixel{255, 255, 255}));
    EXPECT_EQ(At(first, 160, 14, 47), (Pixel{255, 255, 255}));
    EXPECT_EQ(At(second, 160, 15, 33), (Pixel{255, 255, 255}));
    EXPECT_NE(At(second, 160, 0, 33), (Pixel{255, 255, 255}));
    // The number: "0" is a ring of yellow cells, hollow in the middle; "1" is not.
    const uint32_t cell = 40 / 6, top = 80 + (40 - 5 * cell) / 2, left = (160 - 3 * cell) / 2;
    const Pixel yellow{0, 224, 255};
    EXPECT_EQ(At(first, 160, left, top), yellow);
    EXPECT_NE(At(first, 160, left + cell, top + 2 * cell), yellow);
    EXPECT_EQ(At(second, 160, left + cell, top + 2 * cell), yellow);
}

TEST(MovieSource, TheToneIsSplitIntoOneChunkPerFrame)
{
    MovieRecipe recipe;
    ASSERT_EQ(ReadMovieRecipe(kIntro, recipe), "");
    ASSERT_EQ(recipe.frameCount, 30u);
    std::vector<int16_t> all;
    for (uint32_t f = 0; f < recipe.frameCount; ++f)
    {
        const std::vector<int16_t> chunk = MovieFrameSamples(recipe, f);
        EXPECT_EQ(chunk.size(), 1470u) << f; // 22050 / 15
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    ASSERT_EQ(all.size(), 44100u);
    for (size_t s : {size_t(0), size_t(13), size_t(44099)})
        EXPECT_NEAR(all[s], std::sin(2 * M_PI * 440 * double(s) / 22050) * 0.5 * 32767, 1.0) << s;

    MovieRecipe silent;
    ASSERT_EQ(ReadMovieRecipe(R"({"size": [4, 4], "rate": 15, "seconds": 1})", silent), "");
    EXPECT_TRUE(MovieFrameSamples(silent, 0).empty());
}

TEST(MovieSource, ABuildWritesTheMovieFileIntoRaw)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-movies-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteMinimalContent(folder / "Content");
    fs::create_directories(folder / "Content" / "movies" / "intros");
    std::ofstream(folder / "Content" / "movies" / "intros" / "Harbour.json") << kIntro;
    const std::string built = BuildContentFolder((folder / "Content").string(), (folder / "Data").string());
    std::string error;
    std::unique_ptr<plat::MovieFile> movie =
        plat::MovieFile::open((folder / "Data" / "Raw" / "intros" / "Harbour.qmov").string(), &error);
    fs::remove_all(folder);
    ASSERT_EQ(built, "");
    ASSERT_TRUE(movie) << error;
    MovieRecipe recipe;
    ASSERT_EQ(ReadMovieRecipe(kIntro, recipe), "");
    const plat::MovieInfo& info = movie->info();
    EXPECT_EQ(info.width, 160u);
    EXPECT_EQ(info.frameCount, 30u);
    EXPECT_EQ(info.audioRate, 22050u);
    EXPECT_EQ(info.sampleCount, 44100u);
    EXPECT_TRUE(movie->isKeyFrame(15));
    EXPECT_FALSE(movie->isKeyFrame(16));
    std::vector<uint8_t> pixels, drawn;
    for (uint32_t f : {0u, 16u, 29u})
    {
        ASSERT_TRUE(movie->decodeFrame(f, pixels, &error)) << error;
        DrawMovieFrame(recipe, f, drawn);
        EXPECT_EQ(pixels, drawn) << f;
        EXPECT_EQ(movie->frameAudio(f), MovieFrameSamples(recipe, f)) << f;
    }
}
