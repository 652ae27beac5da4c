// The collision module's world type against recording physics interfaces: which particles are
// cast in each pass, the budget carried between passes, the look-ahead casts, the space round
// trip, the surface cache answering for the particles not cast, and the 2D path.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"

namespace
{
// One batch cast as the physics side saw it.
struct CastCall
{
    std::vector<int32_t> live; // the lanes' particle indices below the end
    std::vector<Vector3f> from, to;
    int32_t liveCount;
    uint32_t layerMask;
    bool includeDynamic;
    int32_t capacity;
    bool interior;
};

// Every live lane whose segment crosses y = floorY from above hits the floor, which faces up.
struct FloorHits
{
    float floorY = 0.0f;
    int32_t colliderID = 500;
    int32_t receiverID = 600;

    template<class Group>
    void Cast(const Group* groups, size_t count, int32_t live, std::vector<SegmentHit>& hits, CastCall& call,
              bool flat) const
    {
        call.liveCount = live;
        for (size_t g = 0; g < count; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                const int32_t index = groups[g].index[lane];
                if (index >= live)
                    continue;
                const Vector3f from(groups[g].startX[lane], groups[g].startY[lane], groups[g].startZ[lane]);
                Vector3f to(groups[g].endX[lane], groups[g].endY[lane], from.z);
                if constexpr (std::is_same_v<Group, SegmentPacket>)
                    to.z = groups[g].endZ[lane];
                call.live.push_back(index);
                call.from.push_back(from);
                call.to.push_back(to);
                if (!(from.y > floorY && to.y <= floorY))
                    continue;
                SegmentHit hit;
                hit.particleIndex = index;
                hit.start = from;
                hit.direction = NormalizeRobust(to - from);
                hit.normal = Vector3f(0, 1, 0);
                const float t = (from.y - floorY) / (from.y - to.y);
                hit.position = from + (to - from) * t + Vector3f(0, groups[g].radius[lane], 0);
                if (flat)
                {
                    hit.position.z = from.z;
                    hit.direction.z = 0.0f;
                }
                hit.colliderID = colliderID;
                hit.reporterID = receiverID;
                hits.push_back(hit);
            }
    }
};

struct RecordingRaycast : IRaycast
{
    FloorHits floor;
    std::vector<CastCall> calls;
    void SegmentCastAll(const SegmentPacket* packets, size_t count, int32_t live, std::vector<SegmentHit>& hits,
                        uint32_t layerMask, bool includeDynamic, int32_t capacity, int32_t, bool interior) override
    {
        CastCall call{};
        call.layerMask = layerMask;
        call.includeDynamic = includeDynamic;
        call.capacity = capacity;
        call.interior = interior;
        floor.Cast(packets, count, live, hits, call, false);
        calls.push_back(call);
    }
};

struct RecordingPhysics2D : IPhysics2D
{
    FloorHits floor;
    std::vector<CastCall> calls;
    void CastParticles(const ParticleBatch2D* groups, size_t count, int32_t live, int32_t layerMask,
                       std::vector<SegmentHit>& hits) override
    {
        CastCall call{};
        call.layerMask = static_cast<uint32_t>(layerMask);
        floor.Cast(groups, count, live, hits, call, true);
        calls.push_back(call);
    }
};

// Installs the recorders for one test and puts back what was there.
struct InstalledPhysics
{
    IRaycast* previousRaycast = GetRaycastInterface();
    IPhysics2D* previous2D = GetPhysics2DInterface();
    RecordingRaycast raycast;
    RecordingPhysics2D physics2D;
    InstalledPhysics()
    {
        SetRaycastInterface(&raycast);
        SetPhysics2DInterface(&physics2D);
    }
    ~InstalledPhysics()
    {
        SetRaycastInterface(previousRaycast);
        SetPhysics2DInterface(previous2D);
    }
};

// n particles of size 0.2 falling at 1 unit a second, well above the floor.
struct WorldFixture : MotionTestParticles
{
    CollisionModule module;
    InstalledPhysics physics;

    explicit WorldFixture(size_t n) : MotionTestParticles(n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            particles.size[0][i] = 0.2f;
            SetPosition(i, Vector3f(static_cast<float>(i), 10.0f, 0));
            SetVelocity(i, Vector3f(0, -1, 0));
        }
        module.enabled = true;
        module.type = kParticleCollisionWorld;
    }

    void Pass(int64_t budget, float dt = 0.1f)
    {
        state.collisionCastBudget = budget;
        const float steps[4] = {dt, dt, dt, dt};
        module.UpdatePostSimulation(settings, state, particles, 0, steps);
    }

    // The lowest and highest particle of the last 3D cast, or (-1, -1) when nothing was cast.
    std::pair<int32_t, int32_t> LastCastRange() const
    {
        if (physics.raycast.calls.empty() || physics.raycast.calls.back().live.empty())
            return {-1, -1};
        const std::vector<int32_t>& live = physics.raycast.calls.back().live;
        return {*std::min_element(live.begin(), live.end()), *std::max_element(live.begin(), live.end())};
    }
};

TEST(CollisionModule, HighQualityCastsEveryParticleAndLeavesTheCacheAlone)
{
    WorldFixture f(10);
    f.module.collidesWith.m_Bits = 0x0F;
    f.module.collidesWithDynamic = false;
    f.module.interiorCollisions = false;
    f.module.maxCollisionShapes = 17;
    for (int pass = 0; pass < 2; ++pass)
    {
        f.Pass(12);
        const CastCall& call = f.physics.raycast.calls.back();
        EXPECT_EQ(call.live.size(), 10u);
        EXPECT_EQ(call.liveCount, 10);
        EXPECT_EQ(call.layerMask, 0x0Fu);
        EXPECT_FALSE(call.includeDynamic);
        EXPECT_EQ(call.capacity, 17);
        EXPECT_FALSE(call.interior);
        // From where the particle was at the start of the step to where it is.
        EXPECT_NEAR(call.from[0].y, 10.1f, 1e-5f);
        EXPECT_EQ(call.to[0].y, 10.0f);
    }
    EXPECT_EQ(f.module.cache.GetEntryCount(), 0u);
    EXPECT_TRUE(f.physics.physics2D.calls.empty());
}

TEST(CollisionModule, CastRangeWalksThroughTheParticlesByTheBudget)
{
    // 250 particles, medium quality, an allowance of 100 every update.
    WorldFixture f(250);
    f.module.quality = 1;
    const std::pair<int32_t, int32_t> expected[] = {{0, 99}, {100, 199}, {200, 249}, {0, 99}, {100, 199}};
    for (const auto& range : expected)
    {
        f.Pass(100);
        EXPECT_EQ(f.LastCastRange(), range);
    }
    // The dynamic flag is off below high quality.
    EXPECT_FALSE(f.physics.raycast.calls.back().includeDynamic);
}

TEST(CollisionModule, BudgetLeftIsCarriedInWholeGroups)
{
    struct Case
    {
        const char* name;
        size_t particles;
        int64_t budget;
        int64_t expectedLeft;
        uint64_t expectedNextStart;
    };
    const Case cases[] = {
        {"twelve cast, none left", 40, 12, 0, 12},
        {"five cast of twelve", 5, 12, 8, 12},
        {"nothing to cast", 0, 12, 12, 0},
        {"no budget", 20, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        WorldFixture f(c.particles);
        f.module.quality = 1;
        f.Pass(c.budget);
        SCOPED_TRACE(c.name);
        if (c.particles == 0)
        {
            // An empty system runs no pass.
            EXPECT_EQ(f.state.collisionCastBudget, c.expectedLeft);
            continue;
        }
        EXPECT_EQ(f.state.collisionCastBudget, c.expectedLeft);
        EXPECT_EQ(f.state.collisionCastStart, c.expectedNextStart);
        const size_t cast = f.physics.raycast.calls.empty() ? 0 : f.physics.raycast.calls.back().live.size();
        EXPECT_EQ(cast, std::min<size_t>(c.particles, static_cast<size_t>(c.budget)));
    }
}

TEST(CollisionModule, NoShapesMeansNoCasts)
{
    WorldFixture f(8);
    f.module.maxCollisionShapes = 0;
    f.SetPosition(0, Vector3f(0, 0.05f, 0));
    f.Pass(8);
    EXPECT_TRUE(f.physics.raycast.calls.empty());
    EXPECT_NEAR(f.Velocity(0).y, -1.0f, 0.0f);
}

TEST(CollisionModule, HighQualityBouncesOffTheFloor)
{
    WorldFixture f(5);
    f.module.collisionMessages = true;
    // Particle 2 crosses the floor in this step: it was at 0.05, is at -0.05.
    f.SetPosition(2, Vector3f(2, -0.05f, 0));
    f.Pass(8);
    EXPECT_NEAR(f.Velocity(2).y, 1.0f, 1e-5f);
    EXPECT_GT(f.Position(2).y, 0.0f);
    ASSERT_EQ(f.particles.collisionEvents.size(), 1u);
    EXPECT_EQ(f.particles.collisionEvents[0].colliderInstanceID, 500);
    EXPECT_EQ(f.particles.collisionEvents[0].receiverInstanceID, 600);
    for (size_t i : {0u, 1u, 3u, 4u})
        EXPECT_EQ(f.Velocity(i).y, -1.0f) << i;
}

TEST(CollisionModule, CachedSurfacesCatchTheParticlesNotCast)
{
    // Medium quality, voxel 0.5: the casts look 2 units ahead. Particle 0 is cast in the first
    // pass and finds the floor 0.3 below; particle 1, in the same cell and falling the same way,
    // is never cast (the budget is 4 and the range starts at 0 again) yet hits the remembered
    // floor when it crosses it.
    WorldFixture f(8);
    f.module.quality = 1;
    f.SetPosition(0, Vector3f(0.1f, 0.3f, 0.1f));
    f.SetPosition(1, Vector3f(0.2f, 0.15f, 0.2f));
    for (size_t i = 2; i < 8; ++i)
        f.SetPosition(i, Vector3f(50.0f + static_cast<float>(i), 10, 0));
    f.Pass(4);
    ASSERT_EQ(f.physics.raycast.calls.size(), 1u);
    // The look-ahead: four voxels along the motion.
    EXPECT_NEAR(f.physics.raycast.calls[0].to[0].y, 0.4f - 2.0f, 1e-5f);
    EXPECT_EQ(f.module.cache.GetEntryCount(), 1u);
    // Nobody crossed anything yet: a remembered surface ahead is not a collision.
    EXPECT_EQ(f.Velocity(0).y, -1.0f);
    EXPECT_EQ(f.Velocity(1).y, -1.0f);

    // Next pass: the budget starts behind the first share (particles 4-7); particle 1 moves from
    // 0.15 to 0.05 with its sphere (radius 0.1) ... it crosses the plane y = 0.1.
    f.SetPosition(1, Vector3f(0.2f, 0.05f, 0.2f));
    f.Pass(4);
    EXPECT_EQ(f.LastCastRange(), std::make_pair(4, 7));
    EXPECT_NEAR(f.Velocity(1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(f.Position(1).y, 0.15f, 1e-5f);
    // A particle of another cell is not answered by that entry.
    EXPECT_EQ(f.Velocity(2).y, -1.0f);
}

TEST(CollisionModule, ResponseOfACachedSurfaceNeedsACrossingThisStep)
{
    struct Case
    {
        const char* name;
        float before, after; // heights over the step, with the surface plane at y = 0.1
        bool bounces;
    };
    const Case cases[] = {
        {"crosses", 0.15f, 0.05f, true},
        {"still above", 0.3f, 0.2f, false},
        {"already below", 0.05f, -0.05f, false},
    };
    for (const Case& c : cases)
    {
        WorldFixture f(1);
        f.module.quality = 2;
        f.module.cache.Store(Vector3f(0.2f, c.before, 0.2f), Vector3f(0, -1, 0), Vector3f(0, 1, 0),
                             Vector3f(0, 0.1f, 0), 11, 12, 0.5f);
        f.SetPosition(0, Vector3f(0.2f, c.after, 0.2f));
        f.Pass(0);
        EXPECT_TRUE(f.physics.raycast.calls.empty()) << c.name;
        EXPECT_EQ(f.Velocity(0).y > 0.0f, c.bounces) << c.name;
    }
}

TEST(CollisionModule, ParticlesAtRestAreNotCastWithTheCache)
{
    WorldFixture f(3);
    f.module.quality = 1;
    f.SetVelocity(1, Vector3f(0, 0, 0));
    f.Pass(4);
    ASSERT_EQ(f.physics.raycast.calls.size(), 1u);
    const std::vector<int32_t>& live = f.physics.raycast.calls[0].live;
    EXPECT_EQ(live, (std::vector<int32_t>{0, 2}));
    for (const Vector3f& to : f.physics.raycast.calls[0].to)
        EXPECT_TRUE(std::isfinite(to.x) && std::isfinite(to.y) && std::isfinite(to.z));
}

TEST(CollisionModule, LocalSpaceCastsInWorldAndAnswersInLocal)
{
    // The emitter turned 90 degrees about z: local -x is world -y. A particle falling along
    // local -x through world y = 0 bounces back along local +x.
    WorldFixture f(1);
    f.TurnEmitterAboutZ(90.0f);
    f.SetPosition(0, Vector3f(-0.05f, -3.0f, 0));
    f.SetVelocity(0, Vector3f(-1, 0, 0));
    f.Pass(4);
    ASSERT_EQ(f.physics.raycast.calls.size(), 1u);
    ExpectNearVector(f.physics.raycast.calls[0].from[0], Vector3f(3.0f, 0.05f, 0), 1e-5f);
    ExpectNearVector(f.Velocity(0), Vector3f(1, 0, 0), 1e-5f);
    EXPECT_GT(f.Position(0).x, 0.0f);
}

TEST(CollisionModule, TwoDimensionalWorldIgnoresTheThreeDimensionalSettings)
{
    WorldFixture f(6);
    f.module.collisionMode = kParticleCollisionMode2D;
    f.module.maxCollisionShapes = 0;
    f.module.collidesWithDynamic = false;
    f.module.interiorCollisions = false;
    f.module.collidesWith.m_Bits = 0x3;
    f.SetPosition(4, Vector3f(4, -0.05f, 7));
    f.Pass(8);
    EXPECT_TRUE(f.physics.raycast.calls.empty());
    ASSERT_EQ(f.physics.physics2D.calls.size(), 1u);
    EXPECT_EQ(f.physics.physics2D.calls[0].live.size(), 6u);
    EXPECT_EQ(f.physics.physics2D.calls[0].layerMask, 0x3u);
    EXPECT_NEAR(f.Velocity(4).y, 1.0f, 1e-5f);
    EXPECT_EQ(f.Position(4).z, 7.0f);
}

TEST(CollisionModule, WorldTypeWithoutAnInterfaceDetectsNothing)
{
    WorldFixture f(4);
    SetRaycastInterface(nullptr);
    f.SetPosition(0, Vector3f(0, -0.05f, 0));
    f.Pass(4);
    EXPECT_EQ(f.Velocity(0).y, -1.0f);
}
} // namespace
