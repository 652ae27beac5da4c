#include "Box2DReference.h"

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#define QB2_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
b2Transform Pose(const float xf[3])
{
    b2Transform t;
    t.Set(b2Vec2(xf[0], xf[1]), xf[2]);
    return t;
}

// The collide functions leave the manifold as it was when the shapes do not touch: start from a
// cleared one so an empty result is copied out as zeros, not as whatever the stack held.
b2Manifold EmptyManifold()
{
    b2Manifold m;
    m.type = b2Manifold::e_circles;
    m.pointCount = 0;
    m.localNormal.SetZero();
    m.localPoint.SetZero();
    return m;
}

void Copy(qb2_manifold* out, const b2Manifold& m)
{
    out->type = m.type;
    out->pointCount = m.pointCount;
    out->localNormal[0] = m.localNormal.x;
    out->localNormal[1] = m.localNormal.y;
    out->localPoint[0] = m.localPoint.x;
    out->localPoint[1] = m.localPoint.y;
    for (int i = 0; i < 2; ++i)
    {
        out->points[i][0] = i < m.pointCount ? m.points[i].localPoint.x : 0.0f;
        out->points[i][1] = i < m.pointCount ? m.points[i].localPoint.y : 0.0f;
        out->ids[i] = i < m.pointCount ? m.points[i].id.key : 0u;
    }
}

void SetProxy(b2DistanceProxy* proxy, b2Vec2* buffer, const float* xy, int count, float radius)
{
    for (int i = 0; i < count && i < b2_maxPolygonVertices; ++i)
        buffer[i].Set(xy[2 * i], xy[2 * i + 1]);
    proxy->Set(buffer, count, radius);
}

b2Sweep Sweep(const float s[9])
{
    b2Sweep sweep;
    sweep.localCenter.Set(s[0], s[1]);
    sweep.c0.Set(s[2], s[3]);
    sweep.c.Set(s[4], s[5]);
    sweep.a0 = s[6];
    sweep.a = s[7];
    sweep.alpha0 = s[8];
    return sweep;
}
} // namespace

QB2_EXPORT void* qb2_world_create(float gx, float gy)
{
    return new b2World(b2Vec2(gx, gy));
}

QB2_EXPORT void qb2_world_destroy(void* world)
{
    delete static_cast<b2World*>(world);
}

QB2_EXPORT void qb2_world_set_continuous(void* world, int flag)
{
    static_cast<b2World*>(world)->SetContinuousPhysics(flag != 0);
}

QB2_EXPORT void qb2_world_step(void* world, float dt, int velocityIterations, int positionIterations)
{
    static_cast<b2World*>(world)->Step(dt, velocityIterations, positionIterations);
}

QB2_EXPORT void* qb2_body_create(void* world, int type, float x, float y, float angle)
{
    b2BodyDef def;
    def.type = static_cast<b2BodyType>(type);
    def.position.Set(x, y);
    def.angle = angle;
    return static_cast<b2World*>(world)->CreateBody(&def);
}

QB2_EXPORT void qb2_body_add_box(void* body, float hx, float hy, float density, float friction)
{
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = friction;
    static_cast<b2Body*>(body)->CreateFixture(&fd);
}

QB2_EXPORT void qb2_body_add_circle(void* body, float radius, float density, float friction)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = density;
    fd.friction = friction;
    static_cast<b2Body*>(body)->CreateFixture(&fd);
}

QB2_EXPORT void qb2_body_pose(void* body, float out[3])
{
    const b2Body* b = static_cast<b2Body*>(body);
    out[0] = b->GetPosition().x;
    out[1] = b->GetPosition().y;
    out[2] = b->GetAngle();
}

QB2_EXPORT void* qb2_polygon_create(const float* xy, int count)
{
    b2Vec2 points[b2_maxPolygonVertices];
    int n = count < b2_maxPolygonVertices ? count : b2_maxPolygonVertices;
    for (int i = 0; i < n; ++i)
        points[i].Set(xy[2 * i], xy[2 * i + 1]);
    if (n < 3)
        return nullptr;
    b2PolygonShape* polygon = new b2PolygonShape;
    polygon->Set(points, n);
    return polygon;
}

QB2_EXPORT void qb2_polygon_destroy(void* polygon)
{
    delete static_cast<b2PolygonShape*>(polygon);
}

QB2_EXPORT void qb2_collide_polygons(qb2_manifold* out, const void* polygonA, const float xfA[3], const void* polygonB,
                                     const float xfB[3])
{
    b2Manifold m = EmptyManifold();
    b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(polygonA), Pose(xfA),
                      static_cast<const b2PolygonShape*>(polygonB), Pose(xfB));
    Copy(out, m);
}

QB2_EXPORT void qb2_collide_circles(qb2_manifold* out, const float centerA[2], float radiusA, const float xfA[3],
                                    const float centerB[2], float radiusB, const float xfB[3])
{
    b2CircleShape a, b;
    a.m_p.Set(centerA[0], centerA[1]);
    a.m_radius = radiusA;
    b.m_p.Set(centerB[0], centerB[1]);
    b.m_radius = radiusB;
    b2Manifold m = EmptyManifold();
    b2CollideCircles(&m, &a, Pose(xfA), &b, Pose(xfB));
    Copy(out, m);
}

QB2_EXPORT void qb2_collide_polygon_circle(qb2_manifold* out, const void* polygonA, const float xfA[3],
                                           const float centerB[2], float radiusB, const float xfB[3])
{
    b2CircleShape b;
    b.m_p.Set(centerB[0], centerB[1]);
    b.m_radius = radiusB;
    b2Manifold m = EmptyManifold();
    b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(polygonA), Pose(xfA), &b, Pose(xfB));
    Copy(out, m);
}

QB2_EXPORT float qb2_distance(const float* xyA, int countA, float radiusA, const float xfA[3], const float* xyB,
                              int countB, float radiusB, const float xfB[3], int useRadii, float out[4])
{
    b2Vec2 bufferA[b2_maxPolygonVertices], bufferB[b2_maxPolygonVertices];
    b2DistanceInput input;
    SetProxy(&input.proxyA, bufferA, xyA, countA, radiusA);
    SetProxy(&input.proxyB, bufferB, xyB, countB, radiusB);
    input.transformA = Pose(xfA);
    input.transformB = Pose(xfB);
    input.useRadii = useRadii != 0;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    out[0] = output.pointA.x;
    out[1] = output.pointA.y;
    out[2] = output.pointB.x;
    out[3] = output.pointB.y;
    return output.distance;
}

QB2_EXPORT int qb2_time_of_impact(const float* xyA, int countA, float radiusA, const float sweepA[9], const float* xyB,
                                  int countB, float radiusB, const float sweepB[9], float tMax, float* t)
{
    b2Vec2 bufferA[b2_maxPolygonVertices], bufferB[b2_maxPolygonVertices];
    b2TOIInput input;
    SetProxy(&input.proxyA, bufferA, xyA, countA, radiusA);
    SetProxy(&input.proxyB, bufferB, xyB, countB, radiusB);
    input.sweepA = Sweep(sweepA);
    input.sweepB = Sweep(sweepB);
    input.tMax = tMax;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    *t = output.t;
    return output.state;
}
