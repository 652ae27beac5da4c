#include "Runtime/ParticleModules/CollisionModule.h"

namespace
{

// Below 0 becomes 0, else at most high; NaN stays as it is.
void ClampResponse(MinMaxCurve& curve, float high)
{
    curve.scalar = curve.scalar < 0.0f ? 0.0f : curve.scalar > high ? high : curve.scalar;
    curve.Rebuild();
}
} // namespace

void CollisionModule::Reset()
{
    enabled = false;
    type = kParticleCollisionPlanes;
    collisionMode = kParticleCollisionMode3D;
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    interiorCollisions = true;
    maxCollisionShapes = 256;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWith = BitField(0xFFFFFFFFu);
    dampen.SetScalar(0.0f);
    bounce.SetScalar(1.0f);
    energyLossOnCollision.SetScalar(0.0f);
}

void CollisionModule::CheckConsistency()
{
    ClampResponse(dampen, 1.0f);
    ClampResponse(bounce, 2.0f);
    ClampResponse(energyLossOnCollision, 1.0f);
    if (maxKillSpeed < 0.0f)
        maxKillSpeed = 0.0f;
    if (minKillSpeed > maxKillSpeed)
        minKillSpeed = maxKillSpeed;
    if (radiusScale < 0.01f)
        radiusScale = 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}
