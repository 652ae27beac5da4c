// Clip sampling of the animation core against the plain work it replaces: 100 baked clips of
// 50 curves (30 keys a second over 2 s) sampled at successive 1/60 s steps, rewinding at the end.
// The streamed clips are measured against AnimationCurve::Evaluate of the same 5,000 source
// curves (each with its own cache) at the same times; the same clips baked dense at 60 Hz
// against linear interpolation of the same sample rows in a plain loop. Items are curves sampled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

namespace
{
constexpr int kClipCount = 100;
constexpr int kCurvesPerClip = 50;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kDuration = 2.0f;

struct Clips
{
    torvik::memory::TorvikAllocator alloc{kMemAnimation};
    std::vector<AnimationCurve> curves; // kClipCount x kCurvesPerClip sources
    std::vector<torvik::ClipMuscleConstant*> baked;
    std::vector<torvik::ClipMemory*> memories;
    std::vector<torvik::ClipOutput*> outputs;
    std::vector<std::vector<int32_t>> curveIndex;

    explicit Clips(bool dense)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        curves.resize(size_t(kClipCount) * kCurvesPerClip);
        for (AnimationCurve& curve : curves)
            for (int k = 0; k <= 60; ++k)
            {
                const float slope = u(random) * 4.0f;
                curve.AddKey(Keyframe(k / 30.0f, u(random), slope, slope));
            }
        AnimationClipBakeSettings settings;
        settings.dense = dense;
        settings.sampleRate = 60.0f;
        settings.startTime = 0.0f;
        settings.stopTime = kDuration;
        curveIndex.resize(kClipCount);
        for (int c = 0; c < kClipCount; ++c)
        {
            std::vector<AnimationClipBakeGroup> groups;
            for (int g = 0; g < kCurvesPerClip; g += 5)
            {
                AnimationClipBakeGroup group;
                group.id = uint32_t(g);
                group.type = torvik::kFloatType;
                for (int i = g; i < g + 5; ++i)
                    group.curves.push_back(&curves[size_t(c) * kCurvesPerClip + i]);
                groups.push_back(group);
            }
            baked.push_back(BakeAnimationClip(groups, settings, alloc, &curveIndex[c]));
            const torvik::Clip* clip = baked.back()->m_Clip.Get();
            memories.push_back(torvik::CreateClipMemory(clip, torvik::GetClipCurveCount(*clip), alloc));
            outputs.push_back(torvik::CreateClipOutput(clip, alloc));
        }
    }
    ~Clips()
    {
        for (int c = 0; c < kClipCount; ++c)
        {
            torvik::DestroyClipOutput(outputs[c], alloc);
            torvik::DestroyClipMemory(memories[c], alloc);
            torvik::DestroyClipMuscleConstant(baked[c], alloc);
        }
    }
};

float NextTime(float t)
{
    t += kStep;
    return t > kDuration ? 0.0f : t;
}

void EvaluateAll(Clips& clips, float t)
{
    for (int c = 0; c < kClipCount; ++c)
        torvik::EvaluateClip(clips.baked[c]->m_Clip.Get(), t, clips.memories[c], clips.outputs[c]);
}

void SampleClips(benchmark::State& state, bool dense)
{
    Clips clips(dense);
    float t = 0.0f;
    for (auto _ : state)
    {
        EvaluateAll(clips, t);
        benchmark::DoNotOptimize(clips.outputs[kClipCount - 1]->m_Values[0]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kClipCount * kCurvesPerClip);
}

void StreamedClips(benchmark::State& state)
{
    SampleClips(state, false);
}

void StreamedReference(benchmark::State& state)
{
    Clips clips(false);
    std::vector<AnimationCurve::Cache> caches(clips.curves.size());
    std::vector<float> values(clips.curves.size());
    float t = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < clips.curves.size(); ++i)
            values[i] = clips.curves[i].Evaluate(t, &caches[i]);
        benchmark::DoNotOptimize(values.back());
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kClipCount * kCurvesPerClip);
}

void DenseClips(benchmark::State& state)
{
    SampleClips(state, true);
}

// The same rows interpolated in a plain loop per clip.
void DenseReference(benchmark::State& state)
{
    Clips clips(true);
    std::vector<float> values(clips.curves.size());
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int c = 0; c < kClipCount; ++c)
        {
            const torvik::DenseClip& dense = clips.baked[c]->m_Clip->m_DenseClip;
            const float x = (t - dense.m_BeginTime) * dense.m_SampleRate;
            const int row = std::min(int(x), dense.m_FrameCount - 1);
            const int next = std::min(row + 1, dense.m_FrameCount - 1);
            const float f = x - float(int(x));
            const uint32_t n = dense.m_CurveCount;
            const float* a = dense.m_SampleArray.Get() + size_t(row) * n;
            const float* b = dense.m_SampleArray.Get() + size_t(next) * n;
            float* out = values.data() + size_t(c) * kCurvesPerClip;
            for (uint32_t j = 0; j < n; ++j)
                out[j] = a[j] + f * (b[j] - a[j]);
        }
        benchmark::DoNotOptimize(values.back());
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kClipCount * kCurvesPerClip);
}
} // namespace

BENCHMARK(StreamedClips);
BENCHMARK(StreamedReference);
BENCHMARK(DenseClips);
BENCHMARK(DenseReference);
