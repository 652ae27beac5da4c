// Animators: one frame (the Director's phases 3 and 4) of 500 Animators, each over a rig of 20
// bones kept as transforms, whose controller's one state plays a 1D blend tree of three clips
// (position and rotation of every bone) with its parameter changed every frame; against the same
// three clips sampled (EvaluateClip), turned into values (ValueArrayFromClip), blended by the
// tree's weights (EvaluateBlendTree, ValueArrayBlend, ValueArrayBlendEnd) and written to the same
// transforms without notification in a plain loop. Items are bones written.
//
// ControllerFrameByHand is the reference that does the Animator's essential work plainly: per rig
// its own state machine advanced by the frame's time (the state's time, its blend tree's weights
// from the changed parameter), the clips of that state sampled at the state's time and blended by
// those weights, the bones written, and the rig's root queued for change delivery through the
// transform hierarchy, as the Animator must for every moved transform. What it leaves out is the
// engine's machinery around that work: the Director's playable traversal, the playable tree of
// mixers and clip playables, the bindings' generic write-back and the event and state info.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Torvik/BlendTree.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

namespace
{
constexpr int kAnimators = 500;
constexpr int kBones = 20;
constexpr int kClips = 3;
constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kBlend = 77;

struct Scene
{
    static Scene& Get()
    {
        static Scene scene;
        return scene;
    }

    Scene()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        for (int b = 0; b < kBones; ++b)
            paths.push_back("b" + std::to_string(b));
        for (int c = 0; c < kClips; ++c)
            clips.push_back(NewClip(c));
        asset = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        torvik_test::ControllerBuilder build(asset->GetAllocator());
        torvik_test::BlendTreeBuilder tree(asset->GetAllocator());
        tree.OneD(kBlend, {1, 2, 3}, {0.0f, 0.5f, 1.0f});
        tree.Leaf(0);
        tree.Leaf(1);
        tree.Leaf(2);
        treeConstant = tree.Finish();
        machine = build.StateMachine({build.State(100, {treeConstant})}, 1);
        constant = build.Controller({build.Layer(0, 0, 1.0f)}, {machine}, {{kBlend, torvik::kFloatType}});
        for (AnimationClip* clip : clips)
            asset->GetAnimationClipList().push_back(clip);
        asset->SetConstant(constant, 4096);
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject* root = CreateGameObjectWithTransform("Rig");
            Transform* rootTransform = root->QueryComponent<Transform>();
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = CreateGameObjectWithTransform(paths[size_t(b)].c_str());
                bone->QueryComponent<Transform>()->SetParent(rootTransform);
                bones.push_back(bone->QueryComponent<Transform>());
            }
            Animator* animator = static_cast<Animator*>(AddComponentOfClass(*root, Animator::kClassID));
            animator->SetController(asset);
            if (!animator->EnsureBound() || animator->GetGraph() == nullptr)
            {
                std::fprintf(stderr, "The benchmark's Animator does not bind.\n");
                std::abort();
            }
            animators.push_back(animator);
        }
    }

    // Every bone's position and rotation, keyed 16 times over 1 s.
    AnimationClip* NewClip(int index)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<AnimationClipBakeGroup> groups;
        for (int b = 0; b < kBones; ++b)
            for (int attribute = 1; attribute <= 2; ++attribute)
            {
                AnimationClipBakeGroup group;
                group.id = CRC32(paths[size_t(b)].c_str(), paths[size_t(b)].size());
                group.type = attribute == 1 ? torvik::kPositionType : torvik::kQuaternionType;
                for (int k = 0; k < (attribute == 1 ? 3 : 4); ++k)
                {
                    AnimationCurve& curve = curves.emplace_back();
                    for (int key = 0; key <= 16; ++key)
                    {
                        const float t = key / 16.0f;
                        const float v = std::sin(t * 6.2831853f + float(index + b + k)) * (k == 3 ? 0.1f : 1.0f) +
                                        (k == 3 ? 1.0f : 0.0f);
                        curve.AddKey(Keyframe(t, v, 0.0f, 0.0f));
                    }
                    group.curves.push_back(&curve);
                }
                groups.push_back(group);
                GenericBinding binding;
                binding.path = group.id;
                binding.attribute = uint32_t(attribute);
                binding.classID = 4;
                clip->GetBindingConstant().genericBindings.push_back(binding);
            }
        AnimationClipBakeSettings settings;
        settings.stopTime = 1.0f;
        settings.loopTime = true;
        clip->SetMuscleClip(BakeAnimationClip(groups, settings, clip->GetClipAllocator(), nullptr),
                            uint32_t(sizeof(torvik::ClipMuscleConstant)));
        return clip;
    }

    std::vector<std::string> paths;
    std::deque<AnimationCurve> curves;
    std::vector<AnimationClip*> clips;
    AnimatorController* asset = nullptr;
    torvik::BlendTreeConstant* treeConstant = nullptr;
    torvik::StateMachineConstant* machine = nullptr;
    torvik::ControllerConstant* constant = nullptr;
    std::vector<Transform*> bones;
    std::vector<Animator*> animators;
};

float BlendAt(int frame, int animator)
{
    return 0.5f + 0.5f * std::sin(0.05f * float(frame) + 0.01f * float(animator));
}

void Animators(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    DirectorManager& director = GetDirectorManager();
    DirectorFrameTimes times;
    times.deltaTime = times.unscaledDeltaTime = kStep;
    director.SetFrameTimes(times);
    int frame = 0;
    for (auto _ : state)
    {
        for (int a = 0; a < kAnimators; ++a)
            scene.animators[size_t(a)]->SetFloat(int32_t(kBlend), BlendAt(frame, a));
        director.UpdatePerFrameTimes();
        director.ProcessFrame(3);
        director.ProcessFrame(4);
        benchmark::DoNotOptimize(scene.bones.back()->GetLocalPosition());
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kAnimators * kBones);
}

// What both plain references share: the clips' curve bindings, sample records and the value arrays
// they are blended in, and the value slot of every bone's position and rotation; then the blend of
// one rig (clips sampled at a time and added by weight) and the write of its bones.
struct HandBlend
{
    HandBlend(Scene& scene, torvik::memory::TorvikAllocator& allocator)
        : alloc(allocator)
        , set(*scene.asset->GetAnimationSetBindings())
        , valueConstant(set.animationSet->valueArrayConstant)
        , bindings(kClips)
        , positionSlot(kBones)
        , rotationSlot(kBones)
    {
        defaults = torvik::CreateValueArray(valueConstant, alloc);
        for (int c = 0; c < kClips; ++c)
        {
            const AnimationSet::Clip& entry = set.animationSet->clips[c];
            bindings[size_t(c)].m_PositionIndex = reinterpret_cast<const int16_t*>(entry.positions);
            bindings[size_t(c)].m_QuaternionIndex = reinterpret_cast<const int16_t*>(entry.quaternions);
            bindings[size_t(c)].m_EulerIndex = reinterpret_cast<const int16_t*>(entry.eulers);
            bindings[size_t(c)].m_EulerOrder = entry.rotationOrders;
            bindings[size_t(c)].m_ScaleIndex = reinterpret_cast<const int16_t*>(entry.scales);
            muscles[c] = scene.clips[size_t(c)]->GetMuscleClip();
            const torvik::Clip* clip = muscles[c]->m_Clip.Get();
            memories.push_back(torvik::CreateClipMemory(clip, torvik::GetClipCurveCount(*clip), alloc));
            samples.push_back(torvik::CreateClipOutput(clip, alloc));
        }
        values = torvik::CreateValueArray(valueConstant, alloc);
        mask = torvik::CreateValueArrayMask(valueConstant, alloc);
        sum = torvik::CreateValueArray(valueConstant, alloc);
        sumMask = torvik::CreateValueArrayMask(valueConstant, alloc);
        weights = torvik::CreateValueArrayWeight(valueConstant, alloc);
        const uint32_t leading = uint32_t(set.floatBindingCount + set.objectReferenceBindingCount);
        for (int32_t i = 0; i < set.transformBindingCount; ++i)
        {
            const AnimationSetTransformBinding& b = set.transformBindings[i];
            for (int bone = 0; bone < kBones; ++bone)
                if (b.path == CRC32(scene.paths[size_t(bone)].c_str(), scene.paths[size_t(bone)].size()))
                    (b.attribute == 1 ? positionSlot : rotationSlot)[size_t(bone)] =
                        int32_t(valueConstant->m_ValueArray[leading + uint32_t(i)].m_Index);
        }
    }
    ~HandBlend()
    {
        torvik::DestroyValueArrayWeight(weights, alloc);
        torvik::DestroyValueArrayMask(sumMask, alloc);
        torvik::DestroyValueArray(sum, alloc);
        torvik::DestroyValueArrayMask(mask, alloc);
        torvik::DestroyValueArray(values, alloc);
        for (int c = 0; c < kClips; ++c)
        {
            torvik::DestroyClipOutput(samples[size_t(c)], alloc);
            torvik::DestroyClipMemory(memories[size_t(c)], alloc);
        }
        torvik::DestroyValueArray(defaults, alloc);
    }
    HandBlend(const HandBlend&) = delete;
    HandBlend& operator=(const HandBlend&) = delete;

    void Begin() { torvik::ClearValueArrayMask(sumMask); }
    void Add(int32_t clip, float time, float weight)
    {
        const torvik::ClipMuscleConstant& muscle = *muscles[clip];
        torvik::EvaluateClip(muscle.m_Clip.Get(), time, memories[size_t(clip)], samples[size_t(clip)]);
        torvik::ValueArrayFromClip(defaults, &muscle, samples[size_t(clip)], bindings[size_t(clip)], sizeof(int32_t),
                                   values, mask, false);
        torvik::ValueArrayBlend(sum, weights, sumMask, values, mask, weight);
    }
    // Ends the blend and writes the rig's kBones transforms, bones[0] first.
    void WriteBones(Transform* const* bones)
    {
        torvik::ValueArrayBlendEnd(sum, sumMask, weights, defaults);
        for (int bone = 0; bone < kBones; ++bone)
        {
            Transform& transform = *bones[bone];
            TransformHierarchy& hierarchy = *transform.GetHierarchy();
            const int32_t slot = int32_t(transform.GetHierarchyIndex());
            const torvik::float3& p = sum->m_PositionValues[uint32_t(positionSlot[size_t(bone)])];
            const torvik::float4& q = sum->m_QuaternionValues[uint32_t(rotationSlot[size_t(bone)])];
            TransformHierarchy::SetLocalPositionWithoutNotification(hierarchy, slot, Vector3f(p.x, p.y, p.z));
            const float n = 1.0f / std::sqrt(torvik::dot(q, q));
            TransformHierarchy::SetLocalRotationWithoutNotification(hierarchy, slot,
                                                                    Quaternionf(q.x * n, q.y * n, q.z * n, q.w * n));
        }
    }

    torvik::memory::TorvikAllocator& alloc;
    const AnimationSetBindings& set;
    const torvik::ValueArrayConstant* valueConstant;
    torvik::ValueArray* defaults = nullptr;
    std::vector<torvik::ClipBindings> bindings;
    std::vector<torvik::ClipMemory*> memories;
    std::vector<torvik::ClipOutput*> samples;
    const torvik::ClipMuscleConstant* muscles[kClips] = {};
    torvik::ValueArray* values = nullptr;
    torvik::ValueArrayMask* mask = nullptr;
    torvik::ValueArray* sum = nullptr;
    torvik::ValueArrayMask* sumMask = nullptr;
    torvik::ValueArrayWeight* weights = nullptr;
    std::vector<int32_t> positionSlot, rotationSlot;
};

void ClipsBlendedByHand(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    torvik::memory::TorvikAllocator alloc(kMemAnimation);
    HandBlend blend(scene, alloc);
    torvik::ValueArrayConstant* parameters = torvik::CreateValueArrayConstant(torvik::kFloatType, 1, alloc);
    parameters->m_ValueArray[0].m_ID = kBlend;
    torvik::ValueArray* parameterValues = torvik::CreateValueArray(parameters, alloc);
    torvik::BlendTreeOutput* treeOutput = torvik::CreateBlendTreeOutput(kClips, alloc);
    torvik::BlendTreeWorkspace* treeWorkspace =
        torvik::CreateBlendTreeWorkspace(scene.treeConstant->m_NodeCount, alloc);
    int frame = 0;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kStep;
        const float clipTime = t - std::floor(t);
        for (int a = 0; a < kAnimators; ++a)
        {
            parameterValues->m_FloatValues[0] = BlendAt(frame, a);
            torvik::EvaluateBlendTree(*scene.treeConstant, parameters, parameterValues, *treeOutput, *treeWorkspace,
                                      blend.muscles, kClips);
            blend.Begin();
            for (uint32_t k = 0; k < treeOutput->m_Capacity && treeOutput->m_Entries[k].m_ClipIndex != -1; ++k)
                blend.Add(treeOutput->m_Entries[k].m_ClipIndex, clipTime, treeOutput->m_Entries[k].m_Weight);
            blend.WriteBones(&scene.bones[size_t(a * kBones)]);
        }
        benchmark::DoNotOptimize(scene.bones.back()->GetLocalPosition());
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kAnimators * kBones);
    torvik::DestroyBlendTreeWorkspace(treeWorkspace, alloc);
    torvik::DestroyBlendTreeOutput(treeOutput, alloc);
    torvik::DestroyValueArray(parameterValues, alloc);
    torvik::DestroyValueArrayConstant(parameters, alloc);
}

// The state machine's tree as plain arrays: per slot (current, next) each clip input's clip,
// weight and time, and the state machine mixer's three input weights.
class PlainStateMachineTree final : public torvik::StateMachineTree
{
public:
    static constexpr uint32_t kInputs = kClips;

    explicit PlainStateMachineTree(const std::vector<AnimationClip*>& clips) : m_Clips(&clips) {}

    void SetMachineInputWeight(uint32_t, uint32_t input, float weight) override { machineWeight[input] = weight; }
    void StartInterruption(uint32_t) override { std::swap(machineWeight[0], machineWeight[2]); }
    void CaptureInterruptionPose(uint32_t) override {}
    void FinishTransition(uint32_t, bool) override
    {
        // The old current mixer drops its clips; its pose input keeps its state.
        std::swap(slots[kCurrent], slots[kNext]);
        const float pose = slots[kNext].poseWeight;
        slots[kNext] = Mixer();
        slots[kNext].poseWeight = pose;
    }
    bool HasActiveInput(uint32_t, Slot slot) const override
    {
        for (const Input& input : slots[slot].inputs)
            if (input.weight > 0.0f)
                return true;
        return slots[slot].poseWeight > 0.0f;
    }
    float GetClipWeight(uint32_t, Slot slot, uint32_t input) const override
    {
        return input < kInputs ? slots[slot].inputs[input].weight : 0.0f;
    }
    void SetClipWeight(uint32_t, Slot slot, uint32_t input, float weight) override
    {
        if (input < kInputs)
            slots[slot].inputs[input].weight = weight;
    }
    float GetClipLength(uint32_t, Slot slot, uint32_t input) const override
    {
        if (input >= kInputs || slots[slot].inputs[input].clip < 0)
            return -1.0f;
        return (*m_Clips)[size_t(slots[slot].inputs[input].clip)]->GetLength();
    }
    void AssignClip(uint32_t, Slot slot, uint32_t input, int32_t clipIndex) override
    {
        if (input < kInputs && clipIndex < int32_t(m_Clips->size()))
            slots[slot].inputs[input].clip = clipIndex;
    }
    int32_t GetMessageFlags(uint32_t, Slot slot, uint32_t input) const override
    {
        return input < kInputs ? slots[slot].inputs[input].flags : 0;
    }
    void SetMessageFlags(uint32_t, Slot slot, uint32_t input, int32_t flags) override
    {
        if (input < kInputs)
            slots[slot].inputs[input].flags = flags;
    }
    void SetClipPlayback(uint32_t, Slot slot, uint32_t input, const torvik::StateClipPlayback& playback) override
    {
        if (input < kInputs)
            slots[slot].inputs[input].speed = playback.speed;
    }
    void SetClipTiming(uint32_t, Slot slot, uint32_t input, const torvik::StateClipTiming& timing) override
    {
        if (input < kInputs)
            slots[slot].inputs[input].time = timing.time;
    }
    void SetPoseWeight(uint32_t, Slot slot, float weight) override { slots[slot].poseWeight = weight; }
    void CapturePose(uint32_t, Slot) override {}

    struct Input
    {
        int32_t clip = -1;
        float weight = 0.0f;
        float time = 0.0f; // seconds
        float speed = 1.0f;
        int32_t flags = torvik::kStateMessageNotSet;
    };
    struct Mixer
    {
        Input inputs[kInputs];
        float poseWeight = 0.0f;
    };
    Mixer slots[2];
    float machineWeight[3] = {1.0f, 0.0f, 0.0f};

private:
    const std::vector<AnimationClip*>* m_Clips;
};

// One rig's own controller state, as each Animator keeps it.
struct PlainRig
{
    explicit PlainRig(const std::vector<AnimationClip*>& clips) : tree(clips) {}

    PlainStateMachineTree tree;
    torvik::StateMachineMemory* memory = nullptr;
    torvik::StateMachineWorkspace* workspace = nullptr;
    torvik::StateMachineOutput* output = nullptr;
    torvik::ValueArray* parameters = nullptr;
    torvik::GotoStateInfo gotoState;
    int32_t firstEval = 1;
};

void ControllerFrameByHand(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    torvik::memory::TorvikAllocator alloc(kMemAnimation);
    const torvik::ValueArrayConstant* parameterConstant = scene.constant->m_Values.Get();
    const torvik::ValueConstant& blendValue =
        parameterConstant->m_ValueArray[uint32_t(torvik::FindValueIndex(parameterConstant, kBlend))];
    HandBlend blend(scene, alloc);
    const uint32_t nodes = torvik::GetMaxBlendTreeNodeCount(*scene.machine);
    const float motionSetWeight = 1.0f;
    auto addRigs = [&](std::deque<PlainRig>& rigs, int count) {
        for (int a = 0; a < count; ++a)
        {
            PlainRig& rig = rigs.emplace_back(scene.clips);
            rig.memory = torvik::CreateStateMachineMemory(*scene.machine, alloc);
            rig.workspace = torvik::CreateStateMachineWorkspace(*scene.machine, nodes, alloc);
            rig.workspace->m_ValueConstant = parameterConstant;
            rig.output = torvik::CreateStateMachineOutput(alloc);
            rig.parameters = torvik::CreateValueArray(parameterConstant, alloc);
        }
    };
    auto destroyRigs = [&](std::deque<PlainRig>& rigs) {
        for (PlainRig& rig : rigs)
        {
            torvik::DestroyValueArray(rig.parameters, alloc);
            torvik::DestroyStateMachineOutput(rig.output, alloc);
            torvik::DestroyStateMachineWorkspace(rig.workspace, alloc);
            torvik::DestroyStateMachineMemory(rig.memory, alloc);
        }
        rigs.clear();
    };
    // One frame of every rig: bones holds each rig's kBones transforms in a row.
    auto plainFrame = [&](std::deque<PlainRig>& rigs, const std::vector<Transform*>& bones, int frame) {
        for (size_t a = 0; a < rigs.size(); ++a)
        {
            PlainRig& rig = rigs[a];
            rig.parameters->m_FloatValues[blendValue.m_Index] = BlendAt(frame, int(a));
            torvik::StateMachineInput input;
            input.m_DeltaTime = kStep;
            input.m_Clips = blend.muscles;
            input.m_ClipCount = kClips;
            input.m_Values = rig.parameters;
            input.m_MotionSetWeights = &motionSetWeight;
            input.m_GotoStateInfo = &rig.gotoState;
            input.m_FirstEval = rig.firstEval;
            torvik::EvaluateStateMachine(*scene.machine, input, *rig.output, *rig.memory, *rig.workspace, rig.tree);
            rig.firstEval = 0;

            blend.Begin();
            for (uint32_t slot = 0; slot < 2; ++slot)
                for (const PlainStateMachineTree::Input& in : rig.tree.slots[slot].inputs)
                {
                    const float weight = rig.tree.machineWeight[slot] * in.weight;
                    if (weight <= 0.0f || in.clip < 0)
                        continue;
                    const torvik::ClipMuscleConstant& muscle = *blend.muscles[in.clip];
                    const float length = scene.clips[size_t(in.clip)]->GetLength();
                    float phase = 0.0f, cycle = 0.0f;
                    const float clipTime =
                        torvik::ComputeLoopTime(muscle.m_LoopTime, phase, cycle, in.time < 0.0f, in.time / length,
                                                muscle.m_StartTime, muscle.m_StopTime, muscle.m_CycleOffset, in.speed);
                    blend.Add(in.clip, clipTime, weight);
                }
            blend.WriteBones(&bones[a * kBones]);
            bones[a * kBones]->GetParent()->QueueChangedSubtree();
        }
    };

    // Before measuring: a fresh Animator and a fresh plain rig, three frames each from the same
    // start, must pose the bones alike, or the reference does other work than the Animator.
    {
        GameObject* root = CreateGameObjectWithTransform("CheckRig");
        std::vector<Transform*> checkBones;
        for (int b = 0; b < kBones; ++b)
        {
            GameObject* bone = CreateGameObjectWithTransform(scene.paths[size_t(b)].c_str());
            bone->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
            checkBones.push_back(bone->QueryComponent<Transform>());
        }
        Animator* animator = static_cast<Animator*>(AddComponentOfClass(*root, Animator::kClassID));
        animator->SetController(scene.asset);
        animator->EnsureBound();
        DirectorManager& director = GetDirectorManager();
        DirectorFrameTimes times;
        times.deltaTime = times.unscaledDeltaTime = kStep;
        director.SetFrameTimes(times);
        std::deque<PlainRig> checkRigs;
        addRigs(checkRigs, 1);
        float worst = 0.0f;
        for (int frame = 0; frame < 3; ++frame)
        {
            animator->SetFloat(int32_t(kBlend), BlendAt(frame, 0));
            director.UpdatePerFrameTimes();
            director.ProcessFrame(3);
            director.ProcessFrame(4);
            std::vector<Vector3f> positions;
            std::vector<Quaternionf> rotations;
            for (Transform* bone : checkBones)
            {
                positions.push_back(bone->GetLocalPosition());
                rotations.push_back(bone->GetLocalRotation());
            }
            plainFrame(checkRigs, checkBones, frame);
            for (size_t b = 0; b < checkBones.size(); ++b)
            {
                const Vector3f dp = checkBones[b]->GetLocalPosition() - positions[b];
                const Quaternionf q = checkBones[b]->GetLocalRotation();
                const float dq = std::fabs(std::fabs(q.x * rotations[b].x + q.y * rotations[b].y +
                                                     q.z * rotations[b].z + q.w * rotations[b].w) -
                                           1.0f);
                worst = std::max({worst, std::fabs(dp.x), std::fabs(dp.y), std::fabs(dp.z), dq});
            }
        }
        destroyRigs(checkRigs);
        DestroyObjectChecked(root, true);
        if (worst > 1e-4f)
        {
            std::fprintf(stderr, "The plain rig's pose differs from the Animator's by %g.\n", double(worst));
            state.SkipWithError("the reference poses the bones otherwise than the Animator");
            return;
        }
    }

    std::deque<PlainRig> rigs;
    addRigs(rigs, kAnimators);
    int frame = 0;
    for (auto _ : state)
    {
        plainFrame(rigs, scene.bones, frame);
        benchmark::DoNotOptimize(scene.bones.back()->GetLocalPosition());
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kAnimators * kBones);
    // The state machine must have put the tree's clips on the state's inputs with weights that
    // add up to one, or the loop above blended nothing and measured too little.
    float total = 0.0f;
    for (const PlainStateMachineTree::Input& in : rigs.front().tree.slots[0].inputs)
        total += in.clip >= 0 ? in.weight : 0.0f;
    if (std::fabs(total - 1.0f) > 1e-4f)
        state.SkipWithError("the reference's state machine gave no clip weights");
    destroyRigs(rigs);
}
} // namespace

BENCHMARK(Animators);
BENCHMARK(ClipsBlendedByHand);
BENCHMARK(ControllerFrameByHand);
BENCHMARK_MAIN();
