// libFuzzer target: the audio kit's sound readers. Arbitrary bytes are opened as a sound from
// memory (libsndfile's formats, raw PCM, the kit's sample bank with its PCM, IMA ADPCM and
// embedded entries), decoded, and every resulting sound or sub-sound is played for a block in a
// lockstep mix; a sound is accepted or refused with 25 or 19, nothing is read outside the bytes
// and no allocation exceeds what they can hold.
//
// Input: one byte of choices (bit 0 stream, bit 1 suggest the sample bank, bit 2 raw PCM with
// the next byte's channels and format, bit 3 non-blocking, bit 4 a compressed sample), then the
// sound's bytes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"

namespace
{
std::atomic<int64_t> s_Ticks{0};

audiokit::System* KitSystem()
{
    static audiokit::System* system = [] {
        audiokit::OutputConfig config;
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [] { return s_Ticks.load(); };
        config.ticksPerSecond = 22050;
        audiokit::SetOutputConfig(config);
        audiokit::System* s = nullptr;
        audiokit::System_Create(&s);
        s->setOutput(audiokit::kOutputNoSound);
        s->setDSPBufferSize(256, 2);
        s->init(64, audiokit::kInitNormal, nullptr);
        return s;
    }();
    return system;
}

void PlayABlock(audiokit::System* system, audiokit::Sound* sound)
{
    audiokit::Channel* channel = nullptr;
    if (system->playSound(audiokit::kChannelFree, sound, false, &channel) != audiokit::kOK)
        return;
    channel->setFrequency(96000);
    s_Ticks += 256;
    system->update();
    unsigned position = 0;
    channel->getPosition(&position, audiokit::kTimeUnitMS);
    channel->stop();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    audiokit::System* system = KitSystem();
    const uint8_t choice = data[0];
    audiokit::CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.length = static_cast<unsigned>(size - 2);
    unsigned mode = audiokit::kModeOpenMemory | audiokit::kModeLoopNormal;
    mode |= (choice & 1)    ? audiokit::kModeCreateStream
            : (choice & 16) ? audiokit::kModeCreateCompressedSample
                            : audiokit::kModeCreateSample;
    if (choice & 2)
        ex.suggestedsoundtype = audiokit::kSoundTypeSampleBank;
    if (choice & 4)
    {
        mode |= audiokit::kModeOpenRaw;
        ex.numchannels = 1 + (data[1] & 7);
        ex.defaultfrequency = 8000 + 1000 * (data[1] >> 3);
        ex.format = static_cast<audiokit::SoundFormat>(1 + (data[1] >> 6) % 5);
    }
    if (choice & 8)
        mode |= audiokit::kModeNonBlocking;
    if (ex.length == 0)
        return 0;
    audiokit::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data + 2), mode, &ex, &sound) != audiokit::kOK)
        return 0;
    audiokit::OpenState state = audiokit::kOpenStateLoading;
    while (sound->getOpenState(&state, nullptr, nullptr, nullptr) == audiokit::kOK &&
           state == audiokit::kOpenStateLoading)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    unsigned length = 0;
    sound->getLength(&length, audiokit::kTimeUnitPCM);
    int subs = 0;
    sound->getNumSubSounds(&subs);
    for (int i = 0; i < subs; ++i)
    {
        audiokit::Sound* sub = nullptr;
        if (sound->getSubSound(i, &sub) == audiokit::kOK)
            PlayABlock(system, sub);
    }
    if (subs == 0)
        PlayABlock(system, sound);
    sound->release();
    return 0;
}
