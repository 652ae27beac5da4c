// The noise field's derivatives against central differences of its value in double precision,
// its lattice, period and octave sums, and the noise module's update over it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/ParticleNoise.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleModules/Tests/NoiseReference.h"

namespace
{
NoisePoint PointOf(float c0, float c1, float c2)
{
    return {MakeFloat4(c0), MakeFloat4(c1), MakeFloat4(c2)};
}

NoisePoint PointOf4(const float c[4][3])
{
    NoisePoint p;
    for (int k = 0; k < 4; ++k)
    {
        p.c0[k] = c[k][0];
        p.c1[k] = c[k][1];
        p.c2[k] = c[k][2];
    }
    return p;
}

NoiseDerivatives Sample(int dimensions, const NoisePoint& p, float f, int octaves = 1, float scale = 2.0f,
                        float multiplier = 0.5f)
{
    const float4 F = MakeFloat4(f), S = MakeFloat4(scale), M = MakeFloat4(multiplier);
    switch (dimensions)
    {
        case 1: return SampleNoiseOctaves<1>(p, F, octaves, S, M);
        case 2: return SampleNoiseOctaves<2>(p, F, octaves, S, M);
        default: return SampleNoiseOctaves<3>(p, F, octaves, S, M);
    }
}

TEST(ParticleNoise, DerivativesMatchCentralDifferencesOfTheValue)
{
    struct Case
    {
        const char* name;
        int dimensions;
        float frequency;
        int octaves;
        float scale;
        float multiplier;
    };
    const Case cases[] = {
        {"1D", 1, 0.5f, 1, 2.0f, 0.5f},
        {"2D", 2, 0.5f, 1, 2.0f, 0.5f},
        {"3D", 3, 0.5f, 1, 2.0f, 0.5f},
        {"3D at frequency 2.3", 3, 2.3f, 1, 2.0f, 0.5f},
        {"3D, two octaves", 3, 0.7f, 2, 2.0f, 0.5f},
        {"2D, four octaves", 2, 0.4f, 4, 3.0f, 0.8f},
        {"1D, three octaves", 1, 1.1f, 3, 1.5f, 0.25f},
    };
    // Points on both sides of 0, far out and between lattice lines.
    const float points[][3] = {{0.37f, 1.91f, -2.6f},   {-0.5f, -3.25f, 0.125f}, {17.3f, -40.2f, 5.55f},
                               {103.9f, 77.7f, 250.1f}, {-180.3f, 2.2f, -0.01f}, {3.6f, 3.6f, 3.6f},
                               {0.99f, -0.99f, 12.3f},  {-7.77f, 99.1f, -63.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t first = 0; first < sizeof(points) / sizeof(points[0]); first += 4)
        {
            const NoiseDerivatives d =
                Sample(c.dimensions, PointOf4(&points[first]), c.frequency, c.octaves, c.scale, c.multiplier);
            for (int k = 0; k < 4; ++k)
            {
                const float* at = points[first + k];
                double d0, d1;
                noise_reference::Derivatives(c.dimensions, at[0], at[1], at[2], c.frequency, c.octaves, c.scale,
                                             c.multiplier, d0, d1);
                EXPECT_NEAR(d.d0[k], d0, 1e-3) << first + k;
                EXPECT_NEAR(d.d1[k], d1, 1e-3) << first + k;
                if (c.dimensions == 1)
                {
                    EXPECT_EQ(d.d1[k], 0.0f);
                }
            }
        }
    }
}

TEST(ParticleNoise, LatticeNegativeCoordinatesAndPeriod)
{
    // On a lattice line the fade and its slope vanish: the 1D result is 2·f·g0 exactly.
    for (float at : {0.0f, 1.0f, 5.0f, -3.0f, 255.0f})
    {
        const NoiseDerivatives d = Sample(1, PointOf(at, 0, 0), 1.0f);
        const int lattice = static_cast<int>(std::floor(at)) & 255;
        const float g0 = (GetNoisePermutationTable()[lattice] & 1) ? -1.0f : 1.0f;
        EXPECT_EQ(d.d0[0], 2.0f * g0) << at;
    }
    // floor(−0.5) is −1, lattice 255; the field is continuous across 0.
    for (int dimensions = 1; dimensions <= 3; ++dimensions)
    {
        const NoiseDerivatives below = Sample(dimensions, PointOf(-1e-4f, 0.3f, 0.6f), 1.0f);
        const NoiseDerivatives above = Sample(dimensions, PointOf(1e-4f, 0.3f, 0.6f), 1.0f);
        EXPECT_NEAR(below.d0[0], above.d0[0], 5e-3f) << dimensions;
        EXPECT_NEAR(below.d1[0], above.d1[0], 5e-3f) << dimensions;
        // Period 256 along every coordinate at frequency 1.
        const NoiseDerivatives base = Sample(dimensions, PointOf(0.3f, -0.7f, 1.2f), 1.0f);
        for (int axis = 0; axis < dimensions; ++axis)
        {
            float shifted[3] = {0.3f, -0.7f, 1.2f};
            shifted[axis] += 256.0f;
            const NoiseDerivatives far = Sample(dimensions, PointOf(shifted[0], shifted[1], shifted[2]), 1.0f);
            EXPECT_NEAR(far.d0[0], base.d0[0], 1e-3f) << dimensions << " " << axis;
            EXPECT_NEAR(far.d1[0], base.d1[0], 1e-3f) << dimensions << " " << axis;
        }
    }
}

TEST(ParticleNoise, OctaveCounts)
{
    const NoisePoint p = PointOf(1.3f, -2.1f, 0.4f);
    for (int dimensions = 1; dimensions <= 3; ++dimensions)
    {
        SCOPED_TRACE(dimensions);
        const NoiseDerivatives one = Sample(dimensions, p, 0.5f, 1);
        for (int octaves : {0, -3})
        {
            const NoiseDerivatives d = Sample(dimensions, p, 0.5f, octaves);
            EXPECT_EQ(d.d0[0], one.d0[0]);
            EXPECT_EQ(d.d1[0], one.d1[0]);
        }
        // Two octaves at multiplier 0.5 and scale 2: (D(f) + 0.5·D(2f)) / 1.5.
        const NoiseDerivatives twice = Sample(dimensions, p, 1.0f, 1);
        const NoiseDerivatives two = Sample(dimensions, p, 0.5f, 2, 2.0f, 0.5f);
        EXPECT_NEAR(two.d0[0], (one.d0[0] + 0.5f * twice.d0[0]) / 1.5f, 1e-6f);
        EXPECT_NEAR(two.d1[0], (one.d1[0] + 0.5f * twice.d1[0]) / 1.5f, 1e-6f);
    }
}

// ---- The noise module ----------------------------------------------------------------------

TEST(NoiseModule, JobSplit)
{
    struct Case
    {
        int32_t n;
        int32_t jobs;
        int32_t chunk;
    };
    const Case cases[] = {{1, 1, 4}, {4, 1, 4}, {500, 1, 500}, {501, 2, 252}, {1001, 3, 336}, {1500, 3, 500}};
    for (const Case& c : cases)
    {
        int32_t chunk = -1;
        EXPECT_EQ(NoiseModule::ComputeJobSplit(c.n, chunk), c.jobs) << c.n;
        EXPECT_EQ(chunk, c.chunk) << c.n;
        // The last job takes what is left: 501 → 252 + 249, 1001 → 336 + 336 + 329.
        EXPECT_GT(c.n - (c.jobs - 1) * chunk, 0) << c.n;
        EXPECT_LE(chunk, NoiseModule::kParticlesPerJob);
    }
}

// The module's field from the double-precision reference: the curl of the three potentials
// sampled at the module's permuted, shifted points.
Vector3f ReferenceCurl(int dimensions, const Vector3f& position, const float offsets[3], float scroll, float f,
                       int octaves)
{
    auto potential = [&](int component, double x, double y, double z) {
        const double X = x + 100.0 * offsets[0], Y = y + 100.0 * offsets[1], Z = z + 100.0 * offsets[2];
        double c[3];
        if (component == 0)
            c[0] = Z, c[1] = Y, c[2] = X;
        else if (component == 1)
            c[0] = X + 100.0, c[1] = Z, c[2] = Y;
        else
            c[0] = Y, c[1] = X + 100.0, c[2] = Z;
        c[dimensions - 1] += scroll;
        double total = 0.0, amplitude = 1.0, weight = 0.0, frequency = f;
        for (int o = 0; o < octaves; ++o)
        {
            total += amplitude * noise_reference::Noise(dimensions, c[0], c[1], c[2], frequency);
            weight += amplitude;
            amplitude *= 0.5;
            frequency *= 2.0;
        }
        return total / weight;
    };
    const double h = 1e-5;
    auto partial = [&](int component, int axis) {
        double a[3] = {position.x, position.y, position.z}, b[3] = {position.x, position.y, position.z};
        a[axis] += h;
        b[axis] -= h;
        return (potential(component, a[0], a[1], a[2]) - potential(component, b[0], b[1], b[2])) / (2.0 * h);
    };
    return Vector3f(static_cast<float>(partial(2, 1) - partial(1, 2)),
                    static_cast<float>(partial(0, 2) - partial(2, 0)),
                    static_cast<float>(partial(1, 0) - partial(0, 1)));
}

void SampleOffsets(int32_t seed, float out[3])
{
    Xorshift128 random(static_cast<uint32_t>(seed));
    for (int k = 0; k < 3; ++k)
        out[k] = Random01(random.Get());
}

TEST(NoiseModule, UpdateAddsStrengthTimesCurl)
{
    struct Case
    {
        const char* name;
        int32_t quality;
        int32_t octaves;
        float scrollSpeed;
        float factor; // strength / frequency with damping
    };
    const Case cases[] = {
        {"defaults: 2 × curl", 2, 1, 0.0f, 2.0f},
        {"2D", 1, 1, 0.0f, 2.0f},
        {"1D", 0, 1, 0.0f, 2.0f},
        {"3D, two octaves, scrolling", 2, 2, 1.5f, 2.0f},
    };
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(9);
        fixture.settings.randomSeed = 4242;
        fixture.settings.lengthInSec = 5.0f;
        for (size_t i = 0; i < fixture.Count(); ++i)
            fixture.SetPosition(i, Vector3f(0.7f * i - 3.0f, 1.3f - 0.4f * i, 0.25f * i * i));
        NoiseModule noise;
        noise.quality = c.quality;
        noise.octaves = c.octaves;
        noise.scrollSpeed.SetScalar(c.scrollSpeed);
        // Three updates: the scroll has advanced by 0.3 × speed before the last one samples.
        for (int update = 0; update < 3; ++update)
        {
            for (int k = 0; k < 3; ++k)
                for (size_t i = 0; i < fixture.Count(); ++i)
                    fixture.particles.animatedVelocity[k][i] = 0.0f;
            noise.Update(fixture.settings, fixture.particles, 0, fixture.Count(), dt, 1.0f);
        }
        EXPECT_NEAR(noise.scrollOffset, 0.3f * c.scrollSpeed, 1e-6f);
        float offsets[3];
        SampleOffsets(4242, offsets);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            const Vector3f curl =
                ReferenceCurl(c.quality + 1, fixture.Position(i), offsets, noise.scrollOffset, 0.5f, c.octaves);
            ExpectNearVector(fixture.Animated(i), curl * c.factor, 2e-3f);
        }
        if (c.quality == 0)
        {
            // The 1D noise has no second derivative: each component is one first derivative.
            const NoiseDerivatives a = SampleNoiseOctaves<1>(PointOf(fixture.Position(0).z + 100 * offsets[2], 0, 0),
                                                             MakeFloat4(0.5f), 1, MakeFloat4(2), MakeFloat4(0.5f));
            EXPECT_NEAR(fixture.Animated(0).y, 2.0f * a.d0[0], 1e-5f);
        }
    }
}

TEST(NoiseModule, RangesSeedsRemapAndQuality)
{
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    auto run = [&](int32_t seed, size_t from, NoiseModule& noise) {
        MotionTestParticles fixture(12);
        fixture.settings.randomSeed = seed;
        for (size_t i = 0; i < fixture.Count(); ++i)
            fixture.SetPosition(i, Vector3f(0.3f * i, -0.2f * i, 0.1f));
        noise.Update(fixture.settings, fixture.particles, from, fixture.Count(), dt, 0.0f);
        std::vector<Vector3f> out;
        for (size_t i = 0; i < fixture.Count(); ++i)
            out.push_back(fixture.Animated(i));
        return out;
    };
    NoiseModule noise;
    const std::vector<Vector3f> first = run(7, 0, noise);
    const std::vector<Vector3f> again = run(7, 0, noise);
    const std::vector<Vector3f> other = run(8, 0, noise);
    for (size_t i = 0; i < first.size(); ++i)
    {
        ExpectNearVector(again[i], first[i], 0.0f);
        EXPECT_NE(other[i].x, first[i].x) << i;
    }
    // No scroll speed: the offset stays 0 and the field still.
    EXPECT_EQ(noise.scrollOffset, 0.0f);
    // A range from 4 leaves the particles before it.
    const std::vector<Vector3f> later = run(7, 4, noise);
    for (size_t i = 0; i < later.size(); ++i)
        ExpectNearVector(later[i], i < 4 ? Vector3f(0, 0, 0) : first[i], 0.0f);

    // A constant remap c: every component becomes c·2f times the strength (÷ f with damping).
    NoiseModule remapped;
    remapped.remapEnabled = true;
    remapped.remap.minMaxState = kMinMaxStateConstant;
    remapped.remap.SetScalar(0.25f);
    for (const Vector3f& v : run(7, 0, remapped))
        ExpectNearVector(v, Vector3f(0.5f, 0.5f, 0.5f), 1e-6f);
    // The default remap line reproduces the field while it stays within ±2f.
    NoiseModule line;
    line.remapEnabled = true;
    line.frequency = 0.25f;
    NoiseModule plain;
    plain.frequency = 0.25f;
    const std::vector<Vector3f> withLine = run(7, 0, line), withoutLine = run(7, 0, plain);
    for (size_t i = 0; i < withLine.size(); ++i)
        for (int k = 0; k < 3; ++k)
        {
            const float w = withoutLine[i][k] * 0.25f; // the curl itself (strength 1 ÷ f)
            const float held = std::fabs(w) <= 0.5f ? w : (w > 0 ? 0.5f : -0.5f);
            EXPECT_NEAR(withLine[i][k], held * 4.0f, 1e-4f) << i << " " << k;
        }

    // Separate axes: each axis its own strength; without them only "strength" counts.
    NoiseModule separate;
    separate.separateAxes = true;
    separate.strengthY.SetScalar(0.0f);
    separate.strengthZ.SetScalar(-2.0f);
    NoiseModule shared;
    shared.strengthY.SetScalar(0.0f);
    shared.strengthZ.SetScalar(-2.0f);
    const std::vector<Vector3f> perAxis = run(7, 0, separate), oneStrength = run(7, 0, shared);
    for (size_t i = 0; i < first.size(); ++i)
    {
        ExpectNearVector(oneStrength[i], first[i], 0.0f);
        ExpectNearVector(perAxis[i], Vector3f(first[i].x, 0.0f, -2.0f * first[i].z), 1e-5f);
    }
}
} // namespace
