#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BatchAllocator.h"

// ---- Math helpers -------------------------------------------------------------------------------

namespace TransformMath
{
Vector3f SignOf(const Vector3f& scale)
{
    return Vector3f(std::signbit(scale.x) ? -1.0f : 1.0f, std::signbit(scale.y) ? -1.0f : 1.0f,
                    std::signbit(scale.z) ? -1.0f : 1.0f);
}

Quaternionf Mirror(const Quaternionf& q, const Vector3f& s)
{
    return Quaternionf(q.x * (s.y * s.z), q.y * (s.x * s.z), q.z * (s.x * s.y), q.w);
}

Vector3f GuardedReciprocal(const Vector3f& scale)
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = 1.0f / (std::fabs(scale[i]) < 1e-9f ? 1.0f : scale[i]);
    return r;
}

Quaternionf NormalizeRotation(const Quaternionf& q)
{
    return NormalizeSafe(q);
}
}

using namespace TransformMath;

namespace
{
Matrix3x3f RotationScaleMatrix(const TransformTRS& trs)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(trs.rotation, m);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= trs.scale[c];
    return m;
}

void TRSMatrix(const TransformTRS& trs, Matrix4x4f& out)
{
    out.SetTRS(trs.position, trs.rotation, trs.scale);
}

// Four float lanes (GCC and Clang vector extension): one matrix column per value.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 LoadColumn(const float* column)
{
    Float4 v;
    std::memcpy(&v, column, sizeof(v));
    return v;
}

inline void StoreColumn(float* column, Float4 v)
{
    std::memcpy(column, &v, sizeof(v));
}

template<int kLane>
inline Float4 Broadcast(Float4 v)
{
    return __builtin_shufflevector(v, v, kLane, kLane, kLane, kLane);
}

// out = parent × T·R·S of the record, for an affine parent: per column the same products and
// sums, in the same order, as MultiplyMatrices3x4, four rows at a time. The rotation matrix is
// QuaternionToMatrix3x3's, each entry formed by the same two or three operations, three
// entries per vector operation (lanes are computed independently, so the rounding is the same).
inline __attribute__((always_inline)) void MultiplyParentByTRS(const Matrix4x4f& parent, const TransformTRS& trs,
                                                               Matrix4x4f& out)
{
    const Float4 q = LoadColumn(&trs.rotation.x); // x y z w
    const Float4 twice = q * 2.0f;                // x2 y2 z2 -
    const Float4 squares = q * twice;             // xx yy zz -
    const Float4 products =
        __builtin_shufflevector(q, q, 0, 0, 1, 3) * __builtin_shufflevector(twice, twice, 1, 2, 2, 3); // xy xz yz -
    const Float4 wTerms =
        __builtin_shufflevector(q, q, 3, 3, 3, 3) * __builtin_shufflevector(twice, twice, 2, 1, 0, 3); // wz wy wx -
    const Float4 plus = products + wTerms;  // xy+wz xz+wy yz+wx -
    const Float4 minus = products - wTerms; // xy-wz xz-wy yz-wx -
    const Float4 diagonal =
        1.0f - (__builtin_shufflevector(squares, squares, 1, 0, 0, 3) +
                __builtin_shufflevector(squares, squares, 2, 2, 1, 3)); // 1-(yy+zz) 1-(xx+zz) 1-(xx+yy) -
    // Column c of the rotation, lane k = row k (lane 3 is not used).
    const Float4 diagonalPlus = __builtin_shufflevector(diagonal, plus, 0, 4, 1, 5);   // d0 p0 d1 p1
    const Float4 minusDiagonal = __builtin_shufflevector(minus, diagonal, 0, 5, 2, 6); // m0 d1 m2 d2
    const Float4 column0 = __builtin_shufflevector(diagonalPlus, minus, 0, 1, 5, 7);   // d0 p0 m1 -
    const Float4 column1 = __builtin_shufflevector(minusDiagonal, plus, 0, 1, 6, 3);   // m0 d1 p2 -
    const Float4 column2 = __builtin_shufflevector(plus, minusDiagonal, 1, 6, 7, 3);   // p1 m2 d2 -
    const Float4 scaled0 = column0 * trs.scale.x, scaled1 = column1 * trs.scale.y, scaled2 = column2 * trs.scale.z;

    const Float4 p0 = LoadColumn(parent.m_Data), p1 = LoadColumn(parent.m_Data + 4);
    const Float4 p2 = LoadColumn(parent.m_Data + 8), p3 = LoadColumn(parent.m_Data + 12);
    StoreColumn(out.m_Data, p0 * Broadcast<0>(scaled0) + p1 * Broadcast<1>(scaled0) + p2 * Broadcast<2>(scaled0));
    StoreColumn(out.m_Data + 4, p0 * Broadcast<0>(scaled1) + p1 * Broadcast<1>(scaled1) + p2 * Broadcast<2>(scaled1));
    StoreColumn(out.m_Data + 8, p0 * Broadcast<0>(scaled2) + p1 * Broadcast<1>(scaled2) + p2 * Broadcast<2>(scaled2));
    const Vector3f& t = trs.position;
    StoreColumn(out.m_Data + 12, p0 * t.x + p1 * t.y + p2 * t.z + p3);
}

// diag(guarded 1/S) · Rᵀ · translation(−P)
void InverseTRSMatrix(const TransformTRS& trs, Matrix4x4f& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(trs.rotation, r);
    const Vector3f inv = GuardedReciprocal(trs.scale);
    Matrix3x3f m;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m.Get(row, c) = inv[row] * r.Get(c, row);
    out.FromMatrix3x3(m);
    out.SetPosition(m.MultiplyVector3(-trs.position));
}

bool HandlesTransformChanged(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged);
}

uint32_t HasChangedMask()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch ? dispatch->GetHasChangedMask() : 0;
}

uint32_t StorageMovedMask()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch ? dispatch->GetKindMask(TransformChangeDispatch::kKindStorageMoved) : 0;
}

void CopySlot(const TransformHierarchy& source, int32_t from, TransformHierarchy& destination, int32_t to,
              uint32_t kindBits, bool reset, uint32_t& pendingAny)
{
    destination.localTransforms[to] = source.localTransforms[from];
    destination.transformType[to] = source.transformType[from];
    destination.subtreeSize[to] = source.subtreeSize[from];
    destination.transforms[to] = source.transforms[from];
    destination.SetMessageReceiver(to, source.IsMessageReceiver(from));
    destination.messageFlags[to] = 0;
    if (reset)
    {
        destination.interestMask[to] = kindBits;
        destination.pendingSystems[to] = kindBits;
    }
    else
    {
        const uint32_t interest = source.interestMask[from];
        destination.interestMask[to] = interest;
        destination.pendingSystems[to] = source.pendingSystems[from] | (kindBits & interest);
    }
    pendingAny |= destination.pendingSystems[to];
}
}

// ---- Blocks ---------------------------------------------------------------------------------------

void TransformHierarchy::Unlink(TransformHierarchy& h, int32_t first, int32_t last)
{
    const int32_t before = h.previous[first];
    const int32_t after = h.next[last];
    h.next[before] = after;
    if (after != -1)
        h.previous[after] = before;
    h.previous[first] = -1;
    h.next[last] = -1;
}

TransformAncestorPath::TransformAncestorPath(const TransformHierarchy& hierarchy, int32_t slot)
    : m_Overflow(kMemTempAlloc)
{
    int32_t depth = 0;
    for (int32_t a = hierarchy.parentIndices[slot]; a >= 0; a = hierarchy.parentIndices[a])
        ++depth;
    m_Count = depth;
    m_Slots = m_Inline;
    if (depth > kInline)
    {
        m_Overflow.resize_uninitialized(static_cast<size_t>(depth));
        m_Slots = m_Overflow.data();
    }
    for (int32_t a = hierarchy.parentIndices[slot]; a >= 0; a = hierarchy.parentIndices[a])
        m_Slots[--depth] = a;
}

TransformAccess TransformAccess::Get(const Transform& transform)
{
    return TransformAccess{transform.GetHierarchy(), static_cast<int32_t>(transform.GetHierarchyIndex())};
}

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    if (capacity == 0)
        capacity = 1;
    TransformHierarchy* h = nullptr;
    const size_t words = (capacity + 31) / 32;
    BatchAllocator batch;
    const int header = batch.Add(&h, -1, sizeof(TransformHierarchy), 1, 16);
    auto member = [&](size_t offset, size_t size, size_t count, size_t alignment) {
        batch.Add(reinterpret_cast<void*>(offset), header, size, count, alignment);
    };
    member(offsetof(TransformHierarchy, localTransforms), sizeof(TransformTRS), capacity, 16);
    member(offsetof(TransformHierarchy, parentIndices), sizeof(int32_t), capacity, 4);
    member(offsetof(TransformHierarchy, subtreeSize), sizeof(uint32_t), capacity, 4);
    member(offsetof(TransformHierarchy, messageReceivers), sizeof(uint32_t), words, 4);
    member(offsetof(TransformHierarchy, transforms), sizeof(Transform*), capacity, 8);
    member(offsetof(TransformHierarchy, messageFlags), sizeof(uint8_t), capacity, 1);
    member(offsetof(TransformHierarchy, transformType), sizeof(uint32_t), capacity, 4);
    member(offsetof(TransformHierarchy, pendingSystems), sizeof(uint32_t), capacity, 4);
    member(offsetof(TransformHierarchy, interestMask), sizeof(uint32_t), capacity, 4);
    member(offsetof(TransformHierarchy, next), sizeof(int32_t), capacity, 4);
    member(offsetof(TransformHierarchy, previous), sizeof(int32_t), capacity, 4);
    if (batch.Commit(kMemDefault) == nullptr)
        return nullptr;

    h->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->previous[i] = static_cast<int32_t>(i) - 1;
        h->next[i] = static_cast<int32_t>(i) + 1;
        h->transforms[i] = nullptr;
        h->pendingSystems[i] = 0;
        h->interestMask[i] = 0;
    }
    h->next[capacity - 1] = -1;
    h->firstFree = 0;
    h->queuePosition = -1;
    h->pendingAnyMask = 0;
    std::memset(h->messageReceivers, 0, words * sizeof(uint32_t));
    std::memset(h->messageFlags, 0, capacity);

    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const int32_t cachedKinds[4] = {0, 1, 2, 5};
    for (int i = 0; i < 4; ++i)
        h->kindMasks[i] = dispatch ? dispatch->GetKindMask(cachedKinds[i]) : 0;
    return h;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    if (hierarchy->queuePosition != -1)
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->RemoveFromQueue(*hierarchy);
    LabeledFree(hierarchy, kMemDefault);
}

void TransformHierarchy::TakeFirstSlots(TransformHierarchy& h, uint32_t count)
{
    const int32_t last = static_cast<int32_t>(count) - 1;
    h.firstFree = h.next[last];
    if (h.firstFree != -1)
        h.previous[h.firstFree] = -1;
    h.next[last] = -1;
}

void TransformHierarchy::EnsureCapacity(Transform& transform, uint32_t extraSlots)
{
    TransformHierarchy* h = transform.m_Hierarchy;
    const uint32_t need = extraSlots + h->subtreeSize[0];
    if (h->capacity < need)
        Reallocate(transform, need * 2);
}

void TransformHierarchy::Reallocate(Transform& transform, uint32_t newCapacity)
{
    TransformHierarchy* old = transform.m_Hierarchy;
    if (old == nullptr || newCapacity == old->capacity || newCapacity < old->subtreeSize[0])
        return;
    TransformHierarchy* fresh = Create(newCapacity);
    if (fresh == nullptr)
        return;
    CopySubtreeToNew(*old, 0, *fresh, StorageMovedMask(), false);
    UpdateTransformPointers(*fresh, 0);
    Destroy(old);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(*fresh);
}

void TransformHierarchy::BreakStoredParentCycle(Transform& transform)
{
    // Parent links read from a file can loop (A under B under A); the walk up to the root would
    // never end. Two walkers, one twice as fast, meet inside a loop if there is one, without
    // memory. The transform where the walk from `transform` enters the loop gives up its parent
    // and becomes the root, so everything the walk passed keeps its links.
    Transform* slow = &transform;
    Transform* fast = &transform;
    for (;;)
    {
        fast = fast->m_Father.Get();
        if (fast == nullptr)
            return;
        fast = fast->m_Father.Get();
        if (fast == nullptr)
            return;
        slow = slow->m_Father.Get();
        if (slow == fast)
            break;
    }
    Transform* entry = &transform;
    while (entry != fast)
    {
        entry = entry->m_Father.Get();
        fast = fast->m_Father.Get();
    }
    Transform* father = entry->m_Father.Get();
    auto slot = Transform::FindChildSlot(*father, *entry);
    if (slot != father->m_Children.end())
        father->m_Children.erase(slot);
    entry->m_Father = nullptr;
    LogMessage("A transform's parent links form a loop; the transform is made a root", 0, __FILE__, __LINE__,
               kLogModeErrorPlain, entry->GetInstanceID());
}

void TransformHierarchy::BuildFromRoot(Transform& transform)
{
    // Links read from a file may disagree (a parent that lists a child naming another parent, a
    // child its parent does not list) and nothing may have checked them yet: the block is built
    // from links that agree. A child joins the list of the parent it names; a listed child that
    // names another parent leaves the list.
    BreakStoredParentCycle(transform);
    Transform* root = &transform;
    while (Transform* father = root->m_Father.Get())
    {
        if (Transform::FindChildSlot(*father, *root) == father->m_Children.end())
            father->m_Children.push_back(root);
        root = father;
    }

    // Count through the children arrays.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    uint32_t count = 0;
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        ++count;
        for (size_t i = 0; i < t->m_Children.size();)
        {
            Transform* child = t->m_Children[i].Get();
            if (child != nullptr && child->m_Father.Get() == t)
            {
                stack.push_back(child);
                ++i;
                continue;
            }
            t->m_Children.erase(t->m_Children.begin() + i);
            LogMessage("A transform listed a child that is missing or has another parent; the link is dropped", 0,
                       __FILE__, __LINE__, kLogModeErrorPlain, t->GetInstanceID());
        }
    }

    TransformHierarchy* h = Create(count);
    if (h == nullptr)
        return;
    TakeFirstSlots(*h, count);

    // Blocks whose root is part of this tree: every record of theirs moves here.
    dynamic_array<TransformHierarchy*> oldBlocks(kMemTempAlloc);
    const uint32_t hasChanged = HasChangedMask();
    uint32_t pendingAny = 0;
    int32_t nextSlot = 0;
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        const int32_t slot = nextSlot++;
        TransformHierarchy* old = t->m_Hierarchy;
        const int32_t oldIndex = static_cast<int32_t>(t->m_Index);

        h->transforms[slot] = t;
        h->messageFlags[slot] = 0;
        h->subtreeSize[slot] = 1;
        h->parentIndices[slot] = slot == 0 ? -1 : static_cast<int32_t>(t->m_Father.Get()->m_Index);
        if (old != nullptr)
        {
            h->localTransforms[slot] = old->localTransforms[oldIndex];
            h->transformType[slot] = old->transformType[oldIndex];
            h->SetMessageReceiver(slot, old->IsMessageReceiver(oldIndex));
            h->pendingSystems[slot] = old->pendingSystems[oldIndex];
            h->interestMask[slot] = old->interestMask[oldIndex];
            if (oldIndex == 0)
                oldBlocks.push_back(old);
        }
        else
        {
            TransformTRS& trs = h->localTransforms[slot];
            trs.position = t->m_LocalPosition;
            trs.rotation = t->m_LocalRotation;
            trs.scale = t->m_LocalScale;
            trs.positionPad = 0.0f;
            trs.scalePad = 0.0f;
            h->transformType[slot] = ComputeTransformTypeOfScale(trs.scale);
            h->SetMessageReceiver(slot, HandlesTransformChanged(*t));
            h->pendingSystems[slot] = hasChanged;
            h->interestMask[slot] = hasChanged;
        }
        pendingAny |= h->pendingSystems[slot];
        t->m_Hierarchy = h;
        t->m_Index = static_cast<uint32_t>(slot);

        // Children pushed last-first so that they are visited in order.
        for (size_t i = t->m_Children.size(); i-- > 0;)
            if (Transform* child = t->m_Children[i].Get())
                stack.push_back(child);
    }
    // Parents precede their children in pre-order.
    for (int32_t slot = static_cast<int32_t>(count) - 1; slot > 0; --slot)
        h->subtreeSize[h->parentIndices[slot]] += h->subtreeSize[slot];
    h->pendingAnyMask = pendingAny;

    for (TransformHierarchy* old : oldBlocks)
        Destroy(old);
}

void TransformHierarchy::Dissolve(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    int32_t slot = 0;
    for (uint32_t n = hierarchy->subtreeSize[0]; n > 0; --n, slot = hierarchy->next[slot])
    {
        Transform* t = hierarchy->transforms[slot];
        const TransformTRS& trs = hierarchy->localTransforms[slot];
        t->SetStagedValues(trs.position, trs.rotation, trs.scale);
        t->m_Hierarchy = nullptr;
    }
    Destroy(hierarchy);
}

// ---- Record moves ---------------------------------------------------------------------------------

void TransformHierarchy::CopySubtreeToNew(const TransformHierarchy& source, int32_t slot,
                                          TransformHierarchy& destination, uint32_t kindBits, bool reset)
{
    const uint32_t count = source.subtreeSize[slot];
    TakeFirstSlots(destination, count);
    uint32_t pendingAny = 0;
    int32_t from = slot;
    for (uint32_t i = 0; i < count; ++i, from = source.next[from])
        CopySlot(source, from, destination, static_cast<int32_t>(i), kindBits, reset, pendingAny);
    destination.pendingAnyMask |= pendingAny;
}

void TransformHierarchy::MoveSubtree(const TransformHierarchy& source, int32_t slot, TransformHierarchy& destination,
                                     uint32_t kindBits, bool reset, int32_t& outFirst, int32_t& outLast)
{
    const uint32_t count = source.subtreeSize[slot];
    uint32_t pendingAny = 0;
    int32_t from = slot;
    int32_t to = destination.firstFree;
    outFirst = to;
    int32_t last = to;
    for (uint32_t i = 0; i < count; ++i, from = source.next[from])
    {
        CopySlot(source, from, destination, to, kindBits, reset, pendingAny);
        last = to;
        to = destination.next[to];
    }
    destination.firstFree = destination.next[last];
    if (destination.firstFree != -1)
        destination.previous[destination.firstFree] = -1;
    destination.next[last] = -1;
    destination.pendingAnyMask |= pendingAny;
    outLast = last;
}

void TransformHierarchy::LinkAfter(TransformHierarchy& h, int32_t first, int32_t last, int32_t after)
{
    const int32_t following = h.next[after];
    h.next[last] = following;
    if (following != -1)
        h.previous[following] = last;
    h.next[after] = first;
    h.previous[first] = after;
}

void TransformHierarchy::UnlinkToFree(TransformHierarchy& h, int32_t first, int32_t last)
{
    Unlink(h, first, last);
    h.next[last] = h.firstFree;
    if (h.firstFree != -1)
        h.previous[h.firstFree] = last;
    h.firstFree = first;
}

void TransformHierarchy::UpdateTransformPointers(TransformHierarchy& h, int32_t slot)
{
    int32_t s = slot;
    for (uint32_t n = h.subtreeSize[slot]; n > 0; --n, s = h.next[s])
    {
        Transform* t = h.transforms[s];
        t->m_Hierarchy = &h;
        t->m_Index = static_cast<uint32_t>(s);
        Transform* parent = t->m_Father.Get();
        h.parentIndices[s] = (s == 0 || parent == nullptr) ? -1 : static_cast<int32_t>(parent->m_Index);
    }
}

void TransformHierarchy::RebuildTransformLinks(TransformHierarchy& h, Transform* const* sourceTransforms,
                                               const int32_t* slotRemap, int32_t firstSlot)
{
    int32_t s = firstSlot;
    for (uint32_t n = h.subtreeSize[firstSlot]; n > 0; --n, s = h.next[s])
    {
        Transform* t = h.transforms[s];
        t->m_Hierarchy = &h;
        t->m_Index = static_cast<uint32_t>(s);
        const int32_t parentSlot = h.parentIndices[s];
        t->m_Father = parentSlot == -1 ? nullptr : h.transforms[parentSlot];
        const Transform* source = sourceTransforms[s];
        t->m_Children.resize_initialized(source->m_Children.size());
        for (size_t i = 0; i < source->m_Children.size(); ++i)
            t->m_Children[i] = h.transforms[slotRemap[source->m_Children[i]->m_Index]];
    }
}

void TransformHierarchy::AddToSubtreeSizes(TransformHierarchy& h, int32_t slot, int32_t delta)
{
    for (int32_t s = slot; s != -1; s = h.parentIndices[s])
        h.subtreeSize[s] = static_cast<uint32_t>(static_cast<int32_t>(h.subtreeSize[s]) + delta);
}

int32_t TransformHierarchy::GetLastSlotOfSubtree(const Transform& transform)
{
    const Transform* t = &transform;
    while (!t->m_Children.empty())
        t = t->m_Children.back().Get();
    return static_cast<int32_t>(t->m_Index);
}

// ---- Transform type -------------------------------------------------------------------------------

uint32_t ComputeTransformTypeOfScale(const Vector3f& s)
{
    const int negatives = (std::signbit(s.x) ? 1 : 0) + (std::signbit(s.y) ? 1 : 0) + (std::signbit(s.z) ? 1 : 0);
    if (negatives & 1)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    const float kThreshold = 1e-4f;
    const bool uniform =
        std::fabs(s.x - s.y) <= kThreshold && std::fabs(s.y - s.z) <= kThreshold && std::fabs(s.x - s.z) <= kThreshold;
    if (!uniform)
        return kNonUniformScaleTransform;
    const bool nearOne = std::fabs(s.x - 1.0f) <= kThreshold || std::fabs(s.y - 1.0f) <= kThreshold ||
                         std::fabs(s.z - 1.0f) <= kThreshold;
    return nearOne ? kNoScaleTransform : kUniformScaleTransform;
}

uint32_t ComputeTransformType(const TransformHierarchy& hierarchy, int32_t slot)
{
    return ComputeTransformTypeOfScale(hierarchy.localTransforms[slot].scale);
}

uint32_t TransformHierarchy::GetCombinedTransformType(const TransformHierarchy& h, int32_t slot)
{
    uint32_t type = h.transformType[slot];
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const uint32_t ancestor = h.transformType[a];
        type = (type | (ancestor & ~uint32_t(kOddNegativeScaleTransform))) ^ (ancestor & kOddNegativeScaleTransform);
    }
    if (type & kNonUniformScaleTransform)
        type &= ~uint32_t(kUniformScaleTransform);
    return type;
}

// ---- Change marking -------------------------------------------------------------------------------

void TransformHierarchy::MarkSubtree(TransformHierarchy& h, int32_t slot, uint32_t bits)
{
    uint32_t collected = 0;
    uint32_t* const pending = h.pendingSystems;
    const uint32_t* const interest = h.interestMask;
    const uint32_t count = h.subtreeSize[slot];
    h.PrefetchChangeArrays(slot, count);
    h.ForEachRun(slot, count, [&](int32_t first, int32_t end) {
        for (int32_t s = first; s < end; ++s)
        {
            const uint32_t marked = bits & interest[s];
            pending[s] |= marked;
            collected |= marked;
        }
    });
    h.pendingAnyMask |= collected;
}

void TransformHierarchy::MarkAncestors(TransformHierarchy& h, int32_t slot, uint32_t bits)
{
    uint32_t collected = 0;
    for (int32_t s = slot; s >= 0; s = h.parentIndices[s])
    {
        const uint32_t marked = bits & h.interestMask[s];
        h.pendingSystems[s] |= marked;
        collected |= marked;
    }
    h.pendingAnyMask |= collected;
}

void TransformHierarchy::SetLocalPositionWithoutNotification(TransformHierarchy& h, int32_t slot, const Vector3f& v)
{
    Vector3f& stored = h.localTransforms[slot].position;
    if (stored == v)
        return;
    stored = v;
    MarkSubtree(h, slot, h.kindMasks[0]);
    h.messageFlags[slot] |= Transform::kPositionChanged;
}

void TransformHierarchy::SetLocalRotationWithoutNotification(TransformHierarchy& h, int32_t slot, const Quaternionf& q)
{
    const Quaternionf normalized = NormalizeRotation(q);
    Quaternionf& stored = h.localTransforms[slot].rotation;
    if (stored == normalized)
        return;
    stored = normalized;
    MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1]);
    h.messageFlags[slot] |= Transform::kRotationChanged;
}

void TransformHierarchy::SetLocalScaleWithoutNotification(TransformHierarchy& h, int32_t slot, const Vector3f& v)
{
    Vector3f& stored = h.localTransforms[slot].scale;
    if (stored == v)
        return;
    stored = v;
    h.transformType[slot] = ComputeTransformTypeOfScale(v);
    MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2]);
    h.messageFlags[slot] |= Transform::kScaleChanged;
}

// ---- World-space conversions ----------------------------------------------------------------------

Vector3f TransformHierarchy::InverseTransformPosition(const TransformHierarchy& h, int32_t slot, const Vector3f& world)
{
    const TransformAncestorPath path(h, slot);
    Vector3f p = world;
    for (int32_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& a = h.localTransforms[path[i]];
        p = Scale(GuardedReciprocal(a.scale), RotateVectorByQuat(Conjugate(a.rotation), p - a.position));
    }
    return p;
}

Quaternionf TransformHierarchy::InverseTransformRotation(const TransformHierarchy& h, int32_t slot,
                                                         const Quaternionf& world)
{
    const TransformAncestorPath path(h, slot);
    Quaternionf q = world;
    for (int32_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& a = h.localTransforms[path[i]];
        q = Mirror(Conjugate(a.rotation) * q, SignOf(a.scale));
    }
    return q;
}

void TransformHierarchy::WorldToParentSpace(const TransformHierarchy& h, int32_t slot, Vector3f& inOutPosition,
                                            Quaternionf& inOutRotation)
{
    const TransformAncestorPath path(h, slot);
    for (int32_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& a = h.localTransforms[path[i]];
        const Quaternionf inverse = Conjugate(a.rotation);
        inOutPosition = Scale(GuardedReciprocal(a.scale), RotateVectorByQuat(inverse, inOutPosition - a.position));
        inOutRotation = Mirror(inverse * inOutRotation, SignOf(a.scale));
    }
}

bool TransformHierarchy::SetWorldPoseAndScaleMatrix(TransformHierarchy& h, int32_t slot, const Vector3f& position,
                                                    const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    WorldToParentSpace(h, slot, localPosition, localRotation);
    localRotation = NormalizeRotation(localRotation);

    // inverse(R(t)) · inverse(parent chain's R·S) · (world rotation · world scale)
    Matrix3x3f inverseChain = Matrix3x3f::identity;
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        Matrix3x3f r;
        QuaternionToMatrix3x3(trs.rotation, r);
        const Vector3f inv = GuardedReciprocal(trs.scale);
        Matrix3x3f step;
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                step.Get(row, c) = inv[row] * r.Get(c, row);
        inverseChain.Multiply(step);
    }
    Matrix3x3f world;
    QuaternionToMatrix3x3(rotation, world);
    world.Multiply(worldScale);
    Matrix3x3f local;
    QuaternionToMatrix3x3(localRotation, local);
    local.Transpose();
    local.Multiply(inverseChain);
    local.Multiply(world);
    const Vector3f localScale(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));

    TransformTRS& trs = h.localTransforms[slot];
    bool changed = false;
    if (trs.position != localPosition)
    {
        changed = true;
        trs.position = localPosition;
        MarkSubtree(h, slot, h.kindMasks[0]);
    }
    if (trs.rotation != localRotation)
    {
        changed = true;
        trs.rotation = localRotation;
        MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1]);
    }
    if (trs.scale != localScale)
    {
        changed = true;
        trs.scale = localScale;
        h.transformType[slot] = ComputeTransformTypeOfScale(localScale);
        MarkSubtree(h, slot, h.kindMasks[0] | h.kindMasks[1] | h.kindMasks[2]);
    }
    return changed;
}

// ---- World-space math -----------------------------------------------------------------------------

Vector3f CalculateGlobalPosition(const TransformHierarchy& h, int32_t slot)
{
    Vector3f p = h.localTransforms[slot].position;
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Scale(trs.scale, p));
    }
    return p;
}

Quaternionf CalculateGlobalRotation(const TransformHierarchy& h, int32_t slot)
{
    Quaternionf q = h.localTransforms[slot].rotation;
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        q = trs.rotation * Mirror(q, SignOf(trs.scale));
    }
    return q;
}

void CalculateGlobalPositionAndRotation(const TransformHierarchy& h, int32_t slot, Vector3f& outPosition,
                                        Quaternionf& outRotation)
{
    Vector3f p = h.localTransforms[slot].position;
    Quaternionf q = h.localTransforms[slot].rotation;
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Scale(trs.scale, p));
        q = trs.rotation * Mirror(q, SignOf(trs.scale));
    }
    outPosition = p;
    outRotation = q;
}

void CalculateLocalToWorldMatrix(const TransformHierarchy& h, int32_t slot, Matrix4x4f& out)
{
    TRSMatrix(h.localTransforms[slot], out);
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        Matrix4x4f parent;
        TRSMatrix(h.localTransforms[a], parent);
        Matrix4x4f product;
        MultiplyMatrices3x4(parent, out, product);
        out = product;
    }
}

void CalculateWorldToLocalMatrix(const TransformHierarchy& h, int32_t slot, Matrix4x4f& out)
{
    InverseTRSMatrix(h.localTransforms[slot], out);
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        Matrix4x4f parent;
        InverseTRSMatrix(h.localTransforms[a], parent);
        Matrix4x4f product;
        MultiplyMatrices3x4(out, parent, product);
        out = product;
    }
}

void CalculateGlobalScaleMatrix(const TransformHierarchy& h, int32_t slot, Matrix3x3f& out)
{
    Matrix3x3f chain = RotationScaleMatrix(h.localTransforms[slot]);
    for (int32_t a = h.parentIndices[slot]; a >= 0; a = h.parentIndices[a])
    {
        Matrix3x3f parent = RotationScaleMatrix(h.localTransforms[a]);
        parent.Multiply(chain);
        chain = parent;
    }
    QuaternionToMatrix3x3(CalculateGlobalRotation(h, slot), out);
    out.Transpose();
    out.Multiply(chain);
}

void CalculateLocalToWorldMatrices(const TransformAccess* transforms, size_t count, Matrix4x4f* outMatrices)
{
    constexpr size_t kLookAhead = 8;
    // Position in the list of each slot of the current hierarchy, −1 when not computed.
    dynamic_array<int32_t> listIndexOfSlot(kMemTempAlloc);
    size_t groupStart = 0;
    while (groupStart < count)
    {
        const TransformHierarchy& h = *transforms[groupStart].hierarchy;
        if (listIndexOfSlot.size() < h.capacity)
            listIndexOfSlot.resize_initialized(h.capacity, -1);
        size_t i = groupStart;
        for (; i < count && transforms[i].hierarchy == &h; ++i)
        {
            // The records of the entries a few steps on, and the matrix that will be written
            // there, are fetched while this one is computed.
            if (i + kLookAhead < count)
            {
                const TransformAccess& ahead = transforms[i + kLookAhead];
                __builtin_prefetch(ahead.hierarchy->localTransforms + ahead.index);
                __builtin_prefetch(ahead.hierarchy->parentIndices + ahead.index);
                __builtin_prefetch(outMatrices + i + kLookAhead, 1);
            }
            const int32_t slot = transforms[i].index;
            const int32_t parent = h.parentIndices[slot];
            const TransformTRS& trs = h.localTransforms[slot];
            if (parent < 0)
            {
                TRSMatrix(trs, outMatrices[i]);
            }
            else if (listIndexOfSlot[parent] >= 0)
            {
                MultiplyParentByTRS(outMatrices[listIndexOfSlot[parent]], trs, outMatrices[i]);
            }
            else
            {
                Matrix4x4f parentWorld;
                CalculateLocalToWorldMatrix(h, parent, parentWorld);
                MultiplyParentByTRS(parentWorld, trs, outMatrices[i]);
            }
            listIndexOfSlot[slot] = static_cast<int32_t>(i);
        }
        for (size_t j = groupStart; j < i; ++j)
            listIndexOfSlot[transforms[j].index] = -1;
        groupStart = i;
    }
}
