#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Player-loop positions: the fixed-update group and the frame after the fixed steps.
const int kFixedUpdateSlot = 39;
const int kInterpolateSlot = 43;

Physics2DWorldState* s_WorldState = nullptr;
uint32_t s_WorldGeneration = 0;
Physics2DTimeHooks s_TimeHooks;

void FixedUpdateHook()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (IPhysics2D* physics = GetPhysics2DInterface())
        physics->FixedUpdate();
}

void InterpolateHook()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (IPhysics2D* physics = GetPhysics2DInterface())
        physics->Interpolate();
}

// Rz(t): the rotation by t radians about z.
Quaternionf RotationAboutZ(float radians)
{
    return Quaternionf(0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

Quaternionf PositiveW(Quaternionf q)
{
    if (q.w < 0)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

void WriteBack(Rigidbody2D& rigidbody, b2RigidBody& body, Transform& transform)
{
    if (!std::isfinite(body.GetPosition().x) || !std::isfinite(body.GetPosition().y) || !std::isfinite(body.GetAngle()))
        rigidbody.ResetNonFinite();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Quaternionf q = PositiveW(rotation);
    const float current = 2.0f * std::atan2(q.z, q.w);
    const Vector3f written(body.GetPosition().x, body.GetPosition().y, position.z);
    const Quaternionf turned = RotationAboutZ(body.GetAngle() - current) * q;
    rigidbody.SetWriting(true);
    transform.SetPositionAndRotation(written, turned);
    // Both poses from the values in registers: copying the one just stored reads it back
    // through unaligned, partly overlapping stores, which stalls store-to-load forwarding.
    Rigidbody2D::Pose& last = rigidbody.GetLastWrittenPose();
    last.position = written;
    last.rotation = turned;
    Rigidbody2D::Pose& pose = rigidbody.GetCurrentPose();
    pose.position = written;
    pose.rotation = turned;
    rigidbody.SetWriting(false);
}

void CreatePhysics2DModule()
{
    void* memory = LabeledNew(sizeof(Physics2DManager), kMemPhysics2D, 16, __FILE__, __LINE__);
    SetPhysics2DInterface(new (memory) Physics2DManager());
}

void DestroyPhysics2DModule()
{
    IPhysics2D* module = GetPhysics2DInterface();
    SetPhysics2DInterface(nullptr);
    if (module != nullptr)
    {
        module->~IPhysics2D();
        LabeledDelete(module, kMemPhysics2D);
    }
}
} // namespace

// ---- lists ------------------------------------------------------------------------------------

void Rigidbody2DList::PushBack(Rigidbody2DListNode& node)
{
    Unlink(node);
    node.prev = m_Root.prev;
    node.next = &m_Root;
    m_Root.prev->next = &node;
    m_Root.prev = &node;
}

void Rigidbody2DList::Unlink(Rigidbody2DListNode& node)
{
    if (!node.IsLinked())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void Rigidbody2DList::Clear()
{
    while (Rigidbody2DListNode* node = First())
        Unlink(*node);
}

// ---- time -------------------------------------------------------------------------------------

void SetPhysics2DTimeHooks(const Physics2DTimeHooks& hooks)
{
    s_TimeHooks = hooks;
}

float GetPhysics2DFixedDeltaTime()
{
    return s_TimeHooks.fixedDeltaTime != nullptr ? s_TimeHooks.fixedDeltaTime() : 0.02f;
}

float GetPhysics2DDeltaTime()
{
    return s_TimeHooks.deltaTime != nullptr ? s_TimeHooks.deltaTime() : 0.02f;
}

// ---- filter -----------------------------------------------------------------------------------

bool ContactFilter2D::AllowsCollision(b2ShapeBinding* fixtureA, b2ShapeBinding* fixtureB)
{
    Collider2D* a = static_cast<Collider2D*>(fixtureA->GetUserData());
    Collider2D* b = static_cast<Collider2D*>(fixtureB->GetUserData());
    if (a == nullptr || b == nullptr)
        return true;
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    b2RigidBody* bodyA = fixtureA->GetBody();
    b2RigidBody* bodyB = fixtureB->GetBody();
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        bool keep = fixtureA->IsSensor() || fixtureB->IsSensor();
        for (b2RigidBody* body : {bodyA, bodyB})
        {
            Rigidbody2D* owner = static_cast<Rigidbody2D*>(body->GetUserData());
            if (body->GetType() == b2_kinematicBody && owner != nullptr && owner->GetUseFullKinematicContacts())
                keep = true;
        }
        if (!keep)
            return false;
    }
    // No effector kind exists, so the layer matrix always decides.
    GameObject* goA = a->GetGameObjectPtr();
    GameObject* goB = b->GetGameObjectPtr();
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        if (goA != nullptr && goB != nullptr &&
            settings->GetIgnoreLayerCollision(static_cast<int32_t>(goA->GetLayer()),
                                              static_cast<int32_t>(goB->GetLayer())))
            return false;
    Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->IsCollisionIgnored(a, b);
}

// ---- manager ----------------------------------------------------------------------------------

Physics2DManager::Physics2DManager() : m_IgnoredPairs(kMemPhysics2D)
{
    const RTTI* base = TypeOf<Collider2D>();
    if (base->runtimeTypeIndex != RTTI::kUndefinedRuntimeTypeIndex)
    {
        m_ColliderClasses.push_back(base);
        TypeManager::Get().FindAllDerivedClasses(base, m_ColliderClasses, true);
        // The base may come back from the search as well.
        std::sort(m_ColliderClasses.begin(), m_ColliderClasses.end());
        m_ColliderClasses.erase(std::unique(m_ColliderClasses.begin(), m_ColliderClasses.end()),
                                m_ColliderClasses.end());
    }
}

Physics2DManager::~Physics2DManager()
{
}

void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    const int depth = transform != nullptr ? std::min(transform->CountParents(), kDepthListCount - 1) : 0;
    m_DepthLists[depth].PushBack(body.GetDepthNode());
    m_Rebuild = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    Rigidbody2DList::Unlink(body.GetDepthNode());
    Rigidbody2DList::Unlink(body.GetInterpolationNode());
    m_Rebuild = true;
}

void Physics2DManager::SetTransformHandling(bool on)
{
    MessageHandler& handler = GetMessageHandler();
    for (const RTTI* type : m_ColliderClasses)
        handler.SetMessageCallbackEnabled(type->runtimeTypeIndex, kOnTransformChanged.messageID, on);
    m_TransformHandling = on;
}

bool Physics2DManager::IsCollisionIgnored(const Collider2D* a, const Collider2D* b)
{
    if (a == b || a == nullptr || b == nullptr || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.Find(CollisionPairKey::Make(a, b)) != nullptr;
}

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const CollisionPairKey key = CollisionPairKey::Make(a, b);
    if (ignore)
        m_IgnoredPairs.Insert(key, Unit());
    else
        m_IgnoredPairs.Erase(key);
}

void Physics2DManager::EraseIgnoredPairs(const Collider2D* collider)
{
    for (auto& bucket : m_IgnoredPairs)
        if (bucket.key.first == collider || bucket.key.second == collider)
            m_IgnoredPairs.Erase(bucket.key);
}

void Physics2DManager::MarkPairsOfCollider(const Collider2D* collider, int32_t state)
{
    if (s_WorldState != nullptr)
        s_WorldState->listener.MarkPairsOfCollider(collider, state);
}

void Physics2DManager::RemovePairsOfCollider(const Collider2D* collider)
{
    if (s_WorldState != nullptr)
        s_WorldState->listener.RemovePairsOfCollider(collider);
}

Vector3f Physics2DManager::GetRigidbodyVelocity(Rigidbody2D& body)
{
    const Vector2f v = body.GetVelocity();
    return Vector3f(v.x, v.y, 0);
}

bool Physics2DManager::GetRigidbodyFullKinematicContacts(Rigidbody2D& body)
{
    return body.GetUseFullKinematicContacts();
}

void Physics2DManager::FixedUpdate()
{
    Step(GetPhysics2DFixedDeltaTime());
}

void Physics2DManager::Step(float dt)
{
    if (s_WorldState == nullptr || s_WorldState->world == nullptr)
        return;
    Physics2DSettings* settings = GetPhysics2DSettings();
    for (Rigidbody2DListNode* node = m_InterpolationList.First(); node != nullptr;
         node = m_InterpolationList.Next(node))
    {
        Rigidbody2D& body = *node->owner;
        if (!body.GetSimulated())
            continue;
        if (body.GetInterpolation() != 0)
        {
            body.GetPreviousPose() = body.GetCurrentPose();
            body.SetHasPreviousPose(true);
        }
        else
            body.SetHasPreviousPose(false);
    }
    s_WorldState->world->Step(dt, settings != nullptr ? settings->GetVelocityIterations() : 8,
                              settings != nullptr ? settings->GetPositionIterations() : 3);

    SetTransformHandling(false);
    if (m_Rebuild)
        m_InterpolationList.Clear();
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        Rigidbody2DList& list = m_DepthLists[depth];
        for (Rigidbody2DListNode* node = list.First(); node != nullptr; node = list.Next(node))
        {
            Rigidbody2D& rigidbody = *node->owner;
            if (Rigidbody2DListNode* next = list.Next(node))
                next->owner->PrefetchForWriteBack();
            if (!rigidbody.GetSimulated())
                continue;
            rigidbody.FinishMovePosition();
            rigidbody.FinishMoveRotation();
            if (m_Rebuild && rigidbody.GetInterpolation() != 0)
                m_InterpolationList.PushBack(rigidbody.GetInterpolationNode());
            b2RigidBody* body = rigidbody.GetBody();
            Transform* transform = rigidbody.GetTransformPtr();
            if (body == nullptr || transform == nullptr)
                continue;
            // Static bodies below the root keep their world pose while a moving parent drags them.
            if (body->IsAwake() || (depth >= 1 && body->GetType() == b2_staticBody))
                WriteBack(rigidbody, *body, *transform);
        }
    }
    m_Rebuild = false;
    SetTransformHandling(true);

    const uint32_t restrictions = SetExecutionRestrictions(kDisableImmediateDestruction);
    s_WorldState->listener.ReportCollisions();
    SetExecutionRestrictions(restrictions);
}

void Physics2DManager::Interpolate()
{
    const GameClock& clock = GetGameClock();
    const float elapsed = static_cast<float>(clock.GetCurTime()) - static_cast<float>(clock.GetFixedTime());
    InterpolatePoses(elapsed, GetPhysics2DFixedDeltaTime());
}

void Physics2DManager::InterpolatePoses(float elapsed, float fixedDeltaTime)
{
    if (m_InterpolationList.Empty())
        return;
    MessageHandler& handler = GetMessageHandler();
    const uint32_t rigidbodyClass = TypeOf<Rigidbody2D>()->runtimeTypeIndex;
    SetTransformHandling(false);
    handler.SetMessageCallbackEnabled(rigidbodyClass, kOnTransformChanged.messageID, false);
    const float t = fixedDeltaTime > 0 ? std::min(1.0f, std::max(0.0f, elapsed / fixedDeltaTime)) : 1.0f;
    for (Rigidbody2DListNode* node = m_InterpolationList.First(); node != nullptr;
         node = m_InterpolationList.Next(node))
    {
        Rigidbody2D& rigidbody = *node->owner;
        if (!rigidbody.GetSimulated() || rigidbody.GetInterpolation() == 0 || !rigidbody.HasPreviousPose())
            continue;
        b2RigidBody* body = rigidbody.GetBody();
        if (body != nullptr && !body->IsAwake())
            continue;
        Transform* transform = rigidbody.GetTransformPtr();
        if (transform == nullptr)
            continue;
        const Rigidbody2D::Pose& previous = rigidbody.GetPreviousPose();
        const Rigidbody2D::Pose& current = rigidbody.GetCurrentPose();
        Vector3f position;
        Quaternionf rotation;
        if (rigidbody.GetInterpolation() == 1)
        {
            position.x = previous.position.x + t * (current.position.x - previous.position.x);
            position.y = previous.position.y + t * (current.position.y - previous.position.y);
            rotation = Slerp(previous.rotation, current.rotation, t);
        }
        else if (rigidbody.GetInterpolation() == 2)
        {
            const Vector2f v = rigidbody.GetVelocity();
            position.x = current.position.x + v.x * elapsed;
            position.y = current.position.y + v.y * elapsed;
            const float w = rigidbody.GetAngularVelocityRadians();
            rotation =
                std::fabs(w * 57.29578f) > 1e-6f ? RotationAboutZ(w * elapsed) * current.rotation : current.rotation;
        }
        else
            continue;
        position.z = transform->GetPosition().z;
        rigidbody.SetWriting(true);
        transform->SetPositionAndRotation(position, rotation);
        rigidbody.GetLastWrittenPose().position = position;
        rigidbody.GetLastWrittenPose().rotation = rotation;
        rigidbody.SetWriting(false);
    }
    handler.SetMessageCallbackEnabled(rigidbodyClass, kOnTransformChanged.messageID, true);
    SetTransformHandling(true);
}

// ---- world state ------------------------------------------------------------------------------

Physics2DWorldState* GetPhysics2DWorldState()
{
    return s_WorldState;
}

uint32_t GetPhysics2DWorldGeneration()
{
    return s_WorldGeneration;
}

Physics2DManager* GetPhysics2DManager()
{
    return s_WorldState != nullptr ? s_WorldState->manager : nullptr;
}

b2PhysicsWorld* GetPhysics2DWorld()
{
    return s_WorldState != nullptr ? s_WorldState->world : nullptr;
}

b2RigidBody* GetPhysics2DGroundBody()
{
    return s_WorldState != nullptr ? s_WorldState->groundBody : nullptr;
}

void Physics2DWorldState::CreateWorld(const Vector2f& gravity)
{
    void* memory = LabeledNew(sizeof(b2PhysicsWorld), kMemPhysics2D, 16, __FILE__, __LINE__);
    world = new (memory) b2PhysicsWorld(b2Vector2(gravity.x, gravity.y));
    ++s_WorldGeneration;
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
    b2BodyDef def;
    def.type = b2_staticBody;
    def.allowSleep = true;
    def.awake = false;
    def.active = true;
    def.gravityScale = 1.0f;
    groundBody = world->CreateBody(&def);
}

void Physics2DWorldState::DestroyWorld()
{
    if (world == nullptr)
        return;
    if (groundBody != nullptr)
        world->DestroyBody(groundBody);
    groundBody = nullptr;
    world->~b2PhysicsWorld();
    LabeledDelete(world, kMemPhysics2D);
    world = nullptr;
    ++s_WorldGeneration;
}

void Physics2DWorldState::RecreateWorldIfEmpty()
{
    Physics2DWorldState* state = s_WorldState;
    if (state == nullptr || state->world == nullptr)
        return;
    b2PhysicsWorld& world = *state->world;
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0)
        return;
    if (state->groundBody != nullptr &&
        (state->groundBody->GetFixtureList() != nullptr || state->groundBody->GetJointList() != nullptr))
        return;
    Physics2DSettings* settings = GetPhysics2DSettings();
    state->DestroyWorld();
    state->CreateWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

void Physics2DWorldState::Create()
{
    if (s_WorldState != nullptr)
        return;
    void* memory = LabeledNew(sizeof(Physics2DWorldState), kMemPhysics, 16, __FILE__, __LINE__);
    s_WorldState = new (memory) Physics2DWorldState();
    s_WorldState->manager = static_cast<Physics2DManager*>(GetPhysics2DInterface());
    s_WorldState->CreateWorld(Vector2f(0.0f, -9.81f));
    PlayerLoopCallbacks[kFixedUpdateSlot] = &FixedUpdateHook;
    PlayerLoopCallbacks[kInterpolateSlot] = &InterpolateHook;
}

void Physics2DWorldState::Destroy()
{
    if (s_WorldState == nullptr)
        return;
    PlayerLoopCallbacks[kFixedUpdateSlot] = nullptr;
    PlayerLoopCallbacks[kInterpolateSlot] = nullptr;
    s_WorldState->DestroyWorld();
    s_WorldState->manager = nullptr;
    s_WorldState->~Physics2DWorldState();
    LabeledDelete(s_WorldState, kMemPhysics);
    s_WorldState = nullptr;
}

void RegisterPhysics2DModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreatePhysics2DModule);
    modules.m_CleanupHooks.Register(&DestroyPhysics2DModule);
}
