// Transform: class registration, life cycle, serialization and the operations.
//
// Sections:
//   [Class]          registration, the game object's hierarchy access, start-up and shut-down
//   [Life cycle]     construction, after-load, consistency repair, reset, destruction
//   [Serialization]  Transfer
//   [Getters]        local and world values, matrices, point and direction conversions
//   [Setters]        local and world setters, rotation helpers
//   [Tree]           SetParent, sibling order, removal, queries
//   [Find]           Transform::Find, GameObject::Find, paths
//   [Notification]   message delivery and the change queue

#include "Runtime/BaseClasses/Transform/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Serialize/SerializeTransfer.h"

using namespace TransformMath;

// ---- [Class] ----------------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS_FULL(Transform, 4, "", false, &Transform::InitializeClass, nullptr, &Transform::CleanupClass)

namespace
{
GameObject* ParentGameObject(Component& transform)
{
    Transform* parent = static_cast<Transform&>(transform).GetParent();
    return parent ? parent->GetGameObjectPtr() : nullptr;
}

int32_t ChildCount(Component& transform)
{
    return static_cast<Transform&>(transform).GetChildrenCount();
}

GameObject* ChildGameObject(Component& transform, int32_t index)
{
    return static_cast<Transform&>(transform).GetChild(index).GetGameObjectPtr();
}

const TransformHierarchyAccess kHierarchyAccess = {&Transform::s_TypeRecord, &ParentGameObject, &ChildCount,
                                                   &ChildGameObject};

uint32_t KindMask(int32_t kind)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch ? dispatch->GetKindMask(kind) : 0;
}

void Queue(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(hierarchy);
}

void SendToGameObject(Transform* transform, const MessageIdentifier& message)
{
    if (transform == nullptr)
        return;
    MessageData data;
    if (GameObject* gameObject = transform->GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
}

Transform* TransformFromID(int32_t instanceID)
{
    return instanceID == 0 ? nullptr : static_cast<Transform*>(Object::IDToPointer(instanceID));
}

bool IsGameObjectBeingDestroyed(const Transform* transform)
{
    GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsBeingDestroyed();
}

bool IsGameObjectActivating(const Transform* transform)
{
    GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

const char* GameObjectName(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject ? gameObject->GetName() : "";
}
}

const TransformHierarchyAccess& Transform::GetHierarchyAccess()
{
    return kHierarchyAccess;
}

void Transform::InitializeClass()
{
    TransformChangeDispatch::Initialize();
    GameObject::SetTransformHierarchyAccess(&kHierarchyAccess);
}

void Transform::CleanupClass()
{
    if (GameObject::GetTransformHierarchyAccess() == &kHierarchyAccess)
        GameObject::SetTransformHierarchyAccess(nullptr);
    TransformChangeDispatch::Cleanup();
}

// ---- [Life cycle] -----------------------------------------------------------------------------------

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Hierarchy(nullptr)
    , m_Index(0xFFFFFFFFu)
    , m_LocalRotation(Quaternionf::identity())
    , m_LocalPosition(Vector3f::zero())
    , m_LocalScale(Vector3f::one())
    , m_Children(label)
    , m_Father(nullptr)
    , m_Scene(nullptr)
{
    m_RootLink.owner = this;
}

Transform::~Transform()
{
}

Transform& Transform::EnsureHierarchy()
{
    if (m_Hierarchy == nullptr)
        TransformHierarchy::BuildFromRoot(*this);
    return *this;
}

void Transform::AwakeAfterLoad(int32_t mode)
{
    Component::AwakeAfterLoad(mode);
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);

    if (mode == kAwakeFromLoadDefault)
    {
        TransformTRS& trs = h.localTransforms[slot];
        trs.position = m_LocalPosition;
        trs.rotation = m_LocalRotation;
        trs.scale = m_LocalScale;
        h.transformType[slot] = ComputeTransformType(h, slot);
        TransformHierarchy::MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2]);
        Queue(h);
        TransformChangeDispatch::DeliverTransformChanged(
            h, slot, kPositionChanged | kRotationChanged | kScaleChanged | kChangedAfterLoad);
    }

    if (!m_RootLink.IsInUse() && m_Father.Get() == nullptr && !IsPersistent())
    {
        QuellinScene* scene = nullptr;
        if (RuntimeSceneManager* manager = GetRuntimeSceneManager())
            scene = manager->GetTopScene() ? manager->GetTopScene() : manager->GetActiveScene();
        if (scene != nullptr)
            QuellinScene::AddRootObject(*scene, *this);
    }
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();

    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                         &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        if (!IsFinite(*value))
            *value = 0.0f;
    const float length = Magnitude(m_LocalRotation);
    m_LocalRotation = length < 1e-5f ? Quaternionf::identity() : m_LocalRotation / length;

    if (Transform* parent = m_Father.Get())
        if (FindChildSlot(*parent, *this) == parent->m_Children.end())
            parent->m_Children.push_back(this);

    size_t i = 0;
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            m_Children.erase(m_Children.begin() + i);
            LogMessage("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__, kLogModeErrorPlain,
                       GetInstanceID());
            continue;
        }
        if (child->m_Father.Get() != this)
        {
            m_Children.erase(m_Children.begin() + i);
            LogMessage("CheckConsistency: Transform child has another parent", 0, __FILE__, __LINE__,
                       kLogModeErrorPlain, child->GetInstanceID());
            continue;
        }
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
            {
                ++j;
            }
        }
        if (removed)
            LogMessage("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                       "links from parent",
                       0, __FILE__, __LINE__, kLogModeErrorPlain, child->GetInstanceID());
        ++i;
    }
}

void Transform::ResetToDefaults()
{
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero();
    m_LocalScale = Vector3f::one();
    // An attached transform is reset where its values live.
    if (m_Hierarchy != nullptr)
        SetLocalTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

void Transform::CleanupBeforeDestroy()
{
    // Destroyed while still under a parent: leave the tree first so it keeps no dangling slot.
    if (m_Father.Get() != nullptr && m_Hierarchy != nullptr)
        RemoveFromParent(1);
    if (m_Father.Get() == nullptr)
        QuellinScene::RemoveRootObject(*this);
    // The root takes its block along; the rest of the tree keeps its values as staged ones.
    if (m_Hierarchy != nullptr && m_Index == 0)
        TransformHierarchy::Dissolve(m_Hierarchy);
    m_Hierarchy = nullptr;
    for (DirectPPtr<Transform>& child : m_Children)
        if (child.Get() != nullptr && child->m_Father.Get() == this)
            child->m_Father = nullptr;
    Component::CleanupBeforeDestroy();
}

bool Transform::ForgetUnloadedTransform(const Transform* transform)
{
    bool changed = false;
    if (m_Father.Get() == transform)
    {
        m_Father = nullptr;
        changed = true;
    }
    for (size_t i = 0; i < m_Children.size();)
    {
        if (m_Children[i].Get() == transform)
        {
            m_Children.erase(m_Children.begin() + i);
            changed = true;
        }
        else
        {
            ++i;
        }
    }
    return changed;
}

uint32_t Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Hierarchy != nullptr)
        m_Hierarchy->SetMessageReceiver(static_cast<int32_t>(m_Index), (mask & 8u) != 0);
}

// ---- [Serialization] --------------------------------------------------------------------------------

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        if (m_Hierarchy != nullptr)
        {
            const TransformTRS& trs = m_Hierarchy->localTransforms[m_Index];
            SetStagedValues(trs.position, trs.rotation, trs.scale);
        }
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if ((transfer.GetFlags() & kTransferSkipHierarchyLinks) == 0)
    {
        transfer.Transfer(m_Children, "m_Children", kHierarchyLinkMetaFlags);
        transfer.Transfer(m_Father, "m_Father", kHideInEditorMask);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

// ---- [Getters] --------------------------------------------------------------------------------------

Vector3f Transform::GetLocalPosition() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    return m_Hierarchy->localTransforms[m_Index].position;
}

Quaternionf Transform::GetLocalRotation() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    return m_Hierarchy->localTransforms[m_Index].rotation;
}

Vector3f Transform::GetLocalScale() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    return m_Hierarchy->localTransforms[m_Index].scale;
}

Vector3f Transform::GetPosition() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    return CalculateGlobalPosition(*m_Hierarchy, static_cast<int32_t>(m_Index));
}

Quaternionf Transform::GetRotation() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    return CalculateGlobalRotation(*m_Hierarchy, static_cast<int32_t>(m_Index));
}

void Transform::GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    CalculateGlobalPositionAndRotation(*m_Hierarchy, static_cast<int32_t>(m_Index), outPosition, outRotation);
}

Matrix3x3f Transform::GetWorldScale() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    Matrix3x3f result;
    CalculateGlobalScaleMatrix(*m_Hierarchy, static_cast<int32_t>(m_Index), result);
    return result;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    Matrix4x4f m;
    CalculateLocalToWorldMatrix(*m_Hierarchy, static_cast<int32_t>(m_Index), m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    Matrix4x4f m;
    CalculateWorldToLocalMatrix(*m_Hierarchy, static_cast<int32_t>(m_Index), m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    r.Transpose();
    Matrix4x4f m(r);
    m.SetPosition(-r.MultiplyVector3(position));
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& localPoint) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    const TransformHierarchy& h = *m_Hierarchy;
    Vector3f p = localPoint;
    for (int32_t s = static_cast<int32_t>(m_Index); s >= 0; s = h.parentIndices[s])
    {
        const TransformTRS& trs = h.localTransforms[s];
        p = trs.position + RotateVectorByQuat(trs.rotation, Scale(trs.scale, p));
    }
    return p;
}

Vector3f Transform::TransformVector(const Vector3f& localVector) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    const TransformHierarchy& h = *m_Hierarchy;
    Vector3f v = localVector;
    for (int32_t s = static_cast<int32_t>(m_Index); s >= 0; s = h.parentIndices[s])
    {
        const TransformTRS& trs = h.localTransforms[s];
        v = RotateVectorByQuat(trs.rotation, Scale(trs.scale, v));
    }
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& localDirection) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    const TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    Vector3f d = RotateVectorByQuat(h.localTransforms[slot].rotation, localDirection);
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        d = RotateVectorByQuat(trs.rotation, Scale(SignOf(trs.scale), d));
    }
    return d;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& worldPoint) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    const TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    const Vector3f parentLocal = TransformHierarchy::InverseTransformPosition(h, slot, worldPoint);
    const TransformTRS& trs = h.localTransforms[slot];
    return Scale(GuardedReciprocal(trs.scale), RotateVectorByQuat(Conjugate(trs.rotation), parentLocal - trs.position));
}

Vector3f Transform::InverseTransformDirection(const Vector3f& worldDirection) const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    const TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    const TransformAncestorPath path(h, slot);
    Vector3f d = worldDirection;
    for (int32_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& trs = h.localTransforms[path[i]];
        d = Scale(SignOf(trs.scale), RotateVectorByQuat(Conjugate(trs.rotation), d));
    }
    return RotateVectorByQuat(Conjugate(h.localTransforms[slot].rotation), d);
}

Vector3f Transform::GetPositionForLocalPoint(const Vector3f& worldTarget, const Vector3f& localPoint) const
{
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

bool Transform::GetHasChanged() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch != nullptr && (m_Hierarchy->pendingSystems[m_Index] & dispatch->GetHasChangedMask()) != 0;
}

// ---- [Setters] --------------------------------------------------------------------------------------

namespace
{
// Slots whose change arrays a local setter asks for while it compares the stored value; marking
// asks for the rest once the subtree's size is known.
constexpr uint32_t kPrefetchedSlots = 64;
}

void Transform::NotifyLocalChange(uint32_t kindMask, uint32_t messageFlags)
{
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    TransformHierarchy::MarkSubtree(h, slot, kindMask);
    // Queued before the delivery: a receiver may restructure the tree and free this block.
    Queue(h);
    TransformChangeDispatch::DeliverTransformChanged(h, slot, messageFlags);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    h.PrefetchChangeArrays(static_cast<int32_t>(m_Index), kPrefetchedSlots);
    Vector3f& stored = h.localTransforms[m_Index].position;
    if (stored == position)
        return;
    stored = position;
    NotifyLocalChange(h.kindMasks[0], kPositionChanged);
}

void Transform::SetPosition(const Vector3f& position)
{
    EnsureHierarchy();
    const Vector3f local =
        m_Index == 0
            ? position
            : TransformHierarchy::InverseTransformPosition(*m_Hierarchy, static_cast<int32_t>(m_Index), position);
    SetLocalPosition(local);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    h.PrefetchChangeArrays(static_cast<int32_t>(m_Index), kPrefetchedSlots);
    const Quaternionf normalized = NormalizeRotation(rotation);
    Quaternionf& stored = h.localTransforms[m_Index].rotation;
    if (stored == normalized)
        return;
    stored = normalized;
    NotifyLocalChange(h.kindMasks[0] | h.kindMasks[1], kRotationChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    EnsureHierarchy();
    SetLocalRotation(
        TransformHierarchy::InverseTransformRotation(*m_Hierarchy, static_cast<int32_t>(m_Index), rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    h.PrefetchChangeArrays(static_cast<int32_t>(m_Index), kPrefetchedSlots);
    Vector3f& stored = h.localTransforms[m_Index].scale;
    if (stored == scale)
        return;
    stored = scale;
    h.transformType[m_Index] = ComputeTransformType(h, static_cast<int32_t>(m_Index));
    NotifyLocalChange(h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2],
                      kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    TransformHierarchy::WorldToParentSpace(h, static_cast<int32_t>(m_Index), localPosition, localRotation);
    localRotation = NormalizeRotation(localRotation);
    TransformTRS& trs = h.localTransforms[m_Index];
    const bool positionDiffers = trs.position != localPosition;
    const bool rotationDiffers = trs.rotation != localRotation;
    if (!positionDiffers && !rotationDiffers)
        return;
    trs.position = localPosition;
    trs.rotation = localRotation;
    NotifyLocalChange(h.kindMasks[0] | (rotationDiffers ? h.kindMasks[1] : 0u), kPositionChanged | kRotationChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    const Quaternionf normalized = NormalizeRotation(rotation);
    TransformTRS& trs = h.localTransforms[m_Index];
    const bool positionDiffers = trs.position != position;
    const bool rotationDiffers = trs.rotation != normalized;
    const bool scaleDiffers = trs.scale != scale;
    if (!positionDiffers && !rotationDiffers && !scaleDiffers)
        return;
    trs.position = position;
    trs.rotation = normalized;
    trs.scale = scale;
    uint32_t kinds = 0;
    if (positionDiffers || rotationDiffers)
        kinds |= h.kindMasks[0] | (rotationDiffers ? h.kindMasks[1] : 0u);
    uint32_t flags = kPositionChanged | kRotationChanged;
    if (scaleDiffers)
    {
        h.transformType[m_Index] = ComputeTransformType(h, static_cast<int32_t>(m_Index));
        kinds |= h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2];
        flags |= kScaleChanged;
    }
    NotifyLocalChange(kinds, flags);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order)
{
    SetLocalRotation(EulerDegreesToQuaternionApprox(degrees, order));
}

void Transform::SetPositionFromLocalOffset(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    SetPosition(GetPositionForLocalPoint(worldTarget, localPoint));
}

void Transform::RotateAround(const Vector3f& axis, float angle)
{
    EnsureHierarchy();
    const float sqrLength = SqrMagnitude(axis);
    const Vector3f g = sqrLength > 1e-30f ? axis / std::sqrt(sqrLength) * angle : Vector3f::zero();
    const float u = Magnitude(g);
    Quaternionf r = Quaternionf::identity();
    if (u > 0.0f)
    {
        // Half the angle, in turns, through the same approximation the Euler conversion uses.
        const Vector4f turns(u * 0.5f * 0.15915494f, 0.0f, 0.0f, 0.0f);
        Vector4f sine, cosine;
        SinCosTurnsApprox(turns, sine, cosine);
        const Vector3f v = g / u * sine.x;
        r = Quaternionf(v.x, v.y, v.z, cosine.x);
    }
    SetRotation(r * GetRotation());
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    const Vector3f local = slot == 0 ? position : TransformHierarchy::InverseTransformPosition(h, slot, position);
    Vector3f& stored = h.localTransforms[slot].position;
    if (stored == local)
        return;
    stored = local;
    TransformHierarchy::MarkSubtree(h, slot, h.kindMasks[0]);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    const Quaternionf local = NormalizeRotation(TransformHierarchy::InverseTransformRotation(h, slot, rotation));
    Quaternionf& stored = h.localTransforms[slot].rotation;
    if (stored == local)
        return;
    stored = local;
    TransformHierarchy::MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1]);
}

// ---- [Tree] -----------------------------------------------------------------------------------------

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father.Get() != nullptr)
        t = t->m_Father.Get();
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father.Get())
        if (t == &other)
            return true;
    return false;
}

int32_t Transform::CountParents() const
{
    int32_t count = 0;
    for (const Transform* t = m_Father.Get(); t != nullptr; t = t->m_Father.Get())
        ++count;
    return count;
}

QuellinScene* Transform::GetScene() const
{
    if (m_RootLink.IsInUse())
        return m_Scene;
    const Transform* t = this;
    while (t->m_Father.Get() != nullptr)
        t = t->m_Father.Get();
    return t->m_Scene;
}

Transform::TransformList::iterator Transform::FindChildSlot(Transform& parent, const Transform& child)
{
    TransformList& children = parent.m_Children;
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->Get() == &child)
            return it;
    return children.end();
}

int32_t Transform::GetSiblingIndex() const
{
    Transform* parent = m_Father.Get();
    if (parent == nullptr)
        return 0;
    return static_cast<int32_t>(FindChildSlot(*parent, *this) - parent->m_Children.begin());
}

bool Transform::CanChangeParent(Transform* newParent)
{
    if (IsGameObjectBeingDestroyed(this) || IsGameObjectBeingDestroyed(newParent))
        return false;
    if (IsGameObjectActivating(m_Father.Get()) || IsGameObjectActivating(newParent))
    {
        LogMessage("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, __FILE__,
                   __LINE__, kLogModeErrorPlain, GetInstanceID());
        return false;
    }
    for (const Transform* t = newParent; t != nullptr; t = t->m_Father.Get())
        if (t == this)
            return false;
    return true;
}

bool Transform::SetParent(Transform* newParent, int32_t options)
{
    if (newParent == m_Father.Get())
        return true;
    if (!CanChangeParent(newParent))
        return false;

    MessageData none;
    SendMessageToHierarchy(kOnBeforeTransformParentChanged, none);
    // A receiver may have moved things already.
    if (newParent == m_Father.Get())
        return true;
    if (!CanChangeParent(newParent))
        return false;

    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();
    Transform* const oldParent = m_Father.Get();

    // Saved world pose (and, for rect transforms, their layout).
    const bool keepWorld = (options & kWorldPositionStays) != 0;
    RectTransform* rect = IsDerivedFrom<RectTransform>() ? static_cast<RectTransform*>(this) : nullptr;
    Vector3f savedPosition;
    Quaternionf savedRotation;
    Matrix3x3f savedScale;
    Vector2f savedRectSize;
    Vector3f savedRectPosition;
    if (keepWorld)
    {
        GetPositionAndRotation(savedPosition, savedRotation);
        savedScale = GetWorldScale();
        if (rect != nullptr)
            rect->GetSizeAndWorldPosition(savedRectSize, savedRectPosition);
    }

    // The scene a transform that becomes a root joins.
    QuellinScene* oldScene = nullptr;
    if (oldParent != nullptr)
    {
        oldScene = oldParent->GetScene();
        if (oldScene == nullptr)
            if (RuntimeSceneManager* manager = GetRuntimeSceneManager())
                oldScene = manager->GetActiveScene();
    }

    TransformHierarchy* const oldBlock = m_Hierarchy;
    const int32_t first = static_cast<int32_t>(m_Index);
    const int32_t last = TransformHierarchy::GetLastSlotOfSubtree(*this);
    const uint32_t count = oldBlock->subtreeSize[first];

    if (oldParent != nullptr)
        oldParent->m_Children.erase(FindChildSlot(*oldParent, *this));

    const bool sameBlock =
        oldParent != nullptr && newParent != nullptr && oldParent->m_Hierarchy == newParent->m_Hierarchy;
    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        if (!sameBlock)
            TransformHierarchy::EnsureCapacity(*newParent, count);
        insertAfter = TransformHierarchy::GetLastSlotOfSubtree(*newParent);
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    const uint32_t storageMoved = KindMask(TransformChangeDispatch::kKindStorageMoved);
    const int32_t signedCount = static_cast<int32_t>(count);
    if (sameBlock)
    {
        TransformHierarchy& h = *oldBlock;
        TransformHierarchy::Unlink(h, first, last);
        TransformHierarchy::AddToSubtreeSizes(h, static_cast<int32_t>(oldParent->m_Index), -signedCount);
        TransformHierarchy::LinkAfter(h, first, last, insertAfter);
        TransformHierarchy::AddToSubtreeSizes(h, static_cast<int32_t>(newParent->m_Index), signedCount);
        h.parentIndices[first] = static_cast<int32_t>(newParent->m_Index);
    }
    else if (newParent != nullptr)
    {
        TransformHierarchy& destination = *newParent->m_Hierarchy;
        int32_t movedFirst, movedLast;
        TransformHierarchy::MoveSubtree(*oldBlock, first, destination, storageMoved, false, movedFirst, movedLast);
        TransformHierarchy::LinkAfter(destination, movedFirst, movedLast, insertAfter);
        TransformHierarchy::AddToSubtreeSizes(destination, static_cast<int32_t>(newParent->m_Index), signedCount);
        if (oldParent != nullptr)
        {
            TransformHierarchy::UnlinkToFree(*oldBlock, first, last);
            TransformHierarchy::AddToSubtreeSizes(*oldBlock, static_cast<int32_t>(oldParent->m_Index), -signedCount);
        }
        TransformHierarchy::UpdateTransformPointers(destination, movedFirst);
        if (oldParent == nullptr)
            TransformHierarchy::Destroy(oldBlock);
    }
    else
    {
        TransformHierarchy* fresh = TransformHierarchy::Create(count);
        TransformHierarchy::CopySubtreeToNew(*oldBlock, first, *fresh, storageMoved, false);
        TransformHierarchy::UnlinkToFree(*oldBlock, first, last);
        TransformHierarchy::AddToSubtreeSizes(*oldBlock, static_cast<int32_t>(oldParent->m_Index), -signedCount);
        TransformHierarchy::UpdateTransformPointers(*fresh, 0);
    }

    // Children changed up both parent chains; the moved subtree moved in every way.
    const uint32_t childrenChanged = KindMask(TransformChangeDispatch::kKindChildrenChanged);
    if (oldParent != nullptr)
    {
        TransformHierarchy::MarkAncestors(*oldParent->m_Hierarchy, static_cast<int32_t>(oldParent->m_Index),
                                          childrenChanged);
        Queue(*oldParent->m_Hierarchy);
    }
    if (newParent != nullptr)
        TransformHierarchy::MarkAncestors(*newParent->m_Hierarchy, static_cast<int32_t>(newParent->m_Index),
                                          childrenChanged);
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Index);
    TransformHierarchy::MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2]);

    if (keepWorld)
    {
        TransformHierarchy::SetWorldPoseAndScaleMatrix(h, slot, savedPosition, savedRotation, savedScale);
        if (rect != nullptr)
            rect->SetSizeAndWorldPosition(savedRectPosition, savedRectSize, false);
    }

    // Scene roots follow the change before any receiver runs.
    if (oldParent == nullptr)
        QuellinScene::RemoveRootObject(*this);
    else if (newParent == nullptr && oldScene != nullptr && !IsPersistent())
        QuellinScene::AddRootObject(*oldScene, *this);

    // Messages; receivers may change or destroy things, so parents are found again by identifier.
    const int32_t selfID = GetInstanceID();
    const int32_t oldParentID = oldParent ? oldParent->GetInstanceID() : 0;
    const int32_t newParentID = newParent ? newParent->GetInstanceID() : 0;
    Queue(*m_Hierarchy);
    TransformChangeDispatch::DeliverTransformChanged(*m_Hierarchy, static_cast<int32_t>(m_Index),
                                                     kPositionChanged | kRotationChanged | kScaleChanged |
                                                         kParentChanged);
    if (TransformFromID(selfID) == nullptr)
        return true;
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshActivationAfterParentChange();
    SendMessageToHierarchy(kOnTransformParentChanged, none);
    SendToGameObject(TransformFromID(oldParentID), kOnTransformChildrenChanged);
    SendToGameObject(TransformFromID(newParentID), kOnTransformChildrenChanged);
    return true;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    Transform* parent = m_Father.Get();
    if (parent == nullptr)
        return;
    EnsureHierarchy();
    TransformList& siblings = parent->m_Children;
    const int32_t siblingCount = static_cast<int32_t>(siblings.size());
    const int32_t current = static_cast<int32_t>(FindChildSlot(*parent, *this) - siblings.begin());
    if (index >= 0 && index < siblingCount && index == current)
        return;
    const int32_t target = (index < 0 || index >= siblingCount - 1) ? siblingCount - 1 : index;

    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, DirectPPtr<Transform>(this));

    TransformHierarchy& h = *m_Hierarchy;
    const int32_t first = static_cast<int32_t>(m_Index);
    const int32_t last = TransformHierarchy::GetLastSlotOfSubtree(*this);
    TransformHierarchy::Unlink(h, first, last);
    const int32_t after = target == 0 ? static_cast<int32_t>(parent->m_Index)
                                      : TransformHierarchy::GetLastSlotOfSubtree(*siblings[target - 1]);
    TransformHierarchy::LinkAfter(h, first, last, after);

    if (notify)
    {
        TransformHierarchy::MarkAncestors(h, static_cast<int32_t>(parent->m_Index),
                                          KindMask(TransformChangeDispatch::kKindChildrenChanged));
        Queue(h);
        SendTransformChangedAndMessages(kChildrenChangedRequest);
    }
}

void Transform::RemoveFromParent(int32_t mode)
{
    Transform* parent = m_Father.Get();
    if (parent == nullptr)
        return;
    auto found = FindChildSlot(*parent, *this);
    if (found != parent->m_Children.end())
        parent->m_Children.erase(found);
    m_Father = nullptr;
    if (mode != 1 || m_Hierarchy == nullptr)
        return;

    TransformHierarchy& h = *m_Hierarchy;
    const int32_t first = static_cast<int32_t>(m_Index);
    const int32_t last = TransformHierarchy::GetLastSlotOfSubtree(*this);
    const uint32_t count = h.subtreeSize[first];
    // The subtree leaves storage with its values staged.
    int32_t s = first;
    for (uint32_t n = count; n > 0; --n, s = h.next[s])
    {
        Transform* t = h.transforms[s];
        const TransformTRS& trs = h.localTransforms[s];
        t->SetStagedValues(trs.position, trs.rotation, trs.scale);
        t->m_Hierarchy = nullptr;
    }
    TransformHierarchy::UnlinkToFree(h, first, last);
    TransformHierarchy::AddToSubtreeSizes(h, static_cast<int32_t>(parent->m_Index), -static_cast<int32_t>(count));
    TransformHierarchy::MarkAncestors(h, static_cast<int32_t>(parent->m_Index),
                                      KindMask(TransformChangeDispatch::kKindChildrenChanged));
    Queue(h);
    SendToGameObject(parent, kOnTransformChildrenChanged);
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    // Receivers may change the tree: the game objects are listed first, by identifier.
    dynamic_array<int32_t> receivers(kMemTempAlloc);
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (GameObject* gameObject = t->GetGameObjectPtr())
            receivers.push_back(gameObject->GetInstanceID());
        for (size_t i = t->m_Children.size(); i-- > 0;)
            if (Transform* child = t->m_Children[i].Get())
                stack.push_back(child);
    }
    for (int32_t id : receivers)
        if (Object* object = Object::IDToPointer(id))
            static_cast<GameObject*>(object)->SendMessageAny(message, data);
}

// ---- [Find] -----------------------------------------------------------------------------------------

namespace
{
int32_t s_FindDepth = 0;

struct FindDepthScope
{
    FindDepthScope() { ++s_FindDepth; }
    ~FindDepthScope() { --s_FindDepth; }
};

constexpr int32_t kMaxFindDepth = 2000;
}

Transform* Transform::Find(const char* path, bool activeOnly)
{
    FindDepthScope depth;
    if (s_FindDepth > kMaxFindDepth || path == nullptr)
        return nullptr;
    if (path[0] == '/')
        return GameObject::Find(path);

    const char* slash = std::strchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    const char* rest = slash ? slash + 1 : nullptr;

    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = m_Father.Get();
        if (rest == nullptr || *rest == '\0' || parent == nullptr)
            return parent;
        return parent->Find(rest, false);
    }

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
            continue;
        const char* name = GameObjectName(*child);
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (activeOnly)
        {
            GameObject* gameObject = child->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
        }
        if (rest == nullptr)
            return child;
        if (Transform* found = child->Find(rest, false))
            return found;
    }
    return nullptr;
}

Transform* GameObject::Find(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool absolute = false;
    if (*path == '/')
    {
        ++path;
        absolute = true;
    }
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectList();
    if (lists == nullptr)
        return nullptr;

    GameObjectListNode* heads[2] = {&lists->tagged, &lists->untagged};
    for (GameObjectListNode* head : heads)
    {
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            const char* name = gameObject->GetName();
            const size_t length = std::strlen(name);
            // The name is compared as a prefix of the path.
            if (std::strncmp(path, name, length) != 0)
                continue;
            Transform* transform = gameObject->QueryComponent<Transform>();
            if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
                continue;
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0')
                return transform;
            if (Transform* found = transform->Find(rest, true))
                return found;
        }
    }
    return nullptr;
}

EngineString CalculateTransformPath(const Transform& transform, const Transform* ancestor)
{
    EngineString path;
    for (const Transform* t = &transform; t != nullptr && t != ancestor; t = t->GetParent())
    {
        EngineString segment(GameObjectName(*t));
        if (!path.empty())
        {
            segment += "/";
            segment += path;
        }
        path = segment;
    }
    return path;
}

// ---- [Notification] ---------------------------------------------------------------------------------

void Transform::SendTransformChanged(uint32_t flags)
{
    EnsureHierarchy();
    Queue(*m_Hierarchy);
    TransformChangeDispatch::DeliverTransformChanged(*m_Hierarchy, static_cast<int32_t>(m_Index), flags);
}

void Transform::SendTransformChangedAndMessages(uint32_t flags)
{
    EnsureHierarchy();
    const int32_t selfID = GetInstanceID();
    TransformChangeDispatch::DeliverTransformChanged(*m_Hierarchy, static_cast<int32_t>(m_Index), flags);
    if (TransformFromID(selfID) == nullptr)
        return;
    if (flags & kParentChanged)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->RefreshActivationAfterParentChange();
        MessageData none;
        SendMessageToHierarchy(kOnTransformParentChanged, none);
    }
    else if ((flags & kChildrenChangedRequest) && m_Father.Get() != nullptr)
    {
        SendToGameObject(m_Father.Get(), kOnTransformChildrenChanged);
    }
}

void Transform::QueueChangedSubtree()
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_Hierarchy;
    Queue(h);
    // The topmost slots with flags, found first: each delivery covers that slot's subtree, and
    // receivers may restructure the tree between deliveries. A subtree without receivers would
    // only have its flags cleared by its delivery: that is done here, without reading its
    // transform (an animated rig's bones under the Animator's own receiving root are the usual
    // case).
    dynamic_array<int32_t> tops(kMemTempAlloc);
    const int32_t first = static_cast<int32_t>(m_Index);
    int32_t s = first;
    uint32_t remaining = h.subtreeSize[first];
    while (remaining > 0)
    {
        if (h.messageFlags[s] != 0)
        {
            const uint32_t size = h.subtreeSize[s];
            bool anyReceiver = size == 1 && h.IsMessageReceiver(s);
            if (size > 1)
                h.ForEachRun(s, size, [&](int32_t begin, int32_t end) {
                    anyReceiver = anyReceiver || h.AnyMessageReceiverIn(begin, end);
                });
            if (anyReceiver)
                tops.push_back(h.transforms[s]->GetInstanceID());
            else if (size == 1)
                h.messageFlags[s] = 0;
            else
                h.ForEachRun(s, size, [&](int32_t begin, int32_t end) {
                    std::memset(h.messageFlags + begin, 0, size_t(end - begin));
                });
            for (uint32_t n = size; n > 0; --n)
                s = h.next[s];
            remaining -= size;
        }
        else
        {
            --remaining;
            s = h.next[s];
        }
    }
    for (int32_t id : tops)
    {
        Transform* t = TransformFromID(id);
        if (t == nullptr || t->m_Hierarchy == nullptr)
            continue;
        const uint32_t flags = t->m_Hierarchy->messageFlags[t->m_Index];
        if (flags != 0)
            TransformChangeDispatch::DeliverTransformChanged(*t->m_Hierarchy, static_cast<int32_t>(t->m_Index), flags);
    }
}
