#pragma once
// The blob passes over animation records. Every record lists its fields once, in declaration
// order, in a template Transfer member; the same body runs for the size pass (BlobSize), the
// write pass (the format layer's BlobWriteTransfer) and reads. Offset pointers go through
// TransferOffsetPtr and TransferOffsetArray below rather than the transfer's own members:
// an offset pointer always sits on an 8-byte boundary and takes 8 bytes of its record, also when
// the blob stores it 4 bytes wide, so the record keeps its in-memory layout in every blob.
//
//     struct Curve
//     {
//         uint32_t m_Count;
//         OffsetPtr<float> m_Keys;
//         template<class TransferFunction> void Transfer(TransferFunction& transfer)
//         {
//             TRANSFER(m_Count);
//             TransferOffsetArray(transfer, m_Keys, m_Count, "m_Keys");
//         }
//     };
//     size_t bytes = BlobSizeOf(curve);           // the record alone, without its targets
//     dynamic_array<uint8_t> blob(kMemAnimation);
//     WriteBlob(blob, curve);                      // the record, then its targets, depth first

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/Torvik/OffsetPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BlobWriteTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace torvik
{
// Every animation record that goes into a blob names itself this way.
#define TORVIK_BLOB_RECORD(name)                      \
    static const char* GetTypeString()                \
    {                                                 \
        return name;                                  \
    }                                                 \
    static constexpr bool MightContainPPtr()          \
    {                                                 \
        return false;                                 \
    }                                                 \
    static constexpr bool AllowTransferOptimization() \
    {                                                 \
        return false;                                 \
    }

constexpr size_t kOffsetPtrAlignment = 8;

inline size_t BlobAlignUp(size_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) & ~(alignment - 1);
}

// The size pass: the byte size of one record under the blob alignment rules, without following
// its offset pointers.
class BlobSize : public TransferBase
{
public:
    explicit BlobSize(bool wideOffsets = true) : m_Size(0), m_Depth(0), m_WideOffsets(wideOffsets) {}

    static constexpr bool IsWriting() { return true; }
    size_t GetSize() const { return m_Size; }
    size_t GetOffsetPtrSize() const { return m_WideOffsets ? 8 : 4; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        m_Size = BlobAlignUp(m_Size, alignof(T));
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            m_Size += sizeof(T);
        }
        else
        {
            ++m_Depth;
            SerializeTraits<T>::Transfer(data, *this);
            --m_Depth;
            m_Size = BlobAlignUp(m_Size, alignof(T));
        }
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        m_Size = BlobAlignUp(m_Size, alignof(T)) + sizeof(T);
    }
    void AlignCursor(size_t alignment) { m_Size = BlobAlignUp(m_Size, alignment); }
    void Align() {}

    template<class T>
    void TransferOffsetPtr(T* target, const char* name)
    {
        m_Size = BlobAlignUp(BlobAlignUp(m_Size, kOffsetPtrAlignment) + GetOffsetPtrSize(), kOffsetPtrAlignment);
    }
    template<class T>
    void TransferOffsetPtrArray(T* elements, uint32_t count, const char* name)
    {
        TransferOffsetPtr(elements, name);
    }

private:
    size_t m_Size;
    int m_Depth;
    bool m_WideOffsets;
};

namespace detail
{
template<class TransferFunction>
constexpr bool kIsBlobPass =
    std::is_same_v<TransferFunction, BlobWriteTransfer> || std::is_same_v<TransferFunction, BlobSize>;
}

// An offset pointer to one record (null for none).
template<class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    static_assert(detail::kIsBlobPass<TransferFunction>, "offset pointers are transferred by the blob passes");
    transfer.AlignCursor(kOffsetPtrAlignment);
    transfer.TransferOffsetPtr(pointer.Get(), name);
    transfer.AlignCursor(kOffsetPtrAlignment);
}

// An array member: the count is the record's own field, transferred by the caller before it.
template<class TransferFunction, class T>
void TransferOffsetArray(TransferFunction& transfer, OffsetPtr<T>& elements, uint32_t count, const char* name)
{
    static_assert(detail::kIsBlobPass<TransferFunction>, "offset pointers are transferred by the blob passes");
    transfer.AlignCursor(kOffsetPtrAlignment);
    transfer.TransferOffsetPtrArray(elements.Get(), count, name);
    transfer.AlignCursor(kOffsetPtrAlignment);
}

template<class T>
size_t BlobSizeOf(T& record, bool wideOffsets = true)
{
    BlobSize size(wideOffsets);
    size.Transfer(record, "Base");
    return size.GetSize();
}

// Appends the record and, depth first, every target of its offset pointers to the blob.
// kTargetPlatformInMemory writes 8-byte offsets in this machine's byte order.
template<class T>
void WriteBlob(dynamic_array<uint8_t>& blob, T& record, int32_t targetPlatform = kTargetPlatformInMemory,
               uint32_t flags = 0)
{
    BlobWriteTransfer transfer(blob, flags, targetPlatform);
    transfer.Transfer(record, "Base");
}
} // namespace torvik
