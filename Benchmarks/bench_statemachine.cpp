// A frame of 1,000 controllers' state machines against the blend trees they weigh: each runs one
// layer whose state plays a freeform directional tree of 8 clips and tests 4 transitions (none
// holds) every frame, once on a plain playable tree of arrays (StateMachines) and once through
// 1,000 controller playables of one controller asset over their trees of mixer and clip playables
// (ControllerPlayables, RunStateMachines); the reference evaluates the same trees with the same
// parameters in a plain loop. Parameters move along seeded paths. Items are state machines
// evaluated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"

namespace
{
using namespace torvik;

constexpr int kControllers = 1000;
constexpr uint32_t kClips = 8;
constexpr uint32_t kX = 1, kY = 2, kGate = 3;

// One motion set: two state mixers of 9 clip inputs and a pose each, wired to the three inputs of
// the state machine mixer.
class ArrayTree : public StateMachineTree
{
public:
    struct Input
    {
        float weight = 0;
        int32_t clip = -1;
        int32_t flags = kStateMessageNotSet;
        float time = 0;
        float speed = 1;
    };
    struct Mixer
    {
        Input inputs[kClips + 1];
        float pose = 0;
    };

    void SetMachineInputWeight(uint32_t, uint32_t input, float weight) override { machine[input] = weight; }
    void StartInterruption(uint32_t) override { std::swap(wiring[0], wiring[2]); }
    void CaptureInterruptionPose(uint32_t) override {}
    void FinishTransition(uint32_t, bool interrupted) override
    {
        if (interrupted)
        {
            const int old0 = wiring[0];
            wiring[0] = wiring[1];
            wiring[1] = wiring[2];
            wiring[2] = old0;
            return;
        }
        std::swap(wiring[0], wiring[1]);
        for (Input& input : mixers[wiring[1]].inputs)
        {
            input.weight = 0;
            input.clip = -1;
        }
    }
    bool HasActiveInput(uint32_t, Slot slot) const override
    {
        const Mixer* m = At(slot);
        if (m == nullptr)
            return false;
        if (m->pose != 0)
            return true;
        for (const Input& input : m->inputs)
            if (input.weight != 0)
                return true;
        return false;
    }
    float GetClipWeight(uint32_t, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(slot);
        return m != nullptr ? m->inputs[j].weight : 0.0f;
    }
    void SetClipWeight(uint32_t, Slot slot, uint32_t j, float weight) override
    {
        if (Mixer* m = At(slot))
            m->inputs[j].weight = weight;
    }
    float GetClipLength(uint32_t, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(slot);
        return m != nullptr && m->inputs[j].clip >= 0 ? 1.0f + 0.25f * float(m->inputs[j].clip) : -1.0f;
    }
    void AssignClip(uint32_t, Slot slot, uint32_t j, int32_t clip) override
    {
        if (Mixer* m = At(slot))
            m->inputs[j].clip = clip;
    }
    int32_t GetMessageFlags(uint32_t, Slot slot, uint32_t j) const override
    {
        const Mixer* m = At(slot);
        return m != nullptr ? m->inputs[j].flags : kStateMessageNotSet;
    }
    void SetMessageFlags(uint32_t, Slot slot, uint32_t j, int32_t flags) override
    {
        if (Mixer* m = At(slot))
            m->inputs[j].flags = flags;
    }
    void SetClipPlayback(uint32_t, Slot slot, uint32_t j, const StateClipPlayback& playback) override
    {
        if (Mixer* m = At(slot))
            m->inputs[j].speed = playback.speed;
    }
    void SetClipTiming(uint32_t, Slot slot, uint32_t j, const StateClipTiming& timing) override
    {
        if (Mixer* m = At(slot))
            m->inputs[j].time = timing.time;
    }
    void SetPoseWeight(uint32_t, Slot slot, float weight) override
    {
        if (Mixer* m = At(slot))
            m->pose = weight;
    }
    void CapturePose(uint32_t, Slot) override {}

private:
    Mixer* At(Slot slot) { return wiring[slot] == 2 ? nullptr : &mixers[wiring[slot]]; }
    const Mixer* At(Slot slot) const { return wiring[slot] == 2 ? nullptr : &mixers[wiring[slot]]; }

    Mixer mixers[2];
    int wiring[3] = {0, 1, 2};
    float machine[3] = {0, 0, 0};
};

struct Controllers
{
    // constantAlloc: where the constant lives (a controller asset's allocator for the playables).
    explicit Controllers(memory::Allocator* constantAlloc = nullptr)
        : build(constantAlloc != nullptr ? *constantAlloc : chain)
        , clipList({1, 1.25f, 1.5f, 1.75f, 2, 2.25f, 2.5f, 2.75f})
    {
        torvik_test::BlendTreeBuilder tree(build.alloc);
        std::vector<uint32_t> children;
        std::vector<float2> positions;
        for (uint32_t i = 0; i < kClips; ++i)
        {
            const float angle = 6.2831853f * float(i) / float(kClips);
            const float radius = i % 2 == 0 ? 1.0f : 2.0f;
            children.push_back(i + 1);
            positions.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
        }
        tree.TwoD(kBlendFreeformDirectional2D, kX, kY, children, positions);
        for (uint32_t i = 0; i < kClips; ++i)
            tree.Leaf(i);
        blendTree = tree.Finish();
        // Four transitions tested every frame; the gate never opens.
        std::vector<TransitionConstant*> transitions;
        for (uint32_t t = 0; t < 4; ++t)
            transitions.push_back(build.Transition(1, {build.Condition(kConditionGreater, kGate, 100.0f + float(t))}));
        StateMachineConstant* machine =
            build.StateMachine({build.State(1, {blendTree}, transitions), build.State(2, {})}, 1);
        constant = build.Controller({build.Layer(0, 0, 1)}, {machine},
                                    {{kX, kFloatType}, {kY, kFloatType}, {kGate, kFloatType}});
        stateMachine = machine;

        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-2.0f, 2.0f);
        for (int c = 0; c < kControllers; ++c)
        {
            memories.push_back(CreateControllerMemory(*constant, alloc));
            workspaces.push_back(CreateControllerWorkspace(*constant, alloc));
            inputs.emplace_back();
            StateMachineInput& in = inputs.back();
            in.m_DeltaTime = 1.0f / 30.0f;
            in.m_Values = memories.back()->m_Values.Get();
            in.m_Clips = clipList.Get();
            in.m_ClipCount = clipList.Count();
            in.m_FirstEval = 2;
            phases.push_back({u(random), u(random)});
        }
        gotos.resize(kControllers);
        for (int c = 0; c < kControllers; ++c)
            inputs[size_t(c)].m_GotoStateInfo = &gotos[size_t(c)];
        trees.resize(kControllers);
        references.resize(kControllers);
        for (int c = 0; c < kControllers; ++c)
        {
            references[size_t(c)].output = CreateBlendTreeOutput(kClips, alloc);
            references[size_t(c)].workspace = CreateBlendTreeWorkspace(blendTree->m_NodeCount, alloc);
        }
    }
    ~Controllers()
    {
        for (auto& r : references)
        {
            DestroyBlendTreeOutput(r.output, alloc);
            DestroyBlendTreeWorkspace(r.workspace, alloc);
        }
        for (ControllerWorkspace* w : workspaces)
            DestroyControllerWorkspace(w, alloc);
        for (ControllerMemory* m : memories)
            DestroyControllerMemory(m, alloc);
    }

    // Moves every controller's parameters one frame along its path.
    void Step()
    {
        time += 1.0f / 30.0f;
        for (int c = 0; c < kControllers; ++c)
        {
            ValueArray& values = *memories[size_t(c)]->m_Values;
            values.m_FloatValues[0] = 2.0f * std::sin(time + phases[size_t(c)].first);
            values.m_FloatValues[1] = 2.0f * std::cos(0.7f * time + phases[size_t(c)].second);
        }
    }

    struct Reference
    {
        BlendTreeOutput* output;
        BlendTreeWorkspace* workspace;
    };

    memory::ChainedAllocator chain;
    memory::TorvikAllocator alloc{kMemAnimation};
    torvik_test::ControllerBuilder build;
    torvik_test::ClipList clipList;
    BlendTreeConstant* blendTree;
    StateMachineConstant* stateMachine;
    ControllerConstant* constant;
    std::vector<ControllerMemory*> memories;
    std::vector<ControllerWorkspace*> workspaces;
    std::vector<StateMachineInput> inputs;
    std::vector<GotoStateInfo> gotos;
    std::vector<ArrayTree> trees;
    std::vector<Reference> references;
    std::vector<std::pair<float, float>> phases;
    float time = 0;
};

void StateMachines(benchmark::State& state)
{
    Controllers c;
    for (auto _ : state)
    {
        c.Step();
        for (int i = 0; i < kControllers; ++i)
        {
            ControllerWorkspace& w = *c.workspaces[size_t(i)];
            EvaluateStateMachine(*c.stateMachine, c.inputs[size_t(i)], *w.m_StateMachineOutput[0],
                                 *c.memories[size_t(i)]->m_StateMachineMemory[0], *w.m_StateMachineWorkspace[0],
                                 c.trees[size_t(i)]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}

// The same controllers as playables of one controller asset, whose clips have the reference's
// lengths.
struct Playables
{
    Playables()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        asset = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controllers = std::make_unique<Controllers>(&asset->GetAllocator());
        for (const ClipMuscleConstant& constant : controllers->clipList.constants)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            memory::Allocator& alloc = clip->GetClipAllocator();
            auto* muscle = new (alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
            muscle->m_StopTime = constant.m_StopTime;
            muscle->m_Clip.Set(new (alloc.Allocate(sizeof(Clip), 16)) Clip());
            clip->SetMuscleClip(muscle, sizeof(ClipMuscleConstant));
            clips.push_back(clip);
            asset->GetAnimationClipList().push_back(clip);
        }
        asset->SetConstant(controllers->constant, 4096);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-2.0f, 2.0f);
        for (int c = 0; c < kControllers; ++c)
        {
            playables.push_back(new AnimatorControllerPlayable);
            playables.back()->SetController(asset);
            phases.push_back({u(random), u(random)});
        }
        if (!playables.front()->IsValid())
        {
            std::fprintf(stderr, "The benchmark's controller is not valid.\n");
            std::abort();
        }
    }
    ~Playables()
    {
        for (AnimatorControllerPlayable* playable : playables)
        {
            ReleaseTree(playable);
            playable->DestroyTree();
        }
        Object::Destroy(asset);
        for (AnimationClip* clip : clips)
            Object::Destroy(clip);
    }
    void Step()
    {
        time += 1.0f / 30.0f;
        for (int c = 0; c < kControllers; ++c)
        {
            ValueArray& values = *playables[size_t(c)]->GetControllerMemory()->m_Values;
            values.m_FloatValues[0] = 2.0f * std::sin(time + phases[size_t(c)].first);
            values.m_FloatValues[1] = 2.0f * std::cos(0.7f * time + phases[size_t(c)].second);
        }
    }

    AnimatorController* asset = nullptr;
    std::unique_ptr<Controllers> controllers;
    std::vector<AnimationClip*> clips;
    std::vector<AnimatorControllerPlayable*> playables;
    std::vector<std::pair<float, float>> phases;
    float time = 0;
};

void ControllerPlayables(benchmark::State& state)
{
    Playables p;
    for (auto _ : state)
    {
        p.Step();
        for (AnimatorControllerPlayable* playable : p.playables)
            playable->RunStateMachines(1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}

void BlendTreesReference(benchmark::State& state)
{
    Controllers c;
    for (auto _ : state)
    {
        c.Step();
        for (int i = 0; i < kControllers; ++i)
        {
            Controllers::Reference& r = c.references[size_t(i)];
            EvaluateBlendTree(*c.blendTree, c.constant->m_Values.Get(), c.memories[size_t(i)]->m_Values.Get(),
                              *r.output, *r.workspace, c.clipList.Get(), c.clipList.Count());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
} // namespace

BENCHMARK(StateMachines);
BENCHMARK(ControllerPlayables);
BENCHMARK(BlendTreesReference);
