#pragma once
// Physics2DSettings: the project-wide 2D physics settings (global manager index 16). It holds the
// world gravity, the default material, the solver iteration counts, the 2D core's tunables, the
// query switches, the listener's callback switch and the 32 x 32 layer collision matrix. Loading
// it applies gravity and tunables to the 2D world; its class start-up creates the world state and
// its class clean-up destroys it (Physics2DManager.h).
//
//     Physics2DSettings* settings = GetPhysics2DSettings();
//     if (settings != nullptr && settings->GetIgnoreLayerCollision(8, 9)) ...
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Physics2DSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;

    // The world's gravity := "m_Gravity"; any gravity but (0, 0) wakes every dynamic body whose
    // gravity scale is not zero.
    void ApplyGravity() const;
    // The core's thirteen tunables from the fields (angles converted to radians).
    void ApplyTunables() const;

    // True when layers a and b do not collide. Layers outside 0..31 are an error (logged) and
    // count as colliding.
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    PhysicsMaterial2D* GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PhysicsMaterial2D* material) { m_DefaultMaterial = material; }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    void SetVelocityIterations(int32_t count) { m_VelocityIterations = count; }
    void SetPositionIterations(int32_t count) { m_PositionIterations = count; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Word a, bit b: layers a and b collide (both words are kept in step).
    void SetLayerCollision(int32_t layerA, int32_t layerB, bool collide);

    // The tunable block, in stored order.
    struct Tunables
    {
        float velocityThreshold = 1.0f;
        float maxLinearCorrection = 0.2f;
        float maxAngularCorrection = 8.0f;
        float maxTranslationSpeed = 100.0f;
        float maxRotationSpeed = 360.0f;
        float minPenetrationForPenalty = 0.01f;
        float baumgarteScale = 0.2f;
        float baumgarteTimeOfImpactScale = 0.75f;
        float timeToSleep = 0.5f;
        float linearSleepTolerance = 0.01f;
        float angularSleepTolerance = 2.0f;
    };
    Tunables& GetTunables() { return m_Tunables; }

private:
    static void InitializeClass();
    static void CleanupClass();
    // A stored matrix of any length becomes 32 words: missing words collide with every layer.
    void NormalizeLayerCollisionMatrix();

    Vector2f m_Gravity = Vector2f(0.0f, -9.81f);
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    Tunables m_Tunables;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_Tunables.velocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_Tunables.maxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_Tunables.maxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_Tunables.maxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_Tunables.maxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_Tunables.minPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_Tunables.baumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_Tunables.baumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_Tunables.timeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_Tunables.linearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_Tunables.angularSleepTolerance, "m_AngularSleepTolerance");
    if (transfer.IsOldVersion(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    if (transfer.IsReading())
        NormalizeLayerCollisionMatrix();
}

Physics2DSettings* GetPhysics2DSettings();

void RegisterClass_Physics2DSettings();
