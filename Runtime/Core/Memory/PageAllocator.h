#pragma once
// PageAllocator: large pages (128-byte aligned) for per-frame data of a named client, at most
// 8192 of them; every page lives until the allocator is destroyed. Pages may be taken from
// several threads. PageAllocatorCursor hands out small records from those pages.
//
//     PageAllocator pages(kMemRenderer, "RenderNodeQueue");
//     PageAllocatorCursor cursor(pages);
//     void* record = cursor.Allocate(48);

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <atomic>

class PageAllocator
{
public:
    enum
    {
        kMaxPages = 8192
    };

    PageAllocator(MemLabelIdentifier label, const char* name);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of `size` bytes, or null (with the "Page Allocator out of memory" error) beyond
    // the page limit.
    void* Allocate(size_t size);

    int GetPageCount() const;
    MemLabelIdentifier GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    MemLabelIdentifier m_Label;
    const char* m_Name;
    std::atomic<int> m_PageCount{0};
    void* m_Pages[kMaxPages] = {};
};
