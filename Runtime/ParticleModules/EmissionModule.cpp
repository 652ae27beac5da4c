#include "Runtime/ParticleModules/EmissionModule.h"

#include <algorithm>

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
