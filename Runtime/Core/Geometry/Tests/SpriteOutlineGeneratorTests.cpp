#include "Runtime/Core/Geometry/SpriteOutlineGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// An RGBA image drawn from rows of text: '#' opaque, anything else transparent.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    explicit Image(const std::vector<std::string>& rows)
        : Image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, rows[y][x] == '#');
    }
    void Set(int x, int y, bool opaque) { rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] = opaque ? 255 : 0; }
    bool Opaque(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > 200; }
};

double SignedArea(const dynamic_array<OutlineVertex>& v)
{
    double sum = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const OutlineVertex& a = v[i];
        const OutlineVertex& b = v[(i + 1) % v.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return sum * 0.5;
}

bool Inside(const dynamic_array<OutlineVertex>& v, float px, float py)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    {
        if ((v[i].y > py) != (v[j].y > py) && px < (v[j].x - v[i].x) * (py - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}

// Proper crossing of segments ab and cd (touching does not count).
bool Cross(const OutlineVertex& a, const OutlineVertex& b, const OutlineVertex& c, const OutlineVertex& d)
{
    auto orient = [](const OutlineVertex& p, const OutlineVertex& q, const OutlineVertex& r) {
        const double v =
            (static_cast<double>(q.x) - p.x) * (r.y - p.y) - (static_cast<double>(q.y) - p.y) * (r.x - p.x);
        return (v > 0) - (v < 0);
    };
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

bool SelfCrossing(const dynamic_array<OutlineVertex>& v)
{
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            if (Cross(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n]))
                return true;
        }
    return false;
}

// Opaque discs; every other image a frame with a transparent disc inside (a hole that survives
// growth by one pixel).
Image RandomBlobs(std::mt19937& random, int width, int height, bool withHole)
{
    Image image(width, height);
    std::uniform_int_distribution<int> pos(0, 1 << 20);
    for (int disc = 0; disc < 3; ++disc)
    {
        const int cx = pos(random) % width, cy = pos(random) % height, r = 1 + pos(random) % 6;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    image.Set(x, y, true);
    }
    if (withHole)
    {
        const int cx = width / 2 + pos(random) % 3 - 1, cy = height / 2 + pos(random) % 3 - 1;
        const int r = 5 + pos(random) % 2;
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                image.Set(x, y, (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r);
    }
    return image;
}

void Generate(SpriteOutlineGenerator& generator, const Image& image, bool holes, int extrude, int mode, float tolerance,
              float push)
{
    GenerateSpriteOutline(generator, image.rgba.data(), image.width, image.height, 200, holes, extrude, mode, tolerance,
                          push);
}
} // namespace

TEST(SpriteOutlineGenerator, CrossTracesToOctagonOfAreaSeven)
{
    Image pixel(3, 3);
    pixel.Set(1, 1, true);
    OutlineBitGrid working = TraceOutlineFromAlpha(pixel.rgba.data(), 3, 3, 200, 1);
    OutlineBitGrid reference = working;
    dynamic_array<OutlineContourPoint> points;
    int32_t kind = 0;
    float area = 0;
    ASSERT_TRUE(ExtractNextOutlineContour(working, reference, points, kind, area));
    const std::vector<OutlineContourPoint> octagon = {{1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1}};
    EXPECT_EQ(octagon, std::vector<OutlineContourPoint>(points.begin(), points.end()));
    EXPECT_EQ(OutlinePath::kOuter, kind);
    EXPECT_EQ(7.0f, area);
    EXPECT_FALSE(ExtractNextOutlineContour(working, reference, points, kind, area));

    SpriteOutlineGenerator generator;
    Generate(generator, pixel, true, 1, 1, 0.0f, 1.0f);
    ASSERT_EQ(1u, generator.paths.size());
    EXPECT_EQ(7.0f, generator.paths[0].GetArea());

    // Without growth a lone pixel's contour (area 1) is dropped; nothing at all is empty.
    Generate(generator, pixel, true, 0, 1, 0.0f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    Generate(generator, Image(5, 5), true, 1, 1, 0.75f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    Rectf bounds;
    EXPECT_FALSE(GetSpriteOutlineBounds(generator, bounds));
}

TEST(SpriteOutlineGenerator, HoleIsTracedAsItsOwnPath)
{
    Image image(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.Set(x, y, !(x >= 3 && x <= 6 && y >= 3 && y <= 6));

    SpriteOutlineGenerator generator;
    Generate(generator, image, true, 0, 1, 0.0f, 0.0f);
    ASSERT_EQ(2u, generator.paths.size());
    const OutlinePath& outer = generator.paths[0];
    const OutlinePath& hole = generator.paths[1];
    EXPECT_EQ(OutlinePath::kOuter, outer.GetKind());
    EXPECT_EQ(100.0f, outer.GetArea());
    EXPECT_DOUBLE_EQ(100.0, SignedArea(outer.GetVertices()));
    EXPECT_EQ(OutlinePath::kHole, hole.GetKind());
    EXPECT_EQ(4.0f, hole.GetArea());
    EXPECT_DOUBLE_EQ(-4.0, SignedArea(hole.GetVertices()));

    Rectf bounds;
    ASSERT_TRUE(GetSpriteOutlineBounds(generator, bounds));
    EXPECT_EQ(Rectf(0, 0, 10, 10), bounds);

    Generate(generator, image, false, 0, 1, 0.0f, 0.0f);
    ASSERT_EQ(1u, generator.paths.size());
    EXPECT_EQ(OutlinePath::kOuter, generator.paths[0].GetKind());

    // Automatic tolerance drops holes under a quarter of the image.
    Generate(generator, image, true, 0, 1, -1.0f, 0.0f);
    ASSERT_EQ(1u, generator.paths.size());
}

TEST(SpriteOutlineGenerator, SeparateBlobsInRowOrder)
{
    const Image image({
        "......##",
        "......##",
        "##......",
        "##......",
    });
    SpriteOutlineGenerator generator;
    Generate(generator, image, true, 0, 1, 0.0f, 0.0f);
    ASSERT_EQ(2u, generator.paths.size());
    EXPECT_EQ(6.0f, generator.paths[0].GetMinX());
    EXPECT_EQ(0.0f, generator.paths[1].GetMinX());
}

// The physics settings on random images: whole coordinates, every opaque pixel inside an outer
// path and outside every hole, outer paths within the image, no path crossing itself.
TEST(SpriteOutlineGenerator, OutlinesEncloseEveryOpaquePixel)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round)
    {
        const Image image = RandomBlobs(random, 16 + round % 16, 16 + round % 11, round % 2 == 1);
        SpriteOutlineGenerator generator;
        const float tolerance = round % 3 == 0 ? 0.2f : 0.75f;
        Generate(generator, image, true, 1, 1, tolerance, 1.0f);
        int holes = 0;
        for (const OutlinePath& path : generator.paths)
            holes += path.GetKind() == OutlinePath::kHole;
        EXPECT_EQ(round % 2 == 1 ? 1 : 0, holes) << "round " << round;
        for (const OutlinePath& path : generator.paths)
        {
            for (const OutlineVertex& v : path.GetVertices())
            {
                ASSERT_EQ(std::floor(v.x), v.x) << "round " << round;
                ASSERT_EQ(std::floor(v.y), v.y) << "round " << round;
                if (path.GetKind() == OutlinePath::kOuter)
                {
                    EXPECT_TRUE(v.x >= 0 && v.x <= image.width && v.y >= 0 && v.y <= image.height) << "round " << round;
                }
            }
            EXPECT_FALSE(SelfCrossing(path.GetVertices())) << "round " << round;
        }
        for (int y = 0; y < image.height; ++y)
        {
            for (int x = 0; x < image.width; ++x)
            {
                if (!image.Opaque(x, y))
                    continue;
                const float px = x + 0.5f, py = y + 0.5f;
                bool inOuter = false, inHole = false;
                for (const OutlinePath& path : generator.paths)
                {
                    const bool in = Inside(path.GetVertices(), px, py);
                    (path.GetKind() == OutlinePath::kOuter ? inOuter : inHole) |= in;
                }
                EXPECT_TRUE(inOuter && !inHole) << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(SpriteOutlineGenerator, TriangulatedAreaEqualsPolygonArea)
{
    const std::vector<std::vector<std::string>> shapes = {
        {"##########", "##########", "###....###", "###....###", "###....###", "###....###", "##########",
         "##########"},
        {"###.....", "###.....", "###.....", "########", "########"},
        {"..##..", "..##..", "######", "######", "..##..", "..##.."},
    };
    for (size_t s = 0; s < shapes.size(); ++s)
    {
        const Image image(shapes[s]);
        // Vertex collapse at several tolerances; refinement keeping every vertex (coarse
        // refinement picks points by distance alone and may cross itself).
        const struct
        {
            int mode;
            float tolerance;
        } settings[] = {{1, 0.0f}, {1, 0.5f}, {1, 0.9f}, {2, 0.0f}};
        for (const auto& setting : settings)
        {
            const int mode = setting.mode;
            SpriteOutlineGenerator generator;
            Generate(generator, image, true, 0, mode, setting.tolerance, 1.0f);
            ASSERT_FALSE(generator.paths.empty()) << "shape " << s << " mode " << mode;
            double polygonArea = 0;
            for (const OutlinePath& path : generator.paths)
                polygonArea += SignedArea(path.GetVertices());

            dynamic_array<Vector2f> vertices;
            dynamic_array<uint16_t> indices;
            ASSERT_TRUE(TriangulateSpriteOutline(generator.paths, vertices, indices, true));
            ASSERT_EQ(0u, indices.size() % 3);
            double triangleArea = 0;
            for (size_t i = 0; i < indices.size(); i += 3)
            {
                const Vector2f& a = vertices[indices[i]];
                const Vector2f& b = vertices[indices[i + 1]];
                const Vector2f& c = vertices[indices[i + 2]];
                triangleArea += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            }
            EXPECT_NEAR(polygonArea, triangleArea, 1e-3) << "shape " << s << " tolerance " << setting.tolerance;
            EXPECT_GT(triangleArea, 0.0);
            // Shared vertices appear once.
            for (size_t i = 0; i < vertices.size(); ++i)
                for (size_t j = i + 1; j < vertices.size(); ++j)
                    EXPECT_FALSE(vertices[i] == vertices[j]);
        }
    }
}

TEST(SpriteOutlineGenerator, TriangulatesSquareAndRefusesBadPaths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto pathOf = [](std::vector<Vector2f> points) {
        OutlinePath path;
        for (const Vector2f& p : points)
            path.GetVertices().push_back({p.x, p.y, 0, 0, 1, 0, 0, 0});
        path.SetSize(100, 100);
        return path;
    };

    dynamic_array<OutlinePath> paths;
    paths.push_back(pathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(TriangulateSpriteOutline(paths, vertices, indices, false));
    EXPECT_EQ(4u, vertices.size());
    EXPECT_EQ(6u, indices.size());

    // No path: the outputs stay as they were.
    dynamic_array<OutlinePath> none;
    EXPECT_TRUE(TriangulateSpriteOutline(none, vertices, indices, false));
    EXPECT_EQ(4u, vertices.size());

    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        bool ok;
        size_t maxTriangles;
    } cases[] = {
        {"empty path", {}, true, 0},
        {"two points", {{0, 0}, {5, 5}}, true, 0},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, true, 0},
        {"repeated point", {{2, 2}, {2, 2}, {2, 2}}, true, 0},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, true, 2},
        {"not finite", {{0, 0}, {nan, 1}, {3, 3}, {0, 3}}, false, 0},
    };
    for (const Case& c : cases)
    {
        paths.clear();
        paths.push_back(pathOf(c.points));
        EXPECT_EQ(c.ok, TriangulateSpriteOutline(paths, vertices, indices, true)) << c.name;
        EXPECT_LE(indices.size(), c.maxTriangles * 3) << c.name;
        for (uint16_t index : indices)
            EXPECT_LT(index, vertices.size()) << c.name;
    }
}

TEST(SpriteOutlineGenerator, BadImagesGiveNothing)
{
    SpriteOutlineGenerator generator;
    const uint8_t pixel[4] = {0, 0, 0, 255};
    GenerateSpriteOutline(generator, nullptr, 4, 4, 200, true, 1, 1, 0.75f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    GenerateSpriteOutline(generator, pixel, 0, 1, 200, true, 1, 1, 0.75f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    GenerateSpriteOutline(generator, pixel, -3, -3, 200, true, 1, 1, 0.75f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    // Growth never leaves the image: one pixel stays a contour of area 1 and is dropped; a 2 × 2
    // image pushed outwards is clipped back to its bounds.
    GenerateSpriteOutline(generator, pixel, 1, 1, 200, true, 32, 1, 0.75f, 1.0f);
    EXPECT_TRUE(generator.paths.empty());
    const uint8_t square[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    GenerateSpriteOutline(generator, square, 2, 2, 200, true, 32, 1, 0.75f, 1.0f);
    ASSERT_EQ(1u, generator.paths.size());
    for (const OutlineVertex& v : generator.paths[0].GetVertices())
        EXPECT_TRUE(v.x >= 0 && v.x <= 2 && v.y >= 0 && v.y <= 2);
}
