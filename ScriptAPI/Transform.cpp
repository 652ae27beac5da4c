#include "ScriptAPI/Transform.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
namespace
{
// Degrees to the radians the engine turns by.
constexpr float kDegToRad = 0.0174532924f;
} // namespace

void Transform::set_parent(Ref<Transform> value)
{
    if (GetClassInfo() == RectTransform::Class())
        Debug::LogWarning(
            "A RectTransform re-parented through the parent property keeps its world pose, which can distort its "
            "layout; SetParent(parent, false) keeps its local values instead."_s,
            Ref<QuellinEngine::Object>(this));
    set_parentInternal(value);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    if (relativeTo == Space::World)
        set_position(get_position() + translation);
    else
        set_position(get_position() + TransformDirection(translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
        set_localRotation(get_localRotation() * q);
    else
        // The rotation is read afresh for each use: conjugating q by it turns about the world axes.
        set_rotation(get_rotation() * (Quaternion::Inverse(get_rotation()) * q * get_rotation()));
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    if (relativeTo == Space::Self)
        RotateAroundInternal(get_transform()->TransformDirection(axis), angle * kDegToRad);
    else
        RotateAroundInternal(axis, angle * kDegToRad);
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 position = get_position();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    set_position(point + q * (position - point));
    RotateAroundInternal(axis, angle * kDegToRad);
}

Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    return Ref<System::Collections::IEnumerator>(ChildEnumerator::New(Ref<Transform>(this)));
}

void Transform::ChildEnumerator::ctor(Ref<Transform> outerTransform)
{
    outer = outerTransform;
    currentIndex = -1;
}

bool Transform::ChildEnumerator::MoveNext()
{
    const int32_t count = outer->get_childCount();
    ++currentIndex;
    return currentIndex < count;
}

Vector3 Transform::get_position()
{
    Vector3 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_position(QuellinEngine.Vector3&)", void(Transform*, Vector3*))
    (this, &value);
    return value;
}

void Transform::set_position(Vector3 value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_set_position(QuellinEngine.Vector3&)", void(Transform*, Vector3*))
    (this, &value);
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_CALL_SetPositionAndRotation(QuellinEngine.Transform,QuellinEngine."
                 "Vector3&,QuellinEngine.Quaternion&)",
                 void(Transform*, Vector3*, Quaternion*))
    (this, &position, &rotation);
}

Vector3 Transform::get_localPosition()
{
    Vector3 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_localPosition(QuellinEngine.Vector3&)",
                 void(Transform*, Vector3*))
    (this, &value);
    return value;
}

void Transform::set_localPosition(Vector3 value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_set_localPosition(QuellinEngine.Vector3&)",
                 void(Transform*, Vector3*))
    (this, &value);
}

Quaternion Transform::get_rotation()
{
    Quaternion value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_rotation(QuellinEngine.Quaternion&)",
                 void(Transform*, Quaternion*))
    (this, &value);
    return value;
}

void Transform::set_rotation(Quaternion value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_set_rotation(QuellinEngine.Quaternion&)",
                 void(Transform*, Quaternion*))
    (this, &value);
}

Quaternion Transform::get_localRotation()
{
    Quaternion value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_localRotation(QuellinEngine.Quaternion&)",
                 void(Transform*, Quaternion*))
    (this, &value);
    return value;
}

void Transform::set_localRotation(Quaternion value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_set_localRotation(QuellinEngine.Quaternion&)",
                 void(Transform*, Quaternion*))
    (this, &value);
}

Vector3 Transform::get_localScale()
{
    Vector3 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_localScale(QuellinEngine.Vector3&)", void(Transform*, Vector3*))
    (this, &value);
    return value;
}

void Transform::set_localScale(Vector3 value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_set_localScale(QuellinEngine.Vector3&)", void(Transform*, Vector3*))
    (this, &value);
}

Vector3 Transform::get_lossyScale()
{
    Vector3 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_lossyScale(QuellinEngine.Vector3&)", void(Transform*, Vector3*))
    (this, &value);
    return value;
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_worldToLocalMatrix(QuellinEngine.Matrix4x4&)",
                 void(Transform*, Matrix4x4*))
    (this, &value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_localToWorldMatrix(QuellinEngine.Matrix4x4&)",
                 void(Transform*, Matrix4x4*))
    (this, &value);
    return value;
}

Ref<Transform> Transform::get_parentInternal()
{
    return Ref<Transform>(
        SCRIPT_ICALL("QuellinEngine.Transform::get_parentInternal()", Transform * (Transform*))(this));
}

void Transform::set_parentInternal(Ref<Transform> value)
{
    SCRIPT_ICALL("QuellinEngine.Transform::set_parentInternal(QuellinEngine.Transform)", void(Transform*, Transform*))
    (this, value.get());
}

void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays)
{
    SCRIPT_ICALL("QuellinEngine.Transform::SetParent(QuellinEngine.Transform,System.Boolean)",
                 void(Transform*, Transform*, bool))
    (this, parent.get(), worldPositionStays);
}

void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_CALL_RotateAroundInternal(QuellinEngine.Transform,QuellinEngine."
                 "Vector3&,System.Single)",
                 void(Transform*, Vector3*, float))
    (this, &axis, angle);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_CALL_LookAt(QuellinEngine.Transform,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Transform*, Vector3*, Vector3*))
    (this, &worldPosition, &worldUp);
}

void Transform::LookAt(Ref<Transform> target, Vector3 worldUp)
{
    if (target != nullptr)
        LookAt(target->get_position(), worldUp);
}

Vector3 Transform::TransformDirection(Vector3 value)
{
    Vector3 result;
    SCRIPT_ICALL(
        "QuellinEngine.Transform::INTERNAL_CALL_TransformDirection(QuellinEngine.Transform,QuellinEngine.Vector3&,"
        "QuellinEngine.Vector3&)",
        void(Transform*, Vector3*, Vector3*))
    (this, &value, &result);
    return result;
}

Vector3 Transform::InverseTransformDirection(Vector3 value)
{
    Vector3 result;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_CALL_InverseTransformDirection(QuellinEngine.Transform,"
                 "QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Transform*, Vector3*, Vector3*))
    (this, &value, &result);
    return result;
}

Vector3 Transform::TransformVector(Vector3 value)
{
    Vector3 result;
    SCRIPT_ICALL(
        "QuellinEngine.Transform::INTERNAL_CALL_TransformVector(QuellinEngine.Transform,QuellinEngine.Vector3&,"
        "QuellinEngine.Vector3&)",
        void(Transform*, Vector3*, Vector3*))
    (this, &value, &result);
    return result;
}

Vector3 Transform::TransformPoint(Vector3 value)
{
    Vector3 result;
    SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_CALL_TransformPoint(QuellinEngine.Transform,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Transform*, Vector3*, Vector3*))
    (this, &value, &result);
    return result;
}

Vector3 Transform::InverseTransformPoint(Vector3 value)
{
    Vector3 result;
    SCRIPT_ICALL(
        "QuellinEngine.Transform::INTERNAL_CALL_InverseTransformPoint(QuellinEngine.Transform,QuellinEngine.Vector3&,"
        "QuellinEngine.Vector3&)",
        void(Transform*, Vector3*, Vector3*))
    (this, &value, &result);
    return result;
}

Ref<Transform> Transform::get_root()
{
    return Ref<Transform>(SCRIPT_ICALL("QuellinEngine.Transform::get_root()", Transform * (Transform*))(this));
}

int32_t Transform::get_childCount()
{
    return SCRIPT_ICALL("QuellinEngine.Transform::get_childCount()", int32_t(Transform*))(this);
}

Ref<Transform> Transform::GetChild(int32_t index)
{
    return Ref<Transform>(SCRIPT_ICALL("QuellinEngine.Transform::GetChild(System.Int32)",
                                       Transform * (Transform*, int32_t))(this, index));
}

void Transform::SetAsFirstSibling()
{
    SCRIPT_ICALL("QuellinEngine.Transform::SetAsFirstSibling()", void(Transform*))(this);
}

void Transform::SetAsLastSibling()
{
    SCRIPT_ICALL("QuellinEngine.Transform::SetAsLastSibling()", void(Transform*))(this);
}

void Transform::SetSiblingIndex(int32_t index)
{
    SCRIPT_ICALL("QuellinEngine.Transform::SetSiblingIndex(System.Int32)", void(Transform*, int32_t))(this, index);
}

Ref<Transform> Transform::Find(Ref<System::String> name)
{
    return Ref<Transform>(SCRIPT_ICALL("QuellinEngine.Transform::Find(System.String)",
                                       Transform * (Transform*, System::String*))(this, name.get()));
}

bool Transform::IsChildOf(Ref<Transform> parent)
{
    return SCRIPT_ICALL("QuellinEngine.Transform::IsChildOf(QuellinEngine.Transform)",
                        bool(Transform*, Transform*))(this, parent.get());
}

bool Transform::get_hasChanged()
{
    return SCRIPT_ICALL("QuellinEngine.Transform::get_hasChanged()", bool(Transform*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Transform, "QuellinEngine", SCRIPT_PROPERTY(position), SCRIPT_PROPERTY(localPosition),
               SCRIPT_PROPERTY(rotation), SCRIPT_PROPERTY(localRotation), SCRIPT_PROPERTY(localScale),
               SCRIPT_PROPERTY(lossyScale), SCRIPT_PROPERTY(worldToLocalMatrix), SCRIPT_PROPERTY(localToWorldMatrix),
               SCRIPT_PROPERTY(parent), SCRIPT_PROPERTY(root), SCRIPT_PROPERTY(childCount), SCRIPT_METHOD(GetChild),
               SCRIPT_METHOD(IsChildOf), SCRIPT_PROPERTY(eulerAngles), SCRIPT_PROPERTY(localEulerAngles),
               SCRIPT_PROPERTY(right), SCRIPT_PROPERTY(up), SCRIPT_PROPERTY(forward), SCRIPT_PROPERTY(hasChanged),
               SCRIPT_METHOD(Find), SCRIPT_METHOD(FindChild), SCRIPT_METHOD(SetAsFirstSibling),
               SCRIPT_METHOD(SetAsLastSibling), SCRIPT_METHOD(SetSiblingIndex), SCRIPT_METHOD(GetEnumerator),
               SCRIPT_METHOD_SIG(Translate, void(QuellinEngine::Vector3, QuellinEngine::Space)),
               SCRIPT_METHOD_SIG(Rotate, void(QuellinEngine::Vector3, QuellinEngine::Space)),
               SCRIPT_METHOD(RotateAround), SCRIPT_METHOD(SetPositionAndRotation),
               SCRIPT_METHOD_SIG(SetParent, void(scriptrt::Ref<QuellinEngine::Transform>, bool)),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerable));
SCRIPT_REFLECT(QuellinEngine::Transform::ChildEnumerator, "QuellinEngine", SCRIPT_PRIVATE_FIELD(outer),
               SCRIPT_PRIVATE_FIELD(currentIndex), SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(Current),
               SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(Reset), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator),
               SCRIPT_NESTED_IN(QuellinEngine::Transform));
