// Every animatable particle setting by name: the key, the module bindings class and number that
// registered it, its value type, and a write through the bound curve that lands in that setting's
// own field (every row is written with its own value before any is checked, so two names that
// reach one field show up).

#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/VelocityModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
enum Kind
{
    kCurve,   // a curve's scalar
    kFloat,   // a float setting
    kSwitch,  // a flag, 0 or 1
    kCount,   // an integer, written toward zero
    kChannel, // a colour byte, written toward zero, low 8 bits
};

struct Property
{
    const char* name;
    const std::type_info* module;
    int index;
    int32_t valueType;
    Kind kind;
    float (*field)(ParticleSystem&);
};

// The names in each class's registration order.
const Property kProperties[] = {
    {"ClampVelocityModule.x.scalar", &typeid(ClampVelocityModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetClampVelocityModule().x.scalar); }},
    {"ClampVelocityModule.y.scalar", &typeid(ClampVelocityModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetClampVelocityModule().y.scalar); }},
    {"ClampVelocityModule.z.scalar", &typeid(ClampVelocityModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetClampVelocityModule().z.scalar); }},
    {"ClampVelocityModule.magnitude", &typeid(ClampVelocityModulePropertyBindings), 3, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetClampVelocityModule().magnitude.scalar); }},
    {"ClampVelocityModule.dampen", &typeid(ClampVelocityModulePropertyBindings), 4, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetClampVelocityModule().dampen); }},
    {"CollisionModule.m_Dampen.scalar", &typeid(CollisionModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().dampen.scalar); }},
    {"CollisionModule.m_Bounce.scalar", &typeid(CollisionModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().bounce.scalar); }},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", &typeid(CollisionModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().energyLossOnCollision.scalar); }},
    {"CollisionModule.minKillSpeed", &typeid(CollisionModulePropertyBindings), 3, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().minKillSpeed); }},
    {"CollisionModule.maxKillSpeed", &typeid(CollisionModulePropertyBindings), 4, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().maxKillSpeed); }},
    {"CollisionModule.collidesWithDynamic", &typeid(CollisionModulePropertyBindings), 5, kBoundFloat, kSwitch,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().collidesWithDynamic); }},
    {"CollisionModule.interiorCollisions", &typeid(CollisionModulePropertyBindings), 6, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().interiorCollisions); }},
    {"CollisionModule.radiusScale", &typeid(CollisionModulePropertyBindings), 7, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetCollisionModule().radiusScale); }},
    {"ColorBySpeedModule.gradient.minColor.r", &typeid(ColorBySpeedModulePropertyBindings), 0, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.minColor.r); }},
    {"ColorBySpeedModule.gradient.minColor.g", &typeid(ColorBySpeedModulePropertyBindings), 1, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.minColor.g); }},
    {"ColorBySpeedModule.gradient.minColor.b", &typeid(ColorBySpeedModulePropertyBindings), 2, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.minColor.b); }},
    {"ColorBySpeedModule.gradient.minColor.a", &typeid(ColorBySpeedModulePropertyBindings), 3, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.minColor.a); }},
    {"ColorBySpeedModule.gradient.maxColor.r", &typeid(ColorBySpeedModulePropertyBindings), 4, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.maxColor.r); }},
    {"ColorBySpeedModule.gradient.maxColor.g", &typeid(ColorBySpeedModulePropertyBindings), 5, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.maxColor.g); }},
    {"ColorBySpeedModule.gradient.maxColor.b", &typeid(ColorBySpeedModulePropertyBindings), 6, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.maxColor.b); }},
    {"ColorBySpeedModule.gradient.maxColor.a", &typeid(ColorBySpeedModulePropertyBindings), 7, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().gradient.maxColor.a); }},
    {"ColorBySpeedModule.range.x", &typeid(ColorBySpeedModulePropertyBindings), 8, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().range.x); }},
    {"ColorBySpeedModule.range.y", &typeid(ColorBySpeedModulePropertyBindings), 9, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetColorBySpeedModule().range.y); }},
    {"ColorModule.gradient.minColor.r", &typeid(ColorModulePropertyBindings), 0, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.minColor.r); }},
    {"ColorModule.gradient.minColor.g", &typeid(ColorModulePropertyBindings), 1, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.minColor.g); }},
    {"ColorModule.gradient.minColor.b", &typeid(ColorModulePropertyBindings), 2, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.minColor.b); }},
    {"ColorModule.gradient.minColor.a", &typeid(ColorModulePropertyBindings), 3, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.minColor.a); }},
    {"ColorModule.gradient.maxColor.r", &typeid(ColorModulePropertyBindings), 4, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.maxColor.r); }},
    {"ColorModule.gradient.maxColor.g", &typeid(ColorModulePropertyBindings), 5, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.maxColor.g); }},
    {"ColorModule.gradient.maxColor.b", &typeid(ColorModulePropertyBindings), 6, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.maxColor.b); }},
    {"ColorModule.gradient.maxColor.a", &typeid(ColorModulePropertyBindings), 7, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetColorModule().gradient.maxColor.a); }},
    {"EmissionModule.rateOverTime.scalar", &typeid(EmissionModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().rateOverTime.scalar); }},
    {"EmissionModule.rateOverDistance.scalar", &typeid(EmissionModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().rateOverDistance.scalar); }},
    {"EmissionModule.cnt0", &typeid(EmissionModulePropertyBindings), 2, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMinCount[0]); }},
    {"EmissionModule.cnt1", &typeid(EmissionModulePropertyBindings), 3, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMinCount[1]); }},
    {"EmissionModule.cnt2", &typeid(EmissionModulePropertyBindings), 4, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMinCount[2]); }},
    {"EmissionModule.cnt3", &typeid(EmissionModulePropertyBindings), 5, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMinCount[3]); }},
    {"EmissionModule.cntmax0", &typeid(EmissionModulePropertyBindings), 6, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMaxCount[0]); }},
    {"EmissionModule.cntmax1", &typeid(EmissionModulePropertyBindings), 7, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMaxCount[1]); }},
    {"EmissionModule.cntmax2", &typeid(EmissionModulePropertyBindings), 8, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMaxCount[2]); }},
    {"EmissionModule.cntmax3", &typeid(EmissionModulePropertyBindings), 9, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstMaxCount[3]); }},
    {"EmissionModule.time0", &typeid(EmissionModulePropertyBindings), 10, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstTime[0]); }},
    {"EmissionModule.time1", &typeid(EmissionModulePropertyBindings), 11, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstTime[1]); }},
    {"EmissionModule.time2", &typeid(EmissionModulePropertyBindings), 12, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstTime[2]); }},
    {"EmissionModule.time3", &typeid(EmissionModulePropertyBindings), 13, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstTime[3]); }},
    {"EmissionModule.m_BurstCount", &typeid(EmissionModulePropertyBindings), 14, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetEmissionModule().burstCount); }},
    {"ExternalForcesModule.multiplier", &typeid(ExternalForcesModulePropertyBindings), 0, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetExternalForcesModule().multiplier); }},
    {"ForceModule.x.scalar", &typeid(ForceModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetForceModule().x.scalar); }},
    {"ForceModule.y.scalar", &typeid(ForceModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetForceModule().y.scalar); }},
    {"ForceModule.z.scalar", &typeid(ForceModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetForceModule().z.scalar); }},
    {"ForceModule.randomizePerFrame", &typeid(ForceModulePropertyBindings), 3, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetForceModule().randomizePerFrame); }},
    {"InheritVelocityModule.m_Curve.scalar", &typeid(InheritVelocityModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInheritVelocityModule().curve.scalar); }},
    {"looping", &typeid(InitialModulePropertyBindings), 0, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetMainSettings().looping); }},
    {"simulationSpeed", &typeid(InitialModulePropertyBindings), 1, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetMainSettings().simulationSpeed); }},
    {"startDelay", &typeid(InitialModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetMainSettings().startDelay.scalar); }},
    {"InitialModule.startLifetime.scalar", &typeid(InitialModulePropertyBindings), 3, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startLifetime.scalar); }},
    {"InitialModule.startSpeed.scalar", &typeid(InitialModulePropertyBindings), 4, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startSpeed.scalar); }},
    {"InitialModule.startSize.scalar", &typeid(InitialModulePropertyBindings), 5, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startSize.scalar); }},
    {"InitialModule.startSizeY.scalar", &typeid(InitialModulePropertyBindings), 6, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startSizeY.scalar); }},
    {"InitialModule.startSizeZ.scalar", &typeid(InitialModulePropertyBindings), 7, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startSizeZ.scalar); }},
    {"InitialModule.startRotationX.scalar", &typeid(InitialModulePropertyBindings), 8, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startRotationX.scalar); }},
    {"InitialModule.startRotationY.scalar", &typeid(InitialModulePropertyBindings), 9, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startRotationY.scalar); }},
    {"InitialModule.startRotation.scalar", &typeid(InitialModulePropertyBindings), 10, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startRotation.scalar); }},
    {"InitialModule.startColor.minColor.r", &typeid(InitialModulePropertyBindings), 11, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.minColor.r); }},
    {"InitialModule.startColor.minColor.g", &typeid(InitialModulePropertyBindings), 12, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.minColor.g); }},
    {"InitialModule.startColor.minColor.b", &typeid(InitialModulePropertyBindings), 13, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.minColor.b); }},
    {"InitialModule.startColor.minColor.a", &typeid(InitialModulePropertyBindings), 14, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.minColor.a); }},
    {"InitialModule.startColor.maxColor.r", &typeid(InitialModulePropertyBindings), 15, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.maxColor.r); }},
    {"InitialModule.startColor.maxColor.g", &typeid(InitialModulePropertyBindings), 16, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.maxColor.g); }},
    {"InitialModule.startColor.maxColor.b", &typeid(InitialModulePropertyBindings), 17, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.maxColor.b); }},
    {"InitialModule.startColor.maxColor.a", &typeid(InitialModulePropertyBindings), 18, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetInitialModule().startColor.maxColor.a); }},
    {"InitialModule.randomizeRotationDirection", &typeid(InitialModulePropertyBindings), 19, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetInitialModule().randomizeRotationDirection); }},
    {"InitialModule.gravityModifier.scalar", &typeid(InitialModulePropertyBindings), 20, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetInitialModule().gravityModifier.scalar); }},
    {"LightsModule.ratio", &typeid(LightsModulePropertyBindings), 0, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetLightsModule().ratio); }},
    {"LightsModule.randomDistribution", &typeid(LightsModulePropertyBindings), 1, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetLightsModule().randomDistribution); }},
    {"LightsModule.useParticleColor", &typeid(LightsModulePropertyBindings), 2, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetLightsModule().color); }},
    {"LightsModule.sizeAffectsRange", &typeid(LightsModulePropertyBindings), 3, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetLightsModule().range); }},
    {"LightsModule.alphaAffectsIntensity", &typeid(LightsModulePropertyBindings), 4, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetLightsModule().intensity); }},
    {"LightsModule.rangeCurve.scalar", &typeid(LightsModulePropertyBindings), 5, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetLightsModule().rangeCurve.scalar); }},
    {"LightsModule.intensityCurve.scalar", &typeid(LightsModulePropertyBindings), 6, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetLightsModule().intensityCurve.scalar); }},
    {"NoiseModule.strength.scalar", &typeid(NoiseModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().strength.scalar); }},
    {"NoiseModule.strengthY.scalar", &typeid(NoiseModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().strengthY.scalar); }},
    {"NoiseModule.strengthZ.scalar", &typeid(NoiseModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().strengthZ.scalar); }},
    {"NoiseModule.frequency", &typeid(NoiseModulePropertyBindings), 3, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().frequency); }},
    {"NoiseModule.damping", &typeid(NoiseModulePropertyBindings), 4, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().damping); }},
    {"NoiseModule.octaveMultiplier", &typeid(NoiseModulePropertyBindings), 5, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().octaveMultiplier); }},
    {"NoiseModule.octaveScale", &typeid(NoiseModulePropertyBindings), 6, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().octaveScale); }},
    {"NoiseModule.scrollSpeed.scalar", &typeid(NoiseModulePropertyBindings), 7, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().scrollSpeed.scalar); }},
    {"NoiseModule.remap.scalar", &typeid(NoiseModulePropertyBindings), 8, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().remap.scalar); }},
    {"NoiseModule.remapY.scalar", &typeid(NoiseModulePropertyBindings), 9, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().remapY.scalar); }},
    {"NoiseModule.remapZ.scalar", &typeid(NoiseModulePropertyBindings), 10, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetNoiseModule().remapZ.scalar); }},
    {"RotationBySpeedModule.x.scalar", &typeid(RotationBySpeedModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationBySpeedModule().x.scalar); }},
    {"RotationBySpeedModule.y.scalar", &typeid(RotationBySpeedModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationBySpeedModule().y.scalar); }},
    {"RotationBySpeedModule.curve.scalar", &typeid(RotationBySpeedModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationBySpeedModule().curve.scalar); }},
    {"RotationBySpeedModule.range.x", &typeid(RotationBySpeedModulePropertyBindings), 3, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetRotationBySpeedModule().range.x); }},
    {"RotationBySpeedModule.range.y", &typeid(RotationBySpeedModulePropertyBindings), 4, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetRotationBySpeedModule().range.y); }},
    {"RotationModule.x.scalar", &typeid(RotationModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationModule().x.scalar); }},
    {"RotationModule.y.scalar", &typeid(RotationModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationModule().y.scalar); }},
    {"RotationModule.curve.scalar", &typeid(RotationModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetRotationModule().curve.scalar); }},
    {"ShapeModule.m_MeshMaterialIndex", &typeid(ShapeModulePropertyBindings), 0, kBoundFloat, kCount,
     [](ParticleSystem& s) { return float(s.GetShapeModule().meshMaterialIndex); }},
    {"SizeBySpeedModule.curve.scalar", &typeid(SizeBySpeedModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeBySpeedModule().curve.scalar); }},
    {"SizeBySpeedModule.y.scalar", &typeid(SizeBySpeedModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeBySpeedModule().y.scalar); }},
    {"SizeBySpeedModule.z.scalar", &typeid(SizeBySpeedModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeBySpeedModule().z.scalar); }},
    {"SizeBySpeedModule.range.x", &typeid(SizeBySpeedModulePropertyBindings), 3, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetSizeBySpeedModule().range.x); }},
    {"SizeBySpeedModule.range.y", &typeid(SizeBySpeedModulePropertyBindings), 4, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetSizeBySpeedModule().range.y); }},
    {"SizeModule.curve.scalar", &typeid(SizeModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeModule().curve.scalar); }},
    {"SizeModule.y.scalar", &typeid(SizeModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeModule().y.scalar); }},
    {"SizeModule.z.scalar", &typeid(SizeModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetSizeModule().z.scalar); }},
    {"TrailModule.ratio", &typeid(TrailModulePropertyBindings), 0, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetTrailModule().ratio); }},
    {"TrailModule.lifetime.scalar", &typeid(TrailModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetTrailModule().lifetime.scalar); }},
    {"TrailModule.minVertexDistance", &typeid(TrailModulePropertyBindings), 2, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetTrailModule().minVertexDistance); }},
    {"TrailModule.dieWithParticles", &typeid(TrailModulePropertyBindings), 3, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetTrailModule().dieWithParticles); }},
    {"TrailModule.sizeAffectsWidth", &typeid(TrailModulePropertyBindings), 4, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetTrailModule().sizeAffectsWidth); }},
    {"TrailModule.sizeAffectsLifetime", &typeid(TrailModulePropertyBindings), 5, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetTrailModule().sizeAffectsLifetime); }},
    {"TrailModule.inheritParticleColor", &typeid(TrailModulePropertyBindings), 6, kBoundBool, kSwitch,
     [](ParticleSystem& s) { return float(s.GetTrailModule().inheritParticleColor); }},
    {"TrailModule.colorOverLifetime.minColor.r", &typeid(TrailModulePropertyBindings), 7, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.minColor.r); }},
    {"TrailModule.colorOverLifetime.minColor.g", &typeid(TrailModulePropertyBindings), 8, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.minColor.g); }},
    {"TrailModule.colorOverLifetime.minColor.b", &typeid(TrailModulePropertyBindings), 9, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.minColor.b); }},
    {"TrailModule.colorOverLifetime.minColor.a", &typeid(TrailModulePropertyBindings), 10, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.minColor.a); }},
    {"TrailModule.colorOverLifetime.maxColor.r", &typeid(TrailModulePropertyBindings), 11, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.maxColor.r); }},
    {"TrailModule.colorOverLifetime.maxColor.g", &typeid(TrailModulePropertyBindings), 12, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.maxColor.g); }},
    {"TrailModule.colorOverLifetime.maxColor.b", &typeid(TrailModulePropertyBindings), 13, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.maxColor.b); }},
    {"TrailModule.colorOverLifetime.maxColor.a", &typeid(TrailModulePropertyBindings), 14, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverLifetime.maxColor.a); }},
    {"TrailModule.widthOverTrail.scalar", &typeid(TrailModulePropertyBindings), 15, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetTrailModule().widthOverTrail.scalar); }},
    {"TrailModule.colorOverTrail.minColor.r", &typeid(TrailModulePropertyBindings), 16, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.minColor.r); }},
    {"TrailModule.colorOverTrail.minColor.g", &typeid(TrailModulePropertyBindings), 17, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.minColor.g); }},
    {"TrailModule.colorOverTrail.minColor.b", &typeid(TrailModulePropertyBindings), 18, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.minColor.b); }},
    {"TrailModule.colorOverTrail.minColor.a", &typeid(TrailModulePropertyBindings), 19, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.minColor.a); }},
    {"TrailModule.colorOverTrail.maxColor.r", &typeid(TrailModulePropertyBindings), 20, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.maxColor.r); }},
    {"TrailModule.colorOverTrail.maxColor.g", &typeid(TrailModulePropertyBindings), 21, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.maxColor.g); }},
    {"TrailModule.colorOverTrail.maxColor.b", &typeid(TrailModulePropertyBindings), 22, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.maxColor.b); }},
    {"TrailModule.colorOverTrail.maxColor.a", &typeid(TrailModulePropertyBindings), 23, kBoundFloat, kChannel,
     [](ParticleSystem& s) { return float(s.GetTrailModule().colorOverTrail.maxColor.a); }},
    {"TriggerModule.radiusScale", &typeid(TriggerModulePropertyBindings), 0, kBoundFloat, kFloat,
     [](ParticleSystem& s) { return float(s.GetTriggerModule().radiusScale); }},
    {"UVModule.frameOverTime.scalar", &typeid(UVModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetUVModule().frameOverTime.scalar); }},
    {"UVModule.startFrame.scalar", &typeid(UVModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetUVModule().startFrame.scalar); }},
    {"VelocityModule.x.scalar", &typeid(VelocityModulePropertyBindings), 0, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetVelocityModule().x.scalar); }},
    {"VelocityModule.y.scalar", &typeid(VelocityModulePropertyBindings), 1, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetVelocityModule().y.scalar); }},
    {"VelocityModule.z.scalar", &typeid(VelocityModulePropertyBindings), 2, kBoundFloat, kCurve,
     [](ParticleSystem& s) { return float(s.GetVelocityModule().z.scalar); }},
};

uint32_t BitwiseCrc(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = text; *p != 0; ++p)
    {
        crc ^= static_cast<unsigned char>(*p);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Row i's value, and what the setting holds after it is written.
float Written(const Property& p, int i)
{
    switch (p.kind)
    {
        case kCurve:
        case kFloat: return 0.25f * float(i + 1);
        case kSwitch: return i % 2 != 0 ? 0.0001f : -0.0f;
        case kCount: return i % 2 != 0 ? -(float(i) + 0.7f) : float(i) + 0.5f;
        case kChannel: return float((i * 37) % 256) + 0.9f;
    }
    return 0.0f;
}

float Stored(const Property& p, int i)
{
    switch (p.kind)
    {
        case kCurve:
        case kFloat: return 0.25f * float(i + 1);
        case kSwitch: return i % 2 != 0 ? 1.0f : 0.0f;
        case kCount: return i % 2 != 0 ? -float(i) : float(i);
        case kChannel: return float((i * 37) % 256);
    }
    return 0.0f;
}
} // namespace

TEST(ParticleSystemPropertyBinding, EveryPropertyHasItsKeyModuleIndexAndType)
{
    ParticleSystemPropertyBinding binding;
    ASSERT_EQ(binding.GetTable().size(), std::size(kProperties));
    for (const Property& p : kProperties)
    {
        SCOPED_TRACE(p.name);
        GenericBinding generic;
        ASSERT_TRUE(binding.CreateBinding(p.name, false, generic));
        EXPECT_EQ(generic.attribute, BitwiseCrc(p.name));
        const ModulePropertyRecord* record = binding.FindRecord(generic.attribute);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->key, BitwiseCrc(p.name));
        EXPECT_EQ(typeid(*record->module), *p.module);
        EXPECT_EQ(record->index, p.index);
        EXPECT_EQ(record->valueType, p.valueType);
        BoundCurve curve;
        EXPECT_EQ(binding.BindToTarget(nullptr, generic, curve), p.valueType);
    }
}

TEST(ParticleSystemPropertyBinding, EveryPropertyWritesItsOwnSettingOnALiveSystem)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("AllProperties", 3u);
    auto bound = [&](const Property& p) {
        GenericBinding generic;
        binding.CreateBinding(p.name, false, generic);
        BoundCurve curve;
        curve.targetObject = ps;
        curve.bindType = ParticleSystemPropertyBinding::kCustomBindingType;
        curve.customBinding = &binding;
        binding.BindToTarget(ps, generic, curve);
        return curve;
    };
    int i = 0;
    for (const Property& p : kProperties)
        binding.WriteFloat(bound(p), Written(p, i++));
    i = 0;
    for (const Property& p : kProperties)
    {
        SCOPED_TRACE(std::string(p.name) + " <- " + std::to_string(Written(p, i)));
        EXPECT_EQ(p.field(*ps), Stored(p, i));
        EXPECT_EQ(binding.ReadFloat(bound(p)), Stored(p, i));
        ++i;
    }
    DestroyTestSystem(ps);
}
