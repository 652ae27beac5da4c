#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

::testing::AssertionResult SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ", " << int(a.a)
                                         << ") vs (" << int(b.r) << ", " << int(b.g) << ", " << int(b.b) << ", "
                                         << int(b.a) << ")";
}

// Red at 0, green at 0.5, blue at 1; alpha 1 → 0.
Gradient ThreeKeys(int mode)
{
    Gradient g;
    GradientColorKey colors[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.SetColorKeys(colors, 3);
    g.SetAlphaKeys(alphas, 2);
    g.SetMode(mode);
    return g;
}

// A group of particles with ages, seeds and white render colours, padded to whole groups.
struct Particles
{
    std::vector<float> age;
    std::vector<uint32_t> seed;
    std::vector<float> zero;
    std::vector<ColorRGBA32> colors;
    ParticleColorInputs inputs;

    explicit Particles(std::vector<float> ages, float padAge = 0.0f, uint32_t padSeed = 0)
    {
        size_t count = ages.size();
        size_t padded = (count + 3) & ~size_t(3);
        age = ages;
        age.resize(padded, padAge);
        for (size_t i = 0; i < padded; ++i)
            seed.push_back(i < count ? static_cast<uint32_t>(1000 + 7919 * i) : padSeed);
        zero.assign(padded, 0.0f);
        colors.assign(padded, kWhite);
        inputs.count = count;
        inputs.agePercent = age.data();
        inputs.randomSeed = seed.data();
        for (int a = 0; a < 3; ++a)
            inputs.velocity[a] = inputs.animatedVelocity[a] = zero.data();
    }

    void Apply(const MinMaxGradient& gradient, uint32_t offset = 0x35u)
    {
        GradientSampleTable tables[2];
        gradient.BuildSampleTables(tables);
        ApplyMinMaxGradient(gradient, tables, inputs, AgeGradientTime(), offset, colors.data());
    }
};

TEST(MinMaxGradient, DefaultsToOpaqueWhite)
{
    MinMaxGradient gradient;
    EXPECT_EQ(gradient.minMaxState, kMinMaxGradientColor);
    EXPECT_TRUE(SameColor(gradient.minColor, kWhite));
    EXPECT_TRUE(SameColor(gradient.maxColor, kWhite));
    EXPECT_TRUE(SameColor(gradient.EvaluateColor(0.3f, 0.6f), kWhite));
    EXPECT_TRUE(gradient.maxGradient == Gradient());

    // Mode 1 of the default gradients leaves every colour as it was.
    gradient.minMaxState = kMinMaxGradientGradient;
    Particles particles({0.0f, 30.0f, 70.0f, 100.0f, 55.0f});
    particles.colors[1] = ColorRGBA32(12, 34, 56, 78);
    particles.Apply(gradient);
    EXPECT_TRUE(SameColor(particles.colors[0], kWhite));
    EXPECT_TRUE(SameColor(particles.colors[1], ColorRGBA32(12, 34, 56, 78)));
}

TEST(MinMaxGradient, LerpColor32RoundsAndReachesItsEnds)
{
    struct Case
    {
        int a, b, factor, expected;
    };
    const Case cases[] = {
        {0, 255, 0, 0},   {0, 255, 255, 254}, {10, 100, 255, 100}, {100, 228, 255, 228}, {100, 229, 255, 228},
        {200, 0, 255, 1}, {200, 72, 255, 73}, {0, 255, 128, 128},  {255, 0, 128, 128},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 a(c.a, c.a, c.a, c.a), b(c.b, c.b, c.b, c.b);
        ColorRGBA32 out = LerpColor32(a, b, c.factor);
        EXPECT_EQ(out.g, c.expected) << c.a << " → " << c.b << " by " << c.factor;
    }
    EXPECT_EQ(ColorFactor(1.0f), 255);
    EXPECT_EQ(ColorFactor(0.999f), 254);
    EXPECT_EQ(ColorFactor(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(ColorFactor(7.0f), 255);
}

TEST(MinMaxGradient, EvaluateColorByMode)
{
    MinMaxGradient g;
    g.minColor = ColorRGBA32(0, 0, 0, 0);
    g.maxColor = ColorRGBA32(255, 0, 0, 255);
    g.maxGradient = ThreeKeys(Gradient::kModeBlend);
    Gradient black;
    GradientColorKey blackKeys[2] = {{ColorRGBAf(0, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 0), 1.0f}};
    black.SetColorKeys(blackKeys, 2);
    g.minGradient = black;
    struct Case
    {
        int16_t state;
        float time, random;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 atHalf = ThreeKeys(0).Evaluate(0.5f);
    const Case cases[] = {
        {0, 0.5f, 0.5f, ColorRGBA32(255, 0, 0, 255)},
        {1, 0.5f, 0.9f, atHalf},
        {2, 0.5f, 0.0f, ColorRGBA32(0, 0, 0, 0)},
        {2, 0.5f, 1.0f, ColorRGBA32(254, 0, 0, 254)},
        {3, 0.5f, 1.0f, LerpColor32(black.Evaluate(0.5f), atHalf, 255)},
        {3, 0.5f, 0.0f, black.Evaluate(0.5f)},
        {4, 0.9f, 0.5f, atHalf}, // the random factor is the time
        {4, 0.1f, 0.5f, atHalf},
        {7, 0.0f, 0.5f, atHalf},
        {-1, 0.0f, 0.5f, atHalf}, // 65535 as unsigned
    };
    for (const Case& c : cases)
    {
        g.minMaxState = c.state;
        EXPECT_TRUE(SameColor(g.EvaluateColor(c.time, c.random), c.expected)) << "state " << c.state;
    }
}

TEST(MinMaxGradient, RangeFormsMatchTheSingleValueForm)
{
    // Modes 0, 2 and 4 evaluate the same way in both forms; modes 1 and 3 at interior key times.
    const std::vector<float> ages = {0.0f, 50.0f, 100.0f, 25.0f, 75.0f, 50.0f, 0.0f};
    for (int16_t state : {0, 2, 4, 9})
    {
        for (int maxMode : {Gradient::kModeBlend, Gradient::kModeFixed})
        {
            MinMaxGradient g;
            g.minMaxState = state;
            g.minColor = ColorRGBA32(10, 20, 30, 40);
            g.maxColor = ColorRGBA32(200, 150, 100, 250);
            g.maxGradient = ThreeKeys(maxMode);
            Particles particles(ages);
            particles.colors[3] = ColorRGBA32(128, 128, 128, 128);
            std::vector<ColorRGBA32> before = particles.colors;
            particles.Apply(g, 0x99u);
            for (size_t i = 0; i < ages.size(); ++i)
            {
                float u = RandomFromParticleSeed(particles.seed[i], 0x99u);
                ColorRGBA32 expected = MultiplyColor32(before[i], g.EvaluateColor(ages[i] * 0.01f, u));
                EXPECT_TRUE(SameColor(particles.colors[i], expected)) << "state " << state << " particle " << i;
            }
        }
    }
}

TEST(MinMaxGradient, ModeZeroMultipliesEightBitColours)
{
    MinMaxGradient g;
    g.maxColor = ColorRGBA32(255, 0, 0, 255);
    Particles particles({10.0f, 90.0f});
    particles.colors[1] = ColorRGBA32(128, 128, 128, 128);
    particles.Apply(g);
    EXPECT_TRUE(SameColor(particles.colors[0], ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(SameColor(particles.colors[1], ColorRGBA32(128, 0, 0, 128)));
}

// The age whose gradient time (age × 0.01) is exactly t.
float AgeAtTime(float t)
{
    float age = t * 100.0f;
    for (int step = 0; step < 64 && age * 0.01f != t; ++step)
        age = std::nextafter(age, age * 0.01f < t ? 1000.0f : -1000.0f);
    EXPECT_EQ(age * 0.01f, t);
    return age;
}

TEST(MinMaxGradient, BlendTablesGiveInteriorKeysExactly)
{
    for (int16_t state : {kMinMaxGradientGradient, kMinMaxGradientTwoGradients})
    {
        MinMaxGradient g;
        g.minMaxState = state;
        g.maxGradient = ThreeKeys(Gradient::kModeBlend);
        g.minGradient = ThreeKeys(Gradient::kModeBlend); // both ends alike: the blend changes nothing
        GradientSampleTable tables[2];
        g.BuildSampleTables(tables);
        ASSERT_LT(tables[0].times[1], 1.0f);
        const float interior = tables[0].times[1];
        Particles particles({0.0f, AgeAtTime(interior), 100.0f, AgeAtTime(interior), 20.0f, 80.0f});
        particles.Apply(g);
        EXPECT_TRUE(SameColor(particles.colors[0], tables[0].colors[0])) << state;
        EXPECT_TRUE(SameColor(particles.colors[1], tables[0].colors[1])) << state;
        EXPECT_TRUE(SameColor(particles.colors[3], tables[0].colors[1])) << state;
        // Elsewhere the range form may differ from the single form by a colour step.
        for (size_t i : {2u, 4u, 5u})
        {
            ColorRGBA32 single = g.maxGradient.Evaluate(particles.age[i] * 0.01f);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(particles.colors[i][c], single[c], 2) << state << " particle " << i << " channel " << c;
        }
    }
}

TEST(MinMaxGradient, FixedTablesSwitchOneStepBeforeTheKey)
{
    MinMaxGradient g;
    g.minMaxState = kMinMaxGradientGradient;
    g.maxGradient = ThreeKeys(Gradient::kModeFixed);
    GradientSampleTable tables[2];
    g.BuildSampleTables(tables);
    // The entry of the middle key lies one 65535th below it; just after it the range form has
    // switched to the next key's colour while the single form has not.
    const float inWindow = std::nextafter(tables[0].times[1], 1.0f);
    ASSERT_LT(inWindow * 65535.0f + 0.5f, g.maxGradient.GetColorTime(1));
    Particles particles({40.0f, AgeAtTime(inWindow), 60.0f, 90.0f});
    particles.Apply(g);
    for (size_t i : {0u, 2u, 3u})
        EXPECT_TRUE(SameColor(particles.colors[i], g.maxGradient.Evaluate(particles.age[i] * 0.01f))) << i;
    EXPECT_TRUE(SameColor(particles.colors[1], g.maxGradient.Evaluate(0.6f)));
    EXPECT_TRUE(SameColor(g.maxGradient.Evaluate(inWindow), g.maxGradient.Evaluate(0.4f)));
}

TEST(MinMaxGradient, KeylessGradientIsWhiteInBothForms)
{
    MinMaxGradient g;
    g.minMaxState = kMinMaxGradientGradient;
    g.maxGradient.SetNumColorKeys(0);
    g.maxGradient.SetNumAlphaKeys(0);
    EXPECT_TRUE(SameColor(g.EvaluateColor(0.5f, 0.0f), kWhite));
    Particles particles({10.0f, 50.0f, 90.0f});
    particles.colors[2] = ColorRGBA32(1, 2, 3, 4);
    particles.Apply(g);
    EXPECT_TRUE(SameColor(particles.colors[0], kWhite));
    EXPECT_TRUE(SameColor(particles.colors[2], ColorRGBA32(1, 2, 3, 4)));
}

TEST(MinMaxGradient, ResultsDoNotDependOnThePadding)
{
    const std::vector<float> ages = {5.0f, 45.0f, 95.0f, 15.0f, 65.0f};
    for (int16_t state : {1, 2, 3, 4})
        for (int mode : {Gradient::kModeBlend, Gradient::kModeFixed})
        {
            MinMaxGradient g;
            g.minMaxState = state;
            g.minColor = ColorRGBA32(0, 0, 0, 0);
            g.maxGradient = ThreeKeys(mode);
            g.minGradient = ThreeKeys(1 - mode);
            Particles a(ages, 0.0f, 1u), b(ages, 250.0f, 0xDEADBEEFu);
            b.colors[6] = ColorRGBA32(9, 9, 9, 9);
            a.Apply(g);
            b.Apply(g);
            for (size_t i = 0; i < ages.size(); ++i)
                EXPECT_TRUE(SameColor(a.colors[i], b.colors[i])) << "state " << state << " particle " << i;
        }
}

TEST(MinMaxGradient, SpeedTimeMapsTheSpeedIntoTheRange)
{
    std::vector<float> vx = {3.0f, 0.0f, 30.0f, 1.0f}, vy = {0.0f, 0.0f, 0.0f, 1.0f}, vz = {4.0f, 0.0f, 0.0f, 1.0f};
    std::vector<float> ax = {0.0f, 0.0f, 0.0f, -1.0f}, zero(4, 0.0f);
    ParticleColorInputs in{};
    in.count = 4;
    in.velocity[0] = vx.data();
    in.velocity[1] = vy.data();
    in.velocity[2] = vz.data();
    in.animatedVelocity[0] = ax.data();
    in.animatedVelocity[1] = in.animatedVelocity[2] = zero.data();
    SpeedGradientTime time{0.1f, 0.05f};
    float t[4];
    time.Get4(in, 0, t);
    EXPECT_NEAR(t[0], 0.55f, 1e-6f); // length 5
    EXPECT_EQ(t[1], 0.05f);          // standing still
    EXPECT_EQ(t[2], 1.0f);           // clamped
    EXPECT_NEAR(t[3], 0.05f + 0.1f * std::sqrt(2.0f), 1e-6f);
}

TEST(MinMaxGradient, StoredColoursAreFourFloats)
{
    MinMaxGradient written;
    written.maxColor = ColorRGBA32(255, 128, 0, 255);
    written.minMaxState = 3;
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    const size_t gradientBytes = 32 + 32 + 4 + 2 + 2;
    ASSERT_EQ(bytes.size(), 2 * gradientBytes + 16 + 16 + 4);
    float stored[4];
    std::memcpy(stored, bytes.data() + 2 * gradientBytes + 16, sizeof(stored));
    EXPECT_EQ(stored[0], 1.0f);
    EXPECT_EQ(stored[1], 128.0f / 255.0f);
    EXPECT_EQ(stored[2], 0.0f);
    EXPECT_EQ(stored[3], 1.0f);

    MinMaxGradient read;
    EXPECT_EQ(ReadSettings<false>(read, bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(SameColor(read.maxColor, written.maxColor));
    EXPECT_EQ(read.minMaxState, 3);

    // Channels outside 0 … 1 are clamped; a channel that is not a number reads as 0.
    const float odd[4] = {1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.5f};
    std::memcpy(bytes.data() + 2 * gradientBytes, odd, sizeof(odd));
    ReadSettings<false>(read, bytes.data(), bytes.size());
    EXPECT_TRUE(SameColor(read.minColor, ColorRGBA32(255, 0, 0, 128)));

    // The same value in the other byte order: key colours keep their byte order, times, mode,
    // colour floats and state are reversed.
    ReadSettings<false>(read, bytes.data(), bytes.size());
    std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
    auto reverse = [&swapped](size_t at, size_t width) {
        std::reverse(swapped.begin() + at, swapped.begin() + at + width);
    };
    for (size_t g = 0; g < 2; ++g)
    {
        size_t base = g * gradientBytes;
        for (size_t t = 0; t < 16; ++t)
            reverse(base + 32 + 2 * t, 2);
        reverse(base + 64, 4);
    }
    for (size_t c = 0; c < 8; ++c)
        reverse(2 * gradientBytes + 4 * c, 4);
    reverse(2 * gradientBytes + 32, 2);
    MinMaxGradient fromSwapped;
    EXPECT_EQ(ReadSettings<true>(fromSwapped, swapped.data(), swapped.size()), swapped.size());
    EXPECT_TRUE(SameColor(fromSwapped.minColor, read.minColor));
    EXPECT_TRUE(SameColor(fromSwapped.maxColor, read.maxColor));
    EXPECT_EQ(fromSwapped.minMaxState, 3);
    EXPECT_TRUE(fromSwapped.maxGradient == read.maxGradient);
}

// The layout of version 1: packed colours, and no state stored.
struct MinMaxGradientVersion1
{
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    Gradient maxGradient, minGradient;
    ColorRGBA32 minColor{1, 2, 3, 4};
    ColorRGBA32 maxColor{250, 128, 7, 0};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
};

TEST(MinMaxGradient, TypeTreeReadUpgradesPackedColoursAndKeepsAMissingMode)
{
    MinMaxGradientVersion1 old;
    old.maxGradient = ThreeKeys(Gradient::kModeFixed);
    dynamic_array<uint8_t> bytes = WriteSettings(old);
    MinMaxGradient read;
    read.minMaxState = kMinMaxGradientTwoColors;
    ReadSettingsByTree(read, BuildSettingsTree(old), bytes);
    EXPECT_TRUE(SameColor(read.minColor, ColorRGBA32(1, 2, 3, 4)));
    EXPECT_TRUE(SameColor(read.maxColor, ColorRGBA32(250, 128, 7, 0)));
    EXPECT_EQ(read.minMaxState, kMinMaxGradientTwoColors); // not stored: as it was
    EXPECT_TRUE(read.maxGradient == old.maxGradient);

    // The current layout through its own tree.
    MinMaxGradient current;
    current.minColor = ColorRGBA32(0, 51, 102, 255);
    current.minMaxState = 4;
    dynamic_array<uint8_t> currentBytes = WriteSettings(current);
    MinMaxGradient again;
    ReadSettingsByTree(again, BuildSettingsTree(current), currentBytes);
    EXPECT_TRUE(SameColor(again.minColor, current.minColor));
    EXPECT_EQ(again.minMaxState, 4);
}
} // namespace
