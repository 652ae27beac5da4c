// The level pictures: a map's chart from above, its islands placed, scaled and turned as their
// scene and recipe say, the water around them and the dark margin beyond the map's extent; and the
// build's pictures, one resource per kind-2 map of the project's table.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/ContentBuilder/LevelPictureSource.h"

namespace
{
enum class Ground
{
    Outside,
    Water,
    Land
};

// What the picture shows at the world point: land is sand, grass or rock (red above blue), the
// margin is darker than any water, water is blue above red.
Ground At(const std::vector<uint8_t>& pixels, float extentX, float extentZ, float x, float z)
{
    const float scale = std::min((kLevelPictureWidth - 12.0f) / extentX, (kLevelPictureHeight - 12.0f) / extentZ);
    const int px = int(std::floor(x * scale + kLevelPictureWidth * 0.5f));
    const int py = int(std::floor(z * scale + kLevelPictureHeight * 0.5f));
    if (px < 0 || py < 0 || px >= kLevelPictureWidth || py >= kLevelPictureHeight)
    {
        ADD_FAILURE() << "the point " << x << ", " << z << " is outside the picture";
        return Ground::Outside;
    }
    const uint8_t* p = &pixels[(size_t(py) * kLevelPictureWidth + px) * 4];
    if (p[0] > p[2])
        return Ground::Land;
    return p[2] < 40 ? Ground::Outside : Ground::Water;
}
} // namespace

TEST(LevelPictureSource, IslandsStandWhereTheirSceneTurnsAndScalesThemInTheirWater)
{
    struct Case
    {
        const char* what;
        PictureIsland island;
        float x, z;
        Ground ground;
    };
    // An island of radius 400 at (1000, -500); its coast wanders by about a quarter of the radius.
    PictureIsland plain;
    plain.x = 1000, plain.z = -500, plain.radius = 400, plain.seed = 3;
    PictureIsland wide = plain; // twice as long along its own x
    wide.scaleX = 2;
    PictureIsland turned = wide; // and turned a quarter: long along the world's z
    turned.turnDegrees = 90;
    const Case cases[] = {
        {"the centre", plain, 1000, -500, Ground::Land},
        {"well beyond its coast", plain, 1000 + 900, -500, Ground::Water},
        {"along its long side", wide, 1000 + 650, -500, Ground::Land},
        {"across its short side", wide, 1000, -500 + 650, Ground::Water},
        {"turned: the long side across", turned, 1000, -500 + 650, Ground::Land},
        {"turned: the short side along", turned, 1000 + 650, -500, Ground::Water},
        {"beyond the map's extent, inside the picture", plain, 0, 2150, Ground::Outside},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pixels = PaintLevelPicture(8000, 4000, 1.0f, {c.island});
        ASSERT_EQ(pixels.size(), size_t(kLevelPictureWidth) * kLevelPictureHeight * 4);
        EXPECT_EQ(int(At(pixels, 8000, 4000, c.x, c.z)), int(c.ground));
        EXPECT_EQ(pixels, PaintLevelPicture(8000, 4000, 1.0f, {c.island})) << "the same on every paint";
    }
    // Another seed gives another coast.
    PictureIsland other = plain;
    other.seed = 4;
    EXPECT_NE(PaintLevelPicture(8000, 4000, 1.0f, {plain}), PaintLevelPicture(8000, 4000, 1.0f, {other}));
}
