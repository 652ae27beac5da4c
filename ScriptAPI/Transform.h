#pragma once
// QuellinEngine.Transform: position, rotation and scale of a game object, and its place in the
// hierarchy. The engine's transform holds all state; this class adds the Euler and direction
// views, moving and turning in either space, and walking the children.
//
//     transform->set_position(Vector3{0, 2, 0});
//     transform->Translate(Vector3{0, 0, 1});                  // along its own forward axis
//     transform->Rotate(Vector3{0, 90, 0}, Space::World);      // about the world's up axis
//     transform->LookAt(Vector3{0, 10, 0}, Vector3{0, 1, 0});
//     Ref<Transform> first = transform->GetChild(0);   // "Transform child out of bounds" past the end
//     for (auto e = transform->GetEnumerator(); e->MoveNext();)  // children in sibling order
//         Ref<Transform> child = Cast<Transform>(e->get_Current());
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
// The frame a movement is given in.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};
SCRIPT_ENUM(Space, "QuellinEngine", World, Self);

class Transform : public Component, public System::Collections::IEnumerable
{
    SCRIPT_CLASS(Transform, Component);

public:
    class ChildEnumerator;

    Vector3 get_position();
    void set_position(Vector3 value);
    // Both in world space, placed together: one change reaches the transform's listeners.
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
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
    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    Vector3 get_right() { return get_rotation() * Vector3{1.0f, 0.0f, 0.0f}; }
    Vector3 get_up() { return get_rotation() * Vector3{0.0f, 1.0f, 0.0f}; }
    Vector3 get_forward() { return get_rotation() * Vector3{0.0f, 0.0f, 1.0f}; }
    void set_forward(Vector3 value) { set_rotation(Quaternion::LookRotation(value)); }

    Ref<Transform> get_parent() { return get_parentInternal(); }
    // On a RectTransform this warns first (its layout usually wants SetParent(p, false)).
    void set_parent(Ref<Transform> value);
    Ref<Transform> get_parentInternal();
    void set_parentInternal(Ref<Transform> value);
    void SetParent(Ref<Transform> parent) { SetParent(parent, true); }
    void SetParent(Ref<Transform> parent, bool worldPositionStays);

    void Translate(Vector3 translation) { Translate(translation, Space::Self); }
    void Translate(Vector3 translation, Space relativeTo);
    void Translate(float x, float y, float z) { Translate(Vector3{x, y, z}, Space::Self); }
    void Translate(float x, float y, float z, Space relativeTo) { Translate(Vector3{x, y, z}, relativeTo); }
    void Rotate(Vector3 eulers) { Rotate(eulers, Space::Self); }
    void Rotate(Vector3 eulers, Space relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3{xAngle, yAngle, zAngle}, Space::Self); }
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
    {
        Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
    }
    void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space::Self); }
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    // Moves the transform about the world axis through `point` and turns it by the same angle.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Turns about a world axis through the transform's own position; the angle is in radians.
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAt(Vector3 worldPosition) { LookAt(worldPosition, Vector3{0.0f, 1.0f, 0.0f}); }
    // A null or destroyed target does nothing.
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
    // A path of child names separated by "/": ".." steps up, a leading "/" starts at the roots of
    // the loaded scenes; null when nothing matches.
    Ref<Transform> Find(Ref<System::String> name);
    Ref<Transform> FindChild(Ref<System::String> name) { return Find(name); }
    bool IsChildOf(Ref<Transform> parent);
    bool get_hasChanged();

    // A new enumerator over the children, before the first.
    Ref<System::Collections::IEnumerator> GetEnumerator();
    Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override { return GetEnumerator(); }
};

// Walks a transform's children by index, reading the child count on every step: children added
// or removed during the walk change where it stops.
class Transform::ChildEnumerator : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(ChildEnumerator, System::Object);

public:
    void ctor(Ref<Transform> outerTransform);
    // The child at the current index; "Transform child out of bounds" before the first or past the last.
    Ref<System::Object> get_Current() override { return outer->GetChild(currentIndex); }
    bool MoveNext() override;
    void Reset() override { currentIndex = -1; }

private:
    Ref<Transform> outer;
    int32_t currentIndex;
};
} // namespace QuellinEngine
