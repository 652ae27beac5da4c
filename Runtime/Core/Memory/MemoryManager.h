#pragma once
// MemoryManager: routes every labelled allocate, reallocate and free to the allocator of its
// label. One process-wide instance (GetMemoryManager) exists from the first allocation on,
// static constructors included, and is never destroyed. Until start-up, and again after
// tear-down, a fallback heap serves every request whatever its label.
//
//     // early start-up, on the main thread:
//     Thread::SetMainThreadID();
//     GetMemoryManager().InitializeThreadTempAllocator(1024 * 1024); // installs the allocators
//     // every engine thread:
//     GetMemoryManager().InitializeThreadTempAllocator(64 * 1024);   // when it starts
//     GetMemoryManager().ThreadCleanup();                            // when it ends
//     // each frame:
//     GetMemoryManager().FrameMaintenance(false);
//     // end of shut-down, main thread:
//     GetMemoryManager().FrameMaintenance(true);
//     GetMemoryManager().ThreadCleanup();                            // tears the allocators down
//
// Engine code allocates through MemoryLabels.h (LabeledMalloc, LabeledFree, ...); a free with
// another label than the allocation's is still served (the owner is searched for).
// Tests may build their own instance; it owns its allocators and releases them when
// destroyed.

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class BaseAllocator;
class LowLevelAllocator;

// Where the process-wide manager lives (see GetMemoryManager below).
namespace MemoryManagerInstance
{
extern unsigned char g_Storage[];
}

class MemoryManager
{
public:
    enum : int
    {
        kMaxRegisteredAllocators = 16,
        kFirstCustomLabel = kMemLabelCount,
        kCustomLabelCount = 512,
        kStaticAreaSize = 16384,
    };
    static constexpr size_t kFallbackPoolSize = 1024 * 1024;
    static constexpr size_t kMainThreadTempSize = 1024 * 1024;
    static constexpr int kJobTempBlockSize = 256 * 1024;
    static constexpr int kJobTempMaxBlocks = 64;

    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // size 0 counts as 1; alignment below 16 gives 16. Null on failure, after the
    // out-of-memory report unless `options` has kAllocateOptionReturnNullIfOutOfMemory.
    // Temporary memory (kMemTempAlloc) that fits the calling thread's stack is a pointer bump
    // right here, without a call.
    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options = kAllocateOptionNone,
                   const char* file = "", int line = 0)
    {
        if (label == kMemTempAlloc && alignment <= 16)
        {
            if (__builtin_expect(IsProcessWide(), 1))
                if (void* p = StackAllocator::TryAllocateIn<true>(g_StackAllocatorThreadStates[0], size);
                    __builtin_expect(p != nullptr, 1))
                    return p;
            // Size 0 (counted as 1) and every request the buffer cannot serve. Few arguments,
            // all in registers: the caller's loop keeps its own.
            return AllocateTemporary(size, options, file, line);
        }
        // A regular built-in label with a plain request goes straight to its allocator, and so
        // does job temporary memory while its label has the job allocator; the routed path
        // takes every other case.
        if (IsRegularLabel(label) && alignment <= 16 && size - 1 < kPlainSizeLimit && IsReady())
        {
            if (void* p = m_Allocators[label]->Allocate(size, 16))
                return p;
            return AllocationFailed(size, 16, label, options, file, line);
        }
        if (label == kMemTempJobAlloc && alignment <= 16 && size - 1 < kPlainSizeLimit && m_JobTempDirect && IsReady())
        {
            if (void* p = m_JobTempDirect->AllocateAligned16(size))
                return p;
            return AllocationFailed(size, 16, label, options, file, line);
        }
        return AllocateRouted(size, alignment, label, options, file, line);
    }
    // Null pointer: allocates. Size 0: frees and returns null. With another label than the
    // block's, the block moves into that label's allocator. On failure the old block stays.
    void* Reallocate(void* p, size_t size, size_t alignment, MemLabelIdentifier label,
                     uint32_t options = kAllocateOptionNone, const char* file = "", int line = 0);
    void Deallocate(void* p, MemLabelIdentifier label)
    {
        // Temporary memory: the newest block pops right here; every other block, the overflow
        // label's included, takes the routed path. No test of the manager: the first entry is
        // empty unless it holds the calling thread's stack of the process-wide manager, and
        // only that stack's newest block matches its top.
        if (label == kMemTempAlloc)
        {
            if (StackAllocator::TryPopIn<true>(g_StackAllocatorThreadStates[0], p))
                return;
            return DeallocateRouted(p, label);
        }
        if (IsRegularLabel(label) && p && IsReady())
        {
            if (!m_Allocators[label]->TryDeallocate(p))
                FreeByOwner(p); // freed with another label than its own
            return;
        }
        // Lock-free like the allocator itself: its blocks and its index of overflow blocks tell
        // its memory apart, and its header then reports a second free.
        if (label == kMemTempJobAlloc && p && m_JobTempDirect && IsReady())
        {
            if (!m_JobTempDirect->DeallocateIfOwned(p))
                FreeByOwner(p);
            return;
        }
        DeallocateRouted(p, label);
    }

    // The allocator of a built-in label, or of a custom label that has one; else null.
    BaseAllocator* GetAllocator(MemLabelIdentifier label) const;
    // The allocator that owns the block, or null.
    BaseAllocator* GetAllocatorContainingPtr(const void* p);

    // Gives the calling thread its temporary stack of `size` bytes. The first call on the
    // main thread installs the allocators (the "debugallocator" switch selects the debug
    // allocator for every label).
    void InitializeThreadTempAllocator(size_t size);
    // Releases the calling thread's per-thread state; on the main thread, tears the
    // allocators down.
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    // Maintains only the calling thread's temporary stack.
    void ThreadTempAllocatorFrameMaintenance();
    void InitializeDefaultAllocators();

    // Custom labels (127 and up): fills a free entry with `allocator`, which the caller keeps
    // alive. Returns the label, or -1 when all 512 entries are taken.
    MemLabelIdentifier AddCustomLabel(BaseAllocator* allocator);
    void RemoveCustomLabel(MemLabelIdentifier label);
    // Points a built-in label at another allocator (not registered, not owned). For start-up
    // code and tests, while no other thread allocates.
    void SetLabelAllocator(MemLabelIdentifier label, BaseAllocator* allocator);

    void OutOfMemoryReport(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file);

    bool IsReady() const { return m_Ready.load(std::memory_order_relaxed); }
    // The process-wide instance: its thread temporary allocator holds slot 0, so the calling
    // thread's stack state is g_StackAllocatorThreadStates[0] (an empty entry on a thread
    // without a stack, which the inline paths use without a test). Through GetMemoryManager
    // the compiler knows the answer and the test disappears.
    bool IsProcessWide() const { return static_cast<const void*>(this) == MemoryManagerInstance::g_Storage; }
    bool IsInitialized() const { return m_Initialized; }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }
    int GetRegisteredAllocatorCount() const { return m_RegisteredCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Registered[index]; }
    BaseAllocator* GetFallbackAllocator() { return &m_FallbackAllocator; }
    BaseAllocator* GetThreadTempAllocator() const;

private:
    template<class T, class... Args>
    T* Place(Args&&... args);
    void RegisterAllocator(BaseAllocator* allocator);
    void TearDownAllocators();
    BaseAllocator* AllocatorForLabel(MemLabelIdentifier label) const;
    StackAllocator* CurrentThreadStack() const
    {
        return TLSAllocator<StackAllocator>::StackInSlot(m_TempSlot, m_TempGeneration);
    }
    void FreeByOwner(void* p);
    void UpdateJobTempRoute();
    // Labels 4 to 126, which the inline paths route by their slot alone.
    static bool IsRegularLabel(MemLabelIdentifier label)
    {
        return static_cast<unsigned>(label - kMemRegularLabels) < unsigned(kMemLabelCount - kMemRegularLabels);
    }
    // Sizes below this cannot overflow the size guard, so the inline path skips it.
    static constexpr size_t kPlainSizeLimit = size_t(1) << 48;
    // The result of a failed request: the out-of-memory report unless the options forbid it.
    void* AllocationFailed(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file,
                           int line);
    void* MoveBlock(void* p, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                    const char* file, int line);
    bool GuardSize(size_t size, size_t* alignment, uint32_t options);
    // Every request the inline paths above do not serve.
    void* AllocateRouted(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file,
                         int line);
    void DeallocateRouted(void* p, MemLabelIdentifier label);
    void* AllocateTemporary(size_t size, uint32_t options, const char* file, int line);

    // The job allocator while kMemTempJobAlloc routes to it (UpdateJobTempRoute), else null.
    ThreadsafeLinearAllocator* m_JobTempDirect = nullptr;
    BaseAllocator* m_Allocators[kMemLabelCount];
    uintptr_t m_CustomAllocators[kCustomLabelCount];
    int m_FirstFreeCustom = 0;
    int m_CustomLabelsInUse = 0;
    BaseAllocator* m_Registered[kMaxRegisteredAllocators] = {};
    int m_RegisteredCount = 0;
    DynamicHeapAllocator<LowLevelAllocator> m_FallbackAllocator;
    TLSAllocator<StackAllocator>* m_ThreadTempAllocator = nullptr;
    // The thread temporary allocator's slot and generation, kept here so that reaching the
    // calling thread's stack takes one thread-local read. Without an allocator the generation
    // is one that no slot ever holds, so a match always comes with a stack.
    static constexpr unsigned kNoTempGeneration = ~0u;
    int m_TempSlot = 0;
    unsigned m_TempGeneration = kNoTempGeneration;
    ThreadsafeLinearAllocator* m_JobTempAllocator = nullptr;
    bool m_Initialized = false;
    std::atomic<bool> m_Ready{false};
    bool m_DebugAllocatorMode = false;
    Mutex m_Mutex;
    size_t m_StaticAreaUsed = 0;
    alignas(64) unsigned char m_StaticArea[kStaticAreaSize];
};

// The process-wide manager, constructed on first use in static storage.
namespace MemoryManagerInstance
{
extern std::atomic<MemoryManager*> g_Instance;
MemoryManager& Create();
}

// The instance is always the one in g_Storage: returning that address (rather than the loaded
// pointer) lets the compiler see which manager callers hold.
inline MemoryManager& GetMemoryManager()
{
    if (__builtin_expect(MemoryManagerInstance::g_Instance.load(std::memory_order_acquire) == nullptr, 0))
        MemoryManagerInstance::Create();
    return *reinterpret_cast<MemoryManager*>(MemoryManagerInstance::g_Storage);
}
