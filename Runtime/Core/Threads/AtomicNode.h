#pragma once
// AtomicNode: the intrusive node of AtomicStack and AtomicQueue. The first word is the
// next link; a queue node carries a payload of three words after it. Stack users may put
// larger records behind the link, as long as the link stays the first word.
//
//     AtomicNode* a = ...; AtomicNode* b = ...;
//     AtomicNode::Link(a, b);          // build a chain a -> b before publishing it
//     stack->PushAll(a, b);
//
// Nodes are recycled by their users and freed only when nothing can hand them out any
// more, so a thread that lost a race may still read a node's link or payload (its result
// is then discarded). Those reads and writes are relaxed atomics, plain moves on the
// processor: fill the payload of a recycled queue node with SetData.

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_RELAXED); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELAXED); }

    void* GetData(int index) const { return __atomic_load_n(&data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&data[index], value, __ATOMIC_RELAXED); }

    // Writes node's next link and returns the old one; no ordering: for chains that are
    // not yet published.
    static AtomicNode* Link(AtomicNode* node, AtomicNode* next)
    {
        AtomicNode* old = node->Next();
        node->SetNext(next);
        return old;
    }
};

static_assert(sizeof(AtomicNode) == 4 * sizeof(void*), "a queue node is four words");
