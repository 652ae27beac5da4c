#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/MeshCollider.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

#include <cmath>
#include <mutex>
#include <thread>
#include <set>
#include <string>

PhysicsGlobals& GetPhysicsGlobals()
{
    static PhysicsGlobals globals;
    return globals;
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return LabeledMalloc(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* block)
{
    LabeledFree(block, kMemPhysics);
}

void ErrorStream::reportError(int code, const char* message, const char* file, int line)
{
    if (code == physkit::kErrorDebugWarning || code == physkit::kErrorPerfWarning)
        return;
    if (code == physkit::kErrorDebugInfo)
    {
        static std::mutex lock;
        static std::set<std::string> seen;
        std::lock_guard<std::mutex> guard(lock);
        if (!seen.insert(message).second)
            return;
        LogMessage(message, 0, "", 0, kLogModeLog, 0);
        return;
    }
    LogMessage(message, 0, file, line, kLogModeError, 0);
}

namespace
{
void RunKitTask(void* data)
{
    physkit::BaseTask* task = static_cast<physkit::BaseTask*>(data);
    task->run();
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physkit::BaseTask& task)
{
    JobFence fence;
    // The main thread's step waits for its tasks at once in CompletionTask::Wait, which helps
    // the queue and so starts them itself: waking a sleeping worker for them would only make it
    // find them taken, at the price of a wake-up every fixed step.
    JobQueue* queue = GetJobQueue();
    if (queue != nullptr && Thread::CurrentThreadIsMainThread())
        queue->ScheduleSingleJob(&RunKitTask, &task, queue->GetSentinelGroup(), queue->GetSentinelVersion(),
                                 JobQueue::kKindWaitedFor);
    else
        ScheduleJob(fence, &RunKitTask, &task);
    // Nobody waits on the fence: the completion task tells when the step is over.
    fence = JobFence();
}

uint32_t PhysxJobDispatcher::getWorkerCount() const
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? static_cast<uint32_t>(queue->GetWorkerCount()) : 0u;
}

void CompletionTask::Init(physkit::Scene& scene)
{
    setReferenceCount(1);
    m_Scene = &scene;
    m_Done.store(false);
}

void CompletionTask::Wait()
{
    while (!m_Done.load())
        if (!ExecuteOneJobQueueJob())
            std::this_thread::yield();
}

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t length)
    : m_OwnsBuffer(false)
    , m_Size(buffer != nullptr ? length : 0)
    , m_Capacity(buffer != nullptr ? length : 0)
    , m_Buffer(buffer)
{
}

MemoryStream::MemoryStream(uint32_t capacity)
    : m_OwnsBuffer(true)
    , m_Size(0)
    , m_Capacity(capacity)
    , m_Buffer(capacity ? static_cast<uint8_t*>(
                              LabeledMalloc(capacity, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__))
                        : nullptr)
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        LabeledFree(m_Buffer, kMemFile);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if (count == 0)
        return 0;
    if (static_cast<uint64_t>(m_Size) + count >= m_Capacity)
    {
        const uint64_t grown = static_cast<uint64_t>(m_Capacity) + (count <= 4096 ? 4096u : 2ull * count);
        if (grown > 0xFFFFFFFFull)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(
            LabeledMalloc(static_cast<size_t>(grown), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        if (m_Size != 0)
            std::memcpy(buffer, m_Buffer, m_Size);
        if (m_OwnsBuffer && m_Buffer != nullptr)
            LabeledFree(m_Buffer, kMemFile);
        m_Buffer = buffer;
        m_Capacity = static_cast<uint32_t>(grown);
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_Size, source, count);
    m_Size += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t left = m_Size > m_ReadPosition ? m_Size - m_ReadPosition : 0;
    const uint32_t n = std::min(count, left);
    if (n != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

namespace
{
Quaternionf LookRotationFor(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf q(0, 0, 0, 1);
    LookRotationToQuaternion(forward, up, &q);
    return q;
}
} // namespace

void ConnectVisualDebugger()
{
}

bool IsVisualDebuggerConnected()
{
    return false;
}

// ---- module interface -----------------------------------------------------------------------

void PhysicsModule::OverlapBoxWithCallback(const Vector3f& centre, const Vector3f& halfExtents,
                                           const Quaternionf& rotation, uint32_t, int32_t, OverlapBoxCallback& callback,
                                           void* userData)
{
    PhysicsQuery::OverlapBox(centre, halfExtents, rotation, callback, userData);
}

bool PhysicsModule::DescribeCollider(Component* component, ColliderDescription& out)
{
    Collider* collider = dynamic_cast<Collider*>(component);
    if (collider == nullptr)
        return false;
    out.collider = collider;
    Transform* transform = collider->GetTransformPtr();
    if (transform == nullptr)
        return false;
    if (BoxCollider* box = dynamic_cast<BoxCollider*>(collider))
    {
        out.kind = 1;
        out.position = box->GetWorldCenter();
        out.rotation = transform->GetRotation();
        out.size = box->GetScaledSize(Vector3f::one()) * 2.0f;
        return true;
    }
    if (SphereCollider* sphere = dynamic_cast<SphereCollider*>(collider))
    {
        out.kind = 2;
        out.position = transform->TransformPoint(sphere->GetCenter());
        out.rotation = transform->GetRotation();
        const Vector3f s = Abs(transform->GetWorldScaleLossy());
        const float d = 2.0f * std::fabs(sphere->GetRadius()) * std::max(s.x, std::max(s.y, s.z));
        out.size = Vector3f(d, d, d);
        return true;
    }
    if (CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(collider))
    {
        out.kind = 3;
        out.position = capsule->GetWorldCenter();
        Quaternionf rotation = transform->GetRotation();
        if (capsule->GetDirection() == 0)
            rotation = rotation * LookRotationFor(Vector3f(0, 1, 0), Vector3f(1, 0, 0));
        else if (capsule->GetDirection() == 2)
            rotation = rotation * LookRotationFor(Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        out.rotation = rotation;
        float r = 0, h = 0;
        capsule->GetScaledRadiusAndHeight(Vector3f::one(), r, h);
        out.size = Vector3f(2 * r, h + 2 * r, 2 * r);
        return true;
    }
    if (MeshCollider* meshCollider = dynamic_cast<MeshCollider*>(collider))
    {
        Mesh* mesh = static_cast<Mesh*>(Object::IDToPointer(meshCollider->GetSharedMesh()));
        if (mesh == nullptr)
            return false;
        out.kind = 0;
        out.position = transform->GetPosition();
        out.rotation = transform->GetRotation();
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        out.size = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
        out.mesh = mesh;
        return true;
    }
    return false;
}

void PhysicsModule::GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                           std::vector<Collider*>& out)
{
    dynamic_array<Component*> found(kMemTempAlloc);
    GameObject::GetComponentsInChildrenOfType(gameObject, includeInactive, TypeOf<Collider>(), found);
    out.clear();
    out.reserve(found.size());
    for (Component* component : found)
        out.push_back(static_cast<Collider*>(component));
    if (includeDisabled)
        return;
    // Order does not matter to the callers: the last entry fills each removed one's place.
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        out[i] = out.back();
        out.pop_back();
    }
}

void PhysicsModule::SetBodyState(Rigidbody& body, const BodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetBodyState(Rigidbody& body, BodyState& out)
{
    out.position = body.GetPosition();
    out.rotation = body.GetRotation();
    out.velocity = body.GetVelocity();
    out.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0, -9.81f, 0);
}

bool PhysicsModule::GetRigidbodyIsKinematic(Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(Collider& capsule, float height)
{
    if (CapsuleCollider* c = dynamic_cast<CapsuleCollider*>(&capsule))
        c->SetHeight(height);
}

namespace
{
ScriptCollisionFunction* s_ScriptCollision = nullptr;
}

void SetScriptCollisionFunction(ScriptCollisionFunction* function)
{
    s_ScriptCollision = function;
}

void* PhysicsModule::ToScriptCollision(const CollisionRecord& record)
{
    return s_ScriptCollision != nullptr ? s_ScriptCollision(record) : nullptr;
}

int32_t PhysicsModule::GetColliderMaterial(Collider& collider)
{
    return collider.GetMaterial();
}

int32_t PhysicsModule::GetMeshColliderSharedMesh(Collider& collider)
{
    MeshCollider* meshCollider = dynamic_cast<MeshCollider*>(&collider);
    return meshCollider != nullptr ? meshCollider->GetSharedMesh() : 0;
}

void* PhysicsModule::CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix,
                                           int32_t transformType, float skinWidth)
{
    return ::CreateKitMeshFromMesh(mesh, convex, inflate, matrix, static_cast<uint32_t>(transformType), skinWidth);
}

void PhysicsModule::CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool targetFlag, std::vector<uint8_t>& out)
{
    ::CookMeshToBytes(mesh, convex, inflate, targetFlag, out);
}

void* PhysicsModule::CreateHeightField(const physkit::HeightFieldDesc& desc)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    return globals.physics != nullptr ? globals.physics->createHeightField(desc) : nullptr;
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    if (heightField != nullptr)
        static_cast<physkit::HeightField*>(heightField)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<physkit::ConvexMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseTriangleMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<physkit::TriangleMesh*>(mesh)->release();
}

void* PhysicsModule::CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t length)
{
    return ::CreateKitMeshFromBytes(convex, bytes, length);
}

void PhysicsModule::FreeBlock(void* block)
{
    if (block != nullptr)
        LabeledFree(block, kMemDefault);
}

namespace
{
void CreatePhysicsModule()
{
    void* memory = LabeledNew(sizeof(PhysicsModule), kMemPhysics, 16, __FILE__, __LINE__);
    SetPhysicsModuleInterface(new (memory) PhysicsModule());
}

void DestroyPhysicsModule()
{
    IPhysics* module = GetPhysicsModuleInterface();
    SetPhysicsModuleInterface(nullptr);
    if (module != nullptr)
    {
        module->~IPhysics();
        LabeledDelete(module, kMemPhysics);
    }
}
} // namespace

void RegisterPhysicsModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreatePhysicsModule);
    modules.m_CleanupHooks.Register(&DestroyPhysicsModule);
}
