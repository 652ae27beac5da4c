#include "Tests/Support/AllocationFailures.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Forwards to the label's own allocator, except for the allocation chosen to fail.
class AllocationFailures::WrappingAllocator final : public BaseAllocator
{
public:
    WrappingAllocator(AllocationFailures& owner, MemLabelIdentifier label, BaseAllocator& inner)
        : BaseAllocator("FailingAllocationsWrapper"), m_Owner(owner), m_Label(label), m_Inner(inner)
    {
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        return m_Owner.TakeFailure() ? nullptr : m_Inner.Allocate(size, alignment);
    }
    void* Reallocate(void* p, size_t size, size_t alignment) override
    {
        return m_Owner.TakeFailure() ? nullptr : m_Inner.Reallocate(p, size, alignment);
    }
    void Deallocate(void* p) override { m_Inner.Deallocate(p); }
    bool TryDeallocate(void* p) override { return m_Inner.TryDeallocate(p); }
    bool Contains(const void* p) const override { return m_Inner.Contains(p); }
    size_t GetPtrSize(const void* p) const override { return m_Inner.GetPtrSize(p); }
    bool IsAssigned() const override { return m_Inner.IsAssigned(); }

    MemLabelIdentifier GetLabel() const { return m_Label; }
    BaseAllocator& GetInner() { return m_Inner; }

private:
    AllocationFailures& m_Owner;
    MemLabelIdentifier m_Label;
    BaseAllocator& m_Inner;
};

AllocationFailures::AllocationFailures(std::initializer_list<MemLabelIdentifier> labels)
{
    MemoryManager& memory = GetMemoryManager();
    for (MemLabelIdentifier label : labels)
    {
        BaseAllocator* inner = memory.IsReady() && label != kMemTempAlloc ? memory.GetAllocator(label) : nullptr;
        if (inner == nullptr)
        {
            // A test that cannot inject failures would pass without running its failure path.
            std::fprintf(stderr,
                         "AllocationFailures: label %d has no allocator to wrap (is the memory manager started?)\n",
                         static_cast<int>(label));
            std::abort();
        }
        m_Wrappers.push_back(std::make_unique<WrappingAllocator>(*this, label, *inner));
        memory.SetLabelAllocator(label, m_Wrappers.back().get());
    }
}

AllocationFailures::~AllocationFailures()
{
    for (auto it = m_Wrappers.rbegin(); it != m_Wrappers.rend(); ++it)
        GetMemoryManager().SetLabelAllocator((*it)->GetLabel(), &(*it)->GetInner());
}

void AllocationFailures::FailAt(int n)
{
    m_FailAt.store(n);
    m_Count.store(0);
    m_Failed.store(0);
}

bool AllocationFailures::TakeFailure()
{
    const int count = m_Count.fetch_add(1) + 1;
    if (count != m_FailAt.load())
        return false;
    m_Failed.fetch_add(1);
    return true;
}
