#pragma once
// Transform: the component that gives a game object its position, rotation and scale relative to
// its parent and places it in a tree. The local values of a whole tree live in one
// TransformHierarchy block (TransformHierarchy.h); the Transform object keeps its slot number, its
// children in sibling order, its parent, and staged values used only while it has no block (after
// creation or loading, until its after-load step).
//
//     Transform& t = *gameObject->QueryComponent<Transform>();
//     t.SetLocalPosition(Vector3f(0, 2, 0));                  // parent space
//     t.SetPosition(Vector3f(10, 0, 5));                      // world space
//     t.SetParent(&dock, Transform::kWorldPositionStays);     // keep the world pose
//     Vector3f p = t.TransformPoint(Vector3f(0, 0, 1));       // local point to world
//     Transform* mast = t.Find("Hull/Mast", false);
//
// Every change marks pending bits for the registered systems and sends "OnTransformChanged" to the
// components that handle it (TransformChangeDispatch.h). Operations on a transform without storage
// build it first. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct TransformHierarchy;
struct TransformHierarchyAccess;
struct MessageIdentifier;
struct MessageData;

class Transform : public Component
{
    QUELLIN_OBJECT_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<DirectPPtr<Transform>> TransformList;

    // SetParent options.
    enum
    {
        kWorldPositionStays = 1, // world position, rotation and scale are kept
        kLocalPositionStays = 2, // local values are kept
    };

    // Bits of the "OnTransformChanged" argument.
    enum
    {
        kPositionChanged = 0x1,
        kRotationChanged = 0x2,
        kScaleChanged = 0x8,
        kChangedThroughParent = 0x10,
        kParentChanged = 0x40,
        kChangedAfterLoad = 0x80,
        kChildrenChangedRequest = 0x100, // asks for "OnTransformChildrenChanged" on the parent
    };

    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Transform() override;

    // ---- Object operations
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // ---- Storage
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    uint32_t GetHierarchyIndex() const { return m_Index; }
    // Builds storage for the whole tree when this transform has none; returns the transform.
    Transform& EnsureHierarchy();

    // ---- Local values (parent space)
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation); // normalised; zero gives the identity
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Angles in degrees, applied in the given order.
    void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order = kRotationOrderDefault);

    // ---- World values
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const;
    // Scale and shear of the transform in its own world-rotation frame.
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Only pending bits are marked: no message, no queue.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // Rotates about a world axis through the transform's position; angle in radians.
    void RotateAround(const Vector3f& axis, float angle);
    // The world position that puts local point `localPoint` on the world point `worldTarget`.
    Vector3f GetPositionForLocalPoint(const Vector3f& worldTarget, const Vector3f& localPoint) const;
    void SetPositionFromLocalOffset(const Vector3f& worldTarget, const Vector3f& localPoint);

    // ---- Matrices and conversions
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& localPoint) const;
    Vector3f TransformVector(const Vector3f& localVector) const;
    // Length kept; mirrored by negative scales.
    Vector3f TransformDirection(const Vector3f& localDirection) const;
    Vector3f InverseTransformPoint(const Vector3f& worldPoint) const;
    Vector3f InverseTransformDirection(const Vector3f& worldDirection) const;

    // ---- Tree
    Transform* GetParent() const { return m_Father; }
    int32_t GetChildrenCount() const { return static_cast<int32_t>(m_Children.size()); }
    Transform& GetChild(int32_t index) const { return *m_Children[index]; }
    Transform& GetRoot();
    bool IsChildOf(const Transform& other) const; // other is this or an ancestor
    int32_t CountParents() const;
    // The scene whose root list holds this transform, else that of its topmost ancestor.
    QuellinScene* GetScene() const;

    // False (nothing changed) when a game object is being destroyed, a game object is activating
    // (with an error), or the new parent is this transform or below it.
    bool SetParent(Transform* newParent, int32_t options = kWorldPositionStays);
    // A negative index or one past the end moves the transform last.
    void SetSiblingIndex(int32_t index, bool notify = true);
    int32_t GetSiblingIndex() const;
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(2147483647, true); }
    // Used when a game object is destroyed: the transform leaves its parent's children; mode 1
    // also frees the subtree's slots (the subtree keeps its values staged, without storage) and
    // tells the parent.
    void RemoveFromParent(int32_t mode);
    static TransformList::iterator FindChildSlot(Transform& parent, const Transform& child);

    // Sends the message to the game object of this transform and of every descendant, parents first.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);
    // Path of names separated by '/', ".." for the parent; a leading '/' searches the scene roots.
    Transform* Find(const char* path, bool activeOnly);

    // ---- Change notification
    bool GetHasChanged() const;
    // Delivery of "OnTransformChanged" for the subtree, then the hierarchy joins the queue.
    void SendTransformChanged(uint32_t flags);
    // Delivery; then with kParentChanged "OnTransformParentChanged" to the subtree, else with
    // kChildrenChangedRequest "OnTransformChildrenChanged" to the parent.
    void SendTransformChangedAndMessages(uint32_t flags);
    // Delivers the message flags left by the setters without notification.
    void QueueChangedSubtree();

    // ---- Internal links (storage, loading, repair and cloning)
    TransformList& GetChildrenInternal() { return m_Children; }
    // Loading only: drops every link to a transform that will never be integrated (its stored
    // data could not be read), as parent or as child, without messages; true when there was one.
    // Without its parent the transform is a root, and joins a scene as loaded roots do.
    bool ForgetUnloadedTransform(const Transform* transform);
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    void SetHierarchyInternal(TransformHierarchy* hierarchy, uint32_t index)
    {
        m_Hierarchy = hierarchy;
        m_Index = index;
    }
    TransformRootLink& GetRootLinkInternal() { return m_RootLink; }
    void SetSceneInternal(QuellinScene* scene) { m_Scene = scene; }
    QuellinScene* GetSceneInternal() const { return m_Scene; }
    // Values kept while there is no storage (and the fields serialization reads and writes).
    const Vector3f& GetStagedPosition() const { return m_LocalPosition; }
    const Quaternionf& GetStagedRotation() const { return m_LocalRotation; }
    const Vector3f& GetStagedScale() const { return m_LocalScale; }
    void SetStagedValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // ---- Class
    static void InitializeClass();
    static void CleanupClass();
    // What GameObject uses to walk the tree; installed by InitializeClass.
    static const TransformHierarchyAccess& GetHierarchyAccess();

protected:
    // Shared tail of the setters: marks, delivers and queues.
    void NotifyLocalChange(uint32_t kindMask, uint32_t messageFlags);

private:
    friend struct TransformHierarchy;

    bool CanChangeParent(Transform* newParent);

    TransformHierarchy* m_Hierarchy;
    uint32_t m_Index;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformList m_Children;
    DirectPPtr<Transform> m_Father;
    TransformRootLink m_RootLink;
    QuellinScene* m_Scene;
};

// Names from `transform` up to, not including, `ancestor` (or up to the root), topmost first,
// joined with '/'; empty when the transform is the ancestor.
EngineString CalculateTransformPath(const Transform& transform, const Transform* ancestor);

void RegisterClass_Transform();
