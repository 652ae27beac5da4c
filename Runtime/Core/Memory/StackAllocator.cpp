#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
// The top of an empty thread entry: a link that names no block.
char* s_NoBlockLink = reinterpret_cast<char*>(uintptr_t(8));
}

#define QUELLIN_EMPTY_STACK_STATE                                          \
    {                                                                      \
        reinterpret_cast<char*>(&s_NoBlockLink), nullptr, 0, 0, 0, nullptr \
    }
__thread StackAllocatorState g_StackAllocatorThreadStates[kStackAllocatorThreadStates]
    __attribute__((tls_model("local-exec"))) = {
        QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE,
        QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE, QUELLIN_EMPTY_STACK_STATE};
static_assert(kStackAllocatorThreadStates == 8, "one initialiser per entry");
#undef QUELLIN_EMPTY_STACK_STATE

namespace
{
inline uintptr_t AlignUp(uintptr_t x, size_t a)
{
    return (x + a - 1) & ~uintptr_t(a - 1);
}
inline size_t RoundTo16(size_t a)
{
    return (a + 15) & ~size_t(15);
}
}

StackAllocator::StackAllocator(size_t size, MemLabelIdentifier overflowLabel, const char* name, MemoryManager& manager)
    : BaseAllocator(name), m_ConfiguredSize(size), m_OverflowLabel(overflowLabel), m_Manager(manager)
{
    char* buffer = static_cast<char*>(m_Manager.Allocate(size, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    SetBuffer(buffer, buffer ? size : 0);
}

void StackAllocator::SetBuffer(char* buffer, size_t size)
{
    m_Buffer = buffer;
    m_BufferSize = size;
    m_ReservedBytes.store(size, std::memory_order_relaxed);
    State().freedBelowTop = 0;
    if (buffer && size >= 2 * kHeaderSize)
    {
        // The link at the top needs 8 bytes: the top never comes closer to the end. (A buffer
        // of 4 GiB or more uses only what keeps live bytes under 4 GiB.)
        State().top = buffer;
        State().limit = buffer + (((size < kUsableBytes ? size : kUsableBytes) - 8) & ~size_t(15));
        SetLink(State().top, NoBlock());
        UpdatePeakLimit();
        return;
    }
    // Nothing fits: every request overflows, and every free looks outside the buffer.
    m_NoBufferLink = NoBlock();
    State().top = reinterpret_cast<char*>(&m_NoBufferLink);
    State().limit = State().top;
    State().peakLimit = State().top;
}

void StackAllocator::UpdatePeakLimit()
{
    // Only while the buffer serves requests (SetBuffer and allocations in it call this).
    const uintptr_t room = reinterpret_cast<uintptr_t>(State().limit) - reinterpret_cast<uintptr_t>(m_Buffer);
    const uintptr_t reachable = room - kHeaderSize; // a buffer that serves has room >= 16
    const uintptr_t peak = State().peakBytes;
    State().peakLimit = m_Buffer + (peak < reachable ? peak : reachable);
}

void StackAllocator::MoveStateTo(StackAllocatorState& entry)
{
    entry.top = m_State->top;
    entry.limit = m_State->limit;
    entry.peakLimit = m_State->peakLimit;
    entry.PublishLive(m_State->live);
    entry.PublishPeak(m_State->peakBytes);
    entry.freedBelowTop = m_State->freedBelowTop;
    m_State = &entry;
}

void StackAllocator::LeaveThreadState()
{
    if (m_State == &m_OwnState)
        return;
    StackAllocatorState& entry = *m_State;
    m_OwnState = entry;
    m_State = &m_OwnState;
    EmptyThreadState(entry);
}

void StackAllocator::EmptyThreadState(StackAllocatorState& entry)
{
    entry.top = reinterpret_cast<char*>(&s_NoBlockLink);
    entry.limit = nullptr;
    entry.peakLimit = nullptr;
    entry.PublishLive(0);
    entry.PublishPeak(0);
    entry.freedBelowTop = 0;
}

StackAllocator::~StackAllocator()
{
    // A stack destroyed while it still serves a thread leaves that thread's entry empty
    // rather than pointing into a released buffer.
    LeaveThreadState();
    m_Manager.Deallocate(m_Buffer, kMemThread);
}

void* StackAllocator::AllocateAligned(size_t size, size_t alignment)
{
    if (size > kMaxBlockSize || alignment > m_BufferSize)
        return nullptr;
    char* const top = State().top;
    const uintptr_t block = AlignUp(reinterpret_cast<uintptr_t>(top) + kHeaderSize, alignment);
    const uintptr_t limit = reinterpret_cast<uintptr_t>(State().limit);
    if (block > limit || RoundTo16(size) > limit - block)
        return nullptr;
    char* const p = reinterpret_cast<char*>(block);
    const uint64_t gapSteps = uint64_t(p - kHeaderSize - top) / 16;
    if (gapSteps > kMaxGapSteps)
        return nullptr;
    // The gap lies under the header, so the link to the block beneath is copied next to it.
    SetLink(p - kHeaderSize, Link(top));
    const uint64_t word = kOneBlock | size;
    SetSizeWord(p, gapSteps << kGapShift | word);
    char* const newTop = p + RoundTo16(size);
    SetLink(newTop, gapSteps ? reinterpret_cast<char*>(block | kSlowTag) : p);
    State().top = newTop;
    CountAllocation(word);
    return p;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    // The inline path first; past its peak limit (or for size 0) the general one, which
    // records a new peak.
    void* block = alignment <= 16 && size ? TryAllocateIn(State(), size) : nullptr;
    if (!block)
        block = AllocateAligned(size, alignment > 16 ? alignment : 16);
    if (block)
        return block;
    return m_Manager.Allocate(size, RoundTo16(alignment), m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory, "",
                              __LINE__);
}

bool StackAllocator::FreeOtherBlock(char* block)
{
    if (!InBuffer(block))
        return false;
    char* const newest = Newest();
    if (block == newest)
    {
        // The top goes, and every freed block right beneath it (their bytes were counted
        // out when they were freed).
        CountFree(kOneBlock | BlockSize(block));
        char* top = RoomStart(block);
        while (State().freedBelowTop)
        {
            char* const below = Untagged(Link(top));
            if (below == NoBlock() || !(SizeWord(below) & kFreedMark))
                break;
            --State().freedBelowTop;
            top = RoomStart(below);
        }
        // Freed blocks further down: the block now on top leaves by this path too.
        if (State().freedBelowTop && Untagged(Link(top)) != NoBlock())
            TagLink(top);
        State().top = top;
        return true;
    }
    // Above the newest block: popped with the blocks over it, so freed already.
    if (newest == NoBlock() || block > newest)
        return true;
    const uint64_t word = SizeWord(block);
    if (word & kFreedMark)
        return true;
    SetSizeWord(block, word | kFreedMark);
    ++State().freedBelowTop;
    TagLink(State().top); // the newest block, over it, no longer pops inline
    CountFree(kOneBlock | (word & kBytesMask));
    return true;
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!TryFreeInBuffer(p))
        m_Manager.Deallocate(p, m_OverflowLabel);
    return true;
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (!InBuffer(p))
        return m_Manager.Reallocate(p, size, RoundTo16(alignment), m_OverflowLabel,
                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);

    char* const block = static_cast<char*>(p);
    const uint64_t word = SizeWord(block);
    const size_t oldSize = size_t(word & kBytesMask);
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0;
    if (aligned && size <= kMaxBlockSize)
    {
        bool inPlace = false;
        if (block == Newest())
        {
            // The top block grows or shrinks where it is while the buffer has room.
            const uintptr_t limit = reinterpret_cast<uintptr_t>(State().limit);
            if (RoundTo16(size) <= limit - reinterpret_cast<uintptr_t>(block))
            {
                char* const newTop = block + RoundTo16(size);
                SetLink(newTop, Link(State().top)); // the same block, tag and all
                State().top = newTop;
                inPlace = true;
            }
        }
        else
        {
            // A block beneath keeps its room; it can only shrink inside it.
            inPlace = oldSize >= size;
        }
        if (inPlace)
        {
            SetSizeWord(block, (word & ~kBytesMask) | size);
            if (size >= oldSize)
                CountAllocation(size - oldSize);
            else
                CountFree(oldSize - size);
            return block;
        }
    }
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

bool StackAllocator::Contains(const void* p) const
{
    if (p && !IsEmpty() && InBuffer(p))
        return true;
    BaseAllocator* overflow = m_Manager.GetAllocator(m_OverflowLabel);
    return overflow && overflow->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    return BlockSize(p);
}

void StackAllocator::FrameMaintenance(bool cleanup)
{
    if (!IsEmpty() || m_BufferSize == m_ConfiguredSize)
        return;
    char* buffer = static_cast<char*>(
        m_Manager.Reallocate(m_Buffer, m_ConfiguredSize, 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (buffer)
        SetBuffer(buffer, m_ConfiguredSize);
}
