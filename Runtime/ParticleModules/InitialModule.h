#pragma once
// InitialModule: the start values of new particles (lifetime, speed, colour, size, rotation), the
// gravity modifier and the particle budget, with the generator that draws them. The one module
// that is always on.
//
//     InitialModule initial;                         // 5 s at 5 units/s, size 1, 1000 particles
//     initial.startSize.scalar = 2.0f;
//     initial.CheckConsistency();                    // as after every load
//     initial.InitSeed(mainSettings.randomSeed);

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;
struct ParticleEmissionRecord;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule() { Reset(); }

    // Enabled; lifetime 5, speed 5, white, size 1 on every axis, no rotation, no gravity, 1000
    // particles; the cached emit values at their defaults. The curves' states and keys and the
    // generator stay as they are.
    void Reset();
    // Lifetime 0.05 … 100000, speed and gravity modifier ±100000, sizes 0 … 100000 (each curve
    // rebuilt), the particle budget at least 0, the rotation direction share 0 … 1.
    void CheckConsistency();

    void InitSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

    // The values an emit with parameters multiplies and adds into the start values.
    void SetCachedState(ColorRGBA32 color, const Vector3f& sizeScale, const Vector3f& rotationOffset,
                        const Vector3f& axisOfRotation)
    {
        cachedColor = color;
        cachedSizeScale = sizeScale;
        cachedRotationOffset = rotationOffset;
        cachedAxisOfRotation = axisOfRotation;
    }
    void ResetCachedState()
    {
        SetCachedState(ColorRGBA32(255, 255, 255, 255), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f),
                       Vector3f(0.0f, 0.0f, 0.0f));
    }

    // Start values for the particles from fromIndex to the end of the arrays (groups of four, one
    // generator stream a lane): seed, the emitter matrix's translation and normalised third
    // column, lifetime, size, rotation, colour at loop time emissionTime; every optional array
    // of the storage reset for them.
    void Start(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles,
               const Matrix4x4f& emitterMatrix, size_t fromIndex, float emissionTime);
    // The procedural path's start: regenerates the particles of one emission record that are
    // still alive at the record's age, from the module's generator in the same steps as every
    // time, written from particleCount on (the storage sized for all candidates); particleCount
    // grows by the groups written. The emitter matrix gives position and direction.
    void UpdateProcedural(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles,
                          const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                          const ParticleEmissionRecord& record, size_t& particleCount);
    // Gravity over dt for the particles [fromIndex, endIndex) (dt[k] for lane k of each group),
    // rotated into the emitter's space unless the system simulates in world space; the animated
    // velocity (and the rotational speed when a rotation module is on) cleared for the range.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4],
                bool rotationModuleOn) const;
    // The gravity vector: zero when the modifier's scalar is 0, else the physics module's, or
    // (0, -9.81, 0) with a one-time warning when there is none.
    Vector3f GetGravity() const;

    // Serialized as "InitialModule" (version 3): "enabled" (aligned), "startLifetime",
    // "startSpeed", "startColor", "startSize", "startSizeY", "startSizeZ", "startRotationX",
    // "startRotationY", "startRotation", "randomizeRotationDirection", "maxNumParticles",
    // "size3D", "rotation3D" (aligned), "gravityModifier". The type-tree read upgrades version 1
    // (a legacy "inheritVelocity" share) and version 2 (a plain float gravity modifier).
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        // Always on: a read that finds no flag leaves it on.
        enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startSizeY, "startSizeY");
        transfer.Transfer(startSizeZ, "startSizeZ");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            float legacyGravity = 0.0f;
            transfer.Transfer(legacyGravity, "gravityModifier");
            gravityModifier.SetConstantScalar(legacyGravity);
        }
        else
        {
            transfer.Transfer(gravityModifier, "gravityModifier");
        }
    }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    // Share of particles whose start rotation is negated.
    float randomizeRotationDirection;
    // Read only from version 1 data; the particle system turns it into the inherit velocity module.
    float inheritVelocity;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    Xorshift128x4 random;
    ColorRGBA32 cachedColor;
    Vector3f cachedSizeScale;
    Vector3f cachedRotationOffset;
    Vector3f cachedAxisOfRotation;
};
