#include "Runtime/Animation/Torvik/Clip.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Rand.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

namespace
{
using torvik::ClipMemory;
using torvik::ClipOutput;
namespace memory = torvik::memory;

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

struct Key
{
    int32_t curve;
    float c0, c1, c2, c3;
};

void AddFrame(std::vector<uint32_t>& words, float time, const std::vector<Key>& keys)
{
    words.push_back(Bits(time));
    words.push_back(uint32_t(keys.size()));
    for (const Key& k : keys)
    {
        words.push_back(uint32_t(k.curve));
        for (float c : {k.c0, k.c1, k.c2, k.c3})
            words.push_back(Bits(c));
    }
}

// A clip built by hand: two streamed curves, two dense curves over three rows, three constants.
struct HandClip
{
    std::vector<uint32_t> words;
    std::vector<float> rows = {0, 10, 1, 20, 2, 30}; // rows of (a, b) at 0, 0.5 and 1 s
    std::vector<float> constants = {7, 8, 9};
    torvik::Clip clip;

    HandClip()
    {
        AddFrame(words, 0.0f, {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 5}});  // curve 0 = t, curve 1 = 5
        AddFrame(words, 1.0f, {{0, 0, 0, 0, 100}});                 // curve 0 holds 100 from 1 s
        AddFrame(words, 2.0f, {{1, 0, 0, 2, 50}, {7, 1, 1, 1, 1}}); // curve 1 = 50 + 2 d; curve 7 is no curve
        clip.m_StreamedClip.dataSize = uint32_t(words.size());
        clip.m_StreamedClip.data.Set(words.data());
        clip.m_StreamedClip.curveCount = 2;
        clip.m_DenseClip.m_FrameCount = 3;
        clip.m_DenseClip.m_CurveCount = 2;
        clip.m_DenseClip.m_SampleRate = 2.0f;
        clip.m_DenseClip.m_BeginTime = 0.0f;
        clip.m_DenseClip.m_SampleArraySize = uint32_t(rows.size());
        clip.m_DenseClip.m_SampleArray.Set(rows.data());
        clip.m_ConstantClip.dataSize = uint32_t(constants.size());
        clip.m_ConstantClip.data.Set(constants.data());
    }
    HandClip(const HandClip&) = delete;
};

TEST(ClipMemory, SamplesStreamedDenseAndConstantPartsInTimeOrderAndAfterRewinds)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    HandClip hand;
    ClipMemory* mem = torvik::CreateClipMemory(&hand.clip, 7, alloc);
    ClipOutput* out = torvik::CreateClipOutput(&hand.clip, alloc);
    struct Row
    {
        const char* what;
        float time;
        int32_t readOffset; // bytes of the stream applied afterwards
        float values[7];
    } rows[] = {
        {"a frame at the time is applied", 0.0f, 48, {0, 5, 0, 10, 7, 8, 9}},
        {"forward inside a segment", 0.75f, 48, {0.75f, 5, 1.5f, 25, 7, 8, 9}},
        {"the same time again reads nothing", 0.75f, 48, {0.75f, 5, 1.5f, 25, 7, 8, 9}},
        {"(0.75, 1] applies the 1 s frame only; c3 at its start", 1.0f, 76, {100, 5, 2, 30, 7, 8, 9}},
        {"(1, 2] applies the 2 s frame; an unknown curve changes nothing", 2.5f, 124, {100, 51, 2, 30, 7, 8, 9}},
        {"backward rewinds to the first frame", 0.5f, 48, {0.5f, 5, 1, 20, 7, 8, 9}},
        {"before everything: stale segments stay, dense holds row 0", -0.125f, 0, {-0.125f, 5, 0, 10, 7, 8, 9}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        torvik::EvaluateClip(&hand.clip, row.time, mem, out);
        EXPECT_EQ(mem->readOffset, row.readOffset);
        EXPECT_EQ(mem->lastTime, row.time);
        for (int i = 0; i < 7; ++i)
            EXPECT_FLOAT_EQ(out->m_Values[i], row.values[i]) << "curve " << i;
    }
    const torvik::DenseClip& dense = hand.clip.m_DenseClip;
    const float* lower;
    const float* upper;
    float fraction;
    torvik::GetDenseClipFrames(dense, -0.125f, lower, upper, fraction);
    EXPECT_FLOAT_EQ(fraction, -0.25f);
    EXPECT_EQ(lower, hand.rows.data());
    EXPECT_EQ(upper, hand.rows.data());
    torvik::GetDenseClipFrames(dense, 1.0f, lower, upper, fraction);
    EXPECT_EQ(lower, hand.rows.data() + 4);
    EXPECT_EQ(upper, hand.rows.data() + 4);
    torvik::GetDenseClipFrames(dense, 9.0f, lower, upper, fraction);
    EXPECT_EQ(lower, hand.rows.data() + 4);
    torvik::DestroyClipOutput(out, alloc);
    torvik::DestroyClipMemory(mem, alloc);
}

TEST(ClipMemory, FewerUsedCurvesCopyFewerConstantsAndEmptyPartsWriteNothing)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    HandClip hand;
    ClipMemory* mem = torvik::CreateClipMemory(&hand.clip, 5, alloc);
    EXPECT_EQ(mem->constantCount, 1);
    ClipMemory* none = torvik::CreateClipMemory(&hand.clip, 3, alloc);
    EXPECT_EQ(none->constantCount, 0);
    ClipOutput* out = torvik::CreateClipOutput(&hand.clip, alloc);
    out->m_Values[5] = -1.0f;
    torvik::EvaluateClip(&hand.clip, 0.0f, mem, out);
    EXPECT_EQ(out->m_Values[4], 7.0f);
    EXPECT_EQ(out->m_Values[5], -1.0f);

    torvik::Clip onlyConstants;
    onlyConstants.m_ConstantClip.dataSize = 3;
    onlyConstants.m_ConstantClip.data.Set(hand.constants.data());
    ClipMemory* constantMemory = torvik::CreateClipMemory(&onlyConstants, 3, alloc);
    EXPECT_EQ(constantMemory->keyCache, nullptr);
    ClipOutput* constantOut = torvik::CreateClipOutput(&onlyConstants, alloc);
    torvik::EvaluateClip(&onlyConstants, 0.3f, constantMemory, constantOut);
    EXPECT_EQ(constantOut->m_Values[0], 7.0f);
    EXPECT_EQ(constantOut->m_Values[2], 9.0f);

    torvik::Clip empty;
    ClipMemory* emptyMemory = torvik::CreateClipMemory(&empty, 0, alloc);
    ClipOutput* emptyOut = torvik::CreateClipOutput(&empty, alloc);
    EXPECT_EQ(emptyOut->m_Values, nullptr);
    torvik::EvaluateClip(&empty, 1.0f, emptyMemory, emptyOut);

    for (ClipMemory* m : {mem, none, constantMemory, emptyMemory})
        torvik::DestroyClipMemory(m, alloc);
    for (ClipOutput* o : {out, constantOut, emptyOut})
        torvik::DestroyClipOutput(o, alloc);
    torvik::DestroyClipMemory(nullptr, alloc);
    torvik::DestroyClipOutput(nullptr, alloc);
}

TEST(ClipMemory, DamagedStreamsAndRowlessDenseCurvesReadNothingOutside)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    struct Row
    {
        const char* what;
        std::vector<uint32_t> words;
    } rows[] = {
        {"negative key count", {Bits(0.0f), uint32_t(-3), 0, 0, 0, 0, Bits(9.0f)}},
        {"frame running past the end", {Bits(0.0f), 2, 0, 0, 0, 0, Bits(9.0f)}},
        {"frame header cut off", {Bits(0.0f)}},
    };
    for (Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        torvik::Clip clip;
        clip.m_StreamedClip.dataSize = uint32_t(row.words.size());
        clip.m_StreamedClip.data.Set(row.words.data());
        clip.m_StreamedClip.curveCount = 1;
        ClipMemory* mem = torvik::CreateClipMemory(&clip, 1, alloc);
        ClipOutput* out = torvik::CreateClipOutput(&clip, alloc);
        torvik::EvaluateClip(&clip, 1.0f, mem, out);
        EXPECT_EQ(out->m_Values[0], 0.0f);
        EXPECT_EQ(mem->readOffset, 0);
        torvik::DestroyClipOutput(out, alloc);
        torvik::DestroyClipMemory(mem, alloc);
    }
    torvik::Clip rowless;
    rowless.m_DenseClip.m_CurveCount = 2;
    rowless.m_DenseClip.m_SampleRate = 30.0f;
    ClipMemory* mem = torvik::CreateClipMemory(&rowless, 2, alloc);
    ClipOutput* out = torvik::CreateClipOutput(&rowless, alloc);
    out->m_Values[0] = out->m_Values[1] = 5.0f;
    torvik::EvaluateClip(&rowless, 0.5f, mem, out);
    EXPECT_EQ(out->m_Values[0], 0.0f);
    EXPECT_EQ(out->m_Values[1], 0.0f);
    torvik::DestroyClipOutput(out, alloc);
    torvik::DestroyClipMemory(mem, alloc);
}

// Fifty curves in groups of three (the last of two), 30 keys a second over 2 s with random
// values and tangents; one group is flat and lands in the constant part.
struct SourceCurves
{
    std::vector<AnimationCurve> curves;
    std::vector<AnimationClipBakeGroup> groups;

    SourceCurves()
    {
        Rand rand(17);
        curves.resize(50);
        for (size_t c = 0; c < curves.size(); ++c)
        {
            for (int k = 0; k <= 60; ++k)
            {
                const float value = c == 3 || c == 4 || c == 5 ? 2.5f : (rand.GetFloat() * 2.0f - 1.0f) * 4.0f;
                const float slope = c == 3 || c == 4 || c == 5 ? 0.0f : (rand.GetFloat() * 2.0f - 1.0f) * 10.0f;
                curves[c].AddKey(Keyframe(k / 30.0f + (c == 10 ? 0.3f : 0.0f), value, slope, slope));
            }
        }
        for (size_t c = 0; c < curves.size(); c += 3)
        {
            AnimationClipBakeGroup group;
            group.id = uint32_t(1000 + c);
            group.type = torvik::kPositionType;
            for (size_t i = c; i < std::min(c + 3, curves.size()); ++i)
                group.curves.push_back(&curves[i]);
            groups.push_back(group);
        }
        groups[2].attributeNames = {"", "RootT.y", "Not A Binding"};
        groups[1].humanSlots = {-1, 42};
    }
};

TEST(ClipMemory, BakedStreamedClipFollowsItsSourceCurvesForwardAndAfterRewinds)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    SourceCurves source;
    std::vector<int32_t> index;
    torvik::ClipMuscleConstant* baked = BakeAnimationClip(source.groups, AnimationClipBakeSettings(), alloc, &index);
    const torvik::Clip* clip = baked->m_Clip.Get();
    ASSERT_EQ(torvik::GetClipCurveCount(*baked), 50u);
    EXPECT_EQ(clip->m_StreamedClip.curveCount, 47u);
    EXPECT_EQ(clip->m_ConstantClip.dataSize, 3u);
    EXPECT_EQ(index[3], 47); // the flat group goes last
    EXPECT_EQ(index[6], 3);
    EXPECT_FLOAT_EQ(baked->m_StopTime, 2.0f + 0.3f);
    EXPECT_EQ(clip->m_Binding->m_Count, 17u);
    EXPECT_EQ(baked->m_IndexArray[8], 4);   // "RootT.y" names slot 8: source curve 7, clip curve 4
    EXPECT_EQ(baked->m_IndexArray[42], 48); // slot given directly, in the constant part
    EXPECT_EQ(baked->m_IndexArray[7], -1);
    EXPECT_EQ(clip->m_Binding->m_ValueArray[16].m_Index, 16u);

    ClipMemory* mem = torvik::CreateClipMemory(clip, torvik::GetClipCurveCount(*baked), alloc);
    ClipOutput* out = torvik::CreateClipOutput(clip, alloc);
    // 200 times forward over the keys, then the same times with a rewind before every tenth.
    for (int pass = 0; pass < 2; ++pass)
        for (int step = 0; step < 200; ++step)
        {
            const float t = 2.0f * step / 199.0f;
            if (pass == 1 && step % 10 == 0)
                torvik::EvaluateClip(clip, 0.0f, mem, out);
            torvik::EvaluateClip(clip, t, mem, out);
            for (size_t c = 0; c < source.curves.size(); ++c)
                ASSERT_NEAR(out->m_Values[index[c]], source.curves[c].Evaluate(t), 1e-5f)
                    << "curve " << c << " at " << t << " pass " << pass;
        }
    torvik::DestroyClipOutput(out, alloc);
    torvik::DestroyClipMemory(mem, alloc);
    torvik::DestroyClipMuscleConstant(baked, alloc);
}

TEST(ClipMemory, BakedDenseClipInterpolatesItsSampleRows)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    SourceCurves source;
    AnimationClipBakeSettings settings;
    settings.dense = true;
    settings.sampleRate = 60.0f;
    settings.startTime = 0.0f;
    settings.stopTime = 2.0f;
    std::vector<int32_t> index;
    torvik::ClipMuscleConstant* baked = BakeAnimationClip(source.groups, settings, alloc, &index);
    const torvik::Clip* clip = baked->m_Clip.Get();
    const torvik::DenseClip& dense = clip->m_DenseClip;
    ASSERT_EQ(dense.m_FrameCount, 121);
    ASSERT_EQ(dense.m_CurveCount, 47u);
    EXPECT_EQ(clip->m_StreamedClip.curveCount, 0u);
    ClipMemory* mem = torvik::CreateClipMemory(clip, 50, alloc);
    ClipOutput* out = torvik::CreateClipOutput(clip, alloc);
    for (int step = 0; step < 200; ++step)
    {
        const float t = 2.0f * step / 199.0f;
        torvik::EvaluateClip(clip, t, mem, out);
        const float x = t * 60.0f;
        const int row = std::min(int(x), 120);
        const int next = std::min(row + 1, 120);
        const float f = x - std::floor(x);
        for (size_t c = 0; c < source.curves.size(); ++c)
        {
            if (index[c] >= 47)
            {
                ASSERT_EQ(out->m_Values[index[c]], 2.5f);
                continue;
            }
            const float a = source.curves[c].Evaluate(row / 60.0f);
            const float b = source.curves[c].Evaluate(next / 60.0f);
            ASSERT_NEAR(out->m_Values[index[c]], a + f * (b - a), 1e-4f) << "curve " << c << " at " << t;
        }
    }
    EXPECT_FLOAT_EQ(baked->m_ValueArrayDelta[0].m_Start, source.curves[0].Evaluate(0.0f));
    EXPECT_FLOAT_EQ(baked->m_ValueArrayDelta[0].m_Stop, source.curves[0].Evaluate(2.0f));
    torvik::DestroyClipOutput(out, alloc);
    torvik::DestroyClipMemory(mem, alloc);
    torvik::DestroyClipMuscleConstant(baked, alloc);
}
} // namespace
