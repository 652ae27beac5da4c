#pragma once
// QuellinEngine.Transform: position, rotation and scale of a game object, and its place in the
// hierarchy. Every member binds to the engine's transform.
//
//     transform->set_position(Vector3{0, 2, 0});
//     transform->LookAt(Vector3{0, 10, 0}, Vector3{0, 1, 0});
//     Ref<Transform> first = transform->GetChild(0);   // "Transform child out of bounds" past the end
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
class Transform : public Component
{
    SCRIPT_CLASS(Transform, Component);

public:
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Ref<Transform> get_parent() { return get_parentInternal(); }
    void set_parent(Ref<Transform> value) { set_parentInternal(value); }
    Ref<Transform> get_parentInternal();
    void set_parentInternal(Ref<Transform> value);
    void SetParent(Ref<Transform> parent) { SetParent(parent, true); }
    void SetParent(Ref<Transform> parent, bool worldPositionStays);
    void RotateAround(Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAt(Vector3 worldPosition) { LookAt(worldPosition, Vector3{0.0f, 1.0f, 0.0f}); }
    void LookAt(Ref<Transform> target, Vector3 worldUp);
    void LookAt(Ref<Transform> target) { LookAt(target, Vector3{0.0f, 1.0f, 0.0f}); }
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformVector(Vector3 vector);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    Ref<Transform> get_root();
    int32_t get_childCount();
    Ref<Transform> GetChild(int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int32_t index);
    Ref<Transform> Find(Ref<System::String> name);
    bool IsChildOf(Ref<Transform> parent);
    bool get_hasChanged();
};
} // namespace QuellinEngine
