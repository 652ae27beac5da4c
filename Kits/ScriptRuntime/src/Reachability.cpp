// The reachability walk (see Reachability.h).
#include "scriptrt/Reachability.h"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include <link.h>
#include <sys/mman.h>

#include "scriptrt/GC.h" // first: the collector's thread interface

#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include "Internal.h"
#include "scriptrt/Log.h"
#include "scriptrt/Object.h"

namespace scriptrt
{

namespace
{

// Growable arrays on pages of their own. While the world is stopped a stopped thread may hold the
// allocator's locks; mmap takes none the walk could wait on.
template<class T>
class PageArray
{
public:
    PageArray() = default;
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    ~PageArray() { Release(); }

    bool Reserve(size_t count)
    {
        if (count <= m_Capacity)
            return true;
        size_t capacity = m_Capacity ? m_Capacity : 512;
        while (capacity < count)
            capacity *= 2;
        void* memory = mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        if (m_Data)
        {
            std::memcpy(memory, m_Data, m_Size * sizeof(T));
            munmap(m_Data, m_Capacity * sizeof(T));
        }
        m_Data = static_cast<T*>(memory);
        m_Capacity = capacity;
        return true;
    }
    // Zero-filled storage of exactly `count` slots; the pages are kept when they suffice.
    bool ResetZeroed(size_t count)
    {
        if (count <= m_Capacity)
        {
            std::memset(m_Data, 0, count * sizeof(T));
            m_Size = count;
            return true;
        }
        Release();
        if (!Reserve(count)) // fresh pages are zero
            return false;
        m_Size = count;
        return true;
    }
    bool Push(const T& value)
    {
        if (m_Size == m_Capacity && !Reserve(m_Size + 1))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    void Swap(PageArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }
    T Pop() { return m_Data[--m_Size]; }
    bool Empty() const { return m_Size == 0; }
    size_t Size() const { return m_Size; }
    void Clear() { m_Size = 0; }
    T* Data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    void Release()
    {
        if (m_Data)
            munmap(m_Data, m_Capacity * sizeof(T));
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// Open-addressing set of addresses (0 marks an empty slot), at most half full. Small sets only
// (the filter's classes); the visited objects use VisitedBitmap.
class AddressSet
{
public:
    bool Init(size_t expected)
    {
        size_t slots = 64;
        while (slots < expected * 2)
            slots *= 2;
        m_Count = 0;
        m_Mask = slots - 1;
        return m_Slots.ResetZeroed(slots);
    }
    // False when already present, or when the set is full (Init sizes it for what it will hold).
    bool Insert(uintptr_t address)
    {
        if ((m_Count + 1) * 2 > m_Mask + 1)
            return false;
        for (size_t i = Hash(address) & m_Mask;; i = (i + 1) & m_Mask)
        {
            if (m_Slots[i] == address)
                return false;
            if (m_Slots[i] == 0)
            {
                m_Slots[i] = address;
                ++m_Count;
                return true;
            }
        }
    }
    bool Contains(uintptr_t address)
    {
        for (size_t i = Hash(address) & m_Mask;; i = (i + 1) & m_Mask)
        {
            if (m_Slots[i] == address)
                return true;
            if (m_Slots[i] == 0)
                return false;
        }
    }

private:
    static size_t Hash(uintptr_t address) { return size_t((address >> 4) * 0x9E3779B97F4A7C15ull >> 32); }

    PageArray<uintptr_t> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};

// One bit per 16-byte granule of the heap, in bitmaps of 1 MiB of address space each (8 KiB),
// found through a small table keyed by the address's megabyte. Objects allocated together sit
// together, so the walk's tests and sets mostly stay in the same few cache lines.
class VisitedBitmap
{
public:
    static constexpr int kChunkShift = 20;
    static constexpr size_t kBitmapWords = (size_t(1) << kChunkShift) / 16 / 64;

    // The bitmaps come from one reservation of address space (pages are committed when first
    // touched), kept from walk to walk: unmapping memory costs every core a TLB flush.
    static constexpr size_t kMaxBitmaps = 65536; // 64 GiB of heap address space
    bool Init()
    {
        if (m_Arena == nullptr)
        {
            void* memory = mmap(nullptr, kMaxBitmaps * kBitmapWords * sizeof(uint64_t), PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (memory == MAP_FAILED)
                return false;
            m_Arena = static_cast<uint64_t*>(memory);
        }
        std::memset(m_Arena, 0, m_Used * kBitmapWords * sizeof(uint64_t));
        m_Used = 0;
        m_LastKey = 0;
        m_LastBits = nullptr;
        return ResetTable(1024, true);
    }

    // True the first time an address is seen (false also when no memory is left: the walk then
    // stops early rather than loop).
    bool TestAndSet(uintptr_t address)
    {
        const uintptr_t key = address >> kChunkShift;
        if (key != m_LastKey)
        {
            uint64_t* bits = Find(key);
            if (!bits)
                return false;
            m_LastKey = key;
            m_LastBits = bits;
        }
        const size_t granule = (address & ((uintptr_t(1) << kChunkShift) - 1)) >> 4;
        uint64_t& word = m_LastBits[granule >> 6];
        const uint64_t bit = uint64_t(1) << (granule & 63);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

private:
    struct Slot
    {
        uintptr_t key; // 0: empty (no heap block lies in the first megabyte)
        uint64_t* bits;
    };

    static size_t Hash(uintptr_t key) { return size_t(key * 0x9E3779B97F4A7C15ull >> 40); }

    uint64_t* Find(uintptr_t key)
    {
        for (size_t i = Hash(key) & m_Mask;; i = (i + 1) & m_Mask)
        {
            if (m_Table[i].key == key)
                return m_Table[i].bits;
            if (m_Table[i].key == 0)
                break;
        }
        if ((m_Count + 1) * 2 > m_Mask + 1 && !ResetTable((m_Mask + 1) * 2, false))
            return nullptr;
        if (m_Arena == nullptr || m_Used == kMaxBitmaps)
            return nullptr;
        uint64_t* bits = m_Arena + m_Used++ * kBitmapWords;
        Place(Slot{key, bits});
        return bits;
    }
    void Place(const Slot& slot)
    {
        size_t i = Hash(slot.key) & m_Mask;
        while (m_Table[i].key != 0)
            i = (i + 1) & m_Mask;
        m_Table[i] = slot;
        ++m_Count;
    }
    bool ResetTable(size_t slots, bool empty)
    {
        if (empty)
        {
            m_Mask = slots - 1;
            m_Count = 0;
            return m_Table.ResetZeroed(slots);
        }
        PageArray<Slot> old;
        old.Swap(m_Table);
        const size_t oldSlots = old.Size();
        if (!m_Table.ResetZeroed(slots))
        {
            old.Swap(m_Table);
            return false;
        }
        m_Mask = slots - 1;
        m_Count = 0;
        for (size_t i = 0; i < oldSlots; ++i)
            if (old[i].key != 0)
                Place(old[i]);
        return true;
    }

    PageArray<Slot> m_Table;
    uint64_t* m_Arena = nullptr;
    size_t m_Used = 0;
    size_t m_Mask = 0;
    size_t m_Count = 0;
    uintptr_t m_LastKey = 0;
    uint64_t* m_LastBits = nullptr;
};

struct Segment
{
    uintptr_t begin;
    uintptr_t end;
};

// The writable loadable segments of the main program (the first object the loader lists): where
// the statics of the runtime, the script classes and the engine live.
int CollectProgramSegments(dl_phdr_info* info, size_t, void* data)
{
    auto* segments = static_cast<PageArray<Segment>*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W))
        {
            const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
            segments->Push(Segment{begin, begin + header.p_memsz});
        }
    }
    return 1; // the main program only
}

} // namespace

// Whether the collector keeps small objects in blocks of one 4 KiB page, as the walk's page
// arithmetic assumes: checked once against GC_base on a few allocations.
bool SmallObjectBlocksArePages()
{
    static const bool pages = [] {
        bool agree = true;
        for (size_t bytes : {16, 48, 80, 112, 640, 2048})
        {
            void* objects[8];
            for (void*& object : objects)
            {
                object = GC_MALLOC(bytes);
                if (!object)
                    return false;
                const size_t size = GC_size(object); // the block's object size
                for (size_t offset : {size_t(0), size / 2, size - 1})
                {
                    const uintptr_t word = reinterpret_cast<uintptr_t>(object) + offset;
                    const uintptr_t inPage = word % 4096;
                    const uintptr_t start = inPage - inPage % size;
                    agree = agree && start + size <= 4096 &&
                            word - inPage + start == reinterpret_cast<uintptr_t>(object) &&
                            GC_base(reinterpret_cast<void*>(word)) == object;
                }
            }
            for (void* object : objects)
                GC_FREE(object);
        }
        if (!agree)
            Log(LogLevel::Info, "scriptrt: the collector's small-object blocks are not single pages; the "
                                "reachability walk asks it for every object");
        return agree;
    }();
    return pages;
}

struct ReachabilityWalk
{
    bool* running = nullptr;
    ReachabilityReport report = nullptr;
    void* userData = nullptr;
    ReachabilityWorldCallback onWorldStart = nullptr;
    uint32_t capacity = 0;
    VisitedBitmap visited;
    AddressSet reportable; // the filter class and every class deriving from it
    struct Pending
    {
        void* base;
        size_t size;
        int32_t kind;
    };
    PageArray<Pending> pending;       // found, not yet scanned
    PageArray<System::Object*> found; // the batch being filled
    PageArray<Segment> statics;

    void Flush()
    {
        if (!found.Empty())
            report(found.Data(), uint32_t(found.Size()), userData);
        found.Clear();
    }

    // What the walk learnt of a page: no collected object on it, or a block of small objects of
    // one size and kind. The collector's blocks of small objects are single pages, so an address
    // on a known page gives its object's start by arithmetic, as the collector's own GC_base does;
    // class and vtable pointers and other repeated values are answered without a header lookup.
    // (The world is stopped: no page joins or leaves the heap during the walk.)
    struct PageInfo
    {
        uintptr_t page = 0;
        uint32_t size = 0; // 0: no collected object on the page
        int32_t kind = 0;
    };
    static constexpr size_t kPageSlots = 1024;
    bool pageArithmetic = false; // the collector's small-object blocks are single pages here
    static constexpr uintptr_t kPageSize = 4096;
    std::array<PageInfo, kPageSlots> pages;

    void Remember(uintptr_t page, uint32_t size, int32_t kind)
    {
        PageInfo& info = pages[page & (kPageSlots - 1)];
        info.page = page;
        info.size = size;
        info.kind = kind;
    }

    // The object's start, kind and size; null base when the word points to no collected object.
    void* Resolve(uintptr_t word, int32_t& kind, size_t& size)
    {
        const uintptr_t page = word / kPageSize;
        const PageInfo& info = pages[page & (kPageSlots - 1)];
        if (info.page == page)
        {
            if (info.size == 0)
                return nullptr;
            const uintptr_t offset = word % kPageSize;
            const uintptr_t start = offset - offset % info.size;
            if (start + info.size > kPageSize)
                return nullptr; // the slack at the end of the block
            kind = info.kind;
            size = info.size;
            return reinterpret_cast<void*>(page * kPageSize + start);
        }
        void* base = GC_base(reinterpret_cast<void*>(word));
        if (!base)
        {
            Remember(page, 0, 0);
            return nullptr;
        }
        kind = GC_get_kind_and_size(base, &size);
        if (pageArithmetic && size <= kPageSize / 2 && reinterpret_cast<uintptr_t>(base) / kPageSize == page)
            Remember(page, uint32_t(size), kind);
        return base;
    }

    void Consider(uintptr_t word)
    {
        // Nothing is mapped in the first megabyte; small numbers are the commonest words.
        if (word < (uintptr_t(1) << 20))
            return;
        int32_t kind = 0;
        size_t size = 0;
        void* base = Resolve(word, kind, size);
        // Uncollectable blocks are what the runtime holds for native code: not followed.
        if (!base || (kind != GC_I_NORMAL && kind != GC_I_PTRFREE))
            return;
        if (visited.TestAndSet(reinterpret_cast<uintptr_t>(base)))
        {
            __builtin_prefetch(base);
            pending.Push(Pending{base, size, kind});
        }
    }

    // Every word of a range is read, the padding between variables that AddressSanitizer poisons
    // included.
    __attribute__((no_sanitize("address"))) void ScanRange(const uintptr_t* begin, const uintptr_t* end)
    {
        for (const uintptr_t* p = begin; p < end; ++p)
            Consider(*p);
    }

    // Neighbouring objects are mostly of one class: the last answer is kept.
    uintptr_t lastClass = 0;
    bool lastReportable = false;
    bool IsReportable(uintptr_t klass)
    {
        if (klass != lastClass)
        {
            lastClass = klass;
            lastReportable = reportable.Contains(klass);
        }
        return lastReportable;
    }

    void Drain()
    {
        while (!pending.Empty())
        {
            const Pending object = pending.Pop();
            const auto* words = static_cast<const uintptr_t*>(object.base);
            if (object.size >= sizeof(System::Object) && IsReportable(words[1]))
            {
                found.Push(static_cast<System::Object*>(object.base));
                if (found.Size() >= capacity)
                    Flush();
            }
            if (object.kind == GC_I_NORMAL)
                ScanRange(words, words + object.size / sizeof(uintptr_t));
        }
        Flush();
    }
};

ReachabilityWalk* ReachabilityBegin(const ClassInfo* filter, uint32_t capacity, ReachabilityReport report,
                                    void* userData, ReachabilityWorldCallback onWorldStop,
                                    ReachabilityWorldCallback onWorldStart)
{
    if (!filter || !report || capacity == 0)
    {
        Log(LogLevel::Error, "ReachabilityBegin needs a filter class, a report function and a capacity above 0");
        return nullptr;
    }
    // One walk at a time, on the main thread; its storage is kept for the next one.
    static ReachabilityWalk* s_Walk = nullptr;
    static bool s_Running = false;
    if (s_Running)
    {
        Log(LogLevel::Error, "ReachabilityBegin: a reachability walk is already running");
        return nullptr;
    }
    if (!s_Walk)
        s_Walk = new ReachabilityWalk();
    ReachabilityWalk* walk = s_Walk;
    walk->running = &s_Running;
    walk->report = report;
    walk->userData = userData;
    walk->onWorldStart = onWorldStart;
    walk->capacity = capacity;
    walk->lastClass = 0;
    walk->lastReportable = false;
    walk->pages = {};
    walk->pageArithmetic = SmallObjectBlocksArePages();
    walk->pending.Clear();
    walk->found.Clear();
    walk->statics.Clear();
    {
        std::lock_guard lock(internal::MetadataMutex());
        const Span<const ClassInfo* const> classes = AllClasses();
        walk->reportable.Init(classes.count + 1);
        for (const ClassInfo* klass : classes)
            if (klass && !klass->IsInterface() && IsSubclassOf(klass, filter))
                walk->reportable.Insert(reinterpret_cast<uintptr_t>(klass));
    }
    // Everything that takes a lock is done before the world stops.
    dl_iterate_phdr(&CollectProgramSegments, &walk->statics);
    walk->visited.Init();
    walk->pending.Reserve(4096);
    walk->found.Reserve(capacity < 4096 ? capacity : 4096);

    s_Running = true;
    if (onWorldStop)
        onWorldStop();
    GC_stop_world_external();
    return walk;
}

void ReachabilityFromRoot(ReachabilityWalk* walk, System::Object* root)
{
    if (!walk || !root)
        return;
    walk->Consider(reinterpret_cast<uintptr_t>(root));
    walk->Drain();
}

void ReachabilityFromStatics(ReachabilityWalk* walk)
{
    if (!walk)
        return;
    for (size_t i = 0; i < walk->statics.Size(); ++i)
    {
        const Segment& segment = walk->statics[i];
        walk->ScanRange(reinterpret_cast<const uintptr_t*>(segment.begin),
                        reinterpret_cast<const uintptr_t*>(segment.end & ~uintptr_t(sizeof(uintptr_t) - 1)));
        walk->Drain(); // keeps the pending list short
    }
}

void ReachabilityEnd(ReachabilityWalk* walk)
{
    if (!walk)
        return;
    GC_start_world_external();
    *walk->running = false;
    if (walk->onWorldStart)
        walk->onWorldStart();
}

} // namespace scriptrt
