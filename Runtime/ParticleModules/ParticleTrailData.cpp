#include "Runtime/ParticleModules/ParticleTrailData.h"

#include <algorithm>

void ResizeTrailBuffers(ParticleTrailData& data, uint64_t capacity, uint64_t length)
{
    if (length == ParticleTrailData::kKeepLength)
        length = std::max<uint64_t>(4, data.trailHistoryLength);
    if (data.trailCapacity < capacity)
    {
        data.trailNewest.resize_initialized(capacity, length - 1);
        data.trailOldest.resize_initialized(capacity, 0);
        data.trailPointCount.resize_initialized(capacity, 0);
    }
    else if (length == data.trailHistoryLength)
    {
        return;
    }
    dynamic_array<ParticleTrailPoint> history(kMemParticles);
    history.resize_uninitialized(capacity * length);
    const uint64_t oldLength = data.trailHistoryLength;
    const uint64_t kept = std::min<uint64_t>(capacity, data.trailCapacity);
    for (uint64_t i = 0; i < capacity; ++i)
    {
        uint64_t count = i < kept ? std::min(data.trailPointCount[i], length) : 0;
        for (uint64_t k = 0; k < count; ++k)
            history[i * length + k] = data.trailHistory[i * oldLength + (data.trailOldest[i] + k) % oldLength];
        data.trailPointCount[i] = count;
        data.trailOldest[i] = 0;
        data.trailNewest[i] = (count - 1) % length;
    }
    data.trailHistory.swap(history);
    data.trailCapacity = capacity;
    data.trailHistoryLength = length;
}
