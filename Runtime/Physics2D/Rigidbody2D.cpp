#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Core/b2Joints.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(Rigidbody2D, 50, "", false, &Rigidbody2D::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

namespace
{
const float kDegreesToRadians = 0.017453292f;
const float kRadiansToDegrees = 57.29578f;

float Clamp(float value, float low, float high)
{
    return std::min(high, std::max(low, value));
}

void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleLayersChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->SetAsleep(false);
}

void HandleAnimatorMove(Component* receiver, int32_t, MessageData& data)
{
    if (AnimatorMoveRecord* record = data.GetObject<AnimatorMoveRecord>())
        static_cast<Rigidbody2D*>(receiver)->AnimatorMove(*record);
}

void Wake(b2RigidBody& body)
{
    // The core puts a static body to sleep instead.
    body.SetAwake(true);
}

void FlushPairsWhenNotPlaying()
{
    if (!IsWorldPlaying())
        if (b2PhysicsWorld* world = GetPhysics2DWorld())
            world->GetContactManager().FlushPairs();
}
} // namespace

void Rigidbody2D::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnAnimatorMoveBuiltin, &HandleAnimatorMove, nullptr);
}

Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_MassOwner(*this)
{
    m_DepthNode.owner = this;
    m_InterpolationNode.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
}

float Rigidbody2D::AngleAboutZ(Quaternionf q)
{
    if (q.w < 0)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return 2.0f * std::atan2(q.z, q.w);
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

bool Rigidbody2D::RefuseNonFinite(const char* member, const float* values, int count) const
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
        {
            LogMessage(
                FormatString("Rigidbody2D.%s assigned a value that is not finite (NaN or infinity); ignored.", member)
                    .c_str(),
                0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
            return true;
        }
    return false;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = Clamp(m_Mass, 1e-4f, 1e6f);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, 1e6f);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, 1e6f);
    m_GravityScale = Clamp(m_GravityScale, -1e6f, 1e6f);
    if (static_cast<uint32_t>(m_Interpolate) > 2)
        m_Interpolate = 0;
    if (static_cast<uint32_t>(m_SleepingMode) > 2)
        m_SleepingMode = 1;
    if (static_cast<uint32_t>(m_CollisionDetection) > 1)
        m_CollisionDetection = 0;
    if (static_cast<uint32_t>(m_BodyType) > 2)
        m_BodyType = kDynamic;
}

void Rigidbody2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_BodyType = kDynamic;
    m_Material = PPtr<PhysicsMaterial2D>();
}

void Rigidbody2D::ResetPoses()
{
    m_HasPreviousPose = false;
    m_PreviousPose = m_LastWrittenPose;
    m_CurrentPose = m_LastWrittenPose;
}

// ---- body lifetime ------------------------------------------------------------------------------

void Rigidbody2D::CreateBody()
{
    b2PhysicsWorld* world = GetPhysics2DWorld();
    if (world == nullptr || m_Body != nullptr)
        return;
    b2BodyDef def;
    def.type = m_BodyType == kKinematic ? b2_kinematicBody : (m_BodyType == kStatic ? b2_staticBody : b2_dynamicBody);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.bullet = m_CollisionDetection == 1;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.active = m_Simulated;
    def.userData = this;
    def.owner = &m_MassOwner;
    if (m_BodyType == kStatic)
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != 0;
        def.awake = m_SleepingMode != 2;
    }
    GameObject* go = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && transform != nullptr)
    {
        transform->GetPositionAndRotation(m_LastWrittenPose.position, m_LastWrittenPose.rotation);
        def.position = b2Vector2(m_LastWrittenPose.position.x, m_LastWrittenPose.position.y);
        def.angle = AngleAboutZ(m_LastWrittenPose.rotation);
    }
    m_Body = world->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    m_BodyGeneration = GetPhysics2DWorldGeneration();
    m_Body->RecomputeMass();
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

void Rigidbody2D::PrefetchForWriteBack() const
{
    __builtin_prefetch(&m_Simulated);
    __builtin_prefetch(&m_Body);
    __builtin_prefetch(&m_LastWrittenPose);
    __builtin_prefetch(&m_MoveRotationPending);
    // A stale body's address is still a valid hint: a prefetch never faults.
    const char* body = reinterpret_cast<const char*>(m_Body);
    __builtin_prefetch(body);
    __builtin_prefetch(body + 64);
    if (const GameObject* go = GetGameObjectPtr())
    {
        __builtin_prefetch(go);
        __builtin_prefetch(go->GetComponentContainer().data());
    }
}

bool Rigidbody2D::ForgetStaleBody()
{
    if (m_Body == nullptr || m_BodyGeneration == GetPhysics2DWorldGeneration())
        return false;
    m_Body = nullptr;
    m_JointX = m_JointY = nullptr;
    Rigidbody2DList::Unlink(m_DepthNode);
    Rigidbody2DList::Unlink(m_InterpolationNode);
    return true;
}

void Rigidbody2D::DestroyBody()
{
    if (ForgetStaleBody() || m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        for (Collider2D* collider : colliders)
        {
            GameObject* go = collider->GetGameObjectPtr();
            // Colliders that stay active move to a parent's rigidbody or to the ground body.
            if (go != nullptr && go->IsActiveInHierarchy())
                collider->Recreate(false, this);
            else
                collider->DestroyShapes(false);
        }
    }
    if (Physics2DWorldState* state = GetPhysics2DWorldState())
        state->listener.RemovePairsOfRigidbody(this);
    UpdateConstraints(true);
    if (b2PhysicsWorld* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    FlushPairsWhenNotPlaying();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();
    if ((mode & (1 | 2 | 4)) == 0 && m_Body != nullptr)
    {
        m_Body->SetActive(m_Simulated);
        SetBodyType(m_BodyType, true);
        if (m_UseAutoMass)
            m_Body->RecomputeMass();
        else
            SetMass(m_Mass);
        m_LinearDrag = Clamp(m_LinearDrag, 0.0f, 1e6f);
        m_AngularDrag = Clamp(m_AngularDrag, 0.0f, 1e6f);
        if (!m_MovePositionPending)
            m_Body->m_linearDamping = m_LinearDrag;
        if (!m_MoveRotationPending)
            m_Body->m_angularDamping = m_AngularDrag;
        SetGravityScale(m_GravityScale);
        ResetPoses();
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepMode(m_SleepingMode);
        if (m_SleepingMode == 0)
            Wake(*m_Body);
        else if ((mode & 8) != 0)
        {
            if (m_SleepingMode == 2)
                m_Body->SetAwake(false);
            else
                Wake(*m_Body);
        }
    }
    if ((mode & 4) != 0 && go != nullptr)
    {
        // Colliders added before the rigidbody move onto its body.
        dynamic_array<Component*> colliders(kMemTempAlloc);
        GameObject::GetComponentsInChildrenOfType(*go, false, TypeOf<Collider2D>(), colliders);
        for (Component* component : colliders)
        {
            Collider2D* collider = static_cast<Collider2D*>(component);
            if (collider->GetEnabled())
                collider->Recreate(false, nullptr);
        }
    }
    if (mode == 0 || (mode & (4 | 16)) != 0)
    {
        SetMaterial(m_Material);
        Collider2D::RefilterRigidbodyColliders(*this);
    }
}

void Rigidbody2D::Deactivate(int32_t mode)
{
    DestroyBody();
    Super::Deactivate(mode);
}

void Rigidbody2D::CleanupBeforeDestroy()
{
    DestroyBody();
    Super::CleanupBeforeDestroy();
}

// ---- core owner -----------------------------------------------------------------------------------

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogMessage("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__,
                   kLogModeWarning, GetInstanceID());
        return;
    }
    m_Mass = Clamp(mass, 1e-4f, 1e6f);
    if (m_Body != nullptr)
        m_Body->RecomputeMass();
}

void Rigidbody2D::MassOwner::SetMass(float mass)
{
    m_Owner.m_Mass = Clamp(mass, 1e-4f, 1e6f);
}

bool Rigidbody2D::MassOwner::GetExplicitInertia(float* inertia) const
{
    if (m_Owner.m_ExplicitInertia && inertia != nullptr)
        *inertia = m_Owner.m_Inertia;
    return m_Owner.m_ExplicitInertia;
}

bool Rigidbody2D::MassOwner::GetExplicitCenterOfMass(b2Vector2* center) const
{
    if (m_Owner.m_ExplicitCenterOfMass && center != nullptr)
        *center = b2Vector2(m_Owner.m_CenterOfMass.x, m_Owner.m_CenterOfMass.y);
    return m_Owner.m_ExplicitCenterOfMass;
}

// ---- velocities, forces and moves -------------------------------------------------------------

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return Vector2f(0, 0);
    if (m_MovePositionPending)
        return m_SavedVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    const float values[2] = {velocity.x, velocity.y};
    if (RefuseNonFinite("velocity", values, 2))
        return;
    if (m_BodyType == kStatic)
    {
        LogMessage("Cannot use 'velocity' on a static body.", 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    if (m_MovePositionPending)
    {
        m_SavedVelocity = velocity;
        return;
    }
    if (m_Body->GetType() == b2_staticBody)
        return;
    if (velocity.x != 0 || velocity.y != 0)
        Wake(*m_Body);
    m_Body->SetLinearVelocity(b2Vector2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocityRadians() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return 0;
    return m_MoveRotationPending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity();
}

float Rigidbody2D::GetAngularVelocity() const
{
    return GetAngularVelocityRadians() * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (RefuseNonFinite("angularVelocity", &degreesPerSecond, 1))
        return;
    if (m_BodyType == kStatic)
    {
        LogMessage("Cannot use 'angularVelocity' on a static body.", 0, __FILE__, __LINE__, kLogModeWarning,
                   GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    if (m_MoveRotationPending)
    {
        m_SavedAngularVelocity = degreesPerSecond * kDegreesToRadians;
        return;
    }
    if (m_Body->GetType() == b2_staticBody || m_Body->IsFixedRotation())
        return;
    const float radians = degreesPerSecond * kDegreesToRadians;
    if (radians != 0)
        Wake(*m_Body);
    m_Body->SetAngularVelocity(radians);
}

void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    const float values[2] = {force.x, force.y};
    if (RefuseNonFinite("AddForce", values, 2))
        return;
    if (m_Body == nullptr || m_BodyType != kDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    if (!m_Body->IsAwake())
        Wake(*m_Body);
    if (!m_Body->IsAwake())
        return;
    if (mode == kForce)
        m_Body->m_force += b2Vector2(force.x, force.y);
    else
        m_Body->m_linearVelocity += m_Body->m_invMass * b2Vector2(force.x, force.y);
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    const float values[2] = {target.x, target.y};
    if (RefuseNonFinite("MovePosition", values, 2))
        return;
    if (m_BodyType == kStatic)
    {
        LogMessage("Cannot use 'MovePosition' on a static body.", 0, __FILE__, __LINE__, kLogModeWarning,
                   GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    if (!m_MovePositionPending)
        m_SavedVelocity = Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    if (m_Body->GetType() != b2_staticBody)
    {
        const float dt = GetPhysics2DFixedDeltaTime();
        const b2Vector2 velocity((target.x - m_Body->GetPosition().x) / dt, (target.y - m_Body->GetPosition().y) / dt);
        if (velocity.x != 0 || velocity.y != 0)
            Wake(*m_Body);
        m_Body->SetLinearVelocity(velocity);
    }
    m_Body->m_linearDamping = 0;
    m_MovePositionPending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (RefuseNonFinite("MoveRotation", &degrees, 1))
        return;
    if (m_BodyType == kStatic)
    {
        LogMessage("Cannot use 'MoveRotation' on a static body.", 0, __FILE__, __LINE__, kLogModeWarning,
                   GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    const float target = degrees * kDegreesToRadians;
    const float delta = std::atan2(std::sin(target - m_Body->GetAngle()), std::cos(target - m_Body->GetAngle()));
    if (!m_MoveRotationPending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float w = delta / GetPhysics2DFixedDeltaTime();
        if (w != 0)
            Wake(*m_Body);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->m_angularDamping = 0;
    m_MoveRotationPending = true;
}

void Rigidbody2D::FinishMovePosition()
{
    if (!m_MovePositionPending)
        return;
    m_MovePositionPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        if (m_SavedVelocity.x != 0 || m_SavedVelocity.y != 0)
            Wake(*m_Body);
        m_Body->SetLinearVelocity(b2Vector2(m_SavedVelocity.x, m_SavedVelocity.y));
    }
    m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::FinishMoveRotation()
{
    if (!m_MoveRotationPending)
        return;
    m_MoveRotationPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity != 0)
            Wake(*m_Body);
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    m_Body->m_angularDamping = m_AngularDrag;
}

void Rigidbody2D::TransformChanged(uint32_t flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool handling = manager == nullptr || manager->GetTransformHandling();
    if (!handling)
    {
        // The manager is writing poses: kinematic bodies and sleeping dynamic bodies follow their
        // moved parents, the rest keep what the step computed.
        if (m_BodyType == kStatic || m_Writing || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake()))
            return;
    }
    if ((flags & kParentChanged) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    const bool move = (flags & kMoveRequested) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if ((flags & (kPositionChanged | kRotationChanged)) == 0)
        return;
    const float values[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
    if (RefuseNonFinite("position", values, 7))
        return;
    bool positionChanged = (flags & kPositionChanged) != 0;
    if (positionChanged && m_Interpolate == 1 && m_HasPreviousPose)
        positionChanged = std::fabs(position.x - m_LastWrittenPose.position.x) > 1e-4f ||
                          std::fabs(position.y - m_LastWrittenPose.position.y) > 1e-4f;
    m_LastWrittenPose.position = position;
    m_LastWrittenPose.rotation = rotation;
    const b2Vector2 target =
        (flags & kPositionChanged) != 0 ? b2Vector2(position.x, position.y) : m_Body->GetPosition();
    const float angle = (flags & kRotationChanged) != 0 ? AngleAboutZ(rotation) : m_Body->GetAngle();
    if ((flags & kRotationChanged) != 0 || positionChanged)
    {
        if (move)
        {
            MovePosition(Vector2f(target.x, target.y));
            MoveRotation(angle * kRadiansToDegrees);
            return;
        }
        m_Body->SetTransform(target, angle);
        Collider2D::RefilterRigidbodyColliders(*this);
        UpdateConstraints(false);
    }
    if (handling)
    {
        if (positionChanged)
            ResetPoses();
        if ((flags & kPositionChanged) == 0)
            FinishMovePosition();
        if ((flags & kRotationChanged) != 0)
            FinishMoveRotation();
    }
}

void Rigidbody2D::AnimatorMove(AnimatorMoveRecord& record)
{
    if (m_Body == nullptr || m_BodyType == kStatic || record.handled)
        return;
    if (m_BodyType == kKinematic)
    {
        const b2Vector2 p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vector2(p.x + record.positionDelta.x, p.y + record.positionDelta.y),
                             AngleAboutZ(record.rotation));
    }
    else
    {
        if (m_GravityScale > 0)
        {
            Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
            const float k = -(1.0f - record.gravityWeight) * m_GravityScale * m_Mass;
            AddForce(Vector2f(k * gravity.x, k * gravity.y), kForce);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            Transform* transform = GetTransformPtr();
            const Quaternionf r = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
            const Quaternionf inverse(-r.x, -r.y, -r.z, r.w);
            const float dt = GetPhysics2DDeltaTime();
            const float inverseDt = dt > 0 ? 1.0f / dt : 0.0f;
            const Vector2f v2 = GetVelocity();
            const Vector3f localDelta = RotateVectorByQuat(inverse, record.positionDelta);
            const Vector3f localVelocity = RotateVectorByQuat(inverse, Vector3f(v2.x, v2.y, 0));
            const Vector3f local(localDelta.x * inverseDt,
                                 record.gravityWeight * localVelocity.y +
                                     (1.0f - record.gravityWeight) * localDelta.y * inverseDt,
                                 localDelta.z * inverseDt);
            const Vector3f world = RotateVectorByQuat(r, local);
            if (world.x != 0 || world.y != 0)
                Wake(*m_Body);
            m_Body->SetLinearVelocity(b2Vector2(world.x, world.y));
            MoveRotation(AngleAboutZ(record.rotation) * kRadiansToDegrees);
        }
    }
    Wake(*m_Body);
    record.handled = true;
}

void Rigidbody2D::UpdateConstraints(bool destroying)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    b2PhysicsWorld* world = GetPhysics2DWorld();
    for (b2Joint** joint : {&m_JointX, &m_JointY})
    {
        if (*joint != nullptr && world != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
    FlushPairsWhenNotPlaying();
    if (destroying || m_BodyType == kStatic || world == nullptr)
        return;
    b2RigidBody* ground = GetPhysics2DGroundBody();
    if (ground == nullptr)
        return;
    // A frozen axis is a wheel joint to the ground that lets the body slide along the other axis.
    const struct
    {
        int32_t bit;
        b2Vector2 axis;
        b2Joint** joint;
    } axes[2] = {{kFreezePositionX, b2Vector2(0, 1), &m_JointX}, {kFreezePositionY, b2Vector2(1, 0), &m_JointY}};
    for (const auto& axis : axes)
    {
        if ((m_Constraints & axis.bit) == 0)
            continue;
        b2WheelJointDef def;
        def.InitFromBodies(ground, m_Body, m_Body->GetWorldCenter(), axis.axis);
        def.enableMotor = false;
        def.frequencyHz = 0;
        def.dampingRatio = 0.7f;
        def.collideConnected = true;
        *axis.joint = world->CreateJoint(&def);
    }
}

void Rigidbody2D::ResetNonFinite()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vector2(0, 0), 0);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vector2(0, 0));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0);
    }
}

// ---- settings -------------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!changed && !force) || m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(true, nullptr);
    m_Body->SetType(type == kKinematic ? b2_kinematicBody : (type == kStatic ? b2_staticBody : b2_dynamicBody));
    ResetPoses();
    FinishMovePosition();
    FinishMoveRotation();
    UpdateConstraints(false);
    Collider2D::RefilterRigidbodyColliders(*this);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Clamp(scale, -1e6f, 1e6f);
    if (m_Body != nullptr && std::fabs(m_Body->m_gravityScale - m_GravityScale) > 1e-6f)
    {
        m_Body->m_gravityScale = m_GravityScale;
        if (m_GravityScale != 0)
            Wake(*m_Body);
    }
}

void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode != 0)
        m_Body->SetSleepingAllowed(true);
    else
    {
        m_Body->SetSleepingAllowed(false);
        Wake(*m_Body);
    }
}

void Rigidbody2D::SetAsleep(bool asleep)
{
    if (m_Body == nullptr)
        return;
    if (asleep)
        m_Body->SetAwake(false);
    else
        Wake(*m_Body);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->ApplyMaterial();
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body != nullptr)
        m_Body->SetActive(simulated);
}

void Rigidbody2D::SetConstraints(int32_t bits)
{
    m_Constraints = bits;
    UpdateConstraints(false);
}

void Rigidbody2D::SetInterpolation(int32_t mode)
{
    m_Interpolate = mode;
    if (m_Body != nullptr)
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddRigidbody(*this);
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = Clamp(drag, 0.0f, 1e6f);
    if (m_Body != nullptr && !m_MovePositionPending)
        m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = Clamp(drag, 0.0f, 1e6f);
    if (m_Body != nullptr && !m_MoveRotationPending)
        m_Body->m_angularDamping = m_AngularDrag;
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr)
        return 0;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    for (b2ShapeBinding* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        if (Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData()))
            found.push_back(collider);
    std::sort(found.begin(), found.end());
    Collider2D** end = std::unique(found.begin(), found.end());
    for (Collider2D** it = found.begin(); it != end; ++it)
        out.push_back(*it);
    return static_cast<int>(end - found.begin());
}

Rigidbody2D* Rigidbody2D::FindForGameObject(GameObject* go, const Rigidbody2D* skip)
{
    if (go == nullptr)
        return nullptr;
    Transform* transform = static_cast<Transform*>(go->GetTransformComponent());
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        Rigidbody2D* body = owner->QueryComponent<Rigidbody2D>();
        if (body != nullptr && body != skip && owner->IsActiveInHierarchy())
            return body;
        if (transform == nullptr)
            break;
    }
    return nullptr;
}
