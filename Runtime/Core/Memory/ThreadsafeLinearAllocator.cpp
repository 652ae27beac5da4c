#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Header, 16 bytes right before the block: requested size, then one word of
// bits 0-7 block index, 8 overflow, 9-31 distance from the reserved range's start,
// 32-59 tag, 60-63 frame index at allocation.
constexpr uint64_t kLiveTag = 0x0D06F00D;
constexpr uint64_t kFreedTag = 0x0DCDCDCD;
constexpr uint64_t kTagMask = 0x0FFFFFFF;

struct Header
{
    uint64_t size;
    uint64_t word;
};

inline Header* HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header));
}
inline int BlockIndex(uint64_t word)
{
    return static_cast<int>(word & 0xFF);
}
inline bool IsOverflow(uint64_t word)
{
    return (word >> 8) & 1;
}
inline size_t Distance(uint64_t word)
{
    return static_cast<size_t>((word >> 9) & 0x7FFFFF);
}
inline uint64_t Tag(uint64_t word)
{
    return (word >> 32) & kTagMask;
}
inline int Frame(uint64_t word)
{
    return static_cast<int>(word >> 60);
}
inline uint64_t MakeWord(int block, bool overflow, size_t distance, uint64_t tag, int frame)
{
    return uint64_t(block & 0xFF) | (uint64_t(overflow) << 8) | (uint64_t(distance & 0x7FFFFF) << 9) | (tag << 32) |
           (uint64_t(frame & 0xF) << 60);
}
inline uintptr_t AlignUp(uintptr_t x, size_t a)
{
    return (x + a - 1) & ~uintptr_t(a - 1);
}
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name,
                                                     MemoryManager& manager)
    : BaseAllocator(name)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlocks > 256 ? 256 : maxBlocks)
    , m_MinRange(blockSize > 0 ? static_cast<size_t>(blockSize) >> 15 : 0)
    , m_Manager(manager)
{
    void* records = nullptr;
    // The block records, then the blocks' start addresses on lines of their own.
    if (m_MaxBlocks > 0 && posix_memalign(&records, alignof(Block), (sizeof(Block) + sizeof(char*)) * m_MaxBlocks) == 0)
    {
        m_Blocks = static_cast<Block*>(records);
        m_BlockStarts = reinterpret_cast<char**>(m_Blocks + m_MaxBlocks);
    }
    if (!m_Blocks)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    MutexLockGuard guard(m_Mutex);
    NextBlockLocked(m_Lanes[LaneOfCallingThread()]);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    for (int i = 0; i < m_BlockCount.load(); ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    LowLevelAllocator::Free(m_Blocks);
}

namespace
{
// The groups of one owner each, one bit a group: set while a living thread holds it.
std::atomic<uint32_t> s_OwnLanesTaken{0};
std::atomic<unsigned> s_NextSharedLane{0};
thread_local int t_Lane = -1;

// Gives the calling thread's own group back when the thread ends. Whatever the thread still
// frees or allocates after that (later thread-exit destructors) goes through a shared group,
// since another thread may already hold the one given back.
struct OwnLaneRelease
{
    int lane = -1;
    int sharedLane = 0;
    ~OwnLaneRelease()
    {
        if (lane < 0)
            return;
        t_Lane = sharedLane;
        s_OwnLanesTaken.fetch_and(~(uint32_t(1) << lane), std::memory_order_release);
    }
};
thread_local OwnLaneRelease t_OwnLaneRelease;
}

int ThreadsafeLinearAllocator::LaneOfCallingThread()
{
    const int lane = t_Lane;
    if (__builtin_expect(lane >= 0, 1))
        return lane;
    return TakeLane();
}

int ThreadsafeLinearAllocator::LaneIfTaken()
{
    return t_Lane;
}

// A thread's first request: a group of its own while one is free, else the shared groups in
// turn. Taking a group acquires what its last owner wrote into the group's blocks.
__attribute__((noinline)) int ThreadsafeLinearAllocator::TakeLane()
{
    static_assert(kOwnLanes <= 32, "one bit a group");
    const int shared =
        kOwnLanes + static_cast<int>(s_NextSharedLane.fetch_add(1, std::memory_order_relaxed) % kSharedLanes);
    constexpr uint32_t kAll = kOwnLanes == 32 ? ~uint32_t(0) : (uint32_t(1) << kOwnLanes) - 1;
    uint32_t taken = s_OwnLanesTaken.load(std::memory_order_relaxed);
    while ((taken & kAll) != kAll)
    {
        const int free = __builtin_ctz(~taken);
        if (s_OwnLanesTaken.compare_exchange_weak(taken, taken | (uint32_t(1) << free), std::memory_order_acquire,
                                                  std::memory_order_relaxed))
        {
            t_OwnLaneRelease.lane = free;
            t_OwnLaneRelease.sharedLane = shared;
            t_Lane = free;
            return free;
        }
    }
    t_Lane = shared;
    return shared;
}

bool ThreadsafeLinearAllocator::IsCurrentLocked(int index) const
{
    for (const Lane& lane : m_Lanes)
        if (lane.current.load(std::memory_order_relaxed) == index)
            return true;
    return false;
}

// Under the mutex, which every change of a group's current block takes.
void ThreadsafeLinearAllocator::SetCurrentLocked(Lane& lane, int index)
{
    const int before = lane.current.load(std::memory_order_relaxed);
    if (before == -1 && index != -1)
        m_ExhaustedLanes.fetch_sub(1);
    else if (before != -1 && index == -1)
        m_ExhaustedLanes.fetch_add(1);
    lane.current.store(index);
}

// Picks an idle block no group holds (or makes a new one) as the group's current block; -1
// when there is none. The group's own block comes first when it is idle: its memory is still
// in this core's cache, where another group's block would have to be fetched line by line.
bool ThreadsafeLinearAllocator::NextBlockLocked(Lane& lane)
{
    if (const int own = lane.current.load(); own >= 0)
    {
        // Taken away while it is checked: a thread that pinned it before sees the pin counted,
        // and one that pins it later finds it no longer current and starts over.
        lane.current.store(kNoBlockYet);
        const bool idle = m_Blocks[own].live.load() == 0;
        if (idle)
            m_Blocks[own].used.store(0);
        lane.current.store(own);
        if (idle)
            return true;
    }
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() == 0 && !IsCurrentLocked(i))
        {
            m_Blocks[i].used.store(0);
            SetCurrentLocked(lane, i);
            return true;
        }
    if (count < m_MaxBlocks)
        if (char* memory = static_cast<char*>(LowLevelAllocator::Malloc(m_BlockSize)))
        {
            m_Blocks[count].memory = memory;
            m_BlockStarts[count] = memory;
            m_Blocks[count].used.store(0);
            m_Blocks[count].live.store(0);
            m_BlockCount.store(count + 1);
            SetCurrentLocked(lane, count);
            return true;
        }
    SetCurrentLocked(lane, -1);
    return false;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment)
{
    m_OverflowCount.fetch_add(1);
    const size_t range = size + alignment + 15;
    char* start = range < size
                      ? nullptr
                      : static_cast<char*>(m_Manager.Allocate(range, 16, kMemTempOverflow,
                                                              kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (!start)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    char* p = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(start) + sizeof(Header), alignment));
    if (!m_OverflowBlocks.Insert(p))
    {
        m_Manager.Deallocate(start, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    const int frame = m_FrameIndex.load();
    HeaderOf(p)->size = size;
    HeaderOf(p)->word = MakeWord(0, true, p - start, kLiveTag, frame);
    m_OverflowFrameLive[frame].fetch_add(1);
    return p;
}

namespace
{
inline void* PlaceInRange(char* start, size_t size, size_t alignment, int index, int frame)
{
    char* p = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(start) + sizeof(Header), alignment));
    HeaderOf(p)->size = size;
    HeaderOf(p)->word = MakeWord(index, false, p - start, kLiveTag, frame);
    return p;
}
}

// A group of one owner: nobody else bumps its current block, and only its owner changes that
// block while it is one (a block is reset only when no group holds it), so the bump is a plain
// store and the live count's addition alone pins the block.
inline void* ThreadsafeLinearAllocator::AllocateInLane(size_t size, size_t alignment, size_t range, int laneIndex)
{
    if (__builtin_expect(laneIndex < kOwnLanes, 1))
    {
        const int index = m_Lanes[laneIndex].current.load(std::memory_order_acquire);
        if (__builtin_expect(index >= 0, 1))
        {
            Block& block = m_Blocks[index];
            const uint32_t used = block.used.load(std::memory_order_relaxed);
            const uint32_t end = used + static_cast<uint32_t>(range);
            if (__builtin_expect(end <= static_cast<uint32_t>(m_BlockSize), 1))
            {
                block.used.store(end, std::memory_order_relaxed);
                const int frame = m_FrameIndex.load(std::memory_order_relaxed);
                block.live.fetch_add(LaneUnit(frame));
                return PlaceInRange(block.memory + used, size, alignment, index, frame);
            }
        }
    }
    return AllocateShared(size, alignment, range, laneIndex);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    size_t range = size + alignment + 15;
    if (range < size || range >= static_cast<size_t>(m_BlockSize))
        return AllocateOverflow(size, alignment);
    if (range < m_MinRange)
        range = m_MinRange;
    return AllocateInLane(size, alignment, range, LaneOfCallingThread());
}

void* ThreadsafeLinearAllocator::AllocateAligned16(size_t size)
{
    return ThreadsafeLinearAllocator::Allocate(size, 16);
}

// Shared groups, and every request of an owned group that needs a new block or its first one.
// Two atomic additions: the live lane of this frame pins the block, the used bytes reserve the
// range.
__attribute__((noinline)) void* ThreadsafeLinearAllocator::AllocateShared(size_t size, size_t alignment, size_t range,
                                                                          int laneIndex)
{
    const int frame = m_FrameIndex.load(std::memory_order_relaxed);
    const uint64_t unit = LaneUnit(frame);
    Lane& lane = m_Lanes[laneIndex];
    char* start = nullptr;
    int index;
    for (;;)
    {
        index = lane.current.load();
        if (index < 0)
        {
            if (index == -1)
                return AllocateOverflow(size, alignment);
            MutexLockGuard guard(m_Mutex); // the group's first request
            if (lane.current.load() == kNoBlockYet)
                NextBlockLocked(lane);
            continue;
        }
        Block& block = m_Blocks[index];
        block.live.fetch_add(unit);
        // Raising the live count pins the block; if it stopped being the group's current block
        // meanwhile it may be about to be reset, so start over.
        if (lane.current.load() != index)
        {
            block.live.fetch_sub(unit);
            continue;
        }
        const uint32_t end = block.used.fetch_add(static_cast<uint32_t>(range)) + static_cast<uint32_t>(range);
        if (end <= static_cast<uint32_t>(m_BlockSize))
        {
            start = block.memory + end - range;
            break;
        }
        block.live.fetch_sub(unit);
        MutexLockGuard guard(m_Mutex);
        if (lane.current.load() == index)
            NextBlockLocked(lane);
    }
    return PlaceInRange(start, size, alignment, index, frame);
}

// A block whose last allocation goes becomes current again for a group that has none.
inline void ThreadsafeLinearAllocator::ReleaseBlock(int index, int frame)
{
    const uint64_t unit = LaneUnit(frame);
    if (__builtin_expect(m_Blocks[index].live.fetch_sub(unit) != unit || m_ExhaustedLanes.load() == 0, 1))
        return;
    ReleaseBlockLocked(index);
}

__attribute__((noinline)) void ThreadsafeLinearAllocator::ReleaseBlockLocked(int index)
{
    Block& block = m_Blocks[index];
    MutexLockGuard guard(m_Mutex);
    if (block.live.load() != 0 || IsCurrentLocked(index))
        return;
    for (Lane& lane : m_Lanes)
        if (lane.current.load() == -1)
        {
            block.used.store(0);
            SetCurrentLocked(lane, index);
            return;
        }
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    Header* header = HeaderOf(p);
    const uint64_t word = header->word;
    if (__builtin_expect(Tag(word) != kLiveTag, 0))
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__,
                   kLogModeErrorPlain, 0);
        return;
    }
    header->word = (word & ~(kTagMask << 32)) | (kFreedTag << 32);
    if (__builtin_expect(IsOverflow(word), 0))
    {
        m_OverflowBlocks.Remove(p);
        m_OverflowFrameLive[Frame(word)].fetch_sub(1);
        m_Manager.Deallocate(static_cast<char*>(p) - Distance(word), kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    ReleaseBlock(BlockIndex(word), Frame(word));
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    const size_t oldSize = HeaderOf(p)->size;
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0)
    {
        HeaderOf(p)->size = size;
        return p;
    }
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

// Most blocks are freed by the thread that took them, while its block is still current.
inline bool ThreadsafeLinearAllocator::InCurrentBlockOfCallingThread(const void* p) const
{
    const int lane = LaneIfTaken();
    if (lane < 0)
        return false;
    const int index = m_Lanes[lane].current.load(std::memory_order_acquire);
    if (index < 0)
        return false;
    const char* c = static_cast<const char*>(p);
    return c >= m_BlockStarts[index] && c < m_BlockStarts[index] + m_BlockSize;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (c >= m_BlockStarts[i] && c < m_BlockStarts[i] + m_BlockSize)
            return true;
    return m_OverflowCount.load() > 0 && m_OverflowBlocks.Contains(p);
}

bool ThreadsafeLinearAllocator::DeallocateIfOwned(void* p)
{
    if (!InCurrentBlockOfCallingThread(p) && !Contains(p))
        return false;
    ThreadsafeLinearAllocator::Deallocate(p);
    return true;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(HeaderOf(p)->size);
}

bool ThreadsafeLinearAllocator::HasTag(const void* p)
{
    const uint64_t tag = Tag(HeaderOf(p)->word);
    return tag == kLiveTag || tag == kFreedTag;
}

bool ThreadsafeLinearAllocator::CameFromOverflow(const void* p)
{
    return IsOverflow(HeaderOf(p)->word);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() != 0)
        {
            const uint32_t used = m_Blocks[i].used.load();
            total += used < static_cast<uint32_t>(m_BlockSize) ? used : m_BlockSize;
        }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_BlockCount.load()) * m_BlockSize;
}

int64_t ThreadsafeLinearAllocator::LiveInFrame(int frame) const
{
    int64_t live = m_OverflowFrameLive[frame].load();
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        live += static_cast<int64_t>((m_Blocks[i].live.load() >> (16 * frame)) & 0xFFFF);
    return live;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const int next = (m_FrameIndex.load() + 1) & 3;
    const int64_t live = LiveInFrame(next);
    if (live - m_FrameBaseline[next] > 0)
        LogMessage("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and "
                   "likely a leak",
                   0, "", __LINE__, kLogModeWarning, 0);
    m_FrameBaseline[next] = live;
    m_FrameIndex.store(next);
    if (!cleanup)
        return;
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() != 0)
            LogMessage("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
                       "performance",
                       0, "", __LINE__, kLogModeWarning, 0);
}
