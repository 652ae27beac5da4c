// The manager's interface operations for cameras and particles: the 2D picking ray, the game
// object a hit reports, particle circle casts, collider lookup by identifier and the particles'
// inside test.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

IPhysics2D& Module()
{
    return *GetPhysics2DInterface();
}
} // namespace

TEST(Physics2DManagerQueries, RaycastTryWritesTheNearestOfAnyHits)
{
    Physics2DScene scene;
    PolygonCollider2D& near = scene.AddBox(scene.Make("Near", Vector3f(0, 0, 0)), 1, 1);
    scene.AddBox(scene.Make("Far", Vector3f(0, 0, 4)), 1, 1);
    RaycastHit2D hit;
    EXPECT_TRUE(Module().RaycastTry(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), kInf, -1, hit));
    EXPECT_EQ(hit.collider, &near);
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    EXPECT_TRUE(Module().RaycastTry(Ray(Vector3f(0, 0, 2), Vector3f(0, 0, 1)), kInf, -1, hit));
    EXPECT_EQ(hit.collider->GetGameObject().GetName(), std::string("Far"));
    EXPECT_FALSE(Module().RaycastTry(Ray(Vector3f(5, 0, -10), Vector3f(0, 0, 1)), kInf, -1, hit));
    EXPECT_FALSE(Module().RaycastTry(Ray(Vector3f(0, 0, -10), Vector3f(1, 0, 0)), kInf, -1, hit));
    EXPECT_FALSE(Module().RaycastTry(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), kInf, 0, hit));
}

TEST(Physics2DManagerQueries, HitGameObjectPrefersTheAttachedRigidbody)
{
    Physics2DScene scene;
    GameObject& body = scene.Make("Body", Vector3f(0, 0, 0));
    scene.Add<Rigidbody2D>(body);
    GameObject& child = scene.Make("Child", Vector3f(0, 0, 0), &body);
    PolygonCollider2D& onChild = scene.AddBox(child, 1, 1);
    GameObject& loose = scene.Make("Loose", Vector3f(5, 0, 0));
    PolygonCollider2D& onGround = scene.AddBox(loose, 1, 1);

    RaycastHit2D hit;
    EXPECT_EQ(Module().GetHitGameObject(hit), nullptr);
    hit.collider = &onChild;
    EXPECT_EQ(Module().GetHitGameObject(hit), &body);
    hit.collider = &onGround;
    EXPECT_EQ(Module().GetHitGameObject(hit), &loose);
}

TEST(Physics2DManagerQueries, CastParticlesWritesOneRecordPerHittingLiveParticle)
{
    Physics2DScene scene;
    EdgeCollider2D& ground =
        scene.AddEdge(scene.Make("Ground", Vector3f(0, 0, 0)), {Vector2f(-50, 0), Vector2f(50, 0)});
    GameObject& crate = scene.Make("Crate", Vector3f(20, 1, 0));
    Rigidbody2D& crateBody = scene.Add<Rigidbody2D>(crate);
    PolygonCollider2D& crateBox = scene.AddBox(crate, 1, 1);

    // Eight particles: 0-3 fall onto the ground, 4 moves sideways in the open, 5 is too small,
    // 6 hits the crate's side, and 7 is one past the live count (7).
    ParticleBatch2D groups[2] = {};
    const float data[8][7] = {
        // index, start x, y, z, end x, y, radius
        {0, -4, 2, 3, -4, -1, 0.25f}, {1, -2, 2, 0, -2, -1, 0.25f}, {2, 0, 2, 0, 0, -1, 0.25f},
        {3, 2, 2, 0, 2, -1, 0.25f},   {4, 0, 10, 0, 5, 10, 0.25f},  {5, 4, 2, 0, 4, -1, 0.0001f},
        {6, 16, 1, 0, 20, 1, 0.5f},   {7, 6, 2, 0, 6, -1, 0.25f},
    };
    for (int p = 0; p < 8; ++p)
    {
        ParticleBatch2D& g = groups[p / 4];
        const int i = p % 4;
        g.index[i] = static_cast<int32_t>(data[p][0]);
        g.startX[i] = data[p][1];
        g.startY[i] = data[p][2];
        g.startZ[i] = data[p][3];
        g.endX[i] = data[p][4];
        g.endY[i] = data[p][5];
        g.radius[i] = data[p][6];
    }
    std::vector<SegmentHit> out;
    Module().CastParticles(groups, 2, 7, -1, out);
    ASSERT_EQ(out.size(), 5u);
    for (int p = 0; p < 4; ++p)
    {
        const SegmentHit& hit = out[p];
        EXPECT_EQ(hit.particleIndex, p);
        EXPECT_EQ(hit.start, Vector3f(data[p][1], 2, data[p][3]));
        EXPECT_EQ(hit.direction, Vector3f(0, -1, 0));
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
        EXPECT_EQ(hit.normal.z, 0.0f);
        EXPECT_NEAR(hit.position.x, data[p][1], 1e-4f);
        EXPECT_NEAR(hit.position.y, 0.25f, 1e-2f); // the circle's centre on the ground
        EXPECT_EQ(hit.position.z, data[p][3]);
        EXPECT_EQ(hit.colliderID, ground.GetInstanceID());
        EXPECT_EQ(hit.reporterID, ground.GetInstanceID());
    }
    const SegmentHit& side = out[4];
    EXPECT_EQ(side.particleIndex, 6);
    EXPECT_EQ(side.direction, Vector3f(1, 0, 0));
    EXPECT_NEAR(side.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(side.position.x, 18.5f, 1e-2f);
    EXPECT_EQ(side.colliderID, crateBox.GetInstanceID());
    EXPECT_EQ(side.reporterID, crateBody.GetInstanceID());

    // A mask without the ground's layer: only the crate.
    out.clear();
    crate.SetLayer(8);
    Module().CastParticles(groups, 2, 8, 1 << 8, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].particleIndex, 6);
}

TEST(Physics2DManagerQueries, ResolveCollidersSkipsDeadAndColliderlessIdentifiers)
{
    Physics2DScene scene;
    GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
    PolygonCollider2D& boxA = scene.AddBox(a, 1, 1);
    GameObject& b = scene.Make("B", Vector3f(5, 0, 0));
    EdgeCollider2D& edgeB = scene.AddEdge(b, {Vector2f(0, 0), Vector2f(1, 0)});
    scene.AddBox(b, 1, 1); // a second collider: the first one is given
    GameObject& bare = scene.Make("Bare", Vector3f(9, 0, 0));
    GameObject& gone = scene.Make("Gone", Vector3f(9, 0, 0));
    PolygonCollider2D& goneBox = scene.AddBox(gone, 1, 1);
    const int32_t goneID = goneBox.GetInstanceID();
    DestroyObjectChecked(&gone, true);

    const int32_t ids[] = {TransformOf(a).GetInstanceID(),
                           goneID,
                           0,
                           TransformOf(bare).GetInstanceID(),
                           edgeB.GetInstanceID(),
                           a.GetInstanceID(),
                           123456789};
    std::vector<Collider2D*> out(1, nullptr); // appended after what is there
    EXPECT_EQ(Module().ResolveColliders(ids, 7, out), 2);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], &boxA);
    EXPECT_EQ(out[2], &edgeB);
}

TEST(Physics2DManagerQueries, TestParticlesInsideOnlySetsTheFlag)
{
    Physics2DScene scene;
    PolygonCollider2D& zone = scene.AddBox(scene.Make("Zone", Vector3f(0, 0, 0)), 1, 1);
    EdgeCollider2D& line = scene.AddEdge(scene.Make("Line", Vector3f(10, 0, 0)), {Vector2f(0, -1), Vector2f(0, 1)});
    ParticleInsideBatch2D group = {};
    const float data[4][5] = {
        // x, y, second x, y, flag before
        {0.5f, 0.5f, 0.5f, 0.5f, 0}, // inside the box
        {-3, 0, 3, 0, 0},            // the segment crosses the box
        {5, 5, 6, 5, 1},             // outside, but already set: stays set
        {9, 0, 9.5f, 0, 0},          // short of the line
    };
    for (int i = 0; i < 4; ++i)
    {
        group.x[i] = data[i][0];
        group.y[i] = data[i][1];
        group.secondX[i] = data[i][2];
        group.secondY[i] = data[i][3];
        group.inside[i] = static_cast<int32_t>(data[i][4]);
    }
    Collider2D* const colliders[] = {&zone, nullptr, &line};
    Module().TestParticlesInside(&group, 1, colliders, 3);
    EXPECT_EQ(group.inside[0], 1);
    EXPECT_EQ(group.inside[1], 1);
    EXPECT_EQ(group.inside[2], 1);
    EXPECT_EQ(group.inside[3], 0);
    // The edge is crossed once the segment reaches it.
    group.secondX[3] = 11;
    Module().TestParticlesInside(&group, 1, colliders, 3);
    EXPECT_EQ(group.inside[3], 1);
}
