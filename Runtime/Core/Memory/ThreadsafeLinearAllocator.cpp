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

// Threads take groups in turn as they first ask, so a few threads get a group each.
int ThreadsafeLinearAllocator::LaneOfCallingThread()
{
    static std::atomic<unsigned> s_NextLane{0};
    thread_local int t_Lane = -1;
    if (__builtin_expect(t_Lane < 0, 0))
        t_Lane = static_cast<int>(s_NextLane.fetch_add(1, std::memory_order_relaxed) % kLanes);
    return t_Lane;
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

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    size_t range = size + alignment + 15;
    if (range < size || range >= static_cast<size_t>(m_BlockSize))
        return AllocateOverflow(size, alignment);
    if (range < m_MinRange)
        range = m_MinRange;

    // Two atomic additions: the live lane of this frame pins the block, the used bytes
    // reserve the range.
    const int frame = m_FrameIndex.load(std::memory_order_relaxed);
    const uint64_t unit = LaneUnit(frame);
    Lane& lane = m_Lanes[LaneOfCallingThread()];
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
    char* p = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(start) + sizeof(Header), alignment));
    HeaderOf(p)->size = size;
    HeaderOf(p)->word = MakeWord(index, false, p - start, kLiveTag, frame);
    return p;
}

// A block whose last allocation goes becomes current again for a group that has none.
void ThreadsafeLinearAllocator::ReleaseBlock(int index, int frame)
{
    Block& block = m_Blocks[index];
    const uint64_t unit = LaneUnit(frame);
    if (block.live.fetch_sub(unit) != unit || m_ExhaustedLanes.load() == 0)
        return;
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
    if (Tag(word) != kLiveTag)
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__,
                   kLogModeErrorPlain, 0);
        return;
    }
    header->word = (word & ~(kTagMask << 32)) | (kFreedTag << 32);
    if (IsOverflow(word))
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

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (c >= m_BlockStarts[i] && c < m_BlockStarts[i] + m_BlockSize)
            return true;
    return m_OverflowCount.load() > 0 && m_OverflowBlocks.Contains(p);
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
