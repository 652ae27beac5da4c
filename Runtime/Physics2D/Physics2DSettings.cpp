#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(Physics2DSettings, 19, "", false, &Physics2DSettings::InitializeClass, nullptr,
                            &Physics2DSettings::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

namespace
{
float ClampTunable(float value)
{
    return std::min(1000000.0f, std::max(0.0001f, value));
}
} // namespace

void Physics2DSettings::InitializeClass()
{
    RegisterAllowNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&Physics2DWorldState::RecreateWorldIfEmpty);
    Physics2DWorldState::Create();
}

void Physics2DSettings::CleanupClass()
{
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&Physics2DWorldState::RecreateWorldIfEmpty);
    Physics2DWorldState::Destroy();
}

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGlobalManager(ManagerContext::kPhysics2DSettings));
}

Physics2DSettings::Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

Physics2DSettings::~Physics2DSettings()
{
}

void Physics2DSettings::NormalizeLayerCollisionMatrix()
{
    // Words that were not stored collide with everything; words beyond the 32 layers are dropped.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_VelocityIterations = std::max(1, m_VelocityIterations);
    m_PositionIterations = std::max(1, m_PositionIterations);
    Tunables& t = m_Tunables;
    t.minPenetrationForPenalty = std::min(1.0f, std::max(0.0001f, t.minPenetrationForPenalty));
    for (float* value : {&t.velocityThreshold, &t.maxLinearCorrection, &t.maxAngularCorrection, &t.maxTranslationSpeed,
                         &t.maxRotationSpeed, &t.baumgarteScale, &t.baumgarteTimeOfImpactScale, &t.timeToSleep,
                         &t.linearSleepTolerance, &t.angularSleepTolerance})
        *value = ClampTunable(*value);
    NormalizeLayerCollisionMatrix();
}

void Physics2DSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_Tunables = Tunables();
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    ApplyTunables();
}

void Physics2DSettings::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    ApplyGravity();
    ApplyTunables();
}

void Physics2DSettings::ApplyGravity() const
{
    b2PhysicsWorld* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vector2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Sleeping bodies would otherwise hang in the air until something touched them.
    for (b2RigidBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->m_gravityScale != 0.0f)
            body->SetAwake(true);
}

void Physics2DSettings::ApplyTunables() const
{
    // The core converts the three angles to radians.
    b2TunableSettings settings;
    settings.minPenetrationForPenalty = m_Tunables.minPenetrationForPenalty;
    settings.velocityThreshold = m_Tunables.velocityThreshold;
    settings.maxLinearCorrection = m_Tunables.maxLinearCorrection;
    settings.maxAngularCorrection = m_Tunables.maxAngularCorrection;
    settings.maxTranslationSpeed = m_Tunables.maxTranslationSpeed;
    settings.maxRotationSpeed = m_Tunables.maxRotationSpeed;
    settings.baumgarteScale = m_Tunables.baumgarteScale;
    settings.baumgarteTimeOfImpactScale = m_Tunables.baumgarteTimeOfImpactScale;
    settings.timeToSleep = m_Tunables.timeToSleep;
    settings.linearSleepTolerance = m_Tunables.linearSleepTolerance;
    settings.angularSleepTolerance = m_Tunables.angularSleepTolerance;
    b2ApplyTunables(settings);
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        LogErrorMessage(
            FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void Physics2DSettings::SetLayerCollision(int32_t layerA, int32_t layerB, bool collide)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
        return;
    NormalizeLayerCollisionMatrix();
    for (int pass = 0; pass < 2; ++pass)
    {
        const int32_t a = pass == 0 ? layerA : layerB;
        const int32_t b = pass == 0 ? layerB : layerA;
        if (collide)
            m_LayerCollisionMatrix[a] |= 1u << b;
        else
            m_LayerCollisionMatrix[a] &= ~(1u << b);
    }
}
