#pragma once
// PageAllocatorCursor: bump allocation of 8-byte aligned records from a PageAllocator's
// pages. Records stay valid until the page allocator is destroyed. One thread per cursor.

#include <cstddef>
#include <cstdint>

class PageAllocator;

class PageAllocatorCursor
{
public:
    enum
    {
        kMinPageSize = 32768
    };

    // Takes a first page of 32 KiB.
    explicit PageAllocatorCursor(PageAllocator& allocator);

    // Starts over on `allocator` with a fresh first page of 32 KiB.
    void Reset(PageAllocator& allocator);
    // A fresh page of `size` bytes; the used bytes start at 0.
    void NewPage(size_t size);
    // Room for `size` bytes (rounded up to 8), on a new page of at least 32 KiB when the
    // current one is short. Null when no page can be had.
    void* Allocate(size_t size);

    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_Allocator;
};
