#include "Runtime/Core/Geometry/Polygon2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
std::vector<Vector2f> Points(const Polygon2D::Path& path)
{
    return std::vector<Vector2f>(path.begin(), path.end());
}

Polygon2D::Path PathOf(std::initializer_list<Vector2f> points)
{
    return Polygon2D::Path(points);
}

// A sprite whose pixels are a 6 × 6 image with an opaque 4 × 4 block, pivot at its centre.
class PixelSprite : public SpriteOutlineSource
{
public:
    std::vector<uint8_t> rgba = std::vector<uint8_t>(6 * 6 * 4, 0);
    int calls = 0;
    int lastExtrude = -99;

    PixelSprite()
    {
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 5; ++x)
                rgba[(y * 6 + x) * 4 + 3] = 255;
    }
    bool GenerateOutline(int alphaTolerance, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                         int extrude, float detail) override
    {
        ++calls;
        lastExtrude = extrude;
        return GenerateSpriteOutlinePaths(rgba.data(), 6, 6, alphaTolerance, holeDetection, extrude, detail,
                                          Vector2f(3, 3), 2.0f, paths);
    }
};
} // namespace

TEST(Polygon2D, DefaultSquareAndPathCount)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ((std::vector<Vector2f>{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}), Points(polygon.GetPath(0)));
    EXPECT_EQ(kMemDynamicArray, polygon.GetPath(0).get_memory_label());

    polygon.SetPathCount(3);
    ASSERT_EQ(3, polygon.GetPathCount());
    EXPECT_EQ(4u, polygon.GetPath(0).size());
    EXPECT_TRUE(polygon.GetPath(1).empty());
    EXPECT_EQ(kMemDynamicArray, polygon.GetPath(2).get_memory_label());
    EXPECT_EQ(4, polygon.GetTotalPointCount());
    polygon.SetPathCount(0);
    EXPECT_EQ(0, polygon.GetPathCount());

    LogCapture log;
    polygon.SetPathCount(-2);
    EXPECT_EQ(0, polygon.GetPathCount());
    EXPECT_EQ(1u, log.callbacks.size());
}

TEST(Polygon2D, SetPathBounds)
{
    LogCapture log;
    Polygon2D polygon;
    polygon.SetPathCount(0);
    const Polygon2D::Path triangle = PathOf({{0, 0}, {1, 0}, {0, 1}});

    polygon.SetPath(1, triangle);
    EXPECT_EQ(0, polygon.GetPathCount());
    ASSERT_EQ(1u, log.callbacks.size());
    EXPECT_EQ("Failed setting path. Index is out of bounds.", log.callbacks[0].message);
    EXPECT_EQ(kLogTypeError, log.callbacks[0].type);

    polygon.SetPath(0, triangle);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(Points(triangle), Points(polygon.GetPath(0)));

    polygon.SetPath(-1, triangle);
    EXPECT_EQ(2u, log.callbacks.size());

    // Self-assignment leaves the path as it is.
    polygon.SetPath(0, polygon.GetPath(0));
    EXPECT_EQ(Points(triangle), Points(polygon.GetPath(0)));
}

TEST(Polygon2D, RegularPolygon)
{
    Polygon2D polygon;
    polygon.SetRegularPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1, polygon.GetPathCount());
    const Vector2f expected[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    ASSERT_EQ(4u, polygon.GetPath(0).size());
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(expected[k].x, polygon.GetPath(0)[k].x, 1e-6f);
        EXPECT_NEAR(expected[k].y, polygon.GetPath(0)[k].y, 1e-6f);
    }
    polygon.SetRegularPolygon(5, Vector2f(2, 3), Vector2f(10, 20));
    EXPECT_EQ(Vector2f(10, 23), polygon.GetPath(0)[0]);
    polygon.SetRegularPolygon(0, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_TRUE(polygon.GetPath(0).empty());
}

TEST(Polygon2D, ReplaceNonFinitePoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Polygon2D polygon;
    polygon.SetPath(0, PathOf({{nan, 2}, {1, inf}, {-0.0f, 5}, {3, 4}}));
    polygon.ReplaceNonFinitePoints();
    const Polygon2D::Path& path = polygon.GetPath(0);
    EXPECT_EQ(Vector2f(0, 0), path[0]);
    EXPECT_EQ(Vector2f(0, 0), path[1]);
    EXPECT_TRUE(std::signbit(path[2].x));
    EXPECT_EQ(Vector2f(3, 4), path[3]);
}

TEST(Polygon2D, GenerateFromSprite)
{
    PixelSprite sprite;
    Polygon2D polygon;
    polygon.SetPathCount(4);
    ASSERT_TRUE(polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 200, true, 0.25f));
    EXPECT_EQ(0, sprite.lastExtrude);
    ASSERT_EQ(1, polygon.GetPathCount());
    // The 4 × 4 block grown by one pixel and pushed out, clipped to the image, around the pivot
    // and in units of 2 pixels: within [-1.5, 1.5].
    const std::vector<Vector2f> plain = Points(polygon.GetPath(0));
    ASSERT_GE(plain.size(), 4u);
    for (const Vector2f& p : plain)
    {
        EXPECT_TRUE(p.x >= -1.5f && p.x <= 1.5f && p.y >= -1.5f && p.y <= 1.5f) << p.x << "," << p.y;
        EXPECT_EQ(std::floor(p.x * 2), p.x * 2);
    }

    ASSERT_TRUE(polygon.GenerateFromSprite(sprite, Vector2f(10, -1), 200, true, 0.25f));
    const std::vector<Vector2f> moved = Points(polygon.GetPath(0));
    ASSERT_EQ(plain.size(), moved.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i] + Vector2f(10, -1), moved[i]);

    // Unreadable pixels: logged, no path.
    LogCapture log;
    dynamic_array<dynamic_array<Vector2f>> paths;
    EXPECT_FALSE(GenerateSpriteOutlinePaths(nullptr, 6, 6, 200, true, 1, 0.25f, Vector2f(0, 0), 1.0f, paths));
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(1u, log.callbacks.size());
    EXPECT_NE(std::string::npos, log.callbacks[0].message.find("could not read texture pixel data"));
}
