// Animation playables: one Evaluate of a mixer over four clip playables (each sampling a clip of
// 50 streamed float curves, weights 0.4, 0.3, 0.2 and 0.1) into an output, with the owner's output
// clean-up around it, against the same work called directly: EvaluateClip, ValueArrayFromClip and
// ValueArrayBlend per clip into arrays made once, then ValueArrayBlendEnd. Both advance the clips
// by 1/60 s a step and rewind at the end. Items are curves sampled.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

namespace
{
constexpr int kClips = 4;
constexpr int kCurves = 50;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kDuration = 2.0f;
constexpr float kWeights[kClips] = {0.4f, 0.3f, 0.2f, 0.1f};

struct ClipSet
{
    torvik::memory::TorvikAllocator alloc{kMemAnimation};
    std::vector<AnimationCurve> curves;
    std::vector<AnimationClip*> clips;
    std::vector<std::vector<int16_t>> floatIndex;
    std::vector<AnimationClipBindingEntry> bindings;
    torvik::ValueArrayConstant* valueConstant = nullptr;
    torvik::ValueArray* defaults = nullptr;
    AnimatorEvaluationConstant constant;

    static ClipSet& Get()
    {
        static ClipSet* set = new ClipSet; // kept for the program's life, like the engine
        return *set;
    }

private:
    ClipSet()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        curves.resize(size_t(kClips) * kCurves);
        for (AnimationCurve& curve : curves)
            for (int k = 0; k <= 60; ++k)
            {
                const float slope = u(random) * 4.0f;
                curve.AddKey(Keyframe(k / 30.0f, u(random), slope, slope));
            }
        valueConstant = torvik::CreateValueArrayConstant(torvik::kFloatType, kCurves, alloc);
        defaults = torvik::CreateValueArray(valueConstant, alloc);
        AnimationClipBakeSettings settings;
        settings.stopTime = kDuration;
        floatIndex.resize(kClips);
        for (int c = 0; c < kClips; ++c)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            AnimationClipBakeGroup group;
            group.type = torvik::kFloatType;
            for (int i = 0; i < kCurves; ++i)
                group.curves.push_back(&curves[size_t(c) * kCurves + i]);
            std::vector<int32_t> curveIndex;
            torvik::ClipMuscleConstant* muscle =
                BakeAnimationClip({group}, settings, clip->GetClipAllocator(), &curveIndex);
            clip->SetMuscleClip(muscle, uint32_t(sizeof(torvik::ClipMuscleConstant)));
            for (int i = 0; i < kCurves; ++i)
                floatIndex[c].push_back(int16_t(curveIndex[i]));
            clips.push_back(clip);
        }
        for (int c = 0; c < kClips; ++c)
        {
            AnimationClipBindingEntry entry;
            entry.clip = clips[c];
            entry.curveCount = uint32_t(kCurves);
            entry.bindings.m_FloatIndex = floatIndex[c].data();
            bindings.push_back(entry);
        }
        constant.valueArrayConstant = valueConstant;
        constant.defaultValues = defaults;
        constant.clipBindings = bindings.data();
        constant.clipBindingCount = kClips;
    }
};

float NextTime(float t)
{
    t += kStep;
    return t > kDuration ? 0.0f : t;
}

void MixerOverClipPlayables(benchmark::State& state)
{
    ClipSet& set = ClipSet::Get();
    AnimationMixerPlayable* mixer = new AnimationMixerPlayable;
    std::vector<AnimationClipPlayable*> inputs;
    for (int c = 0; c < kClips; ++c)
    {
        AnimationClipPlayable* clip = new AnimationClipPlayable;
        AnimationClipPlayable::SetAnimationClip(clip, set.clips[c]);
        AnimationPlayable::ConnectInput(clip, mixer, 0, -1);
        Playable::SetInputWeight(mixer, c, kWeights[c]);
        inputs.push_back(clip);
    }
    AllocateMemoryTree(mixer, set.constant);
    torvik::AnimationOutput* output = torvik::CreateAnimationOutput(set.valueConstant, false, false, false, set.alloc);
    const AnimationEvaluationInput input;
    float t = 0.0f;
    for (auto _ : state)
    {
        for (AnimationClipPlayable* clip : inputs)
            clip->SetTime(t);
        AnimationEvaluationOutput out{output, 0};
        AnimationPlayable::ClearOutput(set.constant, input, out);
        mixer->Evaluate(set.constant, input, out);
        AnimationPlayable::FinishOutput(set.constant, input, out);
        benchmark::DoNotOptimize(output->m_Values->m_FloatValues[kCurves - 1]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kClips * kCurves);
    torvik::DestroyAnimationOutput(output, set.alloc);
    mixer->DestroyTree();
}

void DirectCalls(benchmark::State& state)
{
    ClipSet& set = ClipSet::Get();
    std::vector<torvik::ClipMemory*> memories;
    std::vector<torvik::ClipOutput*> samples;
    for (int c = 0; c < kClips; ++c)
    {
        const torvik::Clip* clip = set.clips[c]->GetMuscleClip()->m_Clip.Get();
        memories.push_back(torvik::CreateClipMemory(clip, torvik::GetClipCurveCount(*clip), set.alloc));
        samples.push_back(torvik::CreateClipOutput(clip, set.alloc));
    }
    torvik::ValueArray* values = torvik::CreateValueArray(set.valueConstant, set.alloc);
    torvik::ValueArrayMask* mask = torvik::CreateValueArrayMask(set.valueConstant, set.alloc);
    torvik::ValueArray* sum = torvik::CreateValueArray(set.valueConstant, set.alloc);
    torvik::ValueArrayMask* sumMask = torvik::CreateValueArrayMask(set.valueConstant, set.alloc);
    torvik::ValueArrayWeight* weights = torvik::CreateValueArrayWeight(set.valueConstant, set.alloc);
    float t = 0.0f;
    for (auto _ : state)
    {
        torvik::ClearValueArrayMask(sumMask);
        for (int c = 0; c < kClips; ++c)
        {
            const torvik::ClipMuscleConstant* muscle = set.clips[c]->GetMuscleClip();
            torvik::EvaluateClip(muscle->m_Clip.Get(), t, memories[c], samples[c]);
            torvik::ValueArrayFromClip(set.defaults, muscle, samples[c], set.bindings[c].bindings, sizeof(int32_t),
                                       values, mask, false);
            torvik::ValueArrayBlend(sum, weights, sumMask, values, mask, kWeights[c]);
        }
        torvik::ValueArrayBlendEnd(sum, sumMask, weights, set.defaults);
        benchmark::DoNotOptimize(sum->m_FloatValues[kCurves - 1]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kClips * kCurves);
    torvik::DestroyValueArrayWeight(weights, set.alloc);
    torvik::DestroyValueArrayMask(sumMask, set.alloc);
    torvik::DestroyValueArray(sum, set.alloc);
    torvik::DestroyValueArrayMask(mask, set.alloc);
    torvik::DestroyValueArray(values, set.alloc);
    for (int c = 0; c < kClips; ++c)
    {
        torvik::DestroyClipOutput(samples[c], set.alloc);
        torvik::DestroyClipMemory(memories[c], set.alloc);
    }
}
} // namespace

BENCHMARK(MixerOverClipPlayables);
BENCHMARK(DirectCalls);
BENCHMARK_MAIN();
