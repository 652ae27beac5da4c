#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"

namespace
{
EmissionModule Rate(float perSecond)
{
    EmissionModule e;
    e.rateOverTime.SetConstantScalar(perSecond);
    return e;
}

TEST(EmissionModule, CalculateEmissionCountsRateAndBursts)
{
    struct Case
    {
        const char* name;
        float rate, t0, t1;
        int32_t bursts;
        float burstTime[2];
        int32_t low, high;
        uint32_t expectedTotal, expectedSpread;
        int expectedSteps; // generator steps taken
    };
    const Case cases[] = {
        {"half a second at 10", 10.0f, 0.0f, 0.5f, 0, {0, 0}, 0, 0, 5, 5, 1},
        {"wrapped over the loop's end", 10.0f, 4.5f, 0.5f, 0, {0, 0}, 0, 0, 10, 10, 1},
        {"a burst at the interval's start counts, at its end not", 0.0f, 1.0f, 2.0f, 2, {1.0f, 2.0f}, 4, 4, 4, 0, 2},
        {"wrapped: bursts on both sides", 0.0f, 4.5f, 0.5f, 2, {4.9f, 0.1f}, 3, 3, 6, 0, 3},
        {"nothing but the random factor", 0.0f, 0.0f, 0.5f, 0, {0, 0}, 0, 0, 0, 0, 1},
        {"a burst whose maximum is below its minimum", 0.0f, 0.0f, 1.0f, 1, {0.5f, 0}, 5, 2, 0, 0, 1},
        {"negative times start at 0", 10.0f, -1.0f, 0.5f, 0, {0, 0}, 0, 0, 5, 5, 1},
    };
    for (const Case& c : cases)
    {
        EmissionModule e = Rate(c.rate);
        e.burstCount = c.bursts;
        for (int i = 0; i < 2; ++i)
        {
            e.burstTime[i] = c.burstTime[i];
            e.burstMinCount[i] = c.low;
            e.burstMaxCount[i] = c.high;
        }
        ParticleSystemEmissionState state;
        state.Restart(99);
        uint32_t spread = 0;
        EXPECT_EQ(e.CalculateEmission(state, spread, c.t0, c.t1, 5.0f), c.expectedTotal) << c.name;
        EXPECT_EQ(spread, c.expectedSpread) << c.name;
        Xorshift128 reference(99);
        for (int i = 0; i < c.expectedSteps; ++i)
            reference.Get();
        EXPECT_EQ(state.random.w, reference.w) << c.name;
    }
}

TEST(EmissionModule, RemainderCarriesAndSpacingFollowsTheAmount)
{
    EmissionModule e = Rate(3.0f);
    ParticleSystemEmissionState state;
    state.Restart(1);
    uint32_t spread = 0, total = 0;
    for (int i = 0; i < 4; ++i)
        total += e.CalculateEmission(state, spread, 0.25f * i, 0.25f * (i + 1), 5.0f);
    EXPECT_EQ(total, 3u); // 0.75 a step: 0, 1, 1, 1 with the remainder carried
    EXPECT_NEAR(state.emissionRemainder, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(state.inverseEmissionAmount, 1.0f / 0.75f);
    EmissionModule none = Rate(0.0f);
    none.CalculateEmission(state, spread, 0.0f, 1.0f, 5.0f);
    EXPECT_EQ(state.inverseEmissionAmount, 1.0f); // below 0.0001
}

TEST(EmissionModule, CountsBeyond32BitsAreClamped)
{
    EmissionModule e = Rate(1e30f);
    e.burstCount = 4;
    for (int i = 0; i < 4; ++i)
    {
        e.burstTime[i] = 0.0f;
        e.burstMinCount[i] = 0;
        e.burstMaxCount[i] = INT32_MAX; // a spread of 2^31: 64-bit arithmetic
    }
    ParticleSystemEmissionState state;
    state.Restart(5);
    uint32_t spread = 0;
    EXPECT_EQ(e.CalculateEmission(state, spread, 0.0f, 1.0f, 5.0f), 0xFFFFFFFFu);
    EXPECT_EQ(spread, 0xFFFFFFFFu);
    EmissionModule bursts = Rate(0.0f);
    bursts.burstCount = 4;
    for (int i = 0; i < 4; ++i)
    {
        bursts.burstTime[i] = 0.0f;
        bursts.burstMinCount[i] = bursts.burstMaxCount[i] = INT32_MAX;
    }
    EXPECT_EQ(bursts.CalculateEmission(state, spread, 0.0f, 1.0f, 5.0f), 0xFFFFFFFFu);
}

TEST(EmissionModule, CalculateEmissionOverDistance)
{
    EmissionModule e;
    e.rateOverDistance.SetConstantScalar(2.0f);
    ParticleSystemEmissionState state;
    state.Restart(3);
    EXPECT_EQ(e.CalculateEmissionOverDistance(state, Vector3f(3, 4, 0), 0.0f, 0.5f, 5.0f), 5u);
    EXPECT_FLOAT_EQ(state.inverseEmissionAmount, 0.2f);
    // Without a rate the state is not touched.
    e.rateOverDistance.SetConstantScalar(0.0f);
    const uint32_t w = state.random.w;
    EXPECT_EQ(e.CalculateEmissionOverDistance(state, Vector3f(3, 4, 0), 0.0f, 0.5f, 5.0f), 0u);
    EXPECT_EQ(state.random.w, w);
}
} // namespace
