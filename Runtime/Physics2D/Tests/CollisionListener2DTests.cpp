// The 2D contact listener, traced by native components: which messages go to whom and when, the
// order between pairs, the callback switch, and destruction inside callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using Lines = std::vector<std::string>;

// A core contact between the first fixtures of two colliders, made by hand so a test decides when
// it begins and ends.
struct HandContact
{
    b2Contact* contact;
    HandContact(Collider2D& a, Collider2D& b)
        : contact(
              b2Contact::Create(a.GetFixtures()[0], 0, b.GetFixtures()[0], 0, &GetPhysics2DWorld()->m_blockAllocator))
    {
    }
    // Freed without reading its fixtures, which a callback may have destroyed meanwhile.
    ~HandContact()
    {
        contact->~b2Contact();
        GetPhysics2DWorld()->m_blockAllocator.Free(contact, sizeof(b2PolygonContact));
    }
    void Begin() { GetPhysics2DWorldState()->listener.OnContactBegin(contact); }
    void End() { GetPhysics2DWorldState()->listener.OnContactEnd(contact); }
};

size_t CountLines(const std::string& text)
{
    return static_cast<size_t>(std::count(Physics2DTracer::log.begin(), Physics2DTracer::log.end(), text));
}

// A dynamic box with a tracer resting over an edge ground with a tracer.
struct Landing
{
    Physics2DScene scene;
    GameObject* box;
    GameObject* ground;
    Rigidbody2D* body;
    PolygonCollider2D* boxCollider;
    EdgeCollider2D* groundCollider;
    Landing(float height = 1.0f)
    {
        ground = &scene.Make("Ground", Vector3f(0, 0, 0));
        groundCollider = &scene.AddEdge(*ground, {{-10, 0}, {10, 0}});
        scene.Add<Physics2DTracer>(*ground);
        box = &scene.Make("Box", Vector3f(0, height, 0));
        boxCollider = &scene.AddBox(*box, 0.5f, 0.5f);
        body = &scene.Add<Rigidbody2D>(*box);
        scene.Add<Physics2DTracer>(*box);
    }
};
} // namespace

TEST(CollisionListener2D, LandingGivesOneEnterWithContactPointsOnTheGround)
{
    Landing landing;
    landing.scene.Step(60);
    EXPECT_EQ(CountLines("Box OnCollisionEnter2D Ground"), 1u);
    EXPECT_EQ(CountLines("Ground OnCollisionEnter2D Box"), 1u);
    EXPECT_EQ(CountLines("Box OnCollisionExit2D Ground"), 0u);
    Physics2DTracer* tracer = landing.box->QueryComponent<Physics2DTracer>();
    ASSERT_FALSE(tracer->collisions.empty());
    const Physics2DTracer::SeenCollision& first = tracer->collisions.front();
    EXPECT_EQ(first.pointCount, 2);
    for (int i = 0; i < first.pointCount; ++i)
    {
        EXPECT_NEAR(first.points[i][1], 0, 0.05f);
        EXPECT_NEAR(std::fabs(first.points[i][0]), 0.5f, 0.05f);
    }
    // The box comes to rest and falls asleep; stays of sleeping bodies are not delivered.
    landing.scene.Step(60);
    EXPECT_TRUE(landing.body->IsSleeping());
    Physics2DTracer::log.clear();
    landing.scene.Step(3);
    EXPECT_TRUE(Physics2DTracer::log.empty());
    // Lifted off: one exit.
    landing.body->SetVelocity(Vector2f(0, 8));
    landing.scene.Step(10);
    EXPECT_EQ(CountLines("Box OnCollisionExit2D Ground"), 1u);
    EXPECT_EQ(CountLines("Ground OnCollisionExit2D Box"), 1u);
}

TEST(CollisionListener2D, ReceiversSkipTheColliderOnTheRigidbodysOwnObject)
{
    Physics2DScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    scene.AddEdge(ground, {{-10, 0}, {10, 0}});
    scene.Add<Physics2DTracer>(ground);
    GameObject& ship = scene.Make("Ship", Vector3f(0, 1, 0));
    scene.Add<Rigidbody2D>(ship);
    scene.Add<Physics2DTracer>(ship);
    GameObject& hull = scene.Make("Hull", Vector3f(0, 1, 0), &ship);
    scene.AddBox(hull, 0.5f, 0.5f);
    scene.Add<Physics2DTracer>(hull);
    GameObject& crate = scene.Make("Crate", Vector3f(3, 1, 0));
    scene.AddBox(crate, 0.5f, 0.5f);
    scene.Add<Rigidbody2D>(crate);
    scene.Add<Physics2DTracer>(crate);
    scene.Step(40);
    // A collider on a child: both its object and the rigidbody's receive the message.
    EXPECT_EQ(CountLines("Ship OnCollisionEnter2D Ground"), 1u);
    EXPECT_EQ(CountLines("Hull OnCollisionEnter2D Ground"), 1u);
    // A collider on the rigidbody's own object: once.
    EXPECT_EQ(CountLines("Crate OnCollisionEnter2D Ground"), 1u);
    EXPECT_EQ(CountLines("Ground OnCollisionEnter2D Hull"), 1u);
    EXPECT_EQ(CountLines("Ground OnCollisionEnter2D Crate"), 1u);
}

// Pre-solve looks a pair up by the instance identifiers its fixtures carry, not by reading the
// colliders: every way a fixture comes to be has to stamp its collider's identifier, or the pair's
// contact points silently stay empty.
TEST(CollisionListener2D, FixturesCarryTheirCollidersIdentifierForPreSolve)
{
    Physics2DScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    EdgeCollider2D& groundCollider = scene.AddEdge(ground, {{-10, 0}, {10, 0}});
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0.6f, 0));
    scene.Add<Rigidbody2D>(ship);
    GameObject& hull = scene.Make("Hull", Vector3f(0, 0.6f, 0), &ship);
    PolygonCollider2D& hullCollider = scene.AddBox(hull, 0.5f, 0.5f);
    GameObject& crate = scene.Make("Crate", Vector3f(3, 0.6f, 0));
    PolygonCollider2D& crateCollider = scene.AddBox(crate, 0.5f, 0.5f);
    scene.Add<Rigidbody2D>(crate);
    const Collider2D* colliders[] = {&groundCollider, &hullCollider, &crateCollider};
    auto expectStamped = [&](const char* when) {
        for (const Collider2D* collider : colliders)
        {
            ASSERT_FALSE(collider->GetFixtures().empty()) << when;
            for (const b2ShapeBinding* fixture : collider->GetFixtures())
                EXPECT_EQ(fixture->GetUserID(), collider->GetInstanceID()) << when;
        }
    };
    auto expectPointsOnEveryTouchingPair = [&](const char* when, size_t pairs) {
        size_t touching = 0;
        for (auto& bucket : GetPhysics2DWorldState()->listener.GetPairs())
            if (bucket.value.state == Collision2DRecord::kStaying)
            {
                ++touching;
                EXPECT_GT(bucket.value.pointCount, 0) << when;
            }
        EXPECT_EQ(touching, pairs) << when;
    };
    expectStamped("created");
    scene.Step(20);
    expectPointsOnEveryTouchingPair("resting", 2);

    // Rebuilt in place, and rebuilt onto another rigidbody by a new parent.
    crateCollider.SetOffset(Vector2f(0, 0.01f));
    crateCollider.Refresh();
    static_cast<Transform*>(hull.GetTransformComponent())
        ->SetParent(static_cast<Transform*>(crate.GetTransformComponent()));
    expectStamped("rebuilt");
    scene.Step(20);
    expectPointsOnEveryTouchingPair("rebuilt and resting", 2);
}

TEST(CollisionListener2D, TriggersRebuildsAndDisabling)
{
    {
        // A trigger pair that begins and ends before one delivery: enter, then exit.
        Physics2DScene scene;
        GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
        GameObject& b = scene.Make("B", Vector3f(50, 0, 0));
        PolygonCollider2D& ca = scene.AddBox(a, 0.5f, 0.5f);
        PolygonCollider2D& cb = scene.AddBox(b, 0.5f, 0.5f);
        cb.SetIsTrigger(true);
        cb.Recreate(false, nullptr);
        scene.Add<Physics2DTracer>(a);
        HandContact contact(ca, cb);
        contact.Begin();
        contact.End();
        scene.Step();
        EXPECT_EQ(Physics2DTracer::log, (Lines{"A OnTriggerEnter2D B", "A OnTriggerExit2D B"}));
    }
    {
        // Rebuilding a touching collider keeps the pair as a stay; no exit, no second enter.
        Landing landing;
        landing.body->SetSleepMode(0);
        landing.scene.Step(40);
        ASSERT_EQ(CountLines("Box OnCollisionEnter2D Ground"), 1u);
        Physics2DTracer::log.clear();
        const Vector2f points[3] = {{-10, 0}, {0, 0}, {10, 0}};
        landing.groundCollider->SetPoints(points, 3);
        landing.scene.Step(2);
        EXPECT_EQ(CountLines("Box OnCollisionExit2D Ground"), 0u);
        EXPECT_EQ(CountLines("Box OnCollisionEnter2D Ground"), 0u);
        EXPECT_GE(CountLines("Box OnCollisionStay2D Ground"), 1u);
        // Rebuilt away from the box: an exit.
        const Vector2f far[2] = {{-10, -5}, {10, -5}};
        landing.groundCollider->SetPoints(far, 2);
        landing.scene.Step();
        EXPECT_EQ(CountLines("Box OnCollisionExit2D Ground"), 1u);
    }
    {
        // Disabling a touching collider, or deactivating its object, delivers no exit.
        for (bool deactivate : {false, true})
        {
            Landing landing;
            landing.body->SetSleepMode(0);
            landing.scene.Step(40);
            Physics2DTracer::log.clear();
            if (deactivate)
                landing.ground->Deactivate(0), landing.ground->SetActive(false);
            else
                landing.groundCollider->SetEnabled(false);
            landing.scene.Step(3);
            EXPECT_EQ(CountLines("Box OnCollisionExit2D Ground"), 0u) << deactivate;
            EXPECT_EQ(CountLines("Ground OnCollisionExit2D Box"), 0u) << deactivate;
        }
    }
}

TEST(CollisionListener2D, StaysBetweenCollidersWithoutRigidbodiesAreNotDelivered)
{
    Physics2DScene scene;
    GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
    GameObject& b = scene.Make("B", Vector3f(50, 0, 0));
    PolygonCollider2D& ca = scene.AddBox(a, 0.5f, 0.5f);
    PolygonCollider2D& cb = scene.AddBox(b, 0.5f, 0.5f);
    scene.Add<Physics2DTracer>(a);
    scene.Add<Physics2DTracer>(b);
    HandContact contact(ca, cb);
    contact.Begin();
    scene.Step(3);
    EXPECT_EQ(Physics2DTracer::log, (Lines{"A OnCollisionEnter2D B", "B OnCollisionEnter2D A"}));
    contact.End();
}

TEST(CollisionListener2D, SideAIsSetWhileTheFirstSideReceives)
{
    Landing landing;
    landing.scene.Step(30);
    Physics2DTracer* boxTracer = landing.box->QueryComponent<Physics2DTracer>();
    Physics2DTracer* groundTracer = landing.ground->QueryComponent<Physics2DTracer>();
    ASSERT_FALSE(boxTracer->collisions.empty());
    ASSERT_FALSE(groundTracer->collisions.empty());
    // Exactly one of the two sides is side A, and both see the same stored normal.
    EXPECT_NE(boxTracer->collisions[0].sideA, groundTracer->collisions[0].sideA);
    EXPECT_FLOAT_EQ(boxTracer->collisions[0].normal[1], groundTracer->collisions[0].normal[1]);
    EXPECT_NEAR(std::fabs(boxTracer->collisions[0].normal[1]), 1, 1e-4f);
}

TEST(CollisionListener2D, DeliveryOrderOfFivePairsFollowsTheHashAndBucketWalk)
{
    Physics2DScene scene;
    std::vector<PolygonCollider2D*> colliders;
    const char* names[6] = {"C0", "C1", "C2", "C3", "C4", "C5"};
    for (int i = 0; i < 6; ++i)
    {
        GameObject& go = scene.Make(names[i], Vector3f(static_cast<float>(i) * 10, 0, 0));
        colliders.push_back(&scene.AddBox(go, 0.5f, 0.5f));
        scene.Add<Physics2DTracer>(go);
    }
    // The hash of a key, written out independently: two hand-computed values first.
    auto hash = [](uint32_t idA, uint32_t idB) {
        const uint32_t h1 = idA * 4097u + 0x7ED55D16u;
        const uint32_t h2 = idB ^ h1 ^ (h1 >> 19) ^ 0xC761C23Cu;
        const uint32_t t = h2 * 33u;
        return (t + 0xE9F8CC1Du) ^ ((t + 0x165667B1u) << 9);
    };
    EXPECT_EQ(hash(2, 4), 0x982C4A57u);
    EXPECT_EQ(hash(static_cast<uint32_t>(-10), static_cast<uint32_t>(-8)), 0x1C273B6Fu);
    EXPECT_EQ(CollisionPairKeyTraits::HashIDs(1000, 1002), 0xAC6FA227u);

    const int pairs[5][2] = {{0, 1}, {2, 3}, {4, 5}, {1, 4}, {3, 0}};
    std::vector<std::unique_ptr<HandContact>> contacts;
    // Bucket of each pair in a table of 32, probing 1, 2, 3 ... from the hash, in insertion order.
    bool taken[32] = {};
    std::vector<std::pair<int, int>> bucketOfPair;
    for (int p = 0; p < 5; ++p)
    {
        Collider2D* a = colliders[pairs[p][0]];
        Collider2D* b = colliders[pairs[p][1]];
        contacts.emplace_back(new HandContact(*a, *b));
        contacts.back()->Begin();
        int32_t idA = a->GetInstanceID(), idB = b->GetInstanceID();
        if (idB < idA)
            std::swap(idA, idB);
        uint32_t bucket = hash(static_cast<uint32_t>(idA), static_cast<uint32_t>(idB)) & 31u;
        for (uint32_t step = 1; taken[bucket]; ++step)
            bucket = (bucket + step) & 31u;
        taken[bucket] = true;
        bucketOfPair.push_back({static_cast<int>(bucket), p});
    }
    std::sort(bucketOfPair.begin(), bucketOfPair.end());
    Lines expected;
    for (const auto& entry : bucketOfPair)
    {
        const int a = pairs[entry.second][0], b = pairs[entry.second][1];
        expected.push_back(std::string(names[a]) + " OnCollisionEnter2D " + names[b]);
        expected.push_back(std::string(names[b]) + " OnCollisionEnter2D " + names[a]);
    }
    scene.Step();
    EXPECT_EQ(Physics2DTracer::log, expected);
    for (auto& contact : contacts)
        contact->End();
}

TEST(CollisionListener2D, ChangeStopsCallbacksAndDestructionInsideCallbacks)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    for (bool stops : {false, true})
    {
        settings->SetChangeStopsCallbacks(stops);
        Physics2DScene scene;
        GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
        GameObject& b = scene.Make("B", Vector3f(50, 0, 0));
        PolygonCollider2D& ca = scene.AddBox(a, 0.5f, 0.5f);
        PolygonCollider2D& cb = scene.AddBox(b, 0.5f, 0.5f);
        Physics2DTracer& ta = scene.Add<Physics2DTracer>(a);
        scene.Add<Physics2DTracer>(b);
        static PolygonCollider2D* s_Victim;
        s_Victim = &cb;
        ta.onMessage = [](Physics2DTracer& self, const char*) {
            s_Victim->SetEnabled(false);
            self.onMessage = nullptr;
        };
        HandContact contact(ca, cb);
        contact.Begin();
        scene.Step();
        if (stops)
            EXPECT_EQ(Physics2DTracer::log, (Lines{"A OnCollisionEnter2D B"}));
        else
            EXPECT_EQ(Physics2DTracer::log, (Lines{"A OnCollisionEnter2D B", "B OnCollisionEnter2D A"}));
    }
    settings->SetChangeStopsCallbacks(false);

    // Destroying immediately inside a callback is refused; a deferred destroy lets the remaining
    // receivers run and the object goes later.
    Physics2DScene scene;
    GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
    GameObject& b = scene.Make("B", Vector3f(50, 0, 0));
    PolygonCollider2D& ca = scene.AddBox(a, 0.5f, 0.5f);
    PolygonCollider2D& cb = scene.AddBox(b, 0.5f, 0.5f);
    Physics2DTracer& ta = scene.Add<Physics2DTracer>(a);
    scene.Add<Physics2DTracer>(b);
    static GameObject* s_Target;
    static bool s_Refused;
    s_Target = &b;
    s_Refused = false;
    ta.onMessage = [](Physics2DTracer& self, const char*) {
        s_Refused = !DestroyObjectChecked(s_Target, false);
        DestroyObjectDelayed(s_Target, 0);
        self.onMessage = nullptr;
    };
    HandContact* contact = new HandContact(ca, cb);
    contact->Begin();
    {
        LogRecorder log;
        scene.Step();
        EXPECT_TRUE(s_Refused);
        EXPECT_EQ(log.Count(kLogTypeError, "Destroying GameObjects immediately is not permitted"), 1u);
    }
    EXPECT_EQ(Physics2DTracer::log, (Lines{"A OnCollisionEnter2D B", "B OnCollisionEnter2D A"}));
    EXPECT_EQ(Object::IDToPointer(b.GetInstanceID()), &b);
    contact->End();
    delete contact;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->ClearAll();
}

TEST(CollisionListener2D, SeveralCoreContactsOfOnePairGiveOneEnterAndOneExit)
{
    Physics2DScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    scene.AddEdge(ground, {{-10, 0}, {10, 0}});
    GameObject& piece = scene.Make("Piece", Vector3f(0, 1, 0));
    // An upside-down U: three convex pieces, two of them standing on the ground.
    PolygonCollider2D& collider = scene.Add<PolygonCollider2D>(piece);
    Polygon2D::Path path;
    for (const Vector2f& p :
         {Vector2f(-1.5f, -0.5f), Vector2f(-0.5f, -0.5f), Vector2f(-0.5f, 0.5f), Vector2f(0.5f, 0.5f),
          Vector2f(0.5f, -0.5f), Vector2f(1.5f, -0.5f), Vector2f(1.5f, 1.5f), Vector2f(-1.5f, 1.5f)})
        path.push_back(p);
    collider.GetPolygon().SetPath(0, path);
    collider.Refresh();
    ASSERT_GE(collider.GetFixtures().size(), 2u);
    Rigidbody2D& body = scene.Add<Rigidbody2D>(piece);
    body.SetSleepMode(0);
    scene.Add<Physics2DTracer>(piece);
    scene.Step(40);
    ASSERT_EQ(CountLines("Piece OnCollisionEnter2D Ground"), 1u);
    const Collision2DRecord* record = nullptr;
    for (auto& bucket : GetPhysics2DWorldState()->listener.GetPairs())
        record = &bucket.value;
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->contactCount, 2);
    body.SetVelocity(Vector2f(0, 10));
    scene.Step(10);
    EXPECT_EQ(CountLines("Piece OnCollisionExit2D Ground"), 1u);
    EXPECT_EQ(CountLines("Piece OnCollisionEnter2D Ground"), 1u);
}
