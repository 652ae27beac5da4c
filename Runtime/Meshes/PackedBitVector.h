#pragma once
// PackedBitVector: values quantised to a fixed number of bits and packed least significant bit
// first (bit k of the stream is bit k % 8 of byte k / 8; value i starts at bit i x bitSize).
// Three forms share the stored type name "PackedBitVector": floats over a range, integers, and
// quaternions of 32 bits each.
//
//     PackedFloatVector v;
//     PackFloats(v, values, 1, 4, count, 8, false);    // count floats, one per 4-byte group
//     UnpackFloats(v, out, 1, 4, 0, -1);                // all of them back
//     PackedIntVector indices;
//     PackInts(indices, codes, count);                  // width = bit length of the largest
//
// Stored vectors are untrusted: IsWellFormed says whether the data holds numItems x bitSize bits
// with a width of at most 32; unpacking reads no further than the data either way.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct PackedFloatVector
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(PackedFloatVector, "PackedBitVector")
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    bool IsWellFormed() const;
    void Clear();
};

struct PackedIntVector
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(PackedIntVector, "PackedBitVector")
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    bool IsWellFormed() const;
    void Clear();
};

struct PackedQuatVector
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(PackedQuatVector, "PackedBitVector")
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    bool IsWellFormed() const { return uint64_t(m_NumItems) * 4 <= m_Data.size(); }
};

// `chunks` groups of `itemsPerChunk` floats, group k at data + k x chunkStride bytes. With
// adjustBitSize the width grows by ceil(log2(range)) (never below 0 nor above 32).
void PackFloats(PackedFloatVector& vector, const float* data, int32_t itemsPerChunk, int32_t chunkStride,
                int32_t chunkCount, int32_t bitSize, bool adjustBitSize);
// Writes groups from item firstItem on; chunkCount -1 means every remaining item.
void UnpackFloats(const PackedFloatVector& vector, float* data, int32_t itemsPerChunk, int32_t chunkStride,
                  int32_t firstItem, int32_t chunkCount);
template<class T>
void PackInts(PackedIntVector& vector, const T* values, uint32_t count);
// Writes m_NumItems values.
template<class T>
void UnpackInts(const PackedIntVector& vector, T* values);
uint32_t GetPackedInt(const PackedIntVector& vector, uint32_t index);

void PackQuats(PackedQuatVector& vector, const Quaternionf* quaternions, uint32_t count);
void UnpackQuats(const PackedQuatVector& vector, Quaternionf* quaternions);
