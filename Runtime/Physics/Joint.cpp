#include "Runtime/Physics/Joint.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint, 57, "")
IMPLEMENT_OBJECT_SERIALIZE(Joint)
IMPLEMENT_OBJECT_CLASS(FixedJoint, 138, "")
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

const char* const Joint::kConnectToItselfText = "A joint can't connect the body to itself.";

namespace
{
const float kLargestFloat = 3.4028235e38f;

Transform* TransformOfBody(Rigidbody* body)
{
    return body != nullptr ? body->GetTransformPtr() : nullptr;
}

physkit::Quat KitQuat(const Quaternionf& q)
{
    return physkit::Quat(q.x, q.y, q.z, q.w);
}

// The rotation whose X axis is the axis and whose Y axis is the normal.
Quaternionf FrameRotation(const Vector3f& axis, const Vector3f& normal)
{
    const Vector3f z = Cross(axis, normal);
    Matrix3x3f m;
    m.SetColumn(0, axis);
    m.SetColumn(1, normal);
    m.SetColumn(2, z);
    return NormalizeSafe(MatrixToQuaternion(m));
}
} // namespace

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint()
{
    if (m_KitJoint != nullptr)
        m_KitJoint->release();
    m_KitJoint = nullptr;
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
}

Rigidbody* Joint::GetConnectedBody() const
{
    Rigidbody* body = m_ConnectedBody;
    return body;
}

bool Joint::IsBroken() const
{
    return m_KitJoint != nullptr && (m_KitJoint->getConstraintFlags() & physkit::kConstraintBroken) != 0;
}

void Joint::SetConnectedBody(int32_t bodyInstanceID)
{
    if (bodyInstanceID != m_ConnectedBody.GetInstanceID())
    {
        Rigidbody* own = GetOwnBody();
        if (own != nullptr && bodyInstanceID != 0 && own->GetInstanceID() == bodyInstanceID)
            LogMessage(kConnectToItselfText, 0, __FILE__, __LINE__, kLogModeError, 0);
        else
            m_ConnectedBody.SetInstanceID(bodyInstanceID);
    }
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    UpdateKitJoint();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    UpdateKitJoint();
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (m_KitJoint == nullptr || IsBroken())
        return;
    m_KitJoint->setConstraintFlag(physkit::kConstraintDisablePreprocessing, !value);
    m_KitJoint->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (m_KitJoint != nullptr && !IsBroken())
        m_KitJoint->setConstraintFlag(physkit::kConstraintCollisionEnabled, value);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrames(kFrameRotations);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames(kFramePositions);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    UpdateFrames(kFramePositions);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    UpdateFrames(kFrameBoth);
}

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    linear = angular = Vector3f::zero();
    if (m_KitJoint == nullptr)
        return;
    physkit::Vec3 l, a;
    m_KitJoint->getForce(l, a);
    linear = Vector3f(l.x, l.y, l.z);
    angular = Vector3f(a.x, a.y, a.z);
}

void Joint::CalculateGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Transform* transform = static_cast<Transform*>(GetGameObject().GetTransformComponent());
    anchor = transform->TransformPoint(m_Anchor);
    Vector3f a = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(&a, &n);
    axis = transform->TransformDirection(a);
    normal = transform->TransformDirection(n);
}

void Joint::ComputeFrames(int which)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || m_KitJoint == nullptr || IsBroken())
        return;
    Transform* own = static_cast<Transform*>(go->GetTransformComponent());
    Vector3f anchor, axis, normal;
    CalculateGlobalAnchorAndAxes(anchor, axis, normal);
    Rigidbody* connected = GetConnectedBody();
    Transform* other = TransformOfBody(connected);
    if (m_AutoConfigureConnectedAnchor)
        m_ConnectedAnchor = other != nullptr ? other->InverseTransformPoint(anchor) : anchor;
    const Vector3f connectedAnchor = other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;

    physkit::Pose frame0 = m_KitJoint->getLocalPose(0);
    const Quaternionf ownRotation = own->GetRotation();
    if (which & kFramePositions)
    {
        const Vector3f p = RotateVectorByQuat(Inverse(ownRotation), anchor - own->GetPosition());
        frame0.p = physkit::Vec3(p.x, p.y, p.z);
    }
    if (which & kFrameRotations)
        frame0.q = KitQuat(FrameRotation(own->InverseTransformDirection(axis), own->InverseTransformDirection(normal)));
    m_KitJoint->setLocalPose(0, frame0);

    physkit::Pose frame1 = m_KitJoint->getLocalPose(1);
    if (other != nullptr)
    {
        if (which & kFramePositions)
        {
            const Vector3f p =
                RotateVectorByQuat(Inverse(other->GetRotation()), connectedAnchor - other->GetPosition());
            frame1.p = physkit::Vec3(p.x, p.y, p.z);
        }
        if (which & kFrameRotations)
            frame1.q = KitQuat(
                FrameRotation(other->InverseTransformDirection(axis), other->InverseTransformDirection(normal)));
    }
    else
    {
        if (which & kFramePositions)
            frame1.p = physkit::Vec3(connectedAnchor.x, connectedAnchor.y, connectedAnchor.z);
        if (which & kFrameRotations)
            frame1.q = KitQuat(FrameRotation(axis, normal));
    }
    m_KitJoint->setLocalPose(1, frame1);
}

void Joint::UpdateKitJoint()
{
    if (m_KitJoint == nullptr || IsBroken())
        return;
    m_KitJoint->setBreakForce(std::isinf(m_BreakForce) && m_BreakForce > 0 ? kLargestFloat : m_BreakForce,
                              std::isinf(m_BreakTorque) && m_BreakTorque > 0 ? kLargestFloat : m_BreakTorque);
    m_KitJoint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_KitJoint->setConstraintFlag(physkit::kConstraintCollisionEnabled, m_EnableCollision);
    m_KitJoint->setConstraintFlag(physkit::kConstraintVisualization, IsVisualDebuggerConnected());

    Rigidbody* own = GetOwnBody();
    if (own == nullptr)
        return;
    own->CreateActor(true);
    own->UpdatePoseFromTransform();
    physkit::RigidActor* actor0 = nullptr;
    physkit::RigidActor* actor1 = nullptr;
    m_KitJoint->getActors(actor0, actor1);
    bool changed = false;
    if (actor0 != own->GetActor())
    {
        actor0 = own->GetActor();
        changed = true;
    }
    physkit::RigidActor* wanted = nullptr;
    Rigidbody* connected = GetConnectedBody();
    GameObject* connectedObject = connected != nullptr ? connected->GetGameObjectPtr() : nullptr;
    if (connectedObject != nullptr && connectedObject->IsActiveInHierarchy())
    {
        connected->CreateActor(true);
        connected->UpdatePoseFromTransform();
        wanted = connected->GetActor();
    }
    if (wanted != actor1 || changed)
    {
        if (actor0 != nullptr && actor0 != wanted)
            m_KitJoint->setActors(actor0, wanted);
        ComputeFrames(kFrameBoth);
    }
    if (m_FramesDirty)
    {
        ComputeFrames(kFrameBoth);
        m_FramesDirty = false;
    }
}

void Joint::ReleaseKitJoint()
{
    if (m_KitJoint != nullptr)
    {
        m_KitJoint->release();
        m_KitJoint = nullptr;
        m_FramesDirty = true;
    }
    if (Rigidbody* connected = GetConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = GetOwnBody())
        own->WakeUp();
}

void Joint::ReleaseKitObjects()
{
    if (m_KitJoint != nullptr)
        m_KitJoint->release();
    m_KitJoint = nullptr;
    m_FramesDirty = true;
}

void Joint::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    ReleaseKitJoint();
}

void Joint::CleanupBeforeDestroy()
{
    ReleaseKitJoint();
    Super::CleanupBeforeDestroy();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = GetOwnBody();
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = Vector3f::zero();
    m_ConnectedAnchor = Vector3f::zero();
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

// ---- fixed joint --------------------------------------------------------------------------------

FixedJoint::FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void FixedJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = Vector3f::zero();
}

void FixedJoint::Create()
{
    if (m_KitJoint != nullptr && IsBroken())
        ReleaseKitJoint();
    if (m_KitJoint != nullptr)
    {
        UpdateKitJoint();
        return;
    }
    PhysicsGlobals& globals = GetPhysicsGlobals();
    // Without a body of its own the joint has nothing to hold: it stays inert.
    Rigidbody* own = GetOwnBody();
    if (own == nullptr || globals.physics == nullptr)
        return;
    own->CreateActor(true);
    physkit::RigidActor* actor0 = own->GetActor();
    if (actor0 == nullptr)
        return;
    physkit::RigidActor* actor1 = nullptr;
    Rigidbody* connected = GetConnectedBody();
    GameObject* connectedObject = connected != nullptr ? connected->GetGameObjectPtr() : nullptr;
    if (connectedObject != nullptr && connectedObject->IsActiveInHierarchy())
    {
        connected->CreateActor(true);
        actor1 = connected->GetActor();
    }
    m_KitJoint = physkit::FixedJointCreate(*globals.physics, actor0, physkit::Pose(), actor1, physkit::Pose());
    m_FramesDirty = true;
    UpdateKitJoint();
}

void FixedJoint::UpdateFrames(int which)
{
    ComputeFrames(which);
}
