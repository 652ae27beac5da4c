#pragma once
// HandlePool: 32-bit handles for slots in a growable array. A handle is the slot index (low
// 24 bits) and the slot's generation (high 8 bits), which advances each time the slot is
// handed out, so a stale handle stops matching once its slot is freed. Index 0 is reserved:
// no handle is 0. No lock.
//
//     HandlePool pool(kMemDynamicArray);
//     uint32_t h = pool.Allocate();       // 0x01000001
//     pool.IsValid(h);                    // true
//     pool.Free(h);                       // IsValid(h) is now false

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class HandlePool
{
public:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFF,
        kGenerationMask = 0xFF000000,
        kGenerationStep = 0x01000000,
        kNoFreeSlot = 0xFFFFFFFF,
    };

    explicit HandlePool(MemLabelIdentifier label);

    // A new handle; 0 (never valid) when all 16777215 indices are in use.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Returns the slot to the free list. A handle that is not valid is ignored, so a stale
    // handle cannot free a slot that has been handed out again.
    void Free(uint32_t handle);
    // The same by index; ignored for an index that is not in use.
    void FreeIndex(uint32_t index);
    // True when the slot of the handle's index holds exactly the handle.
    bool IsValid(uint32_t handle) const;
    // Every slot in use returns to the free list.
    void FreeAll();
    // Releases the slots; the next Allocate starts over as a new pool.
    void Clear();

    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_Slots.size()); }

private:
    void Reset();
    void FreeSlot(uint32_t index);

    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
};
