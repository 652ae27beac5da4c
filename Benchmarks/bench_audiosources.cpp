// Audio source benchmarks.
//
// AudioManagerUpdate64Sources: one AudioManager::Update with 64 playing, looping 3D sources
// (half logarithmic, half on a three-key custom roll-off curve, Doppler on, a low-pass filter on
// eight of them) around a listener, the sources moving a little every frame: the listener's and
// every source's 3D update (distances, curve reads, pan, spread, reverb send, Doppler, volume) and
// the kit's update, which asks each channel's distance gain through the roll-off callback.
// PlainUpdate64Sources: a plain loop doing the same essential work on the same kit channels: the
// same distances, curve values, gains and Doppler factors, the same kit channel calls and the
// kit's update with a plain roll-off callback (the live check, the 3D attributes, pan level,
// spread, pan, reverb send, frequency, volume and the group's audibility, and the low-pass cutoff
// of eight). Items are source updates.
//
// The mixer row of the audio milestone (AudioMixerRuntime::Update during a transition) waits for
// the mixer runtime.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchAudioTone.h"
#include "Benchmarks/BenchEngine.h"
#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"

namespace
{
constexpr int kSources = 64;
constexpr int kLowPassed = 8;

Transform& TransformOf(Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().GetTransformComponent());
}

Vector3f PathPoint(int i, float t)
{
    return Vector3f(10 * std::sin(0.3f * i + t), 0.5f * i, 10 * std::cos(0.3f * i + t) + 5);
}

// The engine with an audio manager on the no-sound output, a listener and 64 playing sources.
struct SourceBench
{
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    AudioListener* listener = nullptr;
    std::vector<AudioSource*> sources;

    static SourceBench& Get()
    {
        static SourceBench bench;
        return bench;
    }

private:
    SourceBench()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetToDefaults();
        AudioManager::Settings settings;
        settings.sampleRate = 22050;
        settings.virtualVoiceCount = 512;
        settings.realVoiceCount = 64;
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
        clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        const std::string path = WriteBenchTone("bench_audiosources", 22050);
        clip->m_Frequency = 22050;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        clip->m_Resource.m_Source = path.c_str();
        clip->m_Resource.m_Size = 44 + 22050 * 2;
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        if (manager->GetFMODSystem() == nullptr || clip->GetSoundLoadState() != SoundHandle::kLoadStateLoaded)
        {
            std::fprintf(stderr, "The audio manager or the clip did not start; nothing can be measured.\n");
            std::abort();
        }
        GameObject* ears = CreateGameObjectWithTransform("Ears");
        listener = static_cast<AudioListener*>(
            Object::Produce(TypeOf<AudioListener>(), 0, kMemBaseObject, kCreateObjectDefault));
        ears->AddComponentInternal(listener);
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("Source");
            static_cast<Transform*>(go->GetTransformComponent())->SetPosition(PathPoint(i, 0));
            AudioSource* source = static_cast<AudioSource*>(
                Object::Produce(TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(source);
            if (i < kLowPassed)
            {
                auto* lowPass = static_cast<AudioLowPassFilter*>(
                    Object::Produce(TypeOf<AudioLowPassFilter>(), 0, kMemBaseObject, kCreateObjectDefault));
                lowPass->ResetToDefaults();
                Keyframe keys[] = {Keyframe(0, 1), Keyframe(0.1f, 0.2f)};
                lowPass->GetCustomLowpassLevelCurve().Assign(keys, keys + 2);
                go->AddComponentInternal(lowPass);
            }
            if (i % 2 == 1)
            {
                source->m_RolloffMode = AudioSource::kRolloffCustom;
                Keyframe keys[] = {Keyframe(0, 1), Keyframe(0.02f, 0.5f), Keyframe(0.1f, 0)};
                source->GetCustomCurve(AudioSource::kRolloffCurve).Assign(keys, keys + 3);
            }
            source->SetClip(clip);
            source->SetLoop(true);
            source->Play();
            sources.push_back(source);
        }
        manager->Update();
        if (manager->GetPlayingSourceCount() != kSources)
        {
            std::fprintf(stderr, "Not every source plays; nothing can be measured.\n");
            std::abort();
        }
    }
};

void AudioManagerUpdate64Sources(benchmark::State& state)
{
    SourceBench& bench = SourceBench::Get();
    float t = 0;
    for (auto _ : state)
    {
        t += 0.001f;
        for (int i = 0; i < kSources; ++i)
            TransformOf(*bench.sources[i]).SetPosition(PathPoint(i, t));
        bench.manager->Update();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(AudioManagerUpdate64Sources)->UseRealTime();

// What the plain loop keeps per source.
struct PlainSource
{
    audiokit::Channel* channel;
    Vector3f last;
    bool custom;
    AnimationCurve* curve;
    AnimationCurve* lowPassCurve;
    audiokit::DSP* lowPass;
    audiokit::ChannelGroup* group;
};
std::unordered_map<audiokit::Channel*, float>* s_Gains = nullptr;

// The gain the loop worked out for the channel this frame.
float PlainRolloff(audiokit::Channel* channel, float)
{
    auto it = s_Gains->find(channel);
    return it != s_Gains->end() ? it->second : 1.0f;
}

void PlainUpdate64Sources(benchmark::State& state)
{
    SourceBench& bench = SourceBench::Get();
    std::vector<PlainSource> plain;
    for (int i = 0; i < kSources; ++i)
    {
        AudioSource* s = bench.sources[i];
        AudioLowPassFilter* lp = s->GetGameObject().QueryComponent<AudioLowPassFilter>();
        plain.push_back({s->GetMainChannel()->GetFMODChannel(), PathPoint(i, 0), i % 2 == 1,
                         &s->GetCustomCurve(AudioSource::kRolloffCurve),
                         lp != nullptr ? &lp->GetCustomLowpassLevelCurve() : nullptr,
                         lp != nullptr ? lp->GetDSP() : nullptr, s->GetDryGroup()});
    }
    std::unordered_map<audiokit::Channel*, float> gains;
    for (const PlainSource& p : plain)
        gains[p.channel] = 1.0f;
    s_Gains = &gains;
    audiokit::System* system = bench.manager->GetFMODSystem();
    system->set3DRolloffCallback(&PlainRolloff);
    const Vector3f ears(0, 0, 0);
    float t = 0;
    for (auto _ : state)
    {
        t += 0.001f;
        const audiokit::Vector zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
        system->set3DListenerAttributes(0, &zero, &zero, &forward, &up);
        for (int i = 0; i < kSources; ++i)
        {
            PlainSource& p = plain[i];
            // The same movement as the engine loop's, read back from the transform.
            bool playing = false;
            p.channel->isPlaying(&playing);
            Transform& transform = TransformOf(*bench.sources[i]);
            transform.SetPosition(PathPoint(i, t));
            const Vector3f pos = transform.GetPosition();
            const Vector3f v = (pos - p.last) * 60.0f;
            const audiokit::Vector kp{pos.x, pos.y, pos.z}, kv{v.x, v.y, v.z};
            p.channel->set3DAttributes(&kp, &kv);
            const float d = Magnitude(pos - ears);
            if (p.lowPass != nullptr)
                p.lowPass->setParameter(0, std::min(p.lowPassCurve->Evaluate(d / 500), 1.0f) * 21990 + 10);
            p.channel->set3DPanLevel(1.0f);
            p.channel->set3DSpread(0.0f);
            p.channel->setPan(0.0f);
            audiokit::ReverbChannelProperties props{};
            p.channel->getReverbProperties(&props);
            props.Room = 0;
            p.channel->setReverbProperties(&props);
            const float w = d > 0 ? Dot(v, pos - ears) / d : 0;
            const float doppler = std::max((340 - w) / 340, 0.000001f);
            p.channel->setFrequency(22050 * doppler);
            p.channel->setVolume(1.0f);
            p.group->setAudibilityFactor(1.0f);
            gains[p.channel] = p.custom ? std::clamp(p.curve->Evaluate(d / 500), 0.0f, 1.0f)
                                        : std::clamp(1 / std::max(d, 1e-6f), 0.0f, 1.0f);
            p.last = pos;
        }
        system->update();
    }
    system->set3DRolloffCallback(&AudioSource::RolloffCallback);
    s_Gains = nullptr;
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(PlainUpdate64Sources)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
