#pragma once
// AtomicNode: the intrusive node of AtomicStack and AtomicQueue. The first word is the
// next link; a queue node carries a payload of three words after it. Stack users may put
// larger records behind the link, as long as the link stays the first word.
//
//     AtomicNode* a = AtomicNode::Create(LabeledMalloc(sizeof(AtomicNode), 16, kMemThread, ...));
//     AtomicNode* b = ...;
//     AtomicNode::Link(a, b);          // build a chain a -> b before publishing it
//     stack->PushAll(a, b);
//
// Nodes are recycled by their users and freed only when nothing can hand them out any
// more. A thread that lost a race may therefore still read a node's words: a queue consumer
// reads the link of the node it took for the dummy, and the payload of the node after it,
// before its compare-and-swap tells whether they were current. When it loses, the first
// node may have been recycled meanwhile, its link pointing into a pool or at a node fresh
// from the heap; the memory is still allocated and the failed exchange discards what was
// read, so the read is harmless. Two rules keep it well-defined (and ThreadSanitizer quiet):
// - no word of a node is ever written by a plain store: payload words are relaxed atomics,
//   and fresh memory becomes a node through Create, never through `new AtomicNode{}`;
// - links are stored with release and read with acquire order (plain moves on x86), so a
//   node reached through any link, stale or not, is seen as it was when linked, including
//   whatever its allocator wrote into the memory before handing it out.

#include <new>

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    // Starts a node's life in fresh memory (16-byte aligned, four words), every word
    // cleared by an atomic store. Null memory gives null.
    static AtomicNode* Create(void* memory)
    {
        if (memory == nullptr)
            return nullptr;
        AtomicNode* node = new (memory) AtomicNode; // trivial: writes nothing
        node->Clear();
        return node;
    }

    void Clear()
    {
        SetNext(nullptr);
        for (int i = 0; i < 3; ++i)
            SetData(i, nullptr);
    }

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }

    void* GetData(int index) const { return __atomic_load_n(&data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&data[index], value, __ATOMIC_RELAXED); }

    // Writes node's next link and returns the old one: for chains that are not yet
    // published.
    static AtomicNode* Link(AtomicNode* node, AtomicNode* next)
    {
        AtomicNode* old = node->Next();
        node->SetNext(next);
        return old;
    }
};

static_assert(sizeof(AtomicNode) == 4 * sizeof(void*), "a queue node is four words");
