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
//
// AudioMixerRuntimeUpdate: one AudioMixerRuntime::Update of a 16-group, 200-parameter mixer (every
// group with a low-pass and an echo on wet levels, twelve with a distortion) while a transition
// between two snapshots that differ in every value runs, so every value changes every frame: the
// interpolation, the changed flags, the decibel gains, the kit calls for every changed value
// (audibility factor and fader gain, pitch, wet and dry mixes with the bypass check, effect
// parameters) and the walk for anything playing. PlainMixerUpdate: a plain loop interpolating the
// same arrays and making the same kit calls on the same units and connections. Items are
// parameters.

#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Utilities/CRC32.h"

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
        manager = StartBenchAudioManager(512);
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

constexpr uint32_t kMixerGroups = 16;
constexpr uint32_t kDistorted = 12;

// The mixer: groups with volume and pitch, then per group a low-pass (wet, cutoff, resonance), an
// echo (wet and its five) and on twelve a distortion (wet, level): 200 parameters.
AudioMixerConstantData BenchMixerConstant()
{
    AudioMixerConstantData data;
    uint32_t next = 0;
    std::vector<float> a, b;
    auto parameter = [&](float from, float to) {
        a.push_back(from);
        b.push_back(to);
        return next++;
    };
    for (uint32_t g = 0; g < kMixerGroups; ++g)
    {
        AudioMixerGroupConstantData group;
        group.parentConstantIndex = g == 0 ? -1 : 0;
        group.volumeIndex = parameter(0.0f, -12.0f);
        group.pitchIndex = parameter(1.0f, 0.8f);
        data.groups.push_back(group);
        data.groupGUIDs.push_back(MixerGUIDFromName("bench#" + std::to_string(g)));
        const std::string name = "G" + std::to_string(g);
        data.groupNameBuffer.insert(data.groupNameBuffer.end(), name.begin(), name.end());
        data.groupNameBuffer.push_back(0);
    }
    for (uint32_t g = 0; g < kMixerGroups; ++g)
    {
        struct Effect
        {
            int32_t type;
            std::vector<std::pair<float, float>> values;
        };
        std::vector<Effect> effects = {{3, {{5000, 1000}, {1, 2}}},
                                       {6, {{500, 250}, {0.5f, 0.3f}, {0, 0}, {1, 0.9f}, {1, 0.8f}}}};
        if (g < kDistorted)
            effects.push_back({8, {{0.5f, 0.2f}}});
        uint32_t previous = kMixerNoIndex;
        for (const Effect& e : effects)
        {
            AudioMixerEffectConstantData effect;
            effect.type = e.type;
            effect.groupConstantIndex = g;
            effect.prevEffectIndex = previous;
            effect.wetMixLevelIndex = parameter(-3.0f, -9.0f);
            for (const auto& [from, to] : e.values)
                effect.parameterIndices.push_back(parameter(from, to));
            previous = static_cast<uint32_t>(data.effects.size());
            data.effects.push_back(effect);
            data.effectGUIDs.push_back(MixerGUIDFromName("bench#e" + std::to_string(previous)));
        }
    }
    for (const char* name : {"A", "B"})
    {
        AudioMixerSnapshotConstantData snapshot;
        snapshot.nameHash = CRC32End(CRC32Update(CRC32Begin(), name, 1));
        snapshot.values = name[0] == 'A' ? a : b;
        data.snapshots.push_back(snapshot);
        data.snapshotGUIDs.push_back(MixerGUIDFromName(std::string("bench@") + name));
        data.snapshotNameBuffer.push_back(name[0]);
        data.snapshotNameBuffer.push_back(0);
    }
    return data;
}

struct MixerBench
{
    AudioMixer* mixer = nullptr;
    AudioMixerMemory* runtime = nullptr;
    audiokit::System* system = nullptr;

    static MixerBench& Get()
    {
        static MixerBench bench;
        return bench;
    }

private:
    MixerBench()
    {
        AudioManager* manager = SourceBench::Get().manager;
        system = manager->GetFMODSystem();
        mixer =
            static_cast<AudioMixer*>(Object::Produce(TypeOf<AudioMixer>(), 0, kMemBaseObject, kCreateObjectDefault));
        mixer->ResetToDefaults();
        mixer->m_EnableSuspend = false;
        const AudioMixerConstantData data = BenchMixerConstant();
        if (data.snapshots[0].values.size() != 200 || !mixer->SetConstant(data) || !mixer->EnsureRuntime())
        {
            std::fprintf(stderr, "The mixer did not start; nothing can be measured.\n");
            std::abort();
        }
        runtime = mixer->GetRuntime();
    }
};

// A long transition, turned round when it ends, so that every value moves every frame.
void KeepTransitionRunning(AudioMixerMemory& runtime, bool& towardsB)
{
    if (runtime.progress < 1.0f)
        return;
    towardsB = !towardsB;
    AudioMixerRuntime::SetTargetSnapshot(runtime, towardsB ? 1 : 0, 100.0f);
}

void AudioMixerRuntimeUpdate(benchmark::State& state)
{
    MixerBench& bench = MixerBench::Get();
    const AudioMixerConstant& constant = *bench.mixer->GetConstant();
    bool towardsB = false;
    for (auto _ : state)
    {
        KeepTransitionRunning(*bench.runtime, towardsB);
        AudioMixerRuntime::Update(constant, *bench.runtime, bench.system, 1.0f / 60, 0.0f);
    }
    state.SetItemsProcessed(state.iterations() * bench.runtime->parameterCount);
}
BENCHMARK(AudioMixerRuntimeUpdate)->UseRealTime();

bool PlainPlaying(audiokit::ChannelGroup* group)
{
    int channels = 0, children = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        audiokit::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == audiokit::kOK && channel->isPlaying(&playing) == audiokit::kOK && playing)
            return true;
    }
    group->getNumGroups(&children);
    for (int i = 0; i < children; ++i)
    {
        audiokit::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == audiokit::kOK && PlainPlaying(child))
            return true;
    }
    return false;
}

void PlainMixerUpdate(benchmark::State& state)
{
    MixerBench& bench = MixerBench::Get();
    AudioMixerMemory& r = *bench.runtime;
    const AudioMixerConstant& constant = *bench.mixer->GetConstant();
    const uint32_t n = r.parameterCount;
    bool towardsB = false;
    for (auto _ : state)
    {
        KeepTransitionRunning(r, towardsB);
        r.progress = std::min(r.progress + (1.0f / 60) / r.duration, 1.0f);
        const float* target = constant.snapshots[r.targetSnapshot].values.Get();
        for (uint32_t p = 0; p < n; ++p)
        {
            r.currentValues[p] = r.startValues[p] + r.progress * (target[p] - r.startValues[p]);
            r.changed[p] = r.currentValues[p] != r.appliedValues[p];
        }
        int rate = 0;
        bench.system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (uint32_t g = 0; g < r.groupCount; ++g)
        {
            const AudioMixerGroupConstant& group = constant.groups[g];
            if (r.changed[group.volumeIndex])
            {
                const float gain = AudioMixerRuntime::DecibelsToGain(r.currentValues[group.volumeIndex]);
                r.groupFaders[g].targetGain = gain;
                r.groupChannelGroups[g]->setAudibilityFactor(gain);
            }
            if (r.changed[group.pitchIndex])
                r.groupChannelGroups[g]->setPitch(r.currentValues[group.pitchIndex]);
        }
        for (uint32_t e = 0; e < r.effectCount; ++e)
        {
            const AudioMixerEffectConstant& effect = constant.effects[e];
            AudioMixerEffectRecord& record = r.effects[e];
            if (r.changed[effect.wetMixLevelIndex])
            {
                const float f = AudioMixerRuntime::DecibelsToGain(r.currentValues[effect.wetMixLevelIndex]);
                record.wetGain = f;
                record.wet->setMix(f);
                record.dry->setMix(1.0f - f);
                bool bypass = false;
                record.unit->getBypass(&bypass);
            }
            for (uint32_t k = 0; k < effect.parameterCount; ++k)
                if (r.changed[effect.parameterIndices[k]])
                    record.unit->setParameter(static_cast<int>(k), r.currentValues[effect.parameterIndices[k]]);
        }
        std::copy_n(r.currentValues, n, r.appliedValues);
        benchmark::DoNotOptimize(PlainPlaying(r.groupChannelGroups[0]));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PlainMixerUpdate)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
