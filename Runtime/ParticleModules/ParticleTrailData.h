#pragma once
// ParticleTrailData: the trail points of a particle store: a flat history of (x, y, z, time)
// points, the same number of slots for every particle, used by each particle as a ring, with the
// newest and oldest slot and the point count of each. The trail module lays it out
// (TrailModule::ResizeTrailBuffers) and records into it; the storage copies and resets it.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

struct ParticleTrailPoint
{
    float x, y, z, time;
};

struct ParticleTrailData
{
    ParticleTrailData()
        : trailHistory(kMemParticles)
        , trailNewest(kMemParticles)
        , trailOldest(kMemParticles)
        , trailPointCount(kMemParticles)
        , trailCapacity(0)
        , trailHistoryLength(0)
    {
    }

    // Slot s of particle j is point j·trailHistoryLength + s.
    dynamic_array<ParticleTrailPoint> trailHistory;
    dynamic_array<uint64_t> trailNewest;
    dynamic_array<uint64_t> trailOldest;
    dynamic_array<uint64_t> trailPointCount;
    uint64_t trailCapacity;
    uint64_t trailHistoryLength;

    // The largest length asks ResizeTrailBuffers to keep the current one (at least 4).
    static constexpr uint64_t kKeepLength = ~uint64_t(0);

    // An empty trail for particle j.
    void ResetParticle(size_t j)
    {
        trailNewest[j] = trailHistoryLength - 1;
        trailOldest[j] = 0;
        trailPointCount[j] = 0;
    }
};

// Lays the history out for capacity particles of length slots each, keeping every particle's
// points oldest first.
void ResizeTrailBuffers(ParticleTrailData& data, uint64_t capacity, uint64_t length);
