#pragma once
// A small particle storage for the motion module tests: n particles with given seeds, ages and
// velocities, the optional arrays a test asks for, and the records the updates read.

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

struct MotionTestParticles
{
    ParticleSystemParticles particles;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;

    // n particles at the origin at rest, seeds 1000 + i, age 50 %, start lifetime 2 s.
    explicit MotionTestParticles(size_t n)
    {
        particles.Reserve((n + 31) & ~size_t(31));
        particles.ResizeArrays(n);
        for (size_t i = 0; i < n; ++i)
        {
            particles.randomSeed[i] = 1000u + static_cast<uint32_t>(i);
            particles.lifePercent[i] = 50.0f;
            particles.lifetimeReciprocal[i] = 0.5f;
            for (int c = 0; c < 3; ++c)
                particles.position[c][i] = particles.velocity[c][i] = particles.animatedVelocity[c][i] = 0.0f;
        }
        settings.moveWithTransform = kSimulationSpaceLocal;
    }

    size_t Count() const { return particles.GetParticleCount(); }

    void SetVelocity(size_t i, const Vector3f& v)
    {
        for (int c = 0; c < 3; ++c)
            particles.velocity[c][i] = v[c];
    }
    void SetPosition(size_t i, const Vector3f& v)
    {
        for (int c = 0; c < 3; ++c)
            particles.position[c][i] = v[c];
    }
    Vector3f Velocity(size_t i) const
    {
        return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]);
    }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity[0][i], particles.animatedVelocity[1][i],
                        particles.animatedVelocity[2][i]);
    }
    Vector3f Position(size_t i) const
    {
        return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
    }
    Vector3f Total(size_t i) const { return Velocity(i) + Animated(i); }

    // The emitter turned by degrees about z: localToWorld and worldToLocal.
    void TurnEmitterAboutZ(float degrees)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        state.localToWorld.SetTRS(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), a), Vector3f(1, 1, 1));
        Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
    }
};

inline void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
