// The animatable settings of CollisionModule: the response curves, the kill speeds, the two switches and the radius
// scale.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kCollisionNames[CollisionModulePropertyBindings::kPropertyCount] = {
    {"CollisionModule.m_Dampen.scalar", kBoundFloat},
    {"CollisionModule.m_Bounce.scalar", kBoundFloat},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", kBoundFloat},
    {"CollisionModule.minKillSpeed", kBoundFloat},
    {"CollisionModule.maxKillSpeed", kBoundFloat},
    {"CollisionModule.collidesWithDynamic", kBoundFloat},
    {"CollisionModule.interiorCollisions", kBoundBool},
    {"CollisionModule.radiusScale", kBoundFloat},
};
} // namespace

const ModulePropertyName* CollisionModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kCollisionNames;
}

ModulePropertyField CollisionModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    CollisionModule& m = system.GetCollisionModule();
    switch (index)
    {
        case 0: return CurveField(m.dampen);
        case 1: return CurveField(m.bounce);
        case 2: return CurveField(m.energyLossOnCollision);
        case 3: return FloatField(m.minKillSpeed);
        case 4: return FloatField(m.maxKillSpeed);
        case 5: return SwitchField(m.collidesWithDynamic);
        case 6: return SwitchField(m.interiorCollisions);
        default: return FloatField(m.radiusScale);
    }
}
