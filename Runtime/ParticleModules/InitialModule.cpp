#include "Runtime/ParticleModules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void InitialModule::Reset()
{
    enabled = true;
    startLifetime.SetScalar(5.0f);
    startSpeed.SetScalar(5.0f);
    startColor.minMaxState = kMinMaxGradientColor;
    startColor.minColor = ColorRGBA32(255, 255, 255, 255);
    startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    startSize.SetScalar(1.0f);
    startSizeY.SetScalar(1.0f);
    startSizeZ.SetScalar(1.0f);
    startRotationX.SetScalar(0.0f);
    startRotationY.SetScalar(0.0f);
    startRotation.SetScalar(0.0f);
    gravityModifier.SetScalar(0.0f);
    randomizeRotationDirection = 0.0f;
    inheritVelocity = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    ResetCachedState();
}

void InitialModule::CheckConsistency()
{
    const float kLargest = 100000.0f;
    startLifetime.ClampScalar(0.05f, kLargest);
    startSpeed.ClampScalar(-kLargest, kLargest);
    startSize.ClampScalar(0.0f, kLargest);
    startSizeY.ClampScalar(0.0f, kLargest);
    startSizeZ.ClampScalar(0.0f, kLargest);
    gravityModifier.ClampScalar(-kLargest, kLargest);
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    randomizeRotationDirection = randomizeRotationDirection < 0.0f   ? 0.0f
                                 : randomizeRotationDirection > 1.0f ? 1.0f
                                                                     : randomizeRotationDirection;
}

namespace
{
inline float4 Broadcast(float v)
{
    return float4{v, v, v, v};
}

inline uint4 Broadcast4(uint32_t v)
{
    return uint4{v, v, v, v};
}

inline uint32_t ColorBits(ColorRGBA32 color)
{
    uint32_t bits;
    __builtin_memcpy(&bits, &color, sizeof(bits));
    return bits;
}

inline float4 Max4(float4 v, float floor)
{
    const float4 f = Broadcast(floor);
    return v > f ? v : f;
}

inline void Store4(float* to, float4 v)
{
    __builtin_memcpy(to, &v, sizeof(v));
}

inline void Store4(uint32_t* to, uint4 v)
{
    __builtin_memcpy(to, &v, sizeof(v));
}

// The values of a group: a constant needs no evaluation and no draw.
inline float4 Value4(const MinMaxCurve& curve, float t, uint4 bits)
{
    if (curve.minMaxState == kMinMaxStateConstant)
        return Broadcast(curve.scalar);
    float4 out;
    for (int k = 0; k < 4; ++k)
        out[k] = curve.Evaluate(t, Random01(bits[k]));
    return out;
}

std::atomic<bool> s_GravityWarned(false);

// Every optional array of the storage reset for the new particles [fromIndex, end).
void ClearOptionalArrays(ParticleSystemParticles& particles, size_t fromIndex, size_t end, const Vector3f& axis)
{
    if (particles.usesRotationalSpeed)
    {
        for (int c = particles.uses3DRotation ? 0 : 2; c < 3; ++c)
            std::fill(particles.rotationalSpeed[c].data() + fromIndex, particles.rotationalSpeed[c].data() + end, 0.0f);
    }
    if (particles.usesEmitterVelocity)
        for (int c = 0; c < 3; ++c)
            std::fill(particles.emitterVelocity[c].data() + fromIndex, particles.emitterVelocity[c].data() + end, 0.0f);
    if (particles.usesAxisOfRotation)
        for (int c = 0; c < 3; ++c)
            std::fill(particles.axisOfRotation[c].data() + fromIndex, particles.axisOfRotation[c].data() + end,
                      axis[c]);
    for (int a = 0; a < particles.emitAccumulatorCount; ++a)
        std::fill(particles.emitAccumulator[a].data() + fromIndex, particles.emitAccumulator[a].data() + end, 0.0f);
    if (particles.usesLightBits)
        for (size_t i = fromIndex; i < end && i < particles.lightBits.bitCount; ++i)
            particles.lightBits.Set(i, false);
    if (particles.usesTriggerBits)
        for (size_t i = fromIndex; i < end && i < particles.triggerBits.bitCount; ++i)
            particles.triggerBits.Set(i, false);
    if (particles.usesTrails)
        for (size_t i = fromIndex; i < end && i < particles.trailData.trailCapacity; ++i)
            particles.trailData.ResetParticle(i);
    for (int d = 0; d < 2; ++d)
        if (particles.usesCustomData[d])
            for (size_t i = fromIndex; i < end && i < particles.customData[d].size(); ++i)
                particles.customData[d][i] = ParticleCustomData{0, 0, 0, 0};
}

} // namespace

void InitialModule::Start(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles,
                          const Matrix4x4f& emitterMatrix, size_t fromIndex, float emissionTime)
{
    const size_t end = particles.GetParticleCount();
    const float t = emissionTime / settings.lengthInSec;
    const Vector3f origin = emitterMatrix.GetPosition();
    Vector3f direction = emitterMatrix.GetAxisZ();
    const float lengthSquared = Dot(direction, direction);
    direction = lengthSquared > 1e-5f ? direction / std::sqrt(lengthSquared) : Vector3f(0, 0, 0);
    const bool axisGiven = Dot(cachedAxisOfRotation, cachedAxisOfRotation) > 1e-5f;
    const Vector3f axis = axisGiven ? cachedAxisOfRotation : Vector3f(0, 0, 1);
    const bool draws3DSize = particles.uses3DSize && size3D;
    const bool draws3DRotation = particles.uses3DRotation && rotation3D;
    const bool constantColor = startColor.GetMode() == kMinMaxGradientColor;
    const uint4 constantColorBits = Broadcast4(ColorBits(MultiplyColor32(startColor.maxColor, cachedColor)));
    const float4 originLane[3] = {Broadcast(origin.x), Broadcast(origin.y), Broadcast(origin.z)};
    const float4 directionLane[3] = {Broadcast(direction.x), Broadcast(direction.y), Broadcast(direction.z)};
    // Raw views of the arrays: the loop below is the hottest code of a burst.
    uint32_t* seedOf = particles.randomSeed.data();
    float* position[3] = {particles.position[0].data(), particles.position[1].data(), particles.position[2].data()};
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                          particles.animatedVelocity[2].data()};
    float* size[3] = {particles.size[0].data(), particles.size[1].data(), particles.size[2].data()};
    float* rotation[3] = {particles.rotation[0].data(), particles.rotation[1].data(), particles.rotation[2].data()};
    float* life = particles.lifePercent.data();
    float* reciprocal = particles.lifetimeReciprocal.data();
    // Colours are written as their four bytes in one word.
    static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t), "a colour is one word");
    uint32_t* colorWords = reinterpret_cast<uint32_t*>(particles.color.data());
    const float4 zero = {0, 0, 0, 0};
    for (size_t group = fromIndex; group < end; group += 4)
    {
        const size_t count = std::min<size_t>(4, end - group);
        const uint4 seeds = random.Get4();
        const uint4 lifetimes = random.Get4();
        const uint4 sizes = random.Get4();
        uint4 sizesY = {}, sizesZ = {};
        if (draws3DSize)
        {
            sizesY = random.Get4();
            sizesZ = random.Get4();
        }
        const uint4 rotations = random.Get4();
        uint4 rotationsX = {}, rotationsY = {};
        if (draws3DRotation)
        {
            rotationsX = random.Get4();
            rotationsY = random.Get4();
        }
        const uint4 colors = random.Get4();

        // The group's values four wide, kept in registers; a group cut short by the store's end
        // writes its lanes one by one.
        const float4 lifeReciprocal = 1.0f / Max4(Value4(startLifetime, t, lifetimes), 1e-5f);
        const float4 sizeX = Max4(Value4(startSize, t, sizes), 0.0f);
        float4 sizeLane[3] = {cachedSizeScale.x * sizeX, zero, zero};
        if (particles.uses3DSize)
        {
            sizeLane[1] = cachedSizeScale.y * (size3D ? Max4(Value4(startSizeY, t, sizesY), 0.0f) : sizeX);
            sizeLane[2] = cachedSizeScale.z * (size3D ? Max4(Value4(startSizeZ, t, sizesZ), 0.0f) : sizeX);
        }
        const int4 kept = RandomFromParticleSeed4(seeds, 0xFF2BB1A4u) > Broadcast(randomizeRotationDirection);
        const float4 sign = kept ? Broadcast(1.0f) : Broadcast(-1.0f);
        float4 rotationLane[3] = {zero, zero, sign * (cachedRotationOffset.z + Value4(startRotation, t, rotations))};
        if (particles.uses3DRotation && rotation3D)
        {
            rotationLane[0] = sign * (cachedRotationOffset.x + Value4(startRotationX, t, rotationsX));
            rotationLane[1] = sign * (cachedRotationOffset.y + Value4(startRotationY, t, rotationsY));
        }
        uint4 colorLane = constantColorBits;
        if (!constantColor)
            for (int k = 0; k < 4; ++k)
                colorLane[k] =
                    ColorBits(MultiplyColor32(startColor.EvaluateColor(t, Random01(colors[k])), cachedColor));

        if (count == 4)
        {
            Store4(seedOf + group, seeds);
            for (int c = 0; c < 3; ++c)
            {
                Store4(position[c] + group, originLane[c]);
                Store4(velocity[c] + group, directionLane[c]);
                Store4(animated[c] + group, zero);
            }
            Store4(life + group, zero);
            Store4(reciprocal + group, lifeReciprocal);
            Store4(size[0] + group, sizeLane[0]);
            Store4(rotation[2] + group, rotationLane[2]);
            if (particles.uses3DSize)
            {
                Store4(size[1] + group, sizeLane[1]);
                Store4(size[2] + group, sizeLane[2]);
            }
            if (particles.uses3DRotation)
            {
                Store4(rotation[0] + group, rotationLane[0]);
                Store4(rotation[1] + group, rotationLane[1]);
            }
            Store4(colorWords + group, colorLane);
            continue;
        }
        for (size_t k = 0; k < count; ++k)
        {
            const size_t i = group + k;
            seedOf[i] = seeds[k];
            for (int c = 0; c < 3; ++c)
            {
                position[c][i] = origin[c];
                velocity[c][i] = direction[c];
                animated[c][i] = 0.0f;
            }
            life[i] = 0.0f;
            reciprocal[i] = lifeReciprocal[k];
            size[0][i] = sizeLane[0][k];
            rotation[2][i] = rotationLane[2][k];
            if (particles.uses3DSize)
            {
                size[1][i] = sizeLane[1][k];
                size[2][i] = sizeLane[2][k];
            }
            if (particles.uses3DRotation)
            {
                rotation[0][i] = rotationLane[0][k];
                rotation[1][i] = rotationLane[1][k];
            }
            colorWords[i] = colorLane[k];
        }
    }
    ClearOptionalArrays(particles, fromIndex, end, axis);
}

void InitialModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4],
                           bool rotationModuleOn) const
{
    const Vector3f g = GetGravity();
    const float tn = state.time / settings.lengthInSec;
    const bool local = settings.moveWithTransform != kSimulationSpaceWorld;
    auto toSimulationSpace = [&](const Vector3f& v) { return local ? state.worldToLocal.MultiplyVector3(v) : v; };
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    if (gravityModifier.minMaxState > kMinMaxStateCurve)
    {
        // G per lane; the rotation into the simulation space is linear, so it is taken once.
        const Vector3f rotated = toSimulationSpace(g);
        Vector3f lane[4];
        for (int k = 0; k < 4; ++k)
            lane[k] = rotated * dt[k];
        const uint32_t* seeds = particles.randomSeed.data();
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            const Vector3f& G = lane[(i - fromIndex) & 3];
            const float m = gravityModifier.Evaluate(tn, RandomFromParticleSeed(seeds[i], 0xE2B7C3C3u));
            for (int c = 0; c < 3; ++c)
                velocity[c][i] += G[c] * m;
        }
    }
    else if (Dot(g, g) > 9.99999905e-9f)
    {
        const float m = gravityModifier.Evaluate(tn, 0.0f);
        const Vector3f rotated = toSimulationSpace(g * m);
        Vector3f lane[4];
        for (int k = 0; k < 4; ++k)
            lane[k] = rotated * dt[k];
        const bool sameSteps = dt[0] == dt[1] && dt[1] == dt[2] && dt[2] == dt[3];
        for (int c = 0; c < 3; ++c)
        {
            float* v = velocity[c];
            if (sameSteps)
            {
                // A step of 0 (a burst's start) adds nothing.
                const float add = lane[0][c];
                if (add != 0.0f)
                    for (size_t i = fromIndex; i < endIndex; ++i)
                        v[i] += add;
            }
            else
            {
                for (size_t i = fromIndex; i < endIndex; ++i)
                    v[i] += lane[(i - fromIndex) & 3][c];
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        std::fill(particles.animatedVelocity[c].data() + fromIndex, particles.animatedVelocity[c].data() + endIndex,
                  0.0f);
    if (particles.usesRotationalSpeed && rotationModuleOn)
    {
        for (int c = particles.uses3DRotation ? 0 : 2; c < 3; ++c)
            std::fill(particles.rotationalSpeed[c].data() + fromIndex, particles.rotationalSpeed[c].data() + endIndex,
                      0.0f);
    }
}

Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0, 0, 0);
    if (IPhysics* physics = GetPhysicsModuleInterface())
        return physics->GetGravity();
    if (!s_GravityWarned.exchange(true))
        LogWarningMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                          "default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix "
                          "this.");
    return Vector3f(0, -9.81f, 0);
}

void InitialModule::UpdateProcedural(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles,
                                     const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                                     const ParticleEmissionRecord& record, size_t& particleCount)
{
    const float t = record.time / settings.lengthInSec;
    const Vector3f origin = emitterMatrix.GetPosition();
    Vector3f direction = emitterMatrix.GetAxisZ();
    const float lengthSquared = Dot(direction, direction);
    direction = lengthSquared > 1e-5f ? direction / std::sqrt(lengthSquared) : Vector3f(0, 0, 0);
    const bool draws3DSize = particles.uses3DSize && size3D;
    const bool draws3DRotation = particles.uses3DRotation && rotation3D;
    const int64_t n = record.count;
    const float spread = static_cast<float>(record.spreadCount);
    for (int64_t g = 0; g < n; g += 4)
    {
        float age[4], lifetime[4], remaining[4];
        const uint4 lifetimes = random.Get4();
        bool anyAlive = false;
        for (int k = 0; k < 4; ++k)
        {
            const float index = static_cast<float>(g + k);
            age[k] = index < spread ? record.age + record.spacing * (record.accumulator + index) : record.age;
            lifetime[k] = std::max(1e-5f, startLifetime.Evaluate(t, Random01(lifetimes[k])));
            remaining[k] = lifetime[k] - age[k];
            // Only the record's own candidates count: the lanes past its count are not written.
            anyAlive = anyAlive || (g + k < n && remaining[k] > 0.0f);
        }
        if (!anyAlive)
            continue;
        const size_t base = particleCount;
        const int lanes = static_cast<int>(std::min<int64_t>(n - g, 4));
        const uint4 seeds = random.Get4();
        const uint4 sizes = random.Get4();
        uint4 sizesY = {}, sizesZ = {};
        if (draws3DSize)
        {
            sizesY = random.Get4();
            sizesZ = random.Get4();
        }
        const uint4 rotations = random.Get4();
        uint4 rotationsX = {}, rotationsY = {};
        if (draws3DRotation)
        {
            rotationsX = random.Get4();
            rotationsY = random.Get4();
        }
        const uint4 colors = random.Get4();
        for (int k = 0; k < lanes; ++k)
        {
            const size_t i = base + static_cast<size_t>(k);
            particles.randomSeed[i] = seeds[k];
            for (int c = 0; c < 3; ++c)
            {
                particles.position[c][i] = origin[c];
                particles.velocity[c][i] = direction[c];
                particles.animatedVelocity[c][i] = 0.0f;
            }
            const float reciprocal = 1.0f / lifetime[k];
            particles.lifetimeReciprocal[i] = reciprocal;
            particles.lifePercent[i] = (1.0f - remaining[k] * reciprocal) * 100.0f;
            const float sizeX = std::max(0.0f, startSize.Evaluate(t, Random01(sizes[k])));
            particles.size[0][i] = sizeX;
            if (particles.uses3DSize)
            {
                particles.size[1][i] =
                    draws3DSize ? std::max(0.0f, startSizeY.Evaluate(t, Random01(sizesY[k]))) : sizeX;
                particles.size[2][i] =
                    draws3DSize ? std::max(0.0f, startSizeZ.Evaluate(t, Random01(sizesZ[k]))) : sizeX;
            }
            const float sign =
                RandomFromParticleSeed(seeds[k], 0xFF2BB1A4u) > randomizeRotationDirection ? 1.0f : -1.0f;
            particles.rotation[2][i] = sign * startRotation.Evaluate(t, Random01(rotations[k]));
            if (particles.uses3DRotation)
            {
                particles.rotation[0][i] =
                    draws3DRotation ? sign * startRotationX.Evaluate(t, Random01(rotationsX[k])) : 0.0f;
                particles.rotation[1][i] =
                    draws3DRotation ? sign * startRotationY.Evaluate(t, Random01(rotationsY[k])) : 0.0f;
            }
            particles.color[i] = startColor.EvaluateColor(t, Random01(colors[k]));
        }
        ClearOptionalArrays(particles, base, base + static_cast<size_t>(lanes), Vector3f(0, 0, 1));
        if (particles.usesEmitterVelocity)
            for (int k = 0; k < lanes; ++k)
                for (int c = 0; c < 3; ++c)
                    particles.emitterVelocity[c][base + static_cast<size_t>(k)] = emitterVelocity[c];
        particleCount += static_cast<size_t>(lanes);
    }
}
