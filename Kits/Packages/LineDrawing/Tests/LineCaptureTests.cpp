// The line kit's width measured where it matters, in a captured picture: the battle overlays'
// range rings (render scene BattleOverlays, whose reference its own test keeps equal to the
// player's capture on llvmpipe) are drawn 3 pixels wide, and the picture shows 3 pixels of ring on
// the far side of each ring, on the near side of the outer one (about twice as close to the
// camera) and across its left end. Partly covered edge pixels count by their share of the ring's
// colour over the sea's.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct Picture
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPicture(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The widths of the ring's crossings along a line of pixels, in order: runs of pixels that mix
// `ring` over `sea`, each pixel counted by its share of the ring.
std::vector<double> Crossings(const Picture& p, uint32_t x, uint32_t y, int dx, int dy, const uint8_t* sea,
                              const uint8_t* ring)
{
    std::vector<double> widths;
    double run = 0;
    bool inRun = false;
    for (; x < p.width && y < p.height; x += dx, y += dy)
    {
        const uint8_t* c = p.At(x, y);
        const double share = (double(c[2]) - sea[2]) / (double(ring[2]) - sea[2]);
        bool mix = share > 0.02 && share < 1.05;
        // The other two channels must lie on the same mix, or it is another overlay.
        for (int k = 0; k < 2 && mix; ++k)
            mix = std::abs(c[k] - (sea[k] + share * (double(ring[k]) - sea[k]))) <= 4;
        if (mix)
        {
            run += std::min(share, 1.0);
            inRun = true;
        }
        else if (inRun)
        {
            widths.push_back(run);
            run = 0;
            inRun = false;
        }
    }
    return widths;
}

TEST(LineCapture, TheBattleOverlaysRingsAreThreePixelsWideOnTheirNearAndFarSides)
{
    Picture p;
    const std::string path =
        std::string(QUELLIN_SOURCE_DIR) + "/Tests/RenderScenes/BattleOverlays/reference/frame-000006.png";
    ASSERT_TRUE(ReadPicture(path, p)) << path;
    ASSERT_EQ(p.width, 667u);
    ASSERT_EQ(p.height, 375u);
    // The sea above the rings, and the ring's own colour at the middle of its far side.
    const uint8_t* sea = p.At(245, 60);
    const uint8_t* ring = p.At(245, 121);
    ASSERT_GT(int(ring[2]) - int(sea[2]), 40) << "the ring's blue stands out from the sea";

    // Down the column through the rings' tops: outer far side, inner far side, outer near side
    // (the inner ring's near side lies under the HUD's buttons there).
    const std::vector<double> down = Crossings(p, 245, 0, 0, 1, sea, ring);
    ASSERT_EQ(down.size(), 3u);
    for (size_t i = 0; i < down.size(); ++i)
        EXPECT_NEAR(down[i], 3.0, 0.1) << "crossing " << i << " of the column";
    // Across the outer ring's left end.
    const std::vector<double> across = Crossings(p, 0, 228, 1, 0, sea, ring);
    ASSERT_FALSE(across.empty());
    EXPECT_NEAR(across.front(), 3.0, 0.1) << "the outer ring's left end";
}
} // namespace
