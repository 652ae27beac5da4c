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
struct GroupRandom
{
    uint32_t bits[4];
};

GroupRandom Step(Xorshift128x4& random)
{
    GroupRandom out;
    const uint4 v = random.Get4();
    for (int k = 0; k < 4; ++k)
        out.bits[k] = v[k];
    return out;
}

std::atomic<bool> s_GravityWarned(false);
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
    for (size_t group = fromIndex; group < end; group += 4)
    {
        const size_t count = std::min<size_t>(4, end - group);
        const GroupRandom seeds = Step(random);
        const GroupRandom lifetimes = Step(random);
        const GroupRandom sizes = Step(random);
        GroupRandom sizesY = {}, sizesZ = {};
        if (particles.uses3DSize && size3D)
        {
            sizesY = Step(random);
            sizesZ = Step(random);
        }
        const GroupRandom rotations = Step(random);
        GroupRandom rotationsX = {}, rotationsY = {};
        if (particles.uses3DRotation && rotation3D)
        {
            rotationsX = Step(random);
            rotationsY = Step(random);
        }
        const GroupRandom colors = Step(random);
        for (size_t k = 0; k < count; ++k)
        {
            const size_t i = group + k;
            const uint32_t seed = seeds.bits[k];
            particles.randomSeed[i] = seed;
            for (int c = 0; c < 3; ++c)
            {
                particles.position[c][i] = origin[c];
                particles.velocity[c][i] = direction[c];
                particles.animatedVelocity[c][i] = 0.0f;
            }
            particles.lifePercent[i] = 0.0f;
            const float lifetime = startLifetime.Evaluate(t, Random01(lifetimes.bits[k]));
            particles.lifetimeReciprocal[i] = 1.0f / std::max(lifetime, 1e-5f);

            const float sizeX = std::max(0.0f, startSize.Evaluate(t, Random01(sizes.bits[k])));
            particles.size[0][i] = cachedSizeScale.x * sizeX;
            if (particles.uses3DSize)
            {
                const float y = size3D ? std::max(0.0f, startSizeY.Evaluate(t, Random01(sizesY.bits[k]))) : sizeX;
                const float z = size3D ? std::max(0.0f, startSizeZ.Evaluate(t, Random01(sizesZ.bits[k]))) : sizeX;
                particles.size[1][i] = cachedSizeScale.y * y;
                particles.size[2][i] = cachedSizeScale.z * z;
            }

            const float sign = RandomFromParticleSeed(seed, 0xFF2BB1A4u) > randomizeRotationDirection ? 1.0f : -1.0f;
            particles.rotation[2][i] =
                sign * (cachedRotationOffset.z + startRotation.Evaluate(t, Random01(rotations.bits[k])));
            if (particles.uses3DRotation)
            {
                particles.rotation[0][i] =
                    rotation3D
                        ? sign * (cachedRotationOffset.x + startRotationX.Evaluate(t, Random01(rotationsX.bits[k])))
                        : 0.0f;
                particles.rotation[1][i] =
                    rotation3D
                        ? sign * (cachedRotationOffset.y + startRotationY.Evaluate(t, Random01(rotationsY.bits[k])))
                        : 0.0f;
            }
            if (particles.usesRotationalSpeed)
            {
                particles.rotationalSpeed[2][i] = 0.0f;
                if (particles.uses3DRotation)
                    particles.rotationalSpeed[0][i] = particles.rotationalSpeed[1][i] = 0.0f;
            }
            if (particles.usesEmitterVelocity)
                for (int c = 0; c < 3; ++c)
                    particles.emitterVelocity[c][i] = 0.0f;

            const ColorRGBA32 start = startColor.EvaluateColor(t, Random01(colors.bits[k]));
            particles.color[i] = MultiplyColor32(start, cachedColor);
            if (particles.usesAxisOfRotation)
                for (int c = 0; c < 3; ++c)
                    particles.axisOfRotation[c][i] = axis[c];
            for (int a = 0; a < particles.emitAccumulatorCount; ++a)
                particles.emitAccumulator[a][i] = 0.0f;
            if (particles.usesLightBits && i < particles.lightBits.bitCount)
                particles.lightBits.Set(i, false);
            if (particles.usesTriggerBits && i < particles.triggerBits.bitCount)
                particles.triggerBits.Set(i, false);
            if (particles.usesTrails && i < particles.trailData.trailCapacity)
                particles.trailData.ResetParticle(i);
            for (int d = 0; d < 2; ++d)
                if (particles.usesCustomData[d] && i < particles.customData[d].size())
                    particles.customData[d][i] = ParticleCustomData{0, 0, 0, 0};
        }
    }
}

void InitialModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4],
                           bool rotationModuleOn) const
{
    const Vector3f g = GetGravity();
    const float tn = state.time / settings.lengthInSec;
    const bool local = settings.moveWithTransform != kSimulationSpaceWorld;
    auto toSimulationSpace = [&](const Vector3f& v) { return local ? state.worldToLocal.MultiplyVector3(v) : v; };
    if (gravityModifier.minMaxState > kMinMaxStateCurve)
    {
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            const Vector3f G = toSimulationSpace(g * dt[(i - fromIndex) & 3]);
            const float m = gravityModifier.Evaluate(tn, RandomFromParticleSeed(particles.randomSeed[i], 0xE2B7C3C3u));
            for (int c = 0; c < 3; ++c)
                particles.velocity[c][i] += G[c] * m;
        }
    }
    else if (Dot(g, g) > 9.99999905e-9f)
    {
        const float m = gravityModifier.Evaluate(tn, 0.0f);
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            const Vector3f V = toSimulationSpace(g * m * dt[(i - fromIndex) & 3]);
            for (int c = 0; c < 3; ++c)
                particles.velocity[c][i] += V[c];
        }
    }
    for (int c = 0; c < 3; ++c)
        std::fill(particles.animatedVelocity[c].begin() + fromIndex, particles.animatedVelocity[c].begin() + endIndex,
                  0.0f);
    if (particles.usesRotationalSpeed && rotationModuleOn)
    {
        for (int c = particles.uses3DRotation ? 0 : 2; c < 3; ++c)
            std::fill(particles.rotationalSpeed[c].begin() + fromIndex, particles.rotationalSpeed[c].begin() + endIndex,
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
