#pragma once
// TransformHierarchy: the storage of one tree of transforms. A root transform and all of its
// descendants keep their local position, rotation and scale in one structure-of-arrays block, one
// slot per transform. The used slots form a chain in depth-first pre-order starting at slot 0 (the
// root), so a subtree is always slot s followed by the next (subtree size − 1) slots of the chain;
// the free slots form a second chain through the same next/previous arrays.
//
//     TransformAccess a = TransformAccess::Get(transform);
//     Vector3f world = CalculateGlobalPosition(*a.hierarchy, a.index);
//     for (int32_t s = a.index, n = a.hierarchy->subtreeSize[a.index]; n-- > 0; s = a.hierarchy->next[s])
//         ...                                            // t and its descendants, parents first
//
// The Transform class (Transform.h) owns the blocks: it creates them when a tree is attached,
// moves records between them when a transform changes parent and destroys them with the root.
// Main thread only; nothing here locks.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Transform;

// One slot's local values, each read as a four-float vector (the fourth float of position and
// scale is unused).
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionPad;
    Quaternionf rotation;
    Vector3f scale;
    float scalePad;
};

// Classification of a local scale (threshold 1e-4).
enum TransformType : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4, // an odd number of components has the sign bit set
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree; // head of the free chain, −1 when full
    TransformTRS* localTransforms;
    int32_t* parentIndices;     // −1 at slot 0
    uint32_t* subtreeSize;      // the slot itself included
    uint32_t* messageReceivers; // one bit per slot: the game object handles "OnTransformChanged"
    Transform** transforms;     // owner of each used slot
    uint8_t* messageFlags;      // change bits not yet delivered as "OnTransformChanged"
    int32_t queuePosition;      // in the change dispatch's queue, −1 when not queued
    uint32_t pendingAnyMask;    // OR of every system bit marked pending since the last clear
    uint32_t kindMasks[4];      // the dispatch's masks of change kinds 0, 1, 2 and 5
    uint32_t* pendingSystems;   // per slot: one bit per registered system
    uint32_t* interestMask;     // per slot: the systems that want to hear about it
    uint32_t* transformType;    // per slot: TransformType bits of the local scale
    int32_t* next;
    int32_t* previous;

    bool IsMessageReceiver(int32_t slot) const { return (messageReceivers[slot >> 5] >> (slot & 31)) & 1u; }
    void SetMessageReceiver(int32_t slot, bool on)
    {
        const uint32_t bit = 1u << (slot & 31);
        messageReceivers[slot >> 5] = on ? (messageReceivers[slot >> 5] | bit) : (messageReceivers[slot >> 5] & ~bit);
    }
    uint32_t GetUsedCount() const { return subtreeSize[0]; }
    // True when a slot in first … end − 1 has its receiver bit set.
    bool AnyMessageReceiverIn(int32_t first, int32_t end) const
    {
        int32_t word = first >> 5;
        const int32_t lastWord = (end - 1) >> 5;
        uint32_t mask = ~0u << (first & 31);
        for (; word < lastWord; ++word, mask = ~0u)
            if (messageReceivers[word] & mask)
                return true;
        return (messageReceivers[word] & mask & (~0u >> (31 - ((end - 1) & 31)))) != 0;
    }

    // Asks for the cache lines that marking the subtree at `slot` and delivering its message read
    // (up to `count` slots, 256 at most), so that their misses overlap instead of coming one
    // stream after the other. Setters call it before they know the subtree's size.
    void PrefetchChangeArrays(int32_t slot, uint32_t count) const
    {
        const uint32_t room = capacity - static_cast<uint32_t>(slot);
        const uint32_t slots = count < room ? (count < 256 ? count : 256) : room;
        __builtin_prefetch(subtreeSize + slot);
        __builtin_prefetch(messageReceivers + (slot >> 5));
        for (uint32_t offset = 0; offset < slots; offset += 16)
        {
            __builtin_prefetch(interestMask + slot + offset);
            __builtin_prefetch(pendingSystems + slot + offset, 1);
            __builtin_prefetch(next + slot + offset);
            if ((offset & 63) == 0)
                __builtin_prefetch(messageFlags + slot + offset, 1);
        }
    }

    // Calls visit(first, end) for each run of consecutive slot numbers first … end − 1 that the
    // used chain passes through, in chain order, covering `count` slots from `slot`. A block
    // built in one go keeps its chain in slot order, so a subtree is mostly one run: the loops
    // inside step through the arrays by index, and the links are compared as they are read
    // instead of each load waiting for the one before it.
    template<class Visit>
    void ForEachRun(int32_t slot, uint32_t count, Visit&& visit) const
    {
        while (count > 0)
        {
            int32_t end = slot + 1;
            uint32_t taken = 1;
            while (taken < count && next[end - 1] == end)
            {
                ++end;
                ++taken;
            }
            visit(slot, end);
            count -= taken;
            if (count == 0)
                return;
            slot = next[end - 1];
        }
    }

    // ---- Blocks
    // A block of `capacity` slots (at least 1), every slot free, allocated with kMemDefault ("Default").
    static TransformHierarchy* Create(uint32_t capacity);
    // Leaves the dispatch queue when queued, then frees the block.
    static void Destroy(TransformHierarchy* hierarchy);
    // Makes the first k slots of a fresh block the used chain 0 … k − 1.
    static void TakeFirstSlots(TransformHierarchy& hierarchy, uint32_t count);

    // Growth of the block that holds `transform` so that `extraSlots` more transforms fit.
    static void EnsureCapacity(Transform& transform, uint32_t extraSlots);
    // A fresh block of the new capacity holding the whole tree; nothing when the capacity is the same.
    static void Reallocate(Transform& transform, uint32_t newCapacity);

    // Storage for the whole tree of `transform` (from its topmost ancestor), slots in pre-order.
    static void BuildFromRoot(Transform& transform);
    // Cuts a loop in the parent links above `transform` (read from a file), with an error.
    static void BreakStoredParentCycle(Transform& transform);
    // Copies every record back to its transform's staged values, detaches them and frees the block.
    static void Dissolve(TransformHierarchy* hierarchy);

    // ---- Record moves (see Transform::SetParent)
    // Copies the subtree at `slot` into the first slots of a fresh destination. `kindBits` are
    // marked pending on interested slots; with `reset`, pending = interest = kindBits.
    static void CopySubtreeToNew(const TransformHierarchy& source, int32_t slot, TransformHierarchy& destination,
                                 uint32_t kindBits, bool reset);
    // Moves the subtree at `slot` into the destination's free slots; returns the run taken
    // (linked in order, cut off at its end).
    static void MoveSubtree(const TransformHierarchy& source, int32_t slot, TransformHierarchy& destination,
                            uint32_t kindBits, bool reset, int32_t& outFirst, int32_t& outLast);
    static void LinkAfter(TransformHierarchy& hierarchy, int32_t first, int32_t last, int32_t after);
    // Takes the run first … last out of the used chain without freeing it.
    static void Unlink(TransformHierarchy& hierarchy, int32_t first, int32_t last);
    static void UnlinkToFree(TransformHierarchy& hierarchy, int32_t first, int32_t last);
    // Back-pointers and parent indices of the subtree at `slot`.
    static void UpdateTransformPointers(TransformHierarchy& hierarchy, int32_t slot);
    // After records were copied by cloning: rebuilds transforms' links along the chain from
    // `firstSlot` (sourceTransforms and slotRemap are indexed by destination slot).
    static void RebuildTransformLinks(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                                      const int32_t* slotRemap, int32_t firstSlot);

    static void AddToSubtreeSizes(TransformHierarchy& hierarchy, int32_t slot, int32_t delta);
    static int32_t GetLastSlotOfSubtree(const Transform& transform);
    static uint32_t GetCombinedTransformType(const TransformHierarchy& hierarchy, int32_t slot);

    // ---- Change marking (the masks are TransformChangeDispatch's)
    // pending |= bits AND interest for every slot of the subtree at `slot`.
    static void MarkSubtree(TransformHierarchy& hierarchy, int32_t slot, uint32_t bits);
    // The same for the slot and each of its ancestors.
    static void MarkAncestors(TransformHierarchy& hierarchy, int32_t slot, uint32_t bits);

    // ---- Local setters without notification: they mark pending bits and OR the message flag
    // (1 position, 2 rotation, 8 scale) into the slot; nothing is delivered or queued.
    static void SetLocalPositionWithoutNotification(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& v);
    static void SetLocalRotationWithoutNotification(TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& q);
    static void SetLocalScaleWithoutNotification(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& v);

    // ---- World-to-parent-space conversions (from the root down to the parent of `slot`)
    static Vector3f InverseTransformPosition(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& world);
    static Quaternionf InverseTransformRotation(const TransformHierarchy& hierarchy, int32_t slot,
                                                const Quaternionf& world);
    static void WorldToParentSpace(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& inOutPosition,
                                   Quaternionf& inOutRotation);
    // Sets the slot's local pose so that its world pose is (position, rotation, rotation matrix ·
    // scale matrix) as far as a local scale can express it; marks what changed. True when anything
    // changed.
    static bool SetWorldPoseAndScaleMatrix(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position,
                                           const Quaternionf& rotation, const Matrix3x3f& worldScale);
};

// (hierarchy, slot) of one transform; slots are not kept across hierarchy changes.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;

    static TransformAccess Get(const Transform& transform);
};

// The ancestors of a slot from the root down (the slot itself excluded); no allocation for
// depths up to 64.
class TransformAncestorPath
{
public:
    TransformAncestorPath(const TransformHierarchy& hierarchy, int32_t slot);
    TransformAncestorPath(const TransformAncestorPath&) = delete;
    TransformAncestorPath& operator=(const TransformAncestorPath&) = delete;
    int32_t Count() const { return m_Count; }
    int32_t operator[](int32_t i) const { return m_Slots[i]; }

private:
    static constexpr int32_t kInline = 64;
    int32_t m_Inline[kInline];
    dynamic_array<int32_t> m_Overflow;
    int32_t* m_Slots;
    int32_t m_Count;
};

// TransformType bits of the slot's local scale.
uint32_t ComputeTransformType(const TransformHierarchy& hierarchy, int32_t slot);
uint32_t ComputeTransformTypeOfScale(const Vector3f& scale);

// ---- World-space math on slots (walks the parent indices up to slot 0) ----------------------
Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t slot);
Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t slot);
void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& outPosition,
                                        Quaternionf& outRotation);
// The product of the T·R·S matrices from the root down to the slot.
void CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out);
// Its inverse, built from the inverses (scale components below 1e-9 in magnitude act as 1).
void CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out);
// inverse(world rotation) × (R·S of the root) × … × (R·S of the slot).
void CalculateGlobalScaleMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix3x3f& out);
// World matrices of a list of transforms in which, within one hierarchy, parents come before
// their children (the order TransformChangeDispatch::GetAndClearChangedTransforms gives): a
// parent computed earlier in the list is reused, so a changed subtree costs one product per slot.
void CalculateLocalToWorldMatrices(const TransformAccess* transforms, size_t count, Matrix4x4f* outMatrices);

// Small helpers shared with the transform operations.
namespace TransformMath
{
// −1 for a component whose sign bit is set (−0 included), +1 otherwise.
Vector3f SignOf(const Vector3f& scale);
// (x · sy · sz, y · sx · sz, z · sx · sy, w)
Quaternionf Mirror(const Quaternionf& q, const Vector3f& sign);
// 1/s per component; components below 1e-9 in magnitude are taken as 1 first.
Vector3f GuardedReciprocal(const Vector3f& scale);
// Divided by its length; the identity for a squared length at most 1e-30.
Quaternionf NormalizeRotation(const Quaternionf& q);
}
