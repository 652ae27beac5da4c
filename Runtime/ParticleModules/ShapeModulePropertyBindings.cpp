// The animatable setting of ShapeModule: the mesh sub-mesh it emits from, stored as written (the
// mesh cache only ever selects a sub-mesh of that number that exists).
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kShapeNames[ShapeModulePropertyBindings::kPropertyCount] = {
    {"ShapeModule.m_MeshMaterialIndex", kBoundFloat},
};
} // namespace

const ModulePropertyName* ShapeModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kShapeNames;
}

ModulePropertyField ShapeModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ShapeModule& m = system.GetShapeModule();
    (void)index;
    return CountField(m.meshMaterialIndex);
}
