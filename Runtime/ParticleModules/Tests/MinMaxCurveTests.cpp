#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve Keys(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// Rising 0 → 1 (slopes 1), falling 2 → 0 over three keys, and a four-key curve no two-segment
// form holds.
AnimationCurve Ramp()
{
    return Keys({Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)});
}
AnimationCurve Falling()
{
    return Keys(
        {Keyframe(0.0f, 2.0f, 0.0f, -1.0f), Keyframe(0.5f, 1.5f, -2.0f, -2.0f), Keyframe(1.0f, 0.0f, -3.0f, 0.0f)});
}
AnimationCurve FourKeys()
{
    return Keys({Keyframe(0.0f, 1.0f, 0.0f, 0.0f), Keyframe(0.3f, 3.0f, 0.0f, 0.0f), Keyframe(0.6f, -1.0f, 0.0f, 0.0f),
                 Keyframe(1.0f, 2.0f, 0.0f, 0.0f)});
}

MinMaxCurve Make(int16_t state, float scalar, const AnimationCurve& maxCurve, const AnimationCurve& minCurve)
{
    MinMaxCurve curve;
    curve.minMaxState = state;
    curve.scalar = scalar;
    curve.maxCurve = maxCurve;
    curve.minCurve = minCurve;
    curve.isOptimized = curve.BuildPolynomialCurves(curve.scalar);
    return curve;
}

TEST(MinMaxCurve, DefaultsToTheConstantOne)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.minMaxState, kMinMaxStateConstant);
    EXPECT_FALSE(curve.isOptimized);
    EXPECT_EQ(alignof(MinMaxCurve), 16u);
    ASSERT_EQ(curve.maxCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.maxCurve.GetKey(0), Keyframe(0.0f, 1.0f));
    EXPECT_EQ(curve.maxCurve.GetKey(1), Keyframe(1.0f, 1.0f));
    ASSERT_EQ(curve.minCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.minCurve.GetKey(1), Keyframe(1.0f, 0.0f));
    for (const AnimationCurve* c : {&curve.maxCurve, &curve.minCurve})
    {
        EXPECT_EQ(c->GetPreInfinityCode(), kInfinityClamp);
        EXPECT_EQ(c->GetPostInfinityCode(), kInfinityClamp);
        EXPECT_EQ(c->GetRotationOrder(), 4);
    }
    // The forms are built with the curves: flat 1 and flat 0.
    EXPECT_EQ(curve.maxOptimizedCurve.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(curve.minOptimizedCurve.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(curve.Evaluate(0.3f, 0.7f), 1.0f);

    curve.minMaxState = kMinMaxStateCurve;
    curve.isOptimized = curve.BuildPolynomialCurves(curve.scalar);
    EXPECT_TRUE(curve.isOptimized);
    for (float t : {0.0f, 0.25f, 1.0f, 3.0f})
        EXPECT_EQ(curve.Evaluate(t, 0.5f), 1.0f) << t;
}

TEST(MinMaxCurve, EvaluatesOneValueByState)
{
    struct Case
    {
        const char* name;
        MinMaxCurve curve;
        float time;
        float random;
        float expected;
    };
    const AnimationCurve none;
    const Case cases[] = {
        {"constant ignores time and curves", Make(0, 3.0f, Ramp(), Falling()), 0.5f, 0.5f, 3.0f},
        {"curve times scalar", Make(1, 2.0f, Ramp(), Falling()), 0.25f, 0.9f, 0.5f},
        {"curve past the end clamps to its form", Make(1, 2.0f, Falling(), Ramp()), 1.0f, 0.0f, 0.0f},
        {"two curves, r = 1 is the max curve", Make(2, 2.0f, Ramp(), Falling()), 0.25f, 1.0f, 0.5f},
        {"two curves, r = 0 is the min curve", Make(2, 2.0f, Ramp(), Falling()), 0.5f, 0.0f, 3.0f},
        {"two curves blend", Make(2, 1.0f, Ramp(), Falling()), 0.5f, 0.25f, 1.5f + 0.25f * (0.5f - 1.5f)},
        {"two constants blend the first keys", Make(3, 2.0f, Ramp(), Falling()), 0.9f, 0.75f,
         4.0f + 0.75f * (0.0f - 4.0f)},
        {"two constants, keyless min counts as 0", Make(3, 2.0f, Falling(), none), 0.5f, 0.5f, 2.0f},
        {"two constants, both keyless", Make(3, 2.0f, none, none), 0.5f, 0.5f, 0.0f},
        {"unoptimized curve ignores r", Make(1, 0.5f, FourKeys(), Ramp()), 0.3f, 0.1f, 1.5f},
        {"unoptimized two curves blend", Make(2, 1.0f, FourKeys(), Ramp()), 0.3f, 0.5f, 0.3f + 0.5f * (3.0f - 0.3f)},
        {"unknown state, unoptimized: max curve", Make(7, 2.0f, FourKeys(), Ramp()), 0.6f, 0.5f, -2.0f},
        {"unknown state, optimized: the forms", Make(6, 2.0f, Ramp(), Falling()), 0.5f, 0.3f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.time, c.random), c.expected, 1e-5f) << c.name;
}

TEST(MinMaxCurve, BuildPolynomialCurvesPicksTheMinFormByState)
{
    MinMaxCurve curve = Make(1, 2.0f, Ramp(), Falling());
    ASSERT_TRUE(curve.isOptimized);
    EXPECT_EQ(curve.minOptimizedCurve.Evaluate(0.5f), curve.maxOptimizedCurve.Evaluate(0.5f));

    curve = Make(3, 2.0f, Ramp(), Falling()); // state 3 shares state 2's forms
    ASSERT_TRUE(curve.isOptimized);
    EXPECT_NEAR(curve.minOptimizedCurve.Evaluate(0.5f), 3.0f, 1e-6f);

    // A max curve that does not fit fails and leaves the min form as it was.
    curve.maxCurve = FourKeys();
    float before = curve.minOptimizedCurve.Evaluate(0.5f);
    curve.minCurve = Ramp();
    EXPECT_FALSE(curve.BuildPolynomialCurves(2.0f));
    EXPECT_EQ(curve.minOptimizedCurve.Evaluate(0.5f), before);
    // A min curve that does not fit fails too, but only where it is used.
    EXPECT_FALSE(Make(2, 1.0f, Ramp(), FourKeys()).isOptimized);
    EXPECT_TRUE(Make(1, 1.0f, Ramp(), FourKeys()).isOptimized);

    // Scale 0 is still optimized, with every coefficient 0.
    curve = Make(2, 0.0f, Ramp(), Falling());
    EXPECT_TRUE(curve.isOptimized);
    for (const OptimizedPolynomialCurve* form : {&curve.maxOptimizedCurve, &curve.minOptimizedCurve})
        for (auto& segment : form->segments)
            for (float c : segment)
                EXPECT_EQ(c, 0.0f);
}

TEST(MinMaxCurve, IsOptimizableAsksOnlyForTheCurvesInUse)
{
    std::vector<float> tenTimes;
    std::vector<Keyframe> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(Keyframe(i / 9.0f, 0.0f));
    AnimationCurve tooMany = Keys(ten);
    EXPECT_TRUE(Make(1, 1.0f, FourKeys(), tooMany).IsOptimizable());
    EXPECT_FALSE(Make(2, 1.0f, FourKeys(), tooMany).IsOptimizable());
    EXPECT_FALSE(Make(3, 1.0f, FourKeys(), tooMany).IsOptimizable());
    EXPECT_FALSE(Make(0, 1.0f, tooMany, Ramp()).IsOptimizable());
}

TEST(MinMaxCurve, FindMinMaxValueCoversKeysTurningPointsAndScalar)
{
    struct Case
    {
        const char* name;
        MinMaxCurve curve;
        Vector2f expected;
    };
    // value -3u² + 3u: its top 0.75 lies between the keys.
    AnimationCurve hump = Keys({Keyframe(0.0f, 0.0f, 0.0f, 3.0f), Keyframe(1.0f, 0.0f, -3.0f, 0.0f)});
    const Case cases[] = {
        {"negative scalar reverses the ends", Make(1, -2.0f, Ramp(), Falling()), Vector2f(0.0f, -2.0f)},
        {"turning point inside a segment", Make(1, 1.0f, hump, Ramp()), Vector2f(0.0f, 0.75f)},
        {"two curves merge", Make(2, 1.0f, hump, Falling()), Vector2f(0.0f, 2.0f)},
        {"constant state uses the curves too", Make(0, 5.0f, Ramp(), Falling()), Vector2f(0.0f, 5.0f)},
        {"one key", Make(1, 2.0f, Keys({Keyframe(0.5f, -1.0f)}), Ramp()), Vector2f(-2.0f, -2.0f)},
        {"keyless", Make(1, 1.0f, AnimationCurve(), Ramp()), Vector2f(kInf, -kInf)},
    };
    for (const Case& c : cases)
    {
        Vector2f range = c.curve.FindMinMaxValue();
        if (std::isinf(c.expected.x))
        {
            EXPECT_EQ(range.x, c.expected.x) << c.name;
            EXPECT_EQ(range.y, c.expected.y) << c.name;
            continue;
        }
        EXPECT_NEAR(range.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(range.y, c.expected.y, 1e-5f) << c.name;
    }
}

TEST(MinMaxCurve, IntegratedRangesInBothForms)
{
    struct Case
    {
        const char* name;
        MinMaxCurve curve;
        bool optimized;
        Vector2f integral;
        Vector2f doubleIntegral;
    };
    AnimationCurve flatFour =
        Keys({Keyframe(0.0f, 1.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, 1.0f), Keyframe(1.0f, 1.0f)});
    AnimationCurve flatOne;
    flatOne.SetConstant(1.0f);
    const Case cases[] = {
        {"default", MinMaxCurve(), false, Vector2f(0.0f, 1.01f), Vector2f(0.0f, 0.5f)},
        {"flat one optimized", Make(1, 1.0f, flatOne, Ramp()), true, Vector2f(0.0f, 1.0f), Vector2f(0.0f, 0.5f)},
        {"flat one in four keys", Make(1, 1.0f, flatFour, Ramp()), false, Vector2f(0.0f, 1.01f), Vector2f(0.0f, 0.5f)},
        {"negative scalar", Make(1, -2.0f, flatOne, Ramp()), true, Vector2f(-2.0f, 0.0f), Vector2f(-1.0f, 0.0f)},
        {"two curves merge", Make(2, 1.0f, flatOne, Ramp()), true, Vector2f(0.0f, 1.0f), Vector2f(0.0f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.curve.isOptimized, c.optimized) << c.name;
        Vector2f integral = c.curve.FindMinMaxIntegrated();
        Vector2f twice = c.curve.FindMinMaxDoubleIntegrated();
        EXPECT_NEAR(integral.x, c.integral.x, 1e-5f) << c.name;
        EXPECT_NEAR(integral.y, c.integral.y, 1e-5f) << c.name;
        EXPECT_NEAR(twice.x, c.doubleIntegral.x, 1e-5f) << c.name;
        EXPECT_NEAR(twice.y, c.doubleIntegral.y, 1e-5f) << c.name;
    }
    // The default curve rebuilt (optimized) stops at 1.
    MinMaxCurve rebuilt;
    rebuilt.isOptimized = rebuilt.BuildPolynomialCurves(rebuilt.scalar);
    EXPECT_FLOAT_EQ(rebuilt.FindMinMaxIntegrated().y, 1.0f);
    EXPECT_FLOAT_EQ(rebuilt.FindMinMaxDoubleIntegrated().y, 0.5f);
}

TEST(MinMaxCurve, ChoosesOneKernelForThreeAxes)
{
    struct Case
    {
        const char* name;
        int16_t states[3];
        bool fits[3];
        MinMaxCurveKernel expected;
    };
    const Case cases[] = {
        {"all constant", {0, 0, 0}, {false, true, true}, kMinMaxKernelConstant},
        {"all blending and optimized", {2, 3, 2}, {true, true, true}, kMinMaxKernelTwoCurves},
        {"mixed states optimized", {2, 1, 3}, {true, true, true}, kMinMaxKernelOneCurve},
        {"one constant among curves", {0, 1, 1}, {true, true, true}, kMinMaxKernelOneCurve},
        {"one axis unoptimized", {2, 2, 2}, {true, false, true}, kMinMaxKernelGeneric},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve axes[3];
        for (int a = 0; a < 3; ++a)
            axes[a] = Make(c.states[a], 1.0f, c.fits[a] ? Ramp() : FourKeys(), Falling());
        EXPECT_EQ(ChooseThreeAxisKernel(axes[0], axes[1], axes[2]), c.expected) << c.name;
    }
}

TEST(MinMaxCurve, ThreeAxisKernelsEvaluateWholeGroups)
{
    // Eight particles (two groups), the last three spare.
    const float times[8] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.2f, 0.3f};
    const float rx[8] = {1, 0, 0.5f, 1, 0, 1, 0, 0.5f};
    const float ry[8] = {0, 1, 0.5f, 0, 1, 0, 1, 0.5f};
    const float rz[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f};
    const float* randoms[3] = {rx, ry, rz};
    struct Case
    {
        const char* name;
        int16_t states[3];
        bool fits;
        MinMaxCurveKernel kernel;
    };
    const Case cases[] = {
        {"two curves blend per axis", {2, 2, 3}, true, kMinMaxKernelTwoCurves},
        {"one curve drops the blend", {2, 1, 0}, true, kMinMaxKernelOneCurve},
        {"generic blends state 2 only", {2, 3, 1}, false, kMinMaxKernelGeneric},
        {"constant", {0, 0, 0}, true, kMinMaxKernelConstant},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve axes[3];
        for (int a = 0; a < 3; ++a)
            axes[a] = Make(c.states[a], 1.5f + a, c.fits ? Ramp() : FourKeys(), Falling());
        ASSERT_EQ(ChooseThreeAxisKernel(axes[0], axes[1], axes[2]), c.kernel) << c.name;
        const MinMaxCurve* pointers[3] = {&axes[0], &axes[1], &axes[2]};
        float x[8], y[8], z[8];
        float* out[3] = {x, y, z};
        EvaluateThreeAxes(c.kernel, pointers, times, randoms, out, 0, 8);
        for (int a = 0; a < 3; ++a)
        {
            const MinMaxCurve& curve = axes[a];
            for (int i = 0; i < 8; ++i)
            {
                float v = curve.maxCurve.Evaluate(times[i]) * curve.scalar;
                float expected = v;
                if (c.kernel == kMinMaxKernelConstant)
                    expected = curve.scalar;
                else if ((c.kernel == kMinMaxKernelTwoCurves) ||
                         (c.kernel == kMinMaxKernelGeneric && curve.minMaxState == kMinMaxStateRandomBetweenTwoCurves))
                {
                    float m = curve.minCurve.Evaluate(times[i]) * curve.scalar;
                    expected = m + randoms[a][i] * (v - m);
                }
                EXPECT_NEAR(out[a][i], expected, 1e-5f) << c.name << " axis " << a << " particle " << i;
            }
        }
    }
}

TEST(MinMaxCurve, KernelOfOneCurveMatchesItsOneValueRule)
{
    const float4 t = {0.1f, 0.5f, 0.9f, 1.0f};
    const float4 r = {0.0f, 1.0f, 0.3f, 0.6f};
    const MinMaxCurve curves[] = {Make(0, 2.0f, Ramp(), Falling()), Make(1, 2.0f, Ramp(), Falling()),
                                  Make(2, 2.0f, Ramp(), Falling()), Make(2, 2.0f, FourKeys(), Falling()),
                                  Make(1, 2.0f, FourKeys(), Falling())};
    for (const MinMaxCurve& curve : curves)
    {
        float4 v = EvaluateKernel4(ChooseKernel(curve), curve, t, r);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[k], curve.Evaluate(t[k], r[k]), 1e-5f) << "state " << curve.minMaxState << " lane " << k;
    }
}

TEST(MinMaxCurve, StoredFormRoundTripsAndRebuildsTheForms)
{
    MinMaxCurve written = Make(2, 2.5f, Falling(), Ramp());
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    // scalar, two curves (count, keys, three ints), the state and its padding.
    ASSERT_EQ(bytes.size(), 4u + (4u + 48u + 12u) + (4u + 32u + 12u) + 4u);

    MinMaxCurve read; // stale forms of the default curve
    EXPECT_EQ(ReadSettings<false>(read, bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(read.scalar, 2.5f);
    EXPECT_EQ(read.minMaxState, 2);
    EXPECT_TRUE(read.isOptimized);
    EXPECT_EQ(read.maxCurve.GetKeyCount(), 3);
    EXPECT_EQ(read.minCurve.GetKey(1), Ramp().GetKey(1));
    EXPECT_FLOAT_EQ(read.maxOptimizedCurve.Evaluate(0.5f), 1.5f * 2.5f);
    EXPECT_FLOAT_EQ(read.minOptimizedCurve.Evaluate(0.5f), 0.5f * 2.5f);

    // Writing leaves the caches alone.
    written.isOptimized = false;
    WriteSettings(written);
    EXPECT_FALSE(written.isOptimized);
}

TEST(MinMaxCurve, SwappedReadOfBigEndianBytes)
{
    const uint8_t bigEndian[] = {
        0x40, 0x00, 0, 0,                                           // scalar 2
        0,    0,    0, 1,                                           // max curve: one key
        0,    0,    0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // time 0, value 3, slopes 0
        0,    0,    0, 2, 0,    0,    0, 2, 0, 0, 0, 4,             // clamp, clamp, rotation order 4
        0,    0,    0, 0,                                           // min curve: no key
        0,    0,    0, 2, 0,    0,    0, 2, 0, 0, 0, 4,             //
        0,    1,    0, 0,                                           // state 1, padding
    };
    MinMaxCurve read;
    EXPECT_EQ(ReadSettings<true>(read, bigEndian, sizeof(bigEndian)), sizeof(bigEndian));
    EXPECT_EQ(read.scalar, 2.0f);
    EXPECT_EQ(read.minMaxState, kMinMaxStateCurve);
    ASSERT_EQ(read.maxCurve.GetKeyCount(), 1);
    EXPECT_EQ(read.minCurve.GetKeyCount(), 0);
    EXPECT_TRUE(read.isOptimized);
    EXPECT_EQ(read.Evaluate(0.7f, 0.0f), 6.0f);
}

// An older layout without "minCurve" and with "scalar" last.
struct MinMaxCurveWithoutMin
{
    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    AnimationCurve maxCurve;
    int16_t minMaxState = 1;
    float scalar = 4.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
    }
};

TEST(MinMaxCurve, TypeTreeReadFindsFieldsByNameAndKeepsAbsentOnes)
{
    MinMaxCurve written = Make(3, -1.0f, Falling(), Ramp());
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    MinMaxCurve read;
    ReadSettingsByTree(read, BuildSettingsTree(written), bytes);
    EXPECT_EQ(read.scalar, -1.0f);
    EXPECT_EQ(read.minMaxState, 3);
    EXPECT_EQ(read.maxCurve.GetKeyCount(), 3);
    EXPECT_EQ(read.Evaluate(0.2f, 0.5f), written.Evaluate(0.2f, 0.5f));

    MinMaxCurveWithoutMin old;
    old.maxCurve = Ramp();
    dynamic_array<uint8_t> oldBytes = WriteSettings(old);
    MinMaxCurve upgraded;
    upgraded.minCurve = Falling();
    ReadSettingsByTree(upgraded, BuildSettingsTree(old), oldBytes);
    EXPECT_EQ(upgraded.scalar, 4.0f);
    EXPECT_EQ(upgraded.minMaxState, kMinMaxStateCurve);
    EXPECT_EQ(upgraded.minCurve.GetKeyCount(), 3); // absent: unchanged
    EXPECT_TRUE(upgraded.isOptimized);
    EXPECT_FLOAT_EQ(upgraded.maxOptimizedCurve.Evaluate(0.5f), 2.0f); // rebuilt at the stored scalar
}
} // namespace
