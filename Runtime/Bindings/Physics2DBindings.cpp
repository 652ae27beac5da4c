// Native half of QuellinEngine.Physics2D, Rigidbody2D, Collider2D, EdgeCollider2D and
// PolygonCollider2D: the 2D queries, the query switch, 2D body motion and forces, and the edge and
// polygon outlines; plus the script Collision2D a 2D collision message carries. Main thread only.
#include "Runtime/Bindings/Physics2DBindings.h"

#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Geometry/Polygon2D.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// QuellinEngine.ContactPoint2D as an array element.
struct ScriptContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    ScriptingObjectPtr collider;      // the other party's
    ScriptingObjectPtr otherCollider; // the receiver's own
};
static_assert(sizeof(ScriptContactPoint2D) == 32, "the script contact's layout");

// QuellinEngine.Ray as script code passes it.
struct ScriptRay
{
    Vector3f origin;
    Vector3f direction;
};

ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

void StoreField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const void* value, size_t size)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field != nullptr)
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), value, size);
}

ScriptingClassPtr HitClassOrRaise()
{
    ScriptingClassPtr klass = GetRaycastHit2DBuffer().raycastHit2D;
    if (klass == nullptr)
        RaiseQuellinException("%s", "The script class RaycastHit2D is not loaded.");
    return klass;
}

// The points of a script array; an empty list for null.
dynamic_array<Vector2f> PointsOf(ScriptingArrayPtr array)
{
    dynamic_array<Vector2f> points(kMemTempAlloc);
    const int64_t count = ScriptingArrayLengthSafe(array);
    points.resize_uninitialized(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(points.data(), ScriptingArrayElementPtr(array, 0, sizeof(Vector2f)),
                    static_cast<size_t>(count) * sizeof(Vector2f));
    return points;
}

// ---- QuellinEngine.Physics2D ----

bool Physics2D_get_queriesStartInColliders()
{
    return Physics2D::GetQueriesStartInColliders();
}

void Physics2D_set_queriesStartInColliders(bool value)
{
    Physics2D::SetQueriesStartInColliders(value);
}

int32_t Physics2D_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance, int32_t layerMask,
                                   float minDepth, float maxDepth, RaycastHit2D* hit)
{
    // The script record is written in place: a miss leaves it as the caller made it.
    RaycastHit2D found;
    const int32_t count = Physics2D::Raycast(*origin, *direction, distance, static_cast<uint32_t>(layerMask), minDepth,
                                             maxDepth, &found, 1);
    if (count == 1)
    {
        ConvertColliderToScriptingObject(found);
        *hit = found;
    }
    return count;
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll(const ScriptRay* ray, float distance, int32_t layerMask)
{
    ScriptingClassPtr hitClass = HitClassOrRaise();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Physics2D::GetRayIntersectionAll(Ray(ray->origin, ray->direction), distance, static_cast<uint32_t>(layerMask),
                                     hits);
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(RaycastHit2D), static_cast<int64_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        RaycastHit2D record = hits[i];
        ConvertColliderToScriptingObject(record);
        std::memcpy(ScriptingArrayElementPtr(array, static_cast<int64_t>(i), sizeof(RaycastHit2D)), &record,
                    sizeof(record));
    }
    return array;
}

int32_t Physics2D_GetRayIntersectionNonAlloc(const ScriptRay* ray, ScriptingArrayPtr results, float distance,
                                             int32_t layerMask)
{
    const int64_t capacity = ScriptingArrayLengthSafe(results);
    if (capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Physics2D::GetRayIntersectionAll(Ray(ray->origin, ray->direction), distance, static_cast<uint32_t>(layerMask),
                                     hits);
    const int64_t count = std::min<int64_t>(capacity, static_cast<int64_t>(hits.size()));
    for (int64_t i = 0; i < count; ++i)
    {
        RaycastHit2D record = hits[static_cast<size_t>(i)];
        ConvertColliderToScriptingObject(record);
        std::memcpy(ScriptingArrayElementPtr(results, i, sizeof(RaycastHit2D)), &record, sizeof(record));
    }
    return static_cast<int32_t>(count);
}

// ---- QuellinEngine.Rigidbody2D ----

void Rigidbody2D_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<Rigidbody2D>(self).GetVelocity();
}
void Rigidbody2D_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<Rigidbody2D>(self).SetVelocity(*value);
}
float Rigidbody2D_get_angularVelocity(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Rigidbody2D>(self).GetAngularVelocity();
}
void Rigidbody2D_set_angularVelocity(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<Rigidbody2D>(self).SetAngularVelocity(value);
}
float Rigidbody2D_get_gravityScale(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Rigidbody2D>(self).GetGravityScale();
}
int32_t Rigidbody2D_get_bodyType(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<Rigidbody2D>(self).GetBodyType());
}
void Rigidbody2D_set_bodyType(ScriptingObjectPtr self, int32_t type)
{
    GetNativeOrRaise<Rigidbody2D>(self).SetBodyType(type, false);
}
void Rigidbody2D_AddForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode)
{
    GetNativeOrRaise<Rigidbody2D>(self).AddForce(*force, mode);
}

// ---- QuellinEngine.Collider2D and its kinds ----

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return WrapperOf(GetNativeOrRaise<Collider2D>(self).GetAttachedRigidbody(true));
}

void EdgeCollider2D_set_points(ScriptingObjectPtr self, ScriptingArrayPtr value)
{
    EdgeCollider2D& edge = GetNativeOrRaise<EdgeCollider2D>(self);
    const dynamic_array<Vector2f> points = PointsOf(value);
    if (!edge.SetPoints(points.data(), static_cast<int>(points.size())))
        LogMessage("Invalid points assigned to 2D edge collider.", 0, __FILE__, __LINE__, kLogModeError,
                   edge.GetInstanceID());
}

void PolygonCollider2D_SetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr points)
{
    PolygonCollider2D& polygon = GetNativeOrRaise<PolygonCollider2D>(self);
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    const dynamic_array<Vector2f> path = PointsOf(points);
    polygon.GetPolygon().SetPath(index, path);
    polygon.Refresh();
}

void PolygonCollider2D_set_pathCount(ScriptingObjectPtr self, int32_t count)
{
    PolygonCollider2D& polygon = GetNativeOrRaise<PolygonCollider2D>(self);
    polygon.GetPolygon().SetPathCount(count);
    polygon.Refresh();
}
} // namespace

void ConvertColliderToScriptingObject(RaycastHit2D& hit)
{
    // The slot holds the native collider until here and the script object after.
    ScriptingObjectPtr object = WrapperOf(hit.collider);
    static_assert(sizeof(object) == sizeof(hit.collider), "one slot for either");
    std::memcpy(&hit.collider, &object, sizeof(object));
}

void* ConvertToCollision2D(const Collision2DRecord& record)
{
    const Physics2DScriptingClasses& classes = GetRaycastHit2DBuffer();
    if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr)
        return nullptr;
    const bool sideA = record.sideA != 0;
    // Side A receives a description of B, with the direction-carrying values turned round.
    Rigidbody2D* body = sideA ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* other = sideA ? record.colliderB : record.colliderA;
    Collider2D* own = sideA ? record.colliderA : record.colliderB;
    const float sign = sideA ? -1.0f : 1.0f;
    const Vector2f normal(record.normal[0] * sign, record.normal[1] * sign);
    const Vector2f relativeVelocity(record.relativeVelocity[0] * sign, record.relativeVelocity[1] * sign);

    ScriptingObjectPtr otherObject = WrapperOf(other);
    ScriptingObjectPtr ownObject = WrapperOf(own);
    ScriptingObjectPtr bodyObject = WrapperOf(body);
    const int32_t pointCount = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    ScriptingArrayPtr contacts = ScriptingArrayNew(classes.contactPoint2D, sizeof(ScriptContactPoint2D), pointCount);
    for (int32_t i = 0; i < pointCount; ++i)
    {
        ScriptContactPoint2D element;
        element.point = Vector2f(record.points[i][0], record.points[i][1]);
        element.normal = normal;
        element.collider = otherObject;
        element.otherCollider = ownObject;
        std::memcpy(ScriptingArrayElementPtr(contacts, i, sizeof(element)), &element, sizeof(element));
    }
    ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision2D);
    if (collision == nullptr)
        return nullptr;
    const bool enabled = record.enabled != 0;
    StoreField(collision, classes.collision2D, "m_Rigidbody", &bodyObject, sizeof(bodyObject));
    StoreField(collision, classes.collision2D, "m_Collider", &otherObject, sizeof(otherObject));
    StoreField(collision, classes.collision2D, "m_Contacts", &contacts, sizeof(contacts));
    StoreField(collision, classes.collision2D, "m_RelativeVelocity", &relativeVelocity, sizeof(relativeVelocity));
    StoreField(collision, classes.collision2D, "m_Enabled", &enabled, sizeof(enabled));
    return collision;
}

void RegisterPhysics2DInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Physics2D::get_queriesStartInColliders",
                         &Physics2D_get_queriesStartInColliders);
    RegisterInternalCall("QuellinEngine.Physics2D::set_queriesStartInColliders",
                         &Physics2D_set_queriesStartInColliders);
    RegisterInternalCall("QuellinEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &Physics2D_Internal_Raycast);
    RegisterInternalCall("QuellinEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                         &Physics2D_GetRayIntersectionAll);
    RegisterInternalCall("QuellinEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc",
                         &Physics2D_GetRayIntersectionNonAlloc);

    RegisterInternalCall("QuellinEngine.Rigidbody2D::INTERNAL_get_velocity", &Rigidbody2D_INTERNAL_get_velocity);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::INTERNAL_set_velocity", &Rigidbody2D_INTERNAL_set_velocity);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::get_angularVelocity", &Rigidbody2D_get_angularVelocity);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::set_angularVelocity", &Rigidbody2D_set_angularVelocity);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::get_gravityScale", &Rigidbody2D_get_gravityScale);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::get_bodyType", &Rigidbody2D_get_bodyType);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::set_bodyType", &Rigidbody2D_set_bodyType);
    RegisterInternalCall("QuellinEngine.Rigidbody2D::INTERNAL_CALL_AddForce", &Rigidbody2D_AddForce);

    RegisterInternalCall("QuellinEngine.Collider2D::get_attachedRigidbody", &Collider2D_get_attachedRigidbody);
    RegisterInternalCall("QuellinEngine.EdgeCollider2D::set_points", &EdgeCollider2D_set_points);
    RegisterInternalCall("QuellinEngine.PolygonCollider2D::SetPath", &PolygonCollider2D_SetPath);
    RegisterInternalCall("QuellinEngine.PolygonCollider2D::set_pathCount", &PolygonCollider2D_set_pathCount);
}
