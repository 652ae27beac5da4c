#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kRoomShift = 56; // size in the low 56 bits, log2 of the room in the top byte

struct Tag
{
    uint64_t sizeAndRoom;
    uint64_t unused;
};

inline Tag* TagOf(const void* p)
{
    return reinterpret_cast<Tag*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Tag));
}

// Bytes in front of the block: the tag, widened to the alignment.
inline size_t RoomFor(size_t alignment)
{
    return alignment > sizeof(Tag) ? alignment : sizeof(Tag);
}

inline void* Base(const void* p)
{
    const int roomLog2 = static_cast<int>(TagOf(p)->sizeAndRoom >> kRoomShift);
    return const_cast<char*>(static_cast<const char*>(p)) - (size_t(1) << roomLog2);
}

void* Stamp(void* base, size_t room, size_t size)
{
    char* p = static_cast<char*>(base) + room;
    Tag* tag = TagOf(p);
    tag->sizeAndRoom = uint64_t(size) | (uint64_t(__builtin_ctzll(room)) << kRoomShift);
    tag->unused = 0;
    return p;
}

void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16; // the index keeps 16-byte granules
    const size_t room = RoomFor(alignment);
    size_t total;
    if (size >> kRoomShift || __builtin_add_overflow(size, room, &total))
        return nullptr;
    void* base = nullptr;
    // The system heap already aligns every block for any fundamental type (16 bytes here);
    // only larger alignments need the aligned call.
    if (alignment <= alignof(std::max_align_t))
    {
        base = std::malloc(total);
        if (base && (reinterpret_cast<uintptr_t>(base) & (alignment - 1)) == 0)
            return Stamp(base, room, size);
        std::free(base);
    }
    if (posix_memalign(&base, alignment, total) != 0)
        return nullptr;
    return Stamp(base, room, size);
}
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete")
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = SystemAllocate(size, alignment);
    if (p && !m_Blocks.Insert(p))
    {
        std::free(Base(p)); // no memory left to index it: the request fails
        return nullptr;
    }
    return p;
}

// A new block, the smaller size copied, the old block freed: on failure the old block is
// untouched and still indexed.
void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    const size_t oldSize = GetPtrSize(p);
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

// The index entry goes first, atomically: of two frees of one block only one finds it.
bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!m_Blocks.Remove(p))
        return false;
    std::free(Base(p));
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return m_Blocks.Contains(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(TagOf(p)->sizeAndRoom & ((uint64_t(1) << kRoomShift) - 1));
}
