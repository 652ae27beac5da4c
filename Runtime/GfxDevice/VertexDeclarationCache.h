#pragma once
// VertexDeclaration: the device's object for one vertex channel layout. VertexDeclarationCache:
// finds or makes the declaration of a layout, from any thread. Lookups first read the committed
// map without a lock; a miss goes to the pending map under the cache's mutex, where a new layout
// is made exactly once. MergePendingDeclarations moves the pending entries into the committed map
// at a point where no lookup can run (the end of a frame), so layouts seen in earlier frames cost
// a lock-free search with 32-byte comparisons.
//
//     class MyCache : public VertexDeclarationCache
//     {
//         VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override;
//         void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
//     };
//     VertexDeclaration* declaration = cache.GetVertexDeclaration(channels);   // any thread
//     cache.MergePendingDeclarations();   // no lookup running
//     cache.ClearDeclarations();          // every declaration destroyed
//
// Pointers handed out stay valid until ClearDeclarations. A subclass that owns declarations calls
// ClearDeclarations in its destructor: the base destructor frees map nodes only.

#include <cstddef>
#include <cstring>
#include <map>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

static_assert(sizeof(VertexChannelsInfo) == 32, "a layout key is 8 channels of 4 bytes");

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // Never null for a layout: what CreateVertexDeclaration gave is kept and handed out.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& key);

    // Moves every pending entry into the committed map. No lock: the caller makes sure no other
    // thread is inside GetVertexDeclaration of this cache.
    void MergePendingDeclarations();
    // Merges, then destroys every declaration and empties both maps.
    void ClearDeclarations();

    // Entries of each map, for tests and statistics (not to be called during lookups).
    size_t GetCommittedCount() const { return m_Committed.size(); }
    size_t GetPendingCount() const
    {
        MutexLockGuard guard(m_Mutex);
        return m_Pending.size();
    }
    size_t GetCount() const { return GetCommittedCount() + GetPendingCount(); }

protected:
    // Runs with the cache's mutex held: must not call back into the cache.
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) = 0;
    // Null is ignored.
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    struct KeyLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
        }
    };
    // Map nodes count as vertex data in the memory statistics.
    template<typename T>
    struct NodeAllocator
    {
        using value_type = T;
        NodeAllocator() = default;
        template<typename U>
        NodeAllocator(const NodeAllocator<U>&)
        {
        }
        T* allocate(size_t count)
        {
            return static_cast<T*>(LabeledMalloc(count * sizeof(T), alignof(T), kMemVertexData, 0, __FILE__, __LINE__));
        }
        void deallocate(T* pointer, size_t) { LabeledFree(pointer, kMemVertexData); }
        template<typename U>
        bool operator==(const NodeAllocator<U>&) const
        {
            return true;
        }
        template<typename U>
        bool operator!=(const NodeAllocator<U>&) const
        {
            return false;
        }
    };
    using Map = std::map<VertexChannelsInfo, VertexDeclaration*, KeyLess,
                         NodeAllocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>>>;

    Map m_Committed;
    Map m_Pending;
    mutable Mutex m_Mutex;
};
