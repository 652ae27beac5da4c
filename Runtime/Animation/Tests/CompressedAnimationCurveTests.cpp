// Compressed rotation curves: times in hundredths as differences, slopes stored once or twice,
// and stored curves whose counts disagree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
QuaternionCurve MakeCurve(const std::vector<float>& times, const Quaternionf& in, const Quaternionf& out)
{
    QuaternionCurve curve;
    curve.path = "Hull/Turret";
    for (float t : times)
        curve.curve.AddKey(KeyedQuaternionCurve::Key(t, Quaternionf(0, 0, 0, 1), in, out));
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, TimesAndSlopes)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<float> decoded;
    };
    for (const Case& c : {Case{{0, 0.5f, 1.25f}, {0, 0.5f, 1.25f}}, Case{{-0.1f, 0, 0.1f}, {0, 0.1f, 0.2f}},
                          Case{{0, 0.019f}, {0, 0.01f}}})
    {
        const QuaternionCurve curve = MakeCurve(c.times, Quaternionf(0.5f, 0, 0, 0), Quaternionf(0.5f, 0, 0, 0));
        CompressedAnimationCurve packed;
        packed.CompressQuatCurve(curve);
        EXPECT_EQ(packed.m_Slopes.m_NumItems, 4u * c.times.size()) << "equal slopes are stored once";
        QuaternionCurve restored;
        packed.DecompressQuatCurve(restored);
        ASSERT_EQ(restored.curve.GetKeyCount(), int(c.times.size()));
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_FLOAT_EQ(restored.curve.GetKey(int(i)).time, c.decoded[i]);
        EXPECT_NEAR(restored.curve.GetKey(1).outSlope.x, 0.5f, 0.02f) << "out-slope = in-slope";
        EXPECT_EQ(restored.path, curve.path);
    }
}

TEST(CompressedAnimationCurve, DifferentOutSlopesSurvive)
{
    const QuaternionCurve curve = MakeCurve({0, 1}, Quaternionf(0.5f, 0, 0, 0), Quaternionf(-0.5f, 0, 0, 0));
    CompressedAnimationCurve packed;
    packed.CompressQuatCurve(curve);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);
    QuaternionCurve restored;
    packed.DecompressQuatCurve(restored);
    ASSERT_EQ(restored.curve.GetKeyCount(), 2);
    EXPECT_NEAR(restored.curve.GetKey(0).inSlope.x, 0.5f, 0.02f);
    EXPECT_NEAR(restored.curve.GetKey(0).outSlope.x, -0.5f, 0.02f);
}

// Stored data is untrusted: times of 0 bits carry no data whatever their count says.
TEST(CompressedAnimationCurve, KeyCountIsBoundedByTheStoredRotations)
{
    CompressedAnimationCurve packed;
    packed.CompressQuatCurve(MakeCurve({0}, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(packed.m_Times.m_BitSize, 0);
    packed.m_Times.m_NumItems = 0x7FFFFFFF;
    QuaternionCurve restored;
    packed.DecompressQuatCurve(restored);
    EXPECT_EQ(restored.curve.GetKeyCount(), 1);
    packed.m_Slopes.m_BitSize = 0; // slopes of 0 bits claiming far more than 8 a key
    packed.m_Slopes.m_Data.clear();
    packed.m_Slopes.m_NumItems = 0x7FFFFFFF;
    packed.DecompressQuatCurve(restored);
    EXPECT_EQ(restored.curve.GetKey(0).inSlope.x, 0.0f);
    packed.m_Values.m_NumItems = 1000; // more than its data holds
    packed.DecompressQuatCurve(restored);
    EXPECT_EQ(restored.curve.GetKeyCount(), 0);
}

TEST(CompressedAnimationCurve, TimesBeyondTheStoredRangeAreHeldToIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Stored keys as they come, unordered and not finite: the packing must not convert them out
    // of range.
    std::vector<KeyedQuaternionCurve::Key> keys;
    for (float t : {0.0f, 1.5f, 5e7f, infinity, nan, 2.0f})
        keys.push_back(
            KeyedQuaternionCurve::Key(t, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    QuaternionCurve curve;
    curve.curve.Assign(keys.data(), keys.data() + keys.size());
    CompressedAnimationCurve packed;
    packed.CompressQuatCurve(curve);
    std::vector<uint32_t> differences(packed.m_Times.m_NumItems);
    ASSERT_EQ(differences.size(), 6u);
    UnpackInts(packed.m_Times, differences.data());
    std::vector<uint32_t> codes;
    uint32_t sum = 0;
    for (uint32_t d : differences)
        codes.push_back(sum += d);
    EXPECT_EQ(codes, (std::vector<uint32_t>{0, 150, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 200}));
}

namespace
{
// An array of rotation curves, as an animation clip stores them.
struct StoredRotationCurves
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(StoredRotationCurves, "AnimationClip")
    dynamic_array<CompressedAnimationCurve> m_CompressedRotationCurves;
};

template<class TransferFunction>
void StoredRotationCurves::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_CompressedRotationCurves);
}
} // namespace

// Describing an array of curves makes one element as `Element element{}`: the curve's fields are
// described under the array's data, the packed vectors under their stored type name.
TEST(CompressedAnimationCurve, ArraysOfCurvesDescribeTheirElements)
{
    StoredRotationCurves stored;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(stored, "Base");
    struct Expected
    {
        const char* path;
        const char* type;
    };
    for (const Expected& e : {Expected{"m_CompressedRotationCurves.Array.data", "CompressedAnimationCurve"},
                              Expected{"m_CompressedRotationCurves.Array.data.m_Path", "string"},
                              Expected{"m_CompressedRotationCurves.Array.data.m_Times", "PackedBitVector"},
                              Expected{"m_CompressedRotationCurves.Array.data.m_PostInfinity", "int"}})
    {
        const TypeTreeIterator it = tree.Root().FindByPath(e.path);
        ASSERT_FALSE(it.IsNull()) << e.path;
        EXPECT_STREQ(it.TypeName(), e.type) << e.path;
    }
}
