#pragma once
// IphoneNewLabelAllocator ("IOS new_delete"): global new/delete memory straight from the
// system heap. Ownership is decided by an exact index of the blocks it handed out
// (LiveBlockIndex.h): a pointer it does not know is never read, so any pointer may be asked
// about. Every block carries a 16-byte tag in front of it (requested size and the room in
// front), read only for blocks the index knows. Statistics stay zero.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LiveBlockIndex.h"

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

private:
    LiveBlockIndex m_Blocks;
};
