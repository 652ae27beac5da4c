#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(CharacterController, 143, "", false, &CharacterController::InitializeClass, nullptr,
                            nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

const char* const CharacterController::kTriggerText = "A Character Controller cannot be a trigger.";

namespace
{
const float kMinimumSize = 0.00001f;
ControllerHitScriptFunction* s_HitScriptFunction = nullptr;

Collider* ColliderOf(const physkit::FilterData& data)
{
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(data.word1) | (static_cast<uintptr_t>(data.word3) << 32));
}

// Hits of the move in progress, taken by Move before any script runs.
class ControllerHitReport : public physkit::UserControllerHitReport
{
public:
    std::vector<ControllerHitRecord> hits;

    void onShapeHit(const physkit::ControllerShapeHit& hit) override
    {
        Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const physkit::ControllersHit& hit) override
    {
        Record(hit, hit.other != nullptr ? static_cast<Collider*>(hit.other->getUserData()) : nullptr);
    }

private:
    void Record(const physkit::ControllerHit& hit, Collider* collider)
    {
        CharacterController* self = static_cast<CharacterController*>(hit.controller->getUserData());
        GameObject* go = self != nullptr ? self->GetGameObjectPtr() : nullptr;
        if (go == nullptr || !go->WillHandleMessage(kOnControllerColliderHit))
            return;
        ControllerHitRecord record;
        record.collider = collider;
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
        record.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
        record.moveLength = hit.length;
        hits.push_back(record);
    }
};
ControllerHitReport s_HitReport;

// Controllers whose layers do not collide, or whose pair is ignored, pass through each other.
class ControllerFilter : public physkit::ControllerFilterCallback
{
public:
    bool filter(const physkit::Controller& a, const physkit::Controller& b) override
    {
        CharacterController* ca = static_cast<CharacterController*>(a.getUserData());
        CharacterController* cb = static_cast<CharacterController*>(b.getUserData());
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (ca == nullptr || cb == nullptr || manager == nullptr || ca->GetShape() == nullptr ||
            cb->GetShape() == nullptr)
            return true;
        const uint32_t layerA = ca->GetGameObject().GetLayer() & 31u, layerB = cb->GetGameObject().GetLayer() & 31u;
        if (!manager->LayersCollide(layerA, layerB))
            return false;
        const physkit::FilterData da = ca->GetShape()->getQueryFilterData();
        const physkit::FilterData db = cb->GetShape()->getQueryFilterData();
        return !(manager->GetIgnoreLayerCollision(int(da.word0 & 0xFF) & 31, int(db.word0 & 0xFF) & 31) ||
                 manager->IsPairIgnored(da, db));
    }
};
ControllerFilter s_ControllerFilter;

Vector3f ToVector(const physkit::ExtendedVec3& v)
{
    return Vector3f(float(v.x), float(v.y), float(v.z));
}
} // namespace

void SetControllerHitScriptFunction(ControllerHitScriptFunction* function)
{
    s_HitScriptFunction = function;
}

physkit::QueryHitType ControllerContactFilter::preFilter(const physkit::FilterData& queryData,
                                                         const physkit::Shape* shape, const physkit::RigidActor*,
                                                         uint32_t&)
{
    if (shape == ownShape)
        return physkit::kQueryHitNone;
    if (shape == nullptr)
        return physkit::kQueryHitBlock;
    const physkit::FilterData data = shape->getQueryFilterData();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        if (manager->GetIgnoreLayerCollision(int(queryData.word0 & 0xFF) & 31, int(data.word0 & 0xFF) & 31) ||
            manager->IsPairIgnored(queryData, data))
            return physkit::kQueryHitNone;
    Collider* candidate = ColliderOf(data);
    if (candidate != nullptr && owner != nullptr)
    {
        Transform* mine = owner->GetTransformPtr();
        for (Transform* t = candidate->GetTransformPtr(); t != nullptr && mine != nullptr; t = t->GetParent())
            if (t == mine)
                return physkit::kQueryHitNone;
    }
    return physkit::kQueryHitBlock;
}

namespace
{
void HandleAnimatorMove(Component* receiver, int32_t, MessageData& data)
{
    if (AnimatorMoveRecord* record = data.GetObject<AnimatorMoveRecord>())
        static_cast<CharacterController*>(receiver)->AnimatorMove(*record);
}
} // namespace

void CharacterController::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<CharacterController>(), kOnAnimatorMoveBuiltin,
                                                &HandleAnimatorMove, nullptr);
}

CharacterController::CharacterController(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_ContactFilter.owner = this;
}

CharacterController::~CharacterController()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
}

void CharacterController::CleanupBeforeDestroy()
{
    Cleanup();
    Super::CleanupBeforeDestroy();
}

void CharacterController::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero();
}

void CharacterController::ResetWithScripts()
{
    GameObject* go = GetGameObjectPtr();
    Vector3f center, extents;
    if (go != nullptr && CalculateRendererWorldBounds(*go, center, extents))
    {
        SetRadius(std::max(center.x + extents.x, center.z + extents.z));
        SetHeight(2 * (center.y + extents.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2);
}

void CharacterController::AnimatorMove(AnimatorMoveRecord& record)
{
    if (!GetEnabled())
        return;
    const float dt = GetGameClock().GetDeltaTime();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float weight = std::min(std::max(record.gravityWeight, 0.0f), 1.0f);
    Vector3f delta = record.positionDelta;
    delta.y = dt * m_VerticalSpeed * weight + delta.y * (1 - weight);
    // A hit handler may destroy the controller during the move: nothing of it is touched then.
    const int32_t id = GetInstanceID();
    Move(delta);
    if (Object::IDToPointer(id) != this)
        return;
    if (Transform* transform = GetTransformPtr())
        transform->SetRotation(record.rotation);
    record.handled = true;
}

void CharacterController::GetScaledRadiusAndHeight(float& radius, float& cylinderLength) const
{
    Transform* transform = GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one();
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    cylinderLength = std::max(std::max(std::fabs(m_Height * s.y), kMinimumSize) - 2 * r, kMinimumSize);
    radius = std::max(r, kMinimumSize);
}

Vector3f CharacterController::WorldCenter() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

bool CharacterController::Validate()
{
    bool clean = true;
    const int32_t id = GetInstanceID();
    if (m_SlopeLimit > 90)
    {
        LogMessage("Slope Limit must be smaller than 90 degrees.", 0, __FILE__, __LINE__, kLogModeError, id);
        clean = false;
    }
    if (m_SlopeLimit < 0)
    {
        LogMessage("Slope Limit should be positive or zero, clamping to zero.", 0, __FILE__, __LINE__, kLogModeWarning,
                   id);
        m_SlopeLimit = 0;
        clean = false;
    }
    if (!(m_SkinWidth > 0))
    {
        LogMessage("Skin Width must be positive.", 0, __FILE__, __LINE__, kLogModeError, id);
        clean = false;
    }
    if (!(m_StepOffset > 0))
    {
        LogMessage("Step Offset must be positive.", 0, __FILE__, __LINE__, kLogModeError, id);
        clean = false;
    }
    float radius = 0, length = 0;
    GetScaledRadiusAndHeight(radius, length);
    if (m_StepOffset > length + 2 * radius)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Step Offset must be less or equal to %g + %g * 2", length, radius);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, id);
        return false;
    }
    return clean;
}

void CharacterController::Create(Rigidbody*)
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.controllerManager == nullptr)
        return;
    float radius = 0, length = 0;
    GetScaledRadiusAndHeight(radius, length);
    const Vector3f centre = WorldCenter();
    physkit::CapsuleControllerDesc desc;
    desc.position = physkit::ExtendedVec3(centre.x, centre.y, centre.z);
    desc.upDirection = physkit::Vec3(0, 1, 0);
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2 * 3.14159265358979f));
    desc.invisibleWallHeight = 0;
    desc.maxJumpHeight = 0;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &s_HitReport;
    desc.behaviorCallback = nullptr;
    desc.nonWalkableMode = 0;
    desc.registerDeletionListener = true;
    desc.material = PhysicsManager::GetKitFirstMaterial();
    desc.userData = this;
    desc.type = physkit::kControllerCapsule;
    desc.radius = radius;
    desc.height = length;
    desc.climbingMode = 1;
    if (!desc.isValid() || !std::isfinite(m_SlopeLimit))
    {
        if (Validate())
            LogMessage("Uncaught error", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Controller = globals.controllerManager->createController(desc);
    if (m_Controller == nullptr)
        return;
    physkit::Shape* shape = nullptr;
    m_Controller->getActor()->getShapes(&shape, 1);
    m_Shape = shape;
    m_Shape->userData = this;
    UpdateLayer();
    SetCollisionDetectionDisabled(!m_DetectCollisions);
    m_ContactFilter.ownShape = m_Shape;
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.ownShape = nullptr;
}

void CharacterController::ApplySize()
{
    if (m_Controller == nullptr)
        return;
    float radius = 0, length = 0;
    GetScaledRadiusAndHeight(radius, length);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(length);
}

void CharacterController::ScaleChanged()
{
    ApplySize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplySize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplySize();
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    SetCollisionDetectionDisabled(!detect);
}

void CharacterController::TransformChanged(uint32_t flags)
{
    if (m_Controller == nullptr)
        return;
    if (flags & kScaleChanged)
        ApplySize();
    if (flags & kPositionChanged)
    {
        const Vector3f centre = WorldCenter();
        m_Controller->setPosition(physkit::ExtendedVec3(centre.x, centre.y, centre.z));
        m_VerticalSpeed = 0;
    }
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        LogMessage(kTriggerText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    m_IsTrigger = false;
}

void CharacterController::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Super::GetBounds(center, extents);
        return;
    }
    float radius = 0, length = 0;
    GetScaledRadiusAndHeight(radius, length);
    center = WorldCenter();
    extents = Vector3f(radius, radius + length / 2, radius);
}

void CharacterController::AwakeAfterLoad(int32_t mode)
{
    // The base creates a missing controller; a live one is made again from the loaded settings
    // here (one creation, so a refused descriptor is reported once).
    GameObject* go = GetGameObjectPtr();
    if (m_Controller != nullptr && go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
    Super::AwakeAfterLoad(mode);
}

uint32_t CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    const Vector3f p0 = ToVector(m_Controller->getPosition());
    m_Controller->invalidateCache();
    physkit::ControllerFilters filters;
    const physkit::FilterData filterData = m_Shape->getQueryFilterData();
    filters.filterData = &filterData;
    filters.filterCallback = &m_ContactFilter;
    filters.filterFlags = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPreFilter;
    filters.cctFilterCallback = &s_ControllerFilter;
    const double now = GetGameClock().GetCurTime();
    const float elapsed = m_LastMoveTime > 0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;
    s_HitReport.hits.clear();
    const uint32_t flags =
        m_Controller->move(physkit::Vec3(motion.x, motion.y, motion.z), m_MinMoveDistance, elapsed, filters);

    // Scripts run after the move: the list is taken first, so a Move inside a handler starts empty.
    std::vector<ControllerHitRecord> hits;
    hits.swap(s_HitReport.hits);
    if (!hits.empty())
    {
        const int32_t id = GetInstanceID();
        const uint32_t restrictions =
            SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
        for (const ControllerHitRecord& hit : hits)
        {
            GameObject* go = GetGameObjectPtr();
            if (go == nullptr)
                break;
            MessageData data;
            data.type = nullptr;
            data.data = reinterpret_cast<intptr_t>(&hit);
            data.scriptObject = s_HitScriptFunction != nullptr ? s_HitScriptFunction(*this, hit) : nullptr;
            go->SendMessageAny(kOnControllerColliderHit, data);
            if (Object::IDToPointer(id) != this || m_Controller == nullptr)
            {
                SetExecutionRestrictions(restrictions);
                return flags;
            }
        }
        SetExecutionRestrictions(restrictions);
    }
    m_CollisionFlags = static_cast<uint8_t>(flags);
    if ((flags & 4) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    const Vector3f p1 = ToVector(m_Controller->getPosition());
    const float dt = GetGameClock().GetDeltaTime();
    m_Velocity = (p1 - p0) * (dt > 0 ? 1.0f / dt : 0.0f);
    if (Transform* transform = GetTransformPtr())
    {
        MessageHandler& handler = GetMessageHandler();
        const uint32_t classIndex = TypeOf<CharacterController>()->runtimeTypeIndex;
        handler.SetMessageCallbackEnabled(classIndex, kOnTransformChanged.messageID, false);
        transform->SetPositionFromLocalOffset(p1, m_Center);
        handler.SetMessageCallbackEnabled(classIndex, kOnTransformChanged.messageID, true);
    }
    return flags;
}
