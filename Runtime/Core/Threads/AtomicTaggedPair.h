#pragma once
// AtomicTaggedPair: a pointer and a 64-bit tag read and written together as one 16-byte
// unit. It heads the lock-free stacks and the job groups; bumping the tag on every change
// makes a compare-and-swap fail against a pointer that was taken and put back in between
// (the ABA guard).
//
//     uint64_t tag;
//     void* top = head.Load(tag);
//     while (top != nullptr && !head.CompareExchange(top, tag, Next(top), tag + 1))
//         ; // top and tag now hold what was found
//
// Every change is a 128-bit compare-and-swap (cmpxchg16b, built with -mcx16), a full barrier,
// which covers the acquire and release orderings callers ask for. Loads are one aligned
// 16-byte load where the processor makes that atomic (an acquire on x86), else a
// compare-and-swap too.

#include <cstdint>

// Whether aligned 16-byte vector loads are atomic on this processor (set at start-up; false,
// the safe answer, until then).
extern bool g_AtomicPairVectorLoads;

class alignas(16) AtomicTaggedPair
{
public:
    AtomicTaggedPair() : m_Value(0) {}
    AtomicTaggedPair(const AtomicTaggedPair&) = delete;
    AtomicTaggedPair& operator=(const AtomicTaggedPair&) = delete;

    // Stores {null, 0}.
    void Clear() { Store(nullptr, 0); }

    void* LoadPointer() const { return PointerOf(LoadWord()); }
    uint64_t LoadTag() const { return TagOf(LoadWord()); }
    // Both halves from one atomic read.
    void* Load(uint64_t& outTag) const
    {
        const Word w = LoadWord();
        outTag = TagOf(w);
        return PointerOf(w);
    }

    void Store(void* pointer, uint64_t tag)
    {
        const Word desired = Pack(pointer, tag);
        Word seen = 0; // the first compare-and-swap reads the real value
        for (;;)
        {
            const Word found = __sync_val_compare_and_swap(&m_Value, seen, desired);
            if (found == seen)
                return;
            seen = found;
        }
    }

    // Stores {null, tag}; returns the pointer it replaced.
    void* Exchange(uint64_t tag)
    {
        const Word desired = Pack(nullptr, tag);
        Word seen = 0;
        for (;;)
        {
            const Word found = __sync_val_compare_and_swap(&m_Value, seen, desired);
            if (found == seen)
                return PointerOf(found);
            seen = found;
        }
    }

    // {expected pointer, expected tag} -> {new pointer, new tag}. On failure the
    // expectations receive the values found.
    bool CompareExchange(void*& ioPointer, uint64_t& ioTag, void* newPointer, uint64_t newTag)
    {
        const Word expected = Pack(ioPointer, ioTag);
        const Word found = __sync_val_compare_and_swap(&m_Value, expected, Pack(newPointer, newTag));
        if (found == expected)
            return true;
        ioPointer = PointerOf(found);
        ioTag = TagOf(found);
        return false;
    }

    // {expected pointer, expected tag} -> {null, expected tag + 1}. Returns the expected
    // pointer on success, null when the pair had changed.
    void* TakeIfUnchanged(void* expectedPointer, uint64_t expectedTag)
    {
        void* pointer = expectedPointer;
        uint64_t tag = expectedTag;
        return CompareExchange(pointer, tag, nullptr, expectedTag + 1) ? expectedPointer : nullptr;
    }

    // While the tag is still expectedTag: writes the current pointer into *nextLink and
    // swaps in newPointer (same tag). False once the tag has moved on; *nextLink is then
    // left as the last attempt wrote it.
    bool ReplaceIfTag(void* newPointer, void** nextLink, uint64_t expectedTag)
    {
        uint64_t tag;
        void* pointer = Load(tag);
        for (;;)
        {
            if (tag != expectedTag)
                return false;
            __atomic_store_n(nextLink, pointer, __ATOMIC_RELEASE); // a node link (AtomicNode.h)
            if (CompareExchange(pointer, tag, newPointer, tag))
                return true;
        }
    }

private:
    __extension__ typedef unsigned __int128 Word;

    static Word Pack(void* pointer, uint64_t tag)
    {
        return Word(reinterpret_cast<uintptr_t>(pointer)) | (Word(tag) << 64);
    }
    static void* PointerOf(Word w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }
    static uint64_t TagOf(Word w) { return static_cast<uint64_t>(w >> 64); }

    // Processors that support AVX carry out an aligned 16-byte vector load as one atomic
    // access (both x86 vendors document it), and a plain load leaves the cache line shared
    // instead of pulling it over from the core that last wrote it, as a compare-and-swap
    // does. Elsewhere, and under ThreadSanitizer (which knows only the compare-and-swap), a
    // compare-and-swap that changes nothing reads the pair: {0, 0} stays {0, 0}, anything
    // else fails and hands back the current value.
    Word LoadWord() const
    {
#if !defined(__SANITIZE_THREAD__)
        if (__builtin_expect(g_AtomicPairVectorLoads, 1))
        {
            typedef long long Vector __attribute__((vector_size(16)));
            Vector v;
            __asm__ __volatile__("movdqa %1, %0" : "=x"(v) : "m"(m_Value) : "memory");
            return Word(static_cast<uint64_t>(v[0])) | (Word(static_cast<uint64_t>(v[1])) << 64);
        }
#endif
        return __sync_val_compare_and_swap(&m_Value, Word(0), Word(0));
    }

    // Low word: the pointer; high word: the tag.
    mutable volatile Word m_Value;
};

static_assert(sizeof(AtomicTaggedPair) == 16 && alignof(AtomicTaggedPair) == 16, "one 16-byte unit");
