#pragma once
// The small objects through which the engine hosts the physics kit: the allocator and error
// stream handed to the kit's foundation, the CPU dispatcher that runs kit tasks as engine jobs,
// the completion task the main thread waits on, the memory stream for cooked bytes, the module
// interface other subsystems reach 3D physics through, and the process-wide kit objects.
//
//     CompletionTask& done = GetPhysicsGlobals().completionTask;
//     done.Init(*scene);
//     scene->simulate(dt, &done);
//     done.removeReference();
//     done.Wait();                    // runs engine jobs on this thread meanwhile
//     scene->fetchResults(true);
//
// Main thread, except the allocator, the error stream and the dispatcher's jobs (any thread).

#include <atomic>
#include <cstdint>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class NovodexAllocator : public physkit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* block) override;
};

// Debug and performance warnings are dropped, debug information is logged once at log level,
// everything else is an error with the kit's file and line.
class ErrorStream : public physkit::ErrorCallback
{
public:
    void reportError(int code, const char* message, const char* file, int line) override;
};

// Each kit task becomes one engine job; nobody waits on its fence.
class PhysxJobDispatcher : public physkit::CpuDispatcher
{
public:
    void submitTask(physkit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
};

class CompletionTask : public physkit::LightCpuTask
{
public:
    void Init(physkit::Scene& scene);
    // Until the task ran: runs pending engine jobs on the calling thread.
    void Wait();
    void run() override { m_Done.store(true); }
    const char* getName() const override { return "Completion Task"; }
    bool IsDone() const { return m_Done.load(); }

private:
    physkit::Scene* m_Scene = nullptr;
    std::atomic<bool> m_Done{false};
};

// A byte stream for cooked data. It never reads past what it holds: a wrapped buffer holds its
// length, an owned one what was written.
class MemoryStream : public physkit::OutputStream, public physkit::InputStream
{
public:
    // Wraps the bytes (not owned; the whole length is readable).
    MemoryStream(uint8_t* buffer, uint32_t length);
    // Owns a new buffer of that capacity (nothing readable until written).
    explicit MemoryStream(uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint32_t write(const void* source, uint32_t count) override;
    uint32_t read(void* destination, uint32_t count) override;

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Size;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

struct PhysicsGlobals
{
    physkit::Foundation* foundation = nullptr;
    physkit::Physics* physics = nullptr;
    physkit::Scene* scene = nullptr;
    physkit::Cooking* cooking = nullptr;
    // The character controllers' manager for the current scene.
    physkit::ControllerManager* controllerManager = nullptr;
    NovodexAllocator allocator;
    ErrorStream errorStream;
    PhysxJobDispatcher dispatcher;
    CompletionTask completionTask;
    float queryEpsilon = 1e-5f;
    float overlapRadiusCap = 9.2233715e18f;
    // Counts the physics objects released: an actor a collider kept aside while its object was
    // inactive went with the physics object it belonged to once this moved on.
    uint32_t physicsGeneration = 0;
};
PhysicsGlobals& GetPhysicsGlobals();

// The kit has no visual-debugger connection manager: connecting does nothing.
void ConnectVisualDebugger();
bool IsVisualDebuggerConnected();

class Collider;
class Rigidbody;
struct CollisionRecord;

// Builds the script object a collision message's handlers receive from a record; the scripting
// side installs it at engine start-up (physics itself knows no script objects).
typedef void* ScriptCollisionFunction(const CollisionRecord& record);
void SetScriptCollisionFunction(ScriptCollisionFunction* function);

// What the rest of the engine asks of 3D physics (operations of the module interface).
class PhysicsModule : public IPhysics
{
public:
    void OverlapBoxWithCallback(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                uint32_t layerMask, int32_t triggerInteraction, OverlapBoxCallback& callback,
                                void* userData) override;
    bool DescribeCollider(Component* component, ColliderDescription& out) override;
    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                std::vector<Collider*>& out) override;
    void SetBodyState(Rigidbody& body, const BodyState& state) override;
    void GetBodyState(Rigidbody& body, BodyState& out) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool GetRigidbodyIsKinematic(Rigidbody& body) override;
    void SetCapsuleHeight(Collider& capsule, float height) override;
    // The script Collision object for the side the record's swapped flag names as receiver; null
    // while no scripting is installed.
    void* ToScriptCollision(const CollisionRecord& record) override;
    int32_t GetColliderMaterial(Collider& collider) override;
    int32_t GetMeshColliderSharedMesh(Collider& collider) override;
    void* CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix, int32_t transformType,
                                float skinWidth) override;
    void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool targetFlag, std::vector<uint8_t>& out) override;
    void ReleaseConvexMesh(void* mesh) override;
    // A height field (physkit::HeightField*) from the caller's descriptor, or null before the
    // physics object exists.
    void* CreateHeightField(const physkit::HeightFieldDesc& desc) override;
    void ReleaseHeightField(void* heightField) override;
    void ReleaseTriangleMesh(void* mesh) override;
    void* CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t length) override;
    void FreeBlock(void* block) override;
};

// Publishes the module interface at module start-up and frees it at clean-up.
void RegisterPhysicsModule();
