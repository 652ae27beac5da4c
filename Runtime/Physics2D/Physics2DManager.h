#pragma once
// Physics2DManager: the engine-side owner of 2D physics, published in the IPhysics2D slot. It
// steps the 2D world once per fixed update, writes simulated poses back to the transforms of the
// Rigidbody2D components parent-first (depth buckets), interpolates or extrapolates them between
// fixed steps, and lets the collision listener deliver the contact messages after the step.
//
// The world itself lives in one Physics2DWorldState record, made by the class start-up of
// Physics2DSettings (after the module published the manager) and destroyed by its class clean-up:
// the core world, its static ground body, the contact listener and the contact filter.
//
//     Physics2DManager* manager = GetPhysics2DManager();
//     manager->FixedUpdate();                 // one step at the time manager's fixed time step
//     b2RigidBody* ground = GetPhysics2DGroundBody();
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/OpenAddressingMap.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

struct RTTI;
class Collider2D;
class Rigidbody2D;
class b2PhysicsWorld;
class b2RigidBody;

// An intrusive list of rigidbodies: the node lives in the rigidbody.
struct Rigidbody2DListNode
{
    Rigidbody2D* owner = nullptr;
    Rigidbody2DListNode* prev = nullptr;
    Rigidbody2DListNode* next = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

class Rigidbody2DList
{
public:
    Rigidbody2DList() { m_Root.prev = m_Root.next = &m_Root; }
    Rigidbody2DList(const Rigidbody2DList&) = delete;
    Rigidbody2DList& operator=(const Rigidbody2DList&) = delete;
    ~Rigidbody2DList() { Clear(); }
    void PushBack(Rigidbody2DListNode& node);
    static void Unlink(Rigidbody2DListNode& node);
    void Clear();
    bool Empty() const { return m_Root.next == &m_Root; }
    Rigidbody2DListNode* First() { return m_Root.next != &m_Root ? m_Root.next : nullptr; }
    Rigidbody2DListNode* Next(Rigidbody2DListNode* node) { return node->next != &m_Root ? node->next : nullptr; }

private:
    Rigidbody2DListNode m_Root;
};

// The core's filter hook: disabled colliders, body kinds, the layer matrix and ignored pairs.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool AllowsCollision(b2ShapeBinding* fixtureA, b2ShapeBinding* fixtureB) override;
};

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    void FixedUpdate() override;
    void Interpolate() override;
    void* ConvertCollision(const Collision2DRecord& record) override;
    bool RaycastTry(const Ray& ray, float distance, int32_t layerMask, RaycastHit2D& hit) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void CastParticles(const ParticleBatch2D* groups, size_t groupCount, int32_t particleCount, int32_t layerMask,
                       std::vector<SegmentHit>& out) override;
    int ResolveColliders(const int32_t* instanceIDs, int count, std::vector<Collider2D*>& out) override;
    void TestParticlesInside(ParticleInsideBatch2D* groups, size_t groupCount, Collider2D* const* colliders,
                             int colliderCount) override;
    Vector3f GetRigidbodyVelocity(Rigidbody2D& body) override;
    bool GetRigidbodyFullKinematicContacts(Rigidbody2D& body) override;

    // Files the rigidbody at the end of depth list min(ancestor count, 63).
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    // Switches "OnTransformChanged" delivery to the collider classes; false while the manager
    // writes transforms itself.
    void SetTransformHandling(bool on);
    bool GetTransformHandling() const { return m_TransformHandling; }

    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b);
    // Adds (ignore) or removes the pair from the ignored-pair set.
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    void EraseIgnoredPairs(const Collider2D* collider);
    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }

    // Listener pass-throughs for the colliders.
    void MarkPairsOfCollider(const Collider2D* collider, int32_t state);
    void RemovePairsOfCollider(const Collider2D* collider);

    // The step with an explicit time step (FixedUpdate reads the time manager's).
    void Step(float dt);
    // Interpolation with explicit times (Interpolate reads the clock).
    void InterpolatePoses(float elapsed, float fixedDeltaTime);

    const dynamic_array<const RTTI*>& GetColliderClasses() const { return m_ColliderClasses; }
    Rigidbody2DList& GetDepthList(int depth) { return m_DepthLists[depth]; }
    Rigidbody2DList& GetInterpolationList() { return m_InterpolationList; }
    bool GetRebuildFlag() const { return m_Rebuild; }

private:
    struct Unit
    {
    };
    OpenAddressingMap<CollisionPairKey, Unit, CollisionPairKeyTraits> m_IgnoredPairs;
    Rigidbody2DList m_DepthLists[kDepthListCount];
    Rigidbody2DList m_InterpolationList;
    dynamic_array<const RTTI*> m_ColliderClasses;
    bool m_TransformHandling = true;
    bool m_Rebuild = true;
};

// The world record; one global instance between the settings' class start-up and clean-up.
struct Physics2DWorldState
{
    Physics2DManager* manager = nullptr;
    b2PhysicsWorld* world = nullptr;
    b2RigidBody* groundBody = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;
    // The ray cast's hit list, kept between calls so that rays after the first ask the heap for
    // nothing; busy while a ray cast uses it (a nested one makes a list of its own).
    dynamic_array<RaycastHit2D> rayHits{kMemPhysics2D};
    bool rayHitsBusy = false;

    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    // After unused assets were unloaded: an empty world is made again with the settings' gravity.
    static void RecreateWorldIfEmpty();
    static void Create();
    static void Destroy();
};

Physics2DWorldState* GetPhysics2DWorldState();
// Counts the worlds made so far: core objects from an earlier world (destroyed under components
// that outlived it, as at shut-down) are forgotten rather than touched.
uint32_t GetPhysics2DWorldGeneration();
Physics2DManager* GetPhysics2DManager();
b2PhysicsWorld* GetPhysics2DWorld();
b2RigidBody* GetPhysics2DGroundBody();

// The times 2D physics reads from the player: the fixed time step and the frame's time step.
// The engine start-up installs them; without them 0.02 s serves for both.
struct Physics2DTimeHooks
{
    float (*fixedDeltaTime)() = nullptr;
    float (*deltaTime)() = nullptr;
};
void SetPhysics2DTimeHooks(const Physics2DTimeHooks& hooks);
float GetPhysics2DFixedDeltaTime();
float GetPhysics2DDeltaTime();

// Adds the module's creation and clean-up callbacks to the module registry.
void RegisterPhysics2DModule();
