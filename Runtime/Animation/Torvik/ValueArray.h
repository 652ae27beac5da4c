#pragma once
// Value arrays: every animated value that is not a humanoid muscle, grouped by type. A
// ValueArrayConstant lists the values (name hash, type code, slot in its group); a ValueArray
// holds them in six packed groups; a ValueArrayMask flags, per value, whether an evaluation wrote
// it; a ValueArrayWeight holds the weight a mix accumulated for it. A record means something only
// with the constant it was made from, and operations trust that: counts, slots and masks come
// from one constant.

#include <cstdint>

#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Animation/Torvik/Xform.h"

namespace torvik
{
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3, // integer properties and object references (the object's 32-bit identifier)
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10, // a freshly constructed constant: counted in no group
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ID);
        TRANSFER(m_Type);
        TRANSFER(m_Index);
    }
    TORVIK_BLOB_RECORD("ValueConstant")
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Count);
        TransferOffsetArray(transfer, m_ValueArray, m_Count, "m_ValueArray");
    }
    TORVIK_BLOB_RECORD("ValueArrayConstant")
};

struct ValueArray
{
    uint32_t m_PositionCount;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount;
    OffsetPtr<bool> m_BoolValues;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PositionCount);
        TransferOffsetArray(transfer, m_PositionValues, m_PositionCount, "m_PositionValues");
        TRANSFER(m_QuaternionCount);
        TransferOffsetArray(transfer, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
        TRANSFER(m_ScaleCount);
        TransferOffsetArray(transfer, m_ScaleValues, m_ScaleCount, "m_ScaleValues");
        TRANSFER(m_FloatCount);
        TransferOffsetArray(transfer, m_FloatValues, m_FloatCount, "m_FloatValues");
        TRANSFER(m_IntCount);
        TransferOffsetArray(transfer, m_IntValues, m_IntCount, "m_IntValues");
        TRANSFER(m_BoolCount);
        TransferOffsetArray(transfer, m_BoolValues, m_BoolCount, "m_BoolValues");
    }
    TORVIK_BLOB_RECORD("ValueArray")
};

// Bools and triggers are never masked: five groups only.
struct ValueArrayMask
{
    uint32_t m_PositionCount;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount;
    OffsetPtr<bool> m_IntValues;
};

// Ints come before floats here, unlike the other records.
struct ValueArrayWeight
{
    uint32_t m_PositionCount;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
};

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc);
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& alloc);
// A new constant of the source's first count entries.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc);

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& alloc);

void SetValueArrayWeight(ValueArrayWeight* weights, float value);
void SetValueArrayMask(ValueArrayMask* mask, bool value);
void ClearValueArrayMask(ValueArrayMask* mask);
void ValueArrayMaskAnd(ValueArrayMask* mask, const ValueArrayMask* other);
void InvertValueArrayMask(ValueArrayMask* mask);
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);

// Per group the smaller of the two counts.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
// Positions, quaternions, scales, floats and ints whose flag is set; bools untouched.
void ValueArrayCopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
// map: one source entry index (or -1) per destination entry.
void ValueArrayCopyToBound(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
// map: one destination entry index (or -1) per source entry.
void ValueArrayCopyFromBound(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                             const ValueArrayConstant* destinationConstant, ValueArray* destination,
                             const int32_t* map);

// A weighted mix: ValueArrayBlend once per input, then ValueArrayBlendEnd.
void ValueArrayBlend(ValueArray* accumulator, ValueArrayWeight* weights, ValueArrayMask* accumulatorMask,
                     const ValueArray* input, const ValueArrayMask* inputMask, float weight);
// defaults may be null (an additive mix): missing weight is then not filled in.
void ValueArrayBlendEnd(ValueArray* accumulator, const ValueArrayMask* accumulatorMask, const ValueArrayWeight* weights,
                        const ValueArray* defaults);
// One layer over the layers below it; pending flags the values no lower layer wrote yet.
void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* pending, float weight);
// Absolute values to differences from a reference pose.
void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
// Spreads a looping clip's stop-to-start difference over the cycle; phase 0 at start, 1 at stop.
void ValueArrayLoop(const ValueArray* start, const ValueArray* stop, ValueArray* values, const ValueArrayMask* mask,
                    float phase);

// Index of the first entry with this id; -1 for none, a null or an empty constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
} // namespace torvik
