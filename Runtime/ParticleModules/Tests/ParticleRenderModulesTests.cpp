// The render hooks of the colour, size and texture-sheet modules on hand-made particles: the range
// forms against the single-particle forms, the speed ranges and the frame values.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/Tests/GradientTestHelpers.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// One particle per speed along x, at the given ages (percent), seeds 1, 2, ...
struct SpeedParticles
{
    SpeedParticles(const std::vector<float>& speeds, float age)
    {
        const size_t n = speeds.size();
        particles.ResizeArrays(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = 0.0f;
                particles.velocity[k][i] = k == 0 ? speeds[i] : 0.0f;
                particles.animatedVelocity[k][i] = 0.0f;
            }
            particles.size[0][i] = 2.0f;
            particles.color[i] = ColorRGBA32(200, 100, 50, 255);
            particles.randomSeed[i] = uint32_t(i + 1);
            particles.lifePercent[i] = age;
            particles.lifetimeReciprocal[i] = 1.0f;
        }
        particles.PadToMultipleOf4();
    }
    ParticleRecord Record(size_t i) const
    {
        ParticleRecord r;
        particles.CopyToParticleRecords(i, 1, &r);
        return r;
    }
    ParticleSystemParticles particles;
};

// A gradient from black (time 0) to white (time 1), opaque.
void BlackToWhite(MinMaxGradient& gradient)
{
    gradient.minMaxState = kMinMaxGradientGradient;
    SetTwoKeyGradient(gradient.maxGradient, ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255));
}
} // namespace

TEST(ColorModule, DefaultsLeaveColoursAndTheTwoFormsAgree)
{
    SpeedParticles p({0, 1, 2, 3, 4}, 25.0f);
    ColorModule color;
    std::vector<ColorRGBA32> colors(p.particles.color.begin(), p.particles.color.end());
    colors.resize(8, colors.back());
    color.Evaluate(p.particles, colors.data());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.particles.color[i].r, colors[i].r);

    BlackToWhite(color.gradient);
    colors.assign(8, ColorRGBA32(200, 200, 200, 255));
    color.Evaluate(p.particles, colors.data());
    ColorRGBA32 single(200, 200, 200, 255);
    color.EvaluateSingle(p.Record(0), single);
    // A quarter of the way: 200 × 64 / 255, within a step between the forms.
    EXPECT_NEAR(50, colors[0].r, 2);
    EXPECT_NEAR(colors[0].r, single.r, 1);
}

TEST(ColorBySpeedModule, SpeedsMapThroughTheRange)
{
    struct Case
    {
        float x, y, speed, time;
    };
    const Case cases[] = {{0, 1, 0, 0}, {0, 1, 5, 1}, {2, 10, 6, 0.5f}, {2, 10, 1, 0}};
    for (const Case& c : cases)
    {
        SpeedParticles p({c.speed}, 50.0f);
        ColorBySpeedModule bySpeed;
        bySpeed.range = Vector2f(c.x, c.y);
        BlackToWhite(bySpeed.gradient);
        std::vector<ColorRGBA32> colors(4, ColorRGBA32(255, 255, 255, 255));
        bySpeed.Evaluate(p.particles, colors.data());
        ColorRGBA32 single(255, 255, 255, 255);
        bySpeed.EvaluateSingle(p.Record(0), single);
        EXPECT_NEAR(255.0f * c.time, colors[0].r, 2.0f) << c.speed;
        EXPECT_NEAR(colors[0].r, single.r, 1) << c.speed;
    }
}

TEST(SizeModule, FactorsOverAgeAndSpeedNeverNegative)
{
    struct Case
    {
        const char* name;
        float factorAt0, factorAt1; // a straight curve
        float age, speed;
        float expectedAgeSize, expectedSpeedSize;
    };
    // Size 2; over age t = age / 100; over speed with range (0, 10): t = speed / 10.
    const Case cases[] = {
        {"ramp", 0, 1, 50, 5, 1.0f, 1.0f},
        {"negative gives nothing", -1, -1, 50, 5, 0.0f, 0.0f},
        {"speed beyond the range holds the end", 0, 1, 100, 50, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SpeedParticles p({c.speed}, c.age);
        SizeModule size;
        const float slope = c.factorAt1 - c.factorAt0;
        const Keyframe keys[2] = {Keyframe(0.0f, c.factorAt0, slope, slope), Keyframe(1.0f, c.factorAt1, slope, slope)};
        size.curve.maxCurve.Assign(keys, keys + 2);
        size.curve.Rebuild();
        SizeBySpeedModule bySpeed;
        bySpeed.curve = size.curve;
        bySpeed.range = Vector2f(0.0f, 10.0f);
        std::vector<float> sizes(4, 2.0f);
        float* const axes[3] = {sizes.data(), sizes.data(), sizes.data()};
        size.Evaluate(p.particles, axes);
        EXPECT_NEAR(c.expectedAgeSize, sizes[0], 1e-4f) << c.name;
        Vector3f single(2, 2, 2);
        size.EvaluateSingle(p.Record(0), false, single);
        EXPECT_NEAR(c.expectedAgeSize, single.x, 1e-4f) << c.name;
        EXPECT_EQ(2.0f, single.y) << "one axis without 3D sizes";

        sizes.assign(4, 2.0f);
        bySpeed.Evaluate(p.particles, axes);
        EXPECT_NEAR(c.expectedSpeedSize, sizes[0], 1e-4f) << c.name;
    }
}

TEST(UVModule, FrameValuesOverTheSheetAndOneRow)
{
    SpeedParticles p({0, 0, 0, 0, 0}, 60.0f);
    UVModule uv;
    uv.tilesX = 4;
    uv.tilesY = 4;
    uv.frameOverTime.minMaxState = kMinMaxStateCurve;
    uv.frameOverTime.scalar = 1.0f;
    uv.frameOverTime.maxCurve.SetLinearRamp();
    uv.frameOverTime.Rebuild();
    std::vector<float> frames(8, -1.0f);
    uv.Evaluate(p.particles, frames.data());
    EXPECT_NEAR(0.6f, frames[0], 1e-4f) << "the whole sheet: the age itself";

    uv.cycles = 2.0f;
    uv.Evaluate(p.particles, frames.data());
    EXPECT_NEAR(0.2f, frames[0], 1e-4f) << "two cycles wrap";

    // One fixed row: row 2 of 4 spans 0.5 … 0.75.
    uv.cycles = 1.0f;
    uv.animationType = UVModule::kSingleRow;
    uv.randomRow = false;
    uv.rowIndex = 2;
    uv.Evaluate(p.particles, frames.data());
    EXPECT_NEAR(0.5f + 0.25f * 0.6f, frames[0], 1e-4f);

    // Random rows: every particle stays inside one whole row, the same at any age.
    uv.randomRow = true;
    uv.Evaluate(p.particles, frames.data());
    for (size_t i = 0; i < 5; ++i)
    {
        const float row = std::floor(frames[i] * 4.0f);
        EXPECT_NEAR(row * 0.25f + 0.25f * 0.6f, frames[i], 1e-4f) << i;
    }
}
