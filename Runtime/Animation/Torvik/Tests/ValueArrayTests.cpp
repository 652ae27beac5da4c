#include "Runtime/Animation/Torvik/ValueArray.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using torvik::CopyValueArrayConstant;
using torvik::CopyValueArrayMask;
using torvik::CreateValueArray;
using torvik::CreateValueArrayConstant;
using torvik::CreateValueArrayMask;
using torvik::CreateValueArrayWeight;
using torvik::DestroyValueArray;
using torvik::DestroyValueArrayConstant;
using torvik::DestroyValueArrayMask;
using torvik::DestroyValueArrayWeight;
using torvik::FindValueIndex;
using torvik::float3;
using torvik::float4;
using torvik::InvertValueArrayMask;
using torvik::kBoolType;
using torvik::kFloatType;
using torvik::kIntType;
using torvik::kLastType;
using torvik::kPositionType;
using torvik::kQuaternionType;
using torvik::kScaleType;
using torvik::normalize;
using torvik::quatMul;
using torvik::SetValueArrayMask;
using torvik::SetValueArrayWeight;
using torvik::ValueArrayBlend;
using torvik::ValueArrayBlendEnd;
using torvik::ValueArrayBlendLayer;
using torvik::ValueArrayConstant;
using torvik::ValueArrayCopy;
using torvik::ValueArrayCopyFromBound;
using torvik::ValueArrayCopyMasked;
using torvik::ValueArrayCopyToBound;
using torvik::ValueArrayLoop;
using torvik::ValueArrayMask;
using torvik::ValueArrayMaskAnd;
using torvik::ValueArraySub;
using torvik::ValueArrayWeight;
using torvik::ValueConstant;
namespace memory = torvik::memory;
using Values = torvik::ValueArray;

// Records of a constant of one value of each kind: position, quaternion, scale, float, int, bool.
struct ValueArray : testing::Test
{
    memory::TorvikAllocator alloc{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    std::vector<Values*> arrays;
    std::vector<ValueArrayMask*> masks;
    std::vector<ValueArrayWeight*> weights;

    void SetUp() override
    {
        const uint32_t types[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType};
        constant = CreateValueArrayConstant(kLastType, 6, alloc);
        for (uint32_t i = 0; i < 6; ++i)
            constant->m_ValueArray[i] = ValueConstant{100 + i, types[i], 0};
    }
    void TearDown() override
    {
        for (Values* a : arrays)
            DestroyValueArray(a, alloc);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, alloc);
        for (ValueArrayWeight* w : weights)
            DestroyValueArrayWeight(w, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
    Values* Make(float3 t, float4 q, float3 s, float f, int32_t i)
    {
        Values* a = CreateValueArray(constant, alloc);
        a->m_PositionValues[0] = t;
        a->m_QuaternionValues[0] = q;
        a->m_ScaleValues[0] = s;
        a->m_FloatValues[0] = f;
        a->m_IntValues[0] = i;
        arrays.push_back(a);
        return a;
    }
    ValueArrayMask* Mask(bool value)
    {
        ValueArrayMask* m = CreateValueArrayMask(constant, alloc);
        SetValueArrayMask(m, value);
        masks.push_back(m);
        return m;
    }
    ValueArrayWeight* Weights()
    {
        ValueArrayWeight* w = CreateValueArrayWeight(constant, alloc);
        weights.push_back(w);
        return w;
    }
};

using torvik_test::ExpectNear;

const float kHalf = std::sqrt(0.5f);

TEST_F(ValueArray, CreateFillsDefaultsAndAnEmptyConstantGivesOnlyRecords)
{
    Values* a = CreateValueArray(constant, alloc);
    arrays.push_back(a);
    ExpectNear(a->m_PositionValues[0], float3(0, 0, 0));
    ExpectNear(a->m_QuaternionValues[0], float4(0, 0, 0, 1));
    ExpectNear(a->m_ScaleValues[0], float3(1, 1, 1));
    EXPECT_EQ(a->m_FloatValues[0], 0.0f);
    EXPECT_EQ(a->m_IntValues[0], 0);
    EXPECT_FALSE(a->m_BoolValues[0]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->m_PositionValues.Get()) % 16, 0u);

    ValueArrayConstant* empty = CreateValueArrayConstant(kFloatType, 0, alloc);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());
    Values* none = CreateValueArray(empty, alloc);
    ValueArrayMask* noMask = CreateValueArrayMask(empty, alloc);
    ValueArrayWeight* noWeights = CreateValueArrayWeight(empty, alloc);
    EXPECT_EQ(none->m_PositionCount + none->m_FloatCount + none->m_BoolCount, 0u);
    EXPECT_TRUE(none->m_PositionValues.IsNull() && none->m_BoolValues.IsNull());
    EXPECT_TRUE(noMask->m_PositionValues.IsNull() && noMask->m_IntValues.IsNull());
    EXPECT_TRUE(noWeights->m_FloatValues.IsNull());
    ValueArrayBlend(none, noWeights, noMask, none, noMask, 1.0f);
    ValueArrayBlendEnd(none, noMask, noWeights, none);
    InvertValueArrayMask(noMask);
    EXPECT_EQ(FindValueIndex(empty, 0), -1);
    DestroyValueArray(none, alloc);
    DestroyValueArrayMask(noMask, alloc);
    DestroyValueArrayWeight(noWeights, alloc);
    DestroyValueArrayConstant(empty, alloc);
}

TEST_F(ValueArray, CopyAcrossConstantsKeepsTheCommonPrefix)
{
    ValueArrayConstant* floats3 = CreateValueArrayConstant(kFloatType, 3, alloc);
    ValueArrayConstant* floats2 = CreateValueArrayConstant(kFloatType, 2, alloc);
    Values* longer = CreateValueArray(floats3, alloc);
    Values* shorter = CreateValueArray(floats2, alloc);
    for (uint32_t i = 0; i < 3; ++i)
        longer->m_FloatValues[i] = 10.0f + i;
    shorter->m_FloatValues[0] = 1.0f;
    shorter->m_FloatValues[1] = 2.0f;
    ValueArrayCopy(shorter, longer);
    EXPECT_EQ(longer->m_FloatValues[0], 1.0f);
    EXPECT_EQ(longer->m_FloatValues[1], 2.0f);
    EXPECT_EQ(longer->m_FloatValues[2], 12.0f);

    ValueArrayConstant* prefix = CopyValueArrayConstant(floats3, 2, alloc);
    EXPECT_EQ(prefix->m_Count, 2u);
    EXPECT_EQ(prefix->m_ValueArray[1].m_Index, 1u);
    for (Values* a : {longer, shorter})
        DestroyValueArray(a, alloc);
    for (ValueArrayConstant* c : {floats3, floats2, prefix})
        DestroyValueArrayConstant(c, alloc);
}

TEST_F(ValueArray, BoundCopiesSkipUnmappedEntriesAndTypeMismatches)
{
    // Destination: float, float, int; the map sends entry 0 to the source float, entry 1 nowhere,
    // entry 2 to the source float as well (a type mismatch).
    ValueArrayConstant* destinationConstant = CreateValueArrayConstant(kFloatType, 3, alloc);
    destinationConstant->m_ValueArray[2] = ValueConstant{7, kIntType, 0};
    Values* destination = CreateValueArray(destinationConstant, alloc);
    destination->m_FloatValues[0] = -1.0f;
    destination->m_FloatValues[1] = -2.0f;
    destination->m_IntValues[0] = -3;
    Values* source = Make(float3(1, 2, 3), float4(0, 0, 0, 1), float3(1, 1, 1), 4.5f, 9);
    const int32_t toMap[] = {3, -1, 3};
    ValueArrayCopyToBound(constant, source, destinationConstant, destination, toMap);
    EXPECT_EQ(destination->m_FloatValues[0], 4.5f);
    EXPECT_EQ(destination->m_FloatValues[1], -2.0f);
    EXPECT_EQ(destination->m_IntValues[0], -3);

    // From the source side: position, quaternion, scale unmapped; float to entry 1; int to 2.
    const int32_t fromMap[] = {-1, -1, -1, 1, 2, 0};
    source->m_FloatValues[0] = 8.0f;
    ValueArrayCopyFromBound(constant, source, destinationConstant, destination, fromMap);
    EXPECT_EQ(destination->m_FloatValues[1], 8.0f);
    EXPECT_EQ(destination->m_IntValues[0], 9);
    EXPECT_EQ(destination->m_FloatValues[0], 4.5f); // the bool went nowhere: a type mismatch
    DestroyValueArray(destination, alloc);
    DestroyValueArrayConstant(destinationConstant, alloc);
}

TEST_F(ValueArray, MixedInputsFillMissingWeightFromDefaultsOnly)
{
    Values* a = Make(float3(4, 0, 0), float4(0, 0, 0, 1), float3(2, 2, 2), 4.0f, 1);
    Values* b = Make(float3(0, 8, 0), float4(0, 0, 0, 1), float3(2, 2, 2), 8.0f, 2);
    Values* defaults = Make(float3(0, 0, 2), float4(0, 0, 0, 1), float3(1, 1, 1), 2.0f, 3);
    struct Row
    {
        bool withDefaults;
        float3 position;
        float value;
    } rows[] = {{true, float3(1, 2, 1), 1 + 2 + 1}, {false, float3(1, 2, 0), 1 + 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.withDefaults);
        Values* out = Make(float3(9, 9, 9), float4(0, 0, 0, 1), float3(9, 9, 9), 9, 9);
        ValueArrayMask* outMask = Mask(false);
        ValueArrayWeight* w = Weights();
        ValueArrayBlend(out, w, outMask, a, Mask(true), 0.25f);
        ValueArrayBlend(out, w, outMask, b, Mask(true), 0.25f);
        ValueArrayBlendEnd(out, outMask, w, row.withDefaults ? defaults : nullptr);
        ExpectNear(out->m_PositionValues[0], row.position);
        EXPECT_NEAR(out->m_FloatValues[0], row.value, 1e-6f);
        EXPECT_EQ(out->m_IntValues[0], 1); // equal weights keep the first input
        EXPECT_TRUE(outMask->m_FloatValues[0]);
    }
}

TEST_F(ValueArray, MixedIntsTakeTheLargestWeightAndOppositeQuaternionsFlip)
{
    Values* a = Make(float3(), float4(0, 0, kHalf, kHalf), float3(), 0, 1);
    Values* b = Make(float3(), float4(0, 0, -kHalf, -kHalf), float3(), 0, 2);
    Values* out = Make(float3(), float4(), float3(), 0, 0);
    ValueArrayMask* outMask = Mask(false);
    ValueArrayWeight* w = Weights();
    ValueArrayBlend(out, w, outMask, a, Mask(true), 0.3f);
    ValueArrayBlend(out, w, outMask, b, Mask(true), 0.7f);
    ValueArrayBlendEnd(out, outMask, w, nullptr);
    EXPECT_EQ(out->m_IntValues[0], 2);
    // -q is the same rotation: it adds onto q instead of cancelling it.
    ExpectNear(out->m_QuaternionValues[0], float4(0, 0, kHalf, kHalf));
}

TEST_F(ValueArray, UnflaggedInputsAreLeftAlone)
{
    Values* a = Make(float3(4, 4, 4), float4(), float3(), 4.0f, 4);
    Values* out = Make(float3(7, 7, 7), float4(), float3(), 7.0f, 7);
    ValueArrayMask* outMask = Mask(false);
    ValueArrayWeight* w = Weights();
    ValueArrayBlend(out, w, outMask, a, Mask(false), 1.0f);
    ValueArrayBlendEnd(out, outMask, w, a);
    ExpectNear(out->m_PositionValues[0], float3(7, 7, 7));
    EXPECT_EQ(out->m_FloatValues[0], 7.0f);
    EXPECT_FALSE(outMask->m_PositionValues[0]);
}

TEST_F(ValueArray, LayersReplaceBlendOrAddByWeight)
{
    const float4 base(0, 0, 0, 1);
    const float4 turn(0, 0, kHalf, kHalf);
    const float4 unnormalised(0, 0, 2, 2);
    struct Row
    {
        const char* what;
        float4 layerQ;
        bool additive;
        float weight;
        float3 position;
        float4 rotation;
        float value;
        int32_t integer;
    } rows[] = {
        {"weight 1 copies as stored", unnormalised, false, 1.0f, float3(4, 0, 0), unnormalised, 8.0f, 5},
        {"0.999 blends and normalises", unnormalised, false, 0.999f, float3(0.999f * 4 + 0.001f * 2, 0, 0),
         normalize(float4(0, 0, 0.999f * 2, 0.001f + 0.999f * 2)), 0.999f * 8 + 0.001f * 2, 5},
        {"half weight keeps the base int", turn, false, 0.5f, float3(3, 0, 0),
         normalize(float4(0, 0, 0.5f * kHalf, 0.5f + 0.5f * kHalf)), 5.0f, 3},
        {"additive adds onto the base", turn, true, 0.5f, float3(4, 0, 0),
         quatMul(base, normalize(float4(0, 0, 0.5f * kHalf, kHalf))), 6.0f, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Values* defaults = Make(float3(2, 0, 0), base, float3(1, 1, 1), 2.0f, 3);
        Values* layer = Make(float3(4, 0, 0), row.layerQ, float3(1, 1, 1), 8.0f, 5);
        Values* out = Make(float3(99, 0, 0), float4(0, 0, 0, 1), float3(), 99.0f, 99);
        ValueArrayMask* pending = Mask(true);
        ValueArrayMask* layerMask = Mask(true);
        layerMask->m_ScaleValues[0] = false; // a value no layer writes
        ValueArrayBlendLayer(defaults, layer, layerMask, row.additive, out, pending, row.weight);
        InvertValueArrayMask(pending);
        ExpectNear(out->m_PositionValues[0], row.position);
        if (row.weight == 1.0f)
            EXPECT_EQ(std::memcmp(&out->m_QuaternionValues[0], &row.rotation, 16), 0);
        else
            ExpectNear(out->m_QuaternionValues[0], row.rotation);
        EXPECT_NEAR(out->m_FloatValues[0], row.value, 1e-5f);
        EXPECT_EQ(out->m_IntValues[0], row.integer);
        EXPECT_TRUE(pending->m_PositionValues[0]);
        EXPECT_FALSE(pending->m_ScaleValues[0]);
    }
}

TEST_F(ValueArray, SecondLayerBuildsOnTheFirstNotOnTheDefaults)
{
    Values* defaults = Make(float3(0, 0, 0), float4(), float3(), 0.0f, 0);
    Values* first = Make(float3(2, 0, 0), float4(), float3(), 2.0f, 0);
    Values* second = Make(float3(6, 0, 0), float4(), float3(), 6.0f, 0);
    Values* out = Make(float3(), float4(), float3(), 0.0f, 0);
    ValueArrayMask* pending = Mask(true);
    ValueArrayBlendLayer(defaults, first, Mask(true), false, out, pending, 1.0f);
    ValueArrayBlendLayer(defaults, second, Mask(true), false, out, pending, 0.5f);
    ExpectNear(out->m_PositionValues[0], float3(4, 0, 0));
    EXPECT_NEAR(out->m_FloatValues[0], 4.0f, 1e-6f);
}

TEST_F(ValueArray, SubtractionAndLoopCorrection)
{
    const float4 start(0, 0, 0, 1);
    const float4 stop(0, 0, kHalf, kHalf);
    Values* startValues = Make(float3(0, 0, 0), start, float3(1, 1, 1), 1.0f, 0);
    Values* stopValues = Make(float3(3, 0, 0), stop, float3(2, 2, 2), 5.0f, 0);
    Values* v = Make(float3(3, 0, 0), stop, float3(2, 2, 2), 5.0f, 0);
    ValueArrayLoop(startValues, stopValues, v, Mask(true), 1.0f);
    ExpectNear(v->m_PositionValues[0], float3(0, 0, 0));
    ExpectNear(v->m_QuaternionValues[0], start);
    ExpectNear(v->m_ScaleValues[0], float3(1, 1, 1));
    EXPECT_NEAR(v->m_FloatValues[0], 1.0f, 1e-6f);

    Values* w = Make(float3(3, 1, 0), stop, float3(2, 2, 2), 5.0f, 4);
    ValueArraySub(stopValues, w, Mask(true));
    ExpectNear(w->m_PositionValues[0], float3(0, 1, 0));
    ExpectNear(w->m_QuaternionValues[0], start);
    EXPECT_EQ(w->m_FloatValues[0], 0.0f);
    EXPECT_EQ(w->m_IntValues[0], 4);
}

TEST_F(ValueArray, MaskOperations)
{
    ValueArrayMask* a = Mask(true);
    ValueArrayMask* b = Mask(false);
    b->m_FloatValues[0] = true;
    ValueArrayMaskAnd(a, b);
    EXPECT_TRUE(a->m_FloatValues[0]);
    EXPECT_FALSE(a->m_PositionValues[0]);
    InvertValueArrayMask(a);
    EXPECT_FALSE(a->m_FloatValues[0]);
    EXPECT_TRUE(a->m_IntValues[0]);
    CopyValueArrayMask(b, a);
    EXPECT_TRUE(b->m_IntValues[0]);
    Values* source = Make(float3(1, 1, 1), float4(), float3(), 1.0f, 1);
    Values* destination = Make(float3(), float4(), float3(), 0.0f, 0);
    ValueArrayCopyMasked(source, destination, b);
    EXPECT_EQ(destination->m_FloatValues[0], 0.0f);
    EXPECT_EQ(destination->m_IntValues[0], 1);
    ValueArrayWeight* w = Weights();
    SetValueArrayWeight(w, 0.5f);
    EXPECT_EQ(w->m_IntValues[0], 0.5f);
    EXPECT_EQ(w->m_FloatValues[0], 0.5f);
}

TEST_F(ValueArray, FindValueIndexOfNullEmptyAndUnknownIsMinusOne)
{
    constant->m_ValueArray[4].m_ID = 101; // a duplicate: the first entry wins
    EXPECT_EQ(FindValueIndex(constant, 101), 1);
    EXPECT_EQ(FindValueIndex(constant, 105), 5);
    EXPECT_EQ(FindValueIndex(constant, 999), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 101), -1);
}
} // namespace

namespace
{
TEST_F(ValueArray, BlobOfAValueArrayIsOneRelocatableBlock)
{
    Values* a = Make(float3(1, 2, 3), float4(0, 0, kHalf, kHalf), float3(4, 5, 6), 7.5f, -8);
    a->m_BoolValues[0] = true;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    torvik::WriteBlob(blob, *a);
    // The record, then its groups in field order at their alignments: 96 + 16 + 16 + 16 + 4 + 4 + 1.
    ASSERT_EQ(blob.size(), 153u);
    void* block = alloc.Allocate(blob.size(), 16);
    std::memcpy(block, blob.data(), blob.size());
    const Values* copy = static_cast<const Values*>(block);
    ExpectNear(copy->m_PositionValues[0], float3(1, 2, 3));
    ExpectNear(copy->m_QuaternionValues[0], float4(0, 0, kHalf, kHalf));
    ExpectNear(copy->m_ScaleValues[0], float3(4, 5, 6));
    EXPECT_EQ(copy->m_FloatValues[0], 7.5f);
    EXPECT_EQ(copy->m_IntValues[0], -8);
    EXPECT_TRUE(copy->m_BoolValues[0]);
    alloc.Deallocate(block);

    // The other byte order swaps every scalar and offset in place.
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    torvik::WriteBlob(swapped, *constant, kTargetPlatformInMemory, kSwapEndianess);
    ASSERT_EQ(swapped.size(), 16u + 6 * 12);
    const uint8_t count[4] = {0, 0, 0, 6};
    EXPECT_EQ(std::memcmp(swapped.data(), count, 4), 0);
    const uint8_t offset[8] = {0, 0, 0, 0, 0, 0, 0, 8}; // entries at 16, pointer at 8
    EXPECT_EQ(std::memcmp(swapped.data() + 8, offset, 8), 0);
    const uint8_t firstId[4] = {0, 0, 0, 100};
    EXPECT_EQ(std::memcmp(swapped.data() + 16, firstId, 4), 0);
}
} // namespace
