#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include <algorithm>

void ParticleBitArray::Resize(size_t bits)
{
    if (bits == 0)
    {
        words.clear_dealloc();
        bitCount = 0;
        return;
    }
    const size_t oldBits = bitCount;
    const size_t wordCount = (bits + 31) / 32;
    words.resize_initialized(wordCount, 0u);
    // Bits beyond the old count were never meant to be set: clear them in the old last word.
    if (oldBits < bits && (oldBits & 31) != 0)
        words[oldBits >> 5] &= ~(~0u << (oldBits & 31));
    if ((bits & 31) != 0)
        words[wordCount - 1] &= ~(~0u << (bits & 31));
    bitCount = bits;
}

void ParticleBitArray::ClearAll()
{
    std::fill(words.begin(), words.end(), 0u);
}

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false)
    , usesRotationalSpeed(false)
    , uses3DRotation(false)
    , uses3DSize(false)
    , usesEmitterVelocity(false)
    , usesLightBits(false)
    , usesTrails(false)
    , usesCollisionEvents(false)
    , usesTriggerBits(false)
    , usesCustomData{false, false}
    , emitAccumulatorCount(0)
    , refCount(1)
{
}

void ParticleSystemParticles::ResizeArrays(size_t n)
{
    const size_t old = GetParticleCount();
    if (n == old)
        return;
    ForEachArray([n](auto& array) {
        if (array.capacity() < n)
            array.reserve(n);
        array.resize_uninitialized(n);
    });
    for (int k = 0; k < 2; ++k)
        if (usesCustomData[k])
            customData[k].resize_initialized(n, ParticleCustomData{0, 0, 0, 0});
    if (lightBits.bitCount < n && usesLightBits)
        lightBits.Resize(n);
    if (triggerBits.bitCount < n && usesTriggerBits)
        triggerBits.Resize(n);
    // A new particle was inside no trigger, whoever held its place before.
    if (usesTriggerBits)
        for (size_t i = old; i < n; ++i)
            triggerBits.Set(i, false);
}

void ParticleSystemParticles::Reserve(size_t capacity)
{
    if (position[0].capacity() >= capacity)
        return;
    ForEachArray([capacity](auto& array) { array.reserve(capacity); });
    if (usesLightBits && lightBits.bitCount < capacity)
        lightBits.Resize(capacity);
    if (usesTriggerBits && triggerBits.bitCount < capacity)
        triggerBits.Resize(capacity);
    if (usesTrails)
        ResizeTrailBuffers(trailData, capacity, ParticleTrailData::kKeepLength);
    for (int k = 0; k < 2; ++k)
        if (usesCustomData[k])
            customData[k].reserve(capacity);
}

void ParticleSystemParticles::CopyParticle(size_t destination, size_t source)
{
    ForEachArray([destination, source](auto& array) { array[destination] = array[source]; });
    if (usesLightBits)
        lightBits.Set(destination, lightBits.Get(source));
    if (usesTriggerBits)
        triggerBits.Set(destination, triggerBits.Get(source));
    if (usesTrails && source < trailData.trailCapacity && destination < trailData.trailCapacity)
    {
        ParticleTrailData& t = trailData;
        const uint64_t length = t.trailHistoryLength;
        t.trailNewest[destination] = t.trailNewest[source];
        t.trailOldest[destination] = t.trailOldest[source];
        t.trailPointCount[destination] = t.trailPointCount[source];
        for (uint64_t k = 0; k < t.trailPointCount[source] && length != 0; ++k)
        {
            const uint64_t slot = (t.trailOldest[source] + k) % length;
            t.trailHistory[destination * length + slot] = t.trailHistory[source * length + slot];
        }
    }
    for (int k = 0; k < 2; ++k)
        if (usesCustomData[k])
            customData[k][destination] = customData[k][source];
}

void ParticleSystemParticles::CloseGap(size_t alignedStart, size_t start, size_t n)
{
    const size_t gap = alignedStart - start;
    const size_t moved = std::min(gap, n);
    for (size_t i = 0; i < moved; ++i)
        CopyParticle(start + i, alignedStart + n - 1 - i);
    ResizeArrays(start + n);
}

void ParticleSystemParticles::PadToMultipleOf4()
{
    const size_t count = GetParticleCount();
    if (count == 0)
        return;
    const size_t padded = std::min((count + 3) & ~size_t(3), position[0].capacity());
    const size_t last = count - 1;
    auto pad = [&](dynamic_array<float>& array) {
        float* data = array.data();
        for (size_t i = count; i < padded && i < array.capacity(); ++i)
            data[i] = data[last];
    };
    for (int k = 0; k < 3; ++k)
    {
        pad(position[k]);
        pad(velocity[k]);
        pad(animatedVelocity[k]);
    }
    pad(size[0]);
    if (uses3DSize)
    {
        pad(size[1]);
        pad(size[2]);
    }
    pad(rotation[2]);
    if (uses3DRotation)
    {
        pad(rotation[0]);
        pad(rotation[1]);
    }
    pad(lifePercent);
}

namespace
{
void FillTo(dynamic_array<float>& array, size_t count, size_t capacity, float value)
{
    array.clear();
    array.reserve(capacity);
    array.resize_initialized(count, value);
}
} // namespace

void ParticleSystemParticles::AddAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    const size_t count = GetParticleCount(), capacity = GetCapacity();
    FillTo(axisOfRotation[0], count, capacity, 0.0f);
    FillTo(axisOfRotation[1], count, capacity, 1.0f);
    FillTo(axisOfRotation[2], count, capacity, 0.0f);
    usesAxisOfRotation = true;
}

void ParticleSystemParticles::AddRotationalSpeed()
{
    if (usesRotationalSpeed)
        return;
    const size_t count = GetParticleCount(), capacity = GetCapacity();
    FillTo(rotationalSpeed[2], count, capacity, 0.0f);
    if (uses3DRotation)
    {
        FillTo(rotationalSpeed[0], count, capacity, 0.0f);
        FillTo(rotationalSpeed[1], count, capacity, 0.0f);
    }
    usesRotationalSpeed = true;
}

void ParticleSystemParticles::Add3DRotation()
{
    if (uses3DRotation)
        return;
    const size_t count = GetParticleCount(), capacity = GetCapacity();
    FillTo(rotation[0], count, capacity, 0.0f);
    FillTo(rotation[1], count, capacity, 0.0f);
    if (usesRotationalSpeed)
    {
        FillTo(rotationalSpeed[0], count, capacity, 0.0f);
        FillTo(rotationalSpeed[1], count, capacity, 0.0f);
    }
    uses3DRotation = true;
}

void ParticleSystemParticles::Add3DSize()
{
    if (uses3DSize)
        return;
    const size_t capacity = GetCapacity();
    for (int k = 1; k < 3; ++k)
    {
        size[k] = size[0];
        size[k].reserve(capacity);
    }
    uses3DSize = true;
}

void ParticleSystemParticles::AddEmitterVelocity()
{
    if (usesEmitterVelocity)
        return;
    const size_t count = GetParticleCount(), capacity = GetCapacity();
    for (int k = 0; k < 3; ++k)
        FillTo(emitterVelocity[k], count, capacity, 0.0f);
    usesEmitterVelocity = true;
}

void ParticleSystemParticles::AddLightBits()
{
    if (usesLightBits)
        return;
    lightBits.Resize(std::max(GetCapacity(), lightBits.bitCount));
    usesLightBits = true;
}

void ParticleSystemParticles::AddTrails()
{
    if (usesTrails)
        return;
    usesTrails = true;
    ResizeTrailBuffers(trailData, std::max<size_t>(GetCapacity(), GetParticleCount()), ParticleTrailData::kKeepLength);
}

void ParticleSystemParticles::SetEmitAccumulatorCount(int count)
{
    count = std::min(std::max(count, 0), 2);
    for (int k = emitAccumulatorCount; k < count; ++k)
        FillTo(emitAccumulator[k], GetParticleCount(), GetCapacity(), 0.0f);
    emitAccumulatorCount = count;
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    usesCollisionEvents = on;
    if (!on)
        collisionEvents.clear();
}

void ParticleSystemParticles::SetUsesTriggerBits(bool on)
{
    if (on == usesTriggerBits)
        return;
    usesTriggerBits = on;
    triggerBits.Resize(on ? GetParticleCount() : 0);
}

void ParticleSystemParticles::AddCustomData(int stream)
{
    if (usesCustomData[stream])
        return;
    customData[stream].reserve(GetCapacity());
    customData[stream].resize_initialized(GetParticleCount(), ParticleCustomData{0, 0, 0, 0});
    usesCustomData[stream] = true;
}

void ParticleSystemParticles::ResetTrails()
{
    // Also while trails are off: the histories must not come back when they are turned on again.
    for (size_t j = 0; j < trailData.trailCapacity; ++j)
        trailData.ResetParticle(j);
}

void ParticleSystemParticles::CopyToParticleRecords(size_t from, size_t count, ParticleRecord* out) const
{
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = from + n;
        ParticleRecord& r = out[n];
        r.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        r.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        r.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        r.emitterVelocity = usesEmitterVelocity
                                ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i])
                                : Vector3f(0, 0, 0);
        r.axisOfRotation = usesAxisOfRotation
                               ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i])
                               : Vector3f(0, 1, 0);
        r.rotation =
            uses3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i]) : Vector3f(0, 0, rotation[2][i]);
        if (usesRotationalSpeed)
            r.rotationalSpeed = uses3DRotation
                                    ? Vector3f(rotationalSpeed[0][i], rotationalSpeed[1][i], rotationalSpeed[2][i])
                                    : Vector3f(0, 0, rotationalSpeed[2][i]);
        r.size =
            uses3DSize ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
        __builtin_memcpy(&r.color, &color[i], 4);
        r.randomSeed = randomSeed[i];
        r.remainingLifetime = (1.0f - lifePercent[i] / 100.0f) / lifetimeReciprocal[i];
        r.startLifetime = 1.0f / lifetimeReciprocal[i];
        for (int k = 0; k < 2; ++k)
            r.emitAccumulator[k] = k < emitAccumulatorCount ? emitAccumulator[k][i] : 0.0f;
    }
}
