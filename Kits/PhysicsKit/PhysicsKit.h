#pragma once
// PhysicsKit: the 3D rigid-body kit the engine's physics module drives, over Bullet (single
// precision). It offers a foundation (allocator and error callbacks), a physics object (actor and
// material factories), scenes with a pair-filter shader and an event callback, simulate/fetch,
// static and dynamic actors, box/sphere/capsule shapes with local poses, flags, filter data and
// contact offsets, materials with combine modes, sleep, kinematic targets, CCD, mass and inertia.
//
//     physkit::Foundation* foundation = physkit::CreateFoundation(physkit::kVersion, allocator, errors);
//     physkit::Physics* physics = physkit::CreatePhysics(physkit::kVersion, *foundation, physkit::ToleranceScale());
//     physkit::SceneDesc desc(physics->getTolerancesScale());
//     desc.filterShader = &MyFilter;
//     physkit::Scene* scene = physics->createScene(desc);
//     physkit::RigidDynamic* body = physics->createRigidDynamic(physkit::Pose());
//     physkit::Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
//     body->createShape(physkit::Geometry::Sphere(0.5f), &material, 1, physkit::kShapeSimulation);
//     scene->addActor(*body);
//     scene->simulate(0.02f, nullptr);      // the step runs as one task on the CPU dispatcher
//     scene->fetchResults(true);             // reports run here, on the calling thread
//
// A scene's step is one task handed to the scene's CPU dispatcher (inline without one); poses,
// reports and filter results come out in the same order whatever the dispatcher, so a step is
// deterministic. The kit never simulates a non-finite value: setters refuse NaN and infinities
// with an invalid-parameter report through the foundation's error callback and change nothing.
//
// Shapes of a dynamic actor share one compound body; trigger shapes are contact-free objects that
// follow their actor. The pair filter runs when two shapes first overlap (and again after a
// shape's simulation filter data is rewritten). Touch found/persists/lost and trigger enter/exit
// come from comparing each step's contacts with the previous step's, per shape pair.
//
// Thread use: one thread drives a scene (creation, setters, simulate, fetch); the step task runs
// on whatever thread the dispatcher picks, and nothing may touch the scene until the completion
// task has run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace physkit
{
// The version word the creators expect (3.3 in major/minor/bugfix bytes).
const uint32_t kVersion = 50529024u; // (3 << 24) | (3 << 16)

struct Vec3
{
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};
struct Quat
{
    float x = 0, y = 0, z = 0, w = 1;
    Quat() = default;
    Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
// A rigid transform: rotation, then translation.
struct Pose
{
    Quat q;
    Vec3 p;
    Pose() = default;
    Pose(const Vec3& p_, const Quat& q_) : q(q_), p(p_) {}
    explicit Pose(const Vec3& p_) : p(p_) {}
    Pose operator*(const Pose& other) const; // this ∘ other
    Pose inverse() const;
    Vec3 transform(const Vec3& v) const;
};
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);
bool IsFinite(const Pose& p);

struct ToleranceScale
{
    float length = 1, mass = 1000, speed = 10;
};

struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    FilterData() = default;
    FilterData(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : word0(a), word1(b), word2(c), word3(d) {}
    bool operator==(const FilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

enum GeometryType
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = -1,
};
class ConvexMesh;
class TriangleMesh;
class HeightField;

// Scale of a mesh geometry along the axes of the scale rotation.
struct MeshScale
{
    Vec3 scale{1, 1, 1};
    Quat rotation;
    MeshScale() = default;
    MeshScale(const Vec3& s, const Quat& r) : scale(s), rotation(r) {}
};
// A geometry: box half extents, sphere radius, capsule radius and half height (the capsule's axis
// is the shape's local X axis), a cooked convex or triangle mesh under a scale, or a height field
// (rows along local X at the row scale, columns along local Z at the column scale, a sample's
// 16-bit height times the height scale along Y; sample (0, 0) at height 0 is the shape's origin).
// A mesh or height-field geometry does not own its data: a shape holding it keeps it alive until
// the shape goes.
struct Geometry
{
    GeometryType type = kGeometryInvalid;
    Vec3 halfExtents;
    float radius = 0;
    float halfHeight = 0;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    MeshScale meshScale;
    uint32_t meshFlags = 0;
    HeightField* heightField = nullptr;
    float heightScale = 0;
    float rowScale = 0;
    float columnScale = 0;
    uint32_t heightFieldFlags = 0;
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry ConvexMeshGeometry(ConvexMesh* mesh, const MeshScale& scale = MeshScale());
    static Geometry TriangleMeshGeometry(TriangleMesh* mesh, const MeshScale& scale = MeshScale(), uint32_t flags = 0);
    static Geometry HeightFieldGeometry(HeightField* field, float heightScale, float rowScale, float columnScale,
                                        uint32_t flags = 0);
    // Finite, positive sizes of a known primitive; a mesh with a finite, non-zero scale.
    bool isValid() const;
};

enum ShapeFlag
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};
enum PairFlag
{
    kPairSolveContact = 1,
    kPairModifyContacts = 2,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 0x200,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectCcdContact = 0x800,
};
// Filter shader results.
enum FilterResult
{
    kFilterKeep = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
};
// Filter object attributes handed to the shader.
enum FilterAttribute
{
    kFilterAttrStatic = 1,
    kFilterAttrDynamic = 2,
    kFilterAttrKinematic = 0x10,
    kFilterAttrTrigger = 0x20,
};
enum RigidBodyFlag
{
    kRigidBodyKinematic = 1,
    kRigidBodyEnableCcd = 4,
};
enum ActorType
{
    kActorRigidStatic = 4,
    kActorRigidDynamic = 5,
};
enum ErrorCode
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128,
    kErrorMaskAll = 0xff,
};
enum CombineMode
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};
enum ForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};
enum SceneFlag
{
    kSceneEnableCcd = 4,
    kSceneAdaptiveForce = 16,
    kSceneEnablePcm = 512,
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() {}
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
};
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() {}
    // 16-byte aligned blocks.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* block) = 0;
};
class InputStream
{
public:
    virtual ~InputStream() {}
    virtual uint32_t read(void* destination, uint32_t count) = 0;
};
class OutputStream
{
public:
    virtual ~OutputStream() {}
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

// A unit of work a dispatcher runs once; release is called after run.
class BaseTask
{
public:
    virtual ~BaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() {}
};
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() {}
    // Runs task.run() then task.release(), on any thread.
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};
// A task that runs when its last reference is removed (on the thread that removes it).
class LightCpuTask : public BaseTask
{
public:
    LightCpuTask() : m_RefCount(0) {}
    void setReferenceCount(int32_t count);
    void addReference();
    void removeReference();
    int32_t getReference() const;

private:
    alignas(4) volatile int32_t m_RefCount;
};

class Scene;
class RigidActor;
class Shape;
class Material;

struct ContactPairHeader
{
    enum
    {
        kRemovedActor0 = 1,
        kRemovedActor1 = 2,
    };
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};
struct ContactPairPoint
{
    Vec3 position;
    float separation = 0;
    Vec3 normal; // points from shape 1 towards shape 0
    Vec3 impulse;
};
struct ContactPair
{
    enum
    {
        kRemovedShape0 = 1,
        kRemovedShape1 = 2,
    };
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t events = 0; // kPairNotifyTouchFound / Persists / Lost
    uint16_t flags = 0;
    uint16_t contactCount = 0;
    const ContactPairPoint* points = nullptr;
    // Copies up to capacity points; returns the number copied.
    uint32_t extractContacts(ContactPairPoint* buffer, uint32_t capacity) const;
};
struct TriggerPair
{
    enum
    {
        kRemovedTrigger = 1,
        kRemovedOther = 2,
    };
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    int status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
    uint16_t flags = 0;
};
class Joint;
// A joint that broke during the step (its broken flag is set; it stays until released).
struct ConstraintInfo
{
    Joint* joint = nullptr;
    void* externalReference = nullptr; // the joint's user data
};
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() {}
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onWake(RigidActor** actors, uint32_t count) {}
    virtual void onSleep(RigidActor** actors, uint32_t count) {}
    // After the contact reports of the fetch.
    virtual void onConstraintBreak(ConstraintInfo* constraints, uint32_t count) {}
};

// (attributes, filter data) of both shapes → FilterResult; pairFlags out. The filter data goes by
// reference to the shapes' own words: a shader that settles most pairs from two words of each
// side then reads just those, and hands the rest on by address without a copy.
typedef uint16_t FilterShader(uint32_t attributes0, const FilterData& data0, uint32_t attributes1,
                              const FilterData& data1, uint16_t& pairFlags, const void* constantBlock,
                              uint32_t constantBlockSize);

struct SceneDesc
{
    explicit SceneDesc(const ToleranceScale& scale);
    Vec3 gravity;
    SimulationEventCallback* simulationEventCallback = nullptr;
    FilterShader* filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    uint32_t flags = kSceneEnableCcd;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    float contactCorrelationDistance;
    uint32_t ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
};

struct SimulationStatistics
{
    uint32_t nbStaticBodies = 0;
    uint32_t nbDynamicBodies = 0;
    uint32_t nbKinematicBodies = 0;
    uint32_t nbActiveDynamicBodies = 0;
};

class Foundation
{
public:
    void setErrorLevel(uint32_t mask) { m_ErrorMask = mask; }
    uint32_t getErrorLevel() const { return m_ErrorMask; }
    ErrorCallback& getErrorCallback() { return *m_Errors; }
    AllocatorCallback& getAllocator() { return *m_Allocator; }
    void release();

    // Through the callback when the code passes the error mask.
    void report(int code, const char* file, int line, const char* format, ...);

private:
    friend Foundation* CreateFoundation(uint32_t, AllocatorCallback&, ErrorCallback&);
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(&allocator), m_Errors(&errors) {}
    AllocatorCallback* m_Allocator;
    ErrorCallback* m_Errors;
    uint32_t m_ErrorMask = kErrorMaskAll;
};
// Null (and nothing created) for another version or while a foundation exists.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
// The live foundation, or null.
Foundation* GetFoundation();

class Material
{
public:
    void setDynamicFriction(float value);
    void setStaticFriction(float value);
    void setRestitution(float value); // clamped into [0, 1]
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getStaticFriction() const { return m_StaticFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void release();
    void* userData = nullptr;

private:
    friend class Physics;
    friend class Shape;
    friend class RigidActor;
    Material() = default;
    void AddShapeReference() { ++m_ShapeReferences; }
    void RemoveShapeReference();
    class Physics* m_Physics = nullptr;
    float m_DynamicFriction = 0, m_StaticFriction = 0, m_Restitution = 0;
    CombineMode m_FrictionCombine = kCombineAverage, m_RestitutionCombine = kCombineAverage;
    int m_ShapeReferences = 0;
    bool m_Released = false;
};

struct ActorImpl;

class Shape
{
public:
    RigidActor* getActor() const { return m_Actor; }
    GeometryType getGeometryType() const { return m_Geometry.type; }
    const Geometry& getGeometry() const { return m_Geometry; }
    // Refuses an invalid geometry or one of another type.
    void setGeometry(const Geometry& geometry);
    Pose getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const Pose& pose);
    const FilterData& getSimulationFilterData() const { return m_SimulationFilter; }
    // Any write, also of unchanged data, drops the shape's filtered pairs: they are filtered again.
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    void setMaterials(Material* const* materials, uint16_t count);
    Material* getMaterial() const { return m_Material; }
    uint32_t getFlags() const { return m_Flags; }
    void setFlags(uint32_t flags);
    void setFlag(ShapeFlag flag, bool value) { setFlags(value ? (m_Flags | flag) : (m_Flags & ~uint32_t(flag))); }
    float getContactOffset() const { return m_ContactOffset; }
    void setContactOffset(float offset);
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset);
    // World bounds at a pose (inflation: scale of the bounds about their centre).
    static void getWorldBounds(const Geometry& geometry, const Pose& pose, Vec3& min, Vec3& max, float inflation);
    void* userData = nullptr;

private:
    friend class RigidActor;
    friend struct ActorImpl;
    friend class Scene;
    friend struct SceneImpl;
    Shape() = default;
    ~Shape();
    RigidActor* m_Actor = nullptr;
    Geometry m_Geometry;
    Pose m_LocalPose;
    FilterData m_SimulationFilter, m_QueryFilter;
    Material* m_Material = nullptr;
    uint32_t m_Flags = 0;
    float m_ContactOffset = 0.02f, m_RestOffset = 0;
    void* m_CollisionShape = nullptr; // btCollisionShape*
    void* m_TriggerObject = nullptr;  // btCollisionObject* while the shape is a trigger
    void* m_CollisionExtra = nullptr; // what the Bullet shape refers to (a mesh's scaled view)
};

class RigidActor
{
public:
    virtual ~RigidActor();
    ActorType getType() const { return m_Type; }
    Pose getGlobalPose() const;
    void setGlobalPose(const Pose& pose, bool autowake = true);
    // Null for an invalid geometry.
    Shape* createShape(const Geometry& geometry, Material* const* materials, uint16_t materialCount,
                       uint32_t flags = kShapeSimulation | kShapeSceneQuery | kShapeVisualization);
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    uint32_t getNbShapes() const;
    uint32_t getShapes(Shape** buffer, uint32_t capacity, uint32_t start = 0) const;
    Scene* getScene() const;
    void release();
    void* userData = nullptr;

    // An actor and its implementation share one block (see PhysicsKit.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* block);

protected:
    friend class Physics;
    friend class Scene;
    friend class Shape;
    friend struct SceneImpl;
    friend struct JointImpl;
    RigidActor(ActorType type, class Physics& physics, const Pose& pose);
    ActorType m_Type;
    ActorImpl* m_Impl;
};

class RigidStatic : public RigidActor
{
private:
    friend class Physics;
    RigidStatic(Physics& physics, const Pose& pose) : RigidActor(kActorRigidStatic, physics, pose) {}
};

class RigidDynamic : public RigidActor
{
public:
    void setKinematicTarget(const Pose& target);
    bool getKinematicTarget(Pose& target) const;
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    uint32_t getRigidBodyFlags() const;
    void setMass(float mass);
    float getMass() const;
    void setMassSpaceInertiaTensor(const Vec3& tensor);
    Vec3 getMassSpaceInertiaTensor() const;
    void setCMassLocalPose(const Pose& pose);
    Pose getCMassLocalPose() const;
    void setLinearVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getAngularVelocity() const;
    void setLinearDamping(float damping);
    float getLinearDamping() const;
    void setAngularDamping(float damping);
    float getAngularDamping() const;
    void setMaxAngularVelocity(float value);
    float getMaxAngularVelocity() const;
    void setSolverIterationCounts(uint32_t position, uint32_t velocity = 1);
    void getSolverIterationCounts(uint32_t& position, uint32_t& velocity) const;
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const;
    void setGravityDisabled(bool disabled);
    bool isGravityDisabled() const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void addForce(const Vec3& force, ForceMode mode = kForce, bool autowake = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForce, bool autowake = true);
    // Force at a local position, given in the actor's frame (relative forces).
    void addLocalForceAtLocalPos(const Vec3& force, const Vec3& position, ForceMode mode = kForce);
    // Mass, centre of mass (the given one, or computed from the simulation shapes when null) and
    // inertia from the shapes' volumes.
    void setMassAndUpdateInertia(float mass, const Vec3* centerOfMass, bool includeNonSimulationShapes = false);

private:
    friend class Physics;
    RigidDynamic(Physics& physics, const Pose& pose) : RigidActor(kActorRigidDynamic, physics, pose) {}
};

// ---- scene queries --------------------------------------------------------------------------------
// Ray casts, sweeps and overlaps over the shapes with the scene-query or trigger flag. Candidates
// come from the scene's broadphase; rays are tested exactly against each primitive, sweeps and
// overlaps with GJK. A maximum distance may be +infinity (or 3.4028235e38): the ray is clipped to
// the bounds of what the scene holds. Non-finite or non-positive inputs answer nothing.
enum QueryFlag
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPreFilter = 4,
    kQueryPostFilter = 8,
    kQueryAnyHit = 16,
};
enum QueryHitType
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2,
};
enum HitFlag
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8,
    kHitMeshBothSides = 128,
    kHitMtd = 512,
};
struct QueryHit
{
    RigidActor* actor = nullptr;
    Shape* shape = nullptr;
    Vec3 position;
    Vec3 normal;
    float distance = 0; // 0 for an overlap at the start of a sweep (or a ray starting inside)
    float u = 0, v = 0;
    int32_t faceIndex = -1;
};
// Decides, per candidate shape and per hit, whether it blocks, touches or is ignored. Without a
// filter (or without the pre-filter flag) every candidate blocks.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() {}
    virtual QueryHitType preFilter(const FilterData& queryData, const Shape* shape, const RigidActor* actor,
                                   uint32_t& hitFlags) = 0;
    virtual QueryHitType postFilter(const FilterData& queryData, const QueryHit& hit) = 0;
};
struct QueryFilterData
{
    FilterData data;
    uint32_t flags = kQueryStatic | kQueryDynamic | kQueryPreFilter | kQueryPostFilter;
    QueryFilterData() = default;
    explicit QueryFilterData(uint32_t flags_) : flags(flags_) {}
};
// What a query found: the nearest blocking hit and the touching hits nearer than it (all touching
// hits without a block), in the order the broadphase gave the candidates.
struct QueryBuffer
{
    bool hasBlock = false;
    QueryHit block;
    std::vector<QueryHit> touches;
    void clear()
    {
        hasBlock = false;
        touches.clear();
    }
};
// Sweeps of one geometry against another, outside any scene.
struct GeometryQuery
{
    // True on a hit within the distance; an overlap at the start gives distance 0 and, with
    // kHitMtd, the normal that separates the two (else the negated direction).
    static bool sweep(const Vec3& unitDir, float distance, const Geometry& cast, const Pose& castPose,
                      const Geometry& target, const Pose& targetPose, QueryHit& hit, uint32_t hitFlags = 15);
    static bool overlap(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB);
    // Exact ray cast against one primitive.
    static bool raycast(const Vec3& origin, const Vec3& unitDir, float distance, const Geometry& target,
                        const Pose& targetPose, QueryHit& hit);
};

struct SceneImpl;

class Scene
{
public:
    void addActor(RigidActor& actor);
    void removeActor(RigidActor& actor, bool wakeOnLostTouch = true);
    // Starts one step of dt; the completion task (may be null) gets a reference that the step
    // removes when it has finished.
    void simulate(float dt, LightCpuTask* completion);
    // Reports through the event callback, on the calling thread. With block false, returns false
    // while the step still runs.
    bool fetchResults(bool block);
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setBounceThresholdVelocity(float value);
    float getBounceThresholdVelocity() const;
    void setSimulationEventCallback(SimulationEventCallback* callback);
    SimulationEventCallback* getSimulationEventCallback() const;
    void getSimulationStatistics(SimulationStatistics& statistics) const;
    uint32_t getNbActors() const;
    uint32_t getFlags() const;
    CpuDispatcher* getCpuDispatcher() const;
    Physics& getPhysics() const;
    // True when a blocking hit was found (touches may be found without one). Query geometries may
    // be capsules of half height 0.
    bool raycast(const Vec3& origin, const Vec3& unitDir, float distance, QueryBuffer& hits,
                 const QueryFilterData& filterData = QueryFilterData(), QueryFilterCallback* filter = nullptr,
                 uint32_t hitFlags = 15) const;
    bool sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDir, float distance, QueryBuffer& hits,
               const QueryFilterData& filterData = QueryFilterData(), QueryFilterCallback* filter = nullptr,
               uint32_t hitFlags = 15) const;
    bool overlap(const Geometry& geometry, const Pose& pose, QueryBuffer& hits,
                 const QueryFilterData& filterData = QueryFilterData(), QueryFilterCallback* filter = nullptr) const;
    void release();

private:
    friend class Physics;
    friend class RigidActor;
    friend class RigidDynamic;
    friend class Shape;
    friend struct ActorImpl;
    Scene() = default;
    ~Scene();
    SceneImpl* m_Impl = nullptr;
};

class Physics
{
public:
    const ToleranceScale& getTolerancesScale() const { return m_Scale; }
    Foundation& getFoundation() { return *m_Foundation; }
    Scene* createScene(const SceneDesc& desc);
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    // Null after 65535 live materials.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const;
    uint32_t getMaterials(Material** buffer, uint32_t capacity, uint32_t start = 0) const;
    // Heights fields belong to terrain: registered so that scenes accept them later.
    void registerHeightFields() { m_HeightFields = true; }
    // Kit meshes from the cooked form (see Cooking); null with one invalid-parameter report when
    // the bytes are short, of another kind or version, or hold counts or indices out of range.
    ConvexMesh* createConvexMesh(InputStream& stream);
    TriangleMesh* createTriangleMesh(InputStream& stream);
    HeightField* createHeightField(const struct HeightFieldDesc& desc);
    void release();

private:
    friend Physics* CreatePhysics(uint32_t, Foundation&, const ToleranceScale&);
    friend Joint* FixedJointCreate(Physics&, RigidActor*, const Pose&, RigidActor*, const Pose&);
    friend class Material;
    friend class RigidActor;
    friend class Joint;
    friend class Scene;
    friend struct SceneImpl;
    Physics(Foundation& foundation, const ToleranceScale& scale) : m_Foundation(&foundation), m_Scale(scale) {}
    ~Physics();
    void RemoveMaterial(Material* material);
    Foundation* m_Foundation;
    ToleranceScale m_Scale;
    void* m_Materials = nullptr; // std::vector<Material*>*
    void* m_Actors = nullptr;    // std::vector<RigidActor*>*: released with the physics object
    void* m_Joints = nullptr;    // std::vector<Joint*>*
    bool m_HeightFields = false;
};
Physics* CreatePhysics(uint32_t version, Foundation& foundation, const ToleranceScale& scale);

// ---- meshes and cooking ---------------------------------------------------------------------------
// Cooked meshes are reference counted: release drops the creator's reference, each shape holding
// the mesh has one of its own.
class MeshBase
{
public:
    void release();
    uint32_t getReferenceCount() const { return m_References; }
    void acquireReference() { ++m_References; }

protected:
    virtual ~MeshBase() {}
    uint32_t m_References = 1;
};

class ConvexMesh : public MeshBase
{
public:
    uint32_t getNbVertices() const { return static_cast<uint32_t>(m_Vertices.size()); }
    const Vec3* getVertices() const { return m_Vertices.data(); }
    void getLocalBounds(Vec3& min, Vec3& max) const;

private:
    friend class Physics;
    ConvexMesh() = default;
    std::vector<Vec3> m_Vertices;
};

class TriangleMesh : public MeshBase
{
public:
    uint32_t getNbVertices() const { return static_cast<uint32_t>(m_Vertices.size()); }
    const Vec3* getVertices() const { return m_Vertices.data(); }
    uint32_t getNbTriangles() const { return static_cast<uint32_t>(m_Indices.size() / 3); }
    const uint32_t* getTriangles() const { return m_Indices.data(); }
    // For each kit triangle, the index of the triangle it came from in the cooked description.
    const uint32_t* getTrianglesRemap() const { return m_Remap.data(); }
    void getLocalBounds(Vec3& min, Vec3& max) const;
    void* getBvh() const { return m_Bvh; } // btBvhTriangleMeshShape*

private:
    friend class Physics;
    TriangleMesh() = default;
    ~TriangleMesh() override;
    std::vector<Vec3> m_Vertices;
    std::vector<uint32_t> m_Indices;
    std::vector<uint32_t> m_Remap;
    void* m_Arrays = nullptr; // btTriangleIndexVertexArray*
    void* m_Bvh = nullptr;
};

struct HeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};
struct HeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    const HeightFieldSample* samples = nullptr;
    uint32_t sampleStride = sizeof(HeightFieldSample);
    float thickness = -1;
    float convexEdgeThreshold = 0;
    uint16_t flags = 0;
    bool isValid() const;
};
// A grid of heights for terrain collision: sample (row, column) at row * columns + column. The
// tessellation flag (0x80 in a sample's first material byte; the first sample's flag holds for
// the whole field) splits every cell along its (0, 0) - (1, 1) diagonal, else along the other.
class HeightField : public MeshBase
{
public:
    static constexpr uint8_t kTessellationFlag = 0x80;
    uint32_t getNbRows() const { return m_Rows; }
    uint32_t getNbColumns() const { return m_Columns; }
    int16_t getHeight(uint32_t row, uint32_t column) const { return m_Samples[row * m_Columns + column].height; }
    const HeightFieldSample& getSample(uint32_t row, uint32_t column) const
    {
        return m_Samples[row * m_Columns + column];
    }
    float getThickness() const { return m_Thickness; }
    float getConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }
    bool flipsQuadEdges() const { return m_FlipEdges; }
    // Replaces a block of samples: the sub-field's rows from startRow, columns from startColumn.
    // Shapes holding the field see the new heights at once. False (one invalid-parameter report,
    // nothing changed) for a block outside the field or an invalid descriptor. The bounds of the
    // field's shapes always span the whole 16-bit range, so shrinking them has nothing to do.
    bool modifySamples(int32_t startColumn, int32_t startRow, const HeightFieldDesc& subfield, bool shrinkBounds);
    // Samples in column-major order (column * rows + row), as the collision shape reads them.
    const int16_t* getGrid() const { return m_Grid.data(); }

private:
    friend class Physics;
    HeightField() = default;
    uint32_t m_Rows = 0, m_Columns = 0;
    std::vector<HeightFieldSample> m_Samples;
    std::vector<int16_t> m_Grid;
    float m_Thickness = -1;
    float m_ConvexEdgeThreshold = 0;
    bool m_FlipEdges = false;
    Foundation* m_Foundation = nullptr;
};

struct BoundedData
{
    uint32_t count = 0;
    uint32_t stride = 0;
    const void* data = nullptr;
};
enum MeshFlag
{
    kMeshFlipNormals = 1,
    kMesh16BitIndices = 2,
};
enum ConvexFlag
{
    kConvexComputeConvex = 4,
    kConvexInflate = 8,
};
struct TriangleMeshDesc
{
    BoundedData points;    // Vec3 per point
    BoundedData triangles; // three indices per triangle (16-bit with kMesh16BitIndices, else 32-bit)
    uint16_t flags = 0;
    const uint16_t* materialIndices = nullptr;
    float convexEdgeThreshold = 0.001f;
    bool isValid() const;
};
struct ConvexMeshDesc
{
    BoundedData points;
    BoundedData polygons;
    BoundedData indices;
    uint16_t flags = 0;
    uint16_t vertexLimit = 256;
    bool isValid() const;
};
struct CookingParams
{
    ToleranceScale scale;
    float skinWidth = 0.025f;
    uint32_t targetPlatform = 0;
    CookingParams() = default;
    explicit CookingParams(const ToleranceScale& s) : scale(s) {}
};
// Cooks descriptions into the kit's own byte form: the magic "QKMS", a version word, a kind word
// (0 convex, 1 triangle), then counts and data, all little-endian.
class Cooking
{
public:
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    // The hull of the points (at most the vertex limit of vertices; inflated outwards by the skin
    // width with kConvexInflate, which also lets a hull above the limit be simplified).
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
    // Degenerate triangles are dropped; the remap keeps each kept triangle's source index.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    void release();

private:
    friend Cooking* CreateCooking(uint32_t, Foundation&, const CookingParams&);
    Cooking(Foundation& foundation, const CookingParams& params) : m_Foundation(&foundation), m_Params(params) {}
    Foundation* m_Foundation;
    CookingParams m_Params;
};
Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params);
const uint32_t kCookedMagic = 0x534D4B51u; // "QKMS"
const uint32_t kCookedVersion = 1;

// ---- fixed joints ----------------------------------------------------------------------------------
enum ConstraintFlag
{
    kConstraintBroken = 1,
    kConstraintCollisionEnabled = 8,
    kConstraintVisualization = 32,
    kConstraintDisablePreprocessing = 512,
};
struct JointImpl;
// Holds actor 1's frame to actor 0's frame (an actor may be null: the world). Frames are local
// poses relative to each actor (the world frame for a null actor). A joint acts while each of its
// non-null actors is in the same scene; its break limits are checked after every step, and a
// broken joint stops acting and is reported once through the scene's event callback.
class Joint
{
public:
    void getActors(RigidActor*& actor0, RigidActor*& actor1) const;
    void setActors(RigidActor* actor0, RigidActor* actor1);
    Pose getLocalPose(int actor) const;
    void setLocalPose(int actor, const Pose& pose);
    // +infinity or the largest float: never breaks.
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    uint32_t getConstraintFlags() const;
    void setConstraintFlag(ConstraintFlag flag, bool value);
    // Force and torque the joint applied to actor 0 in the last step.
    void getForce(Vec3& linear, Vec3& angular) const;
    void setMinResponseThreshold(float threshold);
    float getMinResponseThreshold() const;
    void release();
    void* userData = nullptr;

private:
    friend Joint* FixedJointCreate(Physics&, RigidActor*, const Pose&, RigidActor*, const Pose&);
    friend class RigidActor;
    friend class Scene;
    friend struct SceneImpl;
    friend class Physics;
    Joint() = default;
    ~Joint();
    JointImpl* m_Impl = nullptr;
};
// Null (with a report) when both actors are null, both are the same, or a frame is not finite.
Joint* FixedJointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                        const Pose& localFrame1);

// ---- character controllers --------------------------------------------------------------------------
struct ExtendedVec3
{
    double x = 0, y = 0, z = 0;
    ExtendedVec3() = default;
    ExtendedVec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};
enum ControllerCollisionFlag
{
    kControllerCollisionSides = 1,
    kControllerCollisionUp = 2,
    kControllerCollisionDown = 4,
};
class Controller;
struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0;
};
struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    uint32_t triangleIndex = 0xFFFFFFFFu;
};
struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};
class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() {}
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerHit& hit) {}
};
class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() {}
    // False: the two controllers pass through each other.
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};
struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    QueryFilterCallback* filterCallback = nullptr;
    uint32_t filterFlags = kQueryStatic | kQueryDynamic | kQueryPreFilter;
    ControllerFilterCallback* cctFilterCallback = nullptr;
};
enum ControllerShapeType
{
    kControllerBox = 0,
    kControllerCapsule = 1,
};
struct CapsuleControllerDesc
{
    ExtendedVec3 position;
    Vec3 upDirection{0, 1, 0};
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope
    float invisibleWallHeight = 0;
    float maxJumpHeight = 0;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    UserControllerHitReport* reportCallback = nullptr;
    void* behaviorCallback = nullptr;
    int nonWalkableMode = 0;
    bool registerDeletionListener = true;
    Material* material = nullptr;
    void* userData = nullptr;
    ControllerShapeType type = kControllerCapsule;
    float radius = 0;
    float height = 0; // the cylinder's length between the caps
    int climbingMode = 1;
    bool isValid() const;
};
class ControllerManager;
// A kinematic upright capsule moved by sweeps: it climbs steps up to the step offset, walks slopes
// whose normal's up component is at least the slope limit, slides along everything else, and keeps
// the contact offset between itself and what it touches.
class Controller
{
public:
    // Collision flags of this move (sides, up, down).
    uint32_t move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters,
                  const void* obstacles = nullptr);
    bool setPosition(const ExtendedVec3& position);
    const ExtendedVec3& getPosition() const { return m_Position; }
    void invalidateCache() {}
    RigidDynamic* getActor() const { return m_Actor; }
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }
    bool setRadius(float radius);
    bool setHeight(float height);
    float getRadius() const { return m_Radius; }
    float getHeight() const { return m_Height; }
    float getContactOffset() const { return m_ContactOffset; }
    float getStepOffset() const { return m_StepOffset; }
    float getSlopeLimit() const { return m_SlopeLimit; }
    ControllerManager* getManager() const { return m_Manager; }
    void release();

private:
    friend class ControllerManager;
    friend struct ControllerMove;
    Controller() = default;
    ~Controller();
    void UpdateShape();
    ControllerManager* m_Manager = nullptr;
    RigidDynamic* m_Actor = nullptr;
    Shape* m_Shape = nullptr;
    ExtendedVec3 m_Position;
    float m_Radius = 0, m_Height = 0, m_ContactOffset = 0.1f, m_StepOffset = 0.5f, m_SlopeLimit = 0.707f;
    UserControllerHitReport* m_Report = nullptr;
    void* m_UserData = nullptr;
};
class ControllerManager
{
public:
    // Null with a report for an invalid descriptor.
    Controller* createController(const CapsuleControllerDesc& desc);
    uint32_t getNbControllers() const { return static_cast<uint32_t>(m_Controllers.size()); }
    Controller* getController(uint32_t index) const { return m_Controllers[index]; }
    Scene& getScene() const { return *m_Scene; }
    // Releases every controller too.
    void release();

private:
    friend ControllerManager* CreateControllerManager(Scene&);
    friend class Controller;
    friend struct ControllerMove;
    ControllerManager() = default;
    Scene* m_Scene = nullptr;
    Physics* m_Physics = nullptr;
    std::vector<Controller*> m_Controllers;
};
ControllerManager* CreateControllerManager(Scene& scene);

} // namespace physkit
