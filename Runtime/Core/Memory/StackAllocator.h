#pragma once
// StackAllocator: one thread's temporary memory (kMemTempAlloc), a pointer bump in a fixed buffer.
// Blocks are freed in roughly reverse order: a block freed out of order keeps its room
// until every block above it is gone. Requests that do not fit go to the overflow label.
// Used only by its own thread, which takes no lock; its statistics may be read from any thread.
//
// Layout of the buffer. Every block has 16 bytes in front of it: the newest block beneath it
// (or none), then a word that holds the block's share of the live figures (one block and its
// size, so a free subtracts it as it stands), the alignment gap in front of the header and the
// freed mark.
// The word at the top (the first free byte) always names the newest block, so a free knows in
// one compare whether it pops the stack, and a pop only moves the top back: nothing else is
// written, and the link for the next block is already in place. A link carries a tag bit when
// its block must leave by the slower path: the block has a gap in front of its header (that
// path knows where its room begins), or blocks freed out of order may lie right beneath it
// (that path takes their room back too). A free out of order tags the link at the top, and a
// pop by the slower path tags the next one while freed blocks remain, so the compare alone
// sends every such pop there; a block allocated later sits above the tagged one and pops on
// the inline path. Live bytes stay under 4 GiB (a larger buffer
// uses only that much), so the peak compares the live word's low half.
//
// What every request touches (top, limits, live figures, peak) sits in a small state record.
// A stack that serves a thread keeps it in that thread's own thread-local storage, at a fixed
// offset from the thread pointer: the memory manager's inline paths then reach it without
// loading the stack's address. The live word changes by one add or subtract straight into that
// record. The inline allocation tests no peak: it stops at a lower limit, past which the
// allocation could lift live bytes above the peak, and the slower path there records the new
// peak exactly (live blocks lie below the top, so live bytes never exceed top - buffer, and a
// request of n bytes adds n).
// A stack used on its own (tests) keeps the record inside itself.
//
//     StackAllocator stack(64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager);
//     void* a = stack.Allocate(100, 16);
//     void* b = stack.Allocate(200, 16);
//     stack.Deallocate(b); // the top moves back over b
//     stack.Deallocate(a);

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <atomic>
#include <cstddef>

class MemoryManager;

// The part of a stack that every request touches. Only the owner thread writes it, and reads
// its own fields plainly; the live word and the peak are also read from other threads
// (ReadLive, ReadPeak), so the owner changes them with single stores (AddLive, SubtractLive,
// PublishPeak). Plain fields, so that thread-local entries need no constructor.
struct StackAllocatorState
{
    char* top;              // first free byte, 16-aligned; the link there names the newest block
    char* peakLimit;        // the highest top + size the inline path takes (see StackAllocator)
    uint64_t live;          // live blocks << 40 | live bytes
    uint32_t peakBytes;     // live bytes stay under 4 GiB
    uint32_t freedBelowTop; // blocks freed out of order that still hold their room
    char* limit;            // the highest top that still leaves room for the link

    uint64_t ReadLive() const { return __atomic_load_n(&live, __ATOMIC_RELAXED); }
    uint32_t ReadPeak() const { return __atomic_load_n(&peakBytes, __ATOMIC_RELAXED); }
    // kThreadEntry: the state is an entry of g_StackAllocatorThreadStates. An add or subtract
    // with a memory operand is one instruction on x86-64 and its store is a single aligned
    // store, so a reader on another thread sees the word before or after it, never a mix. It
    // names the field as the plain accesses do (thread pointer plus a register that holds the
    // entry's offset), so the processor hands each stored value straight to the next access
    // of the same place; written with an absolute offset instead, the add and subtract each
    // wait for the store before them and a pair took about three times as long. The thread
    // sanitizer sees the atomic store instead.
    template<bool kThreadEntry>
    void AddLive(uint64_t value)
    {
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
        if constexpr (kThreadEntry)
        {
            asm("addq %1, %%fs:%c2(%3)" : "+m"(live) : "r"(value), "i"(kLiveOffset), "r"(EntryOffset()));
            return;
        }
#endif
        __atomic_store_n(&live, live + value, __ATOMIC_RELAXED);
    }
    template<bool kThreadEntry>
    void SubtractLive(uint64_t value)
    {
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
        if constexpr (kThreadEntry)
        {
            asm("subq %1, %%fs:%c2(%3)" : "+m"(live) : "r"(value), "i"(kLiveOffset), "r"(EntryOffset()));
            return;
        }
#endif
        __atomic_store_n(&live, live - value, __ATOMIC_RELAXED);
    }
    void PublishLive(uint64_t value)
    {
        __atomic_store_n(&live, value, __ATOMIC_RELAXED);
    }
    void PublishPeak(uint32_t value)
    {
        __atomic_store_n(&peakBytes, value, __ATOMIC_RELAXED);
    }

private:
    static constexpr size_t kLiveOffset = 16;
    // The entry's place relative to the thread pointer (a link-time constant).
    uintptr_t EntryOffset() const
    {
        return reinterpret_cast<uintptr_t>(this) - reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
    }
};
static_assert(offsetof(StackAllocatorState, live) == 16, "the offset is written into the instructions above");

// One state record per thread-local slot of the thread temporary allocator (see
// TLSAllocator.h): the stack installed in slot i on a thread keeps its state in entry i.
// Executables only, so the entries sit at a fixed offset from the thread pointer. An entry
// that serves no stack is empty: no request fits (its limits are null) and its top names no
// block, so the inline paths over it fail without another test.
constexpr int kStackAllocatorThreadStates = 8;
extern __thread StackAllocatorState g_StackAllocatorThreadStates[kStackAllocatorThreadStates]
    __attribute__((tls_model("local-exec")));

class StackAllocator : public BaseAllocator
{
public:
    // The buffer of `size` bytes is taken from `manager` with kMemThread.
    StackAllocator(size_t size, MemLabelIdentifier overflowLabel, const char* name, MemoryManager& manager);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;

    // Exact from any thread: the owner publishes every change with one store.
    size_t GetAllocatedMemorySize() const override { return size_t(LiveWord() & kBytesMask); }
    int GetNumberOfAllocations() const override { return static_cast<int>(LiveWord() >> kCountShift); }
    size_t GetAllocatorOverhead() const override { return size_t(LiveWord() >> kCountShift) * kHeaderSize; }
    size_t GetPeakAllocatedMemorySize() const override { return State().ReadPeak(); }
    size_t GetReservedMemorySize() const override { return m_ReservedBytes.load(std::memory_order_relaxed); }

    bool IsEmpty() const { return Link(State().top) == NoBlock(); }
    bool InBuffer(const void* p) const
    {
        // One unsigned compare; false for every pointer while there is no buffer.
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(m_Buffer) < m_BufferSize;
    }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
    // Header size of a block inside the buffer (no overflow lookup).
    static size_t BlockSize(const void* p) { return size_t(SizeWord(p) & kBytesMask); }

    // Moves the state into `entry`, an empty entry of g_StackAllocatorThreadStates, when the
    // stack starts serving the calling thread. LeaveThreadState moves it back inside the stack
    // and empties the entry. Only while no other thread reads the figures (the thread
    // temporary allocator holds its table lock).
    void MoveStateTo(StackAllocatorState& entry);
    void LeaveThreadState();
    static void EmptyThreadState(StackAllocatorState& entry);

    // The fast paths, inlined by the memory manager over a stack's state. TryAllocateIn serves
    // a request of 16-byte alignment from the buffer while it stays under the peak limit and
    // returns null otherwise (Allocate then takes the full path, which records a new peak or
    // overflows) and for size 0, which callers send down their slower paths.
    // TryPopIn frees the newest block when nothing freed lies beneath it and returns false for
    // every other pointer (TryFreeInBuffer handles those inside the buffer).
    template<bool kThreadEntry = false>
    static void* TryAllocateIn(StackAllocatorState& state, size_t size)
    {
        // size - 1 wraps for size 0, which therefore never passes; below the bound the
        // rounding cannot overflow and the size fits its word.
        if (__builtin_expect(size - 1 >= kMaxBlockSize, 0))
            return nullptr;
        // The top plus the bare size against the peak limit; the rounded end follows from it
        // (top is 16-aligned) and stays within the buffer's limit (see UpdatePeakLimit).
        char* const top = state.top;
        const uintptr_t reach = reinterpret_cast<uintptr_t>(top) + size;
        if (__builtin_expect(reach > reinterpret_cast<uintptr_t>(state.peakLimit), 0))
            return nullptr;
        const uintptr_t end = (reach + kHeaderSize + 15) & ~uintptr_t(15);
        char* const block = top + kHeaderSize;
        const uint64_t word = kOneBlock | size;
        SetSizeWord(block, word);
        char* const newTop = reinterpret_cast<char*>(end);
        SetLink(newTop, block);
        state.top = newTop;
        state.AddLive<kThreadEntry>(word);
        return block;
    }
    template<bool kThreadEntry = false>
    static bool TryPopIn(StackAllocatorState& state, void* p)
    {
        char* const block = static_cast<char*>(p);
        // The newest block, untagged (no gap in front of its header, nothing freed beneath): the
        // top moves back to the header, and the link there still names the block beneath. Such
        // a block's word is its share of the live figures as it stands (the newest block never
        // carries the freed mark).
        if (__builtin_expect(block == Link(state.top), 1))
        {
            state.top = block - kHeaderSize;
            state.SubtractLive<kThreadEntry>(SizeWord(block));
            return true;
        }
        return false;
    }
    // Frees a block inside the buffer as TryDeallocate does; false for any pointer outside it.
    bool TryFreeInBuffer(void* p) { return TryPopIn(State(), p) || FreeOtherBlock(static_cast<char*>(p)); }

private:
    static constexpr size_t kHeaderSize = 16;
    // The value of a link that names no block (never a block's address, never null).
    static char* NoBlock() { return reinterpret_cast<char*>(uintptr_t(8)); }
    static constexpr size_t kMaxBlockSize = 0x7FFFFFFF;
    // The most of a buffer in use: live bytes stay below 4 GiB.
    static constexpr size_t kUsableBytes = 0xFFFFFFFF;
    // The live word: blocks above bit 40, bytes below.
    static constexpr int kCountShift = 40;
    static constexpr uint64_t kOneBlock = uint64_t(1) << kCountShift;
    static constexpr uint64_t kBytesMask = kOneBlock - 1;
    // The rest of a block's word: the gap in 16-byte steps, and the freed mark on top.
    static constexpr int kGapShift = 48;
    static constexpr uint64_t kMaxGapSteps = 0x7FFF;
    static constexpr uint64_t kFreedMark = uint64_t(1) << 63;

    // A link as stored: the block it names, with kSlowTag when that block leaves by the slower
    // path (a gap in front of its header, or freed blocks beneath).
    static char* Link(const char* at) { return *reinterpret_cast<char* const*>(at); }
    static constexpr uintptr_t kSlowTag = 1;
    static char* Untagged(char* link) { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(link) & ~kSlowTag); }
    static void TagLink(char* at)
    {
        SetLink(at, reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(Link(at)) | kSlowTag));
    }
    static void SetLink(char* at, char* block) { *reinterpret_cast<char**>(at) = block; }
    // The block's word: kOneBlock | size, the gap (kGapShift) and the freed mark.
    static uint64_t SizeWord(const void* block)
    {
        return *reinterpret_cast<const uint64_t*>(static_cast<const char*>(block) - 8);
    }
    static void SetSizeWord(void* block, uint64_t word)
    {
        *reinterpret_cast<uint64_t*>(static_cast<char*>(block) - 8) = word;
    }
    // Where the block's room begins: the top before it was allocated.
    static char* RoomStart(char* block)
    {
        return block - kHeaderSize - ((SizeWord(block) >> kGapShift) & kMaxGapSteps) * 16;
    }
    StackAllocatorState& State() const { return *m_State; }
    char* Newest() const { return Untagged(Link(State().top)); }

    // Live blocks and bytes share one word that only the owner writes: every change is one
    // store, and a reader on another thread sees count and bytes of the same moment. A new
    // peak also moves the peak limit of the inline path.
    void CountAllocation(uint64_t blockAndBytes)
    {
        State().AddLive<false>(blockAndBytes);
        const uint32_t bytes = static_cast<uint32_t>(State().live);
        if (bytes > State().peakBytes)
        {
            State().PublishPeak(bytes);
            UpdatePeakLimit();
        }
    }
    void CountFree(uint64_t blockAndBytes) { State().SubtractLive<false>(blockAndBytes); }
    // The inline path takes a request while top + size stays within buffer + peak: live bytes
    // lie below the top, so they cannot pass the peak. The limit also stays 16 bytes under the
    // buffer's own: with top and limit 16-aligned, the rounded end then fits exactly when
    // top + size + 16 does (a peak never exceeds that anyway; the bound is for safety).
    void UpdatePeakLimit();
    uint64_t LiveWord() const { return State().ReadLive(); }

    bool FreeOtherBlock(char* block);
    void* AllocateAligned(size_t size, size_t alignment);
    void SetBuffer(char* buffer, size_t size);

    // Where the state lives: m_OwnState, or the owner thread's entry while it serves a thread.
    StackAllocatorState* m_State = &m_OwnState;
    StackAllocatorState m_OwnState{};

    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    std::atomic<uint64_t> m_ReservedBytes{0};
    size_t m_ConfiguredSize;
    char* m_NoBufferLink; // the top of a stack without a buffer: names no block
    MemLabelIdentifier m_OverflowLabel;
    MemoryManager& m_Manager;
};
