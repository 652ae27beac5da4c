#pragma once
// CollisionModule: the settings of the module that makes particles collide with up to six planes
// or with the colliders of the physics world, and its own random generator for the response.
//
//     CollisionModule collision;                     // disabled, planes, bounce 1, no dampen
//     collision.plane[0] = ParticleTransformPPtr(floor->GetInstanceID());
//     collision.CheckConsistency();                  // as after every load
//     collision.InitSeed(mainSettings.randomSeed);

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Math/BitField.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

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
