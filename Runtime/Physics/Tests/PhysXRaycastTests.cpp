// The engine's ray-cast interface: segment packets swept against the scene and against a list of
// colliders, and the plain ray casts, over a block, a ball on a body and a trigger zone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace
{
struct Segment
{
    int32_t index;
    Vector3f start, end;
    float radius;
};

template<class Packet>
Packet Pack(const Segment (&segments)[4])
{
    Packet p;
    std::memset(&p, 0, sizeof(p));
    for (int i = 0; i < 4; ++i)
    {
        const Segment& s = segments[i];
        p.index[i] = s.index;
        p.startX[i] = s.start.x, p.startY[i] = s.start.y, p.startZ[i] = s.start.z;
        p.endX[i] = s.end.x, p.endY[i] = s.end.y, p.endZ[i] = s.end.z;
        p.radius[i] = s.radius;
    }
    return p;
}

// A 2 m block at the origin, a ball of radius 1 (on a body) at x 10, a trigger zone at z 10.
struct RaycastWorld
{
    RaycastWorld()
    {
        GameObject& blockObject = scene.Make("Block", Vector3f(0, 0, 0));
        block = &scene.Add<BoxCollider>(blockObject);
        block->SetSize(Vector3f(2, 2, 2));
        GameObject& ballObject = scene.Make("Ball", Vector3f(10, 0, 0));
        ball = &scene.Add<SphereCollider>(ballObject);
        ball->SetRadius(1);
        body = &scene.Add<Rigidbody>(ballObject);
        body->SetIsKinematic(true);
        GameObject& zoneObject = scene.Make("Zone", Vector3f(0, 0, 10));
        zone = &scene.Add<BoxCollider>(zoneObject);
        zone->SetSize(Vector3f(2, 2, 2));
        zone->SetIsTrigger(true);
    }
    PhysicsScene scene;
    BoxCollider* block;
    SphereCollider* ball;
    Rigidbody* body;
    BoxCollider* zone;
};

const Segment kSegments[4] = {
    {0, Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.1f},       // falls onto the block's top
    {1, Vector3f(10, 5, 0), Vector3f(10, 0, 0), 0.2f},     // falls onto the ball
    {2, Vector3f(0.5f, 0, 0), Vector3f(0.6f, 0, 0), 0.1f}, // starts inside the block
    {3, Vector3f(0, 5, 10), Vector3f(0, -5, 10), 0.1f},    // through the trigger zone
};
} // namespace

TEST(PhysXRaycast, IsPublishedWhilePhysicsRunsAndCastsRays)
{
    RaycastWorld world;
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_EQ(raycast, &GetPhysXRaycast());
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(Ray(Vector3f(0, 10, 0), Vector3f(0, -1, 0)), ~0u, 0, hit, 100));
    EXPECT_EQ(hit.collider, world.block);
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    EXPECT_EQ(raycast->GetHitGameObject(hit), world.block->GetGameObjectPtr());
    std::vector<RaycastHit> all(1); // appended to, not replaced
    raycast->RaycastAll(Ray(Vector3f(-20, 0, 0), Vector3f(1, 0, 0)), ~0u, 0, all, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, nullptr);
}

TEST(PhysXRaycast, SegmentCastAllMovesHitsOutAndSkipsTriggersAndStartsInside)
{
    RaycastWorld world;
    const SegmentPacket packet = Pack<SegmentPacket>(kSegments);
    struct Case
    {
        bool acceptInitialOverlaps;
        int32_t live;
        int32_t capacity;
        std::vector<int32_t> particles;
    };
    const Case cases[] = {
        {false, 4, 16, {0, 1}},
        {true, 4, 16, {0, 1, 2}},
        {true, 1, 16, {0}}, // particles from the live count on are dead
        {false, 4, 0, {}},  // no room for candidates: nothing at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.acceptInitialOverlaps << " " << c.live << " " << c.capacity);
        std::vector<SegmentHit> hits;
        // Triggers would be candidates here; their hits still never count.
        GetPhysXRaycast().SegmentCastAll(&packet, 1, c.live, hits, ~0u, true, c.capacity, kQueryTriggerCollide,
                                         c.acceptInitialOverlaps);
        std::vector<int32_t> particles;
        for (const SegmentHit& h : hits)
            particles.push_back(h.particleIndex);
        ASSERT_EQ(particles, c.particles);
        if (hits.empty())
            continue;
        // On the block's top: moved out along the normal by radius + 1e-6.
        EXPECT_NEAR(hits[0].normal.y, 1, 1e-4f);
        EXPECT_NEAR(hits[0].position.y, 1 + 0.1f + 1e-6f, 1e-4f);
        EXPECT_EQ(hits[0].colliderID, world.block->GetInstanceID());
        EXPECT_EQ(hits[0].reporterID, world.block->GetInstanceID());
        EXPECT_EQ(hits[0].direction, Vector3f(0, -1, 0));
        if (hits.size() < 2)
            continue;
        // On the ball: the body reports.
        EXPECT_NEAR(hits[1].position.y, 1 + 0.2f + 1e-6f, 1e-3f);
        EXPECT_EQ(hits[1].colliderID, world.ball->GetInstanceID());
        EXPECT_EQ(hits[1].reporterID, world.body->GetInstanceID());
        if (hits.size() < 3)
            continue;
        // Started inside: pushed out from the hit towards the start, a unit normal.
        EXPECT_NEAR(Magnitude(hits[2].normal), 1, 1e-4f);
        EXPECT_EQ(hits[2].colliderID, world.block->GetInstanceID());
    }

    // Static shapes only: the ball's body is dynamic and is left out.
    std::vector<SegmentHit> statics;
    GetPhysXRaycast().SegmentCastAll(&packet, 1, 4, statics, ~0u, false, 16, 0, false);
    ASSERT_EQ(statics.size(), 1u);
    EXPECT_EQ(statics[0].particleIndex, 0);
}

TEST(PhysXRaycast, SegmentCastAnyTestsTheListedCollidersOnly)
{
    RaycastWorld world;
    const Segment segments[4] = {
        {0, Vector3f(0, 0.5f, 0), Vector3f(0, 0.5f, 0), 0.1f},   // still, inside the block
        {1, Vector3f(0, 3, 0), Vector3f(0, 3, 0), 0.1f},         // still, in the open
        {2, Vector3f(10, 5, 0), Vector3f(10, -5, 0), 0.1f},      // through the ball (not listed)
        {3, Vector3f(0, 1.05f, 0), Vector3f(0, 1.05f, 0), 0.1f}, // still, touching the top face
    };
    SegmentPacketWithResults packet = Pack<SegmentPacketWithResults>(segments);
    for (int i = 0; i < 4; ++i)
        packet.result[i] = 7; // every word is written
    Collider* const listed[] = {world.block, world.zone};
    GetPhysXRaycast().SegmentCastAny(&packet, 1, listed, 2);
    EXPECT_EQ(std::vector<int32_t>(packet.result, packet.result + 4), (std::vector<int32_t>{1, 0, 0, 1}));

    // An inactive game object's collider is no candidate.
    world.block->GetGameObjectPtr()->SetActive(false);
    GetPhysXRaycast().SegmentCastAny(&packet, 1, listed, 2);
    EXPECT_EQ(std::vector<int32_t>(packet.result, packet.result + 4), (std::vector<int32_t>{0, 0, 0, 0}));
}
