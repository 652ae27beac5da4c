#include "Runtime/Physics2D/Core/b2Shapes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct TunablesGuard
{
    ~TunablesGuard() { b2ResetTunables(); }
};
} // namespace

TEST(Physics2DCommon, BlockAllocatorEdgeCases)
{
    b2SmallBlockPool pool;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    pool.Free(nullptr, 0);

    // 640 is pooled (one chunk appears), 641 goes to the engine directly (no chunk).
    void* pooled = pool.Allocate(640);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    void* direct = pool.Allocate(641);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    std::memset(direct, 0xab, 641);
    pool.Free(direct, 641);

    // Last in, first out within a size class: 17 and 32 share the 32-byte class.
    void* a = pool.Allocate(17);
    void* b = pool.Allocate(32);
    EXPECT_NE(a, b);
    pool.Free(a, 17);
    EXPECT_EQ(pool.Allocate(32), a);
    pool.Free(pooled, 640);
    EXPECT_EQ(pool.Allocate(600), pooled);

    // More chunks than the first table holds: the table grows and every block stays usable.
    for (int i = 0; i < 200 * (16384 / 16); ++i)
        *static_cast<int*>(pool.Allocate(16)) = i;
    EXPECT_GT(pool.GetChunkCount(), 200);
}

TEST(Physics2DCommon, ScratchStackSpillsToHeap)
{
    b2ScratchStack stack;
    void* a = stack.Allocate(60000);
    void* b = stack.Allocate(40000);
    void* c = stack.Allocate(10000); // does not fit: from the heap
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 60000);
    EXPECT_FALSE(c >= a && c < static_cast<char*>(a) + b2ScratchStack::kStackSize);
    std::memset(c, 1, 10000);
    EXPECT_EQ(stack.GetMaxAllocation(), 110000);
    stack.Free(c);
    stack.Free(b);
    void* b2 = stack.Allocate(100);
    EXPECT_EQ(b2, b);
    stack.Free(b2);
    stack.Free(a);
    EXPECT_EQ(stack.GetAllocation(), 0);
    EXPECT_EQ(stack.GetEntryCount(), 0);
}

TEST(Physics2DCommon, ApplyTunablesConvertsDegreesAndSquares)
{
    TunablesGuard guard;
    EXPECT_FLOAT_EQ(b2_maxRotation, 157.07964f);
    EXPECT_FLOAT_EQ(b2_maxRotationSquared, 24674.012f);
    b2TunableSettings s;
    s.maxRotationSpeed = 360.0f;
    s.maxTranslationSpeed = 50.0f;
    s.maxAngularCorrection = 4.0f;
    s.angularSleepTolerance = 1.0f;
    s.minPenetrationForPenalty = 0.02f;
    b2ApplyTunables(s);
    EXPECT_FLOAT_EQ(b2_maxRotation, 6.2831855f);
    EXPECT_NEAR(b2_maxRotationSquared, 39.478f, 1e-3f);
    EXPECT_FLOAT_EQ(b2_maxTranslation, 50.0f);
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 2500.0f);
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 4.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(b2_angularSleepTolerance, 0.017453292f);
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.02f);
}

TEST(Physics2DCommon, MatrixSolveWithZeroDeterminantGivesZero)
{
    b2Matrix22 singular(b2Vector2(1, 2), b2Vector2(2, 4));
    b2Vector2 x = singular.Solve(b2Vector2(1, 1));
    EXPECT_EQ(x.x, 0.0f);
    EXPECT_EQ(x.y, 0.0f);
    b2Matrix33 m;
    m.ex = b2Vector3(2, 0, 0);
    m.ey = b2Vector3(0, 4, 0);
    m.ez = b2Vector3(0, 0, 8);
    b2Vector3 y = m.Solve33(b2Vector3(2, 4, 8));
    EXPECT_FLOAT_EQ(y.x, 1.0f);
    EXPECT_FLOAT_EQ(y.y, 1.0f);
    EXPECT_FLOAT_EQ(y.z, 1.0f);
}

TEST(Physics2DShapes, PolygonSetTable)
{
    struct Case
    {
        const char* name;
        std::vector<b2Vector2> points;
        int count;
        bool fallback;
    };
    const Case cases[] = {
        {"ten points use the first 8",
         {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {10, 10}, {-10, -10}},
         8,
         false},
        {"0.002 apart welded", {{0, 0}, {0.002f, 0}, {0.5f, 1}}, 4, true},
        {"0.003 apart kept", {{0, 0}, {0.003f, 0}, {0.5f, 1}}, 3, false},
        {"three collinear give two", {{0, 0}, {1, 0}, {2, 0}}, 2, false},
        {"two points fall back", {{0, 0}, {1, 0}}, 4, true},
        {"one point falls back", {{0, 0}}, 4, true},
        {"welded to two fall back", {{0, 0}, {0.001f, 0}, {1, 1}}, 4, true},
        {"square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 4, false},
    };
    for (const Case& c : cases)
    {
        b2PolygonShape polygon;
        polygon.Set(c.points.data(), static_cast<int>(c.points.size()));
        EXPECT_EQ(polygon.m_count, c.count) << c.name;
        if (c.fallback)
        {
            EXPECT_EQ(polygon.m_vertices[0], b2Vector2(-1, -1)) << c.name;
            EXPECT_EQ(polygon.m_vertices[2], b2Vector2(1, 1)) << c.name;
        }
        // Every vertex lies behind or on every edge (convex, counter-clockwise).
        for (int i = 0; i < polygon.m_count && polygon.m_count > 2; ++i)
            for (int j = 0; j < polygon.m_count; ++j)
                EXPECT_LE(b2Dot(polygon.m_normals[i], polygon.m_vertices[j] - polygon.m_vertices[i]), 1e-5f) << c.name;
        EXPECT_TRUE(polygon.m_centroid.IsValid()) << c.name;
    }
}

TEST(Physics2DShapes, MassProperties)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 0.5f, b2Vector2(2, 0), 0.0f);
    b2MassProperties md;
    box.ComputeMassProperties(&md, 2.0f);
    EXPECT_FLOAT_EQ(md.area, 2.0f);
    EXPECT_FLOAT_EQ(md.mass, 4.0f);
    EXPECT_NEAR(md.center.x, 2.0f, 1e-6f);
    // Box inertia about its centre m(w²+h²)/12 plus the parallel-axis term m·d².
    EXPECT_NEAR(md.I, 4.0f * (4.0f + 1.0f) / 12.0f + 4.0f * 4.0f, 1e-4f);

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1, 0);
    circle.ComputeMassProperties(&md, 1.0f);
    EXPECT_FLOAT_EQ(md.mass, b2_pi * 0.25f);
    EXPECT_FLOAT_EQ(md.I, md.mass * (0.125f + 1.0f));

    b2CapsuleShape capsule;
    capsule.Set(b2Vector2(-1, 0), b2Vector2(1, 0), 0.5f);
    capsule.ComputeMassProperties(&md, 1.0f);
    float rect = 2.0f * 0.5f * 2.0f, caps = b2_pi * 0.25f;
    EXPECT_FLOAT_EQ(md.area, rect + caps);
    EXPECT_FLOAT_EQ(md.mass, rect + caps);
    EXPECT_NEAR(md.I, rect * (4.0f + 1.0f) / 12.0f + caps * (1.0f + 0.125f), 1e-5f);
    EXPECT_TRUE(capsule.HasMiddle());
    EXPECT_EQ(capsule.m_middle.m_count, 4);

    b2CapsuleShape point;
    point.Set(b2Vector2(1, 1), b2Vector2(1, 1), 0.5f);
    EXPECT_FALSE(point.HasMiddle());

    // A flat two-point hull has no mass and no NaN.
    b2Vector2 line[3] = {{0, 0}, {1, 0}, {2, 0}};
    b2PolygonShape flat;
    flat.Set(line, 3);
    flat.ComputeMassProperties(&md, 1.0f);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_TRUE(md.center.IsValid());
}

TEST(Physics2DShapes, RayCastTable)
{
    b2Pose identity;
    identity.SetIdentity();
    b2CapsuleShape capsule;
    capsule.Set(b2Vector2(-1, 0), b2Vector2(1, 0), 0.5f);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2PolygonShape rounded;
    rounded.SetAsBox(1, 1);
    rounded.m_radius = 0.05f;
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2EdgeShape edge;
    edge.Set(b2Vector2(-1, 0), b2Vector2(1, 0));

    struct Case
    {
        const char* name;
        const b2Shape* shape;
        b2Vector2 p1, p2;
        bool hit;
        float hitX, hitY;
        b2Vector2 normal;
    };
    const Case cases[] = {
        {"capsule middle from above", &capsule, {0, 2}, {0, -2}, true, 0, 0.5f, {0, 1}},
        {"capsule middle from below", &capsule, {0.5f, -2}, {0.5f, 2}, true, 0.5f, -0.5f, {0, -1}},
        {"capsule right cap", &capsule, {3, 0}, {0, 0}, true, 1.5f, 0, {1, 0}},
        {"capsule left cap", &capsule, {-3, 0}, {0, 0}, true, -1.5f, 0, {-1, 0}},
        {"capsule from inside", &capsule, {0, 0}, {0, 3}, false, 0, 0, {0, 0}},
        {"capsule miss", &capsule, {-3, 2}, {3, 2}, false, 0, 0, {0, 0}},
        {"circle from inside", &circle, {0, 0}, {3, 0}, false, 0, 0, {0, 0}},
        {"circle", &circle, {-3, 0}, {3, 0}, true, -1, 0, {-1, 0}},
        {"rounded polygon 0.04 outside", &rounded, {0, 3}, {0, 0}, true, 0, 1.04f, {0, 1}},
        {"box", &box, {0, 3}, {0, 0}, true, 0, 1, {0, 1}},
        {"edge two-sided from below", &edge, {0, -1}, {0, 1}, true, 0, 0, {0, -1}},
        {"edge from above", &edge, {0.5f, 1}, {0.5f, -1}, true, 0.5f, 0, {0, 1}},
    };
    for (const Case& c : cases)
    {
        b2RayCastInput input{c.p1, c.p2, 1.0f};
        b2RayCastOutput output;
        bool hit = c.shape->RayCast(&output, input, identity, 0);
        ASSERT_EQ(hit, c.hit) << c.name;
        if (!hit)
            continue;
        b2Vector2 point = c.p1 + output.fraction * (c.p2 - c.p1);
        EXPECT_NEAR(point.x, c.hitX, 1e-5f) << c.name;
        EXPECT_NEAR(point.y, c.hitY, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f) << c.name;
    }
}

TEST(Physics2DShapes, ChainRadiusRules)
{
    b2Vector2 pts[3] = {{0, 0}, {1, 0}, {2, 1}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2Pose identity;
    identity.SetIdentity();
    EXPECT_EQ(chain.GetPartCount(), 2);
    EXPECT_FALSE(chain.ContainsPoint(identity, b2Vector2(0.5f, 0)));
    b2Bounds box;
    chain.ComputeBounds(&box, identity, 0);
    EXPECT_EQ(box.lowerBound, b2Vector2(0, 0));
    EXPECT_EQ(box.upperBound, b2Vector2(1, 0));
    b2EdgeShape edge;
    edge.Set(pts[0], pts[1]);
    edge.ComputeBounds(&box, identity, 0);
    EXPECT_FLOAT_EQ(box.lowerBound.y, -0.01f);
    EXPECT_FLOAT_EQ(box.upperBound.x, 1.01f);

    chain.m_radius = 0.1f;
    EXPECT_TRUE(chain.ContainsPoint(identity, b2Vector2(0.5f, 0)));
    EXPECT_FALSE(chain.ContainsPoint(identity, b2Vector2(0.5f, 0.2f)));

    b2EdgeShape child;
    chain.GetChildEdge(&child, 1);
    EXPECT_TRUE(child.m_hasVertex0);
    EXPECT_FALSE(child.m_hasVertex3);
    EXPECT_EQ(child.m_vertex0, pts[0]);
    EXPECT_FLOAT_EQ(child.m_radius, 0.1f);

    b2SmallBlockPool pool;
    b2Shape* clone = chain.Clone(&pool);
    EXPECT_NE(static_cast<b2ChainShape*>(clone)->m_vertices, chain.m_vertices);
    EXPECT_EQ(static_cast<b2ChainShape*>(clone)->m_vertices[2], pts[2]);
    b2DestroyShape(clone, &pool);
}
