#pragma once
// TransformChangeDispatch: lets up to 32 systems hear which transforms changed since they last
// looked. Each system registers with the kinds of change it cares about and gets one bit; every
// transform slot carries an interest mask and a pending mask of those bits, and a hierarchy with
// pending bits of a queue-using system joins a queue of changed hierarchies.
//
//     TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
//     int32_t bounds = dispatch.RegisterSystem(1 << TransformChangeDispatch::kKindPosition |
//                                              1 << TransformChangeDispatch::kKindRotation);
//     dispatch.SetSystemInterested(TransformAccess::Get(hull), bounds, true);   // per transform
//     ...                                                    // transforms move
//     dynamic_array<TransformAccess> changed(kMemTempAlloc);
//     GetTransformChangeDispatch()->GetAndClearChangedTransforms(bounds, changed);
//
// New transforms are interesting only to the built-in "has changed" system (bit 0), which never
// queues and whose bits nothing clears; other systems choose their transforms with
// SetSystemInterested. Register systems at start-up: a hierarchy block copies the kind masks when
// it is created, so blocks made earlier do not mark a later system. Change work runs on the
// calling thread. Main thread only.
//
// Separately, components that handle "OnTransformChanged" get it synchronously right after each
// change (DeliverTransformChanged), with the bits of Transform's message flags.

#include <cstdint>

#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class TransformChangeDispatch
{
public:
    // Change kinds (bit j of a registration mask is kind j).
    enum
    {
        kKindPosition = 0,
        kKindRotation = 1,
        kKindScale = 2,
        kKindStorageMoved = 3,    // records copied into another block
        kKindChildrenChanged = 4, // a child added, removed or reordered (marked up the ancestors)
        kKindUnused5 = 5,
        kKindCount = 6,
    };
    static constexpr int32_t kMaxSystems = 32;

    // Static initialisation and clean-up of the Transform class.
    static void Initialize();
    static void Cleanup();

    // A system index 0-31, or −1 (with an error) when all 32 are taken.
    int32_t RegisterSystem(uint32_t kindsMask);
    uint32_t GetKindMask(int32_t kind) const { return m_KindMasks[kind]; }
    uint32_t GetUsedSystems() const { return m_UsedSystems; }
    uint32_t GetNoQueueMask() const { return m_NoQueueMask; }
    int32_t GetHasChangedSystem() const { return m_HasChangedSystem; }
    uint32_t GetHasChangedMask() const { return 1u << m_HasChangedSystem; }

    // Adds or removes the system in the slot's interest mask; a newly interested slot is pending.
    void SetSystemInterested(const TransformAccess& transform, int32_t system, bool interested);

    // Appends the hierarchy unless it is queued or has only pending bits that do not queue.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    // Moves the last queued hierarchy into its place (block destruction).
    void RemoveFromQueue(TransformHierarchy& hierarchy);
    size_t GetQueueSize() const { return m_Queue.size(); }
    TransformHierarchy* GetQueuedHierarchy(size_t index) const { return m_Queue[index]; }

    // Every transform with the system's pending bit, queue order then chain order (parents before
    // children), and clears that bit. Hierarchies left with no queue-using pending bit leave the queue.
    void GetAndClearChangedTransforms(int32_t system, dynamic_array<TransformAccess>& outChanged);

    // "OnTransformChanged" for the subtree at `slot`: the slot's flags gain `flags`, descendants
    // gain position and changed-through-parent plus their parent's flags; every receiver in the
    // subtree gets `flags` OR its accumulated flags, and all flags of the subtree are cleared.
    static void DeliverTransformChanged(TransformHierarchy& hierarchy, int32_t slot, uint32_t flags);

private:
    TransformChangeDispatch();

    dynamic_array<TransformHierarchy*> m_Queue;
    uint32_t m_KindMasks[kKindCount];
    uint32_t m_UsedSystems;
    uint32_t m_NoQueueMask;
    int32_t m_HasChangedSystem;
};

// Null outside the Transform class's start-up and shut-down.
TransformChangeDispatch* GetTransformChangeDispatch();
