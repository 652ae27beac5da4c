#pragma once
// BlobWriteTransfer: lays data out as one relocatable block in which structures point to each
// other by offset pointers (a pointer field holds the distance from itself to its target), by
// running the data's transfer functions. Every structure gets its natural alignment, targets are
// appended behind, values are byte-swapped for a target of the other byte order, the offset width
// follows the target platform (8 bytes for -2, 19, 24 and 25, else 4), and identical targets can
// be stored once.
//
//     struct Clip                                   // the data's own transfer function:
//     {
//         uint32_t keyCount; float* keys;
//         template<class TransferFunction> void Transfer(TransferFunction& transfer)
//         {
//             TRANSFER(keyCount);
//             transfer.TransferOffsetPtrArray(keys, keyCount, "keys");
//         }
//     };
//     dynamic_array<uint8_t> blob(kMemAnimation);
//     BlobWriteTransfer transfer(blob, 0, kTargetPlatformInMemory);
//     transfer.SetFoldDuplicates(true);
//     transfer.Transfer(clip, "Base");              // the root reserves its own context
//
// Protocol: a value whose transfer starts while a reservation is pending reserves its own context
// at the end of the buffer and leaves it when done; fields inside a context go to the context's
// cursor after aligning it to the field's alignment.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"

class BlobWriteTransfer : public TransferBase
{
public:
    enum : size_t
    {
        kNullOffsetMarker = 0xfffff,
    };

    struct OffsetPtrRecord
    {
        size_t pointerPosition;
        size_t targetPosition;
        size_t lengthBeforeTarget;
    };

    struct Context
    {
        size_t base;
        size_t cursor;
        const void* source;
        size_t size;
    };

    BlobWriteTransfer(dynamic_array<uint8_t>& buffer, uint32_t flags, int32_t targetPlatform);

    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsWritingPPtr() { return true; }
    bool ConvertEndianess() const { return m_Swap; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

    void SetFoldDuplicates(bool fold) { m_FoldDuplicates = fold; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    size_t GetOffsetPtrSize() const { return m_WideOffsets ? 8 : 4; }
    bool IsReservePending() const { return m_ReservePending; }

    // Pushes a context of size bytes at the buffer's end, rounded up to the alignment (new bytes 0).
    void ReserveAligned(size_t size, const void* source, size_t alignment);
    void PopContext();
    // Moves the top context's cursor to a multiple of the alignment (a power of two).
    void AlignCursor(size_t alignment);
    const Context& GetTopContext() const { return m_Contexts.back(); }

    // Blob data has natural alignment; the binary 4-byte alignment means nothing here.
    void Align() {}

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if (m_ReservePending)
        {
            ReserveAligned(sizeof(T), &data, alignof(T));
            TransferInContext(data);
            PopContext();
        }
        else
        {
            TransferInContext(data);
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        AlignCursor(alignof(T));
        WriteScalar(&data, sizeof(T));
    }

    // An offset pointer to one value (null for none).
    template<class T>
    void TransferOffsetPtr(T* target, const char* name)
    {
        AlignCursor(GetOffsetPtrSize());
        OffsetPtrRecord record;
        BeginOffsetPtr(target != nullptr, record, alignof(T));
        if (target != nullptr)
            Transfer(*target, "data");
        EndOffsetPtr(record, alignof(T));
    }
    // An offset pointer to count values (null when there are none); the count is the caller's field.
    template<class T>
    void TransferOffsetPtrArray(T* elements, uint32_t count, const char* name)
    {
        AlignCursor(GetOffsetPtrSize());
        const bool notNull = elements != nullptr && count > 0;
        OffsetPtrRecord record;
        BeginOffsetPtr(notNull, record, alignof(T));
        if (notNull)
        {
            ReserveAligned(sizeof(T) * count, elements, alignof(T));
            for (uint32_t i = 0; i < count; ++i)
            {
                m_Contexts.back().cursor = sizeof(T) * i;
                TransferInContext(elements[i]);
            }
            PopContext();
        }
        EndOffsetPtr(record, alignof(T));
    }

    // Writes the pointer at the top context's cursor (the distance to the target that the next
    // reservation will get, or 0) and fills the record; a non-null pointer sets a pending reservation.
    void BeginOffsetPtr(bool notNull, OffsetPtrRecord& record, size_t targetAlignment);
    // With fold duplicates: when the target's bytes already occur, finished, earlier in the buffer
    // (at a multiple of the alignment), the pointer is redirected there and the target cut off.
    void EndOffsetPtr(const OffsetPtrRecord& record, size_t alignment);

private:
    template<class T>
    void TransferInContext(T& data)
    {
        AlignCursor(alignof(T));
        const size_t start = m_Contexts.back().cursor;
        SerializeTraits<T>::Transfer(data, *this);
        if constexpr (!SerializeTraits<T>::IsBasicType())
            m_Contexts.back().cursor = start + sizeof(T); // trailing padding of the structure
    }

    void WriteScalar(const void* value, size_t size);
    void WriteOffset(size_t position, int64_t offset);
    bool IsFinished(size_t begin, size_t end) const;

    dynamic_array<uint8_t>& m_Buffer;
    int32_t m_TargetPlatform;
    bool m_ReservePending;
    bool m_FoldDuplicates;
    bool m_WideOffsets;
    bool m_Swap;
    std::vector<Context> m_Contexts;
};
