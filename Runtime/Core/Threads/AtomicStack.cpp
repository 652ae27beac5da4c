#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <new>

namespace
{
bool DetectAtomicPairVectorLoads()
{
    __builtin_cpu_init(); // may run before the library's own start-up code
    return __builtin_cpu_supports("avx");
}
}

bool g_AtomicPairVectorLoads = DetectAtomicPairVectorLoads();

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    uint64_t tag;
    void* top = m_Top.Load(tag);
    for (;;)
    {
        last->SetNext(static_cast<AtomicNode*>(top));
        if (m_Top.CompareExchange(top, tag, first, tag + 1))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    uint64_t tag;
    void* top = m_Top.Load(tag);
    for (;;)
    {
        if (top == nullptr)
            return nullptr;
        // The node may have been popped by another thread since: its link is then stale,
        // and the tag makes the exchange below fail.
        AtomicNode* next = static_cast<AtomicNode*>(top)->Next();
        void* taken = top;
        if (m_Top.CompareExchange(top, tag, next, tag + 1))
            return static_cast<AtomicNode*>(taken);
    }
}

AtomicNode* AtomicStack::PopAll()
{
    uint64_t tag;
    void* top = m_Top.Load(tag);
    for (;;)
    {
        if (top == nullptr)
            return nullptr;
        void* taken = top;
        if (m_Top.CompareExchange(top, tag, nullptr, tag + 1))
            return static_cast<AtomicNode*>(taken);
    }
}

bool AtomicStack::IsEmpty() const
{
    return m_Top.LoadPointer() == nullptr;
}

AtomicStack* CreateAtomicStack()
{
    void* memory =
        LabeledMalloc(sizeof(AtomicStack), alignof(AtomicStack), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    LabeledFree(stack, kMemThread);
}
