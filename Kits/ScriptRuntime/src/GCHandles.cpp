// 32-bit GC handles: an index into chunks of slots that never move (weak slots carry registered
// disappearing links). The top bit marks weak handles; index 0 is never used.
#include <cstring>
#include <mutex>
#include <vector>

#include "scriptrt/GC.h"
#include "scriptrt/Log.h"

namespace scriptrt
{

namespace
{

constexpr uint32_t kWeakBit = 0x80000000u;
constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kMaxChunks = 0x7FFFFFFFu / kChunkSlots;

enum SlotState : uint8_t
{
    kFree,
    kStrong,
    kWeakShort,
    kWeakLong
};

struct Chunk
{
    void** slots; // uncollectable (scanned): strong pointers; weak ones are stored hidden
    uint8_t states[kChunkSlots];
};

struct HandleTable
{
    std::mutex mutex;
    std::vector<Chunk*> chunks;
    std::vector<uint32_t> freeList;
    uint32_t next = 1;
    uint32_t live = 0;

    void** Slot(uint32_t index) { return &chunks[index / kChunkSlots]->slots[index % kChunkSlots]; }
    uint8_t& State(uint32_t index) { return chunks[index / kChunkSlots]->states[index % kChunkSlots]; }
    bool Valid(uint32_t index) { return index > 0 && index < next && State(index) != kFree; }

    uint32_t Take()
    {
        if (!freeList.empty())
        {
            uint32_t index = freeList.back();
            freeList.pop_back();
            return index;
        }
        if (next % kChunkSlots == 0 || chunks.empty())
        {
            if (chunks.size() >= kMaxChunks)
                return 0;
            auto* chunk = new Chunk;
            chunk->slots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kChunkSlots * sizeof(void*)));
            memset(chunk->states, 0, sizeof chunk->states);
            chunks.push_back(chunk);
        }
        return next++;
    }
};

// Immortal: late static destructors may still free handles.
HandleTable& Table()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

void* ReadHidden(void* slot)
{
    const GC_word hidden = *static_cast<GC_word*>(slot);
    return hidden ? GC_REVEAL_POINTER(hidden) : nullptr;
}

uint32_t NewHandle(System::Object* object, SlotState state)
{
    if (!object)
        return kNoGCHandle;
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    const uint32_t index = t.Take();
    if (!index)
    {
        Log(LogLevel::Error, "The GC handle table is full");
        return kNoGCHandle;
    }
    void** slot = t.Slot(index);
    t.State(index) = state;
    ++t.live;
    if (state == kStrong)
    {
        *slot = object;
        return index;
    }
    *reinterpret_cast<GC_word*>(slot) = GC_HIDE_POINTER(object);
    if (state == kWeakShort)
        GC_general_register_disappearing_link(slot, object);
    else
        GC_register_long_link(slot, object);
    return index | kWeakBit;
}

} // namespace

uint32_t GCHandleNew(System::Object* object)
{
    return NewHandle(object, kStrong);
}
uint32_t GCHandleNewWeak(System::Object* object, bool trackResurrection)
{
    return NewHandle(object, trackResurrection ? kWeakLong : kWeakShort);
}

bool GCHandleIsWeak(uint32_t handle)
{
    return handle != kNoGCHandle && (handle & kWeakBit);
}

namespace
{
// Both under the table's lock.
void FreeLocked(HandleTable& t, uint32_t handle)
{
    const uint32_t index = handle & ~kWeakBit;
    if (!t.Valid(index) || ((handle & kWeakBit) != 0) != (t.State(index) != kStrong))
    {
        Log(LogLevel::Error, "Freeing GC handle 0x%08x, which is not in use", handle);
        return;
    }
    void** slot = t.Slot(index);
    if (t.State(index) == kWeakShort)
        GC_unregister_disappearing_link(slot);
    else if (t.State(index) == kWeakLong)
        GC_unregister_long_link(slot);
    *slot = nullptr;
    t.State(index) = kFree;
    t.freeList.push_back(index);
    --t.live;
}

System::Object* GetTargetLocked(HandleTable& t, uint32_t handle)
{
    const uint32_t index = handle & ~kWeakBit;
    if (!t.Valid(index))
        return nullptr;
    void** slot = t.Slot(index);
    if (t.State(index) == kStrong)
        return static_cast<System::Object*>(*slot);
    // The collector clears weak slots under its lock; read them under it too.
    return static_cast<System::Object*>(GC_call_with_alloc_lock(&ReadHidden, slot));
}
} // namespace

void GCHandleFree(uint32_t handle)
{
    if (handle == kNoGCHandle)
        return;
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    FreeLocked(t, handle);
}

System::Object* GCHandleGetTarget(uint32_t handle)
{
    if (handle == kNoGCHandle)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    return GetTargetLocked(t, handle);
}

void GCHandleTakeTargets(const uint32_t* handles, size_t count, System::Object** outTargets)
{
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    t.freeList.reserve(t.freeList.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t handle = handles[i];
        outTargets[i] = nullptr;
        if (handle == kNoGCHandle)
            continue;
        // A strong handle in use, the usual case, is read and freed in place; anything else takes
        // the general path with its checks and messages.
        if ((handle & kWeakBit) == 0 && handle < t.next)
        {
            Chunk* chunk = t.chunks[handle / kChunkSlots];
            uint8_t& state = chunk->states[handle % kChunkSlots];
            if (state == kStrong)
            {
                void*& slot = chunk->slots[handle % kChunkSlots];
                outTargets[i] = static_cast<System::Object*>(slot);
                slot = nullptr;
                state = kFree;
                t.freeList.push_back(handle);
                --t.live;
                continue;
            }
        }
        outTargets[i] = GetTargetLocked(t, handle);
        FreeLocked(t, handle);
    }
}

uint32_t GCHandleCount()
{
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.live;
}

} // namespace scriptrt
