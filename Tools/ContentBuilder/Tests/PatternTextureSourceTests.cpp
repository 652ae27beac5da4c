// Textures painted from patterns: each pattern stays between its two colours, repeats across its
// edges where it is noise, is the same on every paint and differs by seed; bad sources name the
// file and the member.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/ContentBuilder/PatternTextureSource.h"

TEST(PatternTextureSource, PatternsStayBetweenTheirColoursAndRepaintTheSame)
{
    struct Case
    {
        const char* source;
        int32_t size;
        int least, most; // the red channel's range, seams darker than the first colour included
    };
    const Case cases[] = {
        {R"({"pattern": "noise", "size": 32, "seed": 4, "scale": 4, "colors": [[0.2, 0.2, 0.2], [0.6, 0.6, 0.6]]})", 32,
         51, 153},
        {R"({"pattern": "stripes", "size": 16, "scale": 4, "colors": [[0, 0, 0], [1, 1, 1]]})", 16, 0, 255},
        {R"({"pattern": "planks", "scale": 8, "colors": [[0.4, 0.3, 0.2], [0.8, 0.6, 0.4]]})", 64, 66, 204},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        int32_t size = 0;
        std::vector<uint8_t> pixels, again;
        ASSERT_EQ(PaintPatternTexture(c.source, "textures/t.json", size, pixels), "");
        EXPECT_EQ(size, c.size);
        ASSERT_EQ(pixels.size(), size_t(size) * size * 4);
        int least = 255, most = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            least = std::min<int>(least, pixels[i]);
            most = std::max<int>(most, pixels[i]);
            ASSERT_EQ(pixels[i + 3], 255);
        }
        EXPECT_GE(least, c.least);
        EXPECT_LE(most, c.most);
        EXPECT_GT(most - least, 10) << "a pattern, not a flat colour";
        ASSERT_EQ(PaintPatternTexture(c.source, "textures/t.json", size, again), "");
        EXPECT_EQ(pixels, again);
    }
    // Noise tiles: the last column leads into the first as neighbouring columns do.
    int32_t size = 0;
    std::vector<uint8_t> noise, other;
    ASSERT_EQ(PaintPatternTexture(R"({"pattern": "noise", "size": 64, "scale": 8, "colors": [[0, 0, 0], [1, 1, 1]]})",
                                  "textures/n.json", size, noise),
              "");
    for (int y = 0; y < size; ++y)
        EXPECT_LT(std::abs(int(noise[(size_t(y) * size + size - 1) * 4]) - int(noise[size_t(y) * size * 4])), 40);
    ASSERT_EQ(PaintPatternTexture(R"({"pattern": "noise", "size": 64, "seed": 1, "scale": 8,
                                      "colors": [[0, 0, 0], [1, 1, 1]]})",
                                  "textures/n.json", size, other),
              "");
    EXPECT_NE(noise, other) << "the seed changes the picture";
}

TEST(PatternTextureSource, BadSourcesNameTheFileAndTheMember)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {R"({"pattern": "noise", "colors": [[0, 0, 0], [1, 1, 1]], "tint": 1})",
         "textures/bad.json: tint: is not a member of a pattern texture"},
        {R"({"pattern": "checks", "colors": [[0, 0, 0], [1, 1, 1]]})", "textures/bad.json: pattern: \"checks\" is not"},
        {R"({"colors": [[0, 0, 0], [1, 1, 1]]})", "textures/bad.json: pattern: missing"},
        {R"({"pattern": "noise", "size": 48, "colors": [[0, 0, 0], [1, 1, 1]]})",
         "textures/bad.json: size: must be a power of two from 4 to 1024"},
        {R"({"pattern": "noise", "size": 4096, "colors": [[0, 0, 0], [1, 1, 1]]})", "textures/bad.json: size:"},
        {R"({"pattern": "noise", "scale": 0, "colors": [[0, 0, 0], [1, 1, 1]]})", "textures/bad.json: scale:"},
        {R"({"pattern": "noise", "colors": [[0, 0, 0]]})", "textures/bad.json: colors: must be two colours"},
        {R"({"pattern": "noise", "colors": [[0, 0, NaN], [1, 1, 1]]})", "textures/bad.json: colors:"},
        {R"({"pattern": "noise", "colors": [[0, 0, 2], [1, 1, 1]]})", "textures/bad.json: colors:"},
        {R"({"pattern": "noise", "seed": -1, "colors": [[0, 0, 0], [1, 1, 1]]})", "textures/bad.json: seed:"},
    };
    for (const Case& c : cases)
    {
        int32_t size = 0;
        std::vector<uint8_t> pixels;
        const std::string error = PaintPatternTexture(c.source, "textures/bad.json", size, pixels);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
    }
}
