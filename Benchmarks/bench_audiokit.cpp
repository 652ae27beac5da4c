// Audio kit benchmarks.
//
// Row 1: one second of 32 voices (looping mono sounds, half at 22,050 Hz and half at 44,100 Hz,
// resampled to 48,000 Hz, 3D-panned around the listener, volumes changed every frame so that
// each block ramps) mixed by the kit in lockstep, against a plain loop doing the same linear
// interpolation, gains and sums into one stereo buffer. Items are seconds mixed.
//
// Row 2: a 10-second Ogg Vorbis file (written here through libsndfile) loaded as a decoded kit
// sound, against libsndfile reading the same bytes into the same float samples. Items are loads.
//
// Row 3 (no goal): the same 32 voices mixed for one second by OpenAL Soft's loopback device
// (ALC_SOFT_loopback, same rate, same positions), to show the kit beside a real software mixer.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"

namespace
{
constexpr int kVoices = 32;
constexpr int kOutRate = 48000;
constexpr int kFramesPerSecondUpdate = 60;

int VoiceRate(int v)
{
    return v % 2 == 0 ? 22050 : 44100;
}

// Half a second of a tone per voice, a different pitch each.
std::vector<int16_t> VoiceSamples(int v)
{
    int rate = VoiceRate(v);
    std::vector<int16_t> pcm(static_cast<size_t>(rate / 2));
    double hz = 110.0 * (1 + v % 7) + 3 * v;
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(6000 * std::sin(2 * M_PI * hz * i / rate)));
    return pcm;
}

audiokit::Vector VoicePosition(int v)
{
    double a = 2 * M_PI * v / kVoices;
    return {static_cast<float>(4 * std::cos(a)), 0, static_cast<float>(4 * std::sin(a))};
}

std::atomic<int64_t> s_Ticks{0};

void KitMix32Voices(benchmark::State& state)
{
    audiokit::OutputConfig config;
    config.pacing = audiokit::Pacing::Lockstep;
    config.clockTicks = [] { return s_Ticks.load(); };
    config.ticksPerSecond = kOutRate;
    audiokit::SetOutputConfig(config);
    audiokit::System* system = nullptr;
    audiokit::System_Create(&system);
    system->setOutput(audiokit::kOutputNoSound);
    system->setSoftwareFormat(kOutRate, audiokit::kFormatPCMFloat, 0, 8, audiokit::kResampleLinear);
    system->setSoftwareChannels(kVoices);
    s_Ticks = 0;
    if (system->init(64, audiokit::kInitNormal, nullptr) != audiokit::kOK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    std::vector<audiokit::Channel*> channels;
    std::vector<audiokit::Sound*> sounds;
    for (int v = 0; v < kVoices; ++v)
    {
        std::vector<int16_t> pcm = VoiceSamples(v);
        audiokit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof ex;
        ex.length = static_cast<unsigned>(pcm.size() * 2);
        ex.numchannels = 1;
        ex.defaultfrequency = VoiceRate(v);
        ex.format = audiokit::kFormatPCM16;
        audiokit::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(pcm.data()),
                            audiokit::kModeOpenMemory | audiokit::kModeOpenRaw | audiokit::kModeCreateSample |
                                audiokit::kModeLoopNormal | audiokit::kMode3D,
                            &ex, &sound);
        audiokit::Channel* c = nullptr;
        system->playSound(audiokit::kChannelFree, sound, false, &c);
        audiokit::Vector pos = VoicePosition(v);
        c->set3DAttributes(&pos, nullptr);
        sounds.push_back(sound);
        channels.push_back(c);
    }
    int frame = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < kFramesPerSecondUpdate; ++f, ++frame)
        {
            for (int v = 0; v < kVoices; ++v)
                channels[static_cast<size_t>(v)]->setVolume(0.5f +
                                                            0.4f * static_cast<float>(std::sin(frame * 0.1 + v)));
            s_Ticks += kOutRate / kFramesPerSecondUpdate;
            system->update();
        }
    }
    state.SetItemsProcessed(state.iterations());
    system->release();
    audiokit::SetOutputConfig(audiokit::OutputConfig());
}
BENCHMARK(KitMix32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work as one loop: linear interpolation, equal-power gains ramped per block, sums.
void PlainMix32Voices(benchmark::State& state)
{
    std::vector<std::vector<float>> data;
    std::vector<double> pos(kVoices, 0.0), step(kVoices);
    std::vector<float> pan(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        std::vector<int16_t> pcm = VoiceSamples(v);
        data.emplace_back(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            data.back()[i] = pcm[i] / 32768.0f;
        step[static_cast<size_t>(v)] = static_cast<double>(VoiceRate(v)) / kOutRate;
        audiokit::Vector p = VoicePosition(v);
        pan[static_cast<size_t>(v)] = p.x / 4;
    }
    const unsigned block = 1024;
    std::vector<float> out(block * 2);
    std::vector<float> gl(kVoices, 0.5f), gr(kVoices, 0.5f);
    int frame = 0;
    for (auto _ : state)
    {
        for (int done = 0; done < kOutRate; done += block, ++frame)
        {
            unsigned n = std::min<unsigned>(block, static_cast<unsigned>(kOutRate - done));
            std::fill(out.begin(), out.end(), 0.0f);
            for (size_t v = 0; v < static_cast<size_t>(kVoices); ++v)
            {
                float volume = 0.5f + 0.4f * static_cast<float>(std::sin(frame * 0.1 + static_cast<double>(v)));
                float angle = (pan[v] + 1) * 0.78539816f;
                float tl = std::cos(angle) * volume, tr = std::sin(angle) * volume;
                const std::vector<float>& d = data[v];
                double p = pos[v];
                for (unsigned i = 0; i < n; ++i)
                {
                    size_t i0 = static_cast<size_t>(p);
                    size_t i1 = i0 + 1 < d.size() ? i0 + 1 : 0;
                    float t = static_cast<float>(p - static_cast<double>(i0));
                    float s = d[i0] + (d[i1] - d[i0]) * t;
                    float k = static_cast<float>(i + 1) / static_cast<float>(n);
                    out[i * 2] += s * (gl[v] + (tl - gl[v]) * k);
                    out[i * 2 + 1] += s * (gr[v] + (tr - gr[v]) * k);
                    p += step[v];
                    if (p >= static_cast<double>(d.size()))
                        p -= static_cast<double>(d.size());
                }
                pos[v] = p;
                gl[v] = tl;
                gr[v] = tr;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainMix32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenAL Soft mixing the same voices through its loopback device.
void OpenALMix32Voices(benchmark::State& state)
{
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render)
    {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    ALCdevice* device = openLoopback(nullptr);
    ALCint attrs[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kOutRate, 0};
    ALCcontext* context = device ? alcCreateContext(device, attrs) : nullptr;
    if (!context)
    {
        state.SkipWithError("OpenAL Soft's loopback context did not start");
        return;
    }
    alcMakeContextCurrent(context);
    std::vector<ALuint> buffers(kVoices), sources(kVoices);
    alGenBuffers(kVoices, buffers.data());
    alGenSources(kVoices, sources.data());
    for (int v = 0; v < kVoices; ++v)
    {
        std::vector<int16_t> pcm = VoiceSamples(v);
        alBufferData(buffers[static_cast<size_t>(v)], AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * 2), VoiceRate(v));
        ALuint s = sources[static_cast<size_t>(v)];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers[static_cast<size_t>(v)]));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        audiokit::Vector p = VoicePosition(v);
        alSource3f(s, AL_POSITION, p.x, p.y, -p.z);
        alSourcePlay(s);
    }
    std::vector<float> out(static_cast<size_t>(kOutRate / kFramesPerSecondUpdate) * 2);
    int frame = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < kFramesPerSecondUpdate; ++f, ++frame)
        {
            for (int v = 0; v < kVoices; ++v)
                alSourcef(sources[static_cast<size_t>(v)], AL_GAIN,
                          0.5f + 0.4f * static_cast<float>(std::sin(frame * 0.1 + v)));
            render(device, out.data(), kOutRate / kFramesPerSecondUpdate);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(kVoices, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(OpenALMix32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten seconds of Ogg Vorbis at 22,050 Hz, mono, written once per process.
const std::string& OggFile()
{
    static std::string path = [] {
        char name[] = "/tmp/bench_audiokit_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* f = sf_open(name, SFM_WRITE, &info);
        if (!f)
            std::abort();
        std::vector<float> second(22050);
        for (int s = 0; s < 10; ++s)
        {
            for (size_t i = 0; i < second.size(); ++i)
                second[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * (200 + 20 * s) * i / 22050.0));
            sf_writef_float(f, second.data(), static_cast<sf_count_t>(second.size()));
        }
        sf_close(f);
        std::atexit([] { unlink(OggFile().c_str()); });
        return std::string(name);
    }();
    return path;
}

void KitLoadOgg10s(benchmark::State& state)
{
    const std::string& path = OggFile();
    audiokit::SetOutputConfig(audiokit::OutputConfig());
    audiokit::System* system = nullptr;
    audiokit::System_Create(&system);
    system->setOutput(audiokit::kOutputNoSound);
    if (system->init(16, audiokit::kInitNormal, nullptr) != audiokit::kOK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    for (auto _ : state)
    {
        audiokit::Sound* sound = nullptr;
        if (system->createSound(path.c_str(), audiokit::kModeCreateSample, nullptr, &sound) != audiokit::kOK)
        {
            state.SkipWithError("the Ogg file did not load");
            break;
        }
        sound->release();
    }
    state.SetItemsProcessed(state.iterations());
    system->release();
}
BENCHMARK(KitLoadOgg10s)->Unit(benchmark::kMillisecond)->UseRealTime();

void SndfileReadOgg10s(benchmark::State& state)
{
    const std::string& path = OggFile();
    for (auto _ : state)
    {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<float> samples;
        std::vector<float> chunk(4096 * static_cast<size_t>(info.channels));
        sf_count_t n;
        while ((n = sf_readf_float(f, chunk.data(), 4096)) > 0)
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
        sf_close(f);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SndfileReadOgg10s)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
