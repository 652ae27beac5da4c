#pragma once
// What the audio benchmarks share: the engine started without scripts or graphics and a running
// audio manager at 22,050 Hz in its slot, and a mono 16-bit tone (amplitude 8000, 22,050 Hz) as a
// WAV file in /tmp, named after the program and its process, for their clips.
//
//     AudioManager* manager = StartBenchAudioManager(1024);                // virtual voices
//     const std::string path = WriteBenchTone("bench_audio", 11025);   // half a second

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"

inline AudioManager* StartBenchAudioManager(int32_t virtualVoices)
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    options.memoryManagerShutdown = false;
    StartBenchEngine(options);
    auto* manager =
        static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->ResetToDefaults();
    AudioManager::Settings settings;
    settings.sampleRate = 22050;
    settings.virtualVoiceCount = virtualVoices;
    settings.realVoiceCount = 64;
    manager->SetSettings(settings);
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    return manager;
}

inline std::string WriteBenchTone(const char* name, uint32_t frames)
{
    const std::string path = std::string("/tmp/") + name + "_" + std::to_string(getpid()) + ".wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + frames * 2);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const int16_t sample = static_cast<int16_t>(8000 * std::sin(i * 0.125));
        std::fwrite(&sample, 2, 1, file);
    }
    std::fclose(file);
    return path;
}
