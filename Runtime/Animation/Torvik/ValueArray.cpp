#include "Runtime/Animation/Torvik/ValueArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace torvik
{
namespace
{
struct GroupCounts
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

GroupCounts CountGroups(const ValueArrayConstant* constant)
{
    GroupCounts counts;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        switch (entries[i].m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.ints; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            default: break;
        }
    }
    return counts;
}

uint8_t* Carve(uintptr_t& cursor, uint64_t bytes, uint64_t alignment)
{
    cursor = memory::AlignUp(cursor, alignment);
    uint8_t* p = reinterpret_cast<uint8_t*>(cursor);
    cursor += bytes;
    return p;
}

template<class T>
void SetArray(OffsetPtr<T>& pointer, uint32_t& countField, uint32_t count, uint8_t* data)
{
    countField = count;
    pointer.Set(count > 0 ? reinterpret_cast<T*>(data) : nullptr);
}

template<class T>
T* CarveArray(uintptr_t& cursor, OffsetPtr<T>& pointer, uint32_t& countField, uint32_t count, uint64_t alignment)
{
    uint8_t* p = Carve(cursor, uint64_t(count) * sizeof(T), alignment);
    SetArray(pointer, countField, count, p);
    return pointer.Get();
}

// Applies f to each of the five arrays of a mask or weight record as (elements, count), in the
// order of their data block: positions, quaternions, scales, floats, ints.
template<class Record, class F>
void ForEachPart(Record* mask, F f)
{
    f(mask->m_PositionValues.Get(), mask->m_PositionCount);
    f(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount);
    f(mask->m_ScaleValues.Get(), mask->m_ScaleCount);
    f(mask->m_FloatValues.Get(), mask->m_FloatCount);
    f(mask->m_IntValues.Get(), mask->m_IntCount);
}

bool Flag(const OffsetPtr<bool>& flags, uint32_t i)
{
    return flags.Get()[i];
}

// The sign to give q when adding it to a running sum: -1 when their dot product is negative.
float BlendSign(const float4& sum, const float4& q)
{
    return std::signbit(dot(sum, q)) ? -1.0f : 1.0f;
}

void* GroupElement(const ValueArray* values, uint32_t type, uint32_t index, uint32_t& bytes)
{
    switch (type)
    {
        case kPositionType: bytes = 16; return values->m_PositionValues.Get() + index;
        case kQuaternionType: bytes = 16; return values->m_QuaternionValues.Get() + index;
        case kScaleType: bytes = 16; return values->m_ScaleValues.Get() + index;
        case kFloatType: bytes = 4; return values->m_FloatValues.Get() + index;
        case kIntType: bytes = 4; return values->m_IntValues.Get() + index;
        case kBoolType:
        case kTriggerType: bytes = 1; return values->m_BoolValues.Get() + index;
        default: bytes = 0; return nullptr;
    }
}

void CopyEntry(const ValueConstant& from, const ValueArray* source, const ValueConstant& to, ValueArray* destination)
{
    if (from.m_Type != to.m_Type)
        return;
    uint32_t bytes = 0;
    const void* in = GroupElement(source, from.m_Type, from.m_Index, bytes);
    if (in == nullptr)
        return;
    void* out = GroupElement(destination, to.m_Type, to.m_Index, bytes);
    std::memcpy(out, in, bytes);
}

// The quaternion q with its axis part scaled by w, normalised: a fraction w of its turn, roughly.
float4 ScaleTurn(const float4& q, float w)
{
    return normalize(float4(q.x * w, q.y * w, q.z * w, q.w));
}
} // namespace

void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& alloc)
{
    constant->m_Count = count;
    ValueConstant* entries = nullptr;
    if (count > 0)
    {
        entries = static_cast<ValueConstant*>(
            alloc.Allocate(uint64_t(count) * sizeof(ValueConstant), alignof(ValueConstant)));
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = ValueConstant{0, type, i};
    }
    constant->m_ValueArray.Set(entries);
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = new (alloc.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    InitValueArrayConstant(constant, type, count, alloc);
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, count, alloc);
    if (count > 0)
        std::memcpy(constant->m_ValueArray.Get(), source->m_ValueArray.Get(), uint64_t(count) * sizeof(ValueConstant));
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    alloc.DeallocateIfSet(constant->m_ValueArray.Get());
    alloc.Deallocate(constant);
}

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    const GroupCounts c = CountGroups(constant);
    // The record and its six arrays in one block: 16-byte groups, 4-byte groups, then bytes.
    uint64_t size = memory::AlignUp(sizeof(ValueArray), 16);
    size += 16 * uint64_t(c.positions + c.quaternions + c.scales);
    size += 4 * uint64_t(c.floats + c.ints);
    size += c.bools;
    uint8_t* block = static_cast<uint8_t*>(alloc.Allocate(size, 64));
    ValueArray* values = new (block) ValueArray();
    uintptr_t cursor = reinterpret_cast<uintptr_t>(block) + sizeof(ValueArray);
    float3* positions = CarveArray(cursor, values->m_PositionValues, values->m_PositionCount, c.positions, 16);
    float4* quaternions = CarveArray(cursor, values->m_QuaternionValues, values->m_QuaternionCount, c.quaternions, 16);
    float3* scales = CarveArray(cursor, values->m_ScaleValues, values->m_ScaleCount, c.scales, 16);
    float* floats = CarveArray(cursor, values->m_FloatValues, values->m_FloatCount, c.floats, 4);
    int32_t* ints = CarveArray(cursor, values->m_IntValues, values->m_IntCount, c.ints, 4);
    bool* bools = CarveArray(cursor, values->m_BoolValues, values->m_BoolCount, c.bools, 1);
    for (uint32_t i = 0; i < c.positions; ++i)
        positions[i] = float3(0, 0, 0);
    for (uint32_t i = 0; i < c.quaternions; ++i)
        quaternions[i] = quatIdentity();
    for (uint32_t i = 0; i < c.scales; ++i)
        scales[i] = float3(1, 1, 1);
    if (c.floats > 0)
        std::memset(floats, 0, 4 * c.floats);
    if (c.ints > 0)
        std::memset(ints, 0, 4 * c.ints);
    if (c.bools > 0)
        std::memset(bools, 0, c.bools);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(values);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    const GroupCounts c = CountGroups(constant);
    ValueArrayMask* mask = new (alloc.Allocate(sizeof(ValueArrayMask), 8)) ValueArrayMask();
    const uint64_t total = uint64_t(c.positions) + c.quaternions + c.scales + c.floats + c.ints;
    uint8_t* data = total > 0 ? static_cast<uint8_t*>(alloc.Allocate(total, 1)) : nullptr;
    if (data != nullptr)
        std::memset(data, 0, total);
    uintptr_t cursor = reinterpret_cast<uintptr_t>(data);
    CarveArray(cursor, mask->m_PositionValues, mask->m_PositionCount, c.positions, 1);
    CarveArray(cursor, mask->m_QuaternionValues, mask->m_QuaternionCount, c.quaternions, 1);
    CarveArray(cursor, mask->m_ScaleValues, mask->m_ScaleCount, c.scales, 1);
    CarveArray(cursor, mask->m_FloatValues, mask->m_FloatCount, c.floats, 1);
    CarveArray(cursor, mask->m_IntValues, mask->m_IntCount, c.ints, 1);
    return mask;
}

namespace
{
// The data block of a mask or weight record starts at its first non-empty part.
template<class Record>
void* DataBlock(Record* record)
{
    void* first = nullptr;
    ForEachPart(record, [&](auto* part, uint32_t count) {
        if (first == nullptr && count > 0)
            first = part;
    });
    return first;
}

} // namespace

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc)
{
    if (mask == nullptr)
        return;
    alloc.DeallocateIfSet(DataBlock(mask));
    alloc.Deallocate(mask);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    const GroupCounts c = CountGroups(constant);
    ValueArrayWeight* weights = new (alloc.Allocate(sizeof(ValueArrayWeight), 8)) ValueArrayWeight();
    const uint64_t total = uint64_t(c.positions) + c.quaternions + c.scales + c.floats + c.ints;
    uint8_t* data = total > 0 ? static_cast<uint8_t*>(alloc.Allocate(total * 4, 4)) : nullptr;
    if (data != nullptr)
        std::memset(data, 0, total * 4);
    // Stored positions, quaternions, scales, floats, ints: the data block's order, not the record's.
    uintptr_t cursor = reinterpret_cast<uintptr_t>(data);
    CarveArray(cursor, weights->m_PositionValues, weights->m_PositionCount, c.positions, 4);
    CarveArray(cursor, weights->m_QuaternionValues, weights->m_QuaternionCount, c.quaternions, 4);
    CarveArray(cursor, weights->m_ScaleValues, weights->m_ScaleCount, c.scales, 4);
    CarveArray(cursor, weights->m_FloatValues, weights->m_FloatCount, c.floats, 4);
    CarveArray(cursor, weights->m_IntValues, weights->m_IntCount, c.ints, 4);
    return weights;
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& alloc)
{
    if (weights == nullptr)
        return;
    alloc.DeallocateIfSet(DataBlock(weights));
    alloc.Deallocate(weights);
}

void SetValueArrayWeight(ValueArrayWeight* weights, float value)
{
    ForEachPart(weights, [&](float* part, uint32_t count) { std::fill(part, part + count, value); });
}

void SetValueArrayMask(ValueArrayMask* mask, bool value)
{
    ForEachPart(mask, [&](bool* part, uint32_t count) { std::fill(part, part + count, value); });
}

void ClearValueArrayMask(ValueArrayMask* mask)
{
    SetValueArrayMask(mask, false);
}

void ValueArrayMaskAnd(ValueArrayMask* mask, const ValueArrayMask* other)
{
    auto andPart = [](bool* a, const bool* b, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            a[i] = a[i] && b[i];
    };
    andPart(mask->m_PositionValues.Get(), other->m_PositionValues.Get(), mask->m_PositionCount);
    andPart(mask->m_QuaternionValues.Get(), other->m_QuaternionValues.Get(), mask->m_QuaternionCount);
    andPart(mask->m_ScaleValues.Get(), other->m_ScaleValues.Get(), mask->m_ScaleCount);
    andPart(mask->m_FloatValues.Get(), other->m_FloatValues.Get(), mask->m_FloatCount);
    andPart(mask->m_IntValues.Get(), other->m_IntValues.Get(), mask->m_IntCount);
}

void InvertValueArrayMask(ValueArrayMask* mask)
{
    ForEachPart(mask, [](bool* part, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            part[i] = !part[i];
    });
}

void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    auto copy = [](bool* to, const bool* from, uint32_t count) {
        if (count > 0)
            std::memcpy(to, from, count);
    };
    copy(destination->m_PositionValues.Get(), source->m_PositionValues.Get(), destination->m_PositionCount);
    copy(destination->m_QuaternionValues.Get(), source->m_QuaternionValues.Get(), destination->m_QuaternionCount);
    copy(destination->m_ScaleValues.Get(), source->m_ScaleValues.Get(), destination->m_ScaleCount);
    copy(destination->m_FloatValues.Get(), source->m_FloatValues.Get(), destination->m_FloatCount);
    copy(destination->m_IntValues.Get(), source->m_IntValues.Get(), destination->m_IntCount);
}

void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    auto copy = [](auto* to, uint32_t toCount, const auto* from, uint32_t fromCount) {
        const uint32_t n = std::min(toCount, fromCount);
        if (n > 0)
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(*from));
    };
    copy(destination->m_PositionValues.Get(), destination->m_PositionCount, source->m_PositionValues.Get(),
         source->m_PositionCount);
    copy(destination->m_QuaternionValues.Get(), destination->m_QuaternionCount, source->m_QuaternionValues.Get(),
         source->m_QuaternionCount);
    copy(destination->m_ScaleValues.Get(), destination->m_ScaleCount, source->m_ScaleValues.Get(),
         source->m_ScaleCount);
    copy(destination->m_FloatValues.Get(), destination->m_FloatCount, source->m_FloatValues.Get(),
         source->m_FloatCount);
    copy(destination->m_IntValues.Get(), destination->m_IntCount, source->m_IntValues.Get(), source->m_IntCount);
    copy(destination->m_BoolValues.Get(), destination->m_BoolCount, source->m_BoolValues.Get(), source->m_BoolCount);
}

void ValueArrayCopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    auto copy = [](auto* to, uint32_t count, const auto* from, const bool* flags) {
        for (uint32_t i = 0; i < count; ++i)
            if (flags[i])
                to[i] = from[i];
    };
    copy(destination->m_PositionValues.Get(), destination->m_PositionCount, source->m_PositionValues.Get(),
         mask->m_PositionValues.Get());
    copy(destination->m_QuaternionValues.Get(), destination->m_QuaternionCount, source->m_QuaternionValues.Get(),
         mask->m_QuaternionValues.Get());
    copy(destination->m_ScaleValues.Get(), destination->m_ScaleCount, source->m_ScaleValues.Get(),
         mask->m_ScaleValues.Get());
    copy(destination->m_FloatValues.Get(), destination->m_FloatCount, source->m_FloatValues.Get(),
         mask->m_FloatValues.Get());
    copy(destination->m_IntValues.Get(), destination->m_IntCount, source->m_IntValues.Get(), mask->m_IntValues.Get());
}

void ValueArrayCopyToBound(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant->m_ValueArray.Get();
    const ValueConstant* to = destinationConstant->m_ValueArray.Get();
    for (uint32_t i = 0; i < destinationConstant->m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(from[map[i]], source, to[i], destination);
}

void ValueArrayCopyFromBound(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                             const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant->m_ValueArray.Get();
    const ValueConstant* to = destinationConstant->m_ValueArray.Get();
    for (uint32_t i = 0; i < sourceConstant->m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(from[i], source, to[map[i]], destination);
}

namespace
{
float3 AddWeighted(const float3& value, const float3& in, float w)
{
    float3 sum(value.x + w * in.x, value.y + w * in.y, value.z + w * in.z);
    sum.unused = value.unused + w * in.unused;
    return sum;
}

// One group of a weighted mix: a value flagged in the input starts from zero when the accumulator
// has not flagged it yet, then gains the input's weight and add(value, input) of it.
template<class T, class Add>
void BlendGroup(uint32_t count, T* values, float* weights, bool* accumulated, const T* input, const bool* inputFlags,
                float w, Add add)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!inputFlags[i])
            continue;
        if (!accumulated[i])
        {
            weights[i] = 0.0f;
            values[i] = T();
            accumulated[i] = true;
        }
        weights[i] += w;
        values[i] = add(values[i], input[i]);
    }
}

// Completion of one group: a weight t below 1 gains (1 - t) of the default through add.
template<class T, class Add>
void FillMissingWeight(uint32_t count, T* values, const bool* flags, const float* weights, const T* defaults, Add add)
{
    if (defaults == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i] && weights[i] < 1.0f)
            values[i] = add(values[i], defaults[i], 1.0f - weights[i]);
}
} // namespace

void ValueArrayBlend(ValueArray* accumulator, ValueArrayWeight* weights, ValueArrayMask* accumulatorMask,
                     const ValueArray* input, const ValueArrayMask* inputMask, float w)
{
    auto vector = [w](const float3& value, const float3& in) { return AddWeighted(value, in, w); };
    BlendGroup(accumulator->m_PositionCount, accumulator->m_PositionValues.Get(), weights->m_PositionValues.Get(),
               accumulatorMask->m_PositionValues.Get(), input->m_PositionValues.Get(),
               inputMask->m_PositionValues.Get(), w, vector);
    BlendGroup(accumulator->m_QuaternionCount, accumulator->m_QuaternionValues.Get(), weights->m_QuaternionValues.Get(),
               accumulatorMask->m_QuaternionValues.Get(), input->m_QuaternionValues.Get(),
               inputMask->m_QuaternionValues.Get(), w,
               [w](const float4& value, const float4& in) { return value + in * (BlendSign(value, in) * w); });
    BlendGroup(accumulator->m_ScaleCount, accumulator->m_ScaleValues.Get(), weights->m_ScaleValues.Get(),
               accumulatorMask->m_ScaleValues.Get(), input->m_ScaleValues.Get(), inputMask->m_ScaleValues.Get(), w,
               vector);
    BlendGroup(accumulator->m_FloatCount, accumulator->m_FloatValues.Get(), weights->m_FloatValues.Get(),
               accumulatorMask->m_FloatValues.Get(), input->m_FloatValues.Get(), inputMask->m_FloatValues.Get(), w,
               [w](float value, float in) { return value + in * w; });
    for (uint32_t i = 0; i < accumulator->m_IntCount; ++i)
    {
        if (!Flag(inputMask->m_IntValues, i))
            continue;
        int32_t& value = accumulator->m_IntValues[i];
        float& weight = weights->m_IntValues[i];
        if (!Flag(accumulatorMask->m_IntValues, i))
        {
            // Below any weight a mix passes in, so the first input always takes the value.
            weight = -1.0f;
            value = 0;
            accumulatorMask->m_IntValues[i] = true;
        }
        if (w > weight)
        {
            value = input->m_IntValues[i];
            weight = w;
        }
    }
}

void ValueArrayBlendEnd(ValueArray* accumulator, const ValueArrayMask* accumulatorMask, const ValueArrayWeight* weights,
                        const ValueArray* defaults)
{
    auto vector = [](const float3& value, const float3& d, float rest) { return AddWeighted(value, d, rest); };
    FillMissingWeight(accumulator->m_PositionCount, accumulator->m_PositionValues.Get(),
                      accumulatorMask->m_PositionValues.Get(), weights->m_PositionValues.Get(),
                      defaults ? defaults->m_PositionValues.Get() : nullptr, vector);
    FillMissingWeight(
        accumulator->m_QuaternionCount, accumulator->m_QuaternionValues.Get(),
        accumulatorMask->m_QuaternionValues.Get(), weights->m_QuaternionValues.Get(),
        defaults ? defaults->m_QuaternionValues.Get() : nullptr,
        [](const float4& value, const float4& d, float rest) { return value + d * (BlendSign(value, d) * rest); });
    for (uint32_t i = 0; i < accumulator->m_QuaternionCount; ++i)
        if (Flag(accumulatorMask->m_QuaternionValues, i))
            accumulator->m_QuaternionValues[i] = normalize(accumulator->m_QuaternionValues[i]);
    FillMissingWeight(accumulator->m_ScaleCount, accumulator->m_ScaleValues.Get(), accumulatorMask->m_ScaleValues.Get(),
                      weights->m_ScaleValues.Get(), defaults ? defaults->m_ScaleValues.Get() : nullptr, vector);
    FillMissingWeight(accumulator->m_FloatCount, accumulator->m_FloatValues.Get(), accumulatorMask->m_FloatValues.Get(),
                      weights->m_FloatValues.Get(), defaults ? defaults->m_FloatValues.Get() : nullptr,
                      [](float value, float d, float rest) { return value + rest * d; });
}

namespace
{
float3 LayerVector(const float3& base, const float3& layer, bool additive, float w)
{
    if (additive)
        return layer * w + base;
    if (w < 1.0f)
        return base + (layer - base) * w;
    return layer;
}

void LayerVectors(uint32_t count, float3* out, const float3* layer, const float3* defaults, const bool* layerFlags,
                  bool* pending, bool additive, float w)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!layerFlags[i])
            continue;
        const float3 base = pending[i] ? defaults[i] : out[i];
        out[i] = LayerVector(base, layer[i], additive, w);
        pending[i] = false;
    }
}
} // namespace

void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* pending, float w)
{
    LayerVectors(output->m_PositionCount, output->m_PositionValues.Get(), layer->m_PositionValues.Get(),
                 defaults->m_PositionValues.Get(), layerMask->m_PositionValues.Get(), pending->m_PositionValues.Get(),
                 additive, w);
    for (uint32_t i = 0; i < output->m_QuaternionCount; ++i)
    {
        if (!Flag(layerMask->m_QuaternionValues, i))
            continue;
        const float4 base =
            Flag(pending->m_QuaternionValues, i) ? defaults->m_QuaternionValues[i] : output->m_QuaternionValues[i];
        float4 q = layer->m_QuaternionValues[i];
        if (additive)
        {
            output->m_QuaternionValues[i] = quatMul(base, ScaleTurn(q, w));
        }
        else if (w < 1.0f)
        {
            if (std::signbit(dot(q, base)))
                q = q * -1.0f;
            output->m_QuaternionValues[i] = normalize(base + (q - base) * w);
        }
        else
        {
            output->m_QuaternionValues[i] = q;
        }
        pending->m_QuaternionValues[i] = false;
    }
    LayerVectors(output->m_ScaleCount, output->m_ScaleValues.Get(), layer->m_ScaleValues.Get(),
                 defaults->m_ScaleValues.Get(), layerMask->m_ScaleValues.Get(), pending->m_ScaleValues.Get(), additive,
                 w);
    for (uint32_t i = 0; i < output->m_FloatCount; ++i)
    {
        if (!Flag(layerMask->m_FloatValues, i))
            continue;
        const float base = Flag(pending->m_FloatValues, i) ? defaults->m_FloatValues[i] : output->m_FloatValues[i];
        const float in = layer->m_FloatValues[i];
        if (additive)
            output->m_FloatValues[i] = in * w + base;
        else if (w < 1.0f)
            output->m_FloatValues[i] = in * w + (1.0f - w) * base;
        else
            output->m_FloatValues[i] = in;
        pending->m_FloatValues[i] = false;
    }
    for (uint32_t i = 0; i < output->m_IntCount; ++i)
    {
        if (!Flag(layerMask->m_IntValues, i))
            continue;
        const int32_t base = Flag(pending->m_IntValues, i) ? defaults->m_IntValues[i] : output->m_IntValues[i];
        output->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : base;
        pending->m_IntValues[i] = false;
    }
}

void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask)
{
    for (uint32_t i = 0; i < values->m_PositionCount; ++i)
        if (Flag(mask->m_PositionValues, i))
            values->m_PositionValues[i] = values->m_PositionValues[i] - reference->m_PositionValues[i];
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        if (Flag(mask->m_QuaternionValues, i))
            values->m_QuaternionValues[i] =
                normalize(quatMul(quatConj(reference->m_QuaternionValues[i]), values->m_QuaternionValues[i]));
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        if (Flag(mask->m_ScaleValues, i))
            values->m_ScaleValues[i] = values->m_ScaleValues[i] - reference->m_ScaleValues[i];
    for (uint32_t i = 0; i < values->m_FloatCount; ++i)
        if (Flag(mask->m_FloatValues, i))
            values->m_FloatValues[i] -= reference->m_FloatValues[i];
}

void ValueArrayLoop(const ValueArray* start, const ValueArray* stop, ValueArray* values, const ValueArrayMask* mask,
                    float p)
{
    for (uint32_t i = 0; i < values->m_PositionCount; ++i)
        if (Flag(mask->m_PositionValues, i))
            values->m_PositionValues[i] =
                values->m_PositionValues[i] + (start->m_PositionValues[i] - stop->m_PositionValues[i]) * p;
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
    {
        if (!Flag(mask->m_QuaternionValues, i))
            continue;
        const float4 d = quatMul(quatConj(stop->m_QuaternionValues[i]), start->m_QuaternionValues[i]);
        values->m_QuaternionValues[i] = normalize(quatMul(values->m_QuaternionValues[i], ScaleTurn(d, p)));
    }
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        if (Flag(mask->m_ScaleValues, i))
            values->m_ScaleValues[i] =
                values->m_ScaleValues[i] + (start->m_ScaleValues[i] - stop->m_ScaleValues[i]) * p;
    for (uint32_t i = 0; i < values->m_FloatCount; ++i)
        if (Flag(mask->m_FloatValues, i))
            values->m_FloatValues[i] += (start->m_FloatValues[i] - stop->m_FloatValues[i]) * p;
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (entries[i].m_ID == id)
            return int32_t(i);
    return -1;
}
} // namespace torvik
