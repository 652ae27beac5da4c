// The sound-group package's play: SoundGroupHub::PlayAt of a 3D group (a variation drawn from the
// hub's generator, a pooled voice taken, the group at its voice limit making room by stopping its
// oldest, the voice placed, set up and started) against AudioSource::PlayOneShot of the same clip
// on a prepared 3D source moved to the same place. Both run on a live audio manager on the
// no-sound output, which updates every 64 plays; items are plays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Benchmarks/BenchAudioTone.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Transform.h"

namespace
{
using QuellinEngine::Vector3;
using scriptrt::Ref;

// A click of a tone: the plays end within a few updates, so neither side piles up channels.
constexpr uint32_t kToneFrames = 64;
// Both loops let the manager update (and end finished plays) this often.
constexpr int64_t kUpdateEvery = 64;

struct HubBench
{
    AudioManager* manager = nullptr;
    Ref<QuellinEngine::AudioClip> clip;
    Ref<SoundGroups::SoundGroupHub> hub;
    Ref<QuellinEngine::AudioSource> prepared;

    static HubBench& Get()
    {
        static HubBench bench;
        return bench;
    }

private:
    HubBench()
    {
        // The audio benchmarks' start-up (files read through the file system, the sound
        // manager's reader), with the script runtime and the game's images on top.
        EngineStartupOptions options;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        options.memoryManagerShutdown = false;
        options.scriptAssemblies = EngineStartupOptions::ScriptingWithGameImages().scriptAssemblies;
        StartBenchEngine(options);
        manager = StartBenchAudioManager(512);
        auto* native =
            static_cast<::AudioClip*>(Object::Produce(TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        const std::string path = WriteBenchTone("bench_soundgroups", kToneFrames);
        native->m_Frequency = 22050;
        native->m_Channels = 1;
        native->m_BitsPerSample = 16;
        native->m_Length = static_cast<float>(kToneFrames) / 22050;
        native->m_Resource.m_Source = path.c_str();
        native->m_Resource.m_Size = 44 + kToneFrames * 2;
        native->AwakeAfterLoad(kAwakeFromLoadDefault);
        // The sound reads its file as it plays: the tone goes when the program ends.
        static std::string s_Tone;
        s_Tone = path;
        std::atexit([] { std::remove(s_Tone.c_str()); });
        if (manager->GetFMODSystem() == nullptr || native->GetSoundLoadState() != SoundHandle::kLoadStateLoaded)
        {
            std::fprintf(stderr, "The audio manager or the clip did not start; nothing can be measured.\n");
            std::abort();
        }
        clip = Ref<QuellinEngine::AudioClip>(
            reinterpret_cast<QuellinEngine::AudioClip*>(GetOrCreateScriptingWrapper(native)));

        Ref<SoundGroups::SoundGroup> group = SoundGroups::SoundGroup::New();
        group->name = "Salvo"_s;
        group->spatial = true;
        group->voiceLimit = 8;
        group->variations = scriptrt::Array<Ref<SoundGroups::SoundVariation>>::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<SoundGroups::SoundVariation> v = SoundGroups::SoundVariation::New();
            v->clip = clip;
            v->pitchMin = 0.9f + 0.02f * i;
            v->pitchMax = 1.1f;
            (*group->variations)[i] = v;
        }
        hub = QuellinEngine::GameObject::New("Sound"_s)->AddComponent<SoundGroups::SoundGroupHub>();
        hub->groups = scriptrt::Array<Ref<SoundGroups::SoundGroup>>::New(1);
        (*hub->groups)[0] = group;

        Ref<QuellinEngine::GameObject> place = QuellinEngine::GameObject::New("Gun"_s);
        prepared = place->AddComponent<QuellinEngine::AudioSource>();
        prepared->set_spatialBlend(1);
        prepared->set_playOnAwake(false);
    }
};

Vector3 Where(int64_t i)
{
    return Vector3{static_cast<float>(i % 64), 0, 200.0f + static_cast<float>(i % 7)};
}

void BM_HubPlayAt3D(benchmark::State& state)
{
    HubBench& bench = HubBench::Get();
    Ref<System::String> group = "Salvo"_s;
    int64_t i = 0;
    for (auto _ : state)
    {
        SoundGroups::SoundGroupHub::PlayAt(group, 1.0f, Where(i++));
        if (i % kUpdateEvery == 0)
            bench.manager->Update();
    }
    SoundGroups::SoundGroupHub::Stop(group);
    bench.manager->Update();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubPlayAt3D);

void BM_PlayOneShotOnAPreparedSource(benchmark::State& state)
{
    HubBench& bench = HubBench::Get();
    Ref<QuellinEngine::Transform> place = bench.prepared->get_transform();
    int64_t i = 0;
    for (auto _ : state)
    {
        place->set_position(Where(i++));
        bench.prepared->PlayOneShot(bench.clip);
        if (i % kUpdateEvery == 0)
            bench.manager->Update();
    }
    bench.prepared->Stop();
    bench.manager->Update();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayOneShotOnAPreparedSource);
} // namespace

BENCHMARK_MAIN();
