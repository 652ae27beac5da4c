// The collision module's planes and its response: the detection against half-spaces, the
// reflection with bounce and dampen, lifetime loss and kill speeds, and the collision events.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"

namespace
{
// Particles of size 0.2 (radius 0.1 at radius scale 1) and the y = 0 floor, facing up.
struct PlaneFixture : MotionTestParticles
{
    CollisionModule module;

    explicit PlaneFixture(size_t n) : MotionTestParticles(n)
    {
        for (size_t i = 0; i < n; ++i)
            particles.size[0][i] = 0.2f;
        module.enabled = true;
        state.collisionPlanes = state.collisionPlaneStorage;
        AddPlane(Vector3f(0, 1, 0), 0.0f, 77);
    }

    void AddPlane(const Vector3f& normal, float distance, int32_t id)
    {
        state.collisionPlaneStorage[state.collisionPlaneCount++] = CollisionPlane{normal, distance, id};
    }

    CollisionParameters Parameters() const
    {
        CollisionParameters parameters = {};
        parameters.bounce = &module.bounce;
        parameters.energyLoss = &module.energyLossOnCollision;
        parameters.dampen = &module.dampen;
        parameters.minKillSpeedSquared = module.minKillSpeed * module.minKillSpeed;
        parameters.maxKillSpeedSquared = module.maxKillSpeed * module.maxKillSpeed;
        parameters.radiusFactor = module.radiusScale * 0.5f;
        return parameters;
    }

    std::vector<ParticleCollisionHit> FindHits()
    {
        std::vector<ParticleCollisionHit> hits;
        CollisionModule::FindPlaneCollisions(hits, state, particles, Parameters(), 0);
        return hits;
    }

    void Step(float dt = 0.02f)
    {
        const float steps[4] = {dt, dt, dt, dt};
        module.UpdatePostSimulation(settings, state, particles, 0, steps);
    }
};

TEST(CollisionModule, PlaneResponseTable)
{
    struct Case
    {
        const char* name;
        float bounce, dampen, loss, age, minKill, maxKill;
        Vector3f position, velocity, animated;
        Vector3f expectedPosition, expectedVelocity;
        float expectedAge;
    };
    const float killed = ParticleSystemParticles::kMaxLifePercent;
    const Case cases[] = {
        // Head-on at speed 5: out at speed 5, the position mirrored about the contact centre.
        {"head-on", 1, 0, 0, 50, 0, 10000, {0, -0.4f, 0}, {0, -5, 0}, {0, 0, 0}, {0, 0.6f, 0}, {0, 5, 0}, 50},
        {"bounce 0 slides", 0, 0, 0, 50, 0, 10000, {0, -0.4f, 0}, {3, -4, 0}, {0, 0, 0}, {0, 0.1f, 0}, {3, 0, 0}, 50},
        {"bounce 2 doubles", 2, 0, 0, 50, 0, 10000, {0, -0.4f, 0}, {3, -4, 0}, {0, 0, 0}, {0, 1.1f, 0}, {3, 8, 0}, 50},
        // Dampen 1 stops the particle at the contact; its velocity cancels the animated part.
        {"dampen 1", 1, 1, 0, 50, 0, 10000, {0, -0.4f, 0}, {2, -4, 0}, {1, 0, 0}, {-0.375f, 0.1f, 0}, {-1, 0, 0}, 50},
        {"loss 0.5 at 40", 1, 0, 0.5f, 40, 0, 10000, {0, -0.4f, 0}, {0, -5, 0}, {0, 0, 0}, {0, 0.6f, 0}, {0, 5, 0}, 90},
        {"loss 0.5 at 60",
         1,
         0,
         0.5f,
         60,
         0,
         10000,
         {0, -0.4f, 0},
         {0, -5, 0},
         {0, 0, 0},
         {0, 0.6f, 0},
         {0, 5, 0},
         killed},
        // Exactly 100 is not above 100: the particle lives.
        {"loss 1 at 0", 1, 0, 1, 0, 0, 10000, {0, -0.4f, 0}, {0, -5, 0}, {0, 0, 0}, {0, 0.6f, 0}, {0, 5, 0}, 100},
        // Too slow: killed, and still reflected.
        {"below min kill",
         1,
         0,
         0,
         50,
         1,
         10000,
         {0, -0.04f, 0},
         {0, -0.5f, 0},
         {0, 0, 0},
         {0, 0.24f, 0},
         {0, 0.5f, 0},
         killed},
        {"below max kill",
         1,
         0,
         0,
         50,
         0,
         10000,
         {0, -0.4f, 0},
         {0, -9999, 0},
         {0, 0, 0},
         {0, 0.6f, 0},
         {0, 9999, 0},
         50},
        {"above max kill",
         1,
         0,
         0,
         50,
         0,
         10000,
         {0, -0.4f, 0},
         {0, -10001, 0},
         {0, 0, 0},
         {0, 0.6f, 0},
         {0, 10001, 0},
         killed},
    };
    for (const Case& c : cases)
    {
        PlaneFixture f(1);
        f.module.bounce.SetScalar(c.bounce);
        f.module.dampen.SetScalar(c.dampen);
        f.module.energyLossOnCollision.SetScalar(c.loss);
        f.module.minKillSpeed = c.minKill;
        f.module.maxKillSpeed = c.maxKill;
        f.particles.lifePercent[0] = c.age;
        f.SetPosition(0, c.position);
        f.SetVelocity(0, c.velocity);
        for (int k = 0; k < 3; ++k)
            f.particles.animatedVelocity[k][0] = c.animated[k];
        f.Step();
        const float tolerance = 1e-4f * std::max(1.0f, Magnitude(c.velocity));
        SCOPED_TRACE(c.name);
        ExpectNearVector(f.Position(0), c.expectedPosition, tolerance);
        ExpectNearVector(f.Velocity(0), c.expectedVelocity, tolerance);
        ExpectNearVector(f.Animated(0), c.animated, 0.0f);
        EXPECT_FLOAT_EQ(f.particles.lifePercent[0], c.expectedAge);
    }
}

TEST(CollisionModule, PlaneDetectionTable)
{
    struct Case
    {
        const char* name;
        Vector3f position, velocity;
        int32_t expectedCollider; // 0: no hit
    };
    // The floor y = 0 (77) and the wall x = 0 facing +x (78).
    const Case cases[] = {
        {"parallel while touching", {1, 0.05f, 0}, {1, 0, 0}, 0},
        {"above, out of reach", {1, 0.2f, 0}, {0, -1, 0}, 0},
        {"touching from above", {1, 0.05f, 0}, {0, -1, 0}, 77},
        // A plane is a half-space: far behind it, moving away, the particle still collides.
        {"far behind, moving away", {1, -100, 0}, {0, 1, 0}, 77},
        {"behind both: the lower slot", {-1, -1, 0}, {-1, -1, 0}, 77},
        {"behind the wall only", {-1, 5, 0}, {-1, 0, 0}, 78},
        {"behind the floor, moving along the wall", {1, -1, 0}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases)
    {
        PlaneFixture f(1);
        f.AddPlane(Vector3f(1, 0, 0), 0.0f, 78);
        f.SetPosition(0, c.position);
        f.SetVelocity(0, c.velocity);
        const std::vector<ParticleCollisionHit> hits = f.FindHits();
        SCOPED_TRACE(c.name);
        if (c.expectedCollider == 0)
        {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].colliderID, c.expectedCollider);
        EXPECT_EQ(hits[0].reporterID, c.expectedCollider);
        EXPECT_EQ(hits[0].particleIndex, 0);
    }
}

TEST(CollisionModule, PlaneEventsCarryThePlaneAndFollowTheSwitch)
{
    PlaneFixture f(3);
    f.module.collisionMessages = true;
    f.SetPosition(0, Vector3f(0, -0.4f, 0));
    f.SetVelocity(0, Vector3f(0, -5, 0));
    f.SetPosition(1, Vector3f(2, 3, 0)); // free
    f.SetPosition(2, Vector3f(1, -0.4f, 0));
    f.SetVelocity(2, Vector3f(0, -2, 0));
    f.Step();
    ASSERT_EQ(f.particles.collisionEvents.size(), 2u);
    for (const ParticleCollisionEvent& event : f.particles.collisionEvents)
    {
        EXPECT_EQ(event.colliderInstanceID, 77);
        EXPECT_EQ(event.receiverInstanceID, 77);
        ExpectNearVector(event.normal, Vector3f(0, 1, 0), 0.0f);
        EXPECT_NEAR(event.intersection.y, 0.1f, 1e-5f);
    }
    // The event keeps the velocity before the bounce.
    const bool firstIsZero = f.particles.collisionEvents[0].intersection.x == 0.0f;
    ExpectNearVector(f.particles.collisionEvents[firstIsZero ? 0 : 1].velocity, Vector3f(0, -5, 0), 0.0f);

    f.module.collisionMessages = false;
    f.SetPosition(0, Vector3f(0, -0.4f, 0));
    f.SetVelocity(0, Vector3f(0, -5, 0));
    f.Step();
    EXPECT_TRUE(f.particles.collisionEvents.empty());
    EXPECT_FALSE(f.particles.usesCollisionEvents);
}

TEST(CollisionModule, EventsAreSortedByReceiver)
{
    // Walls facing +x at x = -30, -20, -10, 0 in slot order (the deepest first), named 40, 10,
    // 30, 20: a particle at x = -10 m - 5 lies behind the walls at and below -10 m ... and the
    // first of them in slot order is the wall at -10 m.
    PlaneFixture f(8);
    f.module.collisionMessages = true;
    f.state.collisionPlaneCount = 0;
    const int32_t ids[4] = {40, 10, 30, 20};
    for (int k = 0; k < 4; ++k)
        f.AddPlane(Vector3f(1, 0, 0), 10.0f * static_cast<float>(3 - k), ids[k]);
    for (size_t i = 0; i < 8; ++i)
    {
        f.SetPosition(i, Vector3f(-10.0f * static_cast<float>(i % 4) - 5.0f, 0, 0));
        f.SetVelocity(i, Vector3f(-1, 0, 0));
    }
    f.Step();
    ASSERT_EQ(f.particles.collisionEvents.size(), 8u);
    const int32_t expected[8] = {10, 10, 20, 20, 30, 30, 40, 40};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(f.particles.collisionEvents[i].receiverInstanceID, expected[i]) << i;
}

TEST(CollisionModule, RotatedLocalEmitterCollidesWithAWorldPlane)
{
    // The world floor y = 0, with the emitter turned 90 degrees about z: in the emitter's space
    // the floor is x = 0 facing +x.
    PlaneFixture f(1);
    f.TurnEmitterAboutZ(90.0f);
    f.module.collisionMessages = true;
    f.module.Update(f.settings, f.state);
    ExpectNearVector(f.state.collisionPlanes[0].normal, Vector3f(1, 0, 0), 1e-6f);
    EXPECT_NEAR(f.state.collisionPlanes[0].distance, 0.0f, 1e-6f);

    f.SetPosition(0, Vector3f(-0.4f, 0, 0));
    f.SetVelocity(0, Vector3f(-5, 0, 0));
    f.Step();
    ExpectNearVector(f.Position(0), Vector3f(0.6f, 0, 0), 1e-5f);
    ExpectNearVector(f.Velocity(0), Vector3f(5, 0, 0), 1e-5f);
    ASSERT_EQ(f.particles.collisionEvents.size(), 1u);
    const ParticleCollisionEvent& event = f.particles.collisionEvents[0];
    ExpectNearVector(event.intersection, Vector3f(0, 0.1f, 0), 1e-5f);
    ExpectNearVector(event.normal, Vector3f(0, 1, 0), 1e-5f);
    ExpectNearVector(event.velocity, Vector3f(0, -5, 0), 1e-4f);

    // In world space the planes stay as they are.
    PlaneFixture world(1);
    world.settings.moveWithTransform = kSimulationSpaceWorld;
    world.TurnEmitterAboutZ(90.0f);
    world.module.Update(world.settings, world.state);
    ExpectNearVector(world.state.collisionPlanes[0].normal, Vector3f(0, 1, 0), 0.0f);
}

TEST(CollisionModule, ResponseValuesDrawThreeStepsPerGroupOfFourHits)
{
    // Random between two constants: each hit's bounce comes from its lane of one generator step,
    // the same seed giving the same values; five hits take two groups (six steps).
    PlaneFixture f(5);
    f.module.bounce.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    f.module.bounce.SetScalar(1.0f);
    f.module.InitSeed(1234);
    for (size_t i = 0; i < 5; ++i)
    {
        f.SetPosition(i, Vector3f(static_cast<float>(i), -0.4f, 0));
        f.SetVelocity(i, Vector3f(0, -5, 0));
    }
    f.Step();
    Xorshift128x4 expected;
    SeedRandom4(expected, 1234);
    const float4 u = Random01(expected.Get4());
    for (int lane = 0; lane < 4; ++lane)
    {
        const float bounce = f.module.bounce.Evaluate(0.0f, u[lane]);
        EXPECT_NEAR(f.Velocity(lane).y, 5.0f * bounce, 1e-4f) << lane;
    }
    expected.Get4();
    expected.Get4();
    const float4 second = Random01(expected.Get4());
    EXPECT_NEAR(f.Velocity(4).y, 5.0f * f.module.bounce.Evaluate(0.0f, second[0]), 1e-4f);
    // The module's generator has taken the six steps, the lanes without a hit included.
    expected.Get4();
    expected.Get4();
    const uint4 next = f.module.random.Get4();
    const uint4 seventh = expected.Get4();
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(next[lane], seventh[lane]);
}
} // namespace
