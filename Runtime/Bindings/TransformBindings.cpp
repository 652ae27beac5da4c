// Internal calls of QuellinEngine.Transform: poses in world and local space, the hierarchy and
// point conversions. Value types travel by address; their script layouts equal Vector3f,
// Quaternionf (x, y, z, w) and Matrix4x4f (column-major).
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// A parent that may be null (a root then); an object of another class raises ArgumentException.
Transform* OptionalTransformArgument(ScriptingObjectPtr argument)
{
    Object* object = ScriptingObjectGetCachedPtr(argument);
    if (object != nullptr && !object->IsDerivedFrom(TypeOf<Transform>()))
        RaiseArgumentException("%s", "The argument is not a Transform.");
    return static_cast<Transform*>(object);
}

// A transform that must be there: null or destroyed raises NullReferenceException.
Transform& TransformArgumentOrRaise(ScriptingObjectPtr argument)
{
    Object& object = GetNativeArgumentOrRaise<Object>(argument);
    if (!object.IsDerivedFrom(TypeOf<Transform>()))
        RaiseArgumentException("%s", "The argument is not a Transform.");
    return static_cast<Transform&>(object);
}

// ---- Poses ----
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetPosition();
}
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Transform>(self).SetPosition(*value);
}
// One walk up the hierarchy and one change delivered, where setting the two apart takes two.
void Transform_INTERNAL_CALL_SetPositionAndRotation(ScriptingObjectPtr self, const Vector3f* position,
                                                    const Quaternionf* rotation)
{
    GetNativeOrRaise<Transform>(self).SetPositionAndRotation(*position, *rotation);
}
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Transform>(self).SetLocalPosition(*value);
}
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetRotation();
}
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    GetNativeOrRaise<Transform>(self).SetRotation(*value);
}
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    GetNativeOrRaise<Transform>(self).SetLocalRotation(*value);
}
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetLocalScale();
}
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    GetNativeOrRaise<Transform>(self).SetLocalScale(*value);
}
void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetWorldScaleLossy();
}
void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetWorldToLocalMatrix();
}
void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = GetNativeOrRaise<Transform>(self).GetLocalToWorldMatrix();
}

// Looking at a point: the look rotation of the direction and the up vector; when that fails
// (no direction, or one parallel to up) the forward axis is turned onto the direction, and a
// direction of no length leaves the rotation as it is.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* target, const Vector3f* up)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    const Vector3f direction = *target - transform.GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(direction, *up, &rotation))
    {
        const float length = Magnitude(direction);
        if (!(length > 1e-5f))
            return;
        rotation = MatrixToQuaternion(FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), direction / length));
    }
    transform.SetRotation(rotation);
}

void Transform_INTERNAL_CALL_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    GetNativeOrRaise<Transform>(self).RotateAround(*axis, angle);
}

// ---- Point and direction conversions ----
void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* value, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).TransformDirection(*value);
}
void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* value, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).InverseTransformDirection(*value);
}
void Transform_INTERNAL_CALL_TransformVector(ScriptingObjectPtr self, const Vector3f* value, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).TransformVector(*value);
}
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* value, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).TransformPoint(*value);
}
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* value, Vector3f* out)
{
    *out = GetNativeOrRaise<Transform>(self).InverseTransformPoint(*value);
}

// ---- Hierarchy ----
ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetNativeOrRaise<Transform>(self).GetParent());
}

// A null or unbound parent makes the transform a root.
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    transform.SetParent(OptionalTransformArgument(parent), Transform::kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    transform.SetParent(OptionalTransformArgument(parent),
                        worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(&GetNativeOrRaise<Transform>(self).GetRoot());
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Transform>(self).GetChildrenCount();
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseQuellinException("%s", "Transform child out of bounds");
    return GetOrCreateScriptingWrapper(&transform.GetChild(index));
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    GetNativeOrRaise<Transform>(self).SetSiblingIndex(0);
}
void Transform_SetAsLastSibling(ScriptingObjectPtr self)
{
    GetNativeOrRaise<Transform>(self).SetSiblingIndex(2147483647);
}
void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index)
{
    GetNativeOrRaise<Transform>(self).SetSiblingIndex(index);
}

// Scripts search short ASCII paths every frame: those are copied to the stack as they are, with
// no engine string; anything else goes through the full conversion.
ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    const int32_t count = ScriptingStringLength(&name);
    const char16_t* units = ScriptingStringChars(&name);
    constexpr int32_t kShortPath = 128;
    if (units != nullptr && count < kShortPath)
    {
        char path[kShortPath];
        int32_t i = 0;
        while (i < count && units[i] != 0 && units[i] < 0x80)
        {
            path[i] = static_cast<char>(units[i]);
            ++i;
        }
        if (i == count)
        {
            path[count] = '\0';
            return GetOrCreateScriptingWrapper(transform.Find(path, false));
        }
    }
    return GetOrCreateScriptingWrapper(transform.Find(ScriptingStringArgument(name).c_str(), false));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = GetNativeOrRaise<Transform>(self);
    return transform.IsChildOf(TransformArgumentOrRaise(parent));
}

bool Transform_get_hasChanged(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Transform>(self).GetHasChanged();
}

// ---- Registration ----
#define QUELLIN_TRANSFORM_CALL(method)                                                  \
    void Register_Transform_##method()                                                  \
    {                                                                                   \
        RegisterInternalCall("QuellinEngine.Transform::" #method, &Transform_##method); \
    }
QUELLIN_TRANSFORM_CALL(INTERNAL_get_position)
QUELLIN_TRANSFORM_CALL(INTERNAL_set_position)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_SetPositionAndRotation)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_localPosition)
QUELLIN_TRANSFORM_CALL(INTERNAL_set_localPosition)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_rotation)
QUELLIN_TRANSFORM_CALL(INTERNAL_set_rotation)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_localRotation)
QUELLIN_TRANSFORM_CALL(INTERNAL_set_localRotation)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_localScale)
QUELLIN_TRANSFORM_CALL(INTERNAL_set_localScale)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_lossyScale)
QUELLIN_TRANSFORM_CALL(get_parentInternal)
QUELLIN_TRANSFORM_CALL(set_parentInternal)
QUELLIN_TRANSFORM_CALL(SetParent)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_worldToLocalMatrix)
QUELLIN_TRANSFORM_CALL(INTERNAL_get_localToWorldMatrix)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_RotateAroundInternal)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_LookAt)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_TransformDirection)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_InverseTransformDirection)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_TransformVector)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_TransformPoint)
QUELLIN_TRANSFORM_CALL(INTERNAL_CALL_InverseTransformPoint)
QUELLIN_TRANSFORM_CALL(get_root)
QUELLIN_TRANSFORM_CALL(get_childCount)
QUELLIN_TRANSFORM_CALL(GetChild)
QUELLIN_TRANSFORM_CALL(SetAsFirstSibling)
QUELLIN_TRANSFORM_CALL(SetAsLastSibling)
QUELLIN_TRANSFORM_CALL(SetSiblingIndex)
QUELLIN_TRANSFORM_CALL(Find)
QUELLIN_TRANSFORM_CALL(IsChildOf)
QUELLIN_TRANSFORM_CALL(get_hasChanged)
#undef QUELLIN_TRANSFORM_CALL
} // namespace

void RegisterTransformInternalCalls()
{
    Register_Transform_INTERNAL_get_position();
    Register_Transform_INTERNAL_set_position();
    Register_Transform_INTERNAL_CALL_SetPositionAndRotation();
    Register_Transform_INTERNAL_get_localPosition();
    Register_Transform_INTERNAL_set_localPosition();
    Register_Transform_INTERNAL_get_rotation();
    Register_Transform_INTERNAL_set_rotation();
    Register_Transform_INTERNAL_get_localRotation();
    Register_Transform_INTERNAL_set_localRotation();
    Register_Transform_INTERNAL_get_localScale();
    Register_Transform_INTERNAL_set_localScale();
    Register_Transform_INTERNAL_get_lossyScale();
    Register_Transform_get_parentInternal();
    Register_Transform_set_parentInternal();
    Register_Transform_SetParent();
    Register_Transform_INTERNAL_get_worldToLocalMatrix();
    Register_Transform_INTERNAL_get_localToWorldMatrix();
    Register_Transform_INTERNAL_CALL_RotateAroundInternal();
    Register_Transform_INTERNAL_CALL_LookAt();
    Register_Transform_INTERNAL_CALL_TransformDirection();
    Register_Transform_INTERNAL_CALL_InverseTransformDirection();
    Register_Transform_INTERNAL_CALL_TransformVector();
    Register_Transform_INTERNAL_CALL_TransformPoint();
    Register_Transform_INTERNAL_CALL_InverseTransformPoint();
    Register_Transform_get_root();
    Register_Transform_get_childCount();
    Register_Transform_GetChild();
    Register_Transform_SetAsFirstSibling();
    Register_Transform_SetAsLastSibling();
    Register_Transform_SetSiblingIndex();
    Register_Transform_Find();
    Register_Transform_IsChildOf();
    Register_Transform_get_hasChanged();
}
