#pragma once
// PhysicsManager: the global manager of 3D physics. It holds the settings of the physics kit
// (gravity, default material, thresholds, solver iterations, the 32x32 layer collision matrix),
// creates the kit's objects at start-up, advances the kit scene once per fixed step, writes the
// simulated poses back to the transforms (parents before children), smooths interpolating bodies
// between steps, and turns the kit's contact and trigger reports into "OnCollisionEnter/Stay/Exit"
// and "OnTriggerEnter/Stay/Exit" after each step.
//
//     PhysicsManager& physics = GetPhysicsManager();
//     physics.SetGravity(Vector3f(0, -20, 0));
//     bool apart = physics.GetIgnoreLayerCollision(8, 9);
//     physics.FixedStep(0.02f);          // what the fixed-step hook (loop position 38) runs
//
// Main thread only; the kit's step runs as engine jobs while the main thread waits.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicMaterial.h"

class Collider;
class Rigidbody;

// One reported shape pair's contact, kept from the fetch until its messages were sent.
struct CollisionRecord
{
    struct Contact
    {
        Collider* colliderA;
        Collider* colliderB;
        Vector3f point;
        Vector3f normal;
        float separation;
    };
    int32_t events = 0;  // 4 touch found, 8 touch persists, 16 touch lost
    uint8_t swapped = 0; // 0 while delivered to side A, 1 while delivered to side B
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f impulse = Vector3f::zero();
    Vector3f relativeVelocity = Vector3f::zero();
    std::vector<Contact> contacts;
};

// A collider's pending set-up warning, logged by the next fixed step (at most once pending).
struct DeferredColliderMessage
{
    const char* text = nullptr;
    Collider* collider = nullptr;
    bool warning = true;
    bool linked = false;
};

// A body's node in the interpolation list.
struct InterpolationNode
{
    Rigidbody* body = nullptr;
    Vector3f previousPosition = Vector3f::zero();
    Quaternionf previousRotation = Quaternionf(0, 0, 0, 1);
    bool skip = true;
};

class PhysicsManager : public GlobalGameManager, public physkit::SimulationEventCallback
{
    QUELLIN_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kBucketCount = 64;

    PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;

    // Kit reports (called during the fetch, on the main thread).
    void onTrigger(physkit::TriggerPair* pairs, uint32_t count) override;
    void onContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs,
                   uint32_t count) override;
    void onConstraintBreak(physkit::ConstraintInfo* constraints, uint32_t count) override;

    // Class start-up and shut-down: the kit's objects, the loop hooks.
    static void InitializePhysics();
    static void CleanupPhysics();
    static void CreatePhysicsScene(bool enableAdaptiveForce, bool enablePCM);
    static void ReleasePhysicsScene();
    // Player-loop hooks (positions 38 and 42), only while the world plays.
    static void FixedUpdate();
    static void UpdateInterpolation();
    static void RecreateSceneIfEmpty();
    // A scene load's reset: the pair records of the scenes that went (trigger pairs in touch,
    // reports not yet delivered, broken joints) are dropped, so the next step reports none of
    // them. Bodies, settings and the kit scene stay.
    void ResetSceneState();

    // One fixed step of dt seconds.
    void FixedStep(float dt);
    // Smoothing with the time elapsed since the last fixed step.
    void Interpolate(double elapsed, float fixedDeltaTime);

    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool IsPairIgnored(const physkit::FilterData& a, const physkit::FilterData& b) const;
    // The matrix bit for two layers already known to be in range.
    bool LayersCollide(uint32_t layerA, uint32_t layerB) const
    {
        return (m_LayerCollisionMatrix[layerA] >> layerB) & 1u;
    }
    void SetDefaultContactOffset(float value);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    Vector3f GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    std::span<const uint32_t, kLayerCount> GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetDefaultMaterial(PhysicMaterial* material);
    PhysicMaterial* GetDefaultMaterialPtr() const { return m_ResolvedDefaultMaterial; }
    void UpdateDefaultMaterial();
    // The kit's first material (null without the kit).
    static physkit::Material* GetKitFirstMaterial();

    // Ordering buckets: parents are written back before children.
    void SetRigidbodyOrder(Rigidbody& body, int depth);
    void RemoveRigidbodyOrder(Rigidbody& body);
    // Interpolation list.
    InterpolationNode* AddInterpolationNode(Rigidbody& body);
    void RemoveInterpolationNode(InterpolationNode* node);

    // Class-level "OnTransformChanged" switch of the collider classes (and Rigidbody's).
    void SetTransformMessagesEnabled(bool enabled, bool includeRigidbody = false);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    void InvalidateTriggerPairsOfCollider(Collider& collider);
    void InvalidateTriggerPairsOfRigidbody(Rigidbody& body);
    void PromoteTriggerPairsOfCollider(Collider& collider);
    void PromoteTriggerPairsOfRigidbody(Rigidbody& body);
    size_t GetStayPairCount() const { return m_StaySet.size(); }
    size_t GetEnterExitPairCount() const { return m_EnterExitSet.size(); }

    void LinkDeferredMessage(DeferredColliderMessage& node);
    void UnlinkDeferredMessage(DeferredColliderMessage& node);

    // Deferred kit errors about an unsafe write-back (the "Too deep hierarchy" text).
    static const char* const kTooDeepHierarchyText;

private:
    typedef std::pair<physkit::Shape*, physkit::Shape*> ShapePair;
    struct TriggerPair
    {
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    struct TriggerEvent
    {
        int status;
        Collider* trigger;
        Collider* other;
    };
    typedef std::map<ShapePair, TriggerPair> TriggerMap;

    void LogDeferredMessages();
    void WriteBackPoses();
    void DeliverReports();
    // "OnJointBreak" to each joint broken in the step, then the joint goes.
    void DeliverJointBreaks();
    void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);
    void InvalidateTriggerPairsWhere(bool (*match)(const TriggerPair&, void*), void* context);
    void EraseQueuedPairs();
    void ClearTriggerMaps();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_EnablePCM;
    // Always the 32 rows, inside the manager: the pair filter reaches a row from the manager's
    // address, one load fewer than through an array of its own. Stored as a counted array.
    uint32_t m_LayerCollisionMatrix[kLayerCount];

    PhysicMaterial* m_ResolvedDefaultMaterial = nullptr;
    bool m_TransformMessagesEnabled = true;
    bool m_InterpolateEnabled = true;
    std::vector<uint32_t> m_ColliderClassIndices;
    std::vector<Rigidbody*> m_Buckets[kBucketCount];
    std::vector<InterpolationNode*> m_Interpolation;
    TriggerMap m_StaySet;
    TriggerMap m_EnterExitSet;
    std::vector<ShapePair> m_StayErase;
    std::vector<ShapePair> m_EnterExitErase;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<CollisionRecord> m_Collisions;
    std::vector<DeferredColliderMessage*> m_DeferredMessages;
    std::vector<int32_t> m_BrokenJoints; // instance identifiers
    std::set<std::tuple<std::string, bool, int32_t>> m_LoggedOnce;
};

PhysicsManager* GetPhysicsManagerPtr();

// The scene's pair filter with every look-up: layers outside the collision matrix and the
// colliders' ignore lists (see the data layout in Collider.h). `attributes`: both sides'
// attributes joined. The answer in the low 16 bits, the pair flags in the high 16 when the pair is
// kept.
uint32_t PhysicsFilterWithLookups(const physkit::FilterData& data0, const physkit::FilterData& data1,
                                  uint32_t attributes);

// The manager table as the pair filter reads it: the table lives as long as the process, so the
// filter reads the physics slot with neither a call nor an initialisation check per pair.
inline ManagerContext& g_PhysicsFilterManagerTable = GetManagerTable();

// How many entries all colliders' ignore lists hold together. While none does, two colliders
// cannot ignore each other and the filter needs no look-up for them. Written where the lists are
// (the main thread, never during a step) and no more atomic than they are: an atomic read would
// also stop the compiler keeping a caller's loop state in registers across the filter.
inline uint32_t g_PhysicsIgnoredColliderEntries = 0;

// The scene's pair filter. Inline: it runs once per broadphase pair, and while no ignore list
// holds an entry a pair of layers inside the matrix is settled by a few bit tests. A pair that
// needs a look-up is handed on by address, first thing, so the common pair reads only the two
// words it tests of each side, nothing of the bit tests has to survive that call and a caller's
// loop keeps its registers.
inline uint16_t PhysicsFilterShader(uint32_t attributes0, const physkit::FilterData& data0, uint32_t attributes1,
                                    const physkit::FilterData& data1, uint16_t& pairFlags, const void*, uint32_t)
{
    // A look-up is needed for a layer outside the matrix, or while some ignore list holds an
    // entry (nearly every pair then joins two colliders, which may ignore each other): one test
    // of the layer bits and the lists' count together, so the common pair reads neither the
    // colliders' words nor anything else before its bit tests.
    const uint32_t word0A = data0.word0, word0B = data1.word0;
    const uint32_t words0 = word0A | word0B;
    if (((words0 & 0xE0u) | g_PhysicsIgnoredColliderEntries) != 0) [[unlikely]]
    {
        const uint32_t answer = PhysicsFilterWithLookups(data0, data1, attributes0 | attributes1);
        if ((answer & 0xFFFFu) == physkit::kFilterKeep)
            pairFlags = static_cast<uint16_t>(answer >> 16);
        return static_cast<uint16_t>(answer & 0xFFFFu);
    }
    // Without a manager every layer collides. The value-16 bit and the matrix bit are one test.
    const PhysicsManager* manager =
        static_cast<const PhysicsManager*>(g_PhysicsFilterManagerTable.managers[ManagerContext::kPhysicsManager]);
    const bool collide = manager == nullptr || manager->LayersCollide(word0A & 0x1Fu, word0B & 0x1Fu);
    const uint32_t w2A = data0.word2, w2B = data1.word2;
    if (((w2A | w2B) & 16u) | !collide)
        return physkit::kFilterSuppress;
    const bool trigger = ((attributes0 | attributes1) & physkit::kFilterAttrTrigger) != 0;
    const bool continuous = (((w2A & (w2B >> 2)) | (w2B & (w2A >> 2))) & 0x3FF3u) != 0;
    pairFlags =
        static_cast<uint16_t>(((words0 >> 8) & 0xFFFFu) | (trigger ? 0x414u : 0x401u) | (continuous ? 0x801u : 0u));
    return physkit::kFilterKeep;
}

// The fixed delta time the fixed-step hook uses: installed by the engine start-up (the time
// manager's); null restores 0.02 s.
typedef float PhysicsFixedDeltaTimeFunction();
void SetPhysicsFixedDeltaTimeFunction(PhysicsFixedDeltaTimeFunction* function);

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    if (transfer.IsReading())
        SetDefaultContactOffset(contactOffset);
    transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
    transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
    if (transfer.IsReading())
    {
        m_DefaultSolverIterations =
            m_DefaultSolverIterations < 1 ? 1 : (m_DefaultSolverIterations > 255 ? 255 : m_DefaultSolverIterations);
        m_DefaultSolverVelocityIterations =
            m_DefaultSolverVelocityIterations < 1
                ? 1
                : (m_DefaultSolverVelocityIterations > 255 ? 255 : m_DefaultSolverVelocityIterations);
    }
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if (transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    transfer.Align();
    dynamic_array<uint32_t> matrix;
    matrix.assign(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
    {
        // Missing entries collide with everything; entries past the 32 layers are dropped.
        for (int layer = 0; layer < kLayerCount; ++layer)
            m_LayerCollisionMatrix[layer] = static_cast<size_t>(layer) < matrix.size() ? matrix[layer] : 0xFFFFFFFFu;
    }
}

void RegisterClass_PhysicsManager();
