#pragma once
// ThreadsafeLinearAllocator ("ALLOC_TEMP_JOB"): job temporary memory (kMemTempJobAlloc). Blocks of a
// fixed size are filled by atomic bumps from any thread; a block is reused once its last
// allocation is freed. Memory must be freed within four frames: FrameMaintenance warns about
// allocations older than that. Requests that do not fit a block, and all requests while
// every block is busy, go to kMemTempOverflow. Contains is exact: inside one of the blocks, or one of
// the live label-3 blocks it indexed.
//
// Threads are spread over kLanes groups, each with a current block of its own, so threads of
// different groups bump different blocks and do not fight over one cache line. A group takes
// its first block on its first request; the constructing thread's group has one from the start.
// The first kOwnLanes groups each belong to one living thread at a time (taken on the thread's
// first request, given back when it ends): such a thread bumps its block with a plain store
// and pins it with one atomic addition. Threads beyond them share the remaining groups, where
// the bump and the pin are atomic and checked against each other.
//
//     ThreadsafeLinearAllocator jobTemp(256 * 1024, 64, "ALLOC_TEMP_JOB", manager);
//     void* p = jobTemp.Allocate(1024, 16);   // any thread
//     jobTemp.Deallocate(p);                  // any thread, within four frames

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LiveBlockIndex.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class MemoryManager;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name, MemoryManager& manager);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    // The memory manager's direct routes, the same as Allocate(size, 16) and as Contains then
    // Deallocate (false, with nothing done, when p is not this allocator's).
    void* AllocateAligned16(size_t size);
    bool DeallocateIfOwned(void* p);
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    // Whether the header in front of p carries this allocator's tag (live or freed). Reads
    // in front of p: only for pointers known to come from a job allocator (Contains says).
    static bool HasTag(const void* p);
    static bool CameFromOverflow(const void* p);

    // The current block of the calling thread's group: -1 when none is free (overflow), -2
    // before the group's first request.
    int GetCurrentBlockIndex() const { return m_Lanes[LaneOfCallingThread()].current.load(); }
    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    int GetFrameIndex() const { return m_FrameIndex.load(); }

private:
    // One cache line per block, and the hot counters apart from each other, so threads
    // bumping one block do not slow down reads of the others.
    struct alignas(64) Block
    {
        char* memory;
        std::atomic<uint32_t> used;
        // Live allocations of the block, one 16-bit lane per frame index at allocation: the
        // block is idle when the word is 0, and one atomic addition keeps both the block's
        // count and its share of the frame's count.
        std::atomic<uint64_t> live;
    };
    static uint64_t LaneUnit(int frame) { return uint64_t(1) << (16 * frame); }

    enum
    {
        kOwnLanes = 12,
        kSharedLanes = 4,
        kLanes = kOwnLanes + kSharedLanes,
        kNoBlockYet = -2
    };
    struct alignas(64) Lane
    {
        std::atomic<int> current{kNoBlockYet};
    };
    static int LaneOfCallingThread();
    static int TakeLane();
    // The calling thread's group, or -1 before its first request.
    static int LaneIfTaken();

    void* AllocateInLane(size_t size, size_t alignment, size_t range, int laneIndex);
    void* AllocateShared(size_t size, size_t alignment, size_t range, int laneIndex);
    void* AllocateOverflow(size_t size, size_t alignment);
    bool InCurrentBlockOfCallingThread(const void* p) const;
    void ReleaseBlockLocked(int index);
    bool NextBlockLocked(Lane& lane);
    bool IsCurrentLocked(int index) const;
    void SetCurrentLocked(Lane& lane, int index);
    void ReleaseBlock(int index, int frame);
    int64_t LiveInFrame(int frame) const;

    int m_BlockSize;
    int m_MaxBlocks;
    // Smallest reserved range: keeps a block below 32768 ranges, so a lane cannot overflow.
    size_t m_MinRange;
    Block* m_Blocks = nullptr;
    // The blocks' memory again, apart from the counters other threads write: Contains reads
    // only these.
    char** m_BlockStarts = nullptr;
    MemoryManager& m_Manager;
    Mutex m_Mutex;
    Lane m_Lanes[kLanes];
    // Groups without a current block (-1): a block emptied meanwhile becomes current for one.
    alignas(64) std::atomic<int> m_ExhaustedLanes{0};
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_FrameIndex{0};
    alignas(64) std::atomic<int> m_OverflowCount{0};
    std::atomic<int> m_OverflowFrameLive[4] = {};
    // The live blocks placed in label-3 memory: Contains knows them without reading their
    // headers.
    LiveBlockIndex m_OverflowBlocks;
    // Live allocations of each frame index when FrameMaintenance last reused it; what was
    // allocated in that frame since then, less what was freed of it, is the live count now
    // minus this. Only FrameMaintenance touches it.
    int64_t m_FrameBaseline[4] = {};
};
