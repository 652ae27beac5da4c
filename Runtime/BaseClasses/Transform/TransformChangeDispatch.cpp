#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
TransformChangeDispatch* s_Dispatch = nullptr;

// Delivery pairs that fit on the stack.
constexpr uint32_t kStackPairs = 124;

// Receivers are kept by instance identifier: a receiver may destroy a later one.
struct DeliveryPair
{
    int32_t transformID;
    uint32_t flags;
};

// The pending bits and links of a hierarchy's first slots (where the used chain lies in a block
// that was built in one go), when the system has pending bits there.
void PrefetchPendingArrays(const TransformHierarchy& h, uint32_t bit)
{
    if (!(h.pendingAnyMask & bit))
        return;
    const uint32_t slots = h.capacity < 256 ? h.capacity : 256;
    __builtin_prefetch(h.subtreeSize);
    for (uint32_t offset = 0; offset < slots; offset += 16)
    {
        __builtin_prefetch(h.pendingSystems + offset, 1);
        __builtin_prefetch(h.next + offset);
    }
}
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return s_Dispatch;
}

TransformChangeDispatch::TransformChangeDispatch()
    : m_Queue(kMemDynamicArray), m_KindMasks{}, m_UsedSystems(0), m_NoQueueMask(0), m_HasChangedSystem(0)
{
}

void TransformChangeDispatch::Initialize()
{
    if (s_Dispatch != nullptr)
        return;
    void* memory = LabeledNew(sizeof(TransformChangeDispatch), kMemDefault, 16, __FILE__, __LINE__);
    s_Dispatch = new (memory) TransformChangeDispatch();
    s_Dispatch->m_HasChangedSystem =
        s_Dispatch->RegisterSystem(1u << kKindPosition | 1u << kKindRotation | 1u << kKindScale);
    s_Dispatch->m_NoQueueMask = 1u << s_Dispatch->m_HasChangedSystem;
}

void TransformChangeDispatch::Cleanup()
{
    if (s_Dispatch == nullptr)
        return;
    // Hierarchies that outlive the dispatch must not point into its queue.
    for (TransformHierarchy* h : s_Dispatch->m_Queue)
        h->queuePosition = -1;
    s_Dispatch->~TransformChangeDispatch();
    LabeledDelete(s_Dispatch, kMemDefault);
    s_Dispatch = nullptr;
}

int32_t TransformChangeDispatch::RegisterSystem(uint32_t kindsMask)
{
    if (m_UsedSystems == 0xFFFFFFFFu)
    {
        LogErrorMessage("Only up to 32 subystems are supported in TransformChangeDispatch");
        return -1;
    }
    const int32_t system = __builtin_ctz(~m_UsedSystems);
    const uint32_t bit = 1u << system;
    m_UsedSystems |= bit;
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        if (kindsMask & (1u << kind))
            m_KindMasks[kind] |= bit;
    return system;
}

void TransformChangeDispatch::SetSystemInterested(const TransformAccess& transform, int32_t system, bool interested)
{
    if (transform.hierarchy == nullptr || system < 0 || system >= kMaxSystems)
        return;
    TransformHierarchy& h = *transform.hierarchy;
    const uint32_t bit = 1u << system;
    if (interested)
    {
        h.interestMask[transform.index] |= bit;
        h.pendingSystems[transform.index] |= bit;
        h.pendingAnyMask |= bit;
        QueueHierarchy(h);
    }
    else
    {
        h.interestMask[transform.index] &= ~bit;
        h.pendingSystems[transform.index] &= ~bit;
    }
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    if (hierarchy.queuePosition != -1 || (hierarchy.pendingAnyMask & ~m_NoQueueMask) == 0)
        return;
    if (m_Queue.size() == m_Queue.capacity())
        m_Queue.reserve(m_Queue.capacity() == 0 ? 1 : m_Queue.capacity() * 2);
    hierarchy.queuePosition = static_cast<int32_t>(m_Queue.size());
    m_Queue.push_back(&hierarchy);
}

void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy& hierarchy)
{
    const int32_t position = hierarchy.queuePosition;
    if (position < 0 || static_cast<size_t>(position) >= m_Queue.size() || m_Queue[position] != &hierarchy)
        return;
    TransformHierarchy* last = m_Queue.back();
    m_Queue[position] = last;
    last->queuePosition = position;
    m_Queue.pop_back();
    hierarchy.queuePosition = -1;
}

void TransformChangeDispatch::GetAndClearChangedTransforms(int32_t system, dynamic_array<TransformAccess>& outChanged)
{
    if (system < 0 || system >= kMaxSystems)
        return;
    const uint32_t bit = 1u << system;
    size_t kept = 0;
    for (size_t q = 0; q < m_Queue.size(); ++q)
    {
        TransformHierarchy* h = m_Queue[q];
        // The next hierarchies' lines are on their way while this one is walked.
        if (q + 2 < m_Queue.size())
            __builtin_prefetch(m_Queue[q + 2]);
        if (q + 1 < m_Queue.size())
            PrefetchPendingArrays(*m_Queue[q + 1], bit);
        if (h->pendingAnyMask & bit)
        {
            // Room for every used slot first, so that the walk only writes.
            const uint32_t used = h->subtreeSize[0];
            const size_t start = outChanged.size();
            if (outChanged.capacity() < start + used)
                outChanged.reserve(std::max(outChanged.capacity() * 2, start + used));
            outChanged.resize_uninitialized(start + used);
            TransformAccess* out = outChanged.data() + start;
            uint32_t* const pending = h->pendingSystems;
            h->ForEachRun(0, used, [&](int32_t first, int32_t end) {
                for (int32_t slot = first; slot < end; ++slot)
                {
                    if (pending[slot] & bit)
                    {
                        pending[slot] &= ~bit;
                        *out++ = TransformAccess{h, slot};
                    }
                }
            });
            outChanged.resize_uninitialized(static_cast<size_t>(out - outChanged.data()));
            h->pendingAnyMask &= ~bit;
        }
        if (h->pendingAnyMask & ~m_NoQueueMask)
        {
            h->queuePosition = static_cast<int32_t>(kept);
            m_Queue[kept++] = h;
        }
        else
        {
            h->queuePosition = -1;
        }
    }
    m_Queue.resize_uninitialized(kept);
}

void TransformChangeDispatch::DeliverTransformChanged(TransformHierarchy& h, int32_t slot, uint32_t flags)
{
    const uint32_t count = h.subtreeSize[slot];
    uint8_t* const bytes = h.messageFlags;
    bool anyReceiver = false;
    h.ForEachRun(slot, count,
                 [&](int32_t first, int32_t end) { anyReceiver = anyReceiver || h.AnyMessageReceiverIn(first, end); });
    if (!anyReceiver)
    {
        // Nobody in the subtree listens: whatever the flags would become, they end as 0.
        h.ForEachRun(slot, count,
                     [&](int32_t first, int32_t end) { std::memset(bytes + first, 0, size_t(end - first)); });
        return;
    }

    bytes[slot] |= static_cast<uint8_t>(flags & 0x1F);
    const int32_t* const parents = h.parentIndices;
    h.ForEachRun(slot, count, [&](int32_t first, int32_t end) {
        for (int32_t s = first == slot ? first + 1 : first; s < end; ++s)
        {
            const uint32_t own = bytes[s];
            const uint32_t parent = bytes[parents[s]];
            bytes[s] = static_cast<uint8_t>((own | parent | 0x11) & (own != 0 ? 0xEF : 0xFF));
        }
    });

    DeliveryPair stackPairs[kStackPairs];
    DeliveryPair* pairs = stackPairs;
    if (count > kStackPairs)
        pairs = static_cast<DeliveryPair*>(
            LabeledMalloc(count * sizeof(DeliveryPair), alignof(DeliveryPair), kMemTempAlloc, 0, __FILE__, __LINE__));
    uint32_t recorded = 0;
    h.ForEachRun(slot, count, [&](int32_t first, int32_t end) {
        for (int32_t s = first; s < end; ++s)
        {
            if (h.IsMessageReceiver(s))
                pairs[recorded++] = DeliveryPair{h.transforms[s]->GetInstanceID(), flags | bytes[s]};
            bytes[s] = 0;
        }
    });

    // Receivers may change transforms again: the list and the flags are settled already.
    for (uint32_t i = 0; i < recorded; ++i)
    {
        MessageData data;
        data.SetInt(static_cast<int32_t>(pairs[i].flags));
        Object* transform = Object::IDToPointer(pairs[i].transformID);
        if (transform == nullptr)
            continue;
        if (GameObject* gameObject = static_cast<Transform*>(transform)->GetGameObjectPtr())
            gameObject->SendMessageAny(kOnTransformChanged, data);
    }
    if (pairs != stackPairs)
        LabeledFree(pairs, kMemTempAlloc);
}
