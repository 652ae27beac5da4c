// Audio module benchmarks.
//
// Row 1: one frame's parameter pushes (volume, pitch, pan, 3D attributes) to 32 live sound
// channels through SoundChannelInstance, each with its main-thread check and buffer bookkeeping,
// against the same kit channel calls made directly. Items are channels updated.
//
// Row 2: 200 channels created on a loaded clip (AudioClip::CreateChannel) and stopped, their end
// callbacks deleting them in the kit update, against kit playSound and stop made directly with
// the same update. Items are channels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchAudioTone.h"
#include "Benchmarks/BenchEngine.h"
#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

namespace
{
constexpr int kChannels = 32;
constexpr int kCreated = 200;

// The engine with an audio manager on the no-sound output and one loaded clip, made once.
struct AudioBench
{
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;

    static AudioBench& Get()
    {
        static AudioBench bench;
        return bench;
    }

private:
    AudioBench()
    {
        manager = StartBenchAudioManager(1024);
        clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        const std::string path = WriteBenchTone("bench_audio", 11025);
        clip->m_Frequency = 22050;
        clip->m_Channels = 1;
        clip->m_Length = 0.5f;
        clip->m_Resource.m_Source = path.c_str();
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        clip->m_Resource.m_Size = static_cast<uint64_t>(std::ftell(file));
        std::fclose(file);
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        if (manager->GetFMODSystem() == nullptr || clip->GetSoundLoadState() != SoundHandle::kLoadStateLoaded)
        {
            std::fprintf(stderr, "The audio manager or the clip did not start; nothing can be measured.\n");
            std::abort();
        }
    }
};

void EngineChannelPushes(benchmark::State& state)
{
    AudioBench& bench = AudioBench::Get();
    std::vector<SoundChannel> channels;
    for (int i = 0; i < kChannels; ++i)
        channels.push_back(bench.clip->CreateChannel(true, 0));
    float t = 0;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < kChannels; ++i)
        {
            SoundChannelInstance* channel = channels[i].operator->();
            const audiokit::Vector position = {std::sin(t + i), 0, std::cos(t + i)};
            const audiokit::Vector velocity = {0.1f, 0, 0};
            channel->SetVolume(0.5f + 0.01f * i);
            channel->SetPitch(1.0f + 0.001f * i);
            channel->setPan(-0.5f + i / float(kChannels));
            channel->set3DAttributes(&position, &velocity);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
    for (SoundChannel& channel : channels)
        channel->Stop();
    bench.manager->Update();
}
BENCHMARK(EngineChannelPushes)->UseRealTime();

void KitChannelPushes(benchmark::State& state)
{
    AudioBench& bench = AudioBench::Get();
    audiokit::System* system = bench.manager->GetFMODSystem();
    audiokit::Sound* sound = bench.clip->GetSoundHandle().GetInstance()->GetSound();
    std::vector<audiokit::Channel*> channels(kChannels, nullptr);
    std::vector<float> base(kChannels, 0);
    for (int i = 0; i < kChannels; ++i)
    {
        system->playSound(audiokit::kChannelFree, sound, true, &channels[i]);
        channels[i]->getFrequency(&base[i]);
    }
    float t = 0;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < kChannels; ++i)
        {
            const audiokit::Vector position = {std::sin(t + i), 0, std::cos(t + i)};
            const audiokit::Vector velocity = {0.1f, 0, 0};
            channels[i]->setVolume(0.5f + 0.01f * i);
            channels[i]->setFrequency((1.0f + 0.001f * i) * base[i]);
            channels[i]->setPan(-0.5f + i / float(kChannels));
            channels[i]->set3DAttributes(&position, &velocity);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
    for (audiokit::Channel* channel : channels)
        channel->stop();
    system->update();
}
BENCHMARK(KitChannelPushes)->UseRealTime();

void EngineCreateAndStop(benchmark::State& state)
{
    AudioBench& bench = AudioBench::Get();
    std::vector<SoundChannel> channels;
    channels.reserve(kCreated);
    for (auto _ : state)
    {
        for (int i = 0; i < kCreated; ++i)
            channels.push_back(bench.clip->CreateChannel(true, 0));
        for (SoundChannel& channel : channels)
            channel->Stop();
        channels.clear();
        // The end callbacks delete the channels.
        bench.manager->GetFMODSystem()->update();
    }
    state.SetItemsProcessed(state.iterations() * kCreated);
}
BENCHMARK(EngineCreateAndStop)->UseRealTime();

void KitCreateAndStop(benchmark::State& state)
{
    AudioBench& bench = AudioBench::Get();
    audiokit::System* system = bench.manager->GetFMODSystem();
    audiokit::Sound* sound = bench.clip->GetSoundHandle().GetInstance()->GetSound();
    std::vector<audiokit::Channel*> channels(kCreated, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < kCreated; ++i)
            system->playSound(audiokit::kChannelFree, sound, true, &channels[i]);
        for (audiokit::Channel* channel : channels)
            channel->stop();
        system->update();
    }
    state.SetItemsProcessed(state.iterations() * kCreated);
}
BENCHMARK(KitCreateAndStop)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
