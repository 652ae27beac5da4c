#include "Kits/Tess/Tess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Tessellation
{
    int ok = 0;
    std::vector<float> vertices;
    std::vector<int> vertexIndices;
    std::vector<int> elements;
    int elementCount = 0;
};

Tessellation Tessellate(const std::vector<std::vector<float>>& contours, int rule, int type = TESS_POLYGONS,
                        int polySize = 3)
{
    TESStesselator* tess = tessNewTess(nullptr);
    EXPECT_NE(nullptr, tess);
    for (const std::vector<float>& c : contours)
        tessAddContour(tess, 2, c.data(), sizeof(float) * 2, static_cast<int>(c.size() / 2));
    Tessellation out;
    out.ok = tessTesselate(tess, rule, type, polySize, 2, nullptr);
    const int vertexCount = tessGetVertexCount(tess);
    out.vertices.assign(tessGetVertices(tess), tessGetVertices(tess) + vertexCount * 2);
    out.vertexIndices.assign(tessGetVertexIndices(tess), tessGetVertexIndices(tess) + vertexCount);
    out.elementCount = tessGetElementCount(tess);
    const int stride = type == TESS_BOUNDARY_CONTOURS ? 2 : (type == TESS_CONNECTED_POLYGONS ? polySize * 2 : polySize);
    out.elements.assign(tessGetElements(tess), tessGetElements(tess) + out.elementCount * stride);
    tessDeleteTess(tess);
    return out;
}

// Signed area of all triangles (counter-clockwise positive).
double TriangleArea(const Tessellation& t, int stride = 3)
{
    double area = 0;
    for (int i = 0; i < t.elementCount; ++i)
    {
        const int* e = &t.elements[i * stride];
        const float* a = &t.vertices[e[0] * 2];
        const float* b = &t.vertices[e[1] * 2];
        const float* c = &t.vertices[e[2] * 2];
        area += 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    }
    return area;
}

const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10}; // counter-clockwise
const std::vector<float> kHoleCW = {3, 3, 3, 7, 7, 7, 7, 3};     // clockwise
const std::vector<float> kHoleCCW = {3, 3, 7, 3, 7, 7, 3, 7};    // counter-clockwise
} // namespace

TEST(Tess, SquareGivesTwoCounterClockwiseTriangles)
{
    Tessellation t = Tessellate({kSquare}, TESS_WINDING_NONZERO);
    ASSERT_EQ(1, t.ok);
    EXPECT_EQ(2, t.elementCount);
    EXPECT_EQ(4u, t.vertices.size() / 2);
    EXPECT_DOUBLE_EQ(100.0, TriangleArea(t));
    for (int i = 0; i < t.elementCount; ++i)
    {
        Tessellation one = t;
        one.elementCount = 1;
        one.elements.assign(t.elements.begin() + i * 3, t.elements.begin() + i * 3 + 3);
        EXPECT_GT(TriangleArea(one), 0.0) << "triangle " << i;
    }
    for (int index : t.vertexIndices)
        EXPECT_TRUE(index >= 0 && index < 4);
}

TEST(Tess, HolesByWindingRule)
{
    struct Case
    {
        const char* name;
        std::vector<float> hole;
        int rule;
        double area;
    } cases[] = {
        {"nonzero, reversed hole", kHoleCW, TESS_WINDING_NONZERO, 84.0},
        {"nonzero, same-way hole", kHoleCCW, TESS_WINDING_NONZERO, 100.0},
        {"odd, same-way hole", kHoleCCW, TESS_WINDING_ODD, 84.0},
        {"abs >= 2, same-way hole", kHoleCCW, TESS_WINDING_ABS_GEQ_TWO, 16.0},
    };
    for (const Case& c : cases)
    {
        Tessellation t = Tessellate({kSquare, c.hole}, c.rule);
        ASSERT_EQ(1, t.ok) << c.name;
        EXPECT_NEAR(c.area, TriangleArea(t), 1e-4) << c.name;
    }
}

TEST(Tess, CrossingEdgesCreateNewVertices)
{
    // A bow tie: the edges cross at (5, 5), a vertex that no contour gave.
    Tessellation t = Tessellate({{0, 0, 10, 10, 10, 0, 0, 10}}, TESS_WINDING_NONZERO);
    ASSERT_EQ(1, t.ok);
    EXPECT_EQ(2, t.elementCount);
    EXPECT_NEAR(50.0, std::fabs(TriangleArea(t)), 1e-4);
    bool sawNew = false;
    for (size_t i = 0; i < t.vertexIndices.size(); ++i)
    {
        if (t.vertexIndices[i] == TESS_UNDEF)
        {
            sawNew = true;
            EXPECT_FLOAT_EQ(5.0f, t.vertices[i * 2]);
            EXPECT_FLOAT_EQ(5.0f, t.vertices[i * 2 + 1]);
        }
    }
    EXPECT_TRUE(sawNew);
}

TEST(Tess, BadInputFailsOrGivesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Tessellation empty = Tessellate({}, TESS_WINDING_NONZERO);
    EXPECT_EQ(1, empty.ok);
    EXPECT_EQ(0, empty.elementCount);

    Tessellation line = Tessellate({{0, 0, 5, 5, 10, 10}}, TESS_WINDING_NONZERO);
    EXPECT_EQ(1, line.ok);
    EXPECT_EQ(0, line.elementCount);

    Tessellation notFinite = Tessellate({{0, 0, nan, 1, 1, 1}}, TESS_WINDING_NONZERO);
    EXPECT_EQ(0, notFinite.ok);
    EXPECT_EQ(0, notFinite.elementCount);

    Tessellation badSize = Tessellate({kSquare}, TESS_WINDING_NONZERO, TESS_POLYGONS, 2);
    EXPECT_EQ(0, badSize.ok);
    EXPECT_EQ(0, tessTesselate(nullptr, 0, 0, 3, 2, nullptr));
}

TEST(Tess, LargerPolygonsArePaddedTriangles)
{
    Tessellation t = Tessellate({kSquare}, TESS_WINDING_NONZERO, TESS_POLYGONS, 6);
    ASSERT_EQ(1, t.ok);
    for (int i = 0; i < t.elementCount; ++i)
    {
        EXPECT_NE(TESS_UNDEF, t.elements[i * 6 + 2]);
        EXPECT_EQ(TESS_UNDEF, t.elements[i * 6 + 3]);
    }
    EXPECT_DOUBLE_EQ(100.0, TriangleArea(t, 6));
}

TEST(Tess, ConnectedPolygonsNameTheirNeighbours)
{
    Tessellation t = Tessellate({kSquare}, TESS_WINDING_NONZERO, TESS_CONNECTED_POLYGONS, 3);
    ASSERT_EQ(1, t.ok);
    ASSERT_EQ(2, t.elementCount);
    for (int i = 0; i < 2; ++i)
    {
        int linked = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int n = t.elements[i * 6 + 3 + k];
            if (n != TESS_UNDEF)
            {
                EXPECT_EQ(1 - i, n);
                ++linked;
            }
        }
        EXPECT_EQ(1, linked);
    }
}

TEST(Tess, BoundaryContoursOutlineTheShape)
{
    Tessellation t = Tessellate({kSquare, kHoleCW}, TESS_WINDING_NONZERO, TESS_BOUNDARY_CONTOURS);
    ASSERT_EQ(1, t.ok);
    ASSERT_EQ(2, t.elementCount);
    int total = 0;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(total, t.elements[i * 2]);
        EXPECT_EQ(4, t.elements[i * 2 + 1]);
        total += t.elements[i * 2 + 1];
    }
    EXPECT_EQ(8u, t.vertices.size() / 2);
}

TEST(Tess, CustomAllocatorServesTheBuffers)
{
    static int live = 0;
    TESSalloc alloc = {
        [](void*, unsigned int size) {
            ++live;
            return std::malloc(size);
        },
        [](void*, void* p, unsigned int size) {
            if (!p)
                ++live;
            return std::realloc(p, size);
        },
        [](void*, void* p) {
            if (p)
                --live;
            std::free(p);
        },
        nullptr,
    };
    TESStesselator* tess = tessNewTess(&alloc);
    ASSERT_NE(nullptr, tess);
    tessAddContour(tess, 2, kSquare.data(), sizeof(float) * 2, 4);
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_GT(live, 1);
    tessDeleteTess(tess);
    EXPECT_EQ(0, live);
}
