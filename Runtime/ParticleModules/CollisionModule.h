#pragma once
// CollisionModule: the settings of the module that makes particles collide with up to six planes
// or with the colliders of the physics world, and its own random generator for the response.
//
//     CollisionModule collision;                     // disabled, planes, bounce 1, no dampen
//     collision.plane[0] = ParticleTransformPPtr(floor->GetInstanceID());
//     collision.CheckConsistency();                  // as after every load
//     collision.InitSeed(mainSettings.randomSeed);
//
// Each update the particle system calls Prepare (the planes in world space, main thread), Update
// (the planes into the simulation space), UpdatePostSimulation after the particles moved (the
// detection and the response, in the update job) and Clear after the update. The planes type
// tests every particle against the planes; the world type sweeps each particle's sphere over
// its motion of the step through the 3D or the 2D physics world, every particle at high quality
// and within the update's cast budget at medium and low quality, where a surface cache answers
// for the particles not cast.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/BitField.h"
#include "Runtime/ParticleModules/CollisionCache.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class IPhysics2D;
class IRaycast;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;
struct SegmentHit;

// One detected collision: the physics interfaces' segment hit, filled in place by the world
// casts and in the same layout by the planes (origin the position, direction the velocity).
typedef SegmentHit ParticleCollisionHit;

// What one collision pass hands to its detection and response steps.
struct CollisionParameters
{
    const MinMaxCurve* bounce;
    const MinMaxCurve* energyLoss;
    const MinMaxCurve* dampen;
    float minKillSpeedSquared;
    float maxKillSpeedSquared;
    // Half the radius scale: times a particle's size, its collision radius.
    float radiusFactor;
    // The module's cache at medium and low world quality, else null.
    CollisionCache* cache;
    IRaycast* raycast;
    IPhysics2D* physics2D;
    uint64_t castBudget;
    uint64_t castStart;
    float voxelSize;
};

enum ParticleCollisionType
{
    kParticleCollisionPlanes = 0,
    kParticleCollisionWorld = 1,
};

enum ParticleCollisionMode
{
    kParticleCollisionMode3D = 0,
    kParticleCollisionMode2D = 1,
};

class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxPlanes = 6
    };

    CollisionModule() { Reset(); }

    // Disabled, planes, kill speeds 0 … 10000, radius scale 1, every layer, 256 shapes, high
    // quality, voxel 0.5, dynamic and interior collisions on, no messages; dampen 0, bounce 1,
    // lifetime loss 0. The curves' states and keys, the planes and the generator stay as they are.
    void Reset();
    // Dampen 0 … 1, bounce 0 … 2, lifetime loss 0 … 1 (rebuilt), the kill speeds ordered and at
    // least 0, the radius scale at least 0.01, the shape count at least 0.
    void CheckConsistency();

    void InitSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

    // The planes of the live transforms among plane0-plane5, in world space (planes type).
    void Prepare(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const;
    // The planes into the simulation space, unless the system simulates in world space.
    void Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const;
    // Empties the plane list (after every update, enabled or not).
    static void Clear(ParticleSystemRuntimeState& state);
    // Detection and response over the particles from fromIndex; dt[0] is the step.
    void UpdatePostSimulation(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                              ParticleSystemParticles& particles, size_t fromIndex, const float dt[4]);

    // Appends a hit for each particle from fromIndex that touches or lies behind a plane (the
    // first such plane in slot order) while it moves across it.
    static void FindPlaneCollisions(std::vector<ParticleCollisionHit>& hits, const ParticleSystemRuntimeState& state,
                                    const ParticleSystemParticles& particles, const CollisionParameters& parameters,
                                    size_t fromIndex);
    // The world type: casts the update's range (all particles at high quality, the budget's
    // share with the cache), stores the hits in the cache and looks up the particles outside the
    // range.
    void CastWorldCollisions(std::vector<ParticleCollisionHit>& hits, const ParticleSystemMainSettings& settings,
                             ParticleSystemRuntimeState& state, const ParticleSystemParticles& particles,
                             const CollisionParameters& parameters, size_t fromIndex, uint32_t layerMask,
                             bool includeDynamic, int32_t maxShapes, bool interior, const float dt[4]);
    // A hit for every particle of [first, end) whose cell and direction are in the cache.
    static void FindCachedCollisions(std::vector<ParticleCollisionHit>& hits,
                                     const ParticleSystemMainSettings& settings,
                                     const ParticleSystemRuntimeState& state, const ParticleSystemParticles& particles,
                                     const CollisionParameters& parameters, size_t first, size_t end,
                                     const float dt[4]);
    // The response: lifetime loss, kill speeds, reflection with bounce and dampen, collision
    // sub-emitters and events, from the last hit to the first.
    static void ApplyCollisions(const std::vector<ParticleCollisionHit>& hits,
                                const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                ParticleSystemParticles& particles, const CollisionParameters& parameters,
                                Xorshift128x4& random, const float dt[4]);

    // Serialized as "CollisionModule" (version 3): "enabled" (aligned), "type", "collisionMode",
    // "plane0"-"plane5", "m_Dampen", "m_Bounce", "m_EnergyLossOnCollision", "minKillSpeed",
    // "maxKillSpeed", "radiusScale", "collidesWith", "maxCollisionShapes", "quality",
    // "voxelSize", "collisionMessages", "collidesWithDynamic", "interiorCollisions" (aligned).
    // The type-tree read upgrades version 1 (plain float responses) and version 2 (world
    // collisions against 3D physics took radius scale 0.01).
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        transfer.SetVersion(3);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(plane[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "m_Dampen");
        transfer.Transfer(bounce, "m_Bounce");
        transfer.Transfer(energyLossOnCollision, "m_EnergyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            UpgradeLegacyResponse(transfer, dampen, "dampen");
            UpgradeLegacyResponse(transfer, bounce, "bounce");
            UpgradeLegacyResponse(transfer, energyLossOnCollision, "energyLossOnCollision");
        }
        if (transfer.IsVersionSmallerOrEqual(2) && type == kParticleCollisionWorld &&
            collisionMode == kParticleCollisionMode3D)
            radiusScale = 0.01f;
    }

    CollisionCache cache;
    int32_t type;
    int32_t collisionMode;
    MinMaxCurve dampen;
    MinMaxCurve bounce;
    MinMaxCurve energyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    bool collidesWithDynamic;
    bool interiorCollisions;
    int32_t maxCollisionShapes;
    BitField collidesWith;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    ParticleTransformPPtr plane[kMaxPlanes];
    Xorshift128x4 random;

private:
    // A stored legacy float becomes the curve's scalar; an absent one leaves the curve as it was.
    template<class TransferFunction>
    static void UpgradeLegacyResponse(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
    {
        float legacy = NAN;
        transfer.Transfer(legacy, name);
        if (legacy == legacy)
            curve.SetScalar(legacy);
    }
};
