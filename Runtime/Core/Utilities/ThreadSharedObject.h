#pragma once
// ThreadSharedObject: base of objects shared between threads, with an atomic reference
// count that starts at 1. The last Release destroys the object and frees it with the label
// it was allocated with.
//
//     SharedThing* thing = new (LabeledNew(sizeof(SharedThing), kMemFile, 16, "", 0)) SharedThing();
//     thing->AddRef();                // a second holder
//     thing->Release(kMemFile);       // each holder releases once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one runs the destructor and frees with `label`.
    void Release(MemLabelIdentifier label);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~ThreadSharedObject();

private:
    std::atomic<int32_t> m_RefCount;
};
