// Fuzzes the 2D physics core's geometry on finite random input: polygon construction from point
// clouds, every narrow-phase pair routine (capsules included), distance and time of impact.
// Non-finite floats are mapped to finite ones first; the check is that nothing crashes and that a
// manifold built from finite input holds only finite numbers.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2Distance.h"

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // A finite float in [-range, range].
    float Float(float range)
    {
        uint16_t raw = 0;
        if (at + 2 <= size)
        {
            std::memcpy(&raw, data + at, 2);
            at += 2;
        }
        return (static_cast<float>(raw) / 65535.0f * 2.0f - 1.0f) * range;
    }
    int Int(int limit)
    {
        if (at >= size)
            return 0;
        return data[at++] % limit;
    }
};

void Check(bool condition)
{
    if (!condition)
        abort();
}

void CheckManifold(const b2ContactManifold& m, const b2Pose& xfA, const b2Pose& xfB)
{
    Check(m.pointCount >= 0 && m.pointCount <= 2);
    if (m.pointCount == 0)
        return;
    Check(m.localNormal.IsValid() && m.localPoint.IsValid());
    for (int i = 0; i < m.pointCount; ++i)
        Check(m.points[i].localPoint.IsValid());
    b2WorldContactManifold wm;
    wm.Initialize(&m, xfA, m.radiusA, xfB, m.radiusB);
    Check(wm.normal.IsValid());
    for (int i = 0; i < m.pointCount; ++i)
        Check(wm.points[i].IsValid() && std::isfinite(wm.separations[i]));
}

b2Pose Pose(Reader& r)
{
    b2Pose xf;
    xf.Set(b2Vector2(r.Float(10), r.Float(10)), r.Float(7));
    return xf;
}

void MakePolygon(Reader& r, b2PolygonShape* polygon)
{
    b2Vector2 points[10];
    int n = r.Int(11);
    for (int i = 0; i < n; ++i)
        points[i].Set(r.Float(4), r.Float(4));
    polygon->Set(points, n);
    polygon->m_radius = r.Int(4) == 0 ? r.Float(0.5f) + 0.5f : b2_polygonRadius;
    for (int i = 0; i < polygon->m_count; ++i)
        Check(polygon->m_vertices[i].IsValid() && polygon->m_normals[i].IsValid());
    Check(polygon->m_centroid.IsValid());
}

void MakeCapsule(Reader& r, b2CapsuleShape* capsule)
{
    b2Vector2 v1(r.Float(3), r.Float(3));
    b2Vector2 v2 = r.Int(4) == 0 ? v1 : b2Vector2(r.Float(3), r.Float(3));
    capsule->Set(v1, v2, r.Float(1) * 0.5f + 0.5f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    b2PolygonShape polyA, polyB;
    MakePolygon(r, &polyA);
    MakePolygon(r, &polyB);
    b2CircleShape circleA, circleB;
    circleA.m_radius = std::fabs(r.Float(2));
    circleA.m_p.Set(r.Float(2), r.Float(2));
    circleB.m_radius = std::fabs(r.Float(2));
    circleB.m_p.Set(r.Float(2), r.Float(2));
    b2CapsuleShape capA, capB;
    MakeCapsule(r, &capA);
    MakeCapsule(r, &capB);
    b2EdgeShape edge;
    edge.Set(b2Vector2(r.Float(4), r.Float(4)), b2Vector2(r.Float(4), r.Float(4)));
    edge.m_hasVertex0 = r.Int(2) == 1;
    edge.m_hasVertex3 = r.Int(2) == 1;
    edge.m_vertex0.Set(r.Float(4), r.Float(4));
    edge.m_vertex3.Set(r.Float(4), r.Float(4));
    b2Vector2 chainPoints[5];
    for (b2Vector2& p : chainPoints)
        p.Set(r.Float(4), r.Float(4));
    b2ChainShape chain;
    chain.CreateChain(chainPoints, 5);
    if (r.Int(2))
        chain.m_radius = 0.2f;
    int child = r.Int(4);
    b2Pose xfA = Pose(r), xfB = Pose(r);

    b2ContactManifold m;
    auto run = [&](const b2Shape& a, const b2Shape& b, auto fn) {
        m.radiusA = a.m_radius;
        m.radiusB = b.m_radius;
        fn();
        CheckManifold(m, xfA, xfB);
    };
    run(circleA, circleB, [&] { CollideCirclePair(&m, &circleA, xfA, &circleB, xfB); });
    run(polyA, circleB, [&] { CollidePolygonCircle(&m, &polyA, xfA, &circleB, xfB); });
    run(polyA, polyB, [&] { CollidePolygonPair(&m, &polyA, xfA, &polyB, xfB); });
    run(edge, circleB, [&] { CollideEdgeCircle(&m, &edge, xfA, &circleB, xfB); });
    run(edge, polyB, [&] { CollideEdgePolygon(&m, &edge, xfA, &polyB, xfB); });
    run(chain, circleB, [&] { CollideChainCircle(&m, &chain, child, xfA, &circleB, xfB); });
    run(chain, polyB, [&] { CollideChainPolygon(&m, &chain, child, xfA, &polyB, xfB); });
    run(capA, capB, [&] { CollideCapsulePair(&m, &capA, xfA, &capB, xfB); });
    run(capA, circleB, [&] { CollideCapsuleCircle(&m, &capA, xfA, &circleB, xfB); });
    run(polyA, capB, [&] { CollidePolygonCapsule(&m, &polyA, xfA, &capB, xfB); });
    run(edge, capB, [&] { CollideEdgeCapsule(&m, &edge, xfA, &capB, xfB); });
    run(chain, capB, [&] { CollideChainCapsule(&m, &chain, child, xfA, &capB, xfB); });

    // Distance and time of impact between any two of the convex shapes.
    const b2Shape* shapes[6] = {&polyA, &polyB, &circleA, &capA, &edge, &chain};
    const b2Shape* sa = shapes[r.Int(6)];
    const b2Shape* sb = shapes[r.Int(6)];
    b2DistanceInput input;
    input.proxyA.Set(sa, child);
    input.proxyB.Set(sb, child);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = r.Int(2) == 1;
    b2GjkCache cache = {};
    b2DistanceOutput output;
    b2ComputeDistance(&output, &cache, &input);
    Check(std::isfinite(output.distance) && output.pointA.IsValid() && output.pointB.IsValid());

    b2TOIInput toi;
    toi.proxyA.Set(sa, child);
    toi.proxyB.Set(sb, child);
    auto sweep = [&]() {
        b2MotionSweep s;
        s.localCenter.Set(r.Float(1), r.Float(1));
        s.c0.Set(r.Float(10), r.Float(10));
        s.c.Set(r.Float(10), r.Float(10));
        s.a0 = r.Float(7);
        s.a = r.Float(7);
        s.alpha0 = 0.0f;
        return s;
    };
    toi.sweepA = sweep();
    toi.sweepB = sweep();
    toi.tMax = 1.0f;
    b2TOIOutput toiOut;
    b2ComputeTimeOfImpact(&toiOut, &toi);
    Check(std::isfinite(toiOut.t) && toiOut.t >= 0.0f && toiOut.t <= 1.0f);
    return 0;
}
