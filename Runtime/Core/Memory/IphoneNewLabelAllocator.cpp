#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint64_t kTagMagic = 0x9E3779B97F4A7C15ull;
constexpr int kRoomShift = 56; // size in the low 56 bits, log2 of the room in the top byte

struct Tag
{
    uint64_t sizeAndRoom;
    uint64_t check;
};

inline Tag* TagOf(const void* p)
{
    return reinterpret_cast<Tag*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Tag));
}

inline uint64_t CheckWord(const void* p) { return kTagMagic ^ reinterpret_cast<uintptr_t>(p); }

// Bytes in front of the block: the tag, widened to the alignment.
inline size_t RoomFor(size_t alignment) { return alignment > sizeof(Tag) ? alignment : sizeof(Tag); }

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
    tag->check = CheckWord(p);
    return p;
}

void* SystemAllocate(size_t size, size_t alignment)
{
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
    if (posix_memalign(&base, alignment < sizeof(void*) ? sizeof(void*) : alignment, total) != 0)
        return nullptr;
    return Stamp(base, room, size);
}
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete") {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    return SystemAllocate(size, alignment);
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    const size_t oldSize = GetPtrSize(p);
    const size_t room = RoomFor(alignment);
    // Same room and the system's own alignment suffices: let the system grow it in place.
    if (size && room == sizeof(Tag) && Base(p) == static_cast<char*>(p) - room && alignment <= alignof(std::max_align_t) &&
        !(size >> kRoomShift) && size <= SIZE_MAX - room)
    {
        TagOf(p)->check = 0; // the old address is no block any more, whatever happens next
        void* base = std::realloc(Base(p), size + room);
        if (!base)
        {
            TagOf(p)->check = CheckWord(p);
            return nullptr;
        }
        if (reinterpret_cast<uintptr_t>(base) & (alignment - 1))
        {
            // A system heap that aligns less than promised: move to an aligned block.
            void* fresh = SystemAllocate(size, alignment);
            if (fresh)
                std::memcpy(fresh, static_cast<char*>(base) + room, oldSize < size ? oldSize : size);
            std::free(base);
            return fresh;
        }
        return Stamp(base, room, size);
    }
    void* fresh = SystemAllocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    TagOf(p)->check = 0;
    std::free(Base(p));
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

QUELLIN_MEMORY_PROBE bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return p && (reinterpret_cast<uintptr_t>(p) & 15) == 0 && TagOf(p)->check == CheckWord(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(TagOf(p)->sizeAndRoom & ((uint64_t(1) << kRoomShift) - 1));
}
