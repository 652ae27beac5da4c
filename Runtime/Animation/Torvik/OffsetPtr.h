#pragma once
// OffsetPtr: a pointer stored as the distance in bytes from its own address to its target, so a
// record and everything it points to can be moved or copied as one block of bytes. 0 is null (a
// target never lies at its own pointer). Copying just the record to elsewhere keeps the distance
// and so points into foreign memory: move or copy the whole block.
//
// An array member of a record is a pair of fields: a uint32 count and an OffsetPtr to that many
// consecutive elements (count 0 with a null pointer when empty).

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"

namespace torvik
{
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0) {}

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr
                       ? 0
                       : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](uint32_t i) const { return Get()[i]; }

    // An offset pointer as an element of an array (a table of records): the blob passes store the
    // pointer, the stream kinds its target (TransferOffsetPtr, found when the transfer is known).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(transfer, *this, "data");
    }
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // A stream stores the target in the pointer's place.
    static constexpr size_t MinimumSerializedSize() { return SerializeTraits<T>::MinimumSerializedSize(); }

private:
    int64_t m_Offset;
};
} // namespace torvik
