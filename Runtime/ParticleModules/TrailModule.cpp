#include "Runtime/ParticleModules/TrailModule.h"

#include <algorithm>

#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
void SetConstantOne(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxStateConstant;
    curve.scalar = 1.0f;
    curve.Rebuild();
}

// NaN stays as it is, as with every clamp of the stored settings.
float Clamp(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    SetConstantOne(lifetime);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = kMinMaxGradientColor;
    colorOverTrail.minMaxState = kMinMaxGradientColor;
    SetConstantOne(widthOverTrail);
    trailTime = 0.0f;
    trailVertexCount = 0;
}

void TrailModule::CheckConsistency()
{
    ratio = Clamp(ratio, 0.0f, 1.0f);
    lifetime.ClampScalar(0.0f, 1.0f);
    if (minVertexDistance < 0.0f)
        minVertexDistance = 0.0f;
    if (widthOverTrail.scalar <= 0.0f)
        widthOverTrail.scalar = 0.0f;
    widthOverTrail.Rebuild();
}

void TrailModule::UpdatePostSimulation(const ParticleSystemMainSettings& settings,
                                       const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                                       size_t fromIndex, const float dt[4])
{
    trailTime += dt[0];
    const float now = trailTime;
    const size_t count = particles.GetParticleCount();
    if (fromIndex >= count)
        return;
    ParticleTrailData& t = particles.trailData;
    if (t.trailCapacity < count)
        ResizeTrailBuffers(t, std::max<uint64_t>(particles.GetCapacity(), count), ParticleTrailData::kKeepLength);
    const bool toWorld = worldSpace && settings.moveWithTransform != kSimulationSpaceWorld;
    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    for (size_t j = fromIndex; j < count; ++j)
    {
        float life = lifetime.Evaluate(particles.lifePercent[j] * 0.01f,
                                       RandomFromParticleSeed(particles.randomSeed[j], 0x34BBAB1Bu));
        if (sizeAffectsLifetime)
        {
            float size = particles.size[0][j];
            if (particles.uses3DSize)
                size = std::max({size, particles.size[1][j], particles.size[2][j]});
            life *= size;
        }
        // Seconds a point lives: its share of the particle's start lifetime.
        const float pointLifetime = life / particles.lifetimeReciprocal[j];
        while (t.trailPointCount[j] != 0)
        {
            const uint64_t oldest = t.trailOldest[j];
            if (!(now > pointLifetime + t.trailHistory[j * t.trailHistoryLength + oldest].time))
                break;
            t.trailOldest[j] = (oldest + 1) % t.trailHistoryLength;
            --t.trailPointCount[j];
        }
        if (ratio == 0.0f)
            continue;
        if (RandomFromParticleSeed(particles.randomSeed[j], 0x8ABFF360u) > ratio)
            continue;
        if (particles.lifePercent[j] >= 100.0f)
            continue;
        Vector3f p(particles.position[0][j], particles.position[1][j], particles.position[2][j]);
        if (toWorld)
            p = state.localToWorld.MultiplyPoint3(p);
        if (t.trailPointCount[j] != 0)
        {
            const ParticleTrailPoint& newest = t.trailHistory[j * t.trailHistoryLength + t.trailNewest[j]];
            const Vector3f d(p.x - newest.x, p.y - newest.y, p.z - newest.z);
            if (!(Dot(d, d) > minDistanceSquared))
                continue;
        }
        if (t.trailPointCount[j] == t.trailHistoryLength)
            ResizeTrailBuffers(t, std::max<uint64_t>(particles.GetCapacity(), t.trailCapacity),
                               2 * t.trailHistoryLength);
        const uint64_t slot = (t.trailNewest[j] + 1) % t.trailHistoryLength;
        t.trailNewest[j] = slot;
        t.trailHistory[j * t.trailHistoryLength + slot] = ParticleTrailPoint{p.x, p.y, p.z, now};
        ++t.trailPointCount[j];
    }
}

void TrailModule::UpdateVertexCount(const ParticleSystemParticles& particles)
{
    const ParticleTrailData& t = particles.trailData;
    const size_t count = std::min<size_t>(particles.GetParticleCount(), t.trailCapacity);
    uint64_t vertices = 0;
    for (size_t j = 0; j < count; ++j)
        if (t.trailPointCount[j] != 0)
            vertices += 2 * t.trailPointCount[j] + 4;
    trailVertexCount = vertices;
}
