// Scene queries over one small world of colliders: ray casts, ray tests, collecting casts, capsule
// casts and overlaps through the engine's cast filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const uint32_t kAll = 0xFFFFFFFFu;

// Along +X: a box at 5 (half size 1), a trigger sphere at 10, a box on layer 8 at 15, a capsule
// at 20 and a far box at 1e6; a second box around the origin of the inside case at (0, 50, 0).
struct QueryWorld
{
    QueryWorld()
    {
        GameObject& a = scene.Make("near", Vector3f(5, 0, 0));
        scene.Add<BoxCollider>(a).SetSize(Vector3f(2, 2, 2));
        GameObject& t = scene.Make("trigger", Vector3f(10, 0, 0));
        SphereCollider& sphere = scene.Add<SphereCollider>(t);
        sphere.SetRadius(1);
        sphere.SetIsTrigger(true);
        GameObject& l = scene.Make("layer8", Vector3f(15, 0, 0));
        l.SetLayer(8);
        scene.Add<BoxCollider>(l).SetSize(Vector3f(2, 2, 2));
        GameObject& c = scene.Make("capsule", Vector3f(20, 0, 0));
        scene.Add<CapsuleCollider>(c);
        GameObject& f = scene.Make("far", Vector3f(1e6f, 0, 0));
        scene.Add<BoxCollider>(f).SetSize(Vector3f(2, 2, 2));
        GameObject& in = scene.Make("inside", Vector3f(0, 50, 0));
        scene.Add<BoxCollider>(in).SetSize(Vector3f(4, 4, 4));
    }
    PhysicsScene scene;
};

std::string NameOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetGameObjectPtr()->GetName() : "none";
}
} // namespace

TEST(PhysicsQueries, RaycastCases)
{
    QueryWorld world;
    struct Case
    {
        const char* what;
        Vector3f origin, direction;
        float distance;
        uint32_t mask;
        int32_t interaction;
        const char* expected; // collider name, or "none"
        float hitDistance;
    };
    const Case cases[] = {
        {"nearest box", Vector3f(0, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 0, "near", 4},
        {"short of the box", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 3.5f, kAll, 0, "none", 0},
        {"starting inside misses it", Vector3f(0, 50, 0), Vector3f(1, 0, 0), kInf, kAll, 0, "none", 0},
        {"trigger with interaction 2", Vector3f(7, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 2, "trigger", 2},
        {"trigger with global (on)", Vector3f(7, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 0, "trigger", 2},
        {"trigger ignored with 1", Vector3f(7, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 1, "layer8", 7},
        {"layer 8 missed with bit 8 clear", Vector3f(12, 0, 0), Vector3f(1, 0, 0), kInf, ~(1u << 8), 1, "capsule",
         7.5f},
        {"capsule side", Vector3f(20, 5, 0), Vector3f(0, -1, 0), kInf, kAll, 1, "capsule", 4.5f},
        {"infinity reaches 1e6", Vector3f(1e6f - 100, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 1, "far", 99},
        {"NaN origin", Vector3f(kNaN, 0, 0), Vector3f(1, 0, 0), kInf, kAll, 1, "none", 0},
        {"infinite direction", Vector3f(0, 0, 0), Vector3f(kInf, 0, 0), kInf, kAll, 1, "none", 0},
        {"zero direction", Vector3f(0, 0, 0), Vector3f(0, 0, 0), kInf, kAll, 1, "none", 0},
        {"NaN distance", Vector3f(0, 0, 0), Vector3f(1, 0, 0), kNaN, kAll, 1, "none", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = PhysicsQuery::Raycast(c.origin, c.direction, c.distance, c.mask, c.interaction, hit);
        EXPECT_EQ(found ? NameOf(hit.collider) : "none", c.expected);
        EXPECT_EQ(PhysicsQuery::RaycastTest(c.origin, c.direction, c.distance, c.mask, c.interaction), found);
        if (found)
        {
            EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3f);
            EXPECT_EQ(hit.faceID, -1);
        }
    }
}

TEST(PhysicsQueries, BoxHitReportsFacePointAndNormal)
{
    QueryWorld world;
    RaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(5.5f, 10, 0.25f), Vector3f(0, -1, 0), kInf, kAll, 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "near");
    EXPECT_NEAR(hit.point.x, 5.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    EXPECT_NEAR(hit.point.z, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    EXPECT_EQ(PhysicsQuery::GetHitGameObject(hit), world.scene.objects[0]);
    RaycastHit none;
    EXPECT_EQ(PhysicsQuery::GetHitGameObject(none), nullptr);
}

TEST(PhysicsQueries, RaycastAllGivesEveryHitInKitOrder)
{
    QueryWorld world;
    const std::vector<RaycastHit>& hits = PhysicsQuery::RaycastAll(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, kAll, 2);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits)
        names.push_back(NameOf(h.collider));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"capsule", "layer8", "near", "trigger"}));
    EXPECT_EQ(PhysicsQuery::RaycastAll(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, ~(1u << 8), 1).size(), 2u);
    EXPECT_TRUE(PhysicsQuery::RaycastAll(Vector3f(kNaN, 0, 0), Vector3f(1, 0, 0), 100, kAll, 2).empty());
}

TEST(PhysicsQueries, CapsuleCastCases)
{
    QueryWorld world;
    RaycastHit hit;
    // Coinciding points: a sphere of the radius.
    ASSERT_TRUE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(1, 0, 0), kInf, kAll, 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "near");
    EXPECT_NEAR(hit.distance, 3.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    // A vertical capsule passing above the box's top reaches it only when long enough.
    EXPECT_FALSE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 2, 0), Vector3f(0, 3, 0), 0.5f, Vector3f(1, 0, 0), 8, kAll, 1, hit));
    ASSERT_TRUE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 1.2f, 0), Vector3f(0, 3, 0), 0.5f, Vector3f(1, 0, 0), 8, kAll, 1, hit));
    EXPECT_NEAR(hit.distance, 4 - std::sqrt(0.21f), 5e-3f); // the lower cap meets the top edge
    // Starting inside a shape: dropped (distance 0), the next shape along is reported.
    ASSERT_TRUE(PhysicsQuery::CapsuleCast(Vector3f(5, 0, 0), Vector3f(5, 0.5f, 0), 0.25f, Vector3f(1, 0, 0), 100,
                                          ~(1u << 8), 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "capsule");
    for (float bad : {kNaN, kInf, -1.0f, 0.0f})
        EXPECT_FALSE(
            PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), bad, Vector3f(1, 0, 0), 10, kAll, 1, hit));
}

TEST(PhysicsQueries, OverlapSphereAndBox)
{
    QueryWorld world;
    std::vector<std::string> names;
    for (Collider* c : PhysicsQuery::OverlapSphere(Vector3f(7.5f, 0, 0), 2, kAll, 2))
        names.push_back(NameOf(c));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"near", "trigger"}));
    EXPECT_EQ(PhysicsQuery::OverlapSphere(Vector3f(7.5f, 0, 0), 2, kAll, 1).size(), 1u);
    // A huge radius is capped and still finds everything.
    EXPECT_EQ(PhysicsQuery::OverlapSphere(Vector3f(0, 0, 0), 1e30f, kAll, 2).size(), 6u);
    EXPECT_TRUE(PhysicsQuery::OverlapSphere(Vector3f(0, 0, 0), kNaN, kAll, 2).empty());

    // The box overlap's callback sees every touching shape, triggers and masked layers included.
    struct Recorder : OverlapBoxCallback
    {
        std::vector<std::string> names;
        void OnOverlap(Collider& collider, void* userData) override
        {
            EXPECT_EQ(userData, this);
            names.push_back(NameOf(&collider));
        }
    } recorder;
    PhysicsQuery::OverlapBox(Vector3f(10, 0, 0), Vector3f(5, 0.5f, 0.5f), Quaternionf(0, 0, 0, 1), recorder, &recorder);
    std::sort(recorder.names.begin(), recorder.names.end());
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"layer8", "near", "trigger"}));
}

TEST(PhysicsQueries, BodiesThatDetectNoCollisionsAreSkipped)
{
    QueryWorld world;
    GameObject& go = world.scene.Make("body", Vector3f(0, 0, 3));
    world.scene.Add<BoxCollider>(go);
    Rigidbody& body = world.scene.Add<Rigidbody>(go);
    body.SetIsKinematic(true);
    RaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10, kAll, 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "body");
    EXPECT_EQ(PhysicsQuery::GetHitGameObject(hit), &go);
    body.SetDetectCollisions(false);
    EXPECT_FALSE(PhysicsQuery::Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10, kAll, 1, hit));
}

// A stepped harbour: a kinematic ship moved through a trigger zone, a crate falling onto the
// island, and ray casts against the poses the steps left.
TEST(PhysicsQueries, SteppedHarbourTriggersCollisionsAndRays)
{
    PhysicsScene scene;
    GameObject& island = scene.Make("Island", Vector3f(0, -1, 0));
    island.SetLayer(16);
    scene.Add<BoxCollider>(island).SetSize(Vector3f(20, 2, 20));
    GameObject& zone = scene.Make("Zone", Vector3f(0, 1.5f, 0));
    BoxCollider& zoneBox = scene.Add<BoxCollider>(zone);
    zoneBox.SetSize(Vector3f(2, 2, 2));
    zoneBox.SetIsTrigger(true);
    GameObject& ship = scene.Make("Ship", Vector3f(-6, 1.5f, 0));
    scene.Add<CapsuleCollider>(ship);
    Rigidbody& hull = scene.Add<Rigidbody>(ship);
    hull.SetIsKinematic(true);
    scene.Add<PhysicsTracer>(ship);
    GameObject& crate = scene.Make("Crate", Vector3f(5, 3, 0));
    scene.Add<SphereCollider>(crate);
    scene.Add<Rigidbody>(crate);
    scene.Add<PhysicsTracer>(crate).SetMask(1 | 2);
    for (int frame = 1; frame <= 120; ++frame)
    {
        hull.MovePosition(Vector3f(-6 + 0.15f * float(frame), 1.5f, 0));
        scene.Step();
    }
    int enters = 0, exits = 0, landings = 0;
    for (const std::string& line : PhysicsTracer::log)
    {
        enters += line == "Ship OnTriggerEnter Zone";
        exits += line == "Ship OnTriggerExit Zone";
        landings += line.rfind("Crate OnCollisionEnter Island", 0) == 0;
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(landings, 1);

    RaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(-3, 10, 2), Vector3f(0, -1, 0), kInf, kAll, 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "Island");
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    // The crate rests on the island's top; the kinematic ship is where its last move put it.
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(5, 10, 0), Vector3f(0, -1, 0), kInf, kAll, 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "Crate");
    EXPECT_NEAR(hit.point.y, 1, 0.05f);
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(12, 10, 0), Vector3f(0, -1, 0), kInf, ~(1u << 16), 1, hit));
    EXPECT_EQ(NameOf(hit.collider), "Ship");
    EXPECT_EQ(PhysicsQuery::GetHitGameObject(hit), &ship);
}
