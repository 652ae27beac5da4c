// Native half of QuellinEngine.Physics, Rigidbody, Collider and CapsuleCollider: the scene queries,
// rigid-body motion and forces, collider properties and capsule dimensions. Main thread only.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
const ModuleScriptingEntry kPhysicsEntries[] = {
    {"QuellinEngine", "Collision", nullptr, kRequired, offsetof(PhysicsScriptingClasses, collision)},
    {"QuellinEngine", "ContactPoint", nullptr, kRequired, offsetof(PhysicsScriptingClasses, contactPoint)},
    {"QuellinEngine", "ControllerColliderHit", nullptr, kRequired,
     offsetof(PhysicsScriptingClasses, controllerColliderHit)},
    {"QuellinEngine", "RaycastHit", nullptr, kOptional, offsetof(PhysicsScriptingClasses, raycastHit)},
    {"QuellinEngine", "Physics", "Raycast", kOptional, offsetof(PhysicsScriptingClasses, physics_Raycast)},
    {"QuellinEngine", "Physics", "RaycastAll", kOptional, offsetof(PhysicsScriptingClasses, physics_RaycastAll)},
};
static_assert(sizeof(PhysicsScriptingClasses) == sizeof(kPhysicsEntries) / sizeof(kPhysicsEntries[0]) * sizeof(void*),
              "one pointer per entry");

PhysicsScriptingClasses* s_PhysicsClasses = nullptr;
bool s_PhysicsClassesRegistered = false;

void FillPhysicsScriptingClasses()
{
    if (s_PhysicsClasses == nullptr)
    {
        void* memory = LabeledNew(sizeof(PhysicsScriptingClasses), kMemScriptManager, alignof(PhysicsScriptingClasses),
                                  __FILE__, __LINE__);
        s_PhysicsClasses = new (memory) PhysicsScriptingClasses();
    }
    FillModuleScriptingRecord(kPhysicsEntries, sizeof(kPhysicsEntries) / sizeof(kPhysicsEntries[0]),
                              "QuellinEngine.dll", s_PhysicsClasses);
}

void ClearPhysicsScriptingClasses()
{
    if (s_PhysicsClasses == nullptr)
        return;
    s_PhysicsClasses->~PhysicsScriptingClasses();
    LabeledDelete(s_PhysicsClasses, kMemScriptManager);
    s_PhysicsClasses = nullptr;
}

// QuellinEngine.RaycastHit as script code holds it: the native record with the collider's wrapper
// where the native collider pointer stands.
struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ScriptRaycastHit) == 48 && sizeof(RaycastHit) == 48, "the script record's layout");

void ConvertHit(const RaycastHit& hit, ScriptRaycastHit& out)
{
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = hit.uv;
    out.collider = hit.collider != nullptr ? GetOrCreateScriptingWrapper(hit.collider) : nullptr;
}

// Divides the direction by its length; false (no query) when that is not above 1e-5.
bool NormaliseRay(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    if (!(length > 1e-5f))
        return false;
    unit = direction / length;
    return true;
}

ScriptingClassPtr ScriptClassOrRaise(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", name);
    return klass;
}

// QuellinEngine.ContactPoint as an array element.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderID;
    int32_t otherColliderID;
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36, "the script contact's layout");

int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

void StoreField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const void* value, size_t size)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field != nullptr)
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), value, size);
}

// ---- QuellinEngine.Physics ----

bool Physics_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit,
                              float maxDistance, int32_t layerMask, int32_t triggers)
{
    hit->collider = nullptr;
    Vector3f unit;
    if (!NormaliseRay(*direction, unit))
        return false;
    RaycastHit found;
    if (!PhysicsQuery::Raycast(*origin, unit, maxDistance, static_cast<uint32_t>(layerMask), triggers, found))
        return false;
    ConvertHit(found, *hit);
    return true;
}

bool Physics_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                  int32_t layerMask, int32_t triggers)
{
    Vector3f unit;
    if (!NormaliseRay(*direction, unit))
        return false;
    return PhysicsQuery::RaycastTest(*origin, unit, maxDistance, static_cast<uint32_t>(layerMask), triggers);
}

ScriptingArrayPtr Physics_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                     int32_t layerMask, int32_t triggers)
{
    ScriptingClassPtr hitClass = ScriptClassOrRaise(GetRaycastHitBuffer().raycastHit, "RaycastHit");
    Vector3f unit;
    if (!NormaliseRay(*direction, unit))
        return ScriptingArrayNew(hitClass, sizeof(ScriptRaycastHit), 0);
    // A copy: making wrappers may run script code that queries again.
    const std::vector<RaycastHit> hits =
        PhysicsQuery::RaycastAll(*origin, unit, maxDistance, static_cast<uint32_t>(layerMask), triggers);
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(ScriptRaycastHit), static_cast<int64_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        ScriptRaycastHit record;
        ConvertHit(hits[i], record);
        std::memcpy(ScriptingArrayElementPtr(array, static_cast<int64_t>(i), sizeof(ScriptRaycastHit)), &record,
                    sizeof(record));
    }
    return array;
}

bool Physics_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                  const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance,
                                  int32_t layerMask, int32_t triggers)
{
    hit->collider = nullptr;
    Vector3f unit;
    if (!NormaliseRay(*direction, unit))
        return false;
    RaycastHit found;
    if (!PhysicsQuery::CapsuleCast(*point1, *point2, radius, unit, maxDistance, static_cast<uint32_t>(layerMask),
                                   triggers, found))
        return false;
    ConvertHit(found, *hit);
    return true;
}

ScriptingArrayPtr Physics_OverlapSphere(const Vector3f* centre, float radius, int32_t layerMask, int32_t triggers)
{
    ScriptingClassPtr colliderClass = GetScriptingClassOfNativeType(TypeOf<Collider>());
    if (colliderClass == nullptr)
        RaiseQuellinException("%s", "The script class Collider is not loaded.");
    // Read in place: the array and the colliders' wrappers are made without running script code,
    // so no other query can refill the shared result list while it is read.
    const std::vector<Collider*>& found =
        PhysicsQuery::OverlapSphere(*centre, radius, static_cast<uint32_t>(layerMask), triggers);
    return ScriptingArrayFromObjects(colliderClass, reinterpret_cast<Object* const*>(found.data()), found.size());
}

// ---- QuellinEngine.Rigidbody ----

void Rigidbody_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Rigidbody>(self).GetVelocity();
}
void Rigidbody_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Rigidbody>(self).SetVelocity(*value);
}
void Rigidbody_INTERNAL_get_angularVelocity(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Rigidbody>(self).GetAngularVelocity();
}
void Rigidbody_INTERNAL_set_angularVelocity(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Rigidbody>(self).SetAngularVelocity(*value);
}
bool Rigidbody_get_useGravity(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Rigidbody>(self).GetUseGravity();
}
bool Rigidbody_get_isKinematic(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Rigidbody>(self).GetIsKinematic();
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Rigidbody>(self).SetIsKinematic(value);
}
void Rigidbody_AddForce(ScriptingObjectPtr self, const Vector3f* force, int32_t mode)
{
    GetNativeOrRaise<Rigidbody>(self).AddForce(*force, mode);
}
void Rigidbody_AddRelativeForce(ScriptingObjectPtr self, const Vector3f* force, int32_t mode)
{
    GetNativeOrRaise<Rigidbody>(self).AddRelativeForce(*force, mode);
}
void Rigidbody_AddTorque(ScriptingObjectPtr self, const Vector3f* torque, int32_t mode)
{
    GetNativeOrRaise<Rigidbody>(self).AddTorque(*torque, mode);
}
void Rigidbody_AddRelativeTorque(ScriptingObjectPtr self, const Vector3f* torque, int32_t mode)
{
    GetNativeOrRaise<Rigidbody>(self).AddRelativeTorque(*torque, mode);
}
void Rigidbody_INTERNAL_get_centerOfMass(ScriptingObjectPtr self, Vector3f* out)
{
    Rigidbody& body = GetNativeOrRaise<Rigidbody>(self);
    const physkit::Vec3 p = body.GetActor() != nullptr ? body.GetActor()->getCMassLocalPose().p : physkit::Vec3();
    *out = Vector3f(p.x, p.y, p.z);
}
void Rigidbody_INTERNAL_set_centerOfMass(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Rigidbody>(self).SetCenterOfMass(*value);
}
void Rigidbody_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Rigidbody>(self).GetPosition();
}
void Rigidbody_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Rigidbody>(self).SetPosition(*value);
}
void Rigidbody_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = GetNativeOrRaise<Rigidbody>(self).GetRotation();
}
void Rigidbody_MovePosition(ScriptingObjectPtr self, const Vector3f* position)
{
    GetNativeOrRaise<Rigidbody>(self).MovePosition(*position);
}
void Rigidbody_MoveRotation(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    GetNativeOrRaise<Rigidbody>(self).MoveRotation(*rotation);
}
void Rigidbody_set_maxAngularVelocity(ScriptingObjectPtr self, float value)
{
    // The kit refuses a non-finite value with its own report.
    if (physkit::RigidDynamic* actor = GetNativeOrRaise<Rigidbody>(self).GetActor())
        actor->setMaxAngularVelocity(value);
}

// ---- QuellinEngine.Collider, CapsuleCollider ----

void Collider_set_enabled(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Collider>(self).SetEnabled(value);
}
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetNativeOrRaise<Collider>(self).GetRigidbody());
}
bool Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Collider>(self).GetIsTrigger();
}
void Collider_set_isTrigger(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Collider>(self).SetIsTrigger(value);
}
void Collider_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = PhysicsQuery::ClosestPointOnBounds(GetNativeOrRaise<Collider>(self), *position);
}
ScriptingObjectPtr Collider_get_sharedMaterial(ScriptingObjectPtr self)
{
    const int32_t id = GetNativeOrRaise<Collider>(self).GetMaterial();
    return GetOrCreateScriptingWrapper(static_cast<PhysicMaterial*>(PPtr<PhysicMaterial>(id)));
}
void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, float* bounds)
{
    Vector3f centre, extents;
    GetNativeOrRaise<Collider>(self).GetBounds(centre, extents);
    const float values[6] = {centre.x, centre.y, centre.z, extents.x, extents.y, extents.z};
    std::memcpy(bounds, values, sizeof(values));
}
bool Collider_Internal_Raycast(ScriptingObjectPtr self, const float* ray, ScriptRaycastHit* hit, float maxDistance)
{
    Collider& collider = GetNativeOrRaise<Collider>(self);
    hit->collider = nullptr;
    RaycastHit found;
    if (!PhysicsQuery::ColliderRaycast(collider, Vector3f(ray[0], ray[1], ray[2]), Vector3f(ray[3], ray[4], ray[5]),
                                       maxDistance, found))
        return false;
    ConvertHit(found, *hit);
    return true;
}
float CapsuleCollider_get_radius(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CapsuleCollider>(self).GetRadius();
}
void CapsuleCollider_set_radius(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<CapsuleCollider>(self).SetRadius(value);
}
float CapsuleCollider_get_height(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CapsuleCollider>(self).GetHeight();
}

// ---- QuellinEngine.Joint, CharacterController ----

void Joint_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    Joint& joint = GetNativeOrRaise<Joint>(self);
    joint.SetConnectedBody(body != nullptr ? ScriptingObjectToInstanceID(body) : 0);
}
int32_t CharacterController_Move(ScriptingObjectPtr self, const Vector3f* motion)
{
    return static_cast<int32_t>(GetNativeOrRaise<CharacterController>(self).Move(*motion));
}
bool CharacterController_get_isGrounded(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CharacterController>(self).IsGrounded();
}
} // namespace

const PhysicsScriptingClasses& GetRaycastHitBuffer()
{
    if (s_PhysicsClasses == nullptr)
        FillPhysicsScriptingClasses();
    if (!s_PhysicsClassesRegistered)
        s_PhysicsClassesRegistered =
            RegisterScriptingCacheCallbacks(&FillPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
    return *s_PhysicsClasses;
}

void* ControllerHitToScriptObject(CharacterController& controller, const ControllerHitRecord& hit)
{
    ScriptingClassPtr hitClass = GetRaycastHitBuffer().controllerColliderHit;
    if (hitClass == nullptr)
        return nullptr;
    ScriptingObjectPtr controllerObject = GetOrCreateScriptingWrapper(&controller);
    ScriptingObjectPtr colliderObject = hit.collider != nullptr ? GetOrCreateScriptingWrapper(hit.collider) : nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(hitClass);
    if (object == nullptr)
        return nullptr;
    const int32_t push = 0;
    StoreField(object, hitClass, "m_Controller", &controllerObject, sizeof(controllerObject));
    StoreField(object, hitClass, "m_Collider", &colliderObject, sizeof(colliderObject));
    StoreField(object, hitClass, "m_Point", &hit.point, sizeof(Vector3f));
    StoreField(object, hitClass, "m_Normal", &hit.normal, sizeof(Vector3f));
    StoreField(object, hitClass, "m_MoveDirection", &hit.moveDirection, sizeof(Vector3f));
    StoreField(object, hitClass, "m_MoveLength", &hit.moveLength, sizeof(float));
    StoreField(object, hitClass, "m_Push", &push, sizeof(push));
    return object;
}

void* CollisionToScriptObject(const CollisionRecord& record)
{
    const PhysicsScriptingClasses& classes = GetRaycastHitBuffer();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    return CollisionToScriptObjectOfClasses(record, classes.collision, classes.contactPoint);
}

void* CollisionToScriptObjectOfClasses(const CollisionRecord& record, ScriptingClassPtr collisionClass,
                                       ScriptingClassPtr contactClass)
{
    // Swapped 0: side A receives and the object describes side B; 1 the other way round.
    const bool sideB = record.swapped != 0;
    Rigidbody* body = sideB ? record.bodyA : record.bodyB;
    Collider* collider = sideB ? record.colliderA : record.colliderB;
    const Vector3f relativeVelocity = sideB ? record.relativeVelocity : -record.relativeVelocity;

    ScriptingArrayPtr contacts =
        ScriptingArrayNew(contactClass, sizeof(ScriptContactPoint), static_cast<int64_t>(record.contacts.size()));
    for (size_t i = 0; i < record.contacts.size(); ++i)
    {
        const CollisionRecord::Contact& entry = record.contacts[i];
        ScriptContactPoint element;
        element.point = entry.point;
        element.normal = sideB ? -entry.normal : entry.normal;
        element.thisColliderID = InstanceIDOf(sideB ? entry.colliderB : entry.colliderA);
        element.otherColliderID = InstanceIDOf(sideB ? entry.colliderA : entry.colliderB);
        element.separation = entry.separation;
        std::memcpy(ScriptingArrayElementPtr(contacts, static_cast<int64_t>(i), sizeof(element)), &element,
                    sizeof(element));
    }
    ScriptingObjectPtr bodyObject = body != nullptr ? GetOrCreateScriptingWrapper(body) : nullptr;
    ScriptingObjectPtr colliderObject = collider != nullptr ? GetOrCreateScriptingWrapper(collider) : nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(collisionClass);
    if (collision == nullptr)
        return nullptr;
    StoreField(collision, collisionClass, "m_Impulse", &record.impulse, sizeof(Vector3f));
    StoreField(collision, collisionClass, "m_RelativeVelocity", &relativeVelocity, sizeof(Vector3f));
    StoreField(collision, collisionClass, "m_Rigidbody", &bodyObject, sizeof(bodyObject));
    StoreField(collision, collisionClass, "m_Collider", &colliderObject, sizeof(colliderObject));
    StoreField(collision, collisionClass, "m_Contacts", &contacts, sizeof(contacts));
    return collision;
}

void RegisterPhysicsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_RaycastAll);
    RegisterInternalCall("QuellinEngine.Physics::INTERNAL_CALL_OverlapSphere", &Physics_OverlapSphere);
    RegisterInternalCall("QuellinEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_Internal_Raycast);
    RegisterInternalCall("QuellinEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", &Physics_Internal_CapsuleCast);
    RegisterInternalCall("QuellinEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", &Physics_Internal_RaycastTest);

    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_get_velocity", &Rigidbody_INTERNAL_get_velocity);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_set_velocity", &Rigidbody_INTERNAL_set_velocity);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_get_angularVelocity",
                         &Rigidbody_INTERNAL_get_angularVelocity);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_set_angularVelocity",
                         &Rigidbody_INTERNAL_set_angularVelocity);
    RegisterInternalCall("QuellinEngine.Rigidbody::get_useGravity", &Rigidbody_get_useGravity);
    RegisterInternalCall("QuellinEngine.Rigidbody::get_isKinematic", &Rigidbody_get_isKinematic);
    RegisterInternalCall("QuellinEngine.Rigidbody::set_isKinematic", &Rigidbody_set_isKinematic);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_AddForce", &Rigidbody_AddForce);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce", &Rigidbody_AddRelativeForce);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_AddTorque", &Rigidbody_AddTorque);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque", &Rigidbody_AddRelativeTorque);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_get_centerOfMass", &Rigidbody_INTERNAL_get_centerOfMass);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_set_centerOfMass", &Rigidbody_INTERNAL_set_centerOfMass);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_get_position", &Rigidbody_INTERNAL_get_position);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_set_position", &Rigidbody_INTERNAL_set_position);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_get_rotation", &Rigidbody_INTERNAL_get_rotation);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_MovePosition", &Rigidbody_MovePosition);
    RegisterInternalCall("QuellinEngine.Rigidbody::INTERNAL_CALL_MoveRotation", &Rigidbody_MoveRotation);
    RegisterInternalCall("QuellinEngine.Rigidbody::set_maxAngularVelocity", &Rigidbody_set_maxAngularVelocity);

    RegisterInternalCall("QuellinEngine.Collider::set_enabled", &Collider_set_enabled);
    RegisterInternalCall("QuellinEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody);
    RegisterInternalCall("QuellinEngine.Collider::get_isTrigger", &Collider_get_isTrigger);
    RegisterInternalCall("QuellinEngine.Collider::set_isTrigger", &Collider_set_isTrigger);
    RegisterInternalCall("QuellinEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds", &Collider_ClosestPointOnBounds);
    RegisterInternalCall("QuellinEngine.Collider::get_sharedMaterial", &Collider_get_sharedMaterial);
    RegisterInternalCall("QuellinEngine.Collider::INTERNAL_get_bounds", &Collider_INTERNAL_get_bounds);
    RegisterInternalCall("QuellinEngine.Collider::INTERNAL_CALL_Internal_Raycast", &Collider_Internal_Raycast);
    RegisterInternalCall("QuellinEngine.CapsuleCollider::get_radius", &CapsuleCollider_get_radius);
    RegisterInternalCall("QuellinEngine.CapsuleCollider::set_radius", &CapsuleCollider_set_radius);
    RegisterInternalCall("QuellinEngine.CapsuleCollider::get_height", &CapsuleCollider_get_height);
    RegisterInternalCall("QuellinEngine.Joint::set_connectedBody", &Joint_set_connectedBody);
    RegisterInternalCall("QuellinEngine.CharacterController::INTERNAL_CALL_Move", &CharacterController_Move);
    RegisterInternalCall("QuellinEngine.CharacterController::get_isGrounded", &CharacterController_get_isGrounded);
}
