// Audio filter benchmarks.
//
// Row 1: one second of 1024-frame stereo blocks through a script filter (Game.ToneFilter): the
// read callback copies each block into the managed filter array, calls "OnAudioFilterRead" and
// copies the samples back, under the filter mutex, against a plain loop doing the same copies and
// the same prepared call on the same thread. Items are blocks.
//
// Row 2: 10,000 updates of the six filter components (chorus, distortion, echo, high-pass,
// low-pass, reverb on a preset), against the same setParameter calls made directly on their
// units. Items are component updates.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Game/Toolkit/ToneFilter.h"
#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
constexpr unsigned kBlockFrames = 1024;
constexpr int kBlockChannels = 2;
constexpr int kBlocksPerSecond = 22050 / kBlockFrames + 1; // 22
constexpr int kUpdates = 10000;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s; nothing can be measured.\n", what);
    std::abort();
}

// The engine with the script runtime and the game's image, an audio manager on the no-sound
// output, a Game.ToneFilter behaviour with its filter unit, and the six filter components.
struct FilterBench
{
    AudioManager* manager = nullptr;
    CodeBehaviour* behaviour = nullptr;
    AudioCustomFilter* filter = nullptr;
    std::vector<AudioFilter*> components;

    static FilterBench& Get()
    {
        static FilterBench bench;
        return bench;
    }

private:
    FilterBench()
    {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetToDefaults();
        AudioManager::Settings settings;
        settings.sampleRate = 22050;
        settings.dspBufferSize = kBlockFrames;
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
        if (manager->GetFMODSystem() == nullptr)
            Fail("The audio manager did not start");

        GameObject* go = CreateGameObjectWithTransform("Tone");
        ScriptingClassPtr klass = FindScriptingClassByPath("Assembly-CSharp.dll", "Game", "ToneFilter");
        if (klass == nullptr)
            Fail("Game.ToneFilter is missing");
        behaviour = static_cast<CodeBehaviour*>(
            Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(behaviour);
        behaviour->SetScriptWithClass(klass, nullptr);
        void* memory = LabeledNew(sizeof(AudioCustomFilter), kMemAudio, alignof(AudioCustomFilter), __FILE__, __LINE__);
        filter = new (memory) AudioCustomFilter(behaviour);
        if (filter->GetDSP() == nullptr || behaviour->GetMethod(kSlotOnAudioFilterRead).IsEmpty())
            Fail("The script filter has no unit");

        components = {Add<AudioChorusFilter>(*go),   Add<AudioDistortionFilter>(*go), Add<AudioEchoFilter>(*go),
                      Add<AudioHighPassFilter>(*go), Add<AudioLowPassFilter>(*go),    Add<AudioReverbFilter>(*go)};
        static_cast<AudioReverbFilter*>(components.back())->m_ReverbPreset = AudioReverbFilter::kPresetHangar;
        for (AudioFilter* component : components)
            if (component->GetDSP() == nullptr)
                Fail("A filter component has no unit");
    }

    template<class T>
    static AudioFilter* Add(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        component->ResetToDefaults();
        go.AddComponentInternal(component);
        return component;
    }
};

std::vector<float> Block()
{
    std::vector<float> block(kBlockFrames * kBlockChannels);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.1f * std::sin(0.01f * i);
    return block;
}

void ScriptFilterBlocks(benchmark::State& state)
{
    FilterBench& bench = FilterBench::Get();
    std::vector<float> in = Block(), out(in.size());
    audiokit::DSPState dspState = {bench.filter->GetDSP(), nullptr};
    for (auto _ : state)
        for (int block = 0; block < kBlocksPerSecond; ++block)
            AudioCustomFilter::ReadCallback(&dspState, in.data(), out.data(), kBlockFrames, kBlockChannels,
                                            kBlockChannels);
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond);
}
BENCHMARK(ScriptFilterBlocks)->UseRealTime();

void PlainFilterBlocks(benchmark::State& state)
{
    FilterBench& bench = FilterBench::Get();
    std::vector<float> in = Block(), out(in.size());
    ScriptAudioBuffers& buffers = bench.manager->GetScriptAudioBuffers();
    std::recursive_mutex lock;
    const uint32_t n = kBlockFrames * kBlockChannels;
    ScriptAudioBuffers::Array array;
    {
        std::lock_guard<std::recursive_mutex> guard(buffers.GetFilterMutex());
        array = buffers.GetFilterReadArray(n);
    }
    ScriptingObjectPtr managed = ScriptingGCHandleGetTarget(array.pin);
    ScriptingObjectPtr instance = bench.behaviour->GetInstance();
    ScriptingMethodPtr method = bench.behaviour->GetMethod(kSlotOnAudioFilterRead).method;
    for (auto _ : state)
        for (int block = 0; block < kBlocksPerSecond; ++block)
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            std::memcpy(array.data, in.data(), sizeof(float) * n);
            ScriptingCall call(instance, method);
            call.instanceID = bench.behaviour->GetInstanceID();
            call.Arguments().AddObject(managed);
            call.Arguments().AddInt(kBlockChannels);
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception, false);
            if (exception == nullptr)
                std::memcpy(out.data(), array.data, sizeof(float) * n);
        }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond);
}
BENCHMARK(PlainFilterBlocks)->UseRealTime();

void FilterComponentUpdates(benchmark::State& state)
{
    FilterBench& bench = FilterBench::Get();
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
            bench.components[i % 6]->Update();
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(FilterComponentUpdates)->UseRealTime();

// The same parameter writes, index for index, straight on the units.
void KitFilterParameterWrites(benchmark::State& state)
{
    FilterBench& bench = FilterBench::Get();
    audiokit::DSP* units[6];
    for (int i = 0; i < 6; ++i)
        units[i] = bench.components[i]->GetDSP();
    const AudioChorusFilter& chorus = *static_cast<AudioChorusFilter*>(bench.components[0]);
    const AudioDistortionFilter& distortion = *static_cast<AudioDistortionFilter*>(bench.components[1]);
    const AudioEchoFilter& echo = *static_cast<AudioEchoFilter*>(bench.components[2]);
    const AudioHighPassFilter& highPass = *static_cast<AudioHighPassFilter*>(bench.components[3]);
    const AudioLowPassFilter& lowPass = *static_cast<AudioLowPassFilter*>(bench.components[4]);
    const AudioReverbFilter& reverb = *static_cast<AudioReverbFilter*>(bench.components[5]);
    const AudioReverbFilter::Preset& hangar = AudioReverbFilter::GetPreset(AudioReverbFilter::kPresetHangar);
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
            switch (i % 6)
            {
                case 0:
                    units[0]->setParameter(0, chorus.m_DryMix);
                    units[0]->setParameter(1, chorus.m_WetMix1);
                    units[0]->setParameter(2, chorus.m_WetMix2);
                    units[0]->setParameter(3, chorus.m_WetMix3);
                    units[0]->setParameter(4, chorus.m_Delay);
                    units[0]->setParameter(5, chorus.m_Rate);
                    units[0]->setParameter(6, chorus.m_Depth);
                    break;
                case 1: units[1]->setParameter(0, distortion.m_DistortionLevel); break;
                case 2:
                    units[2]->setParameter(0, static_cast<float>(echo.m_Delay));
                    units[2]->setParameter(1, echo.m_DecayRatio);
                    units[2]->setParameter(4, echo.m_WetMix);
                    units[2]->setParameter(3, echo.m_DryMix);
                    break;
                case 3:
                    units[3]->setParameter(0, highPass.m_CutoffFrequency);
                    units[3]->setParameter(1, highPass.m_HighpassResonanceQ);
                    break;
                case 4: units[4]->setParameter(1, lowPass.m_LowpassResonanceQ); break;
                default:
                    units[5]->setParameter(0, reverb.m_DryLevel);
                    units[5]->setParameter(1, static_cast<float>(hangar.room));
                    units[5]->setParameter(2, static_cast<float>(hangar.roomHF));
                    units[5]->setParameter(3, hangar.decayTime);
                    units[5]->setParameter(4, hangar.decayHFRatio);
                    units[5]->setParameter(5, static_cast<float>(hangar.reflections));
                    units[5]->setParameter(6, reverb.m_ReflectionsDelay);
                    units[5]->setParameter(7, static_cast<float>(hangar.reverb));
                    units[5]->setParameter(8, hangar.reverbDelay);
                    units[5]->setParameter(9, hangar.diffusion);
                    units[5]->setParameter(10, hangar.density);
                    units[5]->setParameter(11, hangar.hfReference);
                    units[5]->setParameter(12, static_cast<float>(hangar.roomLF));
                    units[5]->setParameter(13, hangar.lfReference);
                    break;
            }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(KitFilterParameterWrites)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
