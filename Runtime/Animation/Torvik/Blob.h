#pragma once
// The blob passes over animation records, and their stream form. Every record lists its fields
// once, in declaration order, in a template Transfer member; the same body runs for the size pass
// (BlobSize), the write pass (the format layer's BlobWriteTransfer) and the engine's binary write
// and reads. Offset pointers go through TransferOffsetPtr and TransferOffsetArray below rather
// than the transfer's own members: in a blob an offset pointer always sits on an 8-byte boundary
// and takes 8 bytes of its record, also when the blob stores it 4 bytes wide, so the record keeps
// its in-memory layout in every blob; in a stream it is stored as its targets, and reading places
// them in the transfer's animation allocator:
//
//     torvik::memory::ChainedAllocator chain;      // the owner's: the record's parts live here
//     BinaryReadTransfer<false> transfer;
//     transfer.SetupRead(source, 0, size, 0, kMemAnimation);
//     transfer.SetAnimationAllocator(&chain);
//     Curve* curve = ReadNewRecord<Curve>(transfer); // m_Keys points into the chain too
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
#include <new>
#include <type_traits>

#include "Runtime/Animation/Torvik/Memory.h"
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
// The engine's stream kinds: the binary reads (in either byte order), which can check a stored
// count against the bytes left, and the binary write.
template<class TransferFunction>
constexpr bool kIsStreamRead = TransferFunction::IsReading() && requires(TransferFunction& transfer)
{
    transfer.BoundArrayCount(0, 1);
};
template<class TransferFunction>
constexpr bool kIsStreamWrite = TransferFunction::IsWriting() && !kIsBlobPass<TransferFunction> &&
                                requires(TransferFunction & transfer)
{
    transfer.GetCachedWriter();
};

// Reports, once per run, that stored targets were read past: no animation allocator was set on
// the transfer, or it could not serve the request.
void ReportLostTargets(TransferBase& transfer, const char* name, uint64_t bytes);

// count default-constructed elements (zero for plain values) from the transfer's animation
// allocator; null after the report when there is none or it is exhausted.
template<class T>
T* AllocateTargets(TransferBase& transfer, uint32_t count, const char* name)
{
    const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * count;
    memory::Allocator* allocator = transfer.GetAnimationAllocator();
    void* storage = allocator != nullptr ? allocator->Allocate(bytes, alignof(T)) : nullptr;
    if (storage == nullptr)
    {
        ReportLostTargets(transfer, name, bytes);
        return nullptr;
    }
    T* elements = static_cast<T*>(storage);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// Reads count stored values into a scratch value and drops them, so the fields after them still
// read from the right place. Nested targets of the dropped values are dropped too: nothing is
// allocated for them.
template<class TransferFunction, class T>
void SkipStoredTargets(TransferFunction& transfer, uint32_t count, const char* name)
{
    memory::Allocator* allocator = transfer.GetAnimationAllocator();
    transfer.SetAnimationAllocator(nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        T scratch{};
        transfer.Transfer(scratch, name);
    }
    transfer.SetAnimationAllocator(allocator);
}
} // namespace detail

// An offset pointer to one record. The blob passes store the pointer; the stream kinds store the
// target's fields in its place, so stored data always holds a target: a null pointer is written
// as a default target and reading gives it one from the transfer's animation allocator (a target
// already present is read in place).
template<class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    if constexpr (detail::kIsBlobPass<TransferFunction>)
    {
        transfer.AlignCursor(kOffsetPtrAlignment);
        transfer.TransferOffsetPtr(pointer.Get(), name);
        transfer.AlignCursor(kOffsetPtrAlignment);
    }
    else if constexpr (detail::kIsStreamRead<TransferFunction>)
    {
        T* target = pointer.Get();
        if (target == nullptr)
        {
            target = detail::AllocateTargets<T>(transfer, 1, name);
            pointer.Set(target);
        }
        if (target != nullptr)
            transfer.Transfer(*target, name);
        else
            detail::SkipStoredTargets<TransferFunction, T>(transfer, 1, name);
    }
    else
    {
        static_assert(detail::kIsStreamWrite<TransferFunction>,
                      "offset pointers are transferred by the blob passes and the binary stream kinds");
        if (T* target = pointer.Get())
        {
            transfer.Transfer(*target, name);
        }
        else
        {
            T placeholder{};
            transfer.Transfer(placeholder, name);
        }
    }
}

// An array member: the count is the record's own field, transferred by the caller just before,
// so in a stream the pair is stored as an array is (a 32-bit count, then the elements). Reading
// checks the stored count against the bytes left (a damaged count is reported and reads as an
// empty array) and allocates the elements anew from the transfer's animation allocator.
template<class TransferFunction, class T>
void TransferOffsetArray(TransferFunction& transfer, OffsetPtr<T>& elements, uint32_t& count, const char* name)
{
    if constexpr (detail::kIsBlobPass<TransferFunction>)
    {
        transfer.AlignCursor(kOffsetPtrAlignment);
        transfer.TransferOffsetPtrArray(elements.Get(), count, name);
        transfer.AlignCursor(kOffsetPtrAlignment);
    }
    else if constexpr (detail::kIsStreamRead<TransferFunction>)
    {
        // Counts above the int32 range are refused like negative ones.
        count = static_cast<uint32_t>(
            transfer.BoundArrayCount(static_cast<int32_t>(count), SerializeTraits<T>::MinimumSerializedSize()));
        T* block = count > 0 ? detail::AllocateTargets<T>(transfer, count, name) : nullptr;
        elements.Set(block);
        if (block != nullptr)
        {
            for (uint32_t i = 0; i < count; ++i)
                transfer.Transfer(block[i], "data");
        }
        else if (count > 0)
        {
            detail::SkipStoredTargets<TransferFunction, T>(transfer, count, "data");
            count = 0;
        }
    }
    else
    {
        static_assert(detail::kIsStreamWrite<TransferFunction>,
                      "offset pointers are transferred by the blob passes and the binary stream kinds");
        T* block = elements.Get();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (block != nullptr)
            {
                transfer.Transfer(block[i], "data");
            }
            else
            {
                T placeholder{};
                transfer.Transfer(placeholder, "data");
            }
        }
    }
}

// Reads a root record from a stream kind into a new default record of the transfer's animation
// allocator, with all its targets; null (after the report, the stored record read past) when the
// transfer has no allocator or it is exhausted.
template<class T, class TransferFunction>
T* ReadNewRecord(TransferFunction& transfer, const char* name = "Base")
{
    static_assert(detail::kIsStreamRead<TransferFunction>, "records are read by the binary stream kinds");
    T* record = detail::AllocateTargets<T>(transfer, 1, name);
    if (record != nullptr)
        transfer.Transfer(*record, name);
    else
        detail::SkipStoredTargets<TransferFunction, T>(transfer, 1, name);
    return record;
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
