// Allocate-and-free pairs per second through the memory manager, against glibc malloc/free
// and mimalloc (a second reference, loaded privately so it does not replace malloc) in the same run: kMemDefault
// (default heap), kMemTempAlloc (thread temporary stack), kMemTempJobAlloc (job temporary) and kMemNewDelete (global
// new/delete), blocks of 16-256 bytes, on 1 and 4 threads.
//
// What to compare (machine noise moves every line together; read ratios to glibc_malloc_free
// of the same run, with --benchmark_repetitions=3): kMemTempAlloc is a pointer bump on the calling
// thread's stack (a pop moves the top back; live blocks and bytes are one word) and should be well
// under malloc; the nested pair allocates four blocks and frees them newest first, as temporary
// memory is used; kMemDefault is malloc plus the allocator's lock and address index, so it
// costs at least malloc plus two atomic exchanges; kMemTempJobAlloc costs one atomic addition to
// allocate and one to free on a thread that has a group of its own (a few threads: each does here).
//
// Two references do the allocators' essential work plainly. A global new/delete pair, once the
// thread's cache holds blocks, is a list pop and push plus the one atomic compare-exchange that
// decides which of two racing frees of a block wins: against glibc_malloc_free_compare_exchange
// (malloc, the block's tag stored, one compare-exchange on it, free). A job temporary pair pins
// and releases its block with one atomic addition each: against plain_bump_two_atomic_adds (a
// thread's own bump pointer in a 64 KiB block and the two additions on the block's live count).
// A locked read-modify-write costs about as much as a whole glibc pair on the processors
// measured, so against glibc alone these two cannot reach their goals.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <dlfcn.h>

namespace
{
constexpr int kSizeCount = 256;

struct Sizes
{
    Sizes()
    {
        std::mt19937 random(42);
        for (size_t& size : values)
            size = 16 + random() % 241;
    }
    size_t values[kSizeCount];
};
const Sizes s_Sizes;

// The player's start-up: the main thread records itself and installs the allocators.
struct StartUp
{
    StartUp()
    {
        Thread::SetMainThreadID();
        GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    }
};
const StartUp s_StartUp;

// Benchmark threads are engine threads: each gets its temporary stack while it runs.
struct ThreadScope
{
    ThreadScope() { GetMemoryManager().InitializeThreadTempAllocator(64 * 1024); }
    ~ThreadScope()
    {
        if (!Thread::CurrentThreadIsMainThread())
            GetMemoryManager().ThreadCleanup();
    }
};

void Glibc(benchmark::State& state)
{
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        void* p = std::malloc(s_Sizes.values[i++ % kSizeCount]);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// What a global new/delete pair must do at least beside a heap: the free's atomic
// compare-exchange on the block's state word (live to free), which a later allocation stores back.
void GlibcCompareExchange(benchmark::State& state)
{
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        auto* p = static_cast<uint64_t*>(std::malloc(s_Sizes.values[i++ % kSizeCount]));
        __atomic_store_n(p, uint64_t(0), __ATOMIC_RELEASE);
        benchmark::DoNotOptimize(p);
        uint64_t expected = 0;
        const bool won =
            __atomic_compare_exchange_n(p, &expected, uint64_t(1), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        benchmark::DoNotOptimize(won);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// What a job temporary pair must do at least: a bump in the thread's own block (started over
// when full) with a header word in front of the block, one atomic addition pinning the block and
// one releasing it once the header is read back.
void PlainBumpTwoAtomicAdds(benchmark::State& state)
{
    constexpr size_t kBlockBytes = 64 * 1024;
    struct alignas(64) Block
    {
        char* memory;
        std::atomic<uint64_t> live{0};
    };
    Block block;
    block.memory = static_cast<char*>(std::malloc(kBlockBytes));
    size_t used = 0;
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        const size_t range = (s_Sizes.values[i++ % kSizeCount] + 15) & ~size_t(15);
        if (used + range + 16 > kBlockBytes)
            used = 0;
        block.live.fetch_add(1);
        auto* header = reinterpret_cast<uint64_t*>(block.memory + used);
        *header = range;
        used += range + 16;
        char* p = block.memory + used - range;
        benchmark::DoNotOptimize(p);
        const uint64_t stored = *header;
        benchmark::DoNotOptimize(stored);
        block.live.fetch_sub(1);
    }
    std::free(block.memory);
    state.SetItemsProcessed(state.iterations());
}

// mimalloc through its own entry points; RTLD_LOCAL keeps its malloc out of the program's lookups.
struct Mimalloc
{
    Mimalloc()
    {
        void* library = dlopen(QUELLIN_MIMALLOC_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
        free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
    }
    void* (*malloc)(size_t) = nullptr;
    void (*free)(void*) = nullptr;
};

void MimallocPair(benchmark::State& state)
{
    static const Mimalloc mi;
    if (!mi.malloc || !mi.free)
        return state.SkipWithError("mimalloc could not be loaded");
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        void* p = mi.malloc(s_Sizes.values[i++ % kSizeCount]);
        benchmark::DoNotOptimize(p);
        mi.free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template<MemLabelIdentifier Label>
void Labeled(benchmark::State& state)
{
    ThreadScope scope;
    MemoryManager& manager = GetMemoryManager();
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        void* p = manager.Allocate(s_Sizes.values[i++ % kSizeCount], 16, Label);
        benchmark::DoNotOptimize(p);
        manager.Deallocate(p, Label);
    }
    state.SetItemsProcessed(state.iterations());
}

// Four blocks deep, freed newest first: each item is one allocation and its free.
template<bool Temporary>
void Nested(benchmark::State& state)
{
    ThreadScope scope;
    MemoryManager& manager = GetMemoryManager();
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    void* p[4];
    for (auto _ : state)
    {
        for (void*& block : p)
        {
            const size_t size = s_Sizes.values[i++ % kSizeCount];
            // A local, not the array element: g++ 12 drops the element's store around the
            // benchmark's in-out asm operand.
            void* q = Temporary ? manager.Allocate(size, 16, kMemTempAlloc) : std::malloc(size);
            benchmark::DoNotOptimize(q);
            block = q;
        }
        for (int b = 3; b >= 0; --b)
        {
            if (Temporary)
                manager.Deallocate(p[b], kMemTempAlloc);
            else
                std::free(p[b]);
        }
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

void GlobalNew(benchmark::State& state)
{
    unsigned i = static_cast<unsigned>(state.thread_index()) * 17;
    for (auto _ : state)
    {
        char* p = new char[s_Sizes.values[i++ % kSizeCount]];
        benchmark::DoNotOptimize(p);
        delete[] p;
    }
    state.SetItemsProcessed(state.iterations());
}
}

BENCHMARK(Glibc)->Name("glibc_malloc_free")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(MimallocPair)->Name("mimalloc_malloc_free")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Labeled<kMemDefault>)->Name("label5_default")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Labeled<kMemTempAlloc>)->Name("label1_temp_stack")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Nested<true>)->Name("label1_temp_stack_nested")->Threads(1)->UseRealTime();
BENCHMARK(Nested<false>)->Name("glibc_malloc_free_nested")->Threads(1)->UseRealTime();
BENCHMARK(Labeled<kMemTempJobAlloc>)->Name("label2_job_temp")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(GlobalNew)->Name("label8_new_delete")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(GlibcCompareExchange)->Name("glibc_malloc_free_compare_exchange")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(PlainBumpTwoAtomicAdds)->Name("plain_bump_two_atomic_adds")->Threads(1)->Threads(4)->UseRealTime();
