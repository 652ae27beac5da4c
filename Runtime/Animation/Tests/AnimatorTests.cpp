// The Animator over a hand-built controller whose states play baked clips on a small hierarchy:
// binding (first of two equal paths, the constant-clip optimisation, the motion record), the
// frame's write-back of transforms and active states, parameters with their result codes and
// messages, root motion into the transform and to a receiver of the built-in move, the output
// playable behind pass-through playables, and the recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/Skeleton.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvik/AvatarRecords.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

using torvik_test::BlendTreeBuilder;
using torvik_test::ControllerBuilder;

namespace
{
constexpr uint32_t kSpeed = 10;
constexpr uint32_t kJump = 13;

// One keyed binding of a clip: a transform attribute (1 position, 2 rotation, 3 scale) or, with
// classID 1, a game object's active state; values go linearly from `from` to `to` over the clip.
struct Track
{
    std::string path;
    int32_t attribute;
    std::vector<float> from;
    std::vector<float> to;
    uint16_t classID = 4;
    const char* property = "m_IsActive"; // the attribute of a class other than the transform's
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class AnimatorTest : public ::testing::Test
{
protected:
    AnimatorTest() : build(chain)
    {
        root = CreateGameObjectWithTransform("Root");
        arm = &AddChild("Arm", RootTransform());
        hand = &AddChild("Hand", arm);
    }
    ~AnimatorTest() override
    {
        DestroyObjectChecked(root, true);
        // The bindings outlive the controller that holds them: taken before it is destroyed.
        auto* bindings = controller != nullptr ? controller->bindings : nullptr;
        if (controller != nullptr)
            DestroyObjectChecked(controller, true);
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
        if (bindings != nullptr)
            DestroyAnimationSetBindings(bindings, setAlloc);
    }

    Transform* RootTransform() { return root->QueryComponent<Transform>(); }
    Transform& AddChild(const char* name, Transform* parent)
    {
        GameObject* child = CreateGameObjectWithTransform(name);
        Transform& transform = *child->QueryComponent<Transform>();
        transform.SetParent(parent);
        return transform;
    }

    // A clip of `length` seconds over the tracks; motion: the root moves along z by motionZ per
    // second (generic root motion curves).
    AnimationClip* NewClip(const std::vector<Track>& tracks, float length = 1.0f, float motionZ = 0.0f)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(("clip" + std::to_string(clips.size())).c_str());
        std::vector<AnimationClipBakeGroup> groups;
        for (const Track& track : tracks)
        {
            AnimationClipBakeGroup group;
            group.id = CRC32(track.path.c_str(), track.path.size());
            group.type = track.classID != 4     ? torvik::kFloatType
                         : track.attribute == 1 ? torvik::kPositionType
                         : track.attribute == 2 ? torvik::kQuaternionType
                                                : torvik::kScaleType;
            for (size_t i = 0; i < track.from.size(); ++i)
                group.curves.push_back(Linear(track.from[i], track.to[i], length));
            groups.push_back(group);
        }
        if (motionZ != 0.0f)
        {
            AnimationClipBakeGroup motion;
            motion.type = 0;
            const char* names[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                   "MotionQ.y", "MotionQ.z", "MotionQ.w"};
            const float ends[] = {0, 0, motionZ * length, 0, 0, 0, 1};
            for (int i = 0; i < 7; ++i)
            {
                motion.curves.push_back(Linear(i == 2 ? 0.0f : ends[i], ends[i], length));
                motion.attributeNames.push_back(names[i]);
            }
            groups.push_back(motion);
        }
        AnimationClipBakeSettings settings;
        settings.stopTime = length;
        settings.loopTime = true;
        std::vector<int32_t> index;
        torvik::ClipMuscleConstant* muscle = BakeAnimationClip(groups, settings, clip->GetClipAllocator(), &index);
        clip->SetMuscleClip(muscle, uint32_t(sizeof(torvik::ClipMuscleConstant)));
        // The bindings in the order of their curves in the baked clip.
        std::vector<std::pair<int32_t, GenericBinding>> ordered;
        size_t curve = 0;
        for (const Track& track : tracks)
        {
            GenericBinding binding = AnimationBindingRegistry::CreateGenericBinding(
                track.path.c_str(), track.classID, 0, track.classID != 4 ? track.property : "", false);
            if (track.classID == 4)
            {
                binding.attribute = uint32_t(track.attribute);
                binding.classID = 4;
            }
            ordered.push_back({index[curve], binding});
            curve += track.from.size();
        }
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : ordered)
            clip->GetBindingConstant().genericBindings.push_back(entry.second);
        clips.push_back(clip);
        return clip;
    }
    const AnimationCurve* Linear(float from, float to, float length)
    {
        AnimationCurve& curve = curves.emplace_back();
        const float slope = (to - from) / length;
        curve.AddKey(Keyframe(0.0f, from, slope, slope));
        curve.AddKey(Keyframe(length, to, slope, slope));
        return &curve;
    }

    // One layer: Idle plays clip 0; with a second clip, Move plays clip 1 when Speed > 0.5.
    void UseController(int32_t layers = 1)
    {
        BlendTreeBuilder idle(chain);
        idle.Leaf(0);
        std::vector<torvik::StateConstant*> states;
        if (clips.size() > 1)
        {
            BlendTreeBuilder move(chain);
            move.Leaf(1);
            torvik::TransitionConstant* toMove =
                build.Transition(1, {build.Condition(torvik::kConditionGreater, kSpeed, 0.5f)});
            states = {build.State(100, {idle.Finish()}, {toMove}), build.State(200, {move.Finish()})};
        }
        else
            states = {build.State(100, {idle.Finish()})};
        torvik::StateMachineConstant* machine = build.StateMachine(states, 1);
        std::vector<torvik::LayerConstant*> layerList{build.Layer(0, 0, 1.0f)};
        for (int32_t l = 1; l < layers; ++l)
            layerList.push_back(build.Layer(0, 0, 0.5f));
        controller = static_cast<TestAnimatorController*>(
            Object::Produce(TypeOf<TestAnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Arm controller");
        controller->constant =
            build.Controller(layerList, {machine}, {{kSpeed, torvik::kFloatType}, {kJump, torvik::kTriggerType}});
        for (AnimationClip* clip : clips)
            controller->clips.push_back(clip);
        controller->bindings = BuildAnimationSetBindings(clips, layers, controller->constant->m_Values.Get(), setAlloc);
    }

    // A controller over the fixture's clips with a constant the test built.
    void UseConstant(torvik::ControllerConstant* constant, int32_t layers)
    {
        controller = static_cast<TestAnimatorController*>(
            Object::Produce(TypeOf<TestAnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->constant = constant;
        for (AnimationClip* clip : clips)
            controller->clips.push_back(clip);
        controller->bindings = BuildAnimationSetBindings(clips, layers, controller->constant->m_Values.Get(), setAlloc);
    }

    Animator& AddAnimator(bool withController = true)
    {
        animator = static_cast<Animator*>(AddComponentOfClass(*root, Animator::kClassID));
        if (withController)
            animator->SetController(controller);
        return *animator;
    }

    // Frames of dt through the Animator's own frame (both steps, forced).
    void Frames(int32_t count, float dt = 0.1f)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            graph.frameData.previousTime = graph.frameData.time;
            graph.frameData.time += dt;
            const std::vector<PlayerBatchRecord> batch{{&graph, animator, 0, animator->GetOwnedControllerPlayable()}};
            Animator::UpdateAnimators(batch, true, true, true);
        }
    }

    GameObject* root = nullptr;
    Transform* arm = nullptr;
    Transform* hand = nullptr;
    Animator* animator = nullptr;
    std::deque<AnimationCurve> curves;
    std::vector<AnimationClip*> clips;
    torvik::memory::ChainedAllocator chain;
    ControllerBuilder build;
    TestAnimatorController* controller = nullptr;
    torvik::memory::TorvikAllocator setAlloc{kMemAnimation};
    PlayableGraph graph;
};

TEST_F(AnimatorTest, ControllerStateWritesTheBoundTransformsOverTime)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 2, 0}}, {"Arm/Hand", 3, {1, 1, 1}, {3, 1, 1}}});
    UseController();
    AddAnimator();
    ASSERT_TRUE(animator->EnsureBound());
    Frames(5);
    ExpectNear(arm->GetLocalPosition(), Vector3f(0.5f, 1.0f, 0), 1e-4f, "arm at 0.5 s");
    ExpectNear(hand->GetLocalScale(), Vector3f(2, 1, 1), 1e-4f, "hand at 0.5 s");
    ExpectNear(RootTransform()->GetLocalPosition(), Vector3f(0, 0, 0), 0, "the root is not written");
    EXPECT_EQ(animator->GetGenericBindings()->flags, 11);
}

TEST_F(AnimatorTest, TwoTransformsWithOnePathBindTheFirst)
{
    Transform& twin = AddChild("Arm", RootTransform());
    NewClip({{"Arm", 1, {0, 0, 0}, {0, 0, 4}}});
    UseController();
    AddAnimator();
    Frames(5);
    ExpectNear(arm->GetLocalPosition(), Vector3f(0, 0, 2), 1e-4f, "first");
    ExpectNear(twin.GetLocalPosition(), Vector3f(0, 0, 0), 0, "second");
}

TEST_F(AnimatorTest, MotionRecordOnlyWhenSomethingNeedsOne)
{
    struct Case
    {
        bool applyRootMotion;
        float motion;
        bool expected;
    };
    for (const Case& c : {Case{false, 0.0f, false}, Case{true, 0.0f, true}, Case{false, 1.0f, true}})
    {
        clips.clear();
        NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}}, 1.0f, c.motion);
        UseController();
        AddAnimator();
        animator->SetApplyRootMotion(c.applyRootMotion);
        ASSERT_TRUE(animator->EnsureBound());
        EXPECT_EQ(animator->GetAvatarBindingSet().output->m_Motion != nullptr, c.expected)
            << c.applyRootMotion << " " << c.motion;
        DestroyObjectChecked(animator, true);
    }
}

TEST_F(AnimatorTest, ConstantClipOptimisationDropsConstantsMatchingTheScene)
{
    arm->SetLocalPosition(Vector3f(1, 2, 3));
    struct Case
    {
        bool allow;
        float handZ; // the hand's constant position z (its scene value is 0)
        uint32_t transforms;
        bool allSkipped;
    };
    for (const Case& c : {Case{true, 0.0f, 1, true}, Case{true, 5.0f, 3, false}, Case{false, 0.0f, 3, false}})
    {
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
        clips.clear();
        // Varying: the arm's scale; constant: the arm's position as in the scene and the hand's.
        NewClip({{"Arm", 3, {1, 1, 1}, {2, 2, 2}},
                 {"Arm", 1, {1, 2, 3}, {1, 2, 3}},
                 {"Arm/Hand", 1, {0, 0, c.handZ}, {0, 0, c.handZ}}});
        UseController();
        AddAnimator(false);
        animator->SetAllowConstantClipSamplingOptimization(c.allow);
        animator->SetController(controller);
        ASSERT_TRUE(animator->EnsureBound());
        const AnimatorGenericBindings& g = *animator->GetGenericBindings();
        EXPECT_EQ(g.transformCurves.size(), c.transforms) << c.allow << " " << c.handZ;
        EXPECT_EQ(g.valueConstant->m_Count, c.transforms) << c.allow << " " << c.handZ;
        EXPECT_EQ(g.allConstantSkipped, c.allSkipped) << c.allow << " " << c.handZ;
        Frames(2);
        ExpectNear(arm->GetLocalPosition(), Vector3f(1, 2, 3), 1e-5f, "the arm keeps its place");
        DestroyObjectChecked(animator, true);
    }
}

TEST_F(AnimatorTest, ActiveStateCurveSwitchesAChildAndNotTheRoot)
{
    NewClip({{"Arm", 1, {0}, {0}, 1}, {"", 1, {1}, {0}, 1}, {"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    ASSERT_TRUE(animator->EnsureBound());
    Frames(1);
    EXPECT_FALSE(arm->GetGameObject().IsActive());
    EXPECT_TRUE(root->IsActive());
}

TEST_F(AnimatorTest, ParametersAnswerWithCodesAndNameTheMisspeltOnes)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    NewClip({{"Arm", 1, {0, 0, 0}, {0, 1, 0}}});
    UseController();
    AddAnimator();
    LogRecorder log;
    EXPECT_EQ(animator->SetFloat(kSpeed, 2.0f), 1);
    float speed = 0;
    EXPECT_EQ(animator->GetFloat(kSpeed, speed), 1);
    EXPECT_EQ(speed, 2.0f);
    EXPECT_EQ(animator->SetTrigger(kJump), 1);
    struct Case
    {
        int32_t result;
        const char* text;
    };
    for (const Case& c : {Case{animator->SetBool(kSpeed, true), "Parameter type 'Speed' does not match."},
                          Case{animator->SetFloat(99, 1.0f), "Parameter 'Sped' does not exist."}})
    {
        animator->ReportParameterResult(c.result, c.text[10] == 't' ? "Speed" : "Sped");
        EXPECT_EQ(log.Count(kLogTypeWarning, c.text), 1u) << c.text;
    }
    animator->ReportParameterResult(5, "Speed");
    animator->ReportParameterResult(64, "Speed");
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(animator->GetLayerWeight(0), 1.0f);
    animator->SetLayerWeight(0, 0.25f);
    EXPECT_EQ(animator->GetLayerWeight(0), 0.25f);

    // The transition to Move follows the parameter.
    Frames(1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, 202);
}

// A clip's curve on one of the controller's parameters drives it: each evaluation copies what the
// curve wrote into the parameter, which a script can then read but not set.
TEST_F(AnimatorTest, AParameterCurveDrivesItsParameterEveryFrame)
{
    AnimationClip* clip = NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}, {"", 0, {0}, {2}, Animator::kClassID, "Speed"}});
    for (GenericBinding& binding : clip->GetBindingConstant().genericBindings)
        if (binding.classID == Animator::kClassID)
            binding.attribute = kSpeed;
    UseController();
    AddAnimator();
    EXPECT_EQ(animator->SetFloat(kSpeed, 5.0f), int32_t(kParameterCurveDriven));
    for (const float at : {0.2f, 0.5f, 0.9f})
    {
        while (graph.frameData.time < at - 1e-4f)
            Frames(1);
        float speed = -1;
        EXPECT_EQ(animator->GetFloat(kSpeed, speed), 1);
        EXPECT_NEAR(speed, 2.0f * at, 0.05f) << "at " << at;
        EXPECT_NEAR(arm->GetLocalPosition().x, at, 0.05f) << "the clip's other curve plays alongside";
    }
}

TEST_F(AnimatorTest, WithoutControllerEveryParameterOperationAnswersNoOutputSilently)
{
    AddAnimator(false);
    LogRecorder log;
    float f = 3;
    bool b = true;
    int32_t i = 3;
    EXPECT_EQ(animator->SetFloat(kSpeed, 1), 64);
    EXPECT_EQ(animator->SetBool(kSpeed, true), 64);
    EXPECT_EQ(animator->SetInteger(kSpeed, 1), 64);
    EXPECT_EQ(animator->SetTrigger(kJump), 64);
    EXPECT_EQ(animator->ResetTrigger(kJump), 64);
    EXPECT_EQ(animator->GetFloat(kSpeed, f), 64);
    EXPECT_EQ(animator->GetBool(kSpeed, b), 64);
    EXPECT_EQ(animator->GetInteger(kSpeed, i), 64);
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(b);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(animator->GetLayerWeight(0), -1.0f);
    animator->SetLayerWeight(0, 0.5f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, 0);
    EXPECT_EQ(animator->GetController(), nullptr);
    EXPECT_FALSE(animator->EnsureBound());
    EXPECT_TRUE(log.lines.empty());
}

TEST(AnimatorParameterID, HashesTheBytesBeforeTheFirstZero)
{
    EXPECT_EQ(Animator::ParameterIDFromScriptingString(nullptr), 0);
    EXPECT_EQ(Animator::ParameterIDFromScriptingString(""), 0);
    EXPECT_EQ(Animator::ParameterIDFromScriptingString("Speed"), int32_t(CRC32("Speed", 5)));
    const char withZero[] = {'S', 'p', 0, 'x', 0};
    EXPECT_EQ(Animator::ParameterIDFromScriptingString(withZero), int32_t(CRC32("Sp", 2)));
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectAndFollowsAScriptedMove)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}}, 1.0f, 2.0f);
    UseController();
    AddAnimator();
    animator->SetApplyRootMotion(true);
    Frames(5);
    EXPECT_NEAR(RootTransform()->GetPosition().z, 1.0f, 1e-3f);
    EXPECT_NEAR(animator->GetVelocity().z, 2.0f, 1e-3f);

    // A move from outside brings the avatar root along.
    RootTransform()->SetPosition(Vector3f(10, 0, 0));
    Frames(1);
    ExpectNear(RootTransform()->GetPosition(), Vector3f(10, 0, 0.2f), 1e-3f, "from the new place");
}

TEST_F(AnimatorTest, WithoutRootMotionOnlyTheRootCurvesMoveTheRoot)
{
    NewClip({{"", 1, {0, 0, 0}, {0, 3, 0}}, {"", 3, {1, 1, 1}, {2, 2, 2}}}, 1.0f);
    UseController();
    struct Case
    {
        bool applyRootMotion;
        Vector3f position;
    };
    for (const Case& c : {Case{false, Vector3f(0, 1.5f, 0)}, Case{true, Vector3f(0, 0, 0)}})
    {
        RootTransform()->SetLocalPosition(Vector3f(0, 0, 0));
        RootTransform()->SetLocalScale(Vector3f(1, 1, 1));
        graph = PlayableGraph();
        AddAnimator();
        animator->SetApplyRootMotion(c.applyRootMotion);
        Frames(5);
        ExpectNear(RootTransform()->GetLocalPosition(), c.position, 1e-4f, "position");
        ExpectNear(RootTransform()->GetLocalScale(), Vector3f(1.5f, 1.5f, 1.5f), 1e-4f, "scale");
        DestroyObjectChecked(animator, true);
    }
}

TEST_F(AnimatorTest, OutputBehindPassThroughPlayablesIsTheFirstAnimationPlayable)
{
    AddAnimator(false);
    AnimatorControllerPlayable* target = new AnimatorControllerPlayable;
    Playable* pass = new Playable(1);
    Playable* empty = new Playable(1);
    Playables::ConnectInternal(target, pass, 0, -1);
    animator->SyncOutputPlayable(pass, 0);
    EXPECT_EQ(animator->GetOutputPlayable(), target);
    animator->SyncOutputPlayable(empty, 0);
    EXPECT_EQ(animator->GetOutputPlayable(), nullptr);
    Playables::DisconnectInternal(pass, 0);
    delete pass;
    delete empty;
    target->DestroyTree();
}

} // namespace

TEST_F(AnimatorTest, MotionlessFrameKeepsAScriptedPosition)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}}, 1.0f, 2.0f);
    UseController();
    AddAnimator();
    animator->SetApplyRootMotion(true);
    Frames(2);
    RootTransform()->SetPosition(Vector3f(4, 0, 0));
    Frames(1, 0.0f);
    ExpectNear(RootTransform()->GetPosition(), Vector3f(4, 0, 0), 1e-6f, "a frame of delta 0");
}

TEST(AvatarPlayback, RingKeepsTheNewestFramesAndPlaysByTime)
{
    AvatarPlayback recorder(kMemAnimation);
    EXPECT_EQ(recorder.GetCursorTime(), -1.0f);
    EXPECT_EQ(recorder.GetStopTime(), -1.0f);
    torvik::AvatarMemory memory;
    {
        LogRecorder log;
        recorder.RecordFrame(memory, nullptr, 0.1f);
        EXPECT_EQ(log.Count(kLogTypeWarning, "Could not record Animator. Frame allocation has failed."), 1u);
        EXPECT_EQ(recorder.GetStart(), -1);
    }
    recorder.SetCapacity(3);
    for (int i = 0; i < 5; ++i)
    {
        memory.m_PivotWeight = float(i);
        recorder.RecordFrame(memory, nullptr, 0.5f);
    }
    EXPECT_EQ(recorder.GetStart(), 2);
    EXPECT_EQ(recorder.GetStop(), 1);
    EXPECT_EQ(recorder.GetCursor(), 1);
    EXPECT_EQ(recorder.GetStopTime(), 2.0f);
    struct Case
    {
        float time;
        float frameTime;
        float pivot;
    };
    for (const Case& c : {Case{0.0f, 1.0f, 2}, Case{1.6f, 1.5f, 3}, Case{9.0f, 2.0f, 4}})
    {
        AvatarPlayback::Frame frame;
        EXPECT_EQ(recorder.PlayFrame(c.time, frame), c.frameTime) << c.time;
        ASSERT_NE(frame.avatarMemory, nullptr);
        EXPECT_EQ(frame.avatarMemory->m_PivotWeight, c.pivot) << c.time;
        EXPECT_EQ(recorder.GetCursorTime(), c.frameTime) << c.time;
    }
}

TEST(AvatarPlayback, UnlimitedCapacityAppendsAndTheFirstFrameIsAtZero)
{
    AvatarPlayback recorder(kMemAnimation);
    recorder.SetCapacity(0);
    torvik::AvatarMemory memory;
    for (int i = 0; i < 7; ++i)
        recorder.RecordFrame(memory, nullptr, 0.25f);
    EXPECT_EQ(recorder.GetFrames().size(), 7u);
    EXPECT_EQ(recorder.GetStart(), 0);
    EXPECT_EQ(recorder.GetFrames()[0].time, 0.0f);
    EXPECT_EQ(recorder.GetStopTime(), 1.5f);
    AvatarPlayback::Frame frame;
    EXPECT_EQ(recorder.PlayFrame(-1.0f, frame), 0.0f);
    EXPECT_EQ(recorder.GetCursor(), 0);
}

namespace
{
// A generic avatar of the fixture's arm: the root, "Arm" one unit up, "Arm/Hand" one more.
Avatar* NewArmAvatar()
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Arm avatar");
    torvik::memory::Allocator& alloc = avatar->GetAllocator();
    torvik::Skeleton* skeleton = torvik::CreateSkeleton(3, 0, alloc);
    const uint32_t ids[3] = {0, CRC32("Arm", 3), CRC32("Arm/Hand", 8)};
    for (uint32_t i = 0; i < 3; ++i)
    {
        skeleton->m_ID[i] = ids[i];
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    }
    torvik::SkeletonPose* pose = torvik::CreateSkeletonPose(skeleton, alloc);
    torvik::SkeletonPose* defaults = torvik::CreateSkeletonPose(skeleton, alloc);
    for (uint32_t i = 0; i < 3; ++i)
        pose->m_X[i] = defaults->m_X[i] =
            torvik::xform(torvik::float3(0, i == 0 ? 0.0f : 1.0f, 0), torvik::quatIdentity(), torvik::float3(1, 1, 1));
    torvik::AvatarConstant* constant =
        torvik::CreateAvatarConstant(skeleton, pose, defaults, nullptr, nullptr, -1, torvik::xform(), alloc);
    avatar->SetConstant(constant, uint32_t(sizeof(torvik::AvatarConstant)));
    return avatar;
}

Mesh* NewArmMesh(bool named)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    Matrix4x4f poses[2];
    for (int i = 0; i < 2; ++i)
    {
        poses[i].SetIdentity();
        poses[i].Get(1, 3) = -float(i + 1); // the bones' world places at bind time, inverted
    }
    mesh->SetBindPose(poses, 2);
    if (named)
    {
        // A triangle whose corners follow the two bones, so the renderer can prepare its skinning.
        const Vector3f corners[3] = {Vector3f(0, 1, 0), Vector3f(0, 2, 0), Vector3f(1, 2, 0)};
        mesh->SetVertices(corners, 3);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetIndices32(indices, 3, 0, kPrimitiveTriangles, true);
        BoneInfluence weights[3] = {};
        for (int v = 0; v < 3; ++v)
        {
            weights[v].weight[0] = 1.0f;
            weights[v].boneIndex[0] = v == 0 ? 0 : 1;
        }
        mesh->SetBoneWeights(weights, 3);
        const uint32_t hashes[2] = {CRC32("Arm", 3), CRC32("Arm/Hand", 8)};
        mesh->SetBoneNameHashes(hashes, 2);
        mesh->SetRootBoneNameHash(CRC32("Arm", 3));
    }
    return mesh;
}
} // namespace

TEST_F(AnimatorTest, ArmWithoutBoneTransformsSkinsAsWithThem)
{
    arm->SetLocalPosition(Vector3f(0, 1, 0));
    hand->SetLocalPosition(Vector3f(0, 1, 0));
    const float s = std::sin(0.7853982f), c = std::cos(0.7853982f);
    NewClip({{"Arm", 2, {0, 0, 0, 1}, {0, 0, s, c}}, {"Arm/Hand", 2, {0, 0, 0, 1}, {s, 0, 0, c}}});
    UseController();
    Avatar* avatar = NewArmAvatar();
    Mesh* boneMesh = NewArmMesh(false);
    Mesh* namedMesh = NewArmMesh(true);

    // With bone transforms.
    GameObject* skin = CreateGameObjectWithTransform("Skin");
    skin->QueryComponent<Transform>()->SetParent(RootTransform());
    SkinnedMeshRenderer* withBones = static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(*skin, 137));
    withBones->SetMesh(boneMesh->GetInstanceID());
    withBones->SetBones({arm->GetInstanceID(), hand->GetInstanceID()});
    withBones->SetRootBone(arm->GetInstanceID());
    AddAnimator(false);
    animator->SetAvatar(avatar);
    animator->SetController(controller);
    Frames(5);

    // Without them: the same rig, the pose kept by the Animator alone.
    GameObject* optimized = CreateGameObjectWithTransform("Optimized");
    GameObject* skinB = CreateGameObjectWithTransform("Skin");
    skinB->QueryComponent<Transform>()->SetParent(optimized->QueryComponent<Transform>());
    SkinnedMeshRenderer* fromPose = static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(*skinB, 137));
    fromPose->SetMesh(namedMesh->GetInstanceID());
    Animator* second = static_cast<Animator*>(AddComponentOfClass(*optimized, Animator::kClassID));
    second->SetHasTransformHierarchy(false);
    second->SetAvatar(avatar);
    second->SetController(controller);
    PlayableGraph secondGraph;
    for (int i = 0; i < 5; ++i)
    {
        secondGraph.frameData.previousTime = secondGraph.frameData.time;
        secondGraph.frameData.time += 0.1f;
        Animator::UpdateAnimators({{&secondGraph, second, 0, second->GetOwnedControllerPlayable()}}, true, true, true);
    }
    fromPose->BindToAnimator();
    ASSERT_TRUE(fromPose->IsBoundToAnimator());
    EXPECT_EQ(fromPose->GetSkeletonRootIndex(), 1);

    Matrix4x4f expected[2], actual[2], identity;
    identity.SetIdentity();
    ASSERT_TRUE(withBones->GetSkinMatrices(arm->GetWorldToLocalMatrixNoScale(), expected, 2));
    ASSERT_TRUE(fromPose->GetSkinMatrices(identity, actual, 2));
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[b].m_Data[i], expected[b].m_Data[i], 1e-5f) << "bone " << b << " entry " << i;

    // The renderer's object, a child of the root, follows its root bone's node.
    const Transform& follower = *skinB->QueryComponent<Transform>();
    ExpectNear(follower.GetLocalPosition(), arm->GetLocalPosition(), 1e-5f, "exposed position");
    const Quaternionf a = follower.GetLocalRotation(), b = arm->GetLocalRotation();
    EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f) << "exposed rotation";

    // The Animator's event 3 (bindings cleared) unbinds the renderer.
    second->ClearBindings();
    EXPECT_FALSE(fromPose->IsBoundToAnimator());
    DestroyObjectChecked(optimized, true);
    DestroyObjectChecked(avatar, true);
    DestroyObjectChecked(boneMesh, true);
    DestroyObjectChecked(namedMesh, true);
}

TEST_F(AnimatorTest, MatchSkeletonBonesFindsEveryHashOrNamesTheAvatar)
{
    Avatar* avatar = NewArmAvatar();
    AddAnimator(false);
    animator->SetAvatar(avatar);
    IAnimation& module = *GetTorvikAnimationInterface();
    int16_t nodes[3] = {7, 7, 7};
    EXPECT_FALSE(module.MatchSkeletonBones(*animator, nullptr, 0, nodes)) << "an Animator with its transforms";
    animator->SetHasTransformHierarchy(false);
    EXPECT_TRUE(module.MatchSkeletonBones(*animator, nullptr, 0, nodes));
    EXPECT_EQ(nodes[0], 7);
    LogRecorder log;
    const uint32_t hashes[3] = {CRC32("Arm/Hand", 8), 12345, CRC32("Arm", 3)};
    EXPECT_FALSE(module.MatchSkeletonBones(*animator, hashes, 3, nodes));
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(nodes[2], 7) << "the search stops at the missing hash";
    EXPECT_EQ(log.Count(kLogTypeError, "The input bones do not match the skeleton of the Avatar(Arm avatar)."), 1u);
    DestroyObjectChecked(animator, true);
    DestroyObjectChecked(avatar, true);
}

TEST_F(AnimatorTest, DirectorFrameRunsBothStepsOfAnEnabledAnimator)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    ASSERT_NE(animator->GetGraph(), nullptr);
    EXPECT_EQ(animator->GetGraph()->updatePhase, 3u);
    DirectorManager& director = GetDirectorManager();
    DirectorFrameTimes times;
    times.deltaTime = times.unscaledDeltaTime = 0.25f;
    director.SetFrameTimes(times);
    for (int i = 0; i < 2; ++i)
    {
        director.UpdatePerFrameTimes();
        director.ProcessFrame(3);
        director.ProcessFrame(4);
    }
    ExpectNear(arm->GetLocalPosition(), Vector3f(0.5f, 0, 0), 1e-4f, "two frames of 0.25 s");
    // Disabled, the Animator leaves the Director's frames.
    animator->SetEnabled(false);
    EXPECT_EQ(animator->GetGraph(), nullptr);
    director.ExitPlayMode();
}

// Events of the controller's clips fire as the state passes them, also when the clip gained its
// event after the Animator bound it (an Animator whose clips have no events skips the collection).
TEST_F(AnimatorTest, ClipEventsFireAsTheStatePassesThemAlsoWhenAddedAfterBinding)
{
    static std::vector<float> s_Fired;
    s_Fired.clear();
    AnimationScriptingHooks hooks;
    hooks.sendEvent = [](AnimationEvent& event, Component&) { s_Fired.push_back(event.time); };
    SetAnimationScriptingHooks(&hooks);
    AnimationClip* clip = NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    ASSERT_NE(animator->GetGraph(), nullptr);
    DirectorManager& director = GetDirectorManager();
    DirectorFrameTimes times;
    times.deltaTime = times.unscaledDeltaTime = 0.1f;
    director.SetFrameTimes(times);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            director.UpdatePerFrameTimes();
            director.ProcessFrame(3);
            director.ProcessFrame(4);
        }
    };
    frames(3);
    EXPECT_TRUE(s_Fired.empty());
    AnimationEvent event;
    event.time = 0.55f;
    event.functionName = "Step";
    clip->AddEvent(event);
    frames(4); // 0.3 s to 0.7 s
    EXPECT_EQ(s_Fired, std::vector<float>{0.55f});
    SetAnimationScriptingHooks(nullptr);
    director.ExitPlayMode();
}

// The controller playable evaluates its common tree (one layer of clips) directly instead of
// walking it node by node: over a table of controllers, an Animator evaluating directly and one
// walking the tree pose their rigs alike, bit for bit, every frame. The layered controller is not
// the common tree and is walked by both.
TEST_F(AnimatorTest, DirectEvaluationPosesTheRigAsTheWalkOverTheTreeDoes)
{
    static constexpr uint32_t kTurn = 11;
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 2, 0}},
             {"Arm", 2, {0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}},
             {"Arm/Hand", 3, {1, 1, 1}, {3, 1, 1}}});
    NewClip({{"Arm", 1, {0, 1, 0}, {-2, 0, 1}}, {"Arm/Hand", 1, {0, 0, 1}, {1, 1, 0}}}, 0.75f);
    NewClip({{"Arm", 2, {0.6f, 0, 0, 0.8f}, {0, 0, 0, 1}}, {"Arm/Hand", 3, {2, 2, 2}, {1, 0.5f, 1}}}, 1.5f);
    using Make = torvik::ControllerConstant* (*)(ControllerBuilder&, torvik::memory::ChainedAllocator&);
    static const std::vector<torvik_test::Parameter> s_Parameters{{kSpeed, torvik::kFloatType},
                                                                  {kTurn, torvik::kFloatType}};
    const struct
    {
        const char* graph;
        Make make;
        int32_t layers;
    } cases[] = {
        {"one clip",
         [](ControllerBuilder& b, torvik::memory::ChainedAllocator& chain) {
             BlendTreeBuilder tree(chain);
             tree.Leaf(0);
             return b.Controller({b.Layer(0, 0, 1.0f)}, {b.StateMachine({b.State(100, {tree.Finish()})}, 1)},
                                 s_Parameters);
         },
         1},
        {"1D tree of three clips",
         [](ControllerBuilder& b, torvik::memory::ChainedAllocator& chain) {
             BlendTreeBuilder tree(chain);
             tree.OneD(kSpeed, {1, 2, 3}, {0.0f, 0.5f, 1.0f});
             tree.Leaf(0);
             tree.Leaf(1);
             tree.Leaf(2);
             return b.Controller({b.Layer(0, 0, 1.0f)}, {b.StateMachine({b.State(100, {tree.Finish()})}, 1)},
                                 s_Parameters);
         },
         1},
        {"2D tree of three clips",
         [](ControllerBuilder& b, torvik::memory::ChainedAllocator& chain) {
             BlendTreeBuilder tree(chain);
             tree.TwoD(torvik::kBlendFreeformCartesian2D, kSpeed, kTurn, {1, 2, 3},
                       {torvik::float2(0, 0), torvik::float2(1, 0), torvik::float2(0, 1)});
             tree.Leaf(0);
             tree.Leaf(1);
             tree.Leaf(2);
             return b.Controller({b.Layer(0, 0, 1.0f)}, {b.StateMachine({b.State(100, {tree.Finish()})}, 1)},
                                 s_Parameters);
         },
         1},
        {"a transition from one clip to a 1D tree",
         [](ControllerBuilder& b, torvik::memory::ChainedAllocator& chain) {
             BlendTreeBuilder idle(chain);
             idle.Leaf(0);
             BlendTreeBuilder move(chain);
             move.OneD(kTurn, {1, 2}, {0.0f, 1.0f});
             move.Leaf(1);
             move.Leaf(2);
             torvik::TransitionConstant* toMove =
                 b.Transition(1, {b.Condition(torvik::kConditionGreater, kSpeed, 0.5f)});
             toMove->m_HasFixedDuration = 1;
             toMove->m_TransitionDuration = 0.45f;
             torvik::StateMachineConstant* machine =
                 b.StateMachine({b.State(100, {idle.Finish()}, {toMove}), b.State(200, {move.Finish()})}, 1);
             return b.Controller({b.Layer(0, 0, 1.0f)}, {machine}, s_Parameters);
         },
         1},
        {"a second layer at half weight",
         [](ControllerBuilder& b, torvik::memory::ChainedAllocator& chain) {
             BlendTreeBuilder base(chain);
             base.OneD(kSpeed, {1, 2}, {0.0f, 1.0f});
             base.Leaf(0);
             base.Leaf(1);
             BlendTreeBuilder over(chain);
             over.Leaf(2);
             return b.Controller({b.Layer(0, 0, 1.0f), b.Layer(1, 0, 0.5f)},
                                 {b.StateMachine({b.State(100, {base.Finish()})}, 1),
                                  b.StateMachine({b.State(300, {over.Finish()})}, 1)},
                                 s_Parameters);
         },
         2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.graph);
        UseConstant(c.make(build, chain), c.layers);
        // Two fresh rigs: the bindings take their defaults from the scene.
        struct Rig
        {
            GameObject* root;
            Transform* bones[2];
            Animator* animator;
        } rigs[2];
        for (Rig& rig : rigs)
        {
            rig.root = CreateGameObjectWithTransform("Root");
            rig.bones[0] = &AddChild("Arm", rig.root->QueryComponent<Transform>());
            rig.bones[1] = &AddChild("Hand", rig.bones[0]);
            rig.animator = static_cast<Animator*>(AddComponentOfClass(*rig.root, Animator::kClassID));
            rig.animator->SetController(controller);
            ASSERT_TRUE(rig.animator->EnsureBound());
            if (c.layers > 1)
                rig.animator->SetLayerWeight(1, 0.5f);
        }
        rigs[1].animator->GetOwnedControllerPlayable()->SetDirectEvaluation(false);
        PlayableGraph frames;
        for (int32_t frame = 0; frame < 12; ++frame)
        {
            std::vector<PlayerBatchRecord> batch;
            for (Rig& rig : rigs)
            {
                rig.animator->SetFloat(int32_t(kSpeed), frame < 4 ? 0.1f * float(frame) : 0.3f + 0.05f * float(frame));
                rig.animator->SetFloat(int32_t(kTurn), 0.8f - 0.07f * float(frame));
                batch.push_back({&frames, rig.animator, 0, rig.animator->GetOwnedControllerPlayable()});
            }
            frames.frameData.previousTime = frames.frameData.time;
            frames.frameData.time += 0.1;
            Animator::UpdateAnimators(batch, true, true, true);
            for (int32_t b = 0; b < 2; ++b)
            {
                const Transform& direct = *rigs[0].bones[b];
                const Transform& walked = *rigs[1].bones[b];
                const std::string at = std::string(direct.GetName()) + " at frame " + std::to_string(frame);
                EXPECT_EQ(direct.GetLocalPosition(), walked.GetLocalPosition()) << at;
                EXPECT_EQ(direct.GetLocalRotation(), walked.GetLocalRotation()) << at;
                EXPECT_EQ(direct.GetLocalScale(), walked.GetLocalScale()) << at;
            }
        }
        EXPECT_NE(rigs[0].bones[0]->GetLocalPosition(), Vector3f(0, 0, 0)) << "the rig is posed";
        for (Rig& rig : rigs)
            DestroyObjectChecked(rig.root, true);
        auto* bindings = controller->bindings;
        DestroyObjectChecked(controller, true);
        DestroyAnimationSetBindings(bindings, setAlloc);
        controller = nullptr;
    }
}

namespace
{
// The tree with a bool field `name` added after the field `after` (a field without children).
TypeTree WithBoolAfter(const TypeTree& tree, const char* after, const char* name)
{
    TypeTree out;
    std::vector<TypeTreeIterator> open{out.Root()};
    auto copy = [&](const TypeTreeNode& node, const char* nodeName, const char* typeName) {
        open.resize(node.m_Level);
        TypeTreeIterator it = out.AddChildNode(open.back());
        out.SetName(it, nodeName);
        out.SetTypeName(it, typeName);
        TypeTreeNode& added = out.GetNode(it);
        added.m_ByteSize = node.m_ByteSize;
        added.m_Version = node.m_Version;
        added.m_IsArray = node.m_IsArray;
        added.m_MetaFlag = node.m_MetaFlag;
        open.push_back(it);
    };
    const TypeTreeNode& root = tree.GetNode(0);
    out.SetName(out.Root(), tree.Root().Name());
    out.SetTypeName(out.Root(), tree.Root().TypeName());
    out.GetNode(out.Root()).m_Version = root.m_Version;
    for (uint32_t i = 1; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        copy(tree.GetNode(i), it.Name(), it.TypeName());
        if (std::string(it.Name()) == after)
        {
            TypeTreeNode extra = tree.GetNode(i);
            extra.m_ByteSize = 1;
            extra.m_MetaFlag = 0;
            copy(extra, name, "bool");
        }
    }
    return out;
}
} // namespace

TEST_F(AnimatorTest, StoredDataOfVersion2TakesItsUpdateModeFromAnimatePhysics)
{
    AddAnimator(false);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    const TypeTree tree = TreeOf(*animator);
    const std::vector<uint8_t> bytes = WriteBytes(*animator);
    // The old field sits after the aligned blending flag: the last two bools and their padding.
    std::vector<uint8_t> older(bytes.begin(), bytes.end() - 4);
    older.push_back(1);
    older.insert(older.end(), bytes.end() - 4, bytes.end() - 2);
    older.push_back(0);
    struct Case
    {
        int16_t version;
        bool withField;
        int32_t updateMode;
    };
    for (const Case& c : {Case{3, false, 2}, Case{2, false, 0}, Case{2, true, 1}})
    {
        TypeTree stored = c.withField ? WithBoolAfter(tree, "m_LinearVelocityBlending", "m_AnimatePhysics") : tree;
        stored.GetNode(stored.Root()).m_Version = c.version;
        Animator* read = NewObject<Animator>();
        ASSERT_TRUE(ReadThroughTree(*read, stored, c.withField ? older : bytes)) << c.version << c.withField;
        EXPECT_EQ(read->GetUpdateMode(), c.updateMode) << c.version << c.withField;
        EXPECT_TRUE(read->GetHasTransformHierarchy()) << c.version << c.withField;
        DestroyObjectChecked(read, true);
    }
}

namespace
{
std::vector<std::string> g_Methods;
bool g_MoveHandles = true;
bool AnyReceives(Object&)
{
    return true;
}
int32_t ThreeParameters(Object&, const char*)
{
    return 3;
}
bool RecordState(Object&, const char* method, Object*, const AnimatorStateInfoRecord&, int32_t, const PlayableHandle*)
{
    g_Methods.push_back(method);
    return std::string(method) != "OnStateMove" || g_MoveHandles;
}
bool RecordMachine(Object&, const char* method, Object*, uint32_t, const PlayableHandle*)
{
    g_Methods.push_back(method);
    return true;
}
bool Shared(Object&)
{
    return true;
}
const StateMachineBehaviourScriptHooks kBehaviourHooks = {&AnyReceives,   &ThreeParameters, &RecordState,
                                                          &RecordMachine, &Shared,          &AnyReceives};
} // namespace

TEST_F(AnimatorTest, StateBehavioursHearTheFrameAndAMoveOfTheirsSkipsTheBuiltInOne)
{
    SetStateMachineBehaviourScriptHooks(&kBehaviourHooks);
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}}, 1.0f, 2.0f);
    UseController();
    AnimationClip* behaviour =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    controller->behaviours.push_back(behaviour);
    controller->table.entries = {{102, 0, 0, 1}};
    controller->table.indices = {0};
    struct Case
    {
        bool moveHandles;
        bool moved;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        g_Methods.clear();
        g_MoveHandles = c.moveHandles;
        RootTransform()->SetPosition(Vector3f(0, 0, 0));
        graph = PlayableGraph();
        AddAnimator();
        animator->SetApplyRootMotion(true);
        Frames(3);
        ASSERT_FALSE(g_Methods.empty()) << c.moveHandles;
        EXPECT_EQ(g_Methods.front(), "OnStateEnter") << c.moveHandles;
        EXPECT_NE(std::find(g_Methods.begin(), g_Methods.end(), "OnStateUpdate"), g_Methods.end());
        EXPECT_NE(std::find(g_Methods.begin(), g_Methods.end(), "OnStateMove"), g_Methods.end());
        EXPECT_EQ(RootTransform()->GetPosition().z > 0.1f, c.moved) << c.moveHandles;
        DestroyObjectChecked(animator, true);
    }
    SetStateMachineBehaviourScriptHooks(nullptr);
    DestroyObjectChecked(behaviour, true);
}

TEST_F(AnimatorTest, CulledCompletelyWhileInvisibleOnlyTheFirstEvaluationRuns)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    // A renderer below the Animator decides its visibility; no camera sees it.
    AddComponentOfClass(hand->GetGameObject(), 23);
    animator->SetCullingMode(Animator::kCullCompletely);
    ASSERT_EQ(animator->GetCullingRenderers().size(), 1u);
    animator->OnVisibilityChanged(false);
    EXPECT_FALSE(animator->IsVisible());
    const std::vector<PlayerBatchRecord> batch{{&graph, animator, 0, animator->GetOwnedControllerPlayable()}};
    auto frame = [&](float dt) {
        graph.frameData.previousTime = graph.frameData.time;
        graph.frameData.time += dt;
        Animator::UpdateAnimators(batch, true, true, false);
    };
    frame(0.0f);
    EXPECT_TRUE(animator->GetAvatarBindingSet().memory->m_FirstEval) << "a frame without time keeps it first";
    frame(0.5f); // the first evaluation with time takes the initial pose, then is over
    EXPECT_FALSE(animator->GetAvatarBindingSet().memory->m_FirstEval);
    arm->SetLocalPosition(Vector3f(0, 7, 0));
    frame(0.5f);
    ExpectNear(arm->GetLocalPosition(), Vector3f(0, 7, 0), 0, "culled: neither step runs");

    // Becoming visible outside a playing world only stores the flag.
    animator->OnVisibilityChanged(true);
    EXPECT_TRUE(animator->IsVisible());
    ExpectNear(arm->GetLocalPosition(), Vector3f(0, 7, 0), 0, "no catch-up outside play");
    frame(0.1f);
    EXPECT_EQ(arm->GetLocalPosition().y, 0.0f) << "visible again: the pose is written";
}

TEST_F(AnimatorTest, RendererAddedLaterJoinsTheCullingList)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    ASSERT_NE(AddComponentChecked(*root, 23, nullptr, nullptr), nullptr); // tells the object's components
    EXPECT_EQ(animator->GetCullingRenderers().size(), 1u);
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    EXPECT_TRUE(animator->IsVisible());
}

TEST_F(AnimatorTest, UpdateModesPickTheirPhasesAndClocks)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    struct Case
    {
        int32_t mode;
        int32_t prepare, evaluate;
        uint32_t graphPhase, clock;
    };
    for (const Case& c : {Case{0, 3, 4, 3, kDirectorTimeGame}, Case{1, 0, 1, 0, kDirectorTimeGame},
                          Case{2, 3, 4, 3, kDirectorTimeUnscaled}})
    {
        AddAnimator(false);
        animator->SetUpdateMode(c.mode);
        animator->SetController(controller);
        std::vector<PlayerBatchCallbackRequest> callbacks;
        animator->GetBatchCallbacks(callbacks);
        ASSERT_EQ(callbacks.size(), 2u);
        EXPECT_EQ(callbacks[0].phase, c.prepare) << c.mode;
        EXPECT_EQ(callbacks[1].phase, c.evaluate) << c.mode;
        ASSERT_NE(animator->GetGraph(), nullptr);
        EXPECT_EQ(animator->GetGraph()->updatePhase, c.graphPhase) << c.mode;
        EXPECT_EQ(animator->GetGraph()->timeUpdateMode, c.clock) << c.mode;
        DestroyObjectChecked(animator, true);
    }
}

TEST_F(AnimatorTest, PropertyCurvesWriteFloatAndBoolFieldsOfComponents)
{
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(arm->GetGameObject(), 20));
    camera->ResetToDefaults();
    NewClip({{"Arm", 0, {40}, {80}, 20, "field of view"}, {"Arm", 0, {0}, {1}, 20, "orthographic"}});
    UseController();
    AddAnimator();
    ASSERT_TRUE(animator->EnsureBound());
    ASSERT_EQ(animator->GetGenericBindings()->floatCurves.size(), 2u);
    Frames(5);
    EXPECT_NEAR(camera->GetFov(), 60.0f, 1e-3f);
    EXPECT_TRUE(camera->GetOrthographic()) << "0.5 is above the bool threshold";
}

TEST_F(AnimatorTest, PlaybackShowsTheRecordedFrameAtItsTimeAndTheControllerGoesOnFromIt)
{
    // The arm moves x = t for two seconds; ten frames of 0.1 s are recorded.
    NewClip({{"Arm", 1, {0, 0, 0}, {2, 0, 0}}}, 2.0f);
    UseController();
    AddAnimator();
    animator->StartRecording(0);
    std::vector<float> recorded;
    for (int i = 0; i < 10; ++i)
    {
        Frames(1);
        recorded.push_back(arm->GetLocalPosition().x);
    }
    animator->StopRecording();
    ASSERT_EQ(animator->GetRecorder().GetFrames().size(), 10u);
    EXPECT_FLOAT_EQ(animator->GetRecorderStartTime(), 0.0f);
    EXPECT_NEAR(animator->GetRecorderStopTime(), 0.9f, 1e-5f);

    animator->StartPlayback();
    EXPECT_EQ(animator->GetRecorderMode(), Animator::kRecorderPlayback);
    EXPECT_FLOAT_EQ(animator->GetPlaybackTime(), 0.0f);
    struct Case
    {
        float time;
        size_t frame;
    };
    // By time, the last frame not after it; outside the recording, its ends.
    for (const Case& c : {Case{0.3f, 3}, Case{0.35f, 3}, Case{0.0f, 0}, Case{-4.0f, 0}, Case{50.0f, 9}, Case{0.3f, 3}})
    {
        animator->SetPlaybackTime(c.time);
        Frames(2); // the controller does not advance in playback
        EXPECT_NEAR(arm->GetLocalPosition().x, recorded[c.frame], 1e-5f) << "playback at " << c.time;
    }
    EXPECT_FLOAT_EQ(animator->GetPlaybackTime(), 0.3f);
    EXPECT_EQ(animator->GetRecorder().GetFrames().size(), 10u) << "nothing is recorded in playback";

    // Leaving playback, the controller goes on from the frame shown.
    animator->StopPlayback();
    Frames(1);
    EXPECT_NEAR(arm->GetLocalPosition().x, recorded[3] + 0.1f, 1e-4f);
}

TEST_F(AnimatorTest, PlaybackWithoutARecordingOrOfAnotherControllerKeepsThePose)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {2, 0, 0}}}, 2.0f);
    UseController();
    AddAnimator();
    Frames(3);
    const float before = arm->GetLocalPosition().x;
    animator->StartPlayback();
    EXPECT_EQ(animator->GetRecorderStartTime(), -1.0f);
    Frames(2);
    EXPECT_NEAR(arm->GetLocalPosition().x, before, 1e-5f) << "nothing recorded: the controller stands still";
    animator->StopPlayback();

    // A recording of a controller of two layers does not fit the one-layer controller.
    animator->StartRecording(4);
    Frames(4);
    animator->StopRecording();
    TestAnimatorController* first = controller;
    controller = nullptr;
    UseController(2);
    animator->SetController(controller);
    Frames(1);
    const float rebound = arm->GetLocalPosition().x;
    animator->StartPlayback();
    animator->SetPlaybackTime(0.0f);
    Frames(2);
    EXPECT_NEAR(arm->GetLocalPosition().x, rebound, 1e-5f);
    animator->StopPlayback();
    AnimationSetBindings* firstBindings = first->bindings;
    DestroyObjectChecked(first, true);
    DestroyAnimationSetBindings(firstBindings, setAlloc);
}

TEST_F(AnimatorTest, SkinningJobMakesRootRelativeMatricesWithBindPosesOrFallsBackToIdentity)
{
    // The arm turns 90 degrees about z over a second; the hand stays straight on it.
    const float s = std::sin(0.7853982f), c = std::cos(0.7853982f);
    NewClip({{"Arm", 2, {0, 0, 0, 1}, {0, 0, s, c}}});
    UseController();
    Avatar* avatar = NewArmAvatar();
    AddAnimator(false);
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    animator->SetController(controller);
    Frames(5); // 0.5 s: the arm at 45 degrees
    const SkinningPoseJobFunction job = GetSkinningPoseJob();
    ASSERT_NE(job, nullptr) << "the animation module installs the job at start-up";

    Matrix4x4f bindPoses[2];
    for (int i = 0; i < 2; ++i)
    {
        bindPoses[i].SetIdentity();
        bindPoses[i].Get(1, 3) = -float(i + 1);
    }
    const uint16_t bones[2] = {1, 2};
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        bool withAnimator;
        int32_t rootRelative;
        bool bindPoses;
        // Per bone: the first column's x and y, then the translation's x and y.
        float expected[2][4];
        size_t errors;
    };
    const Case cases[] = {
        {"relative to the root bone", true, 0, false, {{1, 0, 0, 0}, {1, 0, 0, 1}}, 0},
        {"relative, with bind poses", true, 0, true, {{1, 0, 0, -1}, {1, 0, 0, -1}}, 0},
        {"the global matrices as they are", true, 1, true, {{h, h, 0, 1}, {h, h, -h, 1 + h}}, 0},
        {"no pose: identity", false, 0, true, {{1, 0, 0, 0}, {1, 0, 0, 0}}, 1},
    };
    for (const Case& k : cases)
    {
        LogRecorder log;
        Matrix4x4f output[2];
        for (Matrix4x4f& m : output)
            for (float& v : m.m_Data)
                v = 99.0f;
        SkinningPoseJobData* data = new SkinningPoseJobData;
        data->animator = k.withAnimator ? animator : nullptr;
        data->boneIndices = bones;
        data->rootIndex = 1;
        data->boneCount = 2;
        data->bindPoses = k.bindPoses ? bindPoses : nullptr;
        data->rootRelative = k.rootRelative;
        data->output = output;
        job(data); // the job frees its record
        for (int b = 0; b < 2; ++b)
        {
            EXPECT_NEAR(output[b].Get(0, 0), k.expected[b][0], 1e-5f) << k.what << ", bone " << b;
            EXPECT_NEAR(output[b].Get(1, 0), k.expected[b][1], 1e-5f) << k.what << ", bone " << b;
            EXPECT_NEAR(output[b].Get(0, 3), k.expected[b][2], 1e-5f) << k.what << ", bone " << b;
            EXPECT_NEAR(output[b].Get(1, 3), k.expected[b][3], 1e-5f) << k.what << ", bone " << b;
            EXPECT_NEAR(output[b].Get(2, 2), 1.0f, 1e-5f) << k.what << ", bone " << b;
            EXPECT_EQ(output[b].Get(3, 3), 1.0f) << k.what << ", bone " << b;
        }
        EXPECT_EQ(log.Count(kLogTypeError, "no animated pose. thread failure."), k.errors) << k.what;
    }
    DestroyObjectChecked(animator, true);
    DestroyObjectChecked(avatar, true);
}

TEST_F(AnimatorTest, HumanoidAvatarBindsTheHipsChainAndAMuscleClipMovesTheBonesAsRetargeted)
{
    // The mannequin rig as the Animator's hierarchy.
    torvik_test::Mannequin rig;
    const torvik_test::MannequinNode* nodes = torvik_test::MannequinNodes();
    std::vector<Transform*> bones{RootTransform()};
    for (int32_t i = 1; i < torvik_test::kMannequinNodeCount; ++i)
    {
        const std::string path = nodes[i].path;
        Transform& bone = AddChild(path.substr(path.rfind('/') + 1).c_str(), bones[size_t(nodes[i].parent)]);
        bone.SetLocalPosition(Vector3f(nodes[i].x, nodes[i].y, nodes[i].z));
        bones.push_back(&bone);
    }
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Mannequin");
    avatar->SetConstant(rig.constant, 4096);

    // A humanoid clip: the body root at rest, the left arm rising from 0 to 1 over a second.
    // (On the root's vertical: a body off it in x or z is drawn over the root at the clip's start.)
    torvik::xform centre = rig.human->m_RootX;
    centre.t.x = centre.t.z = 0.0f;
    AnimationClipBakeGroup human;
    human.type = 0;
    const char* names[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x",
                           "RootQ.y", "RootQ.z", "RootQ.w", "Left Arm Down-Up"};
    const float values[] = {centre.t.x, centre.t.y, centre.t.z, centre.q.x, centre.q.y, centre.q.z, centre.q.w};
    for (int i = 0; i < 8; ++i)
    {
        human.curves.push_back(i < 7 ? Linear(values[i], values[i], 1.0f) : Linear(0.0f, 1.0f, 1.0f));
        human.attributeNames.push_back(names[i]);
    }
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Raise");
    AnimationClipBakeSettings settings;
    settings.stopTime = 1.0f;
    // The body's height, place and turn stay in the pose: no motion is taken out of the root.
    settings.loopBlendPositionY = settings.loopBlendPositionXZ = settings.loopBlendOrientation = true;
    clip->SetMuscleClip(BakeAnimationClip({human}, settings, clip->GetClipAllocator(), nullptr),
                        uint32_t(sizeof(torvik::ClipMuscleConstant)));
    clips.push_back(clip);
    UseController();
    // The layer takes the whole body (a built controller's default).
    torvik::LayerConstant& layer = *controller->constant->m_LayerArray[0];
    for (uint32_t b = 0; b < torvik::HumanPoseMask::kBitCount; ++b)
        layer.m_BodyMask.set(b);
    AddAnimator(false);
    animator->SetAvatar(avatar);
    animator->SetController(controller);
    Frames(5); // 0.5 s: the muscle at 0.5

    // Every skeleton node, the hips' chain with it, is bound to its transform.
    ASSERT_TRUE(animator->EnsureBound());
    const AvatarBindingSet& set = animator->GetAvatarBindingSet();
    ASSERT_EQ(set.nodes.size(), size_t(torvik_test::kMannequinNodeCount));
    for (int32_t i = 0; i < torvik_test::kMannequinNodeCount; ++i)
        EXPECT_EQ(set.nodes[size_t(i)], bones[size_t(i)]) << "node " << i << " " << nodes[i].path;

    // The bones stand where the core's retargeting of the same pose puts them.
    torvik::HumanPose pose, working;
    torvik::HumanPoseInit(pose);
    torvik::HumanPoseInit(working);
    pose.m_RootX = centre;
    pose.m_DoFArray[36] = 0.5f; // Left Arm Down-Up
    torvik::SkeletonPose* local = rig.NewPose();
    torvik::SkeletonPose* global = rig.NewPose();
    torvik::RetargetToSkeleton(*rig.human, pose, nullptr, torvik::xform(), working, *local, *global);
    torvik::SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    for (int32_t i = 1; i < torvik_test::kMannequinNodeCount; ++i)
    {
        const torvik::float3& t = global->m_X[i].t;
        ExpectNear(bones[size_t(i)]->GetPosition(), Vector3f(t.x, t.y, t.z), 1e-4f, nodes[i].path);
    }
    // (The mannequin's arm axes are not mirrored: the left arm's Down-Up at +0.5 lowers it.)
    const int32_t hand = rig.Node(torvik::human::kLeftHand);
    EXPECT_LT(bones[size_t(hand)]->GetPosition().y, 1.4f) << "the left hand has left its rest height of 1.5";
    DestroyObjectChecked(animator, true);
    DestroyObjectChecked(avatar, true);
}

TEST_F(AnimatorTest, UpdateModesAdvanceByTheGameClockTheFixedStepsOrTheUnscaledClock)
{
    // The arm goes x = t. Frames of 0.1 s at time scale 0.5 (0.2 s unscaled), fixed steps of 0.05 s.
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    DirectorManager& director = GetDirectorManager();
    DirectorFrameTimes times;
    times.deltaTime = 0.1f;
    times.unscaledDeltaTime = 0.2f;
    times.fixedDeltaTime = 0.05f;
    times.timeScale = 0.5f;
    director.SetFrameTimes(times);
    struct Case
    {
        int32_t mode;
        float x; // after three frames, each with one fixed step
        const char* what;
    };
    for (const Case& c : {Case{Animator::kUpdateNormal, 0.3f, "the game clock"},
                          Case{Animator::kUpdateAnimatePhysics, 0.15f, "the fixed steps"},
                          Case{Animator::kUpdateUnscaledTime, 0.6f, "the unscaled clock"}})
    {
        arm->SetLocalPosition(Vector3f(0, 0, 0));
        AddAnimator(false);
        animator->SetUpdateMode(c.mode);
        animator->SetController(controller);
        for (int i = 0; i < 3; ++i)
        {
            director.UpdatePerFrameTimes();
            director.ProcessFrame(3);
            director.ProcessFrame(4);
            director.UpdateFixedTimes();
            director.ProcessFrame(0);
            director.ProcessFrame(1);
        }
        EXPECT_NEAR(arm->GetLocalPosition().x, c.x, 1e-4f) << c.what;
        DestroyObjectChecked(animator, true);
    }
    director.ExitPlayMode();
}

namespace
{
class StepClock final : public GameClock
{
public:
    explicit StepClock(float step) : m_Step(step) {}
    double GetFixedTime() const override { return 0.0; }
    double GetFrameTime() const override { return 0.0; }
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return 0; }
    float GetDeltaTime() const override { return m_Step; }

private:
    float m_Step;
};
} // namespace

TEST_F(AnimatorTest, BecomingVisibleCatchesUpAtOnceOnlyWithAFrameStepAndAGraph)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    AddComponentOfClass(hand->GetGameObject(), 23);
    animator->SetCullingMode(Animator::kCullCompletely);
    ASSERT_TRUE(IsWorldPlaying());
    struct Case
    {
        float step;
        bool graph;
        bool caughtUp;
        const char* what;
    };
    for (const Case& c : {Case{0.0f, true, false, "a frame without time"}, Case{0.1f, false, false, "no graph"},
                          Case{0.1f, true, true, "a frame of 0.1 s"}})
    {
        animator->SetEnabled(c.graph); // a disabled Animator leaves its graph
        ASSERT_EQ(animator->GetGraph() != nullptr, c.graph) << c.what;
        animator->OnVisibilityChanged(false);
        arm->SetLocalPosition(Vector3f(0, 7, 0));
        StepClock clock(c.step);
        SetGameClock(&clock);
        animator->OnVisibilityChanged(true);
        SetGameClock(nullptr);
        EXPECT_TRUE(animator->IsVisible()) << c.what;
        EXPECT_EQ(arm->GetLocalPosition().y, c.caughtUp ? 0.0f : 7.0f) << c.what;
    }
}

TEST_F(AnimatorTest, AReceiverOfOnAnimatorMoveTakesTheMotionAndTheTransformStays)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}}, 1.0f, 2.0f);
    UseController();
    TestAnimatorMoveReceiver* receiver = static_cast<TestAnimatorMoveReceiver*>(AddComponentOfClass(*root, 990931));
    ASSERT_NE(receiver, nullptr);
    AddAnimator();
    animator->SetApplyRootMotion(true);
    Frames(5);
    EXPECT_EQ(receiver->moves, 5);
    ExpectNear(receiver->lastDelta, Vector3f(0, 0, 0.2f), 1e-4f, "the frame's motion, handed to the receiver");
    ExpectNear(RootTransform()->GetPosition(), Vector3f(0, 0, 0), 1e-6f, "the built-in move is skipped");
    ExpectNear(arm->GetLocalPosition(), Vector3f(0.5f, 0, 0), 1e-4f, "the pose is still written");
}

TEST_F(AnimatorTest, ACustomBindingCurveWritesThroughItsBinding)
{
    // The renderer's receive-shadows flag is animated through the renderer bindings' own kind.
    Renderer* renderer = static_cast<Renderer*>(AddComponentOfClass(arm->GetGameObject(), 23));
    renderer->SetReceiveShadows(false);
    NewClip({{"Arm", 0, {0}, {1}, 23, "m_ReceiveShadows"}});
    UseController();
    AddAnimator();
    ASSERT_TRUE(animator->EnsureBound());
    ASSERT_EQ(animator->GetGenericBindings()->floatCurves.size(), 1u);
    EXPECT_NE(animator->GetGenericBindings()->floatCurves[0].customBinding, nullptr)
        << "bound through the custom binding";
    Frames(5);
    EXPECT_TRUE(renderer->GetReceiveShadows());
}

TEST_F(AnimatorTest, AControllerReferenceToAnObjectOfAnotherClassReadsAsNoController)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {1, 0, 0}}});
    UseController();
    AddAnimator();
    ASSERT_EQ(animator->GetController(), controller);
    const TypeTree tree = TreeOf(*animator);
    std::vector<uint8_t> bytes = WriteBytes(*animator);
    // The stored reference names the arm's transform instead.
    const int32_t from = controller->GetInstanceID(), to = arm->GetInstanceID();
    size_t found = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &from, 4) == 0)
        {
            std::memcpy(&bytes[i], &to, 4);
            ++found;
        }
    ASSERT_EQ(found, 1u);
    Animator* read = NewObject<Animator>();
    ASSERT_TRUE(ReadThroughTree(*read, tree, bytes));
    EXPECT_EQ(read->GetController(), nullptr);
    EXPECT_FALSE(read->EnsureBound());
    LogRecorder log;
    float value = 0.0f;
    EXPECT_EQ(read->GetFloat(int32_t(kSpeed), value), Animator::kParameterNoOutput);
    EXPECT_EQ(log.Count(""), 0u) << "no controller: no output, and no message";
    DestroyObjectChecked(read, true);
}

TEST_F(AnimatorTest, PlaybackHoldsTheRecordedFrameThroughTheDirectorsFrames)
{
    NewClip({{"Arm", 1, {0, 0, 0}, {2, 0, 0}}}, 2.0f);
    UseController();
    AddAnimator();
    DirectorManager& director = GetDirectorManager();
    DirectorFrameTimes times;
    times.deltaTime = times.unscaledDeltaTime = 0.1f;
    director.SetFrameTimes(times);
    auto frame = [&] {
        director.UpdatePerFrameTimes();
        director.ProcessFrame(3);
        director.ProcessFrame(4);
    };
    animator->StartRecording(0);
    std::vector<float> recorded;
    for (int i = 0; i < 6; ++i)
    {
        frame();
        recorded.push_back(arm->GetLocalPosition().x);
    }
    animator->StartPlayback();
    animator->SetPlaybackTime(0.2f);
    for (int i = 0; i < 3; ++i)
    {
        frame();
        EXPECT_NEAR(arm->GetLocalPosition().x, recorded[2], 1e-5f) << "frame " << i << " of playback";
    }
    animator->StopPlayback();
    frame();
    EXPECT_NEAR(arm->GetLocalPosition().x, recorded[2] + 0.1f, 1e-4f) << "the controller goes on from the frame shown";
    director.ExitPlayMode();
}
