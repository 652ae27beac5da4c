#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

namespace
{
float KitRestitution(float bounciness)
{
    return std::min(1.0f, std::max(0.0f, bounciness));
}

physkit::CombineMode KitCombine(int32_t mode)
{
    return (mode >= 0 && mode <= 3) ? static_cast<physkit::CombineMode>(mode) : physkit::kCombineAverage;
}

void InitializePhysicMaterialClass()
{
    RegisterAllowNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(PhysicMaterial, 134, "", false, &InitializePhysicMaterialClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

PhysicMaterial::PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void PhysicMaterial::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
}

void PhysicMaterial::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    physkit::Physics* physics = GetPhysicsGlobals().physics;
    if (m_KitMaterial == nullptr && physics != nullptr)
    {
        m_KitMaterial = physics->createMaterial(m_StaticFriction, m_DynamicFriction, KitRestitution(m_Bounciness));
        if (m_KitMaterial == nullptr)
            LogMessage("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are "
                       "allowed.",
                       0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }
    ApplyToKitMaterial();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetDefaultMaterialPtr() == this)
        ApplyToKitMaterial(manager->GetKitFirstMaterial());
}

void PhysicMaterial::ApplyToKitMaterial(physkit::Material* target) const
{
    physkit::Material* material = target != nullptr ? target : m_KitMaterial;
    if (material == nullptr)
        return;
    material->setDynamicFriction(m_DynamicFriction);
    material->setStaticFriction(m_StaticFriction);
    material->setRestitution(KitRestitution(m_Bounciness));
    material->setFrictionCombineMode(KitCombine(m_FrictionCombine));
    material->setRestitutionCombineMode(KitCombine(m_BounceCombine));
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseKitMaterial();
    Super::CleanupBeforeDestroy();
}
