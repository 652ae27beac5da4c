// The animation playables over a two-bone value set (two positions, two rotations and one float):
// mixing by weight, layering, clip clocks and sampling, pose capture, and the owner's output
// clean-up. Inputs that must produce exact values are fixed playables that write what the test
// gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Skeleton.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Tests/Support/LogRecorder.h"

using namespace torvik;

namespace
{
const float kHalf = 0.70710678f;
const float4 kTurnZ(0.0f, 0.0f, kHalf, kHalf); // 90 degrees about z
const float4 kTurnX(kHalf, 0.0f, 0.0f, kHalf); // 90 degrees about x

struct Pose
{
    float3 p0, p1;
    float4 q0, q1;
    float f;
};

void ExpectNear(const float3& a, const float3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
void ExpectNear(const float4& a, const float4& b, const char* what)
{
    const float4 c = dot(a, b) < 0.0f ? b * -1.0f : b;
    EXPECT_NEAR(a.x, c.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, c.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, c.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, c.w, 1e-5f) << what;
}
float4 Normalized(const float4& q)
{
    return q * (1.0f / std::sqrt(dot(q, q)));
}

// Writes a fixed pose and motion into whatever output it is given, and remembers the outputs.
class FixedPlayable : public AnimationPlayable
{
public:
    FixedPlayable(const Pose& pose, const float3& motionT, const float4& motionQ)
        : m_Pose(pose), m_MotionT(motionT), m_MotionQ(motionQ)
    {
    }
    void Evaluate(const AnimatorEvaluationConstant&, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override
    {
        AnimationOutput& o = *output.output;
        o.m_Values->m_PositionValues[0] = m_Pose.p0;
        o.m_Values->m_PositionValues[1] = m_Pose.p1;
        o.m_Values->m_QuaternionValues[0] = m_Pose.q0;
        o.m_Values->m_QuaternionValues[1] = m_Pose.q1;
        o.m_Values->m_FloatValues[0] = m_Pose.f;
        SetValueArrayMask(o.m_ValueMask, true);
        if (o.m_Motion != nullptr)
        {
            MotionOutputReset(*o.m_Motion);
            o.m_Motion->motionX.t = m_MotionT;
            o.m_Motion->motionX.q = m_MotionQ;
        }
        for (HumanPose* pose : {o.m_HumanPoseA, o.m_HumanPoseB})
            if (pose != nullptr)
            {
                HumanPoseReset(*pose);
                pose->m_RootX.t = m_MotionT;
                pose->m_RootX.q = m_MotionQ;
                pose->m_DoFArray[0] = m_Pose.f;
            }
        outputs.push_back(output.output);
        additive.push_back(input.additive);
    }

    std::vector<AnimationOutput*> outputs;
    std::vector<bool> additive;

private:
    Pose m_Pose;
    float3 m_MotionT;
    float4 m_MotionQ;
};

class AnimationPlayableTest : public ::testing::Test
{
protected:
    AnimationPlayableTest()
    {
        valueConstant = CreateValueArrayConstant(kLastType, 5, alloc);
        const ValueConstant entries[] = {{1, kPositionType, 0},
                                         {2, kPositionType, 1},
                                         {3, kQuaternionType, 0},
                                         {4, kQuaternionType, 1},
                                         {5, kFloatType, 0}};
        for (uint32_t i = 0; i < 5; ++i)
            valueConstant->m_ValueArray[i] = entries[i];
        defaults = CreateValueArray(valueConstant, alloc);
        Write(defaults, kDefault);
        constant.valueArrayConstant = valueConstant;
        constant.defaultValues = defaults;
        output = NewOutput(false);
    }
    ~AnimationPlayableTest() override
    {
        for (AnimationOutput* o : outputs)
            DestroyAnimationOutput(o, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(valueConstant, alloc);
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
    }

    static void Write(ValueArray* values, const Pose& pose)
    {
        values->m_PositionValues[0] = pose.p0;
        values->m_PositionValues[1] = pose.p1;
        values->m_QuaternionValues[0] = pose.q0;
        values->m_QuaternionValues[1] = pose.q1;
        values->m_FloatValues[0] = pose.f;
    }
    AnimationOutput* NewOutput(bool motion)
    {
        outputs.push_back(CreateAnimationOutput(valueConstant, motion, false, false, alloc));
        return outputs.back();
    }
    void Evaluate(AnimationPlayable& root, AnimationOutput* into, const AnimationEvaluationInput& input = {})
    {
        AnimationEvaluationOutput out{into, 0};
        AnimationPlayable::ClearOutput(constant, input, out);
        root.Evaluate(constant, input, out);
        AnimationPlayable::FinishOutput(constant, input, out);
    }

    // A clip of 15 constant curves (two positions, two rotations, one float) of `length` seconds.
    AnimationClip* NewConstantClip(const Pose& pose, float length = 1.0f)
    {
        AnimationClip* clip = NewLegacyClip("two bones");
        clips.push_back(clip);
        memory::Allocator& clipAlloc = clip->GetClipAllocator();
        float* data = static_cast<float*>(clipAlloc.Allocate(15 * sizeof(float), 16));
        const float values[15] = {pose.p0.x, pose.p0.y, pose.p0.z, pose.p1.x, pose.p1.y,
                                  pose.p1.z, pose.q0.x, pose.q0.y, pose.q0.z, pose.q0.w,
                                  pose.q1.x, pose.q1.y, pose.q1.z, pose.q1.w, pose.f};
        for (int i = 0; i < 15; ++i)
            data[i] = values[i];
        Clip* baked = new (clipAlloc.Allocate(sizeof(Clip), 16)) Clip();
        baked->m_ConstantClip.dataSize = 15;
        baked->m_ConstantClip.data = data;
        ClipMuscleConstant* muscle = new (clipAlloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        muscle->m_Clip = baked;
        muscle->m_StopTime = length;
        clip->SetMuscleClip(muscle, uint32_t(sizeof(ClipMuscleConstant)));
        AnimationClipBindingEntry entry;
        entry.clip = clip;
        entry.curveCount = 15;
        entry.bindings.m_PositionIndex = kPositionIndex;
        entry.bindings.m_QuaternionIndex = kQuaternionIndex;
        entry.bindings.m_FloatIndex = kFloatIndex;
        bindings.push_back(entry);
        constant.clipBindings = bindings.data();
        constant.clipBindingCount = static_cast<int32_t>(bindings.size());
        return clip;
    }

    static constexpr int16_t kPositionIndex[2] = {0, 3};
    static constexpr int16_t kQuaternionIndex[2] = {6, 10};
    static constexpr int16_t kFloatIndex[1] = {14};
    const Pose kDefault{float3(2, 0, 0), float3(0, 2, 0), quatIdentity(), quatIdentity(), 4.0f};
    const Pose kA{float3(1, 0, 0), float3(0, 1, 0), kTurnZ, quatIdentity(), 1.0f};
    const Pose kB{float3(0, 0, 3), float3(0, 0, 1), quatIdentity(), kTurnX, 3.0f};

    memory::TorvikAllocator alloc{kMemAnimation};
    ValueArrayConstant* valueConstant = nullptr;
    ValueArray* defaults = nullptr;
    AnimatorEvaluationConstant constant;
    AnimationOutput* output = nullptr;
    std::vector<AnimationOutput*> outputs;
    std::vector<AnimationClip*> clips;
    std::vector<AnimationClipBindingEntry> bindings;
};

TEST_F(AnimationPlayableTest, AMixerCompletesAPartialTotalWithTheDefaultsAndTheIdentity)
{
    constant.genericRootMotion = true;
    AnimationOutput* moving = NewOutput(true);
    AnimationMixerPlayable mixer;
    FixedPlayable a(kA, float3(1, 0, 0), kTurnZ);
    FixedPlayable b(kB, float3(0, 0, 2), quatIdentity());
    AnimationPlayable::ConnectInput(&a, &mixer, 0, -1);
    AnimationPlayable::ConnectInput(&b, &mixer, 0, -1);
    Playable::SetInputWeight(&mixer, 0, 0.25f);
    Playable::SetInputWeight(&mixer, 1, 0.25f);
    Evaluate(mixer, moving);

    const ValueArray& v = *moving->m_Values;
    ExpectNear(v.m_PositionValues[0], kA.p0 * 0.25f + kB.p0 * 0.25f + kDefault.p0 * 0.5f, "position 0");
    ExpectNear(v.m_PositionValues[1], kA.p1 * 0.25f + kB.p1 * 0.25f + kDefault.p1 * 0.5f, "position 1");
    ExpectNear(v.m_QuaternionValues[0], Normalized(kTurnZ * 0.25f + quatIdentity() * 0.75f), "rotation 0");
    ExpectNear(v.m_QuaternionValues[1], Normalized(kTurnX * 0.25f + quatIdentity() * 0.75f), "rotation 1");
    EXPECT_NEAR(v.m_FloatValues[0], 0.25f * kA.f + 0.25f * kB.f + 0.5f * kDefault.f, 1e-5f);
    // The motion: translations scaled by the total, rotations completed with the identity.
    ExpectNear(moving->m_Motion->motionX.t, float3(0.25f, 0.0f, 0.5f), "motion translation");
    ExpectNear(moving->m_Motion->motionX.q, Normalized(kTurnZ * 0.25f + quatIdentity() * 0.75f), "motion rotation");
}

TEST_F(AnimationPlayableTest, AMixerCompletesTheHumanPosesRotationsWithTheIdentity)
{
    constant.humanoid = true;
    outputs.push_back(CreateAnimationOutput(valueConstant, false, true, false, alloc));
    AnimationOutput* human = outputs.back();
    AnimationMixerPlayable mixer;
    FixedPlayable a(kA, float3(1, 0, 0), kTurnZ);
    FixedPlayable b(kB, float3(0, 0, 2), quatIdentity());
    AnimationPlayable::ConnectInput(&a, &mixer, 0, -1);
    AnimationPlayable::ConnectInput(&b, &mixer, 0, -1);
    Playable::SetInputWeight(&mixer, 0, 0.25f);
    Playable::SetInputWeight(&mixer, 1, 0.25f);
    Evaluate(mixer, human);
    for (const HumanPose* pose : {human->m_HumanPoseA, human->m_HumanPoseB})
    {
        ASSERT_NE(pose, nullptr);
        ExpectNear(pose->m_RootX.t, float3(0.25f, 0.0f, 0.5f), "root translation");
        ExpectNear(pose->m_RootX.q, Normalized(kTurnZ * 0.25f + quatIdentity() * 0.75f), "root rotation");
        // Muscles stay scaled by the total.
        EXPECT_NEAR(pose->m_DoFArray[0], 0.25f * kA.f + 0.25f * kB.f, 1e-5f);
    }
}

TEST_F(AnimationPlayableTest, AMixerEvaluatesOneFullInputDirectlyAndAnyOtherThroughTheWeightedPath)
{
    const struct
    {
        float weight;
        bool direct;
    } cases[] = {{1.0f, true}, {0.999f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        AnimationMixerPlayable mixer;
        FixedPlayable a(kA, float3(), quatIdentity());
        AnimationPlayable::ConnectInput(&a, &mixer, 0, -1);
        Playable::SetInputWeight(&mixer, 0, c.weight);
        Evaluate(mixer, output);
        ASSERT_EQ(a.outputs.size(), 1u);
        EXPECT_EQ(a.outputs[0] == output, c.direct);
        EXPECT_NEAR(output->m_Values->m_FloatValues[0], c.weight * kA.f + (1.0f - c.weight) * kDefault.f, 1e-5f);
        ExpectNear(output->m_Values->m_PositionValues[0], kA.p0 * c.weight + kDefault.p0 * (1.0f - c.weight),
                   "position 0");
    }
}

TEST_F(AnimationPlayableTest, AMixerWithoutWeightedInputsLeavesEverythingToTheDefaults)
{
    AnimationMixerPlayable mixer;
    FixedPlayable a(kA, float3(), quatIdentity());
    AnimationPlayable::ConnectInput(&a, &mixer, 0, -1);
    Playable::SetInputWeight(&mixer, 0, 0.0f);
    Evaluate(mixer, output);
    EXPECT_TRUE(a.outputs.empty());
    ExpectNear(output->m_Values->m_PositionValues[0], kDefault.p0, "position 0");
    EXPECT_EQ(output->m_Values->m_FloatValues[0], kDefault.f);
}

TEST_F(AnimationPlayableTest, TheWalkPassesThroughPlayablesOfOtherKinds)
{
    AnimationMixerPlayable mixer;
    Playable generic(3);
    FixedPlayable a(kA, float3(), quatIdentity());
    Playables::ConnectInternal(&a, &generic, 0, -1);
    AnimationPlayable::ConnectInput(nullptr, &mixer, 0, -1);
    Playables::ConnectInternal(&generic, &mixer, 0, 0);
    EXPECT_EQ(mixer.GetAnimationInput(0), &a);
    Evaluate(mixer, output);
    EXPECT_EQ(a.outputs.size(), 1u);
    EXPECT_EQ(output->m_Values->m_FloatValues[0], kA.f);
}

TEST_F(AnimationPlayableTest, ALayerMixerSkipsSilentLayersAndAdditiveLayersLeaveTheMotion)
{
    constant.genericRootMotion = true;
    AnimationOutput* moving = NewOutput(true);
    AnimationLayerMixerPlayable layers;
    layers.SetTrackPerLayerOutputs(false);
    FixedPlayable base(kA, float3(1, 0, 0), quatIdentity());
    FixedPlayable silent(kB, float3(0, 5, 0), quatIdentity());
    Pose delta{float3(0, 0, 1), float3(0, 0, 0), quatIdentity(), quatIdentity(), 0.5f};
    FixedPlayable added(delta, float3(0, 0, 7), kTurnX);
    AnimationPlayable::ConnectInput(&base, &layers, 0, -1);
    AnimationPlayable::ConnectInput(&silent, &layers, 0, -1);
    AnimationPlayable::ConnectInput(&added, &layers, 0, -1);
    ASSERT_EQ(layers.GetLayerCount(), 3);
    layers.GetLayerInfo(0).rootMotion = true;
    layers.GetLayerInfo(2).additive = true;
    Playable::SetInputWeight(&layers, 1, 0.0f);
    AllocateMemoryTree(&layers, constant);
    Evaluate(layers, moving);

    EXPECT_TRUE(silent.outputs.empty()) << "a layer of weight 0 is not evaluated";
    ASSERT_EQ(added.additive.size(), 1u);
    EXPECT_TRUE(added.additive[0]);
    EXPECT_NEAR(moving->m_Values->m_FloatValues[0], kA.f + delta.f, 1e-5f);
    ExpectNear(moving->m_Values->m_PositionValues[0], kA.p0 + delta.p0, "position 0");
    ExpectNear(moving->m_Motion->motionX.t, float3(1, 0, 0), "the base layer's motion alone");
    ExpectNear(moving->m_Motion->motionX.q, quatIdentity(), "the base layer's turn alone");
    ReleaseTree(&layers);
}

TEST_F(AnimationPlayableTest, ASingleLayerIsMaskedAndRememberedAsTheFirstLayersOutput)
{
    AnimationLayerMixerPlayable layers;
    FixedPlayable only(kA, float3(), quatIdentity());
    AnimationPlayable::ConnectInput(&only, &layers, 0, -1);
    ValueArrayMask* layerMask = CreateValueArrayMask(valueConstant, alloc);
    SetValueArrayMask(layerMask, false);
    layerMask->m_PositionValues[1] = true; // the layer animates bone 1's position only
    layers.GetLayerInfo(0).valueMask = layerMask;
    AllocateMemoryTree(&layers, constant);
    Evaluate(layers, output);
    EXPECT_EQ(only.outputs.at(0), output) << "one layer evaluates straight into the output";
    ExpectNear(output->m_Values->m_PositionValues[1], kA.p1, "the masked-in value");
    ExpectNear(output->m_Values->m_PositionValues[0], kDefault.p0, "masked out: the default");
    EXPECT_EQ(output->m_Values->m_FloatValues[0], kDefault.f);
    ASSERT_NE(layers.GetLayerOutput(0), nullptr);
    ExpectNear(layers.GetLayerOutput(0)->m_Values->m_PositionValues[1], kA.p1, "the layer's own copy");
    ReleaseTree(&layers);
    EXPECT_EQ(layers.GetLayerOutput(0), nullptr);
    DestroyValueArrayMask(layerMask, alloc);
}

TEST_F(AnimationPlayableTest, AClipPlayableClockFollowsTheFrameUnlessPaused)
{
    const struct
    {
        const char* name;
        int32_t state;
        int32_t updateId;
        float playbackSpeed;
        float time;
        float previous;
    } cases[] = {
        {"playing", kPlayStatePlaying, 1, 1.0f, 1.25f, 1.0f},
        {"playing at double speed", kPlayStatePlaying, 1, 2.0f, 1.5f, 1.0f},
        {"the same update again", kPlayStatePlaying, 0, 1.0f, 1.0f, 0.0f},
        {"paused", kPlayStatePaused, 1, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClipPlayable clip;
        clip.SetTime(1.0);
        clip.SetPlayState(c.state);
        clip.SetPlaybackSpeed(c.playbackSpeed);
        FrameData frame;
        frame.updateId = c.updateId;
        frame.previousTime = 2.0;
        frame.time = 2.25;
        clip.PrepareFrame(frame);
        EXPECT_FLOAT_EQ(static_cast<float>(clip.GetTime()), c.time);
        EXPECT_FLOAT_EQ(clip.GetPreviousTime(), c.previous);
        // The first non-zero step is the time jump that enters the clip's state.
        EXPECT_EQ(clip.GetTimeJumpState(), 1);
        EXPECT_EQ(clip.GetStateMessageFlags(), 1);
        clip.SetTime(3.0);
        EXPECT_FLOAT_EQ(clip.GetPreviousTime(), c.time);
    }
}

TEST_F(AnimationPlayableTest, AClipPlayableTakesItsDurationFromItsClip)
{
    AnimationClip* clip = NewConstantClip(kA);
    AnimationClipPlayable playable;
    EXPECT_EQ(playable.GetFlags(), uint32_t(kPlayableCannotChangeInputs));
    AnimationClipPlayable::SetAnimationClip(&playable, clip);
    EXPECT_TRUE(playable.NeedsMemoryRefresh()) << "its sampling state is made for the clip";
    AllocateMemoryTree(&playable, constant);
    EXPECT_FALSE(playable.NeedsMemoryRefresh());
    const double duration = playable.GetDuration();
    LogRecorder log;
    playable.SetDuration(7.0);
    EXPECT_EQ(
        log.Count(kLogTypeWarning,
                  "Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip"),
        1u);
    EXPECT_EQ(playable.GetDuration(), duration);
    AnimationClipPlayable::SetAnimationClip(&playable, nullptr);
    EXPECT_EQ(playable.GetDuration(), 0.0);
    // Until the owner allocates again the playable still samples the clip its memory was made for.
    AnimationOutput* sampled = NewOutput(false);
    Evaluate(playable, sampled);
    EXPECT_EQ(sampled->m_Values->m_FloatValues[0], kA.f);
    AllocateMemoryTree(&playable, constant);
    Evaluate(playable, sampled);
    EXPECT_EQ(sampled->m_Values->m_FloatValues[0], kDefault.f);
    ReleaseTree(&playable);
}

TEST_F(AnimationPlayableTest, AClipPlayableWithoutAClipWritesNothingAndTheOwnerFillsInTheDefaults)
{
    constant.genericRootMotion = true;
    AnimationOutput* moving = NewOutput(true);
    AnimationClipPlayable playable;
    AllocateMemoryTree(&playable, constant);
    AnimationEvaluationOutput out{moving, 0};
    AnimationPlayable::ClearOutput(constant, {}, out);
    moving->m_Motion->motionX.t = float3(9, 9, 9);
    playable.Evaluate(constant, {}, out);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_FALSE(moving->m_ValueMask->m_PositionValues[i]) << i;
    ExpectNear(moving->m_Motion->motionX.t, float3(0, 0, 0), "an identity motion");
    AnimationPlayable::FinishOutput(constant, {}, out);
    ExpectNear(moving->m_Values->m_PositionValues[0], kDefault.p0, "position 0");
    ExpectNear(moving->m_Values->m_QuaternionValues[0], kDefault.q0, "rotation 0");
    EXPECT_EQ(moving->m_Values->m_FloatValues[0], kDefault.f);
}

TEST_F(AnimationPlayableTest, ClipPlayablesSampleTheirClipsAndMix)
{
    AnimationClip* clipA = NewConstantClip(kA);
    AnimationClip* clipB = NewConstantClip(kB);
    AnimationMixerPlayable mixer;
    AnimationClipPlayable* a = new AnimationClipPlayable;
    AnimationClipPlayable* b = new AnimationClipPlayable;
    AnimationClipPlayable::SetAnimationClip(a, clipA);
    AnimationClipPlayable::SetAnimationClip(b, clipB);
    AnimationPlayable::ConnectInput(a, &mixer, 0, -1);
    AnimationPlayable::ConnectInput(b, &mixer, 0, -1);
    Playable::SetInputWeight(&mixer, 0, 0.5f);
    Playable::SetInputWeight(&mixer, 1, 0.5f);
    AllocateMemoryTree(&mixer, constant);
    EXPECT_TRUE(a->IsMemoryReady());
    Evaluate(mixer, output);
    ExpectNear(output->m_Values->m_PositionValues[0], kA.p0 * 0.5f + kB.p0 * 0.5f, "position 0");
    ExpectNear(output->m_Values->m_QuaternionValues[1], Normalized(kTurnX * 0.5f + quatIdentity() * 0.5f),
               "rotation 1");
    EXPECT_NEAR(output->m_Values->m_FloatValues[0], 0.5f * (kA.f + kB.f), 1e-5f);
    std::vector<const AnimationClip*> collected;
    mixer.CollectClips(collected);
    EXPECT_EQ(collected, (std::vector<const AnimationClip*>{clipA, clipB}));
    ReleaseTree(&mixer);
    EXPECT_FALSE(a->IsMemoryReady());
    Playables::DisconnectInternal(&mixer, 0);
    Playables::DisconnectInternal(&mixer, 1);
    delete a;
    delete b;
}

TEST_F(AnimationPlayableTest, TheRootMotionBoneKeepsItsGlobalPlacementWhileItsChainMoves)
{
    // Bone 0 tops the chain, bone 1 is the root-motion bone below it.
    Skeleton* chain = CreateSkeleton(2, 0, alloc);
    chain->m_Node[0].m_ParentId = -1;
    chain->m_Node[1].m_ParentId = 0;
    SkeletonPose* avatarPose = CreateSkeletonPose(chain, alloc);
    const int32_t chainToAvatar[2] = {0, 1};
    const int32_t valueSlots[6] = {0, 0, -1, 1, 1, -1}; // position, rotation, scale per avatar node
    AvatarConstant* avatar = new (alloc.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    avatar->m_RootMotionBoneIndex = 1;
    avatar->m_RootMotionSkeleton = chain;
    avatar->m_RootMotionSkeletonIndexArray = const_cast<int32_t*>(chainToAvatar);
    avatar->m_AvatarSkeletonPose = avatarPose;
    constant.avatarConstant = avatar;
    constant.skeletonIndexMap = valueSlots;
    constant.genericRootMotion = true;

    AnimationClipPlayable playable;
    AnimationClipPlayable::SetAnimationClip(&playable, NewConstantClip(kA));
    AllocateMemoryTree(&playable, constant);
    AnimationOutput* moving = NewOutput(true);
    Evaluate(playable, moving);

    // Sampled: bone 0 at (1, 0, 0) turned 90 degrees about z, bone 1 at (0, 1, 0) below it, so
    // bone 1 sits at the origin, turned like its parent.
    const xform& motion = moving->m_Motion->motionX;
    const ValueArray& v = *moving->m_Values;
    const xform bone(v.m_PositionValues[1], v.m_QuaternionValues[1], float3(1, 1, 1));
    const xform placed = mul(motion, bone);
    ExpectNear(placed.t, float3(0, 0, 0), "the bone's place");
    ExpectNear(placed.q, kTurnZ, "the bone's turn");
    ExpectNear(v.m_PositionValues[0], kA.p0, "the top of the chain is not written");
    ReleaseTree(&playable);
    alloc.Deallocate(avatar);
    DestroySkeletonPose(avatarPose, alloc);
    DestroySkeleton(chain, alloc);
}

TEST_F(AnimationPlayableTest, APosePlayableReplaysTheOutputItCaptured)
{
    AnimationPosePlayable pose;
    AllocateMemoryTree(&pose, constant);
    Write(output->m_Values, kB);
    SetValueArrayMask(output->m_ValueMask, true);
    pose.SetCapturePose(true);
    pose.PrepareOutputs(constant, output);
    Write(output->m_Values, kA);
    pose.PrepareOutputs(constant, output); // no capture asked: the stored pose stays
    AnimationOutput* replay = NewOutput(false);
    Evaluate(pose, replay);
    ExpectNear(replay->m_Values->m_PositionValues[1], kB.p1, "position 1");
    ExpectNear(replay->m_Values->m_QuaternionValues[1], kB.q1, "rotation 1");
    EXPECT_EQ(replay->m_Values->m_FloatValues[0], kB.f);
    ReleaseTree(&pose);
    EXPECT_EQ(pose.GetStoredOutput(), nullptr);
}

TEST_F(AnimationPlayableTest, CollectClipInfosMovesTheEnteredStatesStartAndClampsAnExitAtTheTransitionEnd)
{
    AnimationClip* clip = NewConstantClip(kA, 2.0f);
    clip->GetMuscleClip()->m_LoopTime = true;
    clip->GetEvents().push_back(AnimationEvent());
    AnimationClipPlayable playable;
    AnimationClipPlayable::SetAnimationClip(&playable, clip);
    AllocateMemoryTree(&playable, constant);
    AnimationClipTransitionState transition;
    transition.m_TransitionStartTime = 0.25f; // a quarter into the clip: 0.5 s
    transition.m_TransitionDuration = 0.25f;  // of the clip's length: 0.5 s
    playable.SetTransitionState(&transition);

    std::vector<AnimationClipEventInfo> infos;
    playable.CollectClipInfos(infos, 1.0f);
    EXPECT_TRUE(infos.empty()) << "no time step yet";

    FrameData frame;
    frame.updateId = 1;
    frame.time = 0.5;
    playable.PrepareFrame(frame); // time 0 -> 0.5, the entering step
    playable.CollectClipInfos(infos, 0.0f);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FLOAT_EQ(infos[0].previousTime, -0.000001f);
    EXPECT_FLOAT_EQ(infos[0].time, 0.5f);
    EXPECT_EQ(infos[0].weight, 0.0f);

    infos.clear();
    playable.SetTime(1.5);
    playable.SetStateMessageFlags(2); // leaving at the end of the transition
    playable.CollectClipInfos(infos, 0.0f);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FLOAT_EQ(infos[0].time, 1.0f);
    EXPECT_FLOAT_EQ(infos[0].previousTime, 0.5f);
    ReleaseTree(&playable);
}
} // namespace
