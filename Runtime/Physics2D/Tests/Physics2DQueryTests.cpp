// The 2D queries over one small world: ray casts (start inside, concave outlines, infinite
// distances, triggers, depth ranges), 3D rays against the 2D colliders, circle casts, point
// overlaps, and non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string NameOf(const Collider2D* collider)
{
    return collider != nullptr ? collider->GetGameObject().GetName() : "null";
}

std::string Names(const RaycastHit2D* hits, int count)
{
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i ? " " : "") + NameOf(hits[i].collider);
    return names;
}

// Restores the two query switches a test changes.
struct SettingsScope
{
    SettingsScope() : settings(*GetPhysics2DSettings())
    {
        hitTriggers = settings.GetQueriesHitTriggers();
        startIn = settings.GetQueriesStartInColliders();
    }
    ~SettingsScope()
    {
        settings.SetQueriesHitTriggers(hitTriggers);
        settings.SetQueriesStartInColliders(startIn);
    }
    Physics2DSettings& settings;
    bool hitTriggers;
    bool startIn;
};

// Ground edge along y = 0; "Box" (2 x 2) about (0, 5) at depth 0; "Deep" (1 x 1) about (0, 5) at
// depth 5; "Zone", a trigger (2 x 2) about (5, 5); "U", a concave cup about (20, 5) open at the top
// whose two arms a horizontal ray crosses; "Hidden" about (-5, 5) on layer 2.
class Physics2DQueryWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ground = &scene.AddEdge(scene.Make("Ground", Vector3f(0, 0, 0)), {Vector2f(-30, 0), Vector2f(30, 0)});
        box = &scene.AddBox(scene.Make("Box", Vector3f(0, 5, 0)), 1, 1);
        deep = &scene.AddBox(scene.Make("Deep", Vector3f(0, 5, 5)), 0.5f, 0.5f);
        zone = &scene.AddBox(scene.Make("Zone", Vector3f(5, 5, 0)), 1, 1);
        zone->SetIsTrigger(true);
        zone->Recreate(false, nullptr);
        GameObject& cupObject = scene.Make("U", Vector3f(20, 5, 0));
        cup = &scene.Add<PolygonCollider2D>(cupObject);
        Polygon2D::Path path;
        for (Vector2f p : {Vector2f(-3, -1), Vector2f(3, -1), Vector2f(3, 2), Vector2f(2, 2), Vector2f(2, 0),
                           Vector2f(-2, 0), Vector2f(-2, 2), Vector2f(-3, 2)})
            path.push_back(p);
        cup->GetPolygon().SetPathCount(1);
        cup->GetPolygon().SetPath(0, path);
        cup->Refresh();
        GameObject& hiddenObject = scene.Make("Hidden", Vector3f(-5, 5, 0));
        hiddenObject.SetLayer(2);
        hidden = &scene.AddBox(hiddenObject, 1, 1);
        ASSERT_FALSE(cup->GetFixtures().size() < 2) << "the cup is made of several convex pieces";
    }

    Physics2DScene scene;
    SettingsScope settings;
    EdgeCollider2D* ground = nullptr;
    PolygonCollider2D* box = nullptr;
    PolygonCollider2D* deep = nullptr;
    PolygonCollider2D* zone = nullptr;
    PolygonCollider2D* cup = nullptr;
    PolygonCollider2D* hidden = nullptr;
};
} // namespace

TEST_F(Physics2DQueryWorld, RaycastCases)
{
    struct Case
    {
        const char* what;
        Vector2f origin, direction;
        float distance;
        uint32_t mask;
        float minDepth, maxDepth;
        bool startIn, hitTriggers;
        const char* expected; // colliders in order
    };
    const Case cases[] = {
        {"start inside: reported first", {0, 5}, {1, 0}, 10, ~0u, -kInf, kInf, true, true, "Box Deep Zone"},
        {"start inside with the switch off", {0, 5}, {1, 0}, 10, ~0u, -kInf, kInf, false, true, "Zone"},
        {"triggers skipped while off", {0, 5}, {1, 0}, 10, ~0u, -kInf, kInf, false, false, ""},
        {"concave outline crossed twice: once", {10, 6}, {1, 0}, 20, ~0u, -kInf, kInf, false, true, "U"},
        {"layer 2 outside the mask", {-10, 5}, {1, 0}, 8, uint32_t(-5), -kInf, kInf, false, true, ""},
        {"layer 2 with every layer", {-10, 5}, {1, 0}, 8, ~0u, -kInf, kInf, false, true, "Hidden"},
        {"down through both depths", {0, 20}, {0, -1}, 30, ~0u, -kInf, kInf, false, true, "Box Deep Ground"},
        {"depth just above the range", {0, 20}, {0, -1}, 30, ~0u, -1, 4.999f, false, true, "Box Ground"},
        {"depth just below the range", {0, 20}, {0, -1}, 30, ~0u, 5.001f, 9, false, true, ""},
        {"depth range given reversed", {0, 20}, {0, -1}, 30, ~0u, 5, 0, false, true, "Box Deep Ground"},
        {"a single depth", {0, 20}, {0, -1}, 30, ~0u, 5, 5, false, true, "Deep"},
        {"too short to reach", {0, 20}, {0, -1}, 10, ~0u, -kInf, kInf, false, true, ""},
        {"zero direction outside", {0, 20}, {0, 0}, 10, ~0u, -kInf, kInf, true, true, ""},
    };
    for (const Case& c : cases)
    {
        settings.settings.SetQueriesStartInColliders(c.startIn);
        settings.settings.SetQueriesHitTriggers(c.hitTriggers);
        RaycastHit2D hits[8];
        const int count =
            Physics2D::Raycast(c.origin, c.direction, c.distance, c.mask, c.minDepth, c.maxDepth, hits, 8);
        EXPECT_EQ(Names(hits, count), c.expected) << c.what;
    }
}

TEST_F(Physics2DQueryWorld, HitRecords)
{
    RaycastHit2D hit[4];
    // Starting inside: fraction 0, distance 0, the normal back along the ray.
    settings.settings.SetQueriesStartInColliders(true);
    ASSERT_EQ(Physics2D::Raycast(Vector2f(0, 5), Vector2f(2, 0), 10, ~0u, -kInf, kInf, hit, 1), 1);
    EXPECT_EQ(hit[0].collider, box);
    EXPECT_EQ(hit[0].fraction, 0.0f);
    EXPECT_EQ(hit[0].distance, 0.0f);
    EXPECT_EQ(hit[0].normal, Vector2f(-1, 0));
    EXPECT_EQ(hit[0].point, Vector2f(0, 5));
    settings.settings.SetQueriesStartInColliders(false);

    // The nearer crossing of the concave outline: its left arm's outer face at x = 17.
    ASSERT_EQ(Physics2D::Raycast(Vector2f(10, 6), Vector2f(1, 0), 20, ~0u, -kInf, kInf, hit, 4), 1);
    EXPECT_NEAR(hit[0].point.x, 17.0f, 1e-4f);
    EXPECT_NEAR(hit[0].distance, 7.0f, 1e-4f);
    EXPECT_NEAR(hit[0].fraction, 7.0f / 20.0f, 1e-6f);
    EXPECT_EQ(hit[0].normal, Vector2f(-1, 0));
    EXPECT_EQ(hit[0].centroid, hit[0].point);

    // An infinite distance reports the fraction as the distance along the ray.
    ASSERT_EQ(Physics2D::Raycast(Vector2f(0, 20), Vector2f(0, -3), kInf, ~0u, -kInf, kInf, hit, 4), 3);
    EXPECT_NEAR(hit[0].fraction, 14.0f, 2e-3f);
    EXPECT_NEAR(hit[0].distance, 14.0f, 1e-4f);
    EXPECT_NEAR(hit[2].fraction, 20.0f, 2e-3f);
    // The maximum caps what is written.
    EXPECT_EQ(Physics2D::Raycast(Vector2f(0, 20), Vector2f(0, -1), kInf, ~0u, -kInf, kInf, hit, 2), 2);
    EXPECT_EQ(Physics2D::Raycast(Vector2f(0, 20), Vector2f(0, -1), kInf, ~0u, -kInf, kInf, hit, 0), 0);
    // A distance too large for the sum stays on the ray.
    EXPECT_EQ(Physics2D::Raycast(Vector2f(0, 20), Vector2f(0, -1), 3.0e38f, ~0u, -kInf, kInf, hit, 4), 3);
}

TEST_F(Physics2DQueryWorld, RayIntersectionsOfA3DRay)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Along +z through both depths: nearest depth first, t along the ray as distance.
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1)), kInf, ~0u, hits), 2);
    EXPECT_EQ(NameOf(hits[0].collider), "Box");
    EXPECT_EQ(NameOf(hits[1].collider), "Deep");
    EXPECT_NEAR(hits[0].distance, 10.0f, 1e-4f);
    EXPECT_NEAR(hits[1].fraction, 15.0f, 1e-4f);
    EXPECT_EQ(hits[0].point, Vector2f(0, 5));
    // Against +z: the far depth first; a finite distance gives t / distance.
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(0, 5, 10), Vector3f(0, 0, -2)), 20, ~0u, hits), 2);
    EXPECT_EQ(NameOf(hits[0].collider), "Deep");
    EXPECT_NEAR(hits[0].fraction, 5.0f / 20.0f, 1e-6f);
    EXPECT_EQ(NameOf(hits[1].collider), "Box");
    // Too short to reach the far depth.
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1)), 12, ~0u, hits), 1);
    // A slanted ray meets each plane where it crosses the collider, or drops it.
    ASSERT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(-1, 5, -1), Vector3f(1, 0, 1)), kInf, ~0u, hits), 1);
    EXPECT_EQ(NameOf(hits[0].collider), "Box");
    EXPECT_NEAR(hits[0].point.x, 0.0f, 1e-5f);
    // Parallel to the plane: nothing.
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(-10, 5, 0), Vector3f(1, 0, 0)), kInf, ~0u, hits), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(-10, 5, 0), Vector3f(1, 0, 1e-7f)), 5, ~0u, hits), 0);
    EXPECT_TRUE(hits.empty());

    // Into a caller's records: nothing runs for no room, the nearest for one.
    RaycastHit2D records[2];
    records[0].collider = ground;
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1)), kInf, ~0u, records, 0),
              0);
    EXPECT_EQ(records[0].collider, ground);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1)), kInf, ~0u, records, 1),
              1);
    EXPECT_EQ(records[0].collider, box);
}

TEST_F(Physics2DQueryWorld, CircleCastsAndPointOverlaps)
{
    RaycastHit2D hits[8];
    // A circle of radius 0.5 dropped onto the box: the box's top at 6, the circle's centre at 6.5.
    ASSERT_EQ(
        Physics2D::CircleCast(Vector2f(0, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 8, 0.5f, 30, -kInf, kInf),
        3);
    EXPECT_EQ(Names(hits, 3), "Box Deep Ground");
    EXPECT_NEAR(hits[0].centroid.y, 6.5f, 1e-2f);
    EXPECT_NEAR(hits[0].point.y, 6.0f, 1e-2f);
    EXPECT_NEAR(hits[0].point.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].distance, 13.5f, 1e-2f);
    EXPECT_NEAR(hits[0].fraction, 13.5f / 30.0f, 1e-3f);
    // Infinite distance: fractions as distances.
    ASSERT_EQ(
        Physics2D::CircleCast(Vector2f(0, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 1, 0.5f, kInf, -kInf, kInf),
        1);
    EXPECT_NEAR(hits[0].fraction, 13.5f, 2e-2f);
    // The ignored collider alone is skipped.
    EXPECT_EQ(Physics2D::CircleCast(Vector2f(0, 20), Vector2f(0, -1), ~0u, box, false, hits, 8, 0.5f, 30, -kInf, kInf),
              2);
    EXPECT_EQ(Names(hits, 2), "Deep Ground");
    // Too small a circle finds nothing.
    EXPECT_EQ(
        Physics2D::CircleCast(Vector2f(0, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 8, 0.0001f, 30, -kInf, kInf),
        0);
    // Triggers follow the switch.
    EXPECT_EQ(
        Physics2D::CircleCast(Vector2f(5, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 8, 0.5f, 30, -kInf, kInf),
        2);
    settings.settings.SetQueriesHitTriggers(false);
    EXPECT_EQ(
        Physics2D::CircleCast(Vector2f(5, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 8, 0.5f, 30, -kInf, kInf),
        1);
    settings.settings.SetQueriesHitTriggers(true);

    // Point overlaps: sorted by depth, filtered like the rays.
    dynamic_array<Collider2D*> inside(kMemTempAlloc);
    ASSERT_EQ(Physics2D::OverlapPoint(Vector2f(0.1f, 5.1f), ~0u, nullptr, inside, -kInf, kInf), 2);
    EXPECT_EQ(inside[0], box);
    EXPECT_EQ(inside[1], deep);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(0.1f, 5.1f), ~0u, box, inside, -kInf, kInf), 1);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(0.1f, 5.1f), ~0u, nullptr, inside, 1, kInf), 1);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(-5, 5), uint32_t(-5), nullptr, inside, -kInf, kInf), 0);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(5, 5), ~0u, nullptr, inside, -kInf, kInf), 1);
    // Concave outline: one entry however many pieces hold the point.
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(20, 4.5f), ~0u, nullptr, inside, -kInf, kInf), 1);
}

TEST_F(Physics2DQueryWorld, NonFiniteInputFindsNothing)
{
    settings.settings.SetQueriesStartInColliders(true);
    RaycastHit2D hits[4];
    struct RayCase
    {
        Vector2f origin, direction;
        float distance, minDepth, maxDepth;
    };
    const RayCase rays[] = {
        {{kNaN, 5}, {1, 0}, 10, -kInf, kInf},  {{0, kInf}, {0, -1}, 10, -kInf, kInf},
        {{0, 5}, {kNaN, 0}, 10, -kInf, kInf},  {{0, 20}, {0, -kInf}, 10, -kInf, kInf},
        {{0, 20}, {0, -1}, kNaN, -kInf, kInf}, {{0, 20}, {0, -1}, 30, kNaN, kInf},
        {{0, 20}, {0, -1}, 30, -kInf, kNaN},   {{0, 20}, {0, -1}, -kInf, -kInf, kInf},
    };
    for (const RayCase& r : rays)
    {
        EXPECT_EQ(Physics2D::Raycast(r.origin, r.direction, r.distance, ~0u, r.minDepth, r.maxDepth, hits, 4), 0);
        EXPECT_EQ(Physics2D::CircleCast(r.origin, r.direction, ~0u, nullptr, false, hits, 4, 0.5f, r.distance,
                                        r.minDepth, r.maxDepth),
                  0);
    }
    for (float radius : {kNaN, kInf, -1.0f, 0.0f})
        EXPECT_EQ(Physics2D::CircleCast(Vector2f(0, 20), Vector2f(0, -1), ~0u, nullptr, false, hits, 4, radius, 30,
                                        -kInf, kInf),
                  0);
    dynamic_array<RaycastHit2D> all(kMemTempAlloc);
    for (const Ray& ray :
         {Ray(Vector3f(kNaN, 5, -10), Vector3f(0, 0, 1)), Ray(Vector3f(0, 5, -kInf), Vector3f(0, 0, 1)),
          Ray(Vector3f(0, 5, -10), Vector3f(0, 0, kNaN)), Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 0)),
          Ray(Vector3f(0, 5, -10), Vector3f(0, kInf, 1))})
    {
        EXPECT_EQ(Physics2D::GetRayIntersectionAll(ray, kInf, ~0u, all), 0);
        EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1)), kNaN, ~0u, all), 0);
    }
    dynamic_array<Collider2D*> inside(kMemTempAlloc);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(kNaN, 5), ~0u, nullptr, inside, -kInf, kInf), 0);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2f(0, kInf), ~0u, nullptr, inside, -kInf, kInf), 0);
}

TEST_F(Physics2DQueryWorld, EqualFractionsKeepTheWorldsOrderRunToRun)
{
    // Two boxes at different depths with one top edge give equal fractions: their order repeats.
    GameObject& twin = scene.Make("Twin", Vector3f(0, 5, 2));
    scene.AddBox(twin, 1, 1);
    RaycastHit2D first[8];
    const int count = Physics2D::Raycast(Vector2f(0.75f, 20), Vector2f(0, -1), 30, ~0u, -kInf, kInf, first, 8);
    ASSERT_EQ(count, 3);
    for (int run = 0; run < 5; ++run)
    {
        RaycastHit2D again[8];
        ASSERT_EQ(Physics2D::Raycast(Vector2f(0.75f, 20), Vector2f(0, -1), 30, ~0u, -kInf, kInf, again, 8), count);
        EXPECT_EQ(Names(again, count), Names(first, count));
    }
}

// A world whose broadphase holds no shape answers 3D rays at once; the first shape added (or
// enabled again) is met as before.
TEST(Physics2DQuery, RayIntersectionsWithAndWithoutShapes)
{
    Physics2DScene scene;
    PolygonCollider2D* box = &scene.AddBox(scene.Make("Box", Vector3f(0, 5, 0)), 1, 1);
    const Ray ray(Vector3f(0, 5, -10), Vector3f(0, 0, 1));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    RaycastHit2D record;
    for (const bool enabled : {true, false, true})
    {
        SCOPED_TRACE(enabled);
        box->SetEnabled(enabled);
        ASSERT_EQ(GetPhysics2DWorld()->GetProxyCount() > 0, enabled);
        EXPECT_EQ(Physics2D::GetRayIntersectionAll(ray, kInf, ~0u, hits), enabled ? 1 : 0);
        EXPECT_EQ(hits.size(), enabled ? 1u : 0u);
        record.collider = nullptr;
        EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, kInf, ~0u, &record, 1), enabled ? 1 : 0);
        EXPECT_EQ(record.collider, enabled ? box : nullptr);
    }
}
