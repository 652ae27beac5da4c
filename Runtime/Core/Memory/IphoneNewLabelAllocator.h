#pragma once
// IphoneNewLabelAllocator ("IOS new_delete"): global new/delete memory straight from the
// system heap. Every block carries a 16-byte tag in front of it (requested size and a check
// word derived from the block's own address), so ownership is decided exactly, without
// asking the system heap about pointers it may not know. Statistics stay zero.

#include "Runtime/Core/Memory/BaseAllocator.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
};
