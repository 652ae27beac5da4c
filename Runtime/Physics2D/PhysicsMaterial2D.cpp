#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D, 62, "")
IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)

namespace
{
float ClampMaterialValue(float value)
{
    return std::min(100000.0f, std::max(0.0f, value));
}
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = ClampMaterialValue(m_Friction);
    m_Bounciness = ClampMaterialValue(m_Bounciness);
}

void PhysicsMaterial2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}
