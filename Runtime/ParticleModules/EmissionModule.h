#pragma once
// EmissionModule: the settings of the module that says how many particles are born: a rate over
// time, a rate over the emitter's travel, and up to four bursts in each loop.
//
//     EmissionModule emission;                       // enabled, 10 per second, no bursts
//     emission.burstCount = 1;
//     emission.burstTime[0] = 0.5f;
//     emission.CheckConsistency();                   // as after every load

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

struct ParticleSystemEmissionState;

class EmissionModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxBursts = 4
    };

    EmissionModule() { Reset(); }

    // Enabled, 10 particles a second, none by distance, no bursts (each 30 particles at time 0).
    void Reset();
    // Rates at least 0 (rebuilt); bursts in use with a time of at least 0 (NaN becomes 0) and
    // counts 0 ≤ minimum ≤ maximum; the burst count itself held to the four bursts there are.
    void CheckConsistency();

    // The particles born over (t0, t1] of a loop of duration seconds (t1 < t0: the loop wrapped):
    // the rate's share, with the fraction carried in the state, plus the bursts whose times lie
    // in the interval. spreadCount gets the rate's share, which the system spaces over the step.
    // One generator step is taken on every call, and one for every burst counted.
    uint32_t CalculateEmission(ParticleSystemEmissionState& state, uint32_t& spreadCount, float t0, float t1,
                               float duration) const;
    // The particles born over dt while the emitter moves at velocity, at loop time t.
    uint32_t CalculateEmissionOverDistance(ParticleSystemEmissionState& state, const Vector3f& velocity, float t,
                                           float dt, float duration) const;
    // The bursts in use: scripts and animation may store any count.
    int GetUsedBurstCount() const { return burstCount < 0 ? 0 : burstCount > kMaxBursts ? kMaxBursts : burstCount; }

    // Serialized as "EmissionModule" (version 3): "enabled" (aligned), "rateOverTime",
    // "rateOverDistance", "cnt0"-"cnt3", "cntmax0"-"cntmax3", "time0"-"time3", "m_BurstCount"
    // (aligned). Older stored layouts are upgraded in the type-tree read: version 2 kept one
    // "rate" whose meaning "m_Type" chose, version 1 one count a burst.
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kMinNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kMaxNames[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        transfer.SetVersion(3);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        const bool singleRate = transfer.IsVersionSmallerOrEqual(2);
        int32_t legacyType = 0;
        if (singleRate)
        {
            transfer.Transfer(legacyType, "m_Type");
            transfer.Transfer(legacyType != 0 ? rateOverDistance : rateOverTime, "rate");
        }
        else
        {
            transfer.Transfer(rateOverTime, "rateOverTime");
            transfer.Transfer(rateOverDistance, "rateOverDistance");
        }
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstMinCount[i], kMinNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstMaxCount[i], kMaxNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstTime[i], kTimeNames[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
            for (int i = 0; i < kMaxBursts; ++i)
                burstMaxCount[i] = burstMinCount[i];
        if (singleRate)
            UpgradeSingleRate(legacyType != 0);
    }

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    float burstTime[kMaxBursts];
    int32_t burstMinCount[kMaxBursts];
    int32_t burstMaxCount[kMaxBursts];
    int32_t burstCount;

private:
    // The rate not stored is switched off; emission by distance had no bursts.
    void UpgradeSingleRate(bool byDistance);
};
