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

inline GroupRandom Step(Xorshift128x4& random)
{
    GroupRandom out;
    const uint4 v = random.Get4();
    for (int k = 0; k < 4; ++k)
        out.bits[k] = v[k];
    return out;
}

std::atomic<bool> s_GravityWarned(false);

// The value for a particle: a constant needs no evaluation.
inline float Value(const MinMaxCurve& curve, float t, uint32_t bits)
{
    return curve.minMaxState == kMinMaxStateConstant ? curve.scalar : curve.Evaluate(t, Random01(bits));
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
    ColorRGBA32* color = particles.color.data();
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
            seedOf[i] = seed;
            for (int c = 0; c < 3; ++c)
            {
                position[c][i] = origin[c];
                velocity[c][i] = direction[c];
                animated[c][i] = 0.0f;
            }
            life[i] = 0.0f;
            const float lifetime = Value(startLifetime, t, lifetimes.bits[k]);
            reciprocal[i] = 1.0f / std::max(lifetime, 1e-5f);

            const float sizeX = std::max(0.0f, Value(startSize, t, sizes.bits[k]));
            size[0][i] = cachedSizeScale.x * sizeX;
            if (particles.uses3DSize)
            {
                const float y = size3D ? std::max(0.0f, Value(startSizeY, t, sizesY.bits[k])) : sizeX;
                const float z = size3D ? std::max(0.0f, Value(startSizeZ, t, sizesZ.bits[k])) : sizeX;
                size[1][i] = cachedSizeScale.y * y;
                size[2][i] = cachedSizeScale.z * z;
            }

            const float sign = RandomFromParticleSeed(seed, 0xFF2BB1A4u) > randomizeRotationDirection ? 1.0f : -1.0f;
            rotation[2][i] = sign * (cachedRotationOffset.z + Value(startRotation, t, rotations.bits[k]));
            if (particles.uses3DRotation)
            {
                rotation[0][i] =
                    rotation3D ? sign * (cachedRotationOffset.x + Value(startRotationX, t, rotationsX.bits[k])) : 0.0f;
                rotation[1][i] =
                    rotation3D ? sign * (cachedRotationOffset.y + Value(startRotationY, t, rotationsY.bits[k])) : 0.0f;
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

            const ColorRGBA32 start = startColor.GetMode() == kMinMaxGradientColor
                                          ? startColor.maxColor
                                          : startColor.EvaluateColor(t, Random01(colors.bits[k]));
            color[i] = MultiplyColor32(start, cachedColor);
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
                const float add = lane[0][c];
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
