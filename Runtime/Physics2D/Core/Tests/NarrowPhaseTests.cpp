#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2Distance.h"

#include <gtest/gtest.h>

namespace
{
b2Pose At(float x, float y, float angle = 0.0f)
{
    b2Pose xf;
    xf.Set(b2Vector2(x, y), angle);
    return xf;
}

b2ContactManifold Fresh(const b2Shape& a, const b2Shape& b)
{
    b2ContactManifold m;
    m.pointCount = 0;
    m.radiusA = a.m_radius;
    m.radiusB = b.m_radius;
    return m;
}

b2Vector2 WorldNormal(const b2ContactManifold& m, const b2Pose& xfA, const b2Pose& xfB)
{
    b2WorldContactManifold wm;
    wm.Initialize(&m, xfA, m.radiusA, xfB, m.radiusB);
    return wm.normal;
}
} // namespace

TEST(Physics2DNarrowPhase, CapsuleAndCircleCandidates)
{
    b2CapsuleShape capsule;
    capsule.Set(b2Vector2(-1, 0), b2Vector2(1, 0), 0.5f);
    b2CapsuleShape dot;
    dot.Set(b2Vector2(0, 0), b2Vector2(0, 0), 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    struct Case
    {
        const char* name;
        const b2CapsuleShape* capsule;
        b2Vector2 circleAt;
        int candidate; // 0: no contact
        b2Vector2 normal;
    };
    const Case cases[] = {
        {"beyond cap 1", &capsule, {-1.6f, 0}, 1, {-1, 0}},
        {"beyond cap 2", &capsule, {1.6f, 0}, 2, {1, 0}},
        {"over the middle", &capsule, {0, 0.7f}, 3, {0, 1}},
        {"touching cap 1 inward is the slab's", &capsule, {-0.9f, 0.7f}, 3, {0, 1}},
        {"apart", &capsule, {0, 0.8f}, 0, {0, 0}},
        {"no middle acts as one circle", &dot, {0.5f, 0.5f}, 1, {0.70710677f, 0.70710677f}},
    };
    for (const Case& c : cases)
    {
        b2ContactManifold m = Fresh(*c.capsule, circle);
        b2Pose xfB = At(c.circleAt.x, c.circleAt.y);
        CollideCapsuleCircle(&m, c.capsule, At(0, 0), &circle, xfB);
        EXPECT_EQ(b2_lastCapsuleCandidate, c.candidate) << c.name;
        EXPECT_EQ(m.pointCount, c.candidate ? 1 : 0) << c.name;
        if (c.candidate)
        {
            b2Vector2 n = WorldNormal(m, At(0, 0), xfB);
            EXPECT_NEAR(n.x, c.normal.x, 1e-5f) << c.name;
            EXPECT_NEAR(n.y, c.normal.y, 1e-5f) << c.name;
            EXPECT_FLOAT_EQ(m.radiusA, 0.5f) << c.name;
        }
    }
}

TEST(Physics2DNarrowPhase, PolygonAndCapsuleCandidates)
{
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2CapsuleShape lying, standing;
    lying.Set(b2Vector2(-0.5f, 0), b2Vector2(0.5f, 0), 0.5f);
    standing.Set(b2Vector2(0, -0.5f), b2Vector2(0, 0.5f), 0.5f);
    struct Case
    {
        const char* name;
        const b2CapsuleShape* capsule;
        b2Pose xfB;
        int candidate;
        float radiusB;
    };
    const Case cases[] = {
        {"middle on the box", &lying, At(0, 1.5f - 0.005f), 1, 0.01f},
        {"standing on cap 1", &standing, At(0, 2.0f - 0.005f), 2, 0.5f},
        {"upside down on cap 2", &standing, At(0, 2.0f - 0.005f, b2_pi), 3, 0.5f},
        {"apart", &lying, At(0, 2.2f), 0, 0.5f},
    };
    for (const Case& c : cases)
    {
        b2ContactManifold m = Fresh(box, *c.capsule);
        CollidePolygonCapsule(&m, &box, At(0, 0), c.capsule, c.xfB);
        EXPECT_EQ(b2_lastCapsuleCandidate, c.candidate) << c.name;
        if (c.candidate)
        {
            EXPECT_GT(m.pointCount, 0) << c.name;
            EXPECT_FLOAT_EQ(m.radiusB, c.radiusB) << c.name;
            b2Vector2 n = WorldNormal(m, At(0, 0), c.xfB);
            EXPECT_NEAR(n.y, 1.0f, 1e-5f) << c.name;
        }
    }
}

TEST(Physics2DNarrowPhase, CapsulePairCandidates)
{
    b2CapsuleShape horizontal, vertical, dot;
    horizontal.Set(b2Vector2(-1, 0), b2Vector2(1, 0), 0.25f);
    vertical.Set(b2Vector2(0, 0.5f), b2Vector2(0, -0.5f), 0.25f);
    dot.Set(b2Vector2(0, 0), b2Vector2(0, 0), 0.25f);
    struct Case
    {
        const char* name;
        const b2CapsuleShape* a;
        b2Pose xfA;
        const b2CapsuleShape* b;
        b2Pose xfB;
        int candidate;
        int type;
        float radiusA, radiusB;
    };
    const Case cases[] = {
        {"parallel side by side", &horizontal, At(0, 0), &horizontal, At(0.3f, 0.5f), 1, b2ContactManifold::e_faceA,
         0.01f, 0.01f},
        {"A's side against B's cap 1", &horizontal, At(0, 0), &vertical, At(0, -1.0f), 2, b2ContactManifold::e_faceA,
         0.25f, 0.25f},
        {"A's side against B's cap 2", &horizontal, At(0, 0), &vertical, At(0, 1.0f), 3, b2ContactManifold::e_faceA,
         0.25f, 0.25f},
        {"A's cap 1 against B's side", &vertical, At(0, 0), &horizontal, At(0, 1.0f), 4, b2ContactManifold::e_faceB,
         0.25f, 0.25f},
        {"A's cap 2 against B's side", &vertical, At(0, 0), &horizontal, At(0, -1.0f), 5, b2ContactManifold::e_faceB,
         0.25f, 0.25f},
        {"cap to cap end on", &horizontal, At(0, 0), &horizontal, At(2.5f, 0), 8, b2ContactManifold::e_circles, 0.25f,
         0.25f},
        {"two dots", &dot, At(0, 0), &dot, At(0.4f, 0), 6, b2ContactManifold::e_circles, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        b2ContactManifold m = Fresh(*c.a, *c.b);
        CollideCapsulePair(&m, c.a, c.xfA, c.b, c.xfB);
        EXPECT_EQ(b2_lastCapsuleCandidate, c.candidate) << c.name;
        ASSERT_GT(m.pointCount, 0) << c.name;
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_FLOAT_EQ(m.radiusA, c.radiusA) << c.name;
        EXPECT_FLOAT_EQ(m.radiusB, c.radiusB) << c.name;
        b2WorldContactManifold wm;
        wm.Initialize(&m, c.xfA, m.radiusA, c.xfB, m.radiusB);
        // Every accepted manifold points from A to B.
        EXPECT_GT(b2Dot(wm.normal, c.xfB.p - c.xfA.p), 0.0f) << c.name;
        EXPECT_LT(wm.separations[0], 0.01f) << c.name;
    }
}

TEST(Physics2DNarrowPhase, PolygonPairEqualSeparationsTakeA)
{
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2ContactManifold m = Fresh(box, box);
    CollidePolygonPair(&m, &box, At(0, 0), &box, At(0, 1.99f));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.type, b2ContactManifold::e_faceA);
    // B clearly deeper along its own face: B becomes the reference.
    b2PolygonShape small;
    small.SetAsBox(0.5f, 0.5f);
    m = Fresh(small, box);
    CollidePolygonPair(&m, &small, At(0, 0, 0.3f), &box, At(0, 1.45f));
    ASSERT_GT(m.pointCount, 0);
    EXPECT_EQ(m.type, b2ContactManifold::e_faceB);
}

TEST(Physics2DNarrowPhase, EdgeCircleGhostVertexOwnsTheCorner)
{
    b2EdgeShape edge;
    edge.Set(b2Vector2(0, 0), b2Vector2(1, 0));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2ContactManifold m = Fresh(edge, circle);
    CollideEdgeCircle(&m, &edge, At(0, 0), &circle, At(-0.1f, 0.3f));
    EXPECT_EQ(m.pointCount, 1); // no neighbour: the vertex reports it
    EXPECT_EQ(m.type, b2ContactManifold::e_circles);
    edge.m_hasVertex0 = true;
    edge.m_vertex0.Set(-1, 0);
    CollideEdgeCircle(&m, &edge, At(0, 0), &circle, At(-0.1f, 0.3f));
    EXPECT_EQ(m.pointCount, 0);
    CollideEdgeCircle(&m, &edge, At(0, 0), &circle, At(0.5f, 0.3f));
    EXPECT_EQ(m.type, b2ContactManifold::e_faceA);
    EXPECT_EQ(m.points[0].id.typeA, b2FeaturePair::e_face);
}

TEST(Physics2DNarrowPhase, EdgePolygonGhostTable)
{
    // One row per ghost configuration: a small box just above (front) or below (back) the middle
    // of the edge (0,0)-(1,0). Convex neighbours bend down, concave ones bend up.
    b2PolygonShape box;
    box.SetAsBox(0.1f, 0.1f);
    struct Case
    {
        const char* name;
        bool has0, has3;
        b2Vector2 v0, v3;
        float boxY;
        float normalY;
    };
    const Case cases[] = {
        {"both convex front", true, true, {-1, -0.5f}, {2, -0.5f}, 0.105f, 1},
        {"both convex back", true, true, {-1, -0.5f}, {2, -0.5f}, -0.105f, -1},
        {"convex1 only front", true, true, {-1, -0.5f}, {2, 0.5f}, 0.105f, 1},
        {"convex2 only front", true, true, {-1, 0.5f}, {2, -0.5f}, 0.105f, 1},
        {"neither front", true, true, {-1, 0.5f}, {2, 0.5f}, 0.105f, 1},
        {"neither back", true, true, {-1, 0.5f}, {2, 0.5f}, -0.105f, -1},
        {"vertex0 convex front", true, false, {-1, -0.5f}, {0, 0}, 0.105f, 1},
        {"vertex0 concave back", true, false, {-1, 0.5f}, {0, 0}, -0.105f, -1},
        {"vertex3 convex front", false, true, {0, 0}, {2, -0.5f}, 0.105f, 1},
        {"vertex3 concave back", false, true, {0, 0}, {2, 0.5f}, -0.105f, -1},
        {"no ghosts front", false, false, {0, 0}, {0, 0}, 0.105f, 1},
        {"no ghosts back", false, false, {0, 0}, {0, 0}, -0.105f, -1},
    };
    for (const Case& c : cases)
    {
        b2EdgeShape edge;
        edge.Set(b2Vector2(0, 0), b2Vector2(1, 0));
        edge.m_hasVertex0 = c.has0;
        edge.m_hasVertex3 = c.has3;
        edge.m_vertex0 = c.v0;
        edge.m_vertex3 = c.v3;
        b2ContactManifold m = Fresh(edge, box);
        b2Pose xfB = At(0.5f, c.boxY);
        CollideEdgePolygon(&m, &edge, At(0, 0), &box, xfB);
        ASSERT_EQ(m.pointCount, 2) << c.name;
        b2Vector2 n = WorldNormal(m, At(0, 0), xfB);
        EXPECT_NEAR(n.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(n.y, c.normalY, 1e-5f) << c.name;
    }
}

TEST(Physics2DNarrowPhase, BoxAcrossCollinearChainSegmentsGetsFaceNormals)
{
    b2Vector2 pts[3] = {{-2, 0}, {0, 0}, {2, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int child = 0; child < 2; ++child)
    {
        for (float x : {-0.3f, 0.0f, 0.3f})
        {
            b2Pose xfB = At(x, 0.505f, 0.02f);
            b2ContactManifold m = Fresh(chain, box);
            CollideChainPolygon(&m, &chain, child, At(0, 0), &box, xfB);
            if (m.pointCount == 0)
                continue;
            b2Vector2 n = WorldNormal(m, At(0, 0), xfB);
            // The edge's normal or the box's own tilted bottom face: never a corner normal.
            EXPECT_LE(std::fabs(n.x), 0.0200001f) << child << " " << x;
            EXPECT_GT(n.y, 0.9997f) << child << " " << x;
        }
    }
}

TEST(Physics2DDistance, EdgeCases)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    EXPECT_TRUE(b2TestShapeOverlap(&circle, 0, &circle, 0, At(0, 0), At(1.0000001f, 0)));
    EXPECT_FALSE(b2TestShapeOverlap(&circle, 0, &circle, 0, At(0, 0), At(1.001f, 0)));

    b2Vector2 pts[3] = {{0, 0}, {1, 0}, {2, 1}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2ConvexProxy proxy;
    proxy.Set(&chain, 1);
    EXPECT_EQ(proxy.m_count, 2);
    EXPECT_EQ(proxy.m_vertices[0], pts[1]);
    EXPECT_EQ(proxy.m_vertices[1], pts[2]);
    b2ConvexProxy copy = proxy;
    EXPECT_EQ(copy.m_vertices, copy.m_buffer);

    // Distance between a box and a capsule: radii subtracted.
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2CapsuleShape capsule;
    capsule.Set(b2Vector2(0, -1), b2Vector2(0, 1), 0.5f);
    b2DistanceInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&capsule, 0);
    input.transformA = At(0, 0);
    input.transformB = At(4, 0);
    input.useRadii = true;
    b2GjkCache cache = {};
    b2DistanceOutput output;
    b2ComputeDistance(&output, &cache, &input);
    EXPECT_NEAR(output.distance, 4.0f - 1.0f - 0.01f - 0.5f, 1e-5f);
}

TEST(Physics2DDistance, TimeOfImpactStates)
{
    b2CircleShape bullet;
    bullet.m_radius = 0.05f;
    b2PolygonShape wall;
    wall.SetAsBox(0.05f, 2.0f);
    auto sweep = [](b2Vector2 from, b2Vector2 to) {
        b2MotionSweep s;
        s.localCenter.SetZero();
        s.c0 = from;
        s.c = to;
        s.a0 = s.a = 0.0f;
        s.alpha0 = 0.0f;
        return s;
    };
    b2TOIInput input;
    input.proxyA.Set(&wall, 0);
    input.proxyB.Set(&bullet, 0);
    input.sweepA = sweep({0, 0}, {0, 0});
    input.tMax = 1.0f;

    // Passing through the wall in one step: touching just before the faces meet.
    input.sweepB = sweep({-5, 0}, {5, 0});
    b2TOIOutput output;
    b2ComputeTimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, b2TOIOutput::e_touching);
    float x = -5.0f + 10.0f * output.t;
    float target = b2MaxF(b2_linearSlop, 0.05f + 0.01f - 3.0f * b2_linearSlop);
    EXPECT_NEAR(-0.05f - x, target, 0.0015f);

    input.sweepB = sweep({0, 0}, {5, 0});
    b2ComputeTimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, b2TOIOutput::e_overlapped);
    EXPECT_EQ(output.t, 0.0f);

    input.sweepB = sweep({-5, 3}, {5, 3});
    b2ComputeTimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, b2TOIOutput::e_separated);
    EXPECT_EQ(output.t, 1.0f);
}

TEST(Physics2DNarrowPhase, EdgeAndChainAgainstCapsules)
{
    b2EdgeShape edge;
    edge.Set(b2Vector2(-5, 0), b2Vector2(5, 0));
    b2Vector2 pts[3] = {{-5, 0}, {0, 0}, {5, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2CapsuleShape lying, standing;
    lying.Set(b2Vector2(-0.5f, 0), b2Vector2(0.5f, 0), 0.5f);
    standing.Set(b2Vector2(0, -0.5f), b2Vector2(0, 0.5f), 0.5f);
    struct Case
    {
        const char* name;
        bool useChain;
        const b2CapsuleShape* capsule;
        float y;
        int candidate;
        float radiusB;
    };
    const Case cases[] = {
        {"edge, middle", false, &lying, 0.5f + 0.015f, 1, 0.01f},
        {"edge, cap 1", false, &standing, 1.0f + 0.005f, 2, 0.5f},
        {"chain, middle", true, &lying, 0.5f + 0.015f, 1, 0.01f},
        {"chain, cap 1", true, &standing, 1.0f + 0.005f, 2, 0.5f},
    };
    for (const Case& c : cases)
    {
        b2ContactManifold m;
        m.radiusA = c.useChain ? chain.m_radius : edge.m_radius;
        m.radiusB = c.capsule->m_radius;
        b2Pose xfB = At(0.2f, c.y);
        if (c.useChain)
            CollideChainCapsule(&m, &chain, 1, At(0, 0), c.capsule, xfB);
        else
            CollideEdgeCapsule(&m, &edge, At(0, 0), c.capsule, xfB);
        EXPECT_EQ(b2_lastCapsuleCandidate, c.candidate) << c.name;
        ASSERT_GT(m.pointCount, 0) << c.name;
        EXPECT_FLOAT_EQ(m.radiusB, c.radiusB) << c.name;
        b2Vector2 n = WorldNormal(m, At(0, 0), xfB);
        EXPECT_NEAR(n.y, 1.0f, 1e-5f) << c.name;
    }
}
