// Sections: [construction] [routing: allocate, deallocate, reallocate] [owner search]
// [start-up and tear-down] [frame maintenance] [custom labels] [out-of-memory report]
// [the process-wide instance]
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/QuellinDefaultAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Defined beside the global operator new and delete: referencing it keeps them linked into
// every program that uses the manager.
void QuellinLinkGlobalNewDelete();

namespace
{
constexpr size_t kOverflowGuard = 65536;
constexpr size_t kOutOfMemoryBufferSize = 32768;
constexpr size_t kOutOfMemoryStackBufferSize = 512;
constexpr size_t kOverviewLineSize = 256;

size_t RoundAlignment(size_t alignment)
{
    if (alignment <= 16)
        return 16;
    // A power of two at least as large (all valid alignments already are).
    return size_t(1) << (64 - __builtin_clzll(alignment - 1));
}

inline bool IsTemporaryGroup(MemLabelIdentifier label)
{
    return label >= kMemTempLabels && label <= kMemTempOverflow;
}
}

// ---- [construction] ----------------------------------------------------------------------

MemoryManager::MemoryManager() : m_FallbackAllocator(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK")
{
    for (BaseAllocator*& slot : m_Allocators)
        slot = &m_FallbackAllocator;
    for (int i = 0; i < kCustomLabelCount; ++i)
        m_CustomAllocators[i] = static_cast<uintptr_t>(i + 1);
}

MemoryManager::~MemoryManager()
{
    // Only instances that tests build are ever destroyed.
    if (m_ThreadTempAllocator)
        m_ThreadTempAllocator->ThreadCleanup();
    TearDownAllocators();
}

template<class T, class... Args>
T* MemoryManager::Place(Args&&... args)
{
    const size_t offset = (m_StaticAreaUsed + alignof(T) - 1) & ~(alignof(T) - 1);
    if (offset + sizeof(T) > kStaticAreaSize)
    {
        std::fputs("MemoryManager: the static area for the built-in allocators is exhausted.\n", stderr);
        std::abort();
    }
    m_StaticAreaUsed = offset + sizeof(T);
    return new (m_StaticArea + offset) T(std::forward<Args>(args)...);
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_RegisteredCount == kMaxRegisteredAllocators)
    {
        std::fputs("MemoryManager: too many registered allocators.\n", stderr);
        std::abort();
    }
    m_Registered[m_RegisteredCount++] = allocator;
}

BaseAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return m_ThreadTempAllocator;
}

inline BaseAllocator* MemoryManager::AllocatorForLabel(MemLabelIdentifier label) const
{
    if (label >= 0 && label < kMemLabelCount)
        return m_Allocators[label];
    const int entry = label - kFirstCustomLabel;
    if (entry >= 0 && entry < kCustomLabelCount && m_CustomAllocators[entry] > kCustomLabelCount)
        return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[entry]);
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label) const
{
    return AllocatorForLabel(label);
}

// ---- [routing: allocate, deallocate, reallocate] -----------------------------------------

namespace
{
__attribute__((noinline, cold)) void ReportOverflow(uint32_t options)
{
    LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
               (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : kLogModeError, 0);
}

__attribute__((noinline, cold)) void ReportMissingAllocator(MemLabelIdentifier label, const char* file, int line)
{
    char message[128];
    std::snprintf(message, sizeof(message), "Allocation with memory label %d, which has no allocator.", label);
    LogMessage(message, 0, file ? file : "", line, kLogModeError, 0);
}
}

inline bool MemoryManager::GuardSize(size_t size, size_t* alignment, uint32_t options)
{
    *alignment = RoundAlignment(*alignment);
    size_t total;
    if (__builtin_expect(__builtin_add_overflow(size, *alignment, &total) ||
                             __builtin_add_overflow(total, kOverflowGuard, &total),
                         0))
    {
        ReportOverflow(options);
        return false;
    }
    return true;
}

void* MemoryManager::AllocateRouted(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                                    const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (!GuardSize(size, &alignment, options))
        return nullptr;

    BaseAllocator* allocator;
    if (__builtin_expect(!IsReady(), 0))
    {
        allocator = &m_FallbackAllocator;
    }
    else if (label == kMemTempAlloc)
    {
        // The calling thread's stack, reached without a call; a request that does not fit
        // takes the stack's overflow path, and a thread without a stack uses kMemTempOverflow.
        if (StackAllocator* stack = CurrentThreadStack())
        {
            if (void* p = stack->StackAllocator::Allocate(size, alignment))
                return p;
        }
        return Allocate(size, alignment, kMemTempOverflow, options, file, line);
    }
    else if (__builtin_expect(!(allocator = AllocatorForLabel(label)), 0))
    {
        ReportMissingAllocator(label, file, line);
        return nullptr;
    }

    void* p = allocator->Allocate(size, alignment);
    if (__builtin_expect(!p, 0) && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryReport(size, alignment, label, line, file);
    return p;
}

__attribute__((noinline)) void* MemoryManager::AllocateTemporary(size_t size, uint32_t options, const char* file,
                                                                 int line)
{
    return AllocateRouted(size, 16, kMemTempAlloc, options, file, line);
}

__attribute__((noinline)) void* MemoryManager::AllocationFailed(size_t size, size_t alignment, MemLabelIdentifier label,
                                                                uint32_t options, const char* file, int line)
{
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryReport(size, alignment, label, line, file);
    return nullptr;
}

void MemoryManager::FreeByOwner(void* p)
{
    if (BaseAllocator* owner = GetAllocatorContainingPtr(p))
    {
        owner->Deallocate(p);
        return;
    }
    if (!IsReady())
    {
        // A block of a destroyed allocator, or not ours at all: leave it alone. Statics destroyed
        // after the memory manager free such blocks at exit; the leak checker is told they are
        // left on purpose (it finds the heap block around the pointer, if there is one).
#if defined(__SANITIZE_ADDRESS__)
        __lsan_ignore_object(p);
#endif
        return;
    }
    if (IsSystemHeapBlock(p))
    {
        LowLevelAllocator::Free(p);
        return;
    }
    char message[160];
    std::snprintf(message, sizeof(message),
                  "Freeing memory that no allocator owns and that is no system heap block (%p); it is left alone.", p);
    LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
}

void MemoryManager::DeallocateRouted(void* p, MemLabelIdentifier label)
{
    if (!p)
        return;
    if (__builtin_expect(!IsReady(), 0))
    {
        FreeByOwner(p);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = CurrentThreadStack())
        {
            if (!stack->TryFreeInBuffer(p))
                stack->StackAllocator::TryDeallocate(p); // its overflow label's block
            return;
        }
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = AllocatorForLabel(label);
    // The job allocator's frees stay lock-free: its blocks and its index of overflow blocks
    // tell its memory apart, and its header then reports a second free.
    if (label == kMemTempJobAlloc && allocator && allocator == m_JobTempAllocator)
    {
        if (allocator->Contains(p))
            allocator->Deallocate(p);
        else
            FreeByOwner(p);
        return;
    }
    // Every other label, the temporary group included, asks before freeing: a block freed
    // with the wrong label must reach its real owner, not a foreign allocator.
    if (allocator && allocator->TryDeallocate(p))
        return;
    FreeByOwner(p);
}

void* MemoryManager::MoveBlock(void* p, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                               const char* file, int line)
{
    BaseAllocator* owner = GetAllocatorContainingPtr(p);
    size_t oldSize;
    if (owner)
        oldSize = owner->GetPtrSize(p);
    else if (IsReady() && IsSystemHeapBlock(p))
        oldSize = SystemHeapBlockSize(p);
    else
    {
        // No allocator knows the block, so no size can be read: nothing is copied or freed.
        char message[160];
        std::snprintf(message, sizeof(message), "Reallocating memory that no allocator owns (%p); it is left alone.",
                      p);
        LogMessage(message, 0, file ? file : "", line, kLogModeError, 0);
        return nullptr;
    }
    void* fresh = IsReady() ? Allocate(size, alignment, label, options, file, line)
                            : m_FallbackAllocator.Allocate(size, alignment);
    if (!fresh)
    {
        if (!IsReady() && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryReport(size, alignment, label, line, file);
        return nullptr;
    }
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    if (owner)
        owner->Deallocate(p);
    else
        LowLevelAllocator::Free(p);
    return fresh;
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                                const char* file, int line)
{
    if (!p)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    if (!GuardSize(size, &alignment, options))
        return nullptr;

    if (!IsReady())
    {
        if (!m_FallbackAllocator.Contains(p))
            return MoveBlock(p, size, alignment, label, options, file, line);
        void* q = m_FallbackAllocator.Reallocate(p, size, alignment);
        if (!q && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryReport(size, alignment, label, line, file);
        return q;
    }

    if (label == kMemTempAlloc)
    {
        if (void* q = m_ThreadTempAllocator->Reallocate(p, size, alignment))
            return q;
        return Reallocate(p, size, alignment, kMemTempOverflow, options, file, line);
    }

    BaseAllocator* allocator = AllocatorForLabel(label);
    if (allocator && allocator->Contains(p))
    {
        if (void* q = allocator->Reallocate(p, size, alignment))
            return q;
        if (IsTemporaryGroup(label) && label != kMemTempOverflow)
            return Reallocate(p, size, alignment, kMemTempOverflow, options, file, line);
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryReport(size, alignment, label, line, file);
        return nullptr;
    }
    // Reallocating with another label moves the block into that label's allocator.
    return MoveBlock(p, size, alignment, label, options, file, line);
}

// ---- [owner search] ----------------------------------------------------------------------

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* p)
{
    if (!p)
        return nullptr;
    for (int i = 0; i < m_RegisteredCount; ++i)
    {
        BaseAllocator* allocator = m_Registered[i];
        if (allocator->IsAssigned() && allocator->Contains(p))
            return allocator;
    }
    if (m_FallbackAllocator.Contains(p))
        return &m_FallbackAllocator;
    if (m_CustomLabelsInUse > 0)
    {
        MutexLockGuard guard(m_Mutex);
        for (uintptr_t entry : m_CustomAllocators)
            if (entry > static_cast<uintptr_t>(kCustomLabelCount))
            {
                BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(entry);
                if (allocator->Contains(p))
                    return allocator;
            }
    }
    if (m_ThreadTempAllocator && m_ThreadTempAllocator->Contains(p))
        return m_ThreadTempAllocator;
    return nullptr;
}

// ---- [start-up and tear-down] ------------------------------------------------------------

void MemoryManager::InitializeDefaultAllocators()
{
    typedef QuellinDefaultAllocator<LowLevelAllocator> DefaultAllocator;
    DefaultAllocator* defaultAllocator = Place<DefaultAllocator>("ALLOC_DEFAULT");
    ThreadsafeLinearAllocator* jobTemp =
        Place<ThreadsafeLinearAllocator>(kJobTempBlockSize, kJobTempMaxBlocks, "ALLOC_TEMP_JOB", *this);
    IphoneNewLabelAllocator* newDelete = Place<IphoneNewLabelAllocator>();
    DefaultAllocator* gameObject = Place<DefaultAllocator>("ALLOC_GAMEOBJECT");
    DefaultAllocator* gfx = Place<DefaultAllocator>("ALLOC_GFX");
    DefaultAllocator* profiler = Place<DefaultAllocator>("ALLOC_PROFILER");

    RegisterAllocator(defaultAllocator);
    RegisterAllocator(jobTemp);
    RegisterAllocator(newDelete);
    RegisterAllocator(gameObject);
    RegisterAllocator(gfx);
    RegisterAllocator(profiler);

    for (BaseAllocator*& slot : m_Allocators)
        slot = defaultAllocator;
    m_Allocators[kMemTempJobAlloc] = jobTemp;
    m_Allocators[kMemNewDelete] = newDelete;
    m_Allocators[kMemBaseObject] = gameObject;
    for (MemLabelIdentifier label :
         {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_Allocators[label] = gfx;
    for (MemLabelIdentifier label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Allocators[label] = profiler;
    m_JobTempAllocator = jobTemp;
    UpdateJobTempRoute();
}

void MemoryManager::UpdateJobTempRoute()
{
    m_JobTempDirect = m_JobTempAllocator != nullptr && m_Allocators[kMemTempJobAlloc] == m_JobTempAllocator
                          ? m_JobTempAllocator
                          : nullptr;
}

void MemoryManager::InitializeThreadTempAllocator(size_t size)
{
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (mainThread && !m_Initialized)
    {
        if (HasCommandLineArgument("debugallocator"))
        {
            const std::string value = GetFirstValueForCommandLineArgument("debugallocator");
            const DebugAllocator::GuardMode mode = value[0] == '0'   ? DebugAllocator::kGuardNone
                                                   : value[0] == '1' ? DebugAllocator::kGuardReadOnly
                                                                     : DebugAllocator::kGuardInaccessible;
            DebugAllocator* debug = Place<DebugAllocator>("ALLOC_DEBUG", mode);
            RegisterAllocator(debug);
            for (BaseAllocator*& slot : m_Allocators)
                slot = debug;
            m_DebugAllocatorMode = true;
        }
        else
        {
            InitializeDefaultAllocators();
        }
        m_ThreadTempAllocator = Place<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", *this, IsProcessWide());
        m_Allocators[kMemTempAlloc] = m_ThreadTempAllocator;
        m_TempSlot = m_ThreadTempAllocator->GetThreadSlot();
        if (m_ThreadTempAllocator->GetGeneration() != 0) // 0: the allocator got no slot
        {
            m_TempGeneration = m_ThreadTempAllocator->GetGeneration();
        }
        RegisterAllocator(m_ThreadTempAllocator);
        m_Initialized = true;
        m_Ready.store(true, std::memory_order_release);
    }
    if (m_DebugAllocatorMode || !m_ThreadTempAllocator || m_ThreadTempAllocator->GetCurrentAllocator())
        return;
    void* record = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (!record)
        return;
    StackAllocator* stack =
        new (record) StackAllocator(size, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD", *this);
    m_ThreadTempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->ThreadCleanup();
    if (Thread::CurrentThreadIsMainThread())
        TearDownAllocators();
}

void MemoryManager::TearDownAllocators()
{
    m_ThreadTempAllocator = nullptr;
    m_TempSlot = 0;
    m_TempGeneration = kNoTempGeneration;
    m_Ready.store(false, std::memory_order_release);
    for (int i = m_RegisteredCount - 1; i >= 0; --i)
        m_Registered[i]->~BaseAllocator();
    m_RegisteredCount = 0;
    m_JobTempAllocator = nullptr;
    for (BaseAllocator*& slot : m_Allocators)
        slot = &m_FallbackAllocator;
    UpdateJobTempRoute();
}

// ---- [frame maintenance] -----------------------------------------------------------------

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocatorFrameMaintenance()
{
    if (m_ThreadTempAllocator)
        m_ThreadTempAllocator->FrameMaintenance(false);
}

// ---- [custom labels] ---------------------------------------------------------------------

MemLabelIdentifier MemoryManager::AddCustomLabel(BaseAllocator* allocator)
{
    MutexLockGuard guard(m_Mutex);
    if (!allocator || m_FirstFreeCustom >= kCustomLabelCount)
    {
        LogMessage("No free custom memory label is left.", 0, "", __LINE__, kLogModeError, 0);
        return -1;
    }
    const int entry = m_FirstFreeCustom;
    m_FirstFreeCustom = static_cast<int>(m_CustomAllocators[entry]);
    m_CustomAllocators[entry] = reinterpret_cast<uintptr_t>(allocator);
    ++m_CustomLabelsInUse;
    return kFirstCustomLabel + entry;
}

void MemoryManager::RemoveCustomLabel(MemLabelIdentifier label)
{
    MutexLockGuard guard(m_Mutex);
    const int entry = label - kFirstCustomLabel;
    if (entry < 0 || entry >= kCustomLabelCount ||
        m_CustomAllocators[entry] <= static_cast<uintptr_t>(kCustomLabelCount))
        return;
    m_CustomAllocators[entry] = static_cast<uintptr_t>(m_FirstFreeCustom);
    m_FirstFreeCustom = entry;
    --m_CustomLabelsInUse;
}

void MemoryManager::SetLabelAllocator(MemLabelIdentifier label, BaseAllocator* allocator)
{
    if (label >= 0 && label < kMemLabelCount && allocator)
        m_Allocators[label] = allocator;
    UpdateJobTempRoute();
}

// ---- [out-of-memory report] --------------------------------------------------------------

void MemoryManager::OutOfMemoryReport(size_t size, size_t alignment, MemLabelIdentifier label, int line,
                                      const char* file)
{
    static const char kHeadline[] = "Could not allocate memory: System out of memory!\n";
    if (!file)
        file = "";
    char stackBuffer[kOutOfMemoryStackBufferSize];
    char* heapBuffer = static_cast<char*>(
        Allocate(kOutOfMemoryBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer ? kOutOfMemoryBufferSize : kOutOfMemoryStackBufferSize;

    const int written = std::snprintf(buffer, capacity,
                                      "Could not allocate memory: System out of memory!\n"
                                      "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                                      "Allocation happend at: Line:%d in %s\n",
                                      size, static_cast<int>(alignment), GetMemoryLabelName(label), line, file);
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        PrintConsole("%s", kHeadline);
        LogMessage(kHeadline, 0, file, line, kLogModeOutOfMemory, 0);
    }
    else if (!heapBuffer)
    {
        PrintConsole("%s", buffer);
        LogMessage(buffer, 0, file, line, kLogModeOutOfMemory, 0);
    }
    else
    {
        size_t used = static_cast<size_t>(written);
        static const char kOverview[] = "Memory overview\n\n";
        if (capacity - used > sizeof(kOverview) - 1)
        {
            std::memcpy(buffer + used, kOverview, sizeof(kOverview));
            used += sizeof(kOverview) - 1;
            for (int i = 0; i < m_RegisteredCount; ++i)
            {
                const BaseAllocator* allocator = m_Registered[i];
                char lineText[kOverviewLineSize];
                const int length =
                    std::snprintf(lineText, sizeof(lineText), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                                  allocator->GetName(), allocator->GetAllocatedMemorySize(),
                                  allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
                if (length < 0 || length > static_cast<int>(kOverviewLineSize) - 1)
                    continue;
                if (used + length >= capacity)
                    break;
                std::memcpy(buffer + used, lineText, static_cast<size_t>(length) + 1);
                used += static_cast<size_t>(length);
            }
        }
        PrintConsole("%s", buffer);
        LogMessage(buffer, 0, file, line, kLogModeOutOfMemory, 0);
    }
    if (heapBuffer)
        Deallocate(heapBuffer, kMemTempAlloc);
}

// ---- [the process-wide instance] ---------------------------------------------------------

alignas(MemoryManager) unsigned char MemoryManagerInstance::g_Storage[sizeof(MemoryManager)];

std::atomic<MemoryManager*> MemoryManagerInstance::g_Instance{nullptr};

MemoryManager& MemoryManagerInstance::Create()
{
    // The guard makes construction happen once even if threads race here; the storage is
    // static and the instance is never destroyed, so it outlives every static destructor.
    static MemoryManager* const created = new (g_Storage) MemoryManager();
    QuellinLinkGlobalNewDelete();
    g_Instance.store(created, std::memory_order_release);
    return *created;
}
