// Animation records through the engine's binary stream: written with BinaryWriteTransfer, read
// back with BinaryReadTransfer (either byte order) into a chained allocator.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

namespace
{
using namespace torvik;

template<class T>
dynamic_array<uint8_t> WriteStream(T& record)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    transfer.Transfer(record, "Base");
    transfer.CompleteWriting();
    return bytes;
}

// The stream in the other byte order: every 32-bit word reversed, the last byteTail bytes (single
// bytes) kept.
dynamic_array<uint8_t> SwapWords(const dynamic_array<uint8_t>& bytes, size_t byteTail)
{
    dynamic_array<uint8_t> swapped(bytes);
    for (size_t i = 0; i + 4 <= bytes.size() - byteTail; i += 4)
        for (size_t b = 0; b < 4; ++b)
            swapped[i + b] = bytes[i + 3 - b];
    return swapped;
}

struct ReadResult
{
    void* record = nullptr;
    size_t end = 0;
    bool lost = false;
};

template<class T>
ReadResult ReadStream(const dynamic_array<uint8_t>& bytes, memory::Allocator* allocator, bool swapped)
{
    MemoryCacheReader source(bytes);
    ReadResult result;
    auto read = [&](auto& transfer) {
        transfer.SetupRead(source, 0, bytes.size(), swapped ? uint32_t(kSwapEndianess) : 0u, kMemAnimation);
        transfer.SetAnimationAllocator(allocator);
        result.record = ReadNewRecord<T>(transfer);
        result.end = transfer.End();
        result.lost = transfer.LostAnimationTargets();
    };
    if (swapped)
    {
        BinaryReadTransfer<true> transfer;
        read(transfer);
    }
    else
    {
        BinaryReadTransfer<false> transfer;
        read(transfer);
    }
    return result;
}

bool InChain(const memory::ChainedAllocator& chain, const void* pointer)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    for (const memory::ChainedAllocator::Block* block = chain.head; block != nullptr; block = block->next)
        if (p >= block->dataStart && p < block->dataStart + block->capacity)
            return true;
    return false;
}

template<class T>
void ExpectSameArray(const T* read, const T* source, uint32_t count, const memory::ChainedAllocator& chain,
                     const char* what)
{
    if (count == 0)
    {
        EXPECT_EQ(read, nullptr) << what;
        return;
    }
    ASSERT_NE(read, nullptr) << what;
    EXPECT_NE(read, source) << what;
    EXPECT_TRUE(InChain(chain, read)) << what;
    EXPECT_EQ(std::memcmp(read, source, sizeof(T) * count), 0) << what;
}

void ExpectSameBinding(const ValueArrayConstant& read, const ValueArrayConstant& source,
                       const memory::ChainedAllocator& chain)
{
    ASSERT_EQ(read.m_Count, source.m_Count);
    ExpectSameArray(read.m_ValueArray.Get(), source.m_ValueArray.Get(), source.m_Count, chain, "m_ValueArray");
}

void ExpectSameClip(const Clip& read, const Clip& source, const memory::ChainedAllocator& chain)
{
    EXPECT_EQ(read.m_StreamedClip.curveCount, source.m_StreamedClip.curveCount);
    ASSERT_EQ(read.m_StreamedClip.dataSize, source.m_StreamedClip.dataSize);
    ExpectSameArray(read.m_StreamedClip.data.Get(), source.m_StreamedClip.data.Get(), source.m_StreamedClip.dataSize,
                    chain, "streamed words");
    EXPECT_EQ(read.m_DenseClip.m_FrameCount, source.m_DenseClip.m_FrameCount);
    EXPECT_EQ(read.m_DenseClip.m_CurveCount, source.m_DenseClip.m_CurveCount);
    EXPECT_EQ(read.m_DenseClip.m_SampleRate, source.m_DenseClip.m_SampleRate);
    EXPECT_EQ(read.m_DenseClip.m_BeginTime, source.m_DenseClip.m_BeginTime);
    ASSERT_EQ(read.m_DenseClip.m_SampleArraySize, source.m_DenseClip.m_SampleArraySize);
    ExpectSameArray(read.m_DenseClip.m_SampleArray.Get(), source.m_DenseClip.m_SampleArray.Get(),
                    source.m_DenseClip.m_SampleArraySize, chain, "dense samples");
    ASSERT_EQ(read.m_ConstantClip.dataSize, source.m_ConstantClip.dataSize);
    ExpectSameArray(read.m_ConstantClip.data.Get(), source.m_ConstantClip.data.Get(), source.m_ConstantClip.dataSize,
                    chain, "constants");
    ASSERT_NE(read.m_Binding.Get(), nullptr);
    EXPECT_TRUE(InChain(chain, read.m_Binding.Get()));
    ExpectSameBinding(*read.m_Binding, *source.m_Binding, chain);
}

// Pose records hold no pointers: the stream carries every value the memory does, except the
// fourth float of each float3, which means nothing and stays 0.
void ExpectSamePose(const HumanPose& read, const HumanPose& source)
{
    EXPECT_EQ(WriteStream(const_cast<HumanPose&>(read)), WriteStream(const_cast<HumanPose&>(source)));
    EXPECT_EQ(read.m_RootX.t.x, source.m_RootX.t.x);
    EXPECT_EQ(read.m_GoalArray[3].m_HintWeightT, source.m_GoalArray[3].m_HintWeightT);
    EXPECT_EQ(read.m_RightHandPose.m_DoFArray[19], source.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(read.m_DoFArray[51], source.m_DoFArray[51]);
    EXPECT_EQ(read.m_TDoFArray[6].z, source.m_TDoFArray[6].z);
}

void FillPose(HumanPose& pose)
{
    HumanPoseInit(pose);
    float value = 0.5f;
    auto next = [&value]() { return value += 0.25f; };
    pose.m_RootX.t = float3(next(), next(), next());
    pose.m_LookAtWeight = float4(next(), next(), next(), next());
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.q = float4(next(), next(), next(), next());
        goal.m_HintWeightT = next();
    }
    for (float& dof : pose.m_RightHandPose.m_DoFArray)
        dof = next();
    pose.m_LeftHandPose.m_Grab = next();
    for (float& dof : pose.m_DoFArray)
        dof = next();
    for (float3& dof : pose.m_TDoFArray)
        dof = float3(next(), next(), next());
}

// A clip constant with all three parts: the streamed and constant parts of one bake and the dense
// part of another, its deltas, a reference pose, a filled delta pose and set flags.
struct BakedConstant
{
    memory::TorvikAllocator alloc{kMemAnimation};
    std::vector<AnimationCurve> curves;
    ClipMuscleConstant* constant = nullptr;
    ClipMuscleConstant* denseBake = nullptr;

    BakedConstant()
    {
        curves.resize(6);
        for (size_t c = 0; c < curves.size(); ++c)
            for (int k = 0; k <= 12; ++k)
            {
                const bool flat = c >= 3;
                const float value = flat ? 1.5f : float((k * 7 + c * 3) % 11) * 0.5f - 2.0f;
                const float slope = flat ? 0.0f : float((k + c) % 5) - 2.0f;
                curves[c].AddKey(Keyframe(k / 12.0f, value, slope, slope));
            }
        std::vector<AnimationClipBakeGroup> groups(2);
        groups[0] = {101, kPositionType, {&curves[0], &curves[1], &curves[2]}, {}, {"RootT.x", "RootT.y", "RootT.z"}};
        groups[1] = {202, kPositionType, {&curves[3], &curves[4], &curves[5]}, {}, {}};
        AnimationClipBakeSettings settings;
        settings.loopTime = true;
        settings.mirror = true;
        constant = BakeAnimationClip(groups, settings, alloc, nullptr);
        settings.dense = true;
        settings.sampleRate = 30.0f;
        denseBake = BakeAnimationClip(groups, settings, alloc, nullptr);

        const DenseClip& dense = denseBake->m_Clip->m_DenseClip;
        DenseClip& target = constant->m_Clip->m_DenseClip;
        target.m_FrameCount = dense.m_FrameCount;
        target.m_CurveCount = dense.m_CurveCount;
        target.m_SampleRate = dense.m_SampleRate;
        target.m_BeginTime = dense.m_BeginTime;
        target.m_SampleArraySize = dense.m_SampleArraySize;
        target.m_SampleArray.Set(dense.m_SampleArray.Get());

        static float referencePose[] = {0.25f, -4.0f, 8.5f};
        constant->m_ValueArrayReferencePoseCount = 3;
        constant->m_ValueArrayReferencePose.Set(referencePose);
        FillPose(constant->m_DeltaPose);
        constant->m_CycleOffset = 0.375f;
        constant->m_HeightFromFeet = true;
    }
    ~BakedConstant()
    {
        // The dense samples belong to the second bake: the first one's clip lets go of them.
        constant->m_Clip->m_DenseClip.m_SampleArraySize = 0;
        constant->m_Clip->m_DenseClip.m_SampleArray.Set(nullptr);
        constant->m_ValueArrayReferencePoseCount = 0;
        constant->m_ValueArrayReferencePose.Set(nullptr);
        DestroyClipMuscleConstant(constant, alloc);
        DestroyClipMuscleConstant(denseBake, alloc);
    }
};

void ExpectSameConstant(const ClipMuscleConstant& read, const ClipMuscleConstant& source,
                        const memory::ChainedAllocator& chain)
{
    ExpectSamePose(read.m_DeltaPose, source.m_DeltaPose);
    ASSERT_NE(read.m_Clip.Get(), nullptr);
    EXPECT_TRUE(InChain(chain, read.m_Clip.Get()));
    ExpectSameClip(*read.m_Clip, *source.m_Clip, chain);
    EXPECT_EQ(std::memcmp(read.m_IndexArray, source.m_IndexArray, sizeof(source.m_IndexArray)), 0);
    EXPECT_EQ(read.m_StopTime, source.m_StopTime);
    EXPECT_EQ(read.m_CycleOffset, source.m_CycleOffset);
    ASSERT_EQ(read.m_ValueArrayDeltaCount, source.m_ValueArrayDeltaCount);
    ExpectSameArray(read.m_ValueArrayDelta.Get(), source.m_ValueArrayDelta.Get(), source.m_ValueArrayDeltaCount, chain,
                    "deltas");
    ASSERT_EQ(read.m_ValueArrayReferencePoseCount, source.m_ValueArrayReferencePoseCount);
    ExpectSameArray(read.m_ValueArrayReferencePose.Get(), source.m_ValueArrayReferencePose.Get(),
                    source.m_ValueArrayReferencePoseCount, chain, "reference pose");
    EXPECT_EQ(read.m_Mirror, source.m_Mirror);
    EXPECT_EQ(read.m_LoopTime, source.m_LoopTime);
    EXPECT_EQ(read.m_StartAtOrigin, source.m_StartAtOrigin);
    EXPECT_EQ(read.m_HeightFromFeet, source.m_HeightFromFeet);
}

// The read clip samples as its source does, streamed, dense and constant curves alike.
void ExpectSameSamples(const Clip& read, const Clip& source)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    const uint32_t curves = GetClipCurveCount(source);
    ClipMemory* readMemory = CreateClipMemory(&read, curves, alloc);
    ClipMemory* sourceMemory = CreateClipMemory(&source, curves, alloc);
    ClipOutput* readOutput = CreateClipOutput(&read, alloc);
    ClipOutput* sourceOutput = CreateClipOutput(&source, alloc);
    for (float t = 0.0f; t <= 1.0f; t += 0.0625f)
    {
        EvaluateClip(&read, t, readMemory, readOutput);
        EvaluateClip(&source, t, sourceMemory, sourceOutput);
        for (uint32_t c = 0; c < curves; ++c)
            ASSERT_EQ(readOutput->m_Values[c], sourceOutput->m_Values[c]) << "curve " << c << " at " << t;
    }
    DestroyClipOutput(sourceOutput, alloc);
    DestroyClipOutput(readOutput, alloc);
    DestroyClipMemory(sourceMemory, alloc);
    DestroyClipMemory(readMemory, alloc);
}

struct RoundTripCase
{
    const char* name;
    // Makes the source and runs RoundTrip on it in the byte order given.
    std::function<void(memory::ChainedAllocator&, bool swapped)> run;
};

template<class T>
void RoundTrip(T& source, memory::ChainedAllocator& chain, bool swapped, size_t byteTail,
               const std::function<void(const T&)>& compare)
{
    const dynamic_array<uint8_t> bytes = WriteStream(source);
    const dynamic_array<uint8_t> stored = swapped ? SwapWords(bytes, byteTail) : bytes;
    LogCapture log;
    const ReadResult result = ReadStream<T>(stored, &chain, swapped);
    EXPECT_TRUE(log.callbacks.empty()) << (log.callbacks.empty() ? "" : log.callbacks[0].message);
    EXPECT_FALSE(result.lost);
    EXPECT_EQ(result.end, bytes.size());
    ASSERT_NE(result.record, nullptr);
    EXPECT_TRUE(InChain(chain, result.record));
    T& read = *static_cast<T*>(result.record);
    compare(read);
    // Written again, the record read back gives the very stream it came from.
    EXPECT_EQ(WriteStream(read), bytes);
}

TEST(BinaryReadTransfer, AnimationRecordsReadBackIntoTheChainedAllocator)
{
    const std::vector<RoundTripCase> cases = {
        {"value-array constant",
         [](memory::ChainedAllocator& chain, bool swapped) {
             memory::TorvikAllocator alloc(kMemAnimation);
             ValueArrayConstant* source = CreateValueArrayConstant(kFloatType, 3, alloc);
             source->m_ValueArray[1].m_ID = 0xdeadbeef;
             source->m_ValueArray[2].m_Type = kQuaternionType;
             RoundTrip<ValueArrayConstant>(*source, chain, swapped, 0, [&](const ValueArrayConstant& read) {
                 ExpectSameBinding(read, *source, chain);
             });
             DestroyValueArrayConstant(source, alloc);
         }},
        {"empty value-array constant",
         [](memory::ChainedAllocator& chain, bool swapped) {
             ValueArrayConstant source;
             RoundTrip<ValueArrayConstant>(source, chain, swapped, 0, [&](const ValueArrayConstant& read) {
                 EXPECT_EQ(read.m_Count, 0u);
                 EXPECT_TRUE(read.m_ValueArray.IsNull());
             });
         }},
        {"baked clip",
         [](memory::ChainedAllocator& chain, bool swapped) {
             BakedConstant baked;
             ASSERT_GT(baked.constant->m_Clip->m_StreamedClip.dataSize, 0u);
             ASSERT_GT(baked.constant->m_Clip->m_DenseClip.m_SampleArraySize, 0u);
             ASSERT_GT(baked.constant->m_Clip->m_ConstantClip.dataSize, 0u);
             RoundTrip<Clip>(*baked.constant->m_Clip, chain, swapped, 0, [&](const Clip& read) {
                 ExpectSameClip(read, *baked.constant->m_Clip, chain);
                 ExpectSameSamples(read, *baked.constant->m_Clip);
             });
         }},
        {"clip constant",
         [](memory::ChainedAllocator& chain, bool swapped) {
             BakedConstant baked;
             // Eleven flag bytes end the constant's stream.
             RoundTrip<ClipMuscleConstant>(*baked.constant, chain, swapped, 11, [&](const ClipMuscleConstant& read) {
                 ExpectSameConstant(read, *baked.constant, chain);
                 ExpectSameSamples(*read.m_Clip, *baked.constant->m_Clip);
             });
         }},
        {"human pose",
         [](memory::ChainedAllocator& chain, bool swapped) {
             HumanPose source;
             FillPose(source);
             RoundTrip<HumanPose>(source, chain, swapped, 0,
                                  [&](const HumanPose& read) { ExpectSamePose(read, source); });
         }},
    };
    for (bool swapped : {false, true})
        for (const RoundTripCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", other byte order" : ""));
            memory::ChainedAllocator chain(4096);
            c.run(chain, swapped);
        }
}

// A null offset pointer is stored as a default target, so the read record always has one.
TEST(BinaryReadTransfer, NullOffsetPointerReadsBackAsADefaultTarget)
{
    Clip source;
    memory::ChainedAllocator chain(4096);
    const dynamic_array<uint8_t> bytes = WriteStream(source);
    const ReadResult result = ReadStream<Clip>(bytes, &chain, false);
    ASSERT_NE(result.record, nullptr);
    const Clip& read = *static_cast<Clip*>(result.record);
    ASSERT_NE(read.m_Binding.Get(), nullptr);
    EXPECT_TRUE(InChain(chain, read.m_Binding.Get()));
    EXPECT_EQ(read.m_Binding->m_Count, 0u);
    EXPECT_TRUE(read.m_StreamedClip.data.IsNull());
}

// A target already present is read in place; arrays are always allocated anew.
TEST(BinaryReadTransfer, SecondReadReusesPresentTargetsAndReplacesArrays)
{
    BakedConstant baked;
    const dynamic_array<uint8_t> bytes = WriteStream(*baked.constant->m_Clip);
    memory::ChainedAllocator chain(4096);
    Clip& read = *static_cast<Clip*>(ReadStream<Clip>(bytes, &chain, false).record);
    const ValueArrayConstant* binding = read.m_Binding.Get();
    const ValueConstant* values = binding->m_ValueArray.Get();
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemAnimation);
    transfer.SetAnimationAllocator(&chain);
    transfer.Transfer(read, "Base");
    EXPECT_EQ(read.m_Binding.Get(), binding);
    EXPECT_NE(read.m_Binding->m_ValueArray.Get(), values);
    ExpectSameClip(read, *baked.constant->m_Clip, chain);
}

// The parts come in transfer order right after the root: a chain reserved with the bytes they
// take holds the whole record in that one block, and one byte less sends the rest to another.
TEST(BinaryReadTransfer, ClipConstantFillsABlockReservedWithItsSize)
{
    BakedConstant baked;
    const dynamic_array<uint8_t> bytes = WriteStream(*baked.constant);
    memory::ChainedAllocator measure(1 << 20);
    ASSERT_NE(ReadStream<ClipMuscleConstant>(bytes, &measure, false).record, nullptr);
    ASSERT_EQ(measure.head, measure.tail);
    const uint64_t size = uint64_t(measure.cursor - measure.head->dataStart);
    ASSERT_GT(size, sizeof(ClipMuscleConstant));

    memory::ChainedAllocator exact(4096);
    exact.Reserve(size);
    const ReadResult whole = ReadStream<ClipMuscleConstant>(bytes, &exact, false);
    EXPECT_EQ(exact.head, exact.tail);
    EXPECT_EQ(exact.cursor, exact.head->dataStart + size);
    ASSERT_NE(whole.record, nullptr);
    ExpectSameConstant(*static_cast<ClipMuscleConstant*>(whole.record), *baked.constant, exact);

    memory::ChainedAllocator shortOfOne(4096);
    shortOfOne.Reserve(size - 1);
    const ReadResult split = ReadStream<ClipMuscleConstant>(bytes, &shortOfOne, false);
    ASSERT_NE(split.record, nullptr);
    EXPECT_NE(shortOfOne.head, shortOfOne.tail);
    ExpectSameConstant(*static_cast<ClipMuscleConstant*>(split.record), *baked.constant, shortOfOne);
}

struct DamagedCountCase
{
    const char* name;
    uint32_t storedCount;
};

// Stored counts are outside data: one that cannot fit in the bytes left is reported, reads as an
// empty array and allocates nothing.
TEST(BinaryReadTransfer, DamagedArrayCountIsRefusedBeforeAnythingIsAllocated)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ValueArrayConstant* source = CreateValueArrayConstant(kFloatType, 3, alloc);
    const dynamic_array<uint8_t> bytes = WriteStream(*source);
    DestroyValueArrayConstant(source, alloc);
    ASSERT_EQ(bytes.size(), 4u + 3 * 12);
    const DamagedCountCase cases[] = {
        {"one element more than stored", 4},
        {"far beyond the data", 0x10000000},
        {"above the int32 range", 0x80000005},
        {"all bits set", 0xffffffff},
    };
    for (const DamagedCountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> damaged(bytes);
        std::memcpy(damaged.data(), &c.storedCount, sizeof(c.storedCount));
        memory::ChainedAllocator chain(4096);
        LogCapture log;
        const ReadResult result = ReadStream<ValueArrayConstant>(damaged, &chain, false);
        ASSERT_NE(result.record, nullptr);
        const ValueArrayConstant& read = *static_cast<ValueArrayConstant*>(result.record);
        EXPECT_EQ(read.m_Count, 0u);
        EXPECT_TRUE(read.m_ValueArray.IsNull());
        ASSERT_FALSE(log.callbacks.empty());
        for (const LogCapture::Callback& line : log.callbacks)
            EXPECT_NE(line.message.find("[Position out of bounds!]"), std::string::npos) << line.message;
        // Only the first block, for the record itself.
        EXPECT_EQ(chain.head, chain.tail);
        EXPECT_EQ(chain.head->capacity, 4096u);
    }
}

// Without an animation allocator nothing is allocated: one error, the record's targets stay
// empty, and the stored targets are read past so the fields after them still read right.
TEST(BinaryReadTransfer, ReadWithoutAnimationAllocatorFailsWithOneError)
{
    BakedConstant baked;
    baked.constant->m_AverageAngularSpeed = 2.75f;
    const dynamic_array<uint8_t> bytes = WriteStream(*baked.constant);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemAnimation);
    ClipMuscleConstant read;
    LogCapture log;
    transfer.Transfer(read, "Base");
    EXPECT_EQ(transfer.End(), bytes.size());
    EXPECT_TRUE(transfer.LostAnimationTargets());
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_NE(log.callbacks[0].message.find("needs an animation allocator"), std::string::npos)
        << log.callbacks[0].message;
    EXPECT_TRUE(read.m_Clip.IsNull());
    EXPECT_EQ(read.m_ValueArrayDeltaCount, 0u);
    EXPECT_TRUE(read.m_ValueArrayDelta.IsNull());
    EXPECT_EQ(read.m_ValueArrayReferencePoseCount, 0u);
    EXPECT_EQ(read.m_AverageAngularSpeed, 2.75f);
    EXPECT_EQ(std::memcmp(read.m_IndexArray, baked.constant->m_IndexArray, sizeof(read.m_IndexArray)), 0);
    EXPECT_TRUE(read.m_Mirror);
    EXPECT_TRUE(read.m_HeightFromFeet);
    ExpectSamePose(read.m_DeltaPose, baked.constant->m_DeltaPose);
}

// An allocator that cannot serve the request is reported the same way.
TEST(BinaryReadTransfer, ExhaustedAnimationAllocatorFailsWithOneError)
{
    BakedConstant baked;
    const dynamic_array<uint8_t> bytes = WriteStream(*baked.constant->m_Clip);
    alignas(16) uint8_t buffer[sizeof(Clip) + 64];
    memory::InPlaceAllocator small(buffer, sizeof(buffer));
    LogCapture log;
    const ReadResult result = ReadStream<Clip>(bytes, &small, false);
    EXPECT_EQ(result.end, bytes.size());
    EXPECT_TRUE(result.lost);
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_NE(log.callbacks[0].message.find("Out of memory"), std::string::npos) << log.callbacks[0].message;
    ASSERT_NE(result.record, nullptr);
    const Clip& read = *static_cast<Clip*>(result.record);
    EXPECT_EQ(read.m_StreamedClip.dataSize, 0u);
    EXPECT_EQ(read.m_DenseClip.m_FrameCount, baked.constant->m_Clip->m_DenseClip.m_FrameCount);
}
} // namespace
