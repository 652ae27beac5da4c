#include "Runtime/ParticleModules/EmissionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.scalar = 10.0f;
    rateOverTime.Rebuild();
    rateOverDistance.scalar = 0.0f;
    rateOverDistance.Rebuild();
    burstCount = 0;
    for (int i = 0; i < kMaxBursts; ++i)
    {
        burstTime[i] = 0.0f;
        burstMinCount[i] = 30;
        burstMaxCount[i] = 30;
    }
}

void EmissionModule::CheckConsistency()
{
    rateOverTime.scalar = std::max(rateOverTime.scalar, 0.0f);
    rateOverTime.Rebuild();
    rateOverDistance.scalar = std::max(rateOverDistance.scalar, 0.0f);
    rateOverDistance.Rebuild();
    // The module holds four bursts: a larger stored count would read past them.
    burstCount = std::min(std::max(burstCount, 0), static_cast<int32_t>(kMaxBursts));
    for (int i = 0; i < burstCount; ++i)
    {
        burstTime[i] = burstTime[i] > 0.0f ? burstTime[i] : 0.0f;
        burstMinCount[i] = std::max(burstMinCount[i], 0);
        burstMaxCount[i] = std::max(burstMaxCount[i], burstMinCount[i]);
    }
}

void EmissionModule::UpgradeSingleRate(bool byDistance)
{
    MinMaxCurve& unused = byDistance ? rateOverTime : rateOverDistance;
    unused.scalar = 0.0f;
    unused.Rebuild();
    if (byDistance)
        burstCount = 0;
}

namespace
{
// A count of particles as an unsigned 32-bit number: negative and NaN totals are 0 and totals at
// or above 2^32 the largest count (a plain conversion of those is undefined).
uint32_t TruncateCount(double total)
{
    if (!(total > 0.0))
        return 0;
    if (total >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(total);
}

// Carries the fraction of the amount to the next count and sets the spacing.
uint32_t CountWithRemainder(ParticleSystemEmissionState& state, float amount)
{
    const float total = amount + state.emissionRemainder;
    const uint32_t n = TruncateCount(total);
    state.emissionRemainder = n == 0xFFFFFFFFu || !(total > 0.0f) ? 0.0f : total - static_cast<float>(n);
    state.inverseEmissionAmount = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    return n;
}
} // namespace

uint32_t EmissionModule::CalculateEmission(ParticleSystemEmissionState& state, uint32_t& spreadCount, float t0,
                                           float t1, float duration) const
{
    const float r = Random01(state.random.Get());
    t0 = std::max(t0, 0.0f);
    t1 = std::max(t1, 0.0f);
    const bool wrapped = t1 < t0;
    float amount = 0.0f;
    if (rateOverTime.scalar > 0.0f)
    {
        if (wrapped)
            amount = t1 * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r)) +
                     (duration - t0) * std::max(0.0f, rateOverTime.Evaluate(1.0f, r));
        else
            amount = (t1 - t0) * std::max(0.0f, rateOverTime.Evaluate(t1 / duration, r));
    }
    uint64_t bursts = 0;
    auto countBursts = [&](float lower, float upper) {
        for (int i = 0; i < GetUsedBurstCount(); ++i)
        {
            const float b = burstTime[i];
            if (!(lower <= b && b < upper))
                continue;
            const int64_t low = burstMinCount[i], high = burstMaxCount[i];
            if (low > high)
                continue;
            // 64-bit: the spread of two 32-bit counts can exceed 32 bits.
            const uint64_t spread = static_cast<uint64_t>(high - low) + 1u;
            bursts += static_cast<uint64_t>(low + static_cast<int64_t>(state.random.Get() % spread));
        }
    };
    if (wrapped)
    {
        countBursts(0.0f, t1);
        countBursts(t0, duration + 0.0001f);
    }
    else
    {
        countBursts(t0, t1);
    }
    spreadCount = CountWithRemainder(state, amount);
    return TruncateCount(static_cast<double>(spreadCount) + static_cast<double>(bursts));
}

uint32_t EmissionModule::CalculateEmissionOverDistance(ParticleSystemEmissionState& state, const Vector3f& velocity,
                                                       float t, float dt, float duration) const
{
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = Random01(state.random.Get());
    const float q = rateOverDistance.Evaluate(t / duration, r);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    return CountWithRemainder(state, std::max(q, 0.0f) * dt * speed);
}
