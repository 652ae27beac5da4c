#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
physkit::Vec3 Kit(const Vector3f& v)
{
    return physkit::Vec3(v.x, v.y, v.z);
}
physkit::Quat Kit(const Quaternionf& q)
{
    return physkit::Quat(q.x, q.y, q.z, q.w);
}
Vector3f FromKit(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf FromKit(const physkit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

physkit::ForceMode KitForceMode(int32_t mode)
{
    switch (mode)
    {
        case 1: return physkit::kImpulse;
        case 2: return physkit::kVelocityChange;
        case 5: return physkit::kAcceleration;
        default: return physkit::kForce;
    }
}

std::vector<physkit::Shape*> ShapesOf(physkit::RigidActor& actor)
{
    std::vector<physkit::Shape*> shapes(actor.getNbShapes());
    if (!shapes.empty())
        actor.getShapes(shapes.data(), static_cast<uint32_t>(shapes.size()));
    return shapes;
}

void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleAnimatorMove(Component* receiver, int32_t, MessageData& data)
{
    if (AnimatorMoveRecord* record = data.GetObject<AnimatorMoveRecord>())
        static_cast<Rigidbody*>(receiver)->AnimatorMove(*record);
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Rigidbody, 54, "", false, &Rigidbody::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Rigidbody>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin, &HandleAnimatorMove, nullptr);
}

Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Rigidbody::~Rigidbody()
{
}

Transform* Rigidbody::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

bool Rigidbody::IsValidRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

void Rigidbody::CreateActor(bool inScene)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr || globals.scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    physkit::RigidDynamic* actor = globals.physics->createRigidDynamic(physkit::Pose());
    if (actor == nullptr)
        return;
    if (manager != nullptr)
    {
        actor->setSolverIterationCounts(static_cast<uint32_t>(manager->GetDefaultSolverIterations()),
                                        static_cast<uint32_t>(manager->GetDefaultSolverVelocityIterations()));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    actor->userData = this;
    if (physkit::RigidDynamic* old = m_Actor)
    {
        const physkit::Pose pose = old->getGlobalPose();
        const physkit::Pose cmass = old->getCMassLocalPose();
        const physkit::Vec3 tensor = old->getMassSpaceInertiaTensor();
        const physkit::Vec3 velocity = old->getLinearVelocity();
        const physkit::Vec3 angular = old->getAngularVelocity();
        uint32_t positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleep = old->getSleepThreshold();
        const float maxAngular = old->getMaxAngularVelocity();
        actor->setGlobalPose(pose, false);
        ReleaseActor(true);
        m_InScene = inScene;
        m_Actor = actor;
        if (!m_AutomaticInertiaTensor)
        {
            physkit::Pose rotationOnly = actor->getCMassLocalPose();
            rotationOnly.q = cmass.q;
            actor->setCMassLocalPose(rotationOnly);
            actor->setMassSpaceInertiaTensor(tensor);
        }
        if (!m_AutomaticCenterOfMass)
        {
            physkit::Pose positionOnly = actor->getCMassLocalPose();
            positionOnly.p = cmass.p;
            actor->setCMassLocalPose(positionOnly);
        }
        actor->setLinearVelocity(velocity, false);
        actor->setAngularVelocity(angular, false);
        actor->setSolverIterationCounts(std::min(255u, std::max(1u, positionIterations)),
                                        std::min(255u, std::max(1u, velocityIterations)));
        actor->setSleepThreshold(sleep);
        actor->setMaxAngularVelocity(maxAngular);
        const bool kinematic = m_IsKinematic;
        m_IsKinematic = !kinematic;
        SetIsKinematic(kinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        m_AppliedCollisionDetection = -1;
        SetCollisionDetectionMode(m_CollisionDetection);
    }
    else
    {
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(physkit::Vec3(1, 1, 1));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setGravityDisabled(!m_UseGravity);
        actor->setRigidBodyFlag(physkit::kRigidBodyKinematic, m_IsKinematic);
    }
    m_InScene = inScene;
    if (inScene)
    {
        globals.scene->addActor(*actor);
        if (GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetSupportedMessages());
    }
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool reattach)
{
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    for (physkit::Shape* shape : ShapesOf(*m_Actor))
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->Cleanup();
    if (m_InScene && m_Actor->getScene() != nullptr)
        m_Actor->getScene()->removeActor(*m_Actor, true);
    m_Actor->release();
    m_Actor = nullptr;
    m_InScene = false;
    if (reattach)
        for (Collider* collider : colliders)
            collider->RecreateIgnoringRigidbody(this);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->RemoveInterpolationNode(m_InterpolationNode);
        manager->RemoveRigidbodyOrder(*this);
    }
    m_InterpolationNode = nullptr;
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    if (m_Interpolate == 0 || m_Actor == nullptr || !m_InScene)
    {
        manager->RemoveInterpolationNode(m_InterpolationNode);
        m_InterpolationNode = nullptr;
        return;
    }
    if (m_InterpolationNode == nullptr)
        m_InterpolationNode = manager->AddInterpolationNode(*this);
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationNode();
}

void Rigidbody::SetMass(float mass)
{
    if (!(mass >= 1e-7f))
        mass = 1e-7f;
    m_Mass = std::min(mass, 1e9f);
    if (m_Actor == nullptr)
        return;
    if (m_AutomaticInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        if (use && !m_UseGravity)
            WakeUp();
        m_Actor->setGravityDisabled(!use);
    }
    m_UseGravity = use;
}

void Rigidbody::SetConstraints(int32_t bits)
{
    if (bits == m_Constraints)
        return;
    const bool clearing = (m_Constraints & ~bits) != 0;
    m_Constraints = bits;
    if (clearing)
        WakeUp();
    UpdateMassDistribution();
}

void Rigidbody::RecreateAttachedColliders()
{
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    for (physkit::Shape* shape : ShapesOf(*m_Actor))
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateAttachedColliders();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateAttachedColliders();
}

void Rigidbody::LinkConcaveMeshCollider(Collider* collider)
{
    if (std::find(m_ConcaveMeshColliders.begin(), m_ConcaveMeshColliders.end(), collider) ==
        m_ConcaveMeshColliders.end())
        m_ConcaveMeshColliders.push_back(collider);
}

void Rigidbody::UnlinkConcaveMeshCollider(Collider* collider)
{
    m_ConcaveMeshColliders.erase(std::remove(m_ConcaveMeshColliders.begin(), m_ConcaveMeshColliders.end(), collider),
                                 m_ConcaveMeshColliders.end());
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    if (((m_Actor->getRigidBodyFlags() & physkit::kRigidBodyKinematic) != 0) == kinematic)
        return;
    // Concave mesh colliders read the stored flag: before turning dynamic they drop their shapes,
    // after turning kinematic they get them back.
    const std::vector<Collider*> concave = m_ConcaveMeshColliders;
    auto recreateConcave = [&concave]() {
        for (Collider* collider : concave)
        {
            GameObject* go = collider->GetGameObjectPtr();
            if (go != nullptr && go->IsActiveInHierarchy() && collider->GetEnabled())
                collider->Create(nullptr);
        }
    };
    if (!kinematic && m_InScene)
        recreateConcave();
    m_Actor->setRigidBodyFlag(physkit::kRigidBodyKinematic, kinematic);
    if (kinematic && m_InScene)
        recreateConcave();
    UpdateInterpolationNode();
    if (m_Constraints != 0)
        ApplyConstraints();
    UpdateMassDistribution();
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physkit::kRigidBodyKinematic) != 0;
    m_Flags &= ~1u;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physkit::Pose pose = m_Actor->getCMassLocalPose();
    pose.p = Kit(position);
    m_Actor->setCMassLocalPose(pose);
    m_AutomaticCenterOfMass = false;
    UpdateMassDistribution();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticInertiaTensor = false;
    const float epsilon = 1.1920929e-7f;
    if (!(tensor.x > epsilon && tensor.y > epsilon && tensor.z > epsilon))
    {
        LogMessage("Inertia tensor must be larger then zero in all coordinates.", 0, __FILE__, __LINE__, kLogModeError,
                   GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(Kit(tensor));
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticInertiaTensor = false;
    if (m_Actor == nullptr)
        return;
    physkit::Pose pose = m_Actor->getCMassLocalPose();
    pose.q = Kit(rotation);
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::AnimatorMove(AnimatorMoveRecord& record)
{
    if (m_Actor == nullptr || record.handled)
        return;
    if (m_IsKinematic)
    {
        SetPosition(FromKit(m_Actor->getGlobalPose().p) + record.positionDelta);
        SetRotation(record.rotation);
    }
    else
    {
        const Quaternionf bodyRotation = FromKit(m_Actor->getGlobalPose().q);
        const Quaternionf toLocal = Inverse(bodyRotation);
        const Vector3f current = RotateVectorByQuat(toLocal, GetVelocity());
        const float dt = GetGameClock().GetDeltaTime();
        const Vector3f desired = RotateVectorByQuat(toLocal, record.positionDelta * (dt > 0 ? 1.0f / dt : 0.0f));
        const float weight = record.gravityWeight;
        const Vector3f local(desired.x, current.y * weight + desired.y * (1.0f - weight), desired.z);
        if (!m_Actor->isGravityDisabled())
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                m_Actor->addForce(Kit(manager->GetGravity() * -(1.0f - weight)), physkit::kForce, true);
        SetVelocity(RotateVectorByQuat(bodyRotation, local));
        MoveRotation(record.rotation);
    }
    record.handled = true;
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutomaticInertiaTensor && !m_AutomaticCenterOfMass)
        return;
    bool allTriggers = true;
    for (physkit::Shape* shape : ShapesOf(*m_Actor))
        if ((shape->getFlags() & physkit::kShapeTrigger) == 0)
            allTriggers = false;
    if (allTriggers)
    {
        if (m_AutomaticCenterOfMass)
        {
            physkit::Pose pose = m_Actor->getCMassLocalPose();
            pose.p = physkit::Vec3(0, 0, 0);
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_AutomaticInertiaTensor)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(physkit::Vec3(1, 1, 1));
        }
    }
    else
    {
        const physkit::Pose cmass = m_Actor->getCMassLocalPose();
        const physkit::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        m_Actor->setMassAndUpdateInertia(m_Mass, m_AutomaticCenterOfMass ? nullptr : &cmass.p, false);
        if (!m_AutomaticInertiaTensor)
        {
            physkit::Pose pose = m_Actor->getCMassLocalPose();
            pose.q = cmass.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(tensor);
        }
    }
    if (m_Constraints != 0)
        ApplyConstraints();
}

void Rigidbody::ApplyConstraints()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const physkit::Pose global = m_Actor->getGlobalPose();
    const physkit::Pose cmass = m_Actor->getCMassLocalPose();
    const Quaternionf globalRotation = FromKit(global.q);
    const Vector3f offset = FromKit(cmass.p);
    Vector3f center = FromKit(global.p) + RotateVectorByQuat(globalRotation, offset);
    const Vector3f frozenCenter = transform->GetPosition() + RotateVectorByQuat(transform->GetRotation(), offset);
    Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
    const bool kinematic = m_IsKinematic;
    if (m_Constraints & kFreezePositionX)
    {
        center.x = frozenCenter.x;
        velocity.x = 0;
    }
    if (m_Constraints & kFreezePositionY)
    {
        center.y = frozenCenter.y;
        velocity.y = 0;
    }
    if (m_Constraints & kFreezePositionZ)
    {
        center.z = frozenCenter.z;
        velocity.z = 0;
    }
    if (!kinematic)
        m_Actor->setLinearVelocity(Kit(velocity), false);
    if (m_Constraints & kFreezeRotation)
    {
        const Quaternionf massFrame = globalRotation * FromKit(cmass.q);
        Vector3f w = RotateVectorByQuat(Inverse(massFrame), FromKit(m_Actor->getAngularVelocity()));
        physkit::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        float* components[3] = {&tensor.x, &tensor.y, &tensor.z};
        float* speeds[3] = {&w.x, &w.y, &w.z};
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kFreezeRotationX << axis)) && *components[axis] > 0)
            {
                *components[axis] = 0;
                *speeds[axis] = 0;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(tensor);
            if (!kinematic)
                m_Actor->setAngularVelocity(Kit(RotateVectorByQuat(massFrame, w)), true);
        }
    }
    const Vector3f position = center - RotateVectorByQuat(globalRotation, offset);
    m_Actor->setGlobalPose(physkit::Pose(Kit(position), global.q), false);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero();
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezePositionX)
        v.x = 0;
    if (m_Constraints & kFreezePositionY)
        v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0;
    m_Actor->setLinearVelocity(Kit(v), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero();
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezeRotationX)
        v.x = 0;
    if (m_Constraints & kFreezeRotationY)
        v.y = 0;
    if (m_Constraints & kFreezeRotationZ)
        v.z = 0;
    m_Actor->setAngularVelocity(Kit(v), true);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f::zero();
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.p = Kit(position);
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_Flags &= ~1u;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsValidRotation(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.q = Kit(rotation);
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_Flags &= ~1u;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        physkit::Pose target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        target.p = Kit(position);
        if (m_InScene)
            m_Actor->setKinematicTarget(target);
        m_Flags &= ~1u;
        return;
    }
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.p = Kit(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsValidRotation(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        physkit::Pose target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        target.q = Kit(rotation);
        if (m_InScene)
            m_Actor->setKinematicTarget(target);
        m_Flags &= ~1u;
        return;
    }
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.q = Kit(rotation);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr && m_InScene && !m_IsKinematic && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (force.x == 0 && force.y == 0 && force.z == 0))
        return;
    const physkit::ForceMode kitMode = KitForceMode(mode);
    if (kitMode == physkit::kVelocityChange)
        m_Actor->addForce(Kit(force * m_Mass), physkit::kImpulse, true);
    else if (kitMode == physkit::kAcceleration)
        m_Actor->addForce(Kit(force * m_Mass), physkit::kForce, true);
    else
        m_Actor->addForce(Kit(force), kitMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (force.x == 0 && force.y == 0 && force.z == 0))
        return;
    physkit::ForceMode kitMode = KitForceMode(mode);
    Vector3f f = force;
    if (kitMode == physkit::kVelocityChange || kitMode == physkit::kAcceleration)
    {
        f = force * m_Mass;
        kitMode = kitMode == physkit::kVelocityChange ? physkit::kImpulse : physkit::kForce;
    }
    m_Actor->addLocalForceAtLocalPos(Kit(f), m_Actor->getCMassLocalPose().p, kitMode);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (torque.x == 0 && torque.y == 0 && torque.z == 0))
        return;
    m_Actor->addTorque(Kit(torque), KitForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (torque.x == 0 && torque.y == 0 && torque.z == 0))
        return;
    const Vector3f world = RotateVectorByQuat(FromKit(m_Actor->getGlobalPose().q), torque);
    m_Actor->addTorque(Kit(world), KitForceMode(mode), true);
}

void Rigidbody::UpdatePoseFromTransform()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const physkit::Pose pose(Kit(transform->GetPosition()), Kit(transform->GetRotation()));
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_Flags |= 1u;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::TransformChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!m_IsKinematic && !m_Actor->isSleeping() && manager != nullptr && !manager->GetTransformMessagesEnabled())
        return;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    physkit::Pose pose = m_Actor->getGlobalPose();
    const bool position = (mask & 1u) != 0, rotation = (mask & 2u) != 0, scale = (mask & 8u) != 0;
    if ((position && rotation) || scale)
        pose = physkit::Pose(Kit(transform->GetPosition()), Kit(transform->GetRotation()));
    else if (rotation)
        pose.q = Kit(transform->GetRotation());
    else if (position)
        pose.p = Kit(transform->GetPosition());
    else
        return;
    if (m_IsKinematic)
    {
        if ((mask & 32u) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_InScene)
        {
            physkit::Pose target;
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            if ((position && rotation) || scale)
                target = pose;
            else if (rotation)
                target.q = pose.q;
            else
                target.p = pose.p;
            m_Actor->setKinematicTarget(target);
        }
        m_Flags |= 1u;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    if (mask & 512u)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfRigidbody(*this);
    const uint32_t bits = Collider::ReportBitsForMask(mask);
    for (physkit::Shape* shape : ShapesOf(*m_Actor))
    {
        physkit::FilterData data = shape->getSimulationFilterData();
        data.word0 = (data.word0 & 0xFFu) | bits;
        shape->setSimulationFilterData(data);
    }
}

void Rigidbody::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    CreateActor(active);
    if (m_Actor == nullptr)
        return;
    if ((mode & 1) == 0)
    {
        const bool kinematic = m_IsKinematic;
        SetIsKinematic(kinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        m_Actor->setGravityDisabled(!m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    if (active)
        UpdatePoseFromTransform();
    if (!m_IsKinematic)
        m_Flags &= ~1u;
    if ((mode & 8) && GetTransformPtr() != nullptr)
    {
        MessageData none;
        GetTransformPtr()->SendMessageToHierarchy(kForceRecreateCollider, none);
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->RemoveRigidbodyOrder(*this);
        if (m_InScene && GetTransformPtr() != nullptr)
            manager->SetRigidbodyOrder(*this, GetTransformPtr()->CountParents());
    }
}

void Rigidbody::Deactivate(int32_t mode)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
        manager->InvalidateTriggerPairsOfRigidbody(*this);
    if (mode != 2)
        CreateActor(false);
    if (manager != nullptr)
        manager->RemoveRigidbodyOrder(*this);
    Super::Deactivate(mode);
}

void Rigidbody::CleanupBeforeDestroy()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InvalidateTriggerPairsOfRigidbody(*this);
    ReleaseActor(false);
    std::vector<Collider*> concave;
    concave.swap(m_ConcaveMeshColliders);
    for (Collider* collider : concave)
        static_cast<MeshCollider*>(collider)->ForgetConcaveBody(this);
    Super::CleanupBeforeDestroy();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Mass <= 1e-7f)
        m_Mass = 1e-7f;
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mass = 1;
    m_Drag = 0;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_CollisionDetection = 0;
    m_DetectCollisions = true;
    m_Interpolate = 0;
    if (m_Actor != nullptr)
    {
        SetMass(1);
        SetAngularDrag(0.05f);
        SetDrag(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    UpdateInterpolationNode();
}
