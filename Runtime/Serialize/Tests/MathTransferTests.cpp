#include <gtest/gtest.h>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"

namespace
{
TEST(AnimationCurve, RoundTripsKeysModesAndRotationOrderAndResetsItsCache)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f, 0.5f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f, 2.0f, 0.0f));
    curve.SetPreInfinityCode(kInfinityPingPong);
    curve.SetPostInfinityCode(kInfinityRepeat);
    curve.SetRotationOrder(4);
    dynamic_array<uint8_t> bytes = WriteValue(curve);
    // count, 2 keys of 16 bytes, three ints
    ASSERT_EQ(bytes.size(), 4u + 32u + 12u);
    EXPECT_EQ(bytes[0], 2);

    AnimationCurve read;
    read.AddKey(Keyframe(5.0f, 9.0f));
    EXPECT_EQ(read.Evaluate(5.0f), 9.0f); // fills the cache with a stale segment
    EXPECT_EQ(ReadValue<false>(read, bytes), bytes.size());
    ASSERT_EQ(read.GetKeyCount(), 2);
    EXPECT_EQ(read.GetKey(0), curve.GetKey(0));
    EXPECT_EQ(read.GetKey(1), curve.GetKey(1));
    EXPECT_EQ(read.GetPreInfinityCode(), kInfinityPingPong);
    EXPECT_EQ(read.GetPostInfinityCode(), kInfinityRepeat);
    EXPECT_EQ(read.GetRotationOrder(), 4);
    EXPECT_EQ(read.Evaluate(0.5f), curve.Evaluate(0.5f));
}

TEST(AnimationCurve, SwappedReadOfBigEndianKeys)
{
    const uint8_t bigEndian[] = {
        0,    0,    0, 1,                                              // one key
        0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0, // 1, 2, 0, -1
        0,    0,    0, 2, 0,    0, 0, 2, 0, 0, 0, 4,                   // modes, rotation order
    };
    AnimationCurve read;
    EXPECT_EQ(ReadValue<true>(read, bigEndian, sizeof(bigEndian)), sizeof(bigEndian));
    ASSERT_EQ(read.GetKeyCount(), 1);
    EXPECT_EQ(read.GetKey(0), Keyframe(1.0f, 2.0f, 0.0f, -1.0f));
    EXPECT_EQ(read.GetRotationOrder(), 4);
}

TEST(Gradient, RoundTripsAndNormalisesKeyCounts)
{
    Gradient gradient;
    GradientColorKey colors[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    gradient.SetColorKeys(colors, 3);
    gradient.SetMode(Gradient::kModeFixed);
    dynamic_array<uint8_t> bytes = WriteValue(gradient);
    // 8 colours, 16 times, mode, two byte counts and their alignment.
    ASSERT_EQ(bytes.size(), 32u + 32u + 4u + 2u + 2u);
    EXPECT_EQ(bytes[0], 255); // key0 red, byte order r, g, b, a
    EXPECT_EQ(bytes[68], 3);  // m_NumColorKeys
    Gradient read;
    EXPECT_EQ(ReadValue<false>(read, bytes), bytes.size());
    EXPECT_TRUE(read == gradient);

    // Stored key counts below 2 are raised on reading.
    bytes[68] = 0;
    bytes[69] = 1;
    ReadValue<false>(read, bytes);
    EXPECT_EQ(read.GetNumColorKeys(), 2);
    EXPECT_EQ(read.GetNumAlphaKeys(), 2);
}

TEST(ColorRGBA32, KeepsItsByteOrderThroughSwappedReads)
{
    ColorRGBA32 color(1, 2, 3, 4);
    EXPECT_EQ(ToVector(WriteValue(color)), (std::vector<uint8_t>{1, 2, 3, 4}));
    const uint8_t stored[] = {1, 2, 3, 4};
    ColorRGBA32 swapped;
    ReadValue<true>(swapped, stored, sizeof(stored));
    EXPECT_EQ(swapped, color);
}

TEST(Matrix4x4f, IsStoredRowByRow)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i); // column-major in memory
    dynamic_array<uint8_t> bytes = WriteValue(matrix);
    ASSERT_EQ(bytes.size(), 64u);
    float second;
    std::memcpy(&second, bytes.data() + 4, 4);
    EXPECT_EQ(second, 4.0f); // e01: row 0, column 1
    Matrix4x4f read;
    ReadValue<false>(read, bytes);
    EXPECT_EQ(0, std::memcmp(read.m_Data, matrix.m_Data, 64));
}

TEST(AABB, ValueTypesRoundTripInBothByteOrders)
{
    std::vector<AABB> boxes = {AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), AABB(Vector3f(-1, 0, 1), Vector3f(0, 0, 0))};
    dynamic_array<uint8_t> bytes = WriteValue(boxes);
    ASSERT_EQ(bytes.size(), 4u + 2 * 24u);
    std::vector<AABB> read;
    ReadValue<false>(read, bytes);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].m_Extent.z, 6.0f);
    EXPECT_EQ(read[1].m_Center.x, -1.0f);

    // The same bytes reversed per 4-byte scalar read through the swapping transfer.
    dynamic_array<uint8_t> reversed(bytes);
    for (size_t at = 0; at < reversed.size(); at += 4)
        std::reverse(reversed.begin() + at, reversed.begin() + at + 4);
    std::vector<AABB> swapped;
    ReadValue<true>(swapped, reversed);
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_EQ(swapped[0].m_Extent.z, 6.0f);

    Rectf rect(1, 2, 3, 4);
    Quaternionf rotation(0, 0, 0, 1);
    EXPECT_EQ(WriteValue(rect).size(), 16u);
    EXPECT_EQ(WriteValue(rotation).size(), 16u);
}
}
