// The trail geometry job on hand-made particles and trail points: the strip each particle
// writes, its joins, texture coordinates, widths and colours; and on a playing system, that the
// vertices the trail module counts are the vertices the job writes.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometryJob.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// Particles with trails: particle i at heads[i] with the given recorded points (oldest first);
// a camera at the origin looking along +z (view z is minus world z).
struct TrailParticles
{
    TrailParticles(const std::vector<Vector3f>& heads, const std::vector<std::vector<Vector3f>>& points)
    {
        const size_t n = heads.size();
        particles.Reserve(32);
        particles.ResizeArrays(n);
        particles.AddTrails();
        for (size_t i = 0; i < n; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = (&heads[i].x)[k];
                particles.velocity[k][i] = particles.animatedVelocity[k][i] = 0.0f;
            }
            particles.size[0][i] = 1.0f;
            particles.rotation[2][i] = 0.0f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.randomSeed[i] = uint32_t(77 + i);
            particles.lifePercent[i] = 50.0f;
            particles.lifetimeReciprocal[i] = 1.0f;
            ParticleTrailData& t = particles.trailData;
            t.ResetParticle(i);
            for (const Vector3f& p : points[i])
            {
                t.trailNewest[i] = (t.trailNewest[i] + 1) % t.trailHistoryLength;
                t.trailHistory[i * t.trailHistoryLength + t.trailNewest[i]] = {p.x, p.y, p.z, 0.0f};
                ++t.trailPointCount[i];
            }
        }
        trails.enabled = true;
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.group.particles = &particles;
        job.group.trail = &trails;
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 2) = -1.0f;
        job.trailViewMatrix = view;
        Matrix4x4f::InvertAffine(view, job.cameraToWorld);
        job.simulationToWorld.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.sizeAffectsWidth = true;
        job.inheritParticleColor = true;
    }
    std::vector<LineVertex> Write(size_t capacity, size_t* written = nullptr)
    {
        std::vector<LineVertex> out(capacity);
        const size_t n = ParticleTrailGeometryJob::WriteTrails(job, out.data(), out.size());
        if (written != nullptr)
            *written = n;
        out.resize(n);
        return out;
    }
    ParticleSystemParticles particles;
    TrailModule trails;
    ParticleTrailGeometryJob job;
};

Vector3f At(const LineVertex& v)
{
    return Vector3f(v.x, v.y, v.z);
}

const std::vector<Vector3f> kLine = {Vector3f(0, 0, 10), Vector3f(1, 0, 10), Vector3f(2, 0, 10)};
} // namespace

TEST(ParticleTrailGeometryJob, StripsJoinedByRepeatedVertices)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector3f>> points;
        std::vector<size_t> ribbons; // vertices of each ribbon written
    };
    const Case cases[] = {
        {"no points: nothing", {{}, {}}, {}},
        {"three points: ten vertices", {{}, kLine}, {10}},
        {"one point: six vertices", {{Vector3f(0, 0, 10)}, {}}, {6}},
        {"both particles", {{Vector3f(0, 0, 10)}, kLine}, {6, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailParticles t({Vector3f(3, 0, 10), Vector3f(3, 0, 10)}, c.points);
        size_t expected = 0;
        for (size_t r : c.ribbons)
            expected += r;
        t.trails.UpdateVertexCount(t.particles);
        EXPECT_EQ(t.trails.trailVertexCount, expected) << "the count the preparation reserves";
        const std::vector<LineVertex> v = t.Write(64);
        ASSERT_EQ(v.size(), expected);
        // Each ribbon: its first vertex twice, then two a point, its last vertex twice; the next
        // starts right after.
        size_t start = 0;
        for (size_t r : c.ribbons)
        {
            EXPECT_EQ(std::memcmp(&v[start], &v[start + 1], sizeof(LineVertex)), 0) << "head repeated";
            EXPECT_EQ(std::memcmp(&v[start + r - 1], &v[start + r - 2], sizeof(LineVertex)), 0) << "tail repeated";
            EXPECT_NE(std::memcmp(&v[start + 1], &v[start + 2], sizeof(LineVertex)), 0);
            start += r;
        }
    }
}

TEST(ParticleTrailGeometryJob, TextureModesWidthsAndColours)
{
    struct Case
    {
        const char* name;
        int textureMode;
        float size;
        bool sizeAffectsWidth;
        float tailU;
        float width; // across the strip at every point
    };
    const Case cases[] = {
        {"stretch: u from 0 to 1", 0, 1.0f, true, 1.0f, 1.0f},
        {"tile: u from 0 to the trail's length", 1, 1.0f, true, 3.0f, 1.0f},
        {"the size widens the trail", 0, 2.0f, true, 1.0f, 2.0f},
        {"unless the size is left out", 0, 2.0f, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailParticles t({Vector3f(3, 0, 10)}, {kLine});
        t.trails.textureMode = c.textureMode;
        t.job.sizeAffectsWidth = c.sizeAffectsWidth;
        t.particles.size[0][0] = c.size;
        t.particles.color[0] = ColorRGBA32(255, 128, 0, 255);
        const std::vector<LineVertex> v = t.Write(64);
        ASSERT_EQ(v.size(), 10u);
        // Points: head (3), then 2, 1, 0; vertex pairs at 1 + 2j.
        for (int j = 0; j < 4; ++j)
        {
            const LineVertex& a = v[1 + 2 * j];
            const LineVertex& b = v[2 + 2 * j];
            EXPECT_NEAR(a.x, 3.0f - float(j), 1e-5f);
            EXPECT_NEAR(a.z, 10.0f, 1e-5f);
            EXPECT_NEAR(Magnitude(At(a) - At(b)), c.width, 1e-5f) << "point " << j;
            EXPECT_NEAR(a.u, c.tailU * float(j) / 3.0f, 1e-5f);
            EXPECT_EQ(a.u, b.u);
            EXPECT_EQ(a.v, 1.0f);
            EXPECT_EQ(b.v, 0.0f);
            // The particle's colour times the white trail gradients.
            EXPECT_EQ(a.color.r, 255);
            EXPECT_EQ(a.color.g, 128);
            EXPECT_EQ(a.color.b, 0);
        }
    }
}

TEST(ParticleTrailGeometryJob, WorldTrailsOfALocalSystemTakeTheHeadIntoTheWorld)
{
    TrailParticles t({Vector3f(3, 0, 0)}, {kLine});
    t.job.worldTrailsInLocalSystem = true;
    t.job.simulationToWorld.SetTranslate(Vector3f(0, 0, 10));
    std::vector<LineVertex> v = t.Write(64);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_NEAR(v[1].x, 3.0f, 1e-5f);
    EXPECT_NEAR(v[1].z, 10.0f, 1e-5f);
    // A dead particle kept for its trail repeats its newest point as the head.
    t.particles.lifePercent[0] = 100.00001f;
    v = t.Write(64);
    EXPECT_NEAR(v[1].x, 2.0f, 1e-5f);
}

TEST(ParticleTrailGeometryJob, StopsAtTheRoomItWasGiven)
{
    TrailParticles t({Vector3f(3, 0, 10), Vector3f(3, 0, 10)}, {{Vector3f(0, 0, 10)}, kLine});
    size_t written = 0;
    t.Write(15, &written);
    EXPECT_EQ(written, 6u) << "the second ribbon does not fit";
    t.Write(5, &written);
    EXPECT_EQ(written, 0u);
}

TEST(ParticleTrailGeometryJob, WritesTheVerticesThePlayingSystemCounted)
{
    ParticleSystem* system = CreateTestSystem("Trails", 41u);
    system->GetEmissionModule().rateOverTime.SetConstantScalar(40.0f);
    system->GetInitialModule().startSpeed.SetConstantScalar(5.0f);
    TrailModule& trails = system->GetTrailModule();
    trails.enabled = true;
    trails.minVertexDistance = 0.1f;
    trails.ratio = 0.7f;
    system->Play(false);
    for (int frame = 0; frame < 30; ++frame)
        system->UpdateNow(0, 1.0f / 30.0f);
    ASSERT_GT(trails.trailVertexCount, 0u);
    ParticleTrailGeometryJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.group.particles = &system->GetParticles();
    job.group.trail = &trails;
    job.trailViewMatrix.SetIdentity();
    job.cameraToWorld.SetIdentity();
    job.simulationToWorld.SetIdentity();
    job.emitterScale = Vector3f(1, 1, 1);
    std::vector<LineVertex> out(size_t(trails.trailVertexCount) + 8);
    EXPECT_EQ(ParticleTrailGeometryJob::WriteTrails(job, out.data(), out.size()), trails.trailVertexCount);
    DestroyTestSystem(system);
}
