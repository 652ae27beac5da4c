#include "Kits/PhysicsKit/PhysicsKit.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <new>
#include <span>
#include <unordered_map>
#include <thread>
#include <utility>
#include <vector>

namespace physkit
{
namespace
{
Foundation* s_Foundation = nullptr;
thread_local SceneImpl* s_SteppingScene = nullptr;

#define KIT_REPORT(code, ...)                                           \
    do                                                                  \
    {                                                                   \
        if (Foundation* foundation_ = GetFoundation())                  \
            foundation_->report(code, __FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

bool Finite(float v)
{
    return std::isfinite(v);
}

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
Vec3 FromBt(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quat FromBt(const btQuaternion& q)
{
    return Quat(q.x(), q.y(), q.z(), q.w());
}
btTransform ToBt(const Pose& p)
{
    btQuaternion q = ToBt(p.q);
    if (q.length2() > 0)
        q.normalize();
    else
        q = btQuaternion::getIdentity();
    return btTransform(q, ToBt(p.p));
}
Pose FromBt(const btTransform& t)
{
    return Pose(FromBt(t.getOrigin()), FromBt(t.getRotation()));
}

float Combine(float a, float b, CombineMode ma, CombineMode mb)
{
    switch (std::max(ma, mb))
    {
        case kCombineMin: return std::min(a, b);
        case kCombineMultiply: return a * b;
        case kCombineMax: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}

btCollisionShape* MakeCollisionShape(const Geometry& g, Shape* owner)
{
    btCollisionShape* shape = nullptr;
    switch (g.type)
    {
        case kGeometryBox:
        {
            btBoxShape* box = new btBoxShape(ToBt(g.halfExtents));
            const float smallest = std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z));
            box->setMargin(std::min(0.01f, smallest * 0.5f));
            // The box keeps its full half extents with the smaller margin.
            box->setImplicitShapeDimensions(ToBt(g.halfExtents) - btVector3(1, 1, 1) * box->getMargin());
            shape = box;
            break;
        }
        case kGeometrySphere: shape = new btSphereShape(g.radius); break;
        case kGeometryCapsule: shape = new btCapsuleShapeX(g.radius, 2.0f * g.halfHeight); break;
        case kGeometryConvexMesh:
        {
            const ConvexMesh& mesh = *g.convexMesh;
            btConvexHullShape* hull =
                new btConvexHullShape(&mesh.getVertices()[0].x, static_cast<int>(mesh.getNbVertices()), sizeof(Vec3));
            hull->setLocalScaling(ToBt(g.meshScale.scale));
            hull->setMargin(0.01f);
            hull->optimizeConvexHull();
            shape = hull;
            break;
        }
        case kGeometryTriangleMesh:
        {
            btBvhTriangleMeshShape* bvh = static_cast<btBvhTriangleMeshShape*>(g.triangleMesh->getBvh());
            shape = new btScaledBvhTriangleMeshShape(bvh, ToBt(g.meshScale.scale));
            break;
        }
        case kGeometryHeightField:
        {
            // Rows along X, columns along Z, read in place from the field's column-major grid.
            // The range spans every 16-bit height so that the field keeps its centre (Bullet
            // centres a field on its bounds) whatever heights are written later.
            const HeightField& field = *g.heightField;
            const float range = 32768.0f * std::fabs(g.heightScale);
            btHeightfieldTerrainShape* terrain = new btHeightfieldTerrainShape(
                static_cast<int>(field.getNbRows()), static_cast<int>(field.getNbColumns()), field.getGrid(),
                g.heightScale, -range, range, 1, field.flipsQuadEdges());
            terrain->setLocalScaling(btVector3(g.rowScale, 1.0f, g.columnScale));
            shape = terrain;
            break;
        }
        default: return nullptr;
    }
    shape->setUserPointer(owner);
    return shape;
}

void GeometryVolumeAndInertia(const Geometry& g, float& volume, btVector3& inertiaPerMass)
{
    switch (g.type)
    {
        case kGeometryBox:
        {
            const float x = g.halfExtents.x, y = g.halfExtents.y, z = g.halfExtents.z;
            volume = 8 * x * y * z;
            inertiaPerMass = btVector3(y * y + z * z, x * x + z * z, x * x + y * y) / 3.0f;
            break;
        }
        case kGeometrySphere:
            volume = 4.0f / 3.0f * SIMD_PI * g.radius * g.radius * g.radius;
            inertiaPerMass = btVector3(1, 1, 1) * (0.4f * g.radius * g.radius);
            break;
        case kGeometryCapsule:
        {
            const float r = g.radius, l = 2 * g.halfHeight;
            const float vc = SIMD_PI * r * r * l, vs = 4.0f / 3.0f * SIMD_PI * r * r * r;
            volume = vc + vs;
            const float ix = vc * r * r / 2 + vs * 0.4f * r * r;
            const float iy = vc * (r * r / 4 + l * l / 12) + vs * (0.4f * r * r + l * l / 4 + 3 * l * r / 8);
            inertiaPerMass = volume > 0 ? btVector3(ix, iy, iy) / volume : btVector3(0, 0, 0);
            break;
        }
        case kGeometryConvexMesh:
        {
            // The hull's bounding box stands in for its volume and inertia.
            Vec3 lo, hi;
            g.convexMesh->getLocalBounds(lo, hi);
            const btVector3 size = (ToBt(hi) - ToBt(lo)) * ToBt(g.meshScale.scale).absolute() * 0.5f;
            Geometry box = Geometry::Box(FromBt(size));
            GeometryVolumeAndInertia(box, volume, inertiaPerMass);
            break;
        }
        default: volume = 0; inertiaPerMass = btVector3(0, 0, 0);
    }
}

void AcquireMesh(const Geometry& g)
{
    if (g.type == kGeometryConvexMesh && g.convexMesh != nullptr)
        g.convexMesh->acquireReference();
    else if (g.type == kGeometryTriangleMesh && g.triangleMesh != nullptr)
        g.triangleMesh->acquireReference();
    else if (g.type == kGeometryHeightField && g.heightField != nullptr)
        g.heightField->acquireReference();
}
void ReleaseMesh(const Geometry& g)
{
    if (g.type == kGeometryConvexMesh && g.convexMesh != nullptr)
        g.convexMesh->release();
    else if (g.type == kGeometryTriangleMesh && g.triangleMesh != nullptr)
        g.triangleMesh->release();
    else if (g.type == kGeometryHeightField && g.heightField != nullptr)
        g.heightField->release();
}

// Bullet centres a height field on its cells: this moves it so that sample (0, 0) at height 0 lies
// at the shape's origin. Identity for every other geometry.
Pose GeometryOffset(const Geometry& g)
{
    if (g.type != kGeometryHeightField || g.heightField == nullptr)
        return Pose();
    return Pose(Vec3(0.5f * float(g.heightField->getNbRows() - 1) * g.rowScale, 0,
                     0.5f * float(g.heightField->getNbColumns() - 1) * g.columnScale));
}
bool IsConcaveGeometry(const Geometry& g)
{
    return g.type == kGeometryTriangleMesh || g.type == kGeometryHeightField;
}
} // namespace

// ---- values -------------------------------------------------------------------------------------

Pose Pose::operator*(const Pose& other) const
{
    return FromBt(ToBt(*this) * ToBt(other));
}
Pose Pose::inverse() const
{
    return FromBt(ToBt(*this).inverse());
}
Vec3 Pose::transform(const Vec3& v) const
{
    return FromBt(ToBt(*this)(ToBt(v)));
}
bool IsFinite(const Vec3& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool IsFinite(const Quat& q)
{
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}
bool IsFinite(const Pose& p)
{
    return IsFinite(p.p) && IsFinite(p.q);
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry g;
    g.type = kGeometryBox;
    g.halfExtents = halfExtents;
    return g;
}
Geometry Geometry::Sphere(float radius)
{
    Geometry g;
    g.type = kGeometrySphere;
    g.radius = radius;
    return g;
}
Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry g;
    g.type = kGeometryCapsule;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}
Geometry Geometry::ConvexMeshGeometry(ConvexMesh* mesh, const MeshScale& scale)
{
    Geometry g;
    g.type = kGeometryConvexMesh;
    g.convexMesh = mesh;
    g.meshScale = scale;
    return g;
}
Geometry Geometry::TriangleMeshGeometry(TriangleMesh* mesh, const MeshScale& scale, uint32_t flags)
{
    Geometry g;
    g.type = kGeometryTriangleMesh;
    g.triangleMesh = mesh;
    g.meshScale = scale;
    g.meshFlags = flags;
    return g;
}
Geometry Geometry::HeightFieldGeometry(HeightField* field, float heightScale, float rowScale, float columnScale,
                                       uint32_t flags)
{
    Geometry g;
    g.type = kGeometryHeightField;
    g.heightField = field;
    g.heightScale = heightScale;
    g.rowScale = rowScale;
    g.columnScale = columnScale;
    g.heightFieldFlags = flags;
    return g;
}
bool Geometry::isValid() const
{
    const Vec3& s = meshScale.scale;
    const bool scaleValid = IsFinite(s) && IsFinite(meshScale.rotation) && s.x != 0 && s.y != 0 && s.z != 0;
    switch (type)
    {
        case kGeometryConvexMesh: return convexMesh != nullptr && scaleValid;
        case kGeometryTriangleMesh: return triangleMesh != nullptr && scaleValid;
        case kGeometryHeightField:
            return heightField != nullptr && Finite(heightScale) && Finite(rowScale) && Finite(columnScale) &&
                   heightScale > 0 && rowScale > 0 && columnScale > 0;
        case kGeometryBox: return IsFinite(halfExtents) && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0;
        case kGeometrySphere: return Finite(radius) && radius > 0;
        case kGeometryCapsule: return Finite(radius) && Finite(halfHeight) && radius > 0 && halfHeight >= 0;
        default: return false;
    }
}

SceneDesc::SceneDesc(const ToleranceScale& scale)
    : gravity(0, 0, 0)
    , bounceThresholdVelocity(0.2f * scale.speed)
    , frictionOffsetThreshold(0.04f * scale.length)
    , contactCorrelationDistance(0.025f * scale.length)
{
}

void LightCpuTask::setReferenceCount(int32_t count)
{
    __atomic_store_n(&m_RefCount, count, __ATOMIC_SEQ_CST);
}
void LightCpuTask::addReference()
{
    __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST);
}
void LightCpuTask::removeReference()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        run();
        release();
    }
}
int32_t LightCpuTask::getReference() const
{
    return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST);
}

uint32_t ContactPair::extractContacts(ContactPairPoint* buffer, uint32_t capacity) const
{
    const uint32_t n = std::min<uint32_t>(capacity, contactCount);
    for (uint32_t i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}

// ---- foundation ---------------------------------------------------------------------------------

Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (version != kVersion)
    {
        errors.reportError(kErrorInvalidParameter, "Wrong version: the physics kit is 3.3", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errors.reportError(kErrorInvalidOperation, "Only one foundation may exist at a time", __FILE__, __LINE__);
        return nullptr;
    }
    s_Foundation = new Foundation(allocator, errors);
    return s_Foundation;
}
Foundation* GetFoundation()
{
    return s_Foundation;
}
void Foundation::release()
{
    if (s_Foundation == this)
        s_Foundation = nullptr;
    delete this;
}
void Foundation::report(int code, const char* file, int line, const char* format, ...)
{
    if ((static_cast<uint32_t>(code) & m_ErrorMask) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_Errors->reportError(code, text, file, line);
}

// ---- scene internals ----------------------------------------------------------------------------

namespace
{
// What a collision object in the world stands for: an actor's solid shapes, or one trigger shape.
struct ObjectRef
{
    ActorImpl* actor = nullptr;
    Shape* trigger = nullptr;
};

typedef std::pair<Shape*, Shape*> ShapeKey;
ShapeKey MakeKey(Shape* a, Shape* b)
{
    return a < b ? ShapeKey(a, b) : ShapeKey(b, a);
}
struct ShapeKeyHash
{
    size_t operator()(const ShapeKey& key) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(key.first), b = reinterpret_cast<uintptr_t>(key.second);
        return static_cast<size_t>((a * 0x9E3779B97F4A7C15ull) ^ (b + (a << 6) + (a >> 2)));
    }
};

struct TouchState
{
    Shape* shape0 = nullptr; // in the order of the contacts (normals point from 1 to 0)
    Shape* shape1 = nullptr;
    int pairFlags = 0;
    bool trigger = false;
    uint32_t firstPoint = 0, pointCount = 0;
};
} // namespace

struct ActorImpl;

class KitMotionState : public btMotionState
{
public:
    explicit KitMotionState(ActorImpl* actor) : m_Actor(actor) {}
    void getWorldTransform(btTransform& worldTrans) const override;
    void setWorldTransform(const btTransform&) override {}

private:
    ActorImpl* m_Actor;
};

// An actor's list of shapes. Nearly every actor has one shape, held inline: an actor made and
// released as often as a pooled shell's collider then allocates no list on either side.
class ShapeList
{
public:
    ShapeList() = default;
    ShapeList(const ShapeList&) = delete;
    ShapeList& operator=(const ShapeList&) = delete;
    ~ShapeList()
    {
        if (m_Data != m_Inline)
            delete[] m_Data;
    }
    Shape** begin() { return m_Data; }
    Shape** end() { return m_Data + m_Size; }
    Shape* const* begin() const { return m_Data; }
    Shape* const* end() const { return m_Data + m_Size; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    Shape* operator[](size_t i) const { return m_Data[i]; }
    void clear() { m_Size = 0; }
    void push_back(Shape* shape)
    {
        if (m_Size == m_Capacity)
        {
            Shape** grown = new Shape*[m_Capacity * 2];
            std::copy(m_Data, m_Data + m_Size, grown);
            if (m_Data != m_Inline)
                delete[] m_Data;
            m_Data = grown;
            m_Capacity *= 2;
        }
        m_Data[m_Size++] = shape;
    }
    // Keeps the order of the others, as the compound's child order depends on it.
    Shape** erase(Shape** at)
    {
        std::copy(at + 1, end(), at);
        --m_Size;
        return at;
    }

private:
    Shape* m_Inline[1] = {nullptr};
    Shape** m_Data = m_Inline;
    size_t m_Size = 0;
    size_t m_Capacity = 1;
};

struct ActorImpl
{
    RigidActor* owner = nullptr;
    Physics* physics = nullptr;
    SceneImpl* scene = nullptr;
    bool dynamic = false;
    ShapeList shapes;
    ShapeList solid; // in compound child order
    btCompoundShape compound{false};
    btCollisionObject* object = nullptr; // btRigidBody for a dynamic actor
    bool objectInWorld = false;
    ObjectRef ref;
    KitMotionState motion{this};
    int triggerCount = 0;
    // Dynamic settings.
    Pose cmass;
    // ToBt(cmass).inverse(), kept beside it (SetCMass): every pose read of a dynamic actor needs it.
    btTransform toBody = ToBt(Pose()).inverse();
    void SetCMass(const Pose& pose)
    {
        cmass = pose;
        toBody = ToBt(cmass).inverse();
    }
    float mass = 1;
    btVector3 inertia{1, 1, 1};
    bool kinematic = false, hasTarget = false, ccd = false, gravityDisabled = false;
    Pose target;
    float linearDamping = 0, angularDamping = 0.05f, maxAngularVelocity = 7, sleepThreshold = 0.005f;
    uint32_t positionIterations = 4, velocityIterations = 1;
    // Room for the first shape and for the Bullet object inside the actor's own block: a pooled
    // shell's collider makes and releases its actor on every spawn and despawn, and each block of
    // its own cost a trip through the allocator on both sides.
    alignas(Shape) unsigned char shapeStorage[sizeof(Shape)];
    bool shapeStorageUsed = false;
    alignas(btRigidBody) unsigned char objectStorage[sizeof(btRigidBody)];

    Shape* NewShape()
    {
        if (shapeStorageUsed)
            return new Shape;
        shapeStorageUsed = true;
        return new (shapeStorage) Shape;
    }
    void DeleteShape(Shape* shape)
    {
        if (reinterpret_cast<unsigned char*>(shape) != shapeStorage)
        {
            delete shape;
            return;
        }
        shape->~Shape();
        shapeStorageUsed = false;
    }

    btRigidBody* body() const { return dynamic ? static_cast<btRigidBody*>(object) : nullptr; }
    Pose GlobalPose() const
    {
        const btTransform t = object->getWorldTransform();
        return dynamic ? FromBt(t * toBody) : FromBt(t);
    }
    void SetGlobalPose(const Pose& pose);
    void ApplyMassProperties();
    void ApplyGravity();
    void ApplyCcd();
    void RebuildShapes();
    // A lone solid shape at the body's origin is used directly (no compound in between); true
    // when the choice changed (the pairs must then be made again).
    bool ChooseCollisionShape();
    bool UsesCompound() const { return object->getCollisionShape() == &compound; }
    void SyncWorldMembership();
    void SyncTriggerPoses();
    // SyncTriggerPoses unless the actor has not moved (nor its centre of mass) since the last:
    // most triggers belong to actors that stand still, and each sync moves every one of them in
    // the broadphase.
    void SyncTriggerPosesIfMoved();
    // What the last SyncTriggerPoses placed the triggers for.
    btTransform triggersPlacedAt;
    Pose triggersPlacedWithMass;
    bool triggersPlaced = false;
    // The trigger object of one shape (none for a solid shape) placed at the actor's pose.
    void SyncTriggerPose(const Shape& shape, const Pose& actorPose);
    void RefreshPairs();
};

void KitMotionState::getWorldTransform(btTransform& worldTrans) const
{
    if (m_Actor->hasTarget && m_Actor->kinematic)
        worldTrans = ToBt(m_Actor->target) * ToBt(m_Actor->cmass);
    else if (m_Actor->object != nullptr)
        worldTrans = m_Actor->object->getWorldTransform();
    else
        worldTrans.setIdentity();
}

class KitDispatcher : public btCollisionDispatcher
{
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Pairs reach the dispatcher only after the pair filter kept them; kinematic and static sides
    // (kept for triggers) are not dropped here.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override
    {
        // Bodies joined by a joint without collision enabled never touch.
        return (a->isActive() || b->isActive()) && a->checkCollideWith(b) && b->checkCollideWith(a);
    }
};

struct SceneImpl
{
    Scene* owner = nullptr;
    Physics* physics = nullptr;
    btDefaultCollisionConfiguration configuration;
    KitDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld* world = nullptr;
    struct Filter : btOverlapFilterCallback
    {
        SceneImpl* scene = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;
    FilterShader* shader = nullptr;
    SimulationEventCallback* callback = nullptr;
    CpuDispatcher* cpu = nullptr;
    uint32_t flags = 0;
    btVector3 gravity{0, 0, 0};
    float bounceThreshold = 2;
    std::vector<ActorImpl*> actors;
    std::unordered_map<ShapeKey, int, ShapeKeyHash> pairCache; // -1 suppressed, else the pair flags
    std::vector<ShapeKey> previousOrder;
    std::unordered_map<ShapeKey, TouchState, ShapeKeyHash> previous;
    std::vector<TriggerPair> removedTriggers; // lost pairs of shapes removed since the last fetch
    std::atomic<bool> stepping{false};
    std::atomic<bool> stepDone{true};
    float stepDt = 0;
    LightCpuTask* completion = nullptr;
    std::vector<ContactPairPoint> points;

    struct StepTask : BaseTask
    {
        SceneImpl* scene = nullptr;
        void run() override;
        const char* getName() const override { return "physkit.step"; }
    } stepTask;

    std::vector<ConstraintInfo> brokenJoints;

    int PairFlags(Shape* a, Shape* b);
    void ForgetShape(Shape* shape, bool reportLost);
    void Fetch();
    void SyncJoints();
    void CheckJointBreaks();
    void DetachJointsOf(ActorImpl* actor);
};

struct JointImpl
{
    Joint* owner = nullptr;
    Physics* physics = nullptr;
    RigidActor* actors[2] = {nullptr, nullptr};
    Pose frames[2];
    float breakForce = 3.4028235e38f, breakTorque = 3.4028235e38f;
    uint32_t flags = 0;
    float minResponse = 0;
    bool dirty = true;
    btFixedConstraint* constraint = nullptr;
    SceneImpl* scene = nullptr;
    btJointFeedback feedback;
    Vec3 lastForce, lastTorque;

    // The scene all its actors are in, when it can act there.
    SceneImpl* WantedScene() const;
    void Attach(SceneImpl* target);
    void Detach();
};

namespace
{
std::vector<Joint*>& JointsOf(Physics* physics, void* list)
{
    (void)physics;
    return *static_cast<std::vector<Joint*>*>(list);
}
} // namespace

namespace
{
std::span<Shape* const> ShapesOf(const ObjectRef* ref)
{
    if (ref->trigger != nullptr)
        return std::span<Shape* const>(&ref->trigger, 1);
    return std::span<Shape* const>(ref->actor->solid.begin(), ref->actor->solid.size());
}

bool ChildShapePair(const btCollisionShape* s0, const btCollisionShape* s1)
{
    Shape* a = static_cast<Shape*>(s0->getUserPointer());
    Shape* b = static_cast<Shape*>(s1->getUserPointer());
    if (a == nullptr || b == nullptr || s_SteppingScene == nullptr)
        return true;
    return s_SteppingScene->PairFlags(a, b) >= 0;
}

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int)
{
    const Shape* a = static_cast<const Shape*>(w0->getCollisionShape()->getUserPointer());
    const Shape* b = static_cast<const Shape*>(w1->getCollisionShape()->getUserPointer());
    if (a == nullptr || b == nullptr || a->getMaterial() == nullptr || b->getMaterial() == nullptr)
        return true;
    const Material& ma = *a->getMaterial();
    const Material& mb = *b->getMaterial();
    cp.m_combinedFriction = Combine(ma.getDynamicFriction(), mb.getDynamicFriction(), ma.getFrictionCombineMode(),
                                    mb.getFrictionCombineMode());
    cp.m_combinedRestitution = Combine(ma.getRestitution(), mb.getRestitution(), ma.getRestitutionCombineMode(),
                                       mb.getRestitutionCombineMode());
    return true;
}
} // namespace

bool SceneImpl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const ObjectRef* r0 = static_cast<const ObjectRef*>(o0->getUserPointer());
    const ObjectRef* r1 = static_cast<const ObjectRef*>(o1->getUserPointer());
    if (r0 == nullptr || r1 == nullptr || r0->actor == r1->actor)
        return false;
    for (Shape* a : ShapesOf(r0))
        for (Shape* b : ShapesOf(r1))
            if (scene->PairFlags(a, b) >= 0)
                return true;
    return false;
}

int SceneImpl::PairFlags(Shape* a, Shape* b)
{
    const ShapeKey key = MakeKey(a, b);
    auto found = pairCache.find(key);
    if (found != pairCache.end())
        return found->second;
    int result = -1;
    const bool ta = (a->getFlags() & kShapeTrigger) != 0, tb = (b->getFlags() & kShapeTrigger) != 0;
    const ActorImpl* aa = a->m_Actor->m_Impl;
    const ActorImpl* ab = b->m_Actor->m_Impl;
    const bool movingA = aa->dynamic && !aa->kinematic, movingB = ab->dynamic && !ab->kinematic;
    const bool kinematicSide = (aa->dynamic && aa->kinematic) || (ab->dynamic && ab->kinematic);
    // Without a moving body only a trigger with a kinematic side pairs. Two triggers pair too when
    // one of them rides a body: two kinematic ships' hull triggers meet when they ram, and a
    // kinematic shell's trigger meets the ship it hits.
    const bool possible = movingA || movingB || ((ta || tb) && kinematicSide);
    if (possible && shader != nullptr)
    {
        const uint32_t attrA = (aa->dynamic ? kFilterAttrDynamic : kFilterAttrStatic) |
                               (aa->kinematic ? kFilterAttrKinematic : 0) | (ta ? kFilterAttrTrigger : 0);
        const uint32_t attrB = (ab->dynamic ? kFilterAttrDynamic : kFilterAttrStatic) |
                               (ab->kinematic ? kFilterAttrKinematic : 0) | (tb ? kFilterAttrTrigger : 0);
        uint16_t pairFlags = 0;
        const uint16_t filtered =
            shader(attrA, a->getSimulationFilterData(), attrB, b->getSimulationFilterData(), pairFlags, nullptr, 0);
        if (filtered == kFilterKeep)
            result = pairFlags;
    }
    else if (possible)
        result = (ta || tb) ? (kPairNotifyTouchFound | kPairNotifyTouchLost | kPairDetectDiscreteContact)
                            : (kPairSolveContact | kPairDetectDiscreteContact);
    pairCache[key] = result;
    return result;
}

void SceneImpl::ForgetShape(Shape* shape, bool reportLost)
{
    for (auto it = pairCache.begin(); it != pairCache.end();)
        it = (it->first.first == shape || it->first.second == shape) ? pairCache.erase(it) : std::next(it);
    for (auto it = previous.begin(); it != previous.end();)
    {
        if (it->first.first != shape && it->first.second != shape)
        {
            ++it;
            continue;
        }
        const TouchState& state = it->second;
        if (reportLost && state.trigger)
        {
            TriggerPair pair;
            const bool firstIsTrigger = (state.shape0->getFlags() & kShapeTrigger) != 0;
            pair.triggerShape = firstIsTrigger ? state.shape0 : state.shape1;
            pair.otherShape = firstIsTrigger ? state.shape1 : state.shape0;
            pair.status = kPairNotifyTouchLost;
            pair.flags = (pair.triggerShape == shape ? TriggerPair::kRemovedTrigger : 0) |
                         (pair.otherShape == shape ? TriggerPair::kRemovedOther : 0);
            removedTriggers.push_back(pair);
        }
        const ShapeKey key = it->first;
        it = previous.erase(it);
        previousOrder.erase(std::remove(previousOrder.begin(), previousOrder.end(), key), previousOrder.end());
    }
}

void SceneImpl::StepTask::run()
{
    s_SteppingScene = scene;
    scene->world->stepSimulation(scene->stepDt, 0, scene->stepDt);
    s_SteppingScene = nullptr;
    LightCpuTask* completion = scene->completion;
    scene->completion = nullptr;
    scene->stepDone.store(true);
    if (completion != nullptr)
        completion->removeReference();
}

namespace
{
// The actor's solid shape a contact point names. A compound names its child by index with part
// -1; a triangle mesh inside it replaces both with its own part and triangle, and then the mesh
// is the actor's (first) triangle-mesh child.
Shape* SolidShapeOfContact(const ActorImpl& actor, int part, int index)
{
    if (!actor.UsesCompound())
        return actor.solid.empty() ? nullptr : actor.solid[0];
    if (part >= 0)
    {
        for (Shape* shape : actor.solid)
            if (IsConcaveGeometry(shape->getGeometry()))
                return shape;
        return nullptr;
    }
    return index >= 0 && index < static_cast<int>(actor.solid.size()) ? actor.solid[index] : nullptr;
}
} // namespace

void SceneImpl::Fetch()
{
    // Kinematic bodies reached their targets; angular speeds are capped.
    for (ActorImpl* actor : actors)
    {
        if (!actor->dynamic)
            continue;
        actor->hasTarget = false;
        btRigidBody* body = actor->body();
        const btVector3 w = body->getAngularVelocity();
        if (!actor->kinematic && w.length() > actor->maxAngularVelocity)
            body->setAngularVelocity(w * (actor->maxAngularVelocity / w.length()));
    }
    for (ActorImpl* actor : actors)
        actor->SyncTriggerPosesIfMoved();

    // This step's touching shape pairs, in manifold order.
    points.clear();
    std::unordered_map<ShapeKey, TouchState, ShapeKeyHash> current;
    std::vector<ShapeKey> currentOrder;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0)
            continue;
        const ObjectRef* r0 = static_cast<const ObjectRef*>(m->getBody0()->getUserPointer());
        const ObjectRef* r1 = static_cast<const ObjectRef*>(m->getBody1()->getUserPointer());
        if (r0 == nullptr || r1 == nullptr)
            continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Shape* s0 =
            r0->trigger != nullptr ? r0->trigger : SolidShapeOfContact(*r0->actor, first.m_partId0, first.m_index0);
        Shape* s1 =
            r1->trigger != nullptr ? r1->trigger : SolidShapeOfContact(*r1->actor, first.m_partId1, first.m_index1);
        if (s0 == nullptr || s1 == nullptr)
            continue;
        const float offset = std::max(s0->getContactOffset(), s1->getContactOffset());
        const int pairFlags = PairFlags(s0, s1);
        if (pairFlags < 0)
            continue;
        // Pairs nobody asked reports of are not followed from step to step.
        const bool isTrigger = ((s0->getFlags() | s1->getFlags()) & kShapeTrigger) != 0;
        if (!isTrigger && (pairFlags & (kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost)) == 0)
            continue;
        const ShapeKey key = MakeKey(s0, s1);
        if (current.count(key))
            continue;
        TouchState state;
        state.shape0 = s0;
        state.shape1 = s1;
        state.pairFlags = pairFlags;
        state.trigger = ((s0->getFlags() | s1->getFlags()) & kShapeTrigger) != 0;
        state.firstPoint = static_cast<uint32_t>(points.size());
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = m->getContactPoint(p);
            if (point.getDistance() > offset)
                continue;
            ContactPairPoint out;
            out.position = FromBt(point.getPositionWorldOnB());
            out.separation = point.getDistance();
            out.normal = FromBt(point.m_normalWorldOnB);
            out.impulse = FromBt(point.m_normalWorldOnB * point.getAppliedImpulse());
            points.push_back(out);
        }
        state.pointCount = static_cast<uint32_t>(points.size()) - state.firstPoint;
        if (state.pointCount == 0)
            continue;
        current[key] = state;
        currentOrder.push_back(key);
    }

    std::vector<TriggerPair> triggers;
    triggers.swap(removedTriggers);
    struct Report
    {
        TouchState state;
        uint16_t events;
    };
    std::vector<Report> contacts;
    auto addEvent = [&](const TouchState& state, uint16_t event) {
        if (state.trigger)
        {
            if (event == kPairNotifyTouchPersists)
                return;
            TriggerPair pair;
            const bool firstIsTrigger = (state.shape0->getFlags() & kShapeTrigger) != 0;
            pair.triggerShape = firstIsTrigger ? state.shape0 : state.shape1;
            pair.otherShape = firstIsTrigger ? state.shape1 : state.shape0;
            pair.status = event;
            triggers.push_back(pair);
        }
        else if (state.pairFlags & event)
            contacts.push_back(Report{state, event});
    };
    for (const ShapeKey& key : currentOrder)
    {
        const TouchState& state = current[key];
        addEvent(state, previous.count(key) ? kPairNotifyTouchPersists : kPairNotifyTouchFound);
    }
    for (const ShapeKey& key : previousOrder)
        if (!current.count(key))
        {
            TouchState lost = previous[key];
            lost.pointCount = 0;
            addEvent(lost, kPairNotifyTouchLost);
        }
    previous.swap(current);
    previousOrder.swap(currentOrder);
    CheckJointBreaks();

    if (callback == nullptr)
    {
        brokenJoints.clear();
        return;
    }
    if (!triggers.empty())
        callback->onTrigger(triggers.data(), static_cast<uint32_t>(triggers.size()));
    for (const Report& report : contacts)
    {
        ContactPairHeader header;
        header.actors[0] = report.state.shape0->getActor();
        header.actors[1] = report.state.shape1->getActor();
        ContactPair pair;
        pair.shapes[0] = report.state.shape0;
        pair.shapes[1] = report.state.shape1;
        pair.events = report.events;
        if (report.state.pairFlags & kPairNotifyContactPoints)
        {
            pair.contactCount = static_cast<uint16_t>(report.state.pointCount);
            pair.points = report.state.pointCount ? points.data() + report.state.firstPoint : nullptr;
        }
        callback->onContact(header, &pair, 1);
    }
    if (!brokenJoints.empty())
    {
        std::vector<ConstraintInfo> broken;
        broken.swap(brokenJoints);
        callback->onConstraintBreak(broken.data(), static_cast<uint32_t>(broken.size()));
    }
}

// ---- actors -------------------------------------------------------------------------------------

void ActorImpl::SetGlobalPose(const Pose& pose)
{
    if (dynamic)
    {
        const btTransform t = ToBt(pose) * ToBt(cmass);
        body()->setCenterOfMassTransform(t);
        body()->setInterpolationWorldTransform(t);
        body()->updateInertiaTensor();
    }
    else
        object->setWorldTransform(ToBt(pose));
    if (objectInWorld && scene != nullptr)
        scene->world->updateSingleAabb(object);
    SyncTriggerPoses();
}

void ActorImpl::ApplyMassProperties()
{
    if (!dynamic)
        return;
    if (kinematic)
        body()->setMassProps(0, btVector3(0, 0, 0));
    else
        body()->setMassProps(mass, inertia);
    body()->updateInertiaTensor();
    ApplyGravity();
}

void ActorImpl::ApplyGravity()
{
    if (!dynamic)
        return;
    const btVector3 g = (gravityDisabled || scene == nullptr) ? btVector3(0, 0, 0) : scene->gravity;
    body()->setGravity(g);
}

void ActorImpl::ApplyCcd()
{
    if (!dynamic)
        return;
    float smallest = 0;
    for (Shape* shape : solid)
    {
        const Geometry& g = shape->getGeometry();
        const float size =
            g.type == kGeometryBox ? std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z)) : g.radius;
        smallest = smallest == 0 ? size : std::min(smallest, size);
    }
    body()->setCcdMotionThreshold(ccd ? smallest * 0.5f : 0.0f);
    body()->setCcdSweptSphereRadius(ccd ? smallest * 0.4f : 0.0f);
}

void ActorImpl::SyncTriggerPoses()
{
    if (triggerCount == 0)
        return;
    const Pose pose = GlobalPose();
    for (Shape* shape : shapes)
        SyncTriggerPose(*shape, pose);
    triggersPlacedAt = object->getWorldTransform();
    triggersPlacedWithMass = cmass;
    triggersPlaced = true;
}

namespace
{
bool SamePose(const Pose& a, const Pose& b)
{
    return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z && a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z &&
           a.q.w == b.q.w;
}
} // namespace

void ActorImpl::SyncTriggerPosesIfMoved()
{
    if (triggerCount == 0)
        return;
    if (triggersPlaced && object->getWorldTransform() == triggersPlacedAt && SamePose(cmass, triggersPlacedWithMass))
        return;
    SyncTriggerPoses();
}

void ActorImpl::SyncTriggerPose(const Shape& shape, const Pose& actorPose)
{
    if (shape.m_TriggerObject == nullptr)
        return;
    btCollisionObject* trigger = static_cast<btCollisionObject*>(shape.m_TriggerObject);
    trigger->setWorldTransform(ToBt(actorPose * shape.getLocalPose() * GeometryOffset(shape.getGeometry())));
    trigger->setInterpolationWorldTransform(trigger->getWorldTransform());
    if (scene != nullptr)
        scene->world->updateSingleAabb(trigger);
}

void ActorImpl::SyncWorldMembership()
{
    const bool want = scene != nullptr && (dynamic || !solid.empty());
    if (want == objectInWorld)
        return;
    if (want)
    {
        if (dynamic)
            scene->world->addRigidBody(body());
        else
            scene->world->addCollisionObject(object);
        ApplyGravity();
    }
    else if (dynamic)
        scene->world->removeRigidBody(body());
    else
        scene->world->removeCollisionObject(object);
    objectInWorld = want;
}

void ActorImpl::RefreshPairs()
{
    if (scene == nullptr)
        return;
    for (Shape* shape : shapes)
        for (auto it = scene->pairCache.begin(); it != scene->pairCache.end();)
            it = (it->first.first == shape || it->first.second == shape) ? scene->pairCache.erase(it) : std::next(it);
    if (objectInWorld)
        scene->world->refreshBroadphaseProxy(object);
    for (Shape* shape : shapes)
        if (shape->m_TriggerObject != nullptr)
            scene->world->refreshBroadphaseProxy(static_cast<btCollisionObject*>(shape->m_TriggerObject));
}

bool ActorImpl::ChooseCollisionShape()
{
    btCollisionShape* want = &compound;
    if (solid.size() == 1)
    {
        const btTransform& child = compound.getChildTransform(0);
        const btMatrix3x3& basis = child.getBasis();
        bool identity = child.getOrigin().fuzzyZero();
        for (int r = 0; r < 3 && identity; ++r)
            for (int c = 0; c < 3 && identity; ++c)
                identity = std::fabs(basis[r][c] - (r == c ? 1.0f : 0.0f)) < 1e-6f;
        if (identity)
            want = compound.getChildShape(0);
    }
    if (object->getCollisionShape() == want)
        return false;
    object->setCollisionShape(want);
    return true;
}

void ActorImpl::RebuildShapes()
{
    while (compound.getNumChildShapes() > 0)
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    solid.clear();
    const btTransform toBody = dynamic ? this->toBody : btTransform::getIdentity();
    for (Shape* shape : shapes)
    {
        const bool isTrigger = (shape->getFlags() & kShapeTrigger) != 0;
        const bool isSolid = !isTrigger && (shape->getFlags() & kShapeSimulation) != 0;
        btCollisionShape* collisionShape = static_cast<btCollisionShape*>(shape->m_CollisionShape);
        if (isSolid)
        {
            compound.addChildShape(toBody * ToBt(shape->getLocalPose() * GeometryOffset(shape->getGeometry())),
                                   collisionShape);
            solid.push_back(shape);
        }
        btCollisionObject* trigger = static_cast<btCollisionObject*>(shape->m_TriggerObject);
        if (isTrigger && trigger == nullptr)
        {
            trigger = new btCollisionObject();
            ObjectRef* ref = new ObjectRef;
            ref->actor = this;
            ref->trigger = shape;
            trigger->setUserPointer(ref);
            trigger->setCollisionFlags(
                btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
            trigger->setActivationState(DISABLE_DEACTIVATION);
            trigger->setCollisionShape(collisionShape);
            shape->m_TriggerObject = trigger;
            if (scene != nullptr)
                scene->world->addCollisionObject(trigger);
        }
        else if (!isTrigger && trigger != nullptr)
        {
            if (scene != nullptr)
                scene->world->removeCollisionObject(trigger);
            delete static_cast<ObjectRef*>(trigger->getUserPointer());
            delete trigger;
            shape->m_TriggerObject = nullptr;
        }
        else if (trigger != nullptr)
            trigger->setCollisionShape(collisionShape);
    }
    compound.recalculateLocalAabb();
    ChooseCollisionShape();
    triggerCount = 0;
    for (Shape* shape : shapes)
        triggerCount += shape->m_TriggerObject != nullptr ? 1 : 0;
    SyncWorldMembership();
    ApplyCcd();
    SyncTriggerPoses();
    RefreshPairs();
}

// The implementation sits behind the actor in the block the actor's operator new took. Every
// actor type has the size of the base, so the offset is the same for all.
static_assert(sizeof(RigidStatic) == sizeof(RigidActor) && sizeof(RigidDynamic) == sizeof(RigidActor),
              "the implementation's offset in an actor's block assumes one size for every actor type");
constexpr size_t kActorImplOffset =
    (sizeof(RigidActor) + alignof(ActorImpl) - 1) / alignof(ActorImpl) * alignof(ActorImpl);
constexpr size_t kActorBlockSize = kActorImplOffset + sizeof(ActorImpl);

void* RigidActor::operator new(size_t)
{
    if constexpr (alignof(ActorImpl) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(kActorBlockSize, std::align_val_t(alignof(ActorImpl)));
    else
        return ::operator new(kActorBlockSize);
}

void RigidActor::operator delete(void* block)
{
    if constexpr (alignof(ActorImpl) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(block, std::align_val_t(alignof(ActorImpl)));
    else
        ::operator delete(block);
}

RigidActor::RigidActor(ActorType type, Physics& physics, const Pose& pose)
    : m_Type(type), m_Impl(new (reinterpret_cast<unsigned char*>(this) + kActorImplOffset) ActorImpl)
{
    m_Impl->owner = this;
    m_Impl->physics = &physics;
    m_Impl->dynamic = type == kActorRigidDynamic;
    m_Impl->ref.actor = m_Impl;
    m_Impl->compound.setUserPointer(nullptr);
    if (m_Impl->dynamic)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m_Impl->compound, btVector3(1, 1, 1));
        btRigidBody* body = new (m_Impl->objectStorage) btRigidBody(info);
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Impl->object = body;
        body->setMotionState(&m_Impl->motion);
        body->setDamping(0, 1 - std::exp(-m_Impl->angularDamping));
        const float sleep = std::sqrt(2 * m_Impl->sleepThreshold);
        body->setSleepingThresholds(sleep, sleep);
    }
    else
    {
        m_Impl->object = new (m_Impl->objectStorage) btCollisionObject();
        m_Impl->object->setCollisionShape(&m_Impl->compound);
        m_Impl->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    m_Impl->object->setCollisionFlags(m_Impl->object->getCollisionFlags() |
                                      btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Impl->object->setUserPointer(&m_Impl->ref);
    m_Impl->object->setFriction(0.5f);
    static_cast<std::vector<RigidActor*>*>(physics.m_Actors)->push_back(this);
    m_Impl->SetGlobalPose(IsFinite(pose) ? pose : Pose());
}

RigidActor::~RigidActor()
{
    std::vector<RigidActor*>& actors = *static_cast<std::vector<RigidActor*>*>(m_Impl->physics->m_Actors);
    // Listed once; searched from the end, where the actors made and released most often are.
    const auto listed = std::find(actors.rbegin(), actors.rend(), this);
    if (listed != actors.rend())
        actors.erase(std::next(listed).base());
    // Joints on this actor lose it (a joint left without actors acts on nothing).
    for (Joint* joint : JointsOf(m_Impl->physics, m_Impl->physics->m_Joints))
        for (RigidActor*& actor : joint->m_Impl->actors)
            if (actor == this)
            {
                joint->m_Impl->Detach();
                actor = nullptr;
                joint->m_Impl->dirty = true;
            }
    if (m_Impl->scene != nullptr)
        m_Impl->scene->owner->removeActor(*this, false);
    m_Impl->object->setCollisionShape(&m_Impl->compound);
    for (Shape* shape : m_Impl->shapes)
    {
        if (btCollisionObject* trigger = static_cast<btCollisionObject*>(shape->m_TriggerObject))
        {
            delete static_cast<ObjectRef*>(trigger->getUserPointer());
            delete trigger;
            shape->m_TriggerObject = nullptr;
        }
        m_Impl->DeleteShape(shape);
    }
    m_Impl->shapes.clear();
    m_Impl->solid.clear();
    while (m_Impl->compound.getNumChildShapes() > 0)
        m_Impl->compound.removeChildShapeByIndex(0);
    if (m_Impl->dynamic)
        m_Impl->body()->setMotionState(nullptr);
    m_Impl->object->~btCollisionObject();
    m_Impl->~ActorImpl();
}

Pose RigidActor::getGlobalPose() const
{
    return m_Impl->GlobalPose();
}

void RigidActor::setGlobalPose(const Pose& pose, bool autowake)
{
    if (!IsFinite(pose))
    {
        KIT_REPORT(kErrorInvalidParameter, "RigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    m_Impl->SetGlobalPose(pose);
    if (autowake && m_Impl->dynamic && !m_Impl->kinematic && m_Impl->scene != nullptr)
        m_Impl->body()->activate(true);
}

Shape* RigidActor::createShape(const Geometry& geometry, Material* const* materials, uint16_t materialCount,
                               uint32_t flags)
{
    if (!geometry.isValid())
    {
        KIT_REPORT(kErrorInvalidParameter, "RigidActor::createShape: geometry is not valid.");
        return nullptr;
    }
    if (materials == nullptr || materialCount == 0 || materials[0] == nullptr)
    {
        KIT_REPORT(kErrorInvalidParameter, "RigidActor::createShape: a material is required.");
        return nullptr;
    }
    Shape* shape = m_Impl->NewShape();
    shape->m_Actor = this;
    shape->m_Geometry = geometry;
    AcquireMesh(geometry);
    shape->m_Flags = flags;
    shape->m_CollisionShape = MakeCollisionShape(geometry, shape);
    shape->m_Material = materials[0];
    materials[0]->AddShapeReference();
    m_Impl->shapes.push_back(shape);
    m_Impl->RebuildShapes();
    return shape;
}

void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch)
{
    auto it = std::find(m_Impl->shapes.begin(), m_Impl->shapes.end(), &shape);
    if (it == m_Impl->shapes.end())
        return;
    if (m_Impl->scene != nullptr)
        m_Impl->scene->ForgetShape(&shape, true);
    m_Impl->shapes.erase(it);
    if (shape.m_TriggerObject != nullptr)
    {
        btCollisionObject* trigger = static_cast<btCollisionObject*>(shape.m_TriggerObject);
        if (m_Impl->scene != nullptr)
            m_Impl->scene->world->removeCollisionObject(trigger);
        delete static_cast<ObjectRef*>(trigger->getUserPointer());
        delete trigger;
        shape.m_TriggerObject = nullptr;
    }
    m_Impl->RebuildShapes();
    if (wakeOnLostTouch && m_Impl->dynamic && !m_Impl->kinematic && m_Impl->scene != nullptr)
        m_Impl->body()->activate(true);
    m_Impl->DeleteShape(&shape);
}

uint32_t RigidActor::getNbShapes() const
{
    return static_cast<uint32_t>(m_Impl->shapes.size());
}

uint32_t RigidActor::getShapes(Shape** buffer, uint32_t capacity, uint32_t start) const
{
    uint32_t n = 0;
    for (uint32_t i = start; i < m_Impl->shapes.size() && n < capacity; ++i)
        buffer[n++] = m_Impl->shapes[i];
    return n;
}

Scene* RigidActor::getScene() const
{
    return m_Impl->scene != nullptr ? m_Impl->scene->owner : nullptr;
}

void RigidActor::release()
{
    delete this;
}

// ---- shapes -------------------------------------------------------------------------------------

Shape::~Shape()
{
    if (m_Material != nullptr)
        m_Material->RemoveShapeReference();
    delete static_cast<btCollisionShape*>(m_CollisionShape);
    ReleaseMesh(m_Geometry);
}

void Shape::setGeometry(const Geometry& geometry)
{
    if (!geometry.isValid() || geometry.type != m_Geometry.type)
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setGeometry: geometry is not valid.");
        return;
    }
    AcquireMesh(geometry);
    const Geometry oldGeometry = m_Geometry;
    m_Geometry = geometry;
    btCollisionShape* old = static_cast<btCollisionShape*>(m_CollisionShape);
    m_CollisionShape = MakeCollisionShape(geometry, this);
    m_Actor->m_Impl->RebuildShapes();
    delete old;
    ReleaseMesh(oldGeometry);
}

void Shape::setLocalPose(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setLocalPose: pose is not valid.");
        return;
    }
    m_LocalPose = pose;
    ActorImpl* actor = m_Actor->m_Impl;
    auto it = std::find(actor->solid.begin(), actor->solid.end(), this);
    if (it != actor->solid.end())
    {
        const btTransform toBody = actor->dynamic ? actor->toBody : btTransform::getIdentity();
        actor->compound.updateChildTransform(static_cast<int>(it - actor->solid.begin()), toBody * ToBt(pose), true);
        if (actor->ChooseCollisionShape())
            actor->RefreshPairs();
        if (actor->objectInWorld)
            actor->scene->world->updateSingleAabb(actor->object);
    }
    // The actor did not move: its other triggers are where they were. Only this shape's own
    // follows (a hull's parts turning every frame would otherwise move all of them each time).
    if (m_TriggerObject != nullptr)
        actor->SyncTriggerPose(*this, actor->GlobalPose());
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    m_SimulationFilter = data;
    if (m_Actor->m_Impl->scene != nullptr)
        m_Actor->m_Impl->RefreshPairs();
}

void Shape::setMaterials(Material* const* materials, uint16_t count)
{
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setMaterials: a material is required.");
        return;
    }
    materials[0]->AddShapeReference();
    if (m_Material != nullptr)
        m_Material->RemoveShapeReference();
    m_Material = materials[0];
}

void Shape::setFlags(uint32_t flags)
{
    if (flags == m_Flags)
        return;
    if ((flags & kShapeTrigger) && (flags & kShapeSimulation))
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setFlags: a trigger shape cannot be a simulation shape.");
        return;
    }
    m_Flags = flags;
    if (m_Actor->m_Impl->scene != nullptr)
        m_Actor->m_Impl->scene->ForgetShape(this, true);
    m_Actor->m_Impl->RebuildShapes();
}

void Shape::setContactOffset(float offset)
{
    if (!Finite(offset) || offset <= m_RestOffset)
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setContactOffset: offset must exceed the rest offset.");
        return;
    }
    m_ContactOffset = offset;
}

void Shape::setRestOffset(float offset)
{
    if (!Finite(offset) || offset >= m_ContactOffset)
    {
        KIT_REPORT(kErrorInvalidParameter, "Shape::setRestOffset: offset must be below the contact offset.");
        return;
    }
    m_RestOffset = offset;
}

void Shape::getWorldBounds(const Geometry& geometry, const Pose& pose, Vec3& min, Vec3& max, float inflation)
{
    btCollisionShape* shape = MakeCollisionShape(geometry, nullptr);
    if (shape == nullptr || !IsFinite(pose))
    {
        delete shape;
        min = max = pose.p;
        return;
    }
    btVector3 lo, hi;
    shape->getAabb(ToBt(pose), lo, hi);
    delete shape;
    const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
    min = FromBt(centre - half);
    max = FromBt(centre + half);
}

// ---- dynamic actors -----------------------------------------------------------------------------

#define DYNAMIC_REFUSE_NONFINITE(cond, what)                                               \
    if (!(cond))                                                                           \
    {                                                                                      \
        KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::%s: value is not valid.", what); \
        return;                                                                            \
    }

void RigidDynamic::setKinematicTarget(const Pose& target)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(target), "setKinematicTarget");
    if (!m_Impl->kinematic || m_Impl->scene == nullptr)
    {
        KIT_REPORT(kErrorInvalidOperation, "RigidDynamic::setKinematicTarget: body must be kinematic and in a scene.");
        return;
    }
    m_Impl->target = target;
    m_Impl->hasTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    if (!m_Impl->kinematic || !m_Impl->hasTarget)
        return false;
    target = m_Impl->target;
    return true;
}

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    ActorImpl* a = m_Impl;
    btRigidBody* body = a->body();
    if (flag == kRigidBodyEnableCcd)
    {
        a->ccd = value;
        a->ApplyCcd();
        return;
    }
    if (flag != kRigidBodyKinematic || a->kinematic == value)
        return;
    a->kinematic = value;
    a->hasTarget = false;
    if (value)
    {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0);
    }
    a->ApplyMassProperties();
    a->RefreshPairs();
}

uint32_t RigidDynamic::getRigidBodyFlags() const
{
    return (m_Impl->kinematic ? kRigidBodyKinematic : 0) | (m_Impl->ccd ? kRigidBodyEnableCcd : 0);
}

void RigidDynamic::setMass(float mass)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(mass) && mass >= 0, "setMass");
    m_Impl->mass = mass;
    m_Impl->ApplyMassProperties();
}
float RigidDynamic::getMass() const
{
    return m_Impl->mass;
}
void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& tensor)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(tensor) && tensor.x >= 0 && tensor.y >= 0 && tensor.z >= 0,
                             "setMassSpaceInertiaTensor");
    m_Impl->inertia = ToBt(tensor);
    m_Impl->ApplyMassProperties();
}
Vec3 RigidDynamic::getMassSpaceInertiaTensor() const
{
    return FromBt(m_Impl->inertia);
}
void RigidDynamic::setCMassLocalPose(const Pose& pose)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(pose), "setCMassLocalPose");
    const Pose global = m_Impl->GlobalPose();
    Pose normalised = pose;
    normalised.q = FromBt(ToBt(pose).getRotation());
    m_Impl->SetCMass(normalised);
    m_Impl->SetGlobalPose(global);
    // Children are kept relative to the centre of mass.
    const btTransform toBody = m_Impl->toBody;
    for (size_t i = 0; i < m_Impl->solid.size(); ++i)
        m_Impl->compound.updateChildTransform(
            static_cast<int>(i),
            toBody * ToBt(m_Impl->solid[i]->getLocalPose() * GeometryOffset(m_Impl->solid[i]->getGeometry())),
            i + 1 == m_Impl->solid.size());
    if (m_Impl->ChooseCollisionShape())
        m_Impl->RefreshPairs();
    if (m_Impl->objectInWorld)
        m_Impl->scene->world->updateSingleAabb(m_Impl->object);
}
Pose RigidDynamic::getCMassLocalPose() const
{
    return m_Impl->cmass;
}
void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool autowake)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(velocity), "setLinearVelocity");
    if (m_Impl->kinematic)
        return;
    m_Impl->body()->setLinearVelocity(ToBt(velocity));
    if (autowake && m_Impl->scene != nullptr)
        m_Impl->body()->activate(true);
}
Vec3 RigidDynamic::getLinearVelocity() const
{
    return FromBt(m_Impl->body()->getLinearVelocity());
}
void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool autowake)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(velocity), "setAngularVelocity");
    if (m_Impl->kinematic)
        return;
    m_Impl->body()->setAngularVelocity(ToBt(velocity));
    if (autowake && m_Impl->scene != nullptr)
        m_Impl->body()->activate(true);
}
Vec3 RigidDynamic::getAngularVelocity() const
{
    return FromBt(m_Impl->body()->getAngularVelocity());
}
void RigidDynamic::setLinearDamping(float damping)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(damping) && damping >= 0, "setLinearDamping");
    m_Impl->linearDamping = damping;
    m_Impl->body()->setDamping(1 - std::exp(-damping), 1 - std::exp(-m_Impl->angularDamping));
}
float RigidDynamic::getLinearDamping() const
{
    return m_Impl->linearDamping;
}
void RigidDynamic::setAngularDamping(float damping)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(damping) && damping >= 0, "setAngularDamping");
    m_Impl->angularDamping = damping;
    m_Impl->body()->setDamping(1 - std::exp(-m_Impl->linearDamping), 1 - std::exp(-damping));
}
float RigidDynamic::getAngularDamping() const
{
    return m_Impl->angularDamping;
}
void RigidDynamic::setMaxAngularVelocity(float value)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(value) && value >= 0, "setMaxAngularVelocity");
    m_Impl->maxAngularVelocity = value;
}
float RigidDynamic::getMaxAngularVelocity() const
{
    return m_Impl->maxAngularVelocity;
}
void RigidDynamic::setSolverIterationCounts(uint32_t position, uint32_t velocity)
{
    m_Impl->positionIterations = std::min<uint32_t>(std::max<uint32_t>(position, 1), 255);
    m_Impl->velocityIterations = std::min<uint32_t>(std::max<uint32_t>(velocity, 1), 255);
}
void RigidDynamic::getSolverIterationCounts(uint32_t& position, uint32_t& velocity) const
{
    position = m_Impl->positionIterations;
    velocity = m_Impl->velocityIterations;
}
void RigidDynamic::setSleepThreshold(float threshold)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(threshold) && threshold >= 0, "setSleepThreshold");
    m_Impl->sleepThreshold = threshold;
    const float speed = std::sqrt(2 * threshold);
    m_Impl->body()->setSleepingThresholds(speed, speed);
}
float RigidDynamic::getSleepThreshold() const
{
    return m_Impl->sleepThreshold;
}
void RigidDynamic::setGravityDisabled(bool disabled)
{
    m_Impl->gravityDisabled = disabled;
    m_Impl->ApplyGravity();
}
bool RigidDynamic::isGravityDisabled() const
{
    return m_Impl->gravityDisabled;
}
bool RigidDynamic::isSleeping() const
{
    return m_Impl->scene == nullptr || m_Impl->body()->getActivationState() == ISLAND_SLEEPING;
}
void RigidDynamic::wakeUp()
{
    if (m_Impl->scene != nullptr && !m_Impl->kinematic)
        m_Impl->body()->activate(true);
}
void RigidDynamic::putToSleep()
{
    if (m_Impl->kinematic)
        return;
    m_Impl->body()->setLinearVelocity(btVector3(0, 0, 0));
    m_Impl->body()->setAngularVelocity(btVector3(0, 0, 0));
    m_Impl->body()->setActivationState(ISLAND_SLEEPING);
}
void RigidDynamic::addForce(const Vec3& force, ForceMode mode, bool autowake)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(force), "addForce");
    if (m_Impl->kinematic || m_Impl->scene == nullptr)
        return;
    btRigidBody* body = m_Impl->body();
    const btVector3 f = ToBt(force);
    switch (mode)
    {
        case kImpulse: body->applyCentralImpulse(f); break;
        case kVelocityChange: body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor()); break;
        case kAcceleration: body->applyCentralForce(f * m_Impl->mass); break;
        default: body->applyCentralForce(f);
    }
    if (autowake)
        body->activate(true);
}
void RigidDynamic::addTorque(const Vec3& torque, ForceMode mode, bool autowake)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(torque), "addTorque");
    if (m_Impl->kinematic || m_Impl->scene == nullptr)
        return;
    btRigidBody* body = m_Impl->body();
    const btVector3 t = ToBt(torque);
    switch (mode)
    {
        case kImpulse: body->applyTorqueImpulse(t); break;
        case kVelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
            break;
        case kAcceleration: body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t); break;
        default: body->applyTorque(t);
    }
    if (autowake)
        body->activate(true);
}
void RigidDynamic::addLocalForceAtLocalPos(const Vec3& force, const Vec3& position, ForceMode mode)
{
    DYNAMIC_REFUSE_NONFINITE(IsFinite(force) && IsFinite(position), "addLocalForceAtLocalPos");
    if (m_Impl->kinematic || m_Impl->scene == nullptr)
        return;
    const Pose pose = m_Impl->GlobalPose();
    const btTransform t = ToBt(pose);
    const btVector3 worldForce = t.getBasis() * ToBt(force);
    const btVector3 worldPoint = t(ToBt(position));
    btRigidBody* body = m_Impl->body();
    const btVector3 arm = worldPoint - body->getCenterOfMassPosition();
    if (mode == kImpulse || mode == kVelocityChange)
        body->applyImpulse(mode == kVelocityChange ? worldForce * m_Impl->mass : worldForce, arm);
    else
        body->applyForce(mode == kAcceleration ? worldForce * m_Impl->mass : worldForce, arm);
    body->activate(true);
}

void RigidDynamic::setMassAndUpdateInertia(float mass, const Vec3* centerOfMass, bool includeNonSimulationShapes)
{
    DYNAMIC_REFUSE_NONFINITE(Finite(mass) && mass > 0 && (centerOfMass == nullptr || IsFinite(*centerOfMass)),
                             "setMassAndUpdateInertia");
    struct Part
    {
        float volume;
        btVector3 inertiaPerMass;
        btTransform local;
    };
    std::vector<Part> parts;
    float totalVolume = 0;
    for (Shape* shape : m_Impl->shapes)
    {
        const uint32_t flags = shape->getFlags();
        if ((flags & kShapeTrigger) || (!(flags & kShapeSimulation) && !includeNonSimulationShapes))
            continue;
        Part part;
        GeometryVolumeAndInertia(shape->getGeometry(), part.volume, part.inertiaPerMass);
        part.local = ToBt(shape->getLocalPose());
        totalVolume += part.volume;
        parts.push_back(part);
    }
    m_Impl->mass = mass;
    if (parts.empty() || totalVolume <= 0)
    {
        Pose cm;
        if (centerOfMass != nullptr)
            cm.p = *centerOfMass;
        setCMassLocalPose(cm);
        m_Impl->inertia = btVector3(1, 1, 1) * mass;
        m_Impl->ApplyMassProperties();
        return;
    }
    btVector3 com(0, 0, 0);
    for (const Part& part : parts)
        com += part.local.getOrigin() * (mass * part.volume / totalVolume);
    com /= mass;
    if (centerOfMass != nullptr)
        com = ToBt(*centerOfMass);
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& part : parts)
    {
        const float m = mass * part.volume / totalVolume;
        const btMatrix3x3& r = part.local.getBasis();
        btMatrix3x3 local;
        local.setValue(part.inertiaPerMass.x() * m, 0, 0, 0, part.inertiaPerMass.y() * m, 0, 0, 0,
                       part.inertiaPerMass.z() * m);
        const btMatrix3x3 rotated = r * local * r.transpose();
        const btVector3 d = part.local.getOrigin() - com;
        btMatrix3x3 shift;
        const float d2 = d.length2();
        shift.setValue(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                       -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int row = 0; row < 3; ++row)
            tensor[row] += rotated[row] + shift[row] * m;
    }
    btMatrix3x3 rotation;
    tensor.diagonalize(rotation, 1e-6f, 30);
    btQuaternion q;
    rotation.getRotation(q);
    setCMassLocalPose(Pose(FromBt(com), FromBt(q)));
    m_Impl->inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    m_Impl->ApplyMassProperties();
}

// ---- scene --------------------------------------------------------------------------------------

Scene::~Scene()
{
    SceneImpl* impl = m_Impl;
    for (Joint* joint : JointsOf(impl->physics, impl->physics->m_Joints))
        if (joint->m_Impl->scene == impl)
            joint->m_Impl->Detach();
    while (!impl->actors.empty())
        removeActor(*impl->actors.back()->owner, false);
    delete impl->world;
    delete impl;
}

void Scene::addActor(RigidActor& actor)
{
    ActorImpl* a = actor.m_Impl;
    if (a->scene != nullptr)
    {
        KIT_REPORT(kErrorInvalidOperation, "Scene::addActor: actor already belongs to a scene.");
        return;
    }
    a->scene = m_Impl;
    m_Impl->actors.push_back(a);
    a->SyncWorldMembership();
    for (Shape* shape : a->shapes)
        if (shape->m_TriggerObject != nullptr)
            m_Impl->world->addCollisionObject(static_cast<btCollisionObject*>(shape->m_TriggerObject));
    a->SyncTriggerPoses();
    a->ApplyGravity();
    if (a->dynamic && !a->kinematic)
        a->body()->activate(true);
}

void Scene::removeActor(RigidActor& actor, bool wakeOnLostTouch)
{
    ActorImpl* a = actor.m_Impl;
    if (a->scene != m_Impl)
        return;
    m_Impl->DetachJointsOf(a);
    for (Shape* shape : a->shapes)
    {
        m_Impl->ForgetShape(shape, true);
        if (shape->m_TriggerObject != nullptr)
            m_Impl->world->removeCollisionObject(static_cast<btCollisionObject*>(shape->m_TriggerObject));
    }
    if (a->objectInWorld)
    {
        if (a->dynamic)
            m_Impl->world->removeRigidBody(a->body());
        else
            m_Impl->world->removeCollisionObject(a->object);
        a->objectInWorld = false;
    }
    a->scene = nullptr;
    a->hasTarget = false;
    // Listed once; searched from the end, where the actors added and removed most often are.
    m_Impl->actors.erase(std::next(std::find(m_Impl->actors.rbegin(), m_Impl->actors.rend(), a)).base());
    (void)wakeOnLostTouch; // removing the pairs wakes the bodies that touched it
}

void Scene::simulate(float dt, LightCpuTask* completion)
{
    SceneImpl* impl = m_Impl;
    if (!Finite(dt) || dt <= 0 || impl->stepping.load())
    {
        KIT_REPORT(kErrorInvalidParameter, "Scene::simulate: time step must be positive and no step may be running.");
        return;
    }
    uint32_t iterations = 1;
    for (ActorImpl* actor : impl->actors)
    {
        actor->SyncTriggerPoses();
        if (actor->dynamic)
            iterations = std::max(iterations, actor->positionIterations);
    }
    impl->world->getSolverInfo().m_numIterations = static_cast<int>(iterations);
    impl->SyncJoints();
    impl->world->getSolverInfo().m_restitutionVelocityThreshold = impl->bounceThreshold;
    impl->stepping.store(true);
    impl->stepDone.store(false);
    impl->stepDt = dt;
    impl->completion = completion;
    if (completion != nullptr)
        completion->addReference();
    if (impl->cpu != nullptr)
        impl->cpu->submitTask(impl->stepTask);
    else
    {
        impl->stepTask.run();
        impl->stepTask.release();
    }
}

bool Scene::fetchResults(bool block)
{
    SceneImpl* impl = m_Impl;
    if (!impl->stepping.load())
        return true;
    while (!impl->stepDone.load())
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    impl->stepping.store(false);
    impl->Fetch();
    return true;
}

void Scene::setGravity(const Vec3& gravity)
{
    if (!IsFinite(gravity))
    {
        KIT_REPORT(kErrorInvalidParameter, "Scene::setGravity: gravity is not valid.");
        return;
    }
    m_Impl->gravity = ToBt(gravity);
    for (ActorImpl* actor : m_Impl->actors)
        actor->ApplyGravity();
}
Vec3 Scene::getGravity() const
{
    return FromBt(m_Impl->gravity);
}
void Scene::setBounceThresholdVelocity(float value)
{
    if (!Finite(value) || value < 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Scene::setBounceThresholdVelocity: value is not valid.");
        return;
    }
    m_Impl->bounceThreshold = value;
}
float Scene::getBounceThresholdVelocity() const
{
    return m_Impl->bounceThreshold;
}
void Scene::setSimulationEventCallback(SimulationEventCallback* callback)
{
    m_Impl->callback = callback;
}
SimulationEventCallback* Scene::getSimulationEventCallback() const
{
    return m_Impl->callback;
}
void Scene::getSimulationStatistics(SimulationStatistics& statistics) const
{
    statistics = SimulationStatistics();
    for (ActorImpl* actor : m_Impl->actors)
    {
        if (!actor->dynamic)
            ++statistics.nbStaticBodies;
        else if (actor->kinematic)
            ++statistics.nbKinematicBodies;
        else
        {
            ++statistics.nbDynamicBodies;
            if (actor->body()->getActivationState() != ISLAND_SLEEPING)
                ++statistics.nbActiveDynamicBodies;
        }
    }
}
uint32_t Scene::getNbActors() const
{
    return static_cast<uint32_t>(m_Impl->actors.size());
}
uint32_t Scene::getFlags() const
{
    return m_Impl->flags;
}
CpuDispatcher* Scene::getCpuDispatcher() const
{
    return m_Impl->cpu;
}
Physics& Scene::getPhysics() const
{
    return *m_Impl->physics;
}
void Scene::release()
{
    delete this;
}

// ---- physics ------------------------------------------------------------------------------------

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const ToleranceScale& scale)
{
    if (version != kVersion || !(scale.length > 0) || !(scale.speed > 0) || !(scale.mass > 0))
    {
        foundation.report(kErrorInvalidParameter, __FILE__, __LINE__, "CreatePhysics: version or scale not valid.");
        return nullptr;
    }
    Physics* physics = new Physics(foundation, scale);
    physics->m_Materials = new std::vector<Material*>();
    physics->m_Actors = new std::vector<RigidActor*>();
    physics->m_Joints = new std::vector<Joint*>();
    return physics;
}

Physics::~Physics()
{
    std::vector<Joint*>* joints = static_cast<std::vector<Joint*>*>(m_Joints);
    while (!joints->empty())
        joints->back()->release();
    // Actors still alive go with the physics object (their shapes hold material references).
    std::vector<RigidActor*>* actors = static_cast<std::vector<RigidActor*>*>(m_Actors);
    while (!actors->empty())
        delete actors->back();
    delete actors;
    delete joints;
    std::vector<Material*>* materials = static_cast<std::vector<Material*>*>(m_Materials);
    for (Material* material : *materials)
        delete material;
    delete materials;
}

void Physics::release()
{
    delete this;
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    if (!IsFinite(desc.gravity) || desc.filterShader == nullptr)
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createScene: the descriptor is not valid.");
        return nullptr;
    }
    // Child-pair filtering and material combining are process-wide hooks of the library.
    gCompoundChildShapePairCallback = &ChildShapePair;
    gCompoundCompoundChildShapePairCallback = &ChildShapePair;
    gContactAddedCallback = &ContactAdded;

    Scene* scene = new Scene;
    SceneImpl* impl = new SceneImpl;
    scene->m_Impl = impl;
    impl->owner = scene;
    impl->physics = this;
    impl->filter.scene = impl;
    impl->stepTask.scene = impl;
    impl->world =
        new btDiscreteDynamicsWorld(&impl->dispatcher, &impl->broadphase, &impl->solver, &impl->configuration);
    impl->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&impl->filter);
    impl->world->setGravity(ToBt(desc.gravity));
    impl->world->setForceUpdateAllAabbs(false);
    impl->gravity = ToBt(desc.gravity);
    impl->shader = desc.filterShader;
    impl->callback = desc.simulationEventCallback;
    impl->cpu = desc.cpuDispatcher;
    impl->flags = desc.flags;
    impl->bounceThreshold = desc.bounceThresholdVelocity;
    impl->world->getDispatchInfo().m_useContinuous = (desc.flags & kSceneEnableCcd) != 0;
    return scene;
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createRigidStatic: pose is not valid.");
        return nullptr;
    }
    return new RigidStatic(*this, pose);
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createRigidDynamic: pose is not valid.");
        return nullptr;
    }
    return new RigidDynamic(*this, pose);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    std::vector<Material*>* materials = static_cast<std::vector<Material*>*>(m_Materials);
    if (materials->size() >= 65535)
        return nullptr;
    if (!Finite(staticFriction) || !Finite(dynamicFriction) || !Finite(restitution))
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createMaterial: value is not valid.");
        return nullptr;
    }
    Material* material = new Material;
    material->m_Physics = this;
    material->setStaticFriction(staticFriction);
    material->setDynamicFriction(dynamicFriction);
    material->setRestitution(restitution);
    materials->push_back(material);
    return material;
}

uint32_t Physics::getNbMaterials() const
{
    return static_cast<uint32_t>(static_cast<std::vector<Material*>*>(m_Materials)->size());
}

uint32_t Physics::getMaterials(Material** buffer, uint32_t capacity, uint32_t start) const
{
    const std::vector<Material*>& materials = *static_cast<std::vector<Material*>*>(m_Materials);
    uint32_t n = 0;
    for (uint32_t i = start; i < materials.size() && n < capacity; ++i)
        buffer[n++] = materials[i];
    return n;
}

void Physics::RemoveMaterial(Material* material)
{
    std::vector<Material*>& materials = *static_cast<std::vector<Material*>*>(m_Materials);
    materials.erase(std::remove(materials.begin(), materials.end(), material), materials.end());
}

// ---- materials ----------------------------------------------------------------------------------

void Material::setDynamicFriction(float value)
{
    if (!Finite(value) || value < 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Material::setDynamicFriction: value is not valid.");
        return;
    }
    m_DynamicFriction = value;
}
void Material::setStaticFriction(float value)
{
    if (!Finite(value) || value < 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Material::setStaticFriction: value is not valid.");
        return;
    }
    m_StaticFriction = value;
}
void Material::setRestitution(float value)
{
    if (!Finite(value))
    {
        KIT_REPORT(kErrorInvalidParameter, "Material::setRestitution: value is not valid.");
        return;
    }
    m_Restitution = std::min(1.0f, std::max(0.0f, value));
}
void Material::setFrictionCombineMode(CombineMode mode)
{
    m_FrictionCombine = (mode >= kCombineAverage && mode <= kCombineMax) ? mode : kCombineAverage;
}
void Material::setRestitutionCombineMode(CombineMode mode)
{
    m_RestitutionCombine = (mode >= kCombineAverage && mode <= kCombineMax) ? mode : kCombineAverage;
}
void Material::release()
{
    if (m_Released)
        return;
    m_Released = true;
    if (m_Physics != nullptr)
        m_Physics->RemoveMaterial(this);
    if (m_ShapeReferences == 0)
        delete this;
}
void Material::RemoveShapeReference()
{
    if (--m_ShapeReferences == 0 && m_Released)
        delete this;
}

// ---- fixed joints -------------------------------------------------------------------------------

SceneImpl* JointImpl::WantedScene() const
{
    if ((flags & kConstraintBroken) != 0 || (actors[0] == nullptr && actors[1] == nullptr))
        return nullptr;
    SceneImpl* wanted = nullptr;
    bool moving = false;
    for (RigidActor* actor : actors)
    {
        if (actor == nullptr)
            continue;
        ActorImpl* a = actor->m_Impl;
        if (a->scene == nullptr || (wanted != nullptr && a->scene != wanted))
            return nullptr;
        wanted = a->scene;
        if (a->dynamic && !a->objectInWorld)
            return nullptr;
        moving = moving || a->dynamic;
    }
    return moving ? wanted : nullptr;
}

void JointImpl::Detach()
{
    if (constraint == nullptr)
        return;
    if (scene != nullptr)
        scene->world->removeConstraint(constraint);
    delete constraint;
    constraint = nullptr;
    scene = nullptr;
}

void JointImpl::Attach(SceneImpl* target)
{
    btRigidBody* bodies[2];
    btTransform localFrames[2];
    for (int i = 0; i < 2; ++i)
    {
        RigidActor* actor = actors[i];
        if (actor != nullptr && actor->m_Impl->dynamic)
        {
            bodies[i] = actor->m_Impl->body();
            localFrames[i] = ToBt(actor->m_Impl->cmass).inverse() * ToBt(frames[i]);
        }
        else
        {
            // The world, or a static actor folded into the frame.
            bodies[i] = &btTypedConstraint::getFixedBody();
            localFrames[i] = actor != nullptr ? ToBt(actor->getGlobalPose()) * ToBt(frames[i]) : ToBt(frames[i]);
        }
    }
    constraint = new btFixedConstraint(*bodies[0], *bodies[1], localFrames[0], localFrames[1]);
    constraint->setJointFeedback(&feedback);
    constraint->setUserConstraintPtr(owner);
    scene = target;
    target->world->addConstraint(constraint, (flags & kConstraintCollisionEnabled) == 0);
    for (btRigidBody* body : bodies)
        if (body != &btTypedConstraint::getFixedBody() && !body->isStaticOrKinematicObject())
            body->activate(true);
}

void SceneImpl::SyncJoints()
{
    for (Joint* joint : JointsOf(physics, physics->m_Joints))
    {
        JointImpl* j = joint->m_Impl;
        SceneImpl* wanted = j->WantedScene();
        if (j->constraint != nullptr && (j->dirty || wanted != j->scene))
            j->Detach();
        if (j->constraint == nullptr && wanted == this)
        {
            j->Attach(this);
            j->dirty = false;
        }
        if (j->scene == this)
        {
            j->feedback.m_appliedForceBodyA.setZero();
            j->feedback.m_appliedForceBodyB.setZero();
            j->feedback.m_appliedTorqueBodyA.setZero();
            j->feedback.m_appliedTorqueBodyB.setZero();
        }
    }
}

void SceneImpl::CheckJointBreaks()
{
    for (Joint* joint : JointsOf(physics, physics->m_Joints))
    {
        JointImpl* j = joint->m_Impl;
        if (j->scene != this)
            continue;
        // The side that is not the world carries the joint's force.
        const bool worldA = &j->constraint->getRigidBodyA() == &btTypedConstraint::getFixedBody();
        const btVector3 force = worldA ? j->feedback.m_appliedForceBodyB : j->feedback.m_appliedForceBodyA;
        const btVector3 torque = worldA ? j->feedback.m_appliedTorqueBodyB : j->feedback.m_appliedTorqueBodyA;
        j->lastForce = FromBt(worldA ? -force : force);
        j->lastTorque = FromBt(worldA ? -torque : torque);
        if (force.length() <= j->breakForce && torque.length() <= j->breakTorque)
            continue;
        j->flags |= kConstraintBroken;
        j->Detach();
        ConstraintInfo info;
        info.joint = joint;
        info.externalReference = joint->userData;
        brokenJoints.push_back(info);
    }
}

void SceneImpl::DetachJointsOf(ActorImpl* actor)
{
    for (Joint* joint : JointsOf(physics, physics->m_Joints))
    {
        JointImpl* j = joint->m_Impl;
        if (j->scene == this && (j->actors[0] == actor->owner || j->actors[1] == actor->owner))
            j->Detach();
    }
}

Joint* FixedJointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                        const Pose& localFrame1)
{
    if ((actor0 == nullptr && actor1 == nullptr) || actor0 == actor1 || !IsFinite(localFrame0) ||
        !IsFinite(localFrame1))
    {
        physics.getFoundation().report(kErrorInvalidParameter, __FILE__, __LINE__,
                                       "FixedJointCreate: actors or local frames are not valid.");
        return nullptr;
    }
    Joint* joint = new Joint;
    joint->m_Impl = new JointImpl;
    joint->m_Impl->owner = joint;
    joint->m_Impl->physics = &physics;
    joint->m_Impl->actors[0] = actor0;
    joint->m_Impl->actors[1] = actor1;
    joint->m_Impl->frames[0] = localFrame0;
    joint->m_Impl->frames[1] = localFrame1;
    JointsOf(&physics, physics.m_Joints).push_back(joint);
    return joint;
}

Joint::~Joint()
{
    m_Impl->Detach();
    std::vector<Joint*>& joints = JointsOf(m_Impl->physics, m_Impl->physics->m_Joints);
    joints.erase(std::remove(joints.begin(), joints.end(), this), joints.end());
    delete m_Impl;
}
void Joint::release()
{
    delete this;
}
void Joint::getActors(RigidActor*& actor0, RigidActor*& actor1) const
{
    actor0 = m_Impl->actors[0];
    actor1 = m_Impl->actors[1];
}
void Joint::setActors(RigidActor* actor0, RigidActor* actor1)
{
    if ((actor0 == nullptr && actor1 == nullptr) || actor0 == actor1)
    {
        KIT_REPORT(kErrorInvalidParameter, "Joint::setActors: actors are not valid.");
        return;
    }
    m_Impl->actors[0] = actor0;
    m_Impl->actors[1] = actor1;
    m_Impl->dirty = true;
}
Pose Joint::getLocalPose(int actor) const
{
    return m_Impl->frames[actor == 0 ? 0 : 1];
}
void Joint::setLocalPose(int actor, const Pose& pose)
{
    if (!IsFinite(pose))
    {
        KIT_REPORT(kErrorInvalidParameter, "Joint::setLocalPose: pose is not valid.");
        return;
    }
    Pose normalised = pose;
    normalised.q = FromBt(ToBt(pose).getRotation());
    m_Impl->frames[actor == 0 ? 0 : 1] = normalised;
    m_Impl->dirty = true;
}
void Joint::setBreakForce(float force, float torque)
{
    if (std::isnan(force) || std::isnan(torque) || force < 0 || torque < 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Joint::setBreakForce: limits are not valid.");
        return;
    }
    m_Impl->breakForce = force;
    m_Impl->breakTorque = torque;
}
void Joint::getBreakForce(float& force, float& torque) const
{
    force = m_Impl->breakForce;
    torque = m_Impl->breakTorque;
}
uint32_t Joint::getConstraintFlags() const
{
    return m_Impl->flags;
}
void Joint::setConstraintFlag(ConstraintFlag flag, bool value)
{
    if (flag == kConstraintBroken)
        return; // only a step breaks a joint
    const uint32_t before = m_Impl->flags;
    m_Impl->flags = value ? (before | flag) : (before & ~uint32_t(flag));
    if (flag == kConstraintCollisionEnabled && before != m_Impl->flags)
        m_Impl->dirty = true;
}
void Joint::getForce(Vec3& linear, Vec3& angular) const
{
    linear = m_Impl->lastForce;
    angular = m_Impl->lastTorque;
}
void Joint::setMinResponseThreshold(float threshold)
{
    if (!Finite(threshold) || threshold < 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Joint::setMinResponseThreshold: value is not valid.");
        return;
    }
    m_Impl->minResponse = threshold;
}
float Joint::getMinResponseThreshold() const
{
    return m_Impl->minResponse;
}

// ---- scene queries ------------------------------------------------------------------------------

namespace
{
const float kMaxQueryDistance = 3.4028235e38f;

// Clips the ray [0, distance] to a box; false when it misses.
bool ClipToBox(const btVector3& origin, const btVector3& dir, double distance, const btVector3& lo, const btVector3& hi,
               double& enter, double& exit)
{
    double t0 = 0, t1 = distance;
    for (int i = 0; i < 3; ++i)
    {
        const double o = origin[i], d = dir[i];
        if (std::fabs(d) < 1e-12)
        {
            if (o < lo[i] || o > hi[i])
                return false;
            continue;
        }
        const double inverse = 1.0 / d;
        double a = (double(lo[i]) - o) * inverse, b = (double(hi[i]) - o) * inverse;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    enter = t0;
    exit = t1;
    return true;
}

// Ray against primitives in the shape's own frame; t = 0 when the origin is inside.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, double maxT, double& t,
               btVector3& n)
{
    const btVector3 m = o - c;
    const double b = m.dot(d), cc = double(m.length2()) - double(r) * r;
    if (cc <= 0)
    {
        t = 0;
        n = -d;
        return true;
    }
    if (b > 0)
        return false;
    const double disc = b * b - cc;
    if (disc < 0)
        return false;
    t = -b - std::sqrt(disc);
    if (t > maxT)
        return false;
    n = (m + d * btScalar(t)) / r;
    return true;
}

bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, double maxT, double& t, btVector3& n)
{
    double t0 = -1e300, t1 = 1e300;
    int axis = -1;
    double sign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        if (o[i] < -h[i] || o[i] > h[i])
            inside = false;
        if (std::fabs(d[i]) < 1e-12)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return false;
            continue;
        }
        double a = (-double(h[i]) - o[i]) / d[i], b = (double(h[i]) - o[i]) / d[i];
        double s = -1;
        if (a > b)
        {
            std::swap(a, b);
            s = 1;
        }
        if (a > t0)
        {
            t0 = a;
            axis = i;
            sign = s;
        }
        t1 = std::min(t1, b);
    }
    if (inside)
    {
        t = 0;
        n = -d;
        return true;
    }
    if (t0 > t1 || t1 < 0 || t0 > maxT || axis < 0)
        return false;
    t = t0;
    n = btVector3(0, 0, 0);
    n[axis] = btScalar(sign);
    return true;
}

bool RayCapsuleX(const btVector3& o, const btVector3& d, float r, float hh, double maxT, double& t, btVector3& n)
{
    // Inside: nearest point of the axis segment within the radius.
    const float px = std::max(-hh, std::min(hh, o.x()));
    if ((o - btVector3(px, 0, 0)).length2() <= r * r)
    {
        t = 0;
        n = -d;
        return true;
    }
    bool found = false;
    double best = maxT;
    btVector3 bestN;
    // The side of the cylinder about X.
    const double a = double(d.y()) * d.y() + double(d.z()) * d.z();
    if (a > 1e-12)
    {
        const double b = double(o.y()) * d.y() + double(o.z()) * d.z();
        const double c = double(o.y()) * o.y() + double(o.z()) * o.z() - double(r) * r;
        const double disc = b * b - a * c;
        if (disc >= 0)
        {
            const double tc = (-b - std::sqrt(disc)) / a;
            const double x = o.x() + d.x() * tc;
            if (tc >= 0 && tc <= best && x >= -hh && x <= hh)
            {
                best = tc;
                bestN = btVector3(0, btScalar(o.y() + d.y() * tc), btScalar(o.z() + d.z() * tc)) / r;
                found = true;
            }
        }
    }
    for (float end : {-hh, hh})
    {
        double ts;
        btVector3 ns;
        if (RaySphere(o, d, btVector3(end, 0, 0), r, best, ts, ns) && ts <= best)
        {
            best = ts;
            bestN = ns;
            found = true;
        }
    }
    if (!found)
        return false;
    t = best;
    n = bestN;
    return true;
}

// The Bullet shape of a query geometry (capsules of half height 0 included).
btConvexShape* MakeQueryShape(const Geometry& g)
{
    return static_cast<btConvexShape*>(MakeCollisionShape(g, nullptr));
}

// Radius of a sphere about the pose that holds the geometry.
float BoundingRadius(const Geometry& g)
{
    switch (g.type)
    {
        case kGeometryBox: return ToBt(g.halfExtents).length();
        case kGeometrySphere: return g.radius;
        case kGeometryCapsule: return g.radius + g.halfHeight;
        case kGeometryHeightField:
        {
            // About the field's centre (the pose a query is given carries the offset).
            const float x = 0.5f * float(g.heightField->getNbRows() - 1) * g.rowScale;
            const float z = 0.5f * float(g.heightField->getNbColumns() - 1) * g.columnScale;
            const float y = 32768.0f * g.heightScale;
            return std::sqrt(x * x + y * y + z * z);
        }
        case kGeometryConvexMesh:
        case kGeometryTriangleMesh:
        {
            Vec3 lo, hi;
            if (g.type == kGeometryConvexMesh)
                g.convexMesh->getLocalBounds(lo, hi);
            else
                g.triangleMesh->getLocalBounds(lo, hi);
            const btVector3 s = ToBt(g.meshScale.scale).absolute();
            btVector3 far = ToBt(lo).absolute();
            far.setMax(ToBt(hi).absolute());
            return (far * s).length();
        }
        default: return 0;
    }
}

bool ValidQueryDirection(const Vec3& dir, float distance)
{
    const float length2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    return IsFinite(dir) && length2 > 0 && distance >= 0 && !std::isnan(distance);
}

// Shape poses in the world: the actor's pose then the shape's local pose, in Bullet's form, read
// from the actor's collision object, so that a query converts no pose to a quaternion and back.
// Most shapes sit at their actor's origin, and a geometry's offset has no rotation: both are
// applied without composing whole transforms.
btTransform ShapeWorldTransform(const ActorImpl& actor, const Shape& shape)
{
    btTransform t = actor.object->getWorldTransform();
    if (actor.dynamic)
        t = t * actor.toBody;
    const Pose local = shape.getLocalPose();
    const bool atOrigin = local.p.x == 0 && local.p.y == 0 && local.p.z == 0 && local.q.x == 0 && local.q.y == 0 &&
                          local.q.z == 0 && local.q.w == 1;
    if (!atOrigin)
        t = t * ToBt(local);
    const Geometry& g = shape.getGeometry();
    if (g.type == kGeometryHeightField && g.heightField != nullptr)
    {
        // GeometryOffset's translation, built in place.
        const btVector3 offset(0.5f * float(g.heightField->getNbRows() - 1) * g.rowScale, 0,
                               0.5f * float(g.heightField->getNbColumns() - 1) * g.columnScale);
        t.setOrigin(t * offset);
    }
    return t;
}

bool ConvexOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                   btVector3* separatingNormal)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(a, b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector output;
    gjk.getClosestPoints(input, output, nullptr);
    if (!output.m_hasResult || output.m_distance > 0)
        return false;
    if (separatingNormal != nullptr)
        *separatingNormal = output.m_normalOnBInWorld; // pushes A out of B
    return true;
}

// Collects the broadphase's candidate objects along a ray (optionally fattened by a box).
struct CandidateRayCallback : btBroadphaseRayCallback
{
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override
    {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};
struct CandidateAabbCallback : btBroadphaseAabbCallback
{
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override
    {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Calls visit(shape) for each queryable shape of the candidate objects, with the static/dynamic
// flags and the pre-filter applied; the hit type is what the filter gave.
template<class Visit>
void ForEachCandidateShape(const std::vector<const btCollisionObject*>& objects, const QueryFilterData& fd,
                           QueryFilterCallback* filter, uint32_t& hitFlags, Visit visit)
{
    for (const btCollisionObject* object : objects)
    {
        const ObjectRef* ref = static_cast<const ObjectRef*>(object->getUserPointer());
        if (ref == nullptr || ref->actor == nullptr)
            continue;
        const uint32_t need = ref->actor->dynamic ? kQueryDynamic : kQueryStatic;
        if ((fd.flags & need) == 0)
            continue;
        const auto offer = [&](Shape* shape) {
            if ((shape->getFlags() & (kShapeSceneQuery | kShapeTrigger)) == 0)
                return;
            QueryHitType type = kQueryHitBlock;
            if (filter != nullptr && (fd.flags & kQueryPreFilter) != 0)
                type = filter->preFilter(fd.data, shape, ref->actor->owner, hitFlags);
            if (type != kQueryHitNone)
                visit(*shape, type, *ref->actor);
        };
        // A trigger object carries its one shape; no list is made for it.
        if (ref->trigger != nullptr)
            offer(ref->trigger);
        else
            for (Shape* shape : ref->actor->solid)
                offer(shape);
    }
}

// The candidate list of an overlap query. The outermost query on a thread reuses one kept list
// (growing a fresh one cost several allocations per query when many objects, such as a burst of
// shells or nearby triggers, share the box); a query made from inside a filter callback gets its
// own, so the outer query's list is not cleared under it.
class CandidateList
{
public:
    CandidateList() : m_List(Depth()++ == 0 ? Kept() : m_Own) { m_List.clear(); }
    ~CandidateList() { --Depth(); }
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;
    std::vector<const btCollisionObject*>& Get() { return m_List; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
    static std::vector<const btCollisionObject*>& Kept()
    {
        thread_local std::vector<const btCollisionObject*> kept;
        return kept;
    }
    std::vector<const btCollisionObject*> m_Own;
    std::vector<const btCollisionObject*>& m_List;
};

// Keeps the nearest block and the touches; false once the query may stop.
bool AddHit(QueryBuffer& hits, const QueryHit& hit, QueryHitType type, const QueryFilterData& fd,
            QueryFilterCallback* filter)
{
    if (filter != nullptr && (fd.flags & kQueryPostFilter) != 0)
        type = filter->postFilter(fd.data, hit);
    if (type == kQueryHitNone)
        return true;
    if (type == kQueryHitTouch)
    {
        hits.touches.push_back(hit);
        return true;
    }
    if (!hits.hasBlock || hit.distance < hits.block.distance)
    {
        hits.hasBlock = true;
        hits.block = hit;
    }
    return (fd.flags & kQueryAnyHit) == 0;
}

void DropTouchesBeyondBlock(QueryBuffer& hits)
{
    if (!hits.hasBlock)
        return;
    const float limit = hits.block.distance;
    hits.touches.erase(std::remove_if(hits.touches.begin(), hits.touches.end(),
                                      [limit](const QueryHit& h) { return h.distance > limit; }),
                       hits.touches.end());
}

// The broadphase's candidates along a ray fattened by radius, over [0, distance] clipped to what
// the scene holds.
void RayCandidates(btDiscreteDynamicsWorld& world, const btVector3& origin, const btVector3& dir, float distance,
                   float radius, std::vector<const btCollisionObject*>& out)
{
    btVector3 lo, hi;
    world.getBroadphase()->getBroadphaseAabb(lo, hi);
    // Flat shapes (a plate of triangles) have bounds without thickness: a little slack keeps the
    // clipped ray from shrinking to a point.
    const btVector3 pad(radius + 1e-3f, radius + 1e-3f, radius + 1e-3f);
    double enter, exit;
    if (!ClipToBox(origin, dir, distance, lo - pad, hi + pad, enter, exit))
        return;
    const btVector3 from = origin + dir * btScalar(enter);
    const btVector3 to = origin + dir * btScalar(exit);
    CandidateRayCallback callback;
    callback.out = &out;
    for (int i = 0; i < 3; ++i)
    {
        callback.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0;
    }
    callback.m_lambda_max = btScalar(exit - enter);
    world.getBroadphase()->rayTest(from, to, callback, -pad, pad);
}

btVector3 UnitDirection(const Vec3& dir)
{
    const btVector3 d = ToBt(dir);
    return d * (btScalar(1) / d.length());
}
} // namespace

namespace
{
bool IsMesh(const Geometry& g)
{
    return g.type == kGeometryConvexMesh || g.type == kGeometryTriangleMesh || g.type == kGeometryHeightField;
}

struct MeshRayCallback : btCollisionWorld::RayResultCallback
{
    btVector3 normal{0, 0, 0};
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return result.m_hitFraction;
    }
};

// Ray against a mesh's Bullet shape in the world; the face index through the cooked remap.
bool RayMesh(const btVector3& from, const btVector3& to, const Geometry& g, btCollisionShape* shape,
             const btTransform& pose, double& fraction, btVector3& normal, int32_t& face)
{
    // Bullet reports the object it was given and reads its transform for normals not already in
    // world space: one object per thread, re-aimed per call, spares a construction per ray.
    thread_local btCollisionObject object;
    object.setCollisionShape(shape);
    object.setWorldTransform(pose);
    MeshRayCallback callback;
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, &object, shape, pose, callback);
    object.setCollisionShape(nullptr);
    if (!callback.hasHit())
        return false;
    fraction = callback.m_closestHitFraction;
    normal = callback.normal;
    face = -1;
    if (g.type == kGeometryTriangleMesh && callback.triangle >= 0 &&
        static_cast<uint32_t>(callback.triangle) < g.triangleMesh->getNbTriangles())
        face = static_cast<int32_t>(g.triangleMesh->getTrianglesRemap()[callback.triangle]);
    return true;
}

// Deepest overlap of a convex shape with the triangles of a concave one.
struct ConcaveOverlapCallback : btTriangleCallback
{
    const btConvexShape* convex = nullptr;
    btTransform convexPose, concavePose;
    bool hit = false;
    float depth = 0;
    btVector3 normal{0, 0, 0};
    void processTriangle(btVector3* triangle, int, int) override
    {
        btTriangleShape face(triangle[0], triangle[1], triangle[2]);
        face.setMargin(0);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(convex, &face, &simplex, &epa);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = convexPose;
        input.m_transformB = concavePose;
        btPointCollector output;
        gjk.getClosestPoints(input, output, nullptr);
        if (!output.m_hasResult || output.m_distance > 0)
            return;
        if (!hit || output.m_distance < depth)
        {
            depth = output.m_distance;
            normal = output.m_normalOnBInWorld;
        }
        hit = true;
    }
};
bool ConcaveOverlap(const btConvexShape* convex, const btTransform& ta, btConcaveShape* concave, const btTransform& tb,
                    btVector3* separatingNormal)
{
    ConcaveOverlapCallback callback;
    callback.convex = convex;
    callback.convexPose = ta;
    callback.concavePose = tb;
    btVector3 lo, hi;
    convex->getAabb(tb.inverse() * ta, lo, hi);
    concave->processAllTriangles(&callback, lo, hi);
    if (callback.hit && separatingNormal != nullptr)
        *separatingNormal = callback.normal;
    return callback.hit;
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback
{
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return result.m_hitFraction;
    }
};

// The common ray: target's Bullet shape given (a scene shape's own) or made for the call. The
// origin is finite, the direction of unit length and the target valid (the callers check).
bool RaycastValidGeometry(const btVector3& origin, const btVector3& d, float distance, const Geometry& target,
                          btCollisionShape* targetShape, const btTransform& pose, QueryHit& hit)
{
    btVector3 o = origin;
    // Far origins are first moved along the ray to the target's bounds, for precision.
    double start = 0, exit = 0;
    const float reach = BoundingRadius(target) * 1.01f + 1e-3f;
    const btVector3 centre = pose.getOrigin();
    if (!ClipToBox(o, d, std::min(distance, kMaxQueryDistance), centre - btVector3(reach, reach, reach),
                   centre + btVector3(reach, reach, reach), start, exit))
        return false;
    o += d * btScalar(start);
    const double maxT = double(std::min(distance, kMaxQueryDistance)) - start;
    double t = 0;
    btVector3 n;
    bool found = false;
    int32_t face = -1;
    if (IsMesh(target))
    {
        btCollisionShape* shape = targetShape != nullptr ? targetShape : MakeCollisionShape(target, nullptr);
        const double length = std::max(exit - start, 1e-6);
        double fraction = 0;
        found = RayMesh(o, o + d * btScalar(length), target, shape, pose, fraction, n, face);
        t = fraction * length;
        if (shape != targetShape)
            delete shape;
        found = found && t <= maxT;
    }
    else
    {
        const btVector3 lo = pose.invXform(o);
        const btVector3 ld = pose.getBasis().transpose() * d;
        switch (target.type)
        {
            case kGeometrySphere: found = RaySphere(lo, ld, btVector3(0, 0, 0), target.radius, maxT, t, n); break;
            case kGeometryBox: found = RayBox(lo, ld, ToBt(target.halfExtents), maxT, t, n); break;
            case kGeometryCapsule: found = RayCapsuleX(lo, ld, target.radius, target.halfHeight, maxT, t, n); break;
            default: break;
        }
        if (found)
            n = pose.getBasis() * n;
    }
    if (!found)
        return false;
    // A ray that started inside the target's bounds but outside the shape starts at distance 0
    // only when it really starts inside.
    const double total = t + start;
    hit.distance = float(total);
    hit.position = FromBt(origin + d * btScalar(total));
    hit.normal = n.length2() > 0 ? FromBt(n.normalized()) : FromBt(-d);
    hit.u = hit.v = 0;
    hit.faceIndex = face;
    return true;
}

bool RaycastGeometry(const Vec3& origin, const Vec3& unitDir, float distance, const Geometry& target,
                     btCollisionShape* targetShape, const btTransform& pose, QueryHit& hit)
{
    if (!IsFinite(origin) || !ValidQueryDirection(unitDir, distance) || !target.isValid())
        return false;
    return RaycastValidGeometry(ToBt(origin), UnitDirection(unitDir), distance, target, targetShape, pose, hit);
}

bool OverlapShapes(const btConvexShape* query, const btTransform& at, btCollisionShape* other,
                   const btTransform& otherPose, btVector3* separating)
{
    if (other->isConcave())
        return ConcaveOverlap(query, at, static_cast<btConcaveShape*>(other), otherPose, separating);
    return ConvexOverlap(query, at, static_cast<const btConvexShape*>(other), otherPose, separating);
}

bool SweepGeometry(const Vec3& unitDir, float distance, const Geometry& cast, btConvexShape* castShape,
                   const Pose& castPose, const Geometry& target, btCollisionShape* targetShape, const btTransform& at,
                   QueryHit& hit, uint32_t hitFlags)
{
    const btVector3 d = UnitDirection(unitDir);
    const btTransform from = ToBt(castPose);
    bool found = false;
    btVector3 lo, hi;
    targetShape->getAabb(at, lo, hi);
    const float pad = BoundingRadius(cast) + 1e-3f;
    double enter, exit;
    hit.faceIndex = -1;
    if (ClipToBox(from.getOrigin(), d, std::min(distance, kMaxQueryDistance), lo - btVector3(pad, pad, pad),
                  hi + btVector3(pad, pad, pad), enter, exit))
    {
        btVector3 separating(0, 0, 0);
        if (enter <= 0 && OverlapShapes(castShape, from, targetShape, at, &separating))
        {
            hit.distance = 0;
            hit.normal = FromBt((hitFlags & kHitMtd) != 0 && separating.length2() > 0 ? separating.normalized() : -d);
            hit.position = castPose.p;
            found = true;
        }
        else if (targetShape->isConcave())
        {
            btTransform a = from, b = from;
            a.setOrigin(from.getOrigin() + d * btScalar(enter));
            b.setOrigin(from.getOrigin() + d * btScalar(exit));
            btCollisionObject object;
            object.setCollisionShape(targetShape);
            object.setWorldTransform(at);
            SweepCallback callback;
            btCollisionWorld::objectQuerySingle(castShape, a, b, &object, targetShape, at, callback, 0);
            if (callback.hasHit())
            {
                hit.distance = float(enter + (exit - enter) * callback.m_closestHitFraction);
                btVector3 normal = callback.normal;
                if (normal.length2() > 0)
                    normal.normalize();
                hit.normal = FromBt(normal);
                hit.position = FromBt(callback.point);
                if (target.type == kGeometryTriangleMesh && callback.triangle >= 0 &&
                    static_cast<uint32_t>(callback.triangle) < target.triangleMesh->getNbTriangles())
                    hit.faceIndex = static_cast<int32_t>(target.triangleMesh->getTrianglesRemap()[callback.triangle]);
                found = hit.distance <= std::min(distance, kMaxQueryDistance);
            }
        }
        else
        {
            btTransform a = from, b = from;
            a.setOrigin(from.getOrigin() + d * btScalar(enter));
            b.setOrigin(from.getOrigin() + d * btScalar(exit));
            btVoronoiSimplexSolver simplex;
            btGjkConvexCast caster(castShape, static_cast<btConvexShape*>(targetShape), &simplex);
            btConvexCast::CastResult result;
            if (caster.calcTimeOfImpact(a, b, at, at, result) && result.m_fraction <= 1)
            {
                const double travelled = enter + (exit - enter) * result.m_fraction;
                hit.distance = float(travelled);
                btVector3 normal = result.m_normal;
                if (normal.length2() > 0)
                    normal.normalize();
                hit.normal = FromBt(normal);
                hit.position = FromBt(result.m_hitPoint);
                // A sweep that starts touching reports distance 0 as an overlap would.
                found = hit.distance <= std::min(distance, kMaxQueryDistance);
            }
        }
    }
    hit.u = hit.v = 0;
    return found;
}
} // namespace

bool GeometryQuery::raycast(const Vec3& origin, const Vec3& unitDir, float distance, const Geometry& target,
                            const Pose& targetPose, QueryHit& hit)
{
    if (!IsFinite(targetPose))
        return false;
    return RaycastGeometry(origin, unitDir, distance, target, nullptr, ToBt(targetPose * GeometryOffset(target)), hit);
}

bool GeometryQuery::overlap(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB)
{
    if (!a.isValid() || !b.isValid() || !IsFinite(poseA) || !IsFinite(poseB))
        return false;
    if (IsConcaveGeometry(a) && IsConcaveGeometry(b))
        return false;
    const bool swap = IsConcaveGeometry(a);
    const Geometry& query = swap ? b : a;
    const Geometry& other = swap ? a : b;
    btConvexShape* sa = MakeQueryShape(query);
    btCollisionShape* sb = MakeCollisionShape(other, nullptr);
    const bool result = OverlapShapes(sa, ToBt(swap ? poseB : poseA), sb,
                                      ToBt((swap ? poseA : poseB) * GeometryOffset(other)), nullptr);
    delete sa;
    delete sb;
    return result;
}

bool GeometryQuery::sweep(const Vec3& unitDir, float distance, const Geometry& cast, const Pose& castPose,
                          const Geometry& target, const Pose& targetPose, QueryHit& hit, uint32_t hitFlags)
{
    if (!ValidQueryDirection(unitDir, distance) || !cast.isValid() || !target.isValid() || !IsFinite(castPose) ||
        !IsFinite(targetPose) || IsConcaveGeometry(cast))
        return false;
    btConvexShape* castShape = MakeQueryShape(cast);
    btCollisionShape* targetShape = MakeCollisionShape(target, nullptr);
    const bool found = SweepGeometry(unitDir, distance, cast, castShape, castPose, target, targetShape,
                                     ToBt(targetPose * GeometryOffset(target)), hit, hitFlags);
    delete castShape;
    delete targetShape;
    return found;
}

bool Scene::raycast(const Vec3& origin, const Vec3& unitDir, float distance, QueryBuffer& hits,
                    const QueryFilterData& filterData, QueryFilterCallback* filter, uint32_t hitFlags) const
{
    hits.clear();
    if (!IsFinite(origin) || !ValidQueryDirection(unitDir, distance))
        return false;
    const btVector3 d = UnitDirection(unitDir);
    const btVector3 from = ToBt(origin);
    thread_local std::vector<const btCollisionObject*> candidates;
    candidates.clear();
    RayCandidates(*m_Impl->world, from, d, std::min(distance, kMaxQueryDistance), 0, candidates);
    bool go = true;
    ForEachCandidateShape(
        candidates, filterData, filter, hitFlags, [&](Shape& shape, QueryHitType type, const ActorImpl& actor) {
            if (!go)
                return;
            QueryHit hit;
            btCollisionShape* own =
                IsMesh(shape.getGeometry()) ? static_cast<btCollisionShape*>(shape.m_CollisionShape) : nullptr;
            if (!RaycastValidGeometry(from, d, distance, shape.getGeometry(), own, ShapeWorldTransform(actor, shape),
                                      hit))
                return;
            hit.shape = &shape;
            hit.actor = shape.getActor();
            go = AddHit(hits, hit, type, filterData, filter);
        });
    DropTouchesBeyondBlock(hits);
    return hits.hasBlock;
}

bool Scene::sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDir, float distance, QueryBuffer& hits,
                  const QueryFilterData& filterData, QueryFilterCallback* filter, uint32_t hitFlags) const
{
    hits.clear();
    if (!geometry.isValid() || !IsFinite(pose) || !ValidQueryDirection(unitDir, distance) ||
        IsConcaveGeometry(geometry))
        return false;
    const btVector3 d = UnitDirection(unitDir);
    std::vector<const btCollisionObject*> candidates;
    RayCandidates(*m_Impl->world, ToBt(pose.p), d, std::min(distance, kMaxQueryDistance),
                  BoundingRadius(geometry) + 1e-3f, candidates);
    btConvexShape* castShape = MakeQueryShape(geometry);
    bool go = true;
    ForEachCandidateShape(candidates, filterData, filter, hitFlags,
                          [&](Shape& shape, QueryHitType type, const ActorImpl& actor) {
                              if (!go)
                                  return;
                              QueryHit hit;
                              if (!SweepGeometry(FromBt(d), distance, geometry, castShape, pose, shape.getGeometry(),
                                                 static_cast<btCollisionShape*>(shape.m_CollisionShape),
                                                 ShapeWorldTransform(actor, shape), hit, hitFlags))
                                  return;
                              hit.shape = &shape;
                              hit.actor = shape.getActor();
                              go = AddHit(hits, hit, type, filterData, filter);
                          });
    delete castShape;
    DropTouchesBeyondBlock(hits);
    return hits.hasBlock;
}

bool Scene::overlap(const Geometry& geometry, const Pose& pose, QueryBuffer& hits, const QueryFilterData& filterData,
                    QueryFilterCallback* filter) const
{
    hits.clear();
    if (!geometry.isValid() || !IsFinite(pose) || IsConcaveGeometry(geometry))
        return false;
    btConvexShape* query = MakeQueryShape(geometry);
    const btTransform at = ToBt(pose);
    btVector3 lo, hi;
    query->getAabb(at, lo, hi);
    CandidateList list;
    std::vector<const btCollisionObject*>& candidates = list.Get();
    CandidateAabbCallback callback;
    callback.out = &candidates;
    m_Impl->world->getBroadphase()->aabbTest(lo, hi, callback);
    uint32_t hitFlags = 0;
    bool go = true;
    ForEachCandidateShape(candidates, filterData, filter, hitFlags,
                          [&](Shape& shape, QueryHitType type, const ActorImpl& actor) {
                              if (!go)
                                  return;
                              btCollisionShape* other = static_cast<btCollisionShape*>(shape.m_CollisionShape);
                              if (!OverlapShapes(query, at, other, ShapeWorldTransform(actor, shape), nullptr))
                                  return;
                              QueryHit hit;
                              hit.shape = &shape;
                              hit.actor = shape.getActor();
                              hit.position = pose.p;
                              go = AddHit(hits, hit, type, filterData, filter);
                          });
    delete query;
    // An overlap has no distance: every touch stays.
    return hits.hasBlock;
}

} // namespace physkit
