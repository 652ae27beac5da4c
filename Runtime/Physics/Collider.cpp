#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

physkit::Pose PoseFromMatrix(const Matrix4x4f& m)
{
    const Quaternionf q = MatrixToQuaternion4x4(m);
    return physkit::Pose(physkit::Vec3(m.m_Data[12], m.m_Data[13], m.m_Data[14]), physkit::Quat(q.x, q.y, q.z, q.w));
}

uint32_t LayerOf(const Collider& collider)
{
    GameObject* go = collider.GetGameObjectPtr();
    return go != nullptr ? (go->GetLayer() & 0xFFu) : 0u;
}

void HandleLayersChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->UpdateLayer();
}

void HandleForceRecreate(Component* receiver, int32_t, MessageData&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    GameObject* go = collider->GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && collider->GetEnabled())
        collider->Create(nullptr);
}

void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Collider, 56, "", true, &Collider::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Collider)

void Collider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &HandleForceRecreate, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
}

Collider::Collider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
}

void Collider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_IsTrigger = false;
    m_Enabled = true;
    m_Material = PPtr<PhysicMaterial>();
}

Transform* Collider::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

std::string Collider::GetHierarchyPathText() const
{
    std::string text = "Scene hierarchy path \"";
    if (Transform* transform = GetTransformPtr())
        text += CalculateTransformPath(*transform, nullptr).c_str();
    text += "\"";
    return text;
}

uint32_t Collider::ReportBitsForMask(uint32_t mask)
{
    if (mask & 1u)
        return kStayReportBits;
    if (mask & 2u)
        return kEnterExitReportBits;
    return 0;
}

Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor()->userData) : nullptr;
}

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const
{
    for (Transform* t = GetTransformPtr(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        Rigidbody* body = go->QueryComponent<Rigidbody>();
        if (body != nullptr && body != ignore && go->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

physkit::Material* Collider::GetKitMaterial() const
{
    PhysicMaterial* material = m_Material;
    return material != nullptr ? material->GetKitMaterial() : nullptr;
}

void Collider::CreateWithGeometry(const physkit::Geometry& geometry, Rigidbody* ignore)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr || globals.scene == nullptr)
        return;
    Rigidbody* body = FindAttachedRigidbody(ignore);
    if (body != nullptr)
    {
        ReleaseKeptShape();
        body->CreateActor(true);
        physkit::RigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogMessage(kCouldNotCreateActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return;
        }
        const int32_t mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(physkit::kRigidBodyEnableCcd, mode == 1 || mode == 2);
        AttachShapeToActor(geometry, *actor, mode, !body->GetDetectCollisions());
        Matrix4x4f matrix;
        if (m_Shape != nullptr && body->GetTransformPtr() != nullptr &&
            CalculateTransform(*body->GetTransformPtr(), matrix))
            m_Shape->setLocalPose(PoseFromMatrix(matrix));
        body->UpdateMassDistribution();
        return;
    }
    if (physkit::Shape* kept = m_KeptShape)
    {
        m_KeptShape = nullptr;
        physkit::Material* material = GetKitMaterial();
        if (material == nullptr)
            material = PhysicsManager::GetKitFirstMaterial();
        if (m_KeptGeneration == globals.physicsGeneration)
        {
            if (material != nullptr && ReviveKeptShape(*kept, geometry, material))
            {
                m_Shape = kept;
                UpdateStaticPose();
                globals.scene->addActor(*kept->getActor());
                if (GameObject* go = GetGameObjectPtr())
                    SupportedMessagesDidChange(go->GetSupportedMessages());
                return;
            }
            kept->getActor()->release();
        }
    }
    physkit::RigidStatic* actor = globals.physics->createRigidStatic(physkit::Pose());
    if (actor == nullptr)
    {
        LogMessage(kCouldNotCreateActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    actor->userData = nullptr;
    AttachShapeToActor(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    UpdateStaticPose();
    globals.scene->addActor(*actor);
    if (GameObject* go = GetGameObjectPtr())
        SupportedMessagesDidChange(go->GetSupportedMessages());
}

namespace
{
bool SamePrimitive(const physkit::Geometry& a, const physkit::Geometry& b)
{
    return a.type == b.type && a.radius == b.radius && a.halfHeight == b.halfHeight &&
           a.halfExtents.x == b.halfExtents.x && a.halfExtents.y == b.halfExtents.y &&
           a.halfExtents.z == b.halfExtents.z;
}

bool IsPrimitive(physkit::GeometryType type)
{
    return type == physkit::kGeometrySphere || type == physkit::kGeometryCapsule || type == physkit::kGeometryBox;
}

bool IsIdentity(const physkit::Pose& pose)
{
    return pose.p.x == 0 && pose.p.y == 0 && pose.p.z == 0 && pose.q.x == 0 && pose.q.y == 0 && pose.q.z == 0 &&
           pose.q.w == 1;
}

constexpr uint32_t kMadeShapeFlags =
    physkit::kShapeSimulation | physkit::kShapeSceneQuery | physkit::kShapeVisualization;

// A collider's shape flags from the ones its shape was made with: a trigger queries and reports
// but does not simulate.
uint32_t ColliderShapeFlags(uint32_t flags, bool trigger)
{
    return trigger
               ? (flags & ~7u) | physkit::kShapeSceneQuery | physkit::kShapeTrigger
               : (flags | physkit::kShapeSimulation | physkit::kShapeSceneQuery) & ~uint32_t(physkit::kShapeTrigger);
}
} // namespace

bool Collider::CanKeepStaticActor(physkit::Shape& shape) const
{
    // Only a primitive alone on an actor of its own: its shape, once back in the scene, is what a
    // new actor would hold. Mesh shapes hold mesh references their collider lets go of.
    physkit::RigidActor* actor = shape.getActor();
    return actor->userData == nullptr && actor->getNbShapes() == 1 && IsPrimitive(shape.getGeometryType());
}

// Makes the kept shape what AttachShapeToActor makes of a new one; false when it cannot be
// (the caller then makes a new actor).
bool Collider::ReviveKeptShape(physkit::Shape& shape, const physkit::Geometry& geometry, physkit::Material* material)
{
    // The offsets are set only on attaching, from the collider's contact offset, which stays as it
    // was made: a kept shape has the ones a new shape would get.
    if (!SamePrimitive(shape.getGeometry(), geometry) || !IsIdentity(shape.getLocalPose()) ||
        (m_ContactOffset > 0 && (shape.getContactOffset() != m_ContactOffset || shape.getRestOffset() != 0)))
        return false;
    if (shape.getMaterial() != material)
        shape.setMaterials(&material, 1);
    shape.setFlags(ColliderShapeFlags(kMadeShapeFlags, m_IsTrigger));
    uint32_t mask = 0;
    if (GameObject* go = GetGameObjectPtr())
        mask |= go->GetSupportedMessages();
    SetShapeFilterData(shape, mask, 1u);
    shape.userData = this;
    return true;
}

// Word 0: the layer and the messages reported; words 1 and 3: this collider's address, which the
// pair filter and the queries read back; word 2 (simulation only): how the shape takes part.
void Collider::SetShapeFilterData(physkit::Shape& shape, uint32_t messageMask, uint32_t word2) const
{
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    const uint32_t word0 = LayerOf(*this) | ReportBitsForMask(messageMask);
    shape.setSimulationFilterData(
        physkit::FilterData(word0, static_cast<uint32_t>(address), word2, static_cast<uint32_t>(address >> 32)));
    shape.setQueryFilterData(
        physkit::FilterData(word0, static_cast<uint32_t>(address), 0, static_cast<uint32_t>(address >> 32)));
}

void Collider::ReleaseKeptShape()
{
    physkit::Shape* kept = m_KeptShape;
    if (kept == nullptr)
        return;
    m_KeptShape = nullptr;
    // An actor of a physics object released since went with it.
    if (m_KeptGeneration == GetPhysicsGlobals().physicsGeneration)
        kept->getActor()->release();
}

void Collider::AttachShapeToActor(const physkit::Geometry& geometry, physkit::RigidActor& actor, int32_t mode,
                                  bool collisionsDisabled)
{
    physkit::Material* material = GetKitMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetKitFirstMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, &material, 1, kMadeShapeFlags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    const uint32_t flags = ColliderShapeFlags(m_Shape->getFlags(), m_IsTrigger);

    uint32_t mask = 0;
    if (GameObject* go = GetGameObjectPtr())
        mask |= go->GetSupportedMessages();
    if (actor.userData != nullptr)
        if (GameObject* bodyObject = static_cast<Rigidbody*>(actor.userData)->GetGameObjectPtr())
            mask |= bodyObject->GetSupportedMessages();
    uint32_t word2 = mode == 1 ? 4u : (mode == 2 ? 12u : 0u);
    word2 |= actor.getType() == physkit::kActorRigidDynamic ? 2u : 1u;
    if (collisionsDisabled)
        word2 |= 16u;
    SetShapeFilterData(*m_Shape, mask, word2);
    m_Shape->setFlags(flags);
    if (m_ContactOffset > 0)
    {
        m_Shape->setContactOffset(m_ContactOffset);
        m_Shape->setRestOffset(0);
    }
    SetCollisionDetectionDisabled(collisionsDisabled);
}

bool Collider::CalculateTransform(const Transform& bodyTransform, Matrix4x4f& out) const
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    const Matrix4x4f world = GetUnscaledWorldMatrix(*transform);
    const Matrix4x4f toBody = bodyTransform.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(toBody, world, out);
    bool finite = std::isfinite(out.m_Data[15]);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            finite = finite && std::isfinite(out.m_Data[row + 4 * column]);
    if (!finite)
    {
        const std::string text =
            "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. " +
            GetHierarchyPathText();
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    return true;
}

void Collider::SetLocalPoseAndWake(const Matrix4x4f& matrix)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setLocalPose(PoseFromMatrix(matrix));
    physkit::RigidActor* actor = m_Shape->getActor();
    if (actor->getType() == physkit::kActorRigidDynamic && actor->getScene() != nullptr)
    {
        physkit::RigidDynamic* dynamic = static_cast<physkit::RigidDynamic*>(actor);
        if ((dynamic->getRigidBodyFlags() & physkit::kRigidBodyKinematic) == 0)
            dynamic->wakeUp();
    }
}

void Collider::UpdateAttachedRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

Matrix4x4f Collider::GetUnscaledWorldMatrix(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return m;
}

void Collider::UpdateStaticPose()
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    const Vector3f p = transform->GetPosition();
    const Quaternionf q = transform->GetRotation();
    m_Shape->getActor()->setGlobalPose(physkit::Pose(physkit::Vec3(p.x, p.y, p.z), physkit::Quat(q.x, q.y, q.z, q.w)));
}

void Collider::Cleanup()
{
    ReleaseKeptShape();
    if (m_Shape == nullptr)
        return;
    physkit::Shape* shape = m_Shape;
    m_Shape = nullptr;
    physkit::RigidActor* actor = shape->getActor();
    if (actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else if (m_KeepOnCleanup && CanKeepStaticActor(*shape))
    {
        // What releasing the actor does to the scene, without releasing it.
        if (physkit::Scene* scene = actor->getScene())
            scene->removeActor(*actor, false);
        m_KeptShape = shape;
        m_KeptGeneration = GetPhysicsGlobals().physicsGeneration;
    }
    else
        actor->release();
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfEnabled()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Shape == nullptr && go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

void Collider::RecreateIgnoringRigidbody(Rigidbody* body)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        Create(body);
}

void Collider::TransformChanged(uint32_t flags)
{
    TransformChangedBase(flags);
    TransformChangedGeometry(flags);
}

void Collider::TransformChangedBase(uint32_t flags)
{
    if ((flags & kParentChanged) && m_Shape != nullptr && GetRigidbody() != FindAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::TransformChangedGeometry(uint32_t flags)
{
    if (m_Shape == nullptr)
        return;
    if (flags & kScaleChanged)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticPose();
        return;
    }
    Matrix4x4f matrix;
    if (body->GetTransformPtr() != nullptr && CalculateTransform(*body->GetTransformPtr(), matrix))
        SetLocalPoseAndWake(matrix);
    if ((flags & (kScaleChanged | kOwnGeometryChanged)) || body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateAttachedRigidbodyMass();
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr)
        return;
    physkit::FilterData simulation = m_Shape->getSimulationFilterData();
    physkit::FilterData query = m_Shape->getQueryFilterData();
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | LayerOf(*this);
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = static_cast<uint32_t>(address);
    simulation.word3 = query.word3 = static_cast<uint32_t>(address >> 32);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetCollisionDetectionDisabled(bool disabled)
{
    if (m_Shape == nullptr)
        return;
    physkit::FilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disabled ? (data.word2 | 16u) : (data.word2 & ~16u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    uint32_t flags = m_Shape->getFlags();
    if (trigger)
        flags = (flags & ~7u) | physkit::kShapeSceneQuery | physkit::kShapeTrigger;
    else
        flags = (flags | physkit::kShapeSimulation | physkit::kShapeSceneQuery) & ~uint32_t(physkit::kShapeTrigger);
    m_Shape->setFlags(flags);
    UpdateAttachedRigidbodyMass();
}

void Collider::SetMaterial(int32_t instanceID)
{
    if (!SupportsMaterial())
    {
        const std::string text = std::string("Setting the Material property is not supported for Colliders of type ") +
                                 GetType()->className + ".";
        LogErrorMessage(text);
    }
    m_Material.SetInstanceID(instanceID);
    if (m_Shape == nullptr)
        return;
    physkit::Material* material = GetKitMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetKitFirstMaterial();
    if (material != nullptr)
        m_Shape->setMaterials(&material, 1);
}

void Collider::SetIgnoreCollision(Collider* other, bool ignore)
{
    if (other == nullptr || other == this)
        return;
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
    {
        m_IgnoredColliders.insert(it, other);
        ++g_PhysicsIgnoredColliderEntries;
    }
    else if (!ignore && present)
    {
        m_IgnoredColliders.erase(it);
        --g_PhysicsIgnoredColliderEntries;
    }
}

bool Collider::IsIgnoringCollisionWith(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr)
    {
        center = transform != nullptr ? transform->GetPosition() : Vector3f::zero();
        extents = Vector3f::zero();
        return;
    }
    const physkit::Pose pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    physkit::Vec3 lo, hi;
    physkit::Shape::getWorldBounds(m_Shape->getGeometry(), pose, lo, hi, 1.0f);
    center = Vector3f((hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2);
    extents = Vector3f((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Shape == nullptr || GetRigidbody() != nullptr)
        return;
    if (mask & 0x200u)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfCollider(*this);
    physkit::FilterData data = m_Shape->getSimulationFilterData();
    data.word0 = (data.word0 & 0xFFu) | ReportBitsForMask(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !GetEnabled())
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material.GetInstanceID());
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfEnabled();
    UpdateAttachedRigidbodyMass();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->InvalidateTriggerPairsOfCollider(*this);
    Cleanup();
    CreateIfEnabled();
}

void Collider::Deactivate(int32_t mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InvalidateTriggerPairsOfCollider(*this);
    m_KeepOnCleanup = true;
    Cleanup();
    m_KeepOnCleanup = false;
    Super::Deactivate(mode);
}

void Collider::CleanupBeforeDestroy()
{
    std::vector<Collider*> ignored;
    ignored.swap(m_IgnoredColliders);
    g_PhysicsIgnoredColliderEntries -= uint32_t(ignored.size());
    for (Collider* other : ignored)
        other->SetIgnoreCollision(this, false);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InvalidateTriggerPairsOfCollider(*this);
    Cleanup();
    Super::CleanupBeforeDestroy();
}

bool CalculateRendererWorldBounds(GameObject& gameObject, Vector3f& center, Vector3f& extents)
{
    center = Vector3f::zero();
    extents = Vector3f::zero();
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (renderer == nullptr || transform == nullptr)
        return false;
    AABB local;
    renderer->GetLocalAABB(local);
    const Vector3f& e = local.GetExtent();
    if (e.x == 0 && e.y == 0 && e.z == 0)
        return false;
    Matrix4x4f toObject;
    MultiplyMatrices4x4(transform->GetWorldToLocalMatrix(), renderer->GetRendererData().m_WorldMatrix, toObject);
    AABB fitted;
    TransformAABB(local, toObject, fitted);
    center = fitted.GetCenter();
    extents = fitted.GetExtent();
    return true;
}

bool IsRendererStaticallyCombined(GameObject& gameObject)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    return renderer != nullptr && renderer->GetRendererData().m_StaticBatchSubMeshCount != 0;
}

void Collider::LinkMessage(DeferredColliderMessage& node)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->LinkDeferredMessage(node);
}

void Collider::UnlinkMessage(DeferredColliderMessage& node)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UnlinkDeferredMessage(node);
}

bool Collider::IntersectsBounds(const QueryBoxes& queries, const Box* boxes, int32_t count)
{
    if (boxes == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const Box& box = boxes[i];
        for (int lane = 0; lane < 4; ++lane)
        {
            // A NaN anywhere fails its comparison: such a box overlaps nothing.
            if (std::fabs(queries.centerX[lane] - box.center[0]) <= queries.extentX[lane] + box.extent[0] &&
                std::fabs(queries.centerY[lane] - box.center[1]) <= queries.extentY[lane] + box.extent[1] &&
                std::fabs(queries.centerZ[lane] - box.center[2]) <= queries.extentZ[lane] + box.extent[2])
                return true;
        }
    }
    return false;
}
