// The reachability walk (see Reachability.h).
#include "scriptrt/Reachability.h"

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
    // Zero-filled storage of exactly `count` slots (fresh pages are zero).
    bool ResetZeroed(size_t count)
    {
        Release();
        if (!Reserve(count))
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

// Open-addressing set of addresses (0 marks an empty slot), at most half full.
class AddressSet
{
public:
    bool Init(size_t expected)
    {
        size_t slots = 1024;
        while (slots < expected * 2)
            slots *= 2;
        m_Count = 0;
        m_Mask = slots - 1;
        return m_Slots.ResetZeroed(slots);
    }
    // False when already present (or, out of memory, when it cannot be added: the walk then
    // treats the address as seen, which only makes it stop early, never loop).
    bool Insert(uintptr_t address)
    {
        if ((m_Count + 1) * 2 > m_Mask + 1 && !Grow())
            return false;
        return InsertNoGrow(address);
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
    static size_t Hash(uintptr_t address) { return size_t((address >> 4) * 0x9E3779B97F4A7C15ull >> 20); }
    bool InsertNoGrow(uintptr_t address)
    {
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
    bool Grow()
    {
        PageArray<uintptr_t> old;
        const size_t oldSlots = m_Mask + 1;
        old.Swap(m_Slots);
        if (!m_Slots.ResetZeroed(oldSlots * 2))
        {
            old.Swap(m_Slots);
            return false;
        }
        m_Mask = oldSlots * 2 - 1;
        m_Count = 0;
        for (size_t i = 0; i < oldSlots; ++i)
            if (old[i] != 0)
                InsertNoGrow(old[i]);
        return true;
    }

    PageArray<uintptr_t> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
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

struct ReachabilityWalk
{
    ReachabilityReport report = nullptr;
    void* userData = nullptr;
    ReachabilityWorldCallback onWorldStart = nullptr;
    uint32_t capacity = 0;
    AddressSet visited;
    AddressSet reportable;            // the filter class and every class deriving from it
    PageArray<void*> pending;         // found, not yet scanned
    PageArray<System::Object*> found; // the batch being filled
    PageArray<Segment> statics;

    void Flush()
    {
        if (!found.Empty())
            report(found.Data(), uint32_t(found.Size()), userData);
        found.Clear();
    }

    void Consider(uintptr_t word)
    {
        if (word < 4096)
            return;
        void* base = GC_base(reinterpret_cast<void*>(word));
        if (!base || !visited.Insert(reinterpret_cast<uintptr_t>(base)))
            return;
        pending.Push(base);
    }

    void ScanRange(const uintptr_t* begin, const uintptr_t* end)
    {
        for (const uintptr_t* p = begin; p < end; ++p)
            Consider(*p);
    }

    void Drain()
    {
        while (!pending.Empty())
        {
            void* object = pending.Pop();
            size_t size = 0;
            const int kind = GC_get_kind_and_size(object, &size);
            // Uncollectable blocks are what the runtime holds for native code: not followed.
            if (kind != GC_I_NORMAL && kind != GC_I_PTRFREE)
                continue;
            const auto* words = static_cast<const uintptr_t*>(object);
            if (size >= sizeof(System::Object) && reportable.Contains(words[1]))
            {
                found.Push(static_cast<System::Object*>(object));
                if (found.Size() >= capacity)
                    Flush();
            }
            if (kind == GC_I_NORMAL)
                ScanRange(words, words + size / sizeof(uintptr_t));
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
    auto* walk = new ReachabilityWalk();
    walk->report = report;
    walk->userData = userData;
    walk->onWorldStart = onWorldStart;
    walk->capacity = capacity;
    {
        std::lock_guard lock(internal::MetadataMutex());
        const Span<const ClassInfo* const> classes = AllClasses();
        walk->reportable.Init(classes.count);
        for (const ClassInfo* klass : classes)
            if (klass && !klass->IsInterface() && IsSubclassOf(klass, filter))
                walk->reportable.Insert(reinterpret_cast<uintptr_t>(klass));
    }
    // Everything that takes a lock is done before the world stops.
    dl_iterate_phdr(&CollectProgramSegments, &walk->statics);
    walk->visited.Init(GC_get_heap_size() / 256);
    walk->pending.Reserve(4096);
    walk->found.Reserve(capacity < 4096 ? capacity : 4096);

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
    if (walk->onWorldStart)
        walk->onWorldStart();
    delete walk;
}

} // namespace scriptrt
