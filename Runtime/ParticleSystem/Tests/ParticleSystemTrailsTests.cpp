// A playing system with trails: dead particles kept until their trails are gone, histories
// emptied while the trail module is off, new particles without points, and world-space trails
// behind a moving emitter.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// One burst-like second of emission at rate 20, lifetime 0.5 s, moving at 4 units a second.
ParticleSystem* MakeTrailSystem(const char* name)
{
    ParticleSystem* system = CreateTestSystem(name, 31u);
    system->GetShapeModule().enabled = false;
    system->GetInitialModule().startLifetime.SetConstantScalar(0.5f);
    system->GetInitialModule().startSpeed.SetConstantScalar(4.0f);
    system->GetEmissionModule().rateOverTime.SetConstantScalar(20.0f);
    TrailModule& trails = system->GetTrailModule();
    trails.enabled = true;
    trails.minVertexDistance = 0.05f;
    trails.lifetime.SetScalar(1.0f); // a point lives the particle's whole start lifetime
    return system;
}

uint64_t TotalPoints(ParticleSystem& system)
{
    const ParticleTrailData& t = system.GetParticles().trailData;
    uint64_t total = 0;
    for (size_t i = 0; i < system.GetParticleCount() && i < t.trailCapacity; ++i)
        total += t.trailPointCount[i];
    return total;
}
} // namespace

TEST(ParticleSystem, DeadParticlesStayFrozenUntilTheirTrailsExpire)
{
    struct Case
    {
        const char* name;
        bool dieWithParticles;
    };
    for (const Case& c : {Case{"trails die with their particles", true}, Case{"trails outlive them", false}})
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = MakeTrailSystem("Outliving");
        system->GetTrailModule().dieWithParticles = c.dieWithParticles;
        system->Play(false);
        for (int frame = 0; frame < 10; ++frame)
            system->UpdateNow(0, 0.05f);
        const size_t alive = system->GetParticleCount();
        ASSERT_GT(alive, 0u);
        system->GetEmissionModule().enabled = false;
        // Past every lifetime but not every trail point's.
        for (int frame = 0; frame < 8; ++frame)
            system->UpdateNow(0, 0.05f);
        ParticleSystemParticles& p = system->GetParticles();
        if (c.dieWithParticles)
        {
            EXPECT_LT(system->GetParticleCount(), alive);
        }
        else
        {
            ASSERT_GT(system->GetParticleCount(), 0u);
            bool anyDead = false;
            for (size_t i = 0; i < system->GetParticleCount(); ++i)
            {
                if (!(p.lifePercent[i] > 100.0f))
                    continue;
                anyDead = true;
                EXPECT_GT(p.trailData.trailPointCount[i], 0u) << "kept only for its trail";
                EXPECT_EQ(p.velocity[0][i] + p.velocity[1][i] + p.velocity[2][i], 0.0f) << "and frozen";
            }
            EXPECT_TRUE(anyDead);
            EXPECT_GT(system->GetTrailModule().trailVertexCount, 0u);
        }
        // Once the points expired every dead particle is gone.
        for (int frame = 0; frame < 20; ++frame)
            system->UpdateNow(0, 0.05f);
        EXPECT_EQ(system->GetParticleCount(), 0u);
        EXPECT_EQ(system->GetTrailModule().trailVertexCount, 0u);
        DestroyTestSystem(system);
    }
}

TEST(ParticleSystem, TrailsTurnedOffAreEmptiedAndNewParticlesStartWithout)
{
    ParticleSystem* system = MakeTrailSystem("Switched");
    system->Play(false);
    for (int frame = 0; frame < 6; ++frame)
        system->UpdateNow(0, 0.05f);
    ASSERT_GT(TotalPoints(*system), 0u);
    system->GetTrailModule().enabled = false;
    system->UpdateNow(0, 0.05f);
    EXPECT_EQ(TotalPoints(*system), 0u) << "the histories go while trails are off";
    // On again: nothing comes back; each particle records its first point anew.
    system->GetTrailModule().enabled = true;
    system->GetTrailModule().minVertexDistance = 1000.0f;
    system->GetEmissionModule().enabled = false;
    system->UpdateNow(0, 0.05f);
    const ParticleTrailData& t = system->GetParticles().trailData;
    for (size_t i = 0; i < system->GetParticleCount(); ++i)
        EXPECT_EQ(t.trailPointCount[i], 1u) << i;
    // Slots past the count still hold points of particles that were there: a new particle in
    // such a slot starts empty and records only its own first point.
    ParticleSystemParticles& p = system->GetParticles();
    ParticleTrailData& history = p.trailData;
    const size_t before = system->GetParticleCount();
    for (size_t j = before; j < history.trailCapacity; ++j)
    {
        history.trailOldest[j] = 0;
        history.trailNewest[j] = 2;
        history.trailPointCount[j] = 3;
        for (uint64_t k = 0; k < 3; ++k)
            history.trailHistory[j * history.trailHistoryLength + k] = {0, 0, 0, system->GetTrailModule().trailTime};
    }
    system->GetEmissionModule().enabled = true;
    system->UpdateNow(0, 0.05f);
    ASSERT_GT(system->GetParticleCount(), before);
    for (size_t i = before; i < system->GetParticleCount(); ++i)
        EXPECT_LE(history.trailPointCount[i], 1u) << i;
    DestroyTestSystem(system);
}

TEST(ParticleSystem, WorldSpaceTrailsStayBehindAMovingEmitter)
{
    ParticleSystem* system = MakeTrailSystem("Moving");
    system->GetInitialModule().startSpeed.SetConstantScalar(0.0f);
    system->GetTrailModule().worldSpace = true;
    system->GetTrailModule().minVertexDistance = 0.0f;
    Transform* transform = system->GetGameObject().QueryComponent<Transform>();
    system->Play(false);
    system->UpdateNow(0, 0.05f); // the first particle is born
    ASSERT_GT(system->GetParticleCount(), 0u);
    for (int frame = 0; frame <= 4; ++frame)
    {
        transform->SetPosition(Vector3f(float(frame), 0, 0));
        system->UpdateNow(0, 0.05f);
    }
    // Particle 0 sits still in the emitter's space and so moves with it in the world: its points
    // lie where it was, one unit apart, the newest at x = 4.
    const ParticleTrailData& t = system->GetParticles().trailData;
    ASSERT_EQ(t.trailPointCount[0], 5u);
    for (uint64_t k = 0; k < 5; ++k)
    {
        const ParticleTrailPoint& point = t.trailHistory[(t.trailOldest[0] + k) % t.trailHistoryLength];
        EXPECT_NEAR(point.x, float(k), 1e-4f);
    }
    DestroyTestSystem(system);
}
